// Display-list encoders: the byte layout of every record a page's display
// list can hold, written in place into the stream's reservation. See
// display_list.h for the interface and spool_format.h for the numbers.
#include "render/stream/display_list.h"

#include <algorithm>
#include <cstring>

#include "render/stream/le_bytes.h"

namespace {

constexpr uint32_t RoundUp4(uint32_t n) { return (n + 3u) & ~3u; }

// Reserves a record of n bytes and zeroes it, so reserved and filler bytes
// are zero whatever the encoder writes after.
BYTE* ReserveZeroed(OutputStream* s, DWORD n) {
  BYTE* p = StreamReserve(s, n);
  if (p) memset(p, 0, n);
  return p;
}

void PutRect(BYTE* p, const RECT& r) {
  LePut32(p, static_cast<uint32_t>(r.left));
  LePut32(p + 4, static_cast<uint32_t>(r.top));
  LePut32(p + 8, static_cast<uint32_t>(r.right));
  LePut32(p + 12, static_cast<uint32_t>(r.bottom));
}

// A 4-byte state record: opcode and one value byte.
BYTE* PutState(OutputStream* s, BYTE opcode, BYTE value) {
  BYTE* p = ReserveZeroed(s, kDlStateSize);
  if (!p) return nullptr;
  p[0] = opcode;
  p[1] = value;
  return p;
}

// Number of 2-byte units of a face name up to its first 16-bit zero, never
// reading past capacity (an unterminated name stops at the last whole unit).
uint32_t FaceUnits(const char* face, size_t capacity) {
  if (!face) return 0;
  uint32_t units = 0;
  // The record length is 16 bits: 2 x units + 36 must stay below 65536.
  const size_t limit = std::min<size_t>(capacity / 2, 32000);
  while (units < limit && (face[2 * units] != 0 || face[2 * units + 1] != 0)) ++units;
  return units;
}

BYTE* PutFontSelect(OutputStream* s, const DlFontSelect& font, bool download) {
  const uint32_t units = FaceUnits(font.face, font.faceCapacity);
  const uint32_t faceAt = download ? kDlDownloadFontSelectHeaderSize : kDlFontSelectHeaderSize;
  // 2 x units + 28 (or 36) brought down to a multiple of 4: at least two
  // zero bytes follow the copied units.
  const uint32_t length = (2 * units + faceAt + 4) & ~3u;
  BYTE* p = ReserveZeroed(s, length);
  if (!p) return nullptr;
  if (download) {
    p[0] = kDlDownloadFontSelect;
    p[1] = font.charSet;
    p[2] = font.pitchAndFamily;
  } else {
    p[0] = kDlFontSelect;
    p[2] = font.charSet;
    p[3] = font.pitchAndFamily;
  }
  LePut16(p + 4, font.flags);
  LePut16(p + 6, font.weight);
  LePut16(p + 8, font.escapement);
  LePut16(p + 10, font.emWidth);
  LePut16(p + 12, font.emHeight);
  LePut16(p + 14, length);
  LePut16(p + 20, font.internalLeading);
  LePut16(p + 22, font.defaultChar);
  if (units) memcpy(p + faceAt, font.face, 2 * units);
  return p;
}

}  // namespace

BYTE* DlPutRect(OutputStream* s, BYTE mode, const RECT& first, const RECT& second) {
  const bool shortForm = mode == 5 || mode == 6;
  const DWORD length = shortForm ? kDlRectShortSize : kDlRectLongSize;
  BYTE* p = ReserveZeroed(s, length);
  if (!p) return nullptr;
  p[0] = kDlRect;
  p[2] = mode;
  LePut32(p + 4, length);
  PutRect(p + 8, first);
  if (!shortForm) PutRect(p + 24, second);
  return p;
}

BYTE* DlPutRectList(OutputStream* s, BYTE mode, const RECT& bounds, const void* data,
                    DWORD length) {
  if ((length > 0 && !data) || length > UINT32_MAX - kDlRectListHeaderSize - 3) return nullptr;
  const DWORD total = RoundUp4(length + kDlRectListHeaderSize);
  BYTE* p = ReserveZeroed(s, total);
  if (!p) return nullptr;
  p[0] = kDlRectList;
  p[2] = mode;
  LePut32(p + 4, total);
  PutRect(p + 8, bounds);
  if (length) memcpy(p + kDlRectListHeaderSize, data, length);
  return p;
}

BYTE* DlPutClipReset(OutputStream* s) { return PutState(s, kDlClipReset, 0); }

BYTE* DlPutRop3(OutputStream* s, BYTE rop3) {
  // The printer's pattern copy is its source copy: PATCOPY goes out as SRCCOPY.
  return PutState(s, kDlRop3, rop3 == 0xF0 ? 0xCC : rop3);
}

BYTE* DlPutBackMode(OutputStream* s, BYTE mode) { return PutState(s, kDlBackMode, mode); }

BYTE* DlPutLineWidth(OutputStream* s, BYTE dashUnit, WORD width, DWORD dashMask) {
  BYTE* p = ReserveZeroed(s, kDlLineWidthSize);
  if (!p) return nullptr;
  p[0] = kDlLineWidth;
  p[1] = dashUnit;
  LePut16(p + 2, width);
  LePut32(p + 4, dashMask);
  return p;
}

BYTE* DlPutDashOffset(OutputStream* s, BYTE offset) {
  return PutState(s, kDlDashOffset, offset);
}

BYTE* DlPutLineCap(OutputStream* s, BYTE cap) {
  return PutState(s, kDlLineCap, (cap == 1 || cap == 2) ? cap : 0);
}

BYTE* DlPutLineJoin(OutputStream* s, BYTE join, DWORD miterLimit) {
  BYTE* p = ReserveZeroed(s, kDlLineJoinSize);
  if (!p) return nullptr;
  p[0] = kDlLineJoin;
  p[1] = (join == 1 || join == 2) ? join : 0;
  LePut32(p + 4, miterLimit);
  return p;
}

BYTE* DlPutBrush(OutputStream* s, WORD kind, DWORD bitsPerPixel, DWORD side, BOOL hostIcm,
                 const BYTE* pattern) {
  uint64_t patternLength = 0;
  bool colour = false;
  if (kind == 0) {
    patternLength = 0;
  } else if (kind == 2 || (kind == 3 && bitsPerPixel == 1)) {
    patternLength = uint64_t{side} * side / 8;
  } else if (kind == 3 && bitsPerPixel == 24) {
    patternLength = uint64_t{side} * side * 3;
    colour = true;
  } else {
    return nullptr;  // no record form for this kind or depth
  }
  // The length field is 16 bits; a pattern too big for it cannot be sent.
  if (patternLength > 0xFFFF || (patternLength > 0 && !pattern)) return nullptr;
  const DWORD length = RoundUp4(kDlBrushHeaderSize + static_cast<DWORD>(patternLength));
  BYTE* p = ReserveZeroed(s, length);
  if (!p) return nullptr;
  p[0] = kDlBrush;
  p[1] = static_cast<BYTE>((colour ? 0x01 : 0) | (patternLength ? 0x80 : 0) | (hostIcm ? 0x40 : 0));
  p[2] = (side == 16 || side == 32 || side == 64) ? static_cast<BYTE>(side) : 0;
  p[3] = 1;
  LePut16(p + 4, static_cast<uint32_t>(patternLength));
  if (patternLength) memcpy(p + kDlBrushHeaderSize, pattern, patternLength);
  return p;
}

BYTE* DlPutFontSelect(OutputStream* s, const DlFontSelect& font) {
  return PutFontSelect(s, font, false);
}

BYTE* DlPutDownloadFontSelect(OutputStream* s, const DlFontSelect& font) {
  return PutFontSelect(s, font, true);
}

BYTE* DlPutChar(OutputStream* s, const RECT& cell, LONG x, LONG y, WORD code) {
  BYTE* p = ReserveZeroed(s, kDlCharSize);
  if (!p) return nullptr;
  p[0] = kDlChar;
  LePut32(p + 4, kDlCharSize);
  PutRect(p + 8, cell);
  LePut32(p + 24, static_cast<uint32_t>(x));
  LePut32(p + 28, static_cast<uint32_t>(y));
  LePut16(p + 32, code);
  return p;
}

BYTE* DlPutCharOutline(OutputStream* s, const RECT& cell, LONG x, LONG y, WORD code,
                       const BYTE* outline, DWORD outlineLength) {
  if ((outlineLength > 0 && !outline) || outlineLength > UINT32_MAX - kDlCharSize - 3)
    return nullptr;
  const DWORD length = kDlCharSize + RoundUp4(outlineLength);
  BYTE* p = ReserveZeroed(s, length);
  if (!p) return nullptr;
  p[0] = kDlChar;
  p[2] = 1;
  LePut32(p + 4, length);
  PutRect(p + 8, cell);
  LePut32(p + 24, static_cast<uint32_t>(x));
  LePut32(p + 28, static_cast<uint32_t>(y));
  LePut16(p + 32, code);
  if (outlineLength) memcpy(p + kDlCharSize, outline, outlineLength);
  return p;
}

BYTE* DlPutString(OutputStream* s, const RECT& background, LONG x, LONG y, BOOL perChar,
                  const SHORT* advances, const WCHAR* chars, DWORD count) {
  if (count > 0xFFFF || (count > 0 && !chars) || !advances) return nullptr;
  const DWORD nAdvances = perChar ? count : 1;
  const DWORD length = kDlStringHeaderSize + RoundUp4(2 * nAdvances + 2 * count);
  BYTE* p = ReserveZeroed(s, length);
  if (!p) return nullptr;
  p[0] = kDlString;
  p[2] = perChar ? 0x80 : 0;
  LePut32(p + 4, length);
  PutRect(p + 8, background);
  LePut32(p + 24, static_cast<uint32_t>(x));
  LePut32(p + 28, static_cast<uint32_t>(y));
  LePut16(p + 32, count);
  BYTE* q = p + kDlStringHeaderSize;
  for (DWORD i = 0; i < nAdvances; ++i, q += 2) {
    // Per-character advances end with 0: the run ends at its last character.
    const bool last = perChar && i + 1 == nAdvances;
    LePut16(q, last ? 0 : static_cast<uint16_t>(advances[i]));
  }
  for (DWORD i = 0; i < count; ++i, q += 2) LePut16(q, chars[i]);
  return p;
}

BYTE* DlPutGlyph(OutputStream* s, const DlGlyph& g) {
  const DWORD bitmapLength = g.bitmap ? g.bitmapLength : 0;
  if (bitmapLength > UINT32_MAX - kDlGlyphHeaderSize - 3) return nullptr;
  const DWORD length = kDlGlyphHeaderSize + RoundUp4(bitmapLength);
  BYTE* p = ReserveZeroed(s, length);
  if (!p) return nullptr;
  p[0] = g.once ? kDlGlyphOnce : kDlGlyph;
  p[2] = g.flags;
  LePut32(p + 4, length);
  PutRect(p + 8, g.rect);
  LePut32(p + 24, static_cast<uint32_t>(g.refX));
  LePut32(p + 28, static_cast<uint32_t>(g.refY));
  LePut32(p + 32, bitmapLength ? kDlGlyphHeaderSize : 0);
  LePut32(p + 36, static_cast<uint32_t>(g.bitmapLeft));
  LePut32(p + 40, static_cast<uint32_t>(g.bitmapTop));
  LePut32(p + 44, g.width);
  LePut32(p + 48, g.height);
  LePut32(p + 52, bitmapLength);
  LePut16(p + 60, g.code);
  p[62] = g.encoding;
  if (bitmapLength) memcpy(p + kDlGlyphHeaderSize, g.bitmap, bitmapLength);
  return p;
}

BYTE* DlPutGlyphBitmap(OutputStream* s, BYTE flags, DWORD width, DWORD height, WORD code,
                       BYTE encoding, const BYTE* bitmap, DWORD bitmapLength) {
  if (!bitmap || bitmapLength == 0) return nullptr;
  if (bitmapLength > UINT32_MAX - kDlGlyphBitmapHeaderSize - 3) return nullptr;
  const DWORD length = kDlGlyphBitmapHeaderSize + RoundUp4(bitmapLength);
  BYTE* p = ReserveZeroed(s, length);
  if (!p) return nullptr;
  p[0] = kDlGlyphBitmap;
  p[2] = flags;
  LePut32(p + 4, length);
  LePut32(p + 8, bitmapLength);
  LePut32(p + 12, width);
  LePut32(p + 16, height);
  LePut16(p + 24, code);
  p[26] = encoding;
  memcpy(p + kDlGlyphBitmapHeaderSize, bitmap, bitmapLength);
  return p;
}

BYTE* DlPutGlyphRun(OutputStream* s, BYTE flags, const RECT& background, LONG x, LONG y,
                    const DlGlyphRunEntry* entries, DWORD count) {
  if (count > 0xFFFF || (count > 0 && !entries)) return nullptr;
  const DWORD length = kDlGlyphRunHeaderSize + RoundUp4(kDlGlyphRunEntrySize * count);
  BYTE* p = ReserveZeroed(s, length);
  if (!p) return nullptr;
  p[0] = kDlGlyphRun;
  p[2] = flags;
  LePut32(p + 4, length);
  PutRect(p + 8, background);
  LePut32(p + 24, static_cast<uint32_t>(x));
  LePut32(p + 28, static_cast<uint32_t>(y));
  LePut16(p + 32, count);
  BYTE* q = p + kDlGlyphRunHeaderSize;
  for (DWORD i = 0; i < count; ++i, q += kDlGlyphRunEntrySize) {
    LePut16(q, static_cast<uint16_t>(entries[i].dx));
    LePut16(q + 2, static_cast<uint16_t>(entries[i].dy));
    LePut16(q + 4, entries[i].code);
  }
  return p;
}

namespace {

enum class ImageMode { kGroups, kWhole, kRows };

// A group of rows is lent to the stream from this size up: below it the
// copy costs less than the separate pieces a flush would give them.
constexpr uint64_t kDlLendMin = 64 * 1024;

BOOL PutImage(OutputStream* s, DlImage img, ImageMode mode) {
  if (mode == ImageMode::kRows) img.flags &= ~kImgRasterMode;
  const DWORD format = img.flags & kImgFormatMask;
  DWORD bits = 24, paletteLength = 0;
  switch (format) {
    case 0: bits = 1; paletteLength = 6; break;
    case 1: bits = 4; paletteLength = 48; break;
    case 2: bits = 8; paletteLength = 768; break;
    default: break;
  }
  if (!img.palette) paletteLength = 0;
  // Row sizes in 64 bits: a width near 2^32 must not wrap to a small row.
  const uint64_t srcRow = (uint64_t{img.width} * bits + 31) / 32 * 4;
  if (srcRow == 0 || (!img.bits && !img.fillRow)) return FALSE;
  const uint64_t srcUsed = (uint64_t{img.width} * bits + 7) / 8;  // bytes holding pixels
  const bool whole = mode == ImageMode::kWhole;
  const bool grey = mode == ImageMode::kGroups && img.flags == kImgFormat24 && (s->flags & kStreamGreyImages) &&
                    !img.fillRow;
  const uint64_t outRow = grey ? (uint64_t{img.width} * 8 + 31) / 32 * 4 : srcRow;
  const uint32_t head = kDlImageHeaderSize + paletteLength;
  const uint32_t pad = RoundUp4(head) - head;  // rows are whole 4-byte units
  const uint64_t total = head + outRow * img.rows + pad;
  if (total > UINT32_MAX || outRow > UINT32_MAX) return FALSE;

  BYTE header[kDlImageHeaderSize + 768];
  memset(header, 0, sizeof(header));
  header[0] = kDlImage;
  header[1] = static_cast<BYTE>(img.flags >> 16);
  header[2] = grey ? kImgGreyHeaderFlags : static_cast<BYTE>(img.flags);
  header[3] = static_cast<BYTE>(img.flags >> 8);
  LePut32(header + 4, static_cast<uint32_t>(total));
  LePut32(header + 8, static_cast<uint32_t>(img.dstX));
  LePut32(header + 12, static_cast<uint32_t>(img.dstY));
  LePut32(header + 16, static_cast<uint32_t>(img.dstX + img.dstWidth));
  LePut32(header + 20, static_cast<uint32_t>(img.dstY + img.dstHeight));
  LePut32(header + 24, static_cast<uint32_t>(img.srcX));
  LePut32(header + 28, static_cast<uint32_t>(img.srcY));
  LePut32(header + 32, img.width);
  LePut32(header + 36, img.rows);
  LePut32(header + 40, static_cast<uint32_t>(img.dstX));
  LePut32(header + 44, static_cast<uint32_t>(img.dstY));
  LePut32(header + 48, static_cast<uint32_t>(img.dstWidth));
  LePut32(header + 52, static_cast<uint32_t>(img.dstHeight));
  if (paletteLength) memcpy(header + kDlImageHeaderSize, img.palette, paletteLength);

  auto copyRow = [&](BYTE* out, DWORD row) {
    if (img.fillRow && !grey) {
      img.fillRow(img.fillContext, row, out);
      memset(out + srcUsed, 0, static_cast<size_t>(srcRow - srcUsed));
      return;
    }
    const int64_t step = img.rowStep ? int64_t{img.rowStep}
                         : img.bottomUp ? -static_cast<int64_t>(srcRow) : static_cast<int64_t>(srcRow);
    const BYTE* src = img.bits + step * static_cast<int64_t>(row);
    if (!grey) {
      // Only the pixel bytes are copied: the source row's padding is the
      // application's memory and the record's filler must be zero.
      memcpy(out, src, srcUsed);
      memset(out + srcUsed, 0, static_cast<size_t>(srcRow - srcUsed));
      return;
    }
    DWORD x = 0;
    for (; x < img.width; ++x, src += 3) {
      // Source pixels are B, G, R; the weights sum to 1024.
      out[x] = static_cast<BYTE>((src[2] * 306u + src[1] * 601u + src[0] * 117u) >> 10);
    }
    memset(out + x, 0, static_cast<size_t>(outRow - x));
  };

  if (whole) {
    BYTE* p = StreamReserve(s, static_cast<DWORD>(total));
    if (!p) return FALSE;
    memcpy(p, header, head);
    BYTE* q = p + head;
    for (DWORD r = 0; r < img.rows; ++r, q += outRow) copyRow(q, r);
    memset(q, 0, pad);
    return TRUE;
  }

  BYTE* p = StreamReserve(s, head);
  if (!p) return FALSE;
  memcpy(p, header, head);
  // Groups of rows of at most about 1 MB, so no single reservation (and no
  // chunk) grows without bound; the record's zero padding rides on the last
  // group (or goes alone for an image of no rows). Row by row on request.
  const uint64_t perGroup =
      mode == ImageMode::kRows ? 1 : std::max<uint64_t>(1, kStreamFlushThreshold / outRow);
  // Rows that lie one after the other in the source, exactly as the record
  // holds them (top-down, no padding to clear, no conversion), are lent to
  // the stream a group at a time: a group flushed while this call runs, or
  // sent as the call ends, reaches the output library from the source,
  // without a copy into its chunk. What is still pending then is copied in.
  const bool lendable = mode == ImageMode::kGroups && !grey && !img.fillRow && srcUsed == srcRow &&
                        (img.rowStep ? int64_t{img.rowStep} == static_cast<int64_t>(srcRow) : !img.bottomUp);
  DWORD row = 0;
  bool ok = true;
  do {
    const DWORD n = static_cast<DWORD>(std::min<uint64_t>(perGroup, img.rows - row));
    const bool last = row + n == img.rows;
    const uint64_t bytes = outRow * n + (last ? pad : 0);
    BYTE* q = StreamReserve(s, static_cast<DWORD>(bytes));
    if (!q) {
      ok = false;
      break;
    }
    const uint64_t rowBytes = outRow * n;
    if (lendable && rowBytes >= kDlLendMin) {
      StreamLend(s, q, img.bits + srcRow * row, static_cast<DWORD>(rowBytes));
      q += rowBytes;
    } else {
      for (DWORD r = 0; r < n; ++r, q += outRow) copyRow(q, row + r);
    }
    if (last) memset(q, 0, pad);
    row += n;
  } while (row < img.rows);
  // Finished groups go out now while a page is open; what is still pending
  // becomes the stream's own copy before the caller gets its memory back.
  if (lendable && !StreamSendLent(s)) ok = false;
  return ok ? TRUE : FALSE;
}

}  // namespace

BOOL DlPutImage(OutputStream* s, const DlImage& img) {
  return PutImage(s, img, (s->flags & kStreamWholeImages) ? ImageMode::kWhole : ImageMode::kGroups);
}

BOOL DlPutImageRows(OutputStream* s, const DlImage& img) { return PutImage(s, img, ImageMode::kRows); }

BOOL DlPutImageWhole(OutputStream* s, const DlImage& img) { return PutImage(s, img, ImageMode::kWhole); }

BYTE* DlPutBeginPage(OutputStream* s, DWORD width, DWORD length, WORD xres, WORD yres) {
  BYTE* p = ReserveZeroed(s, kDlBeginPageSize);
  if (!p) return nullptr;
  p[0] = kDlBeginPage;
  LePut32(p + 4, width);
  LePut32(p + 8, length);
  LePut16(p + 12, xres);
  LePut16(p + 14, yres);
  return p;
}

BYTE* DlPutEndPage(OutputStream* s) { return PutState(s, kDlEndPage, 0); }

// --- Path records ---
// The path writer is inline in display_list.h; only the outline buffer of
// text is allocated here.

BYTE* DlAllocPathBuffer(Arena* arena, DWORD curves, DWORD* size) {
  const uint64_t n = kDlPathBytesPerCurve * curves + 16;
  if (n > UINT32_MAX) return nullptr;
  auto* p = static_cast<BYTE*>(ArenaAlloc(arena, static_cast<size_t>(n)));
  if (p && size) *size = static_cast<DWORD>(n);
  return p;
}
