// Display-list encoders: one function per record of a page's display list,
// each reserving its record in the device's OutputStream and writing every
// byte of it in place (reserved and filler bytes zero). The drawing code
// decides when a record is sent; these functions only give its bytes.
// Rectangles are device pixels (left, top, right, bottom); path points are
// 28.4 fixed-point values in a POINT.
#pragma once

#include <cstdint>

#include "render/stream/le_bytes.h"
#include "render/stream/output_stream.h"
#include "win/types.h"

// 16: a rectangle. mode 1 fill (40 bytes, both rectangles), 5 clip to it and
// 6 fill without a second rectangle (24 bytes, `second` unused).
BYTE* DlPutRect(OutputStream* s, BYTE mode, const RECT& first, const RECT& second);

// 19: a rectangle list; data is the span list built by the image code.
BYTE* DlPutRectList(OutputStream* s, BYTE mode, const RECT& bounds, const void* data,
                    DWORD length);

// 55: clip reset.
BYTE* DlPutClipReset(OutputStream* s);

// Record 48 flag bits: kDlColorsBase is always set by the encoder.
constexpr BYTE kDlColorsBase = 0x01;
constexpr BYTE kDlColorsBackground = 0x08;  // a background colour follows
constexpr BYTE kDlColorsThird = 0x10;       // a third colour follows
constexpr BYTE kDlColorsText = 0x40;        // paint kind 2
constexpr BYTE kDlColorsHostIcm = 0x80;

// 48: colours. Each colour is sent as the low three bytes of its value, so
// the caller passes colours already swapped to red, green, blue order.
// Inline: nearly every drawing call of a page with changing colours sends one.
inline BYTE* DlPutColors(OutputStream* s, BYTE flags, DWORD foreground, DWORD background,
                         DWORD third) {
  flags |= kDlColorsBase;
  // 4 + 3 bytes a colour, rounded up to whole words: 8, 12 or 16.
  const DWORD length =
      8 + ((flags & kDlColorsBackground) ? 4 : 0) + ((flags & kDlColorsThird) ? 4 : 0);
  BYTE* p = StreamReserve(s, length);
  if (!p) return nullptr;
  // Whole 4-byte stores: the record's last word is zeroed first, then each
  // 3-byte colour goes out as a word whose top byte is zero and which the
  // next colour (or that zero) overwrites; every byte ends up written.
  LePut32(p + length - 4, 0);
  LePut32(p, kDlColors | (length << 8) | (uint32_t{flags} << 16));
  BYTE* c = p + 4;
  LePut32(c, foreground & 0xFFFFFF);
  c += 3;
  if (flags & kDlColorsBackground) {
    LePut32(c, background & 0xFFFFFF);
    c += 3;
  }
  if (flags & kDlColorsThird) LePut32(c, third & 0xFFFFFF);
  return p;
}

// 49: ROP3; 0xF0 (PATCOPY) is sent as 0xCC (SRCCOPY).
BYTE* DlPutRop3(OutputStream* s, BYTE rop3);

// 50: background mode (1 transparent, 2 opaque).
BYTE* DlPutBackMode(OutputStream* s, BYTE mode);

// 51: line width and dash (dash unit, 16-bit width, 32-bit dash mask).
BYTE* DlPutLineWidth(OutputStream* s, BYTE dashUnit, WORD width, DWORD dashMask);

// 52: dash offset.
BYTE* DlPutDashOffset(OutputStream* s, BYTE offset);

// 53: line cap; values other than 1 and 2 are sent as 0.
BYTE* DlPutLineCap(OutputStream* s, BYTE cap);

// 54: line join (other than 1 and 2 sent as 0) and 8.8 miter limit.
BYTE* DlPutLineJoin(OutputStream* s, BYTE join, DWORD miterLimit);

// 64: brush. kind 0 solid (no pattern), 2 a 1-bit hatch pattern, 3 a pattern
// of bitsPerPixel 1 or 24; side is the pattern's side in pixels. Other kinds
// and depths cannot be encoded: null. pattern is side x side / 8 bytes (1 bit)
// or side x side x 3 bytes (24 bits).
BYTE* DlPutBrush(OutputStream* s, WORD kind, DWORD bitsPerPixel, DWORD side, BOOL hostIcm,
                 const BYTE* pattern);

// 81, 82, 83/87, 84, 85: the text records.
struct DlFontSelect {
  BYTE charSet;
  BYTE pitchAndFamily;
  WORD flags;  // font flags (simulations, font kind, vertical ...)
  WORD weight;
  WORD escapement;  // degrees, 0 to 359
  WORD emWidth;
  WORD emHeight;
  WORD internalLeading;
  WORD defaultChar;
  const char* face;    // multibyte face name
  size_t faceCapacity;  // bytes readable at face; the copy never reads past it
};

// 80: font select. The face is copied in whole 2-byte units up to its first
// 16-bit zero; length 2 x units + 28 rounded down to 4.
BYTE* DlPutFontSelect(OutputStream* s, const DlFontSelect& font);

// 86: font select for a downloaded font; 8 reserved zero bytes before the face.
BYTE* DlPutDownloadFontSelect(OutputStream* s, const DlFontSelect& font);

// 81 form 0: one character in a device font.
BYTE* DlPutChar(OutputStream* s, const RECT& cell, LONG x, LONG y, WORD code);

// 81 form 1: a character drawn from its outline (sub-path form, outlineLength bytes).
BYTE* DlPutCharOutline(OutputStream* s, const RECT& cell, LONG x, LONG y, WORD code,
                       const BYTE* outline, DWORD outlineLength);

// 82: a string run. With perChar, advances holds count values (the last is
// sent as 0); otherwise advances holds one value for every character.
BYTE* DlPutString(OutputStream* s, const RECT& background, LONG x, LONG y, BOOL perChar,
                  const SHORT* advances, const WCHAR* chars, DWORD count);

// Record 83/84/85 flag bits.
constexpr BYTE kDlGlyphIndices = 0x04;
constexpr BYTE kDlGlyphCodes = 0x08;
constexpr BYTE kDlGlyphHeld = 0x40;  // the printer already holds it: no bitmap

struct DlGlyph {
  BOOL once;  // 87 (used once) instead of 83 (kept by the printer)
  BYTE flags;
  RECT rect;
  LONG refX, refY;
  LONG bitmapLeft, bitmapTop;
  DWORD width, height;
  WORD code;
  BYTE encoding;  // 0 uncompressed 1-bit rows, 2 run-length code
  const BYTE* bitmap;  // null or bitmapLength 0: no bitmap follows
  DWORD bitmapLength;
};

// 83 or 87: a glyph, with its bitmap at offset 64 when it has one.
BYTE* DlPutGlyph(OutputStream* s, const DlGlyph& glyph);

// 84: a glyph bitmap for download. Without bitmap bytes nothing is written
// and the result is null: callers send it only for a glyph with a bitmap.
BYTE* DlPutGlyphBitmap(OutputStream* s, BYTE flags, DWORD width, DWORD height, WORD code,
                       BYTE encoding, const BYTE* bitmap, DWORD bitmapLength);

// One entry of record 85: offset from the previous glyph's bitmap origin.
struct DlGlyphRunEntry {
  SHORT dx;
  SHORT dy;
  WORD code;
};

// 85: a positioned glyph run of count entries (the first with 0, 0).
BYTE* DlPutGlyphRun(OutputStream* s, BYTE flags, const RECT& background, LONG x, LONG y,
                    const DlGlyphRunEntry* entries, DWORD count);

struct DlImage {
  LONG dstX, dstY, dstWidth, dstHeight;
  LONG srcX, srcY;
  DWORD width;  // pixels per row
  DWORD rows;
  DWORD flags;          // image flag word; low 4 bits the pixel format
  const BYTE* bits;     // the first row to send
  const BYTE* palette;  // 3-byte entries, 2/16/256 of them for 1/4/8 bits; null: none
  BOOL bottomUp;        // rows go back in memory from bits
  LONG rowStep;         // bytes from one source row to the next; 0: the packed row
                        // size (going back for bottomUp)
  // When set, each row's pixel bytes come from this call instead of bits
  // (rows made on the way, such as converted ones); the encoder pads them.
  void (*fillRow)(void* context, DWORD row, BYTE* out);
  void* fillContext;
};

// 32: an image. 24-bit images with the flag word exactly 4 become 8-bit grey
// when the stream has kStreamGreyImages (and not kStreamWholeImages). The
// rows are reserved in groups of at most about 1 MB, so a flush may fall
// inside the record: hence a BOOL and not a pointer to the record.
BOOL DlPutImage(OutputStream* s, const DlImage& image);

// 32 again, for when DlPutImage could not reserve its pieces: the header and
// palette in one reservation, then each row in its own, never grey and
// without the raster-mode mark (0x400).
BOOL DlPutImageRows(OutputStream* s, const DlImage& image);

// 32 in one reservation, rows as they are (no grey conversion): a piece of a
// larger bitmap sent without a temporary copy.
BOOL DlPutImageWhole(OutputStream* s, const DlImage& image);

// Image flag word marks (the low 4 bits are the pixel format).
constexpr DWORD kImgFromBitBlt = 0x80;
constexpr DWORD kImgHostIcm = 0x800;
constexpr DWORD kImgRasterMode = 0x400;
constexpr DWORD kImgReduced = 0x20000;

// 96: begin page (printable size in dots, resolutions).
BYTE* DlPutBeginPage(OutputStream* s, DWORD width, DWORD length, WORD xres, WORD yres);

// 97: end page.
BYTE* DlPutEndPage(OutputStream* s);

// The brush cache keeps the origin but no record carries it.
inline BOOL DlPutBrushOrigin(OutputStream*, LONG, LONG) { return TRUE; }

// --- Path records 17 and 18 ---
//
// A path is written straight into a reservation and trimmed afterwards:
//   DlReservePath -> DlPathBegin(w, DlPathFirstSubpath(rec), rec + size)
//   per batch: DlPathStartSubpath / DlPathAddLines / DlPathAddBeziers /
//              DlPathClose / DlPathEndSubpath
//   DlPathFinish(w, rec, ...) -> length; StreamTrim(s, rec + length).
// Every append is checked against the reservation: the worst-case estimate
// of 40 bytes per curve is not a bound (a figure of one point costs 12 bytes
// and no curve), so an append that would not fit sets overrun and writes
// nothing more, while needed goes on counting. The caller then gives the
// reservation back and writes the path again into `needed` bytes. With a
// null start the writer only counts (a measuring pass).
//
// Every path a page draws goes through these, a few points at a time, so
// they are inline: one bounds check per append, the points stored straight
// from the caller's array (POINT, or the engine's POINTFIX: any type with
// LONG x and y) into the record.

// Bytes a path record reserves per curve, and once more for its header.
constexpr uint64_t kDlPathBytesPerCurve = 40;

// Worst-case reservation for a path record: 40 x curves + 40 bytes. *size
// receives the bytes reserved. Null when out of memory or too large.
inline BYTE* DlReservePath(OutputStream* s, DWORD curves, DWORD* size) {
  const uint64_t n = kDlPathBytesPerCurve * curves + kDlPathBytesPerCurve;
  if (n > UINT32_MAX) return nullptr;
  BYTE* p = StreamReserve(s, static_cast<DWORD>(n));
  if (p && size) *size = static_cast<DWORD>(n);
  return p;
}

// Where the first sub-path of a path record goes (after the 28-byte header).
inline BYTE* DlPathFirstSubpath(BYTE* record) { return record + kDlPathHeaderSize; }

// An outline built before its record (text): 40 x curves + 16 bytes from the
// arena; *size receives the size. Null when out of memory or too large.
BYTE* DlAllocPathBuffer(Arena* arena, DWORD curves, DWORD* size);

struct DlPathWriter {
  BYTE* pos;         // next byte (null when only measuring)
  BYTE* end;         // one past the space
  uint64_t needed;   // bytes of sub-path data so far, written or not
  BYTE* subpath;     // open sub-path's count word, or null
  DWORD segments;    // segments of the open sub-path
  DWORD lines;       // line points written
  DWORD beziers;     // Bezier segments written
  DWORD subpaths;    // sub-paths opened
  BOOL open;         // a sub-path is open
  BOOL closed;       // some figure was closed
  BOOL overrun;      // an append did not fit
  BOOL malformed;    // a Bezier batch was not a multiple of 3 points, or points came
                     // with no open sub-path
};

// The raw pieces of a path record, for a writer that checks its space once
// per batch itself (the drawing code's one-pass path writer); the
// DlPathWriter functions below are built from the same pieces.

// A sub-path's head at p: a zero segment count (DlPathPutSegmentCount sets
// it) and the start point. The end of the head.
template <typename Pt>
inline BYTE* DlPathPutSubpathHead(BYTE* p, const Pt& start, LONG dx = 0, LONG dy = 0);

// Sets the segment count in a sub-path's head.
inline void DlPathPutSegmentCount(BYTE* head, DWORD segments) { LePut32(head, segments); }

// n line segments (12 bytes each) at p; the end of the last one.
template <typename Pt>
inline BYTE* DlPathPutLines(BYTE* p, const Pt* points, DWORD n, LONG dx = 0, LONG dy = 0);

// segments Bezier segments (28 bytes each, 3 points each) at p; the end.
template <typename Pt>
inline BYTE* DlPathPutBeziers(BYTE* p, const Pt* points, DWORD segments, LONG dx = 0,
                              LONG dy = 0);

// The size estimate of a path of these counts: 3 x line points + 7 x Bezier
// segments + 3 x k + 3, plus 1 when k > 0 (k sub-paths after the first).
inline DWORD DlPathEstimateOf(DWORD lines, DWORD beziers, DWORD subpaths) {
  const DWORD k = subpaths > 0 ? subpaths - 1 : 0;
  return 3 * lines + 7 * beziers + 3 * k + 3 + (k > 0 ? 1 : 0);
}

// The 28-byte header of a path record of `length` bytes: opcode 17 for
// bezier, else 18; mode plus 0x10 for several sub-paths and 0x08 for
// closed; the 28.4 bounds shifted right by 4; the size estimate.
inline void DlPathPutHeader(BYTE* record, bool bezier, BYTE mode, bool subpaths, bool closed,
                            uint32_t length, const RECT& bounds, DWORD estimate) {
  // The opcode word: opcode, zero, mode and flags, zero.
  const uint32_t flags = mode | (subpaths ? kDlPathSubpaths : 0) | (closed ? kDlPathClosed : 0);
  LePut32(record, (bezier ? kDlPathBezier : kDlPathLines) | ((flags & 0xFF) << 16));
  LePut32(record + 4, length);
  // Whole pixels, rounded down: an arithmetic shift of the 28.4 bounds.
  LePut32(record + 8, static_cast<uint32_t>(bounds.left >> 4));
  LePut32(record + 12, static_cast<uint32_t>(bounds.top >> 4));
  LePut32(record + 16, static_cast<uint32_t>(bounds.right >> 4));
  LePut32(record + 20, static_cast<uint32_t>(bounds.bottom >> 4));
  LePut32(record + 24, estimate);
}

namespace dl_detail {

// One point of a sub-path: 28.4 values wrap like the engine's own FIX
// arithmetic rather than trap.
template <typename Pt>
inline void PutPoint(BYTE* p, const Pt& pt, LONG dx, LONG dy) {
  LePut32(p, static_cast<uint32_t>(pt.x) + static_cast<uint32_t>(dx));
  LePut32(p + 4, static_cast<uint32_t>(pt.y) + static_cast<uint32_t>(dy));
}

// Claims n bytes of the writer's space: the address to write to, or null
// when measuring or when they do not fit (then the writer is overrun).
inline BYTE* Claim(DlPathWriter* w, uint64_t n) {
  w->needed += n;
  if (!w->pos || w->overrun) return nullptr;
  if (n > static_cast<uint64_t>(w->end - w->pos)) {
    w->overrun = TRUE;
    return nullptr;
  }
  BYTE* p = w->pos;
  w->pos += n;
  return p;
}

// The value an append reports: the new end, or null when it failed. When
// measuring, the (null) position is not a failure, so a dummy non-null
// answer is not possible; measuring callers look at overrun/malformed.
inline BYTE* AppendResult(const DlPathWriter* w) {
  return (w->overrun || w->malformed) ? nullptr : w->pos;
}

}  // namespace dl_detail

template <typename Pt>
inline BYTE* DlPathPutSubpathHead(BYTE* p, const Pt& start, LONG dx, LONG dy) {
  LePut32(p, 0);
  dl_detail::PutPoint(p + 4, start, dx, dy);
  return p + kDlSubpathHeadSize;
}

template <typename Pt>
inline BYTE* DlPathPutLines(BYTE* p, const Pt* points, DWORD n, LONG dx, LONG dy) {
  for (DWORD i = 0; i < n; ++i, p += kDlLineSegmentSize) {
    LePut32(p, kDlSegmentLine);
    dl_detail::PutPoint(p + 4, points[i], dx, dy);
  }
  return p;
}

template <typename Pt>
inline BYTE* DlPathPutBeziers(BYTE* p, const Pt* points, DWORD segments, LONG dx, LONG dy) {
  for (DWORD i = 0; i < segments; ++i, p += kDlBezierSegmentSize, points += 3) {
    LePut32(p, kDlSegmentBezier);
    dl_detail::PutPoint(p + 4, points[0], dx, dy);
    dl_detail::PutPoint(p + 12, points[1], dx, dy);
    dl_detail::PutPoint(p + 20, points[2], dx, dy);
  }
  return p;
}

// Starts writing sub-paths at start, with end one past the space (null start:
// measure only).
inline void DlPathBegin(DlPathWriter* w, BYTE* start, BYTE* end) {
  *w = DlPathWriter{};
  w->pos = start;
  w->end = start ? end : nullptr;
}

// Ends the open sub-path: its segment count goes into its head.
inline void DlPathEndSubpath(DlPathWriter* w) {
  if (!w->open) return;
  if (w->subpath) DlPathPutSegmentCount(w->subpath, w->segments);
  w->open = FALSE;
  w->subpath = nullptr;
}

// Opens a sub-path at start + (dx, dy) (a 32-bit segment count, then the point).
template <typename Pt>
inline BOOL DlPathStartSubpath(DlPathWriter* w, const Pt& start, LONG dx, LONG dy) {
  if (w->open) DlPathEndSubpath(w);
  w->subpaths++;
  w->open = TRUE;
  w->segments = 0;
  BYTE* p = dl_detail::Claim(w, kDlSubpathHeadSize);
  w->subpath = p;
  if (p) DlPathPutSubpathHead(p, start, dx, dy);
  return !w->overrun;
}

// Appends n line points of the open sub-path; the new end, or null on
// overrun or without an open sub-path.
template <typename Pt>
inline BYTE* DlPathAddLines(DlPathWriter* w, const Pt* points, DWORD n, LONG dx, LONG dy) {
  if (!w->open || (n > 0 && !points)) {
    w->malformed = TRUE;
    return nullptr;
  }
  BYTE* p = dl_detail::Claim(w, uint64_t{kDlLineSegmentSize} * n);
  if (p) DlPathPutLines(p, points, n, dx, dy);
  w->lines += n;
  w->segments += n;
  return dl_detail::AppendResult(w);
}

// Appends n / 3 Bezier segments; n not a multiple of 3 is malformed: null.
template <typename Pt>
inline BYTE* DlPathAddBeziers(DlPathWriter* w, const Pt* points, DWORD n, LONG dx, LONG dy) {
  if (!w->open || n % 3 != 0 || (n > 0 && !points)) {
    w->malformed = TRUE;
    return nullptr;
  }
  const DWORD segments = n / 3;
  BYTE* p = dl_detail::Claim(w, uint64_t{kDlBezierSegmentSize} * segments);
  if (p) DlPathPutBeziers(p, points, segments, dx, dy);
  w->beziers += segments;
  w->segments += segments;
  return dl_detail::AppendResult(w);
}

// Marks a closed figure (the record's 0x08 flag).
inline void DlPathClose(DlPathWriter* w) { w->closed = TRUE; }

// The size estimate of the path so far: 3 x line points + 7 x Bezier
// segments + 3 x k + 3, plus 1 when k > 0 (k sub-paths after the first).
inline DWORD DlPathEstimate(const DlPathWriter* w) {
  return DlPathEstimateOf(w->lines, w->beziers, w->subpaths);
}

// Fills the 28-byte header of the record at `record` (whose sub-paths w
// wrote): opcode 17 when bezier or any Bezier segment was written, else 18;
// mode plus 0x10 for several sub-paths and 0x08 for a closed figure; bounds
// are the 28.4 bounds shifted right by 4. Returns the record length, or 0
// when the writer overran or saw malformed input (nothing is filled).
inline DWORD DlPathFinish(DlPathWriter* w, BYTE* record, BYTE mode, const RECT& bounds,
                          BOOL bezier) {
  DlPathEndSubpath(w);
  if (w->overrun || w->malformed || !record) return 0;
  const uint64_t length = kDlPathHeaderSize + w->needed;  // whole 4-byte units already
  if (length > UINT32_MAX) return 0;
  DlPathPutHeader(record, bezier || w->beziers, mode, w->subpaths > 1, w->closed,
                  static_cast<uint32_t>(length), bounds, DlPathEstimate(w));
  return static_cast<DWORD>(length);
}
