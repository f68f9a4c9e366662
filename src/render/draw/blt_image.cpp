// Bit-block calls of vector mode: rectangle fills (record 16), fills through
// a complex clip sent as span lists (record 19), and images (record 32) with
// their palettes, grey-ramp detection, masks and format conversion through
// temporary engine bitmaps. In raster mode the engine draws.
#include "render/draw/blt_image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "render/device/ddi_functions.h"
#include "render/device/pdev.h"
#include "render/draw/draw_path.h"
#include "render/draw/draw_state.h"
#include "render/stream/display_list.h"
#include "win/kernel.h"

namespace {

// Pattern ROP3s that are ROP2s (P and D only): the ROP3 -> ROP2 table.
BYTE Rop3ToRop2(BYTE rop3) {
  // The position in the table plus one is the ROP2 number: 0xF0 stands at index 12 and gives 13
  // (R2_COPYPEN), 0x55 at index 5 gives 6 (R2_NOT). The order of the entries is therefore the
  // mapping itself.
  static constexpr BYTE kRops[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                     0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
  for (BYTE i = 0; i < 16; ++i)
    if (kRops[i] == rop3) return static_cast<BYTE>(i + 1);
  // Zero is no ROP2, so it marks a ROP3 that needs a source, such as 0xCC.
  return 0;
}


DWORD HostIcmOf(const BRUSHOBJ* pbo) { return pbo && (pbo->flColorType & BR_HOST_ICM) ? 1 : 0; }

// A temporary bitmap, unlocked and deleted when it goes out of scope.
class TempBitmap {
 public:
  // When creation fails both members stay null and the destructor does nothing, so the user must
  // test get() before drawing.
  TempBitmap(Pdev* pdev, LONG cx, LONG cy, ULONG format) { so_ = BltCreateTempBitmap(pdev, cx, cy, format, &h_); }
  ~TempBitmap() {
    // The lock is given back before the surface is deleted; the engine does not delete a surface
    // that is still locked.
    if (so_) EngUnlockSurface(so_);
    if (h_) EngDeleteSurface(h_);
  }
  // A copy would unlock and delete the same surface a second time.
  TempBitmap(const TempBitmap&) = delete;
  TempBitmap& operator=(const TempBitmap&) = delete;
  SURFOBJ* get() const { return so_; }

 private:
  HSURF h_ = nullptr;
  SURFOBJ* so_ = nullptr;
};

// The palette and marks of an image of format code `code`. pal receives up
// to 768 bytes; the result is the palette to send, or null.
const BYTE* BuildPalette(XLATEOBJ* pxlo, DWORD code, BYTE* pal, DWORD* flags) {
  // 24-bit pixels carry their own colours, so there is no palette to send and the flags stay as
  // they were.
  if (code == kImgFormat24) return nullptr;
  const ULONG full = code == 0 ? 2 : code == 1 ? 16 : 256;
  // Without a usable table, or when the table is the plain grey ramp, the mark goes out in place
  // of the palette bytes.
  if (!pxlo || !pxlo->pulXlate || BltIsGreyRamp(pxlo, full)) {
    *flags |= kImgNoPalette;
    return nullptr;
  }
  // A table with fewer entries than the format allows leaves the rest black: 10 colours for a
  // 4-bit image fill 30 of the 48 bytes and the other 18 stay zero.
  memset(pal, 0, full * 3);
  const ULONG n = std::min<ULONG>(pxlo->cEntries, full);
  for (ULONG i = 0; i < n; ++i) {
    // Each entry goes out low byte first, so 0x00332211 becomes 11 22 33; the top byte is dropped.
    pal[3 * i] = static_cast<BYTE>(pxlo->pulXlate[i]);
    pal[3 * i + 1] = static_cast<BYTE>(pxlo->pulXlate[i] >> 8);
    pal[3 * i + 2] = static_cast<BYTE>(pxlo->pulXlate[i] >> 16);
  }
  return pal;
}

// Sends an image held by surface so, whole or row by row; FALSE when
// neither could be written, so that a lost image is not reported as drawn.
BOOL PutSurfaceImage(Pdev* pdev, SURFOBJ* so, LONG x, LONG y, LONG w, LONG h, LONG sx, LONG sy,
                     DWORD sw, DWORD sh, DWORD flags, const BYTE* palette) {
  DlImage img{};
  img.dstX = x;
  img.dstY = y;
  img.dstWidth = w;
  img.dstHeight = h;
  img.srcX = sx;
  img.srcY = sy;
  img.width = sw;
  img.rows = sh;
  img.flags = flags | (pdev->rasterMode ? kImgRasterMode : 0);
  // pvScan0 is the top row in both bitmap directions, and lDelta is negative for a bottom-up one,
  // so a signed step from here reaches the rows in display order. The source offset is not added
  // to the pointer; it travels in srcX and srcY.
  img.bits = static_cast<const BYTE*>(so->pvScan0);
  img.palette = palette;
  img.bottomUp = so->lDelta < 0;
  img.rowStep = so->lDelta;
  // The whole image is tried first, and the row-by-row form is the second chance with the same
  // description.
  if (DlPutImage(&pdev->stream, img)) return TRUE;
  return DlPutImageRows(&pdev->stream, img);
}

// The temporary format for a source: its own when the printer takes it, else 24 bits.
ULONG TempFormatOf(ULONG srcFormat) { return BltFormatCode(srcFormat) < 0 ? BMF_24BPP : srcFormat; }

// Collects span entries and sends them in records of at most 2,000 entries.
class SpanWriter {
 public:
  SpanWriter(Pdev* pdev, const RECTL& bounds, bool wide) : pdev_(pdev), wide_(wide) {
    bounds_ = RECT{bounds.left, bounds.top, bounds.right, bounds.bottom};
    entry_ = wide ? 12 : 6;
    // The buffer is sized for the wide 12-byte entries, so one allocation serves both layouts. A
    // failed allocation leaves it null, which ok() reports; Add does not test it, so ok() has to
    // be asked first.
    buf_.reset(new (std::nothrow) BYTE[kBltSpanBatch * 12]);
  }
  bool ok() const { return buf_ != nullptr && !failed_; }
  bool Add(LONG y, LONG x0, LONG x1) {
    // A full batch is held until one more entry arrives. That leaves at least one entry for
    // Finish, which can then mark the true last record: 2,000 entries go out as one kBltSpanOnly
    // record, 2,001 as kBltSpanFirst with 2,000 and kBltSpanLastOfMany with 1.
    if (n_ == kBltSpanBatch && !Send(false)) return false;
    BYTE* p = buf_.get() + n_ * entry_;
    if (wide_) {
      PutLe32(p, y);
      PutLe32(p + 4, x0);
      PutLe32(p + 8, x1);
    } else {
      PutLe16(p, y);
      PutLe16(p + 2, x0);
      PutLe16(p + 4, x1);
    }
    ++n_;
    return true;
  }
  // Sends the rest as the last record; FALSE when nothing was ever listed.
  bool Finish() {
    if (failed_) return false;
    // An empty list writes no record and reports false, so the caller can clip in another way.
    if (n_ == 0 && records_ == 0) return false;
    return Send(true);
  }

 private:
  // Low byte first whatever the processor's own order: 0x1234 is stored as 34 12. Higher bits are
  // cut off, which is why large coordinates need the wide form.
  static void PutLe16(BYTE* p, LONG v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
  }
  static void PutLe32(BYTE* p, LONG v) {
    PutLe16(p, v);
    PutLe16(p + 2, v >> 16);
  }
  bool Send(bool last) {
    // The mark depends on whether a record went out before and whether more will follow, so
    // records_ may be raised only after the record is written.
    BYTE mark = last ? (records_ ? kBltSpanLastOfMany : kBltSpanOnly)
                     : (records_ ? kBltSpanNext : kBltSpanFirst);
    if (wide_) mark |= kBltSpanWide;
    if (!DlPutRectList(&pdev_->stream, mark, bounds_, buf_.get(), n_ * entry_)) {
      // The failure is kept, so that a later Finish does not close a list with a record missing
      // from it.
      failed_ = true;
      return false;
    }
    ++records_;
    n_ = 0;
    return true;
  }

  Pdev* pdev_;
  bool wide_;
  RECT bounds_{};
  DWORD entry_ = 6;
  std::unique_ptr<BYTE[]> buf_;
  DWORD n_ = 0;
  DWORD records_ = 0;
  bool failed_ = false;
};

}  // namespace

// The ROP3 code is in bits 16 to 23 of a GDI raster operation: SRCCOPY, 0x00CC0020, gives 0xCC.
BYTE BltRop3Of(DWORD rop) { return static_cast<BYTE>(rop >> 16); }

// The low byte of the ROP4 is the foreground operation and the next byte the background one, and
// the mix keeps that layout: 0xF0F0 becomes 0x0D0D. A byte that needs a source becomes 0, so this
// suits fills without one.
MIX BltRop4ToMix(ROP4 rop4) {
  return Rop3ToRop2(static_cast<BYTE>(rop4)) |
         (static_cast<MIX>(Rop3ToRop2(static_cast<BYTE>(rop4 >> 8))) << 8);
}

// A negative result tells the callers that the pixels must be converted first, through the format
// that TempFormatOf picks.
LONG BltFormatCode(ULONG iFormat) {
  switch (iFormat) {
    case BMF_1BPP: return 0;
    case BMF_4BPP: return 1;
    case BMF_8BPP: return 2;
    case BMF_24BPP: return kImgFormat24;
    default: return -1;
  }
}

BOOL BltIsGreyRamp(const XLATEOBJ* pxlo, ULONG fullCount) {
  // The count must match exactly, since a shorter table leaves some pixel values without a defined
  // grey. The test for fewer than 2 also keeps the division below from dividing by zero.
  if (!pxlo || !pxlo->pulXlate || fullCount < 2 || pxlo->cEntries != fullCount) return FALSE;
  for (ULONG i = 0; i < fullCount; ++i) {
    // The steps are spread evenly from 0 to 255: with 16 entries they are 17 apart, so entry 1
    // must be 0x111111 and entry 15 0xFFFFFF. One entry that differs, even in the top byte, makes
    // it an ordinary palette.
    const ULONG v = i * 255 / (fullCount - 1);
    if (pxlo->pulXlate[i] != v * 0x010101) return FALSE;
  }
  return TRUE;
}

// On success the surface comes back locked and its handle is in *handle; the caller must unlock
// the one and delete the other, which TempBitmap does. On failure both are null and nothing is
// left allocated.
SURFOBJ* BltCreateTempBitmap(Pdev* pdev, LONG cx, LONG cy, ULONG format, HSURF* handle) {
  *handle = nullptr;
  ULONG bits = 0;
  switch (format) {
    case BMF_1BPP: bits = 1; break;
    case BMF_4BPP: bits = 4; break;
    case BMF_8BPP: bits = 8; break;
    case BMF_16BPP: bits = 16; break;
    case BMF_24BPP: bits = 24; break;
    case BMF_32BPP: bits = 32; break;
    default: return nullptr;
  }
  if (cx <= 0 || cy <= 0) return nullptr;
  // Bits are rounded up to bytes and then to four-byte rows, as engine bitmaps need: 33 pixels of
  // 1 bit take 5 bytes, stored as 8. The 64-bit arithmetic keeps a very wide bitmap from wrapping
  // before the limit is tested.
  const uint64_t stride = (uint64_t{static_cast<ULONG>(cx)} * bits + 7) / 8;
  const uint64_t rounded = (stride + 3) / 4 * 4;
  if (rounded > 0x7FFFFFFF) return nullptr;
  // The bitmap is not cleared, so its pixels are undefined until drawn. Users whose operation
  // reads or spares destination pixels must erase it first.
  HBITMAP hbm = EngCreateBitmap(SIZEL{cx, cy}, static_cast<LONG>(rounded), format,
                                BMF_TOPDOWN | BMF_NOZEROINIT, nullptr);
  if (!hbm) return nullptr;
  HSURF h = reinterpret_cast<HSURF>(hbm);
  SURFOBJ* so = nullptr;
  // The surface is tied to the device before it is locked for drawing. If either step fails, the
  // bitmap is deleted here, as the caller gets no handle to do it with.
  if (!EngAssociateSurface(h, pdev->hdev, 0) || !(so = EngLockSurface(h))) {
    EngDeleteSurface(h);
    return nullptr;
  }
  *handle = h;
  return so;
}

BOOL BltWriteClipSpans(Pdev* pdev, CLIPOBJ* pco, const RECTL& bounds) {
  // One bound at 0x8000 or above switches the whole list to 32-bit entries; the form cannot change
  // between the records of a list.
  const bool wide = bounds.left >= 0x8000 || bounds.top >= 0x8000 || bounds.right >= 0x8000 ||
                    bounds.bottom >= 0x8000;
  SpanWriter w(pdev, bounds, wide);
  if (!w.ok()) return FALSE;
  CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
  BOOL more;
  do {
    ENUMRECTS e{};  // one rectangle per call
    more = CLIPOBJ_bEnum(pco, sizeof(e), reinterpret_cast<ULONG*>(&e));
    // A call may bring no rectangle and still report more, so the count and the loop condition are
    // tested separately.
    if (e.c) {
      const RECTL& r = e.arcl[0];
      const LONG y0 = std::min(r.top, r.bottom);
      // Rectangles exclude their bottom and right edges while spans include both ends: top 10,
      // bottom 12, left 5, right 8 gives rows 10 and 11, each from 5 to 7.
      const LONG y1 = std::max<LONG>(std::max(r.top, r.bottom) - 1, 0);
      const LONG x0 = std::min(r.left, r.right);
      const LONG x1 = std::max<LONG>(std::max(r.left, r.right) - 1, 0);
      for (LONG y = y0; y <= y1; ++y)
        if (!w.Add(y, x0, x1)) return FALSE;
    }
  } while (more);
  // A clip that yields no span returns FALSE, and BltFill then goes on to select the clip in the
  // ordinary way.
  return w.Finish() ? TRUE : FALSE;
}

BOOL BltWriteSubImage24(Pdev* pdev, SURFOBJ* src, const POINTL& at, LONG x, LONG y, LONG w, LONG h) {
  // The bits are read straight from the source, so the piece must lie wholly inside it. The sums
  // are 64-bit because a large offset plus a width could overflow a LONG.
  if (at.x < 0 || at.y < 0 || w <= 0 || h <= 0 ||
      int64_t{at.x} + w > src->sizlBitmap.cx || int64_t{at.y} + h > src->sizlBitmap.cy)
    return FALSE;
  DlImage img{};
  img.dstX = x;
  img.dstY = y;
  img.dstWidth = w;
  img.dstHeight = h;
  img.width = static_cast<DWORD>(w);
  img.rows = static_cast<DWORD>(h);
  // In raster mode the piece is a band cut at the page's end: it carries
  // the raster-mode mark as every other band does.
  img.flags = kImgFormat24 | (pdev->rasterMode ? kImgRasterMode : 0);
  // The pointer is moved to the first pixel, so srcX and srcY stay 0. With rows of 300 bytes, the
  // point (10, 2) lies 2 x 300 + 10 x 3 = 630 bytes in; a negative lDelta works in the same sum.
  img.bits = static_cast<const BYTE*>(src->pvScan0) + int64_t{at.y} * src->lDelta + int64_t{at.x} * 3;
  img.rowStep = src->lDelta;
  // There is no row-by-row attempt here: on FALSE, BltCopyImage carries on with a temporary copy.
  return DlPutImageWhole(&pdev->stream, img);
}

BOOL BltCopyImage(Pdev* pdev, XLATEOBJ* pxlo, SURFOBJ* src, const POINTL& srcAt, const RECTL& dst) {
  const LONG x = std::min(dst.left, dst.right), y = std::min(dst.top, dst.bottom);
  LONG w = std::abs(dst.right - dst.left), h = std::abs(dst.bottom - dst.top);
  const LONG code = BltFormatCode(src->iBitmapFormat);
  bool convert = code < 0;
  // A size that differs from the bitmap's means a part of it is wanted. A 24-bit part can go out
  // in place by pointer and row step; other formats, and a part that could not be written, are
  // copied to a temporary bitmap. A raster band cut at the page height comes this way.
  if (src->sizlBitmap.cx != w || src->sizlBitmap.cy != h) {
    if (src->iBitmapFormat == BMF_24BPP && w > 0 && h > 0 &&
        BltWriteSubImage24(pdev, src, srcAt, x, y, w, h))
      return TRUE;
    convert = true;
  }
  const ULONG tempFormat = TempFormatOf(src->iBitmapFormat);
  const DWORD outCode = static_cast<DWORD>(BltFormatCode(tempFormat));
  DWORD flags = outCode | (pxlo && (pxlo->flXlate & XO_HOST_ICM) ? kImgHostIcm : 0);
  BYTE pal[768];
  const BYTE* palette = BuildPalette(pxlo, outCode, pal, &flags);
  if (!convert) return PutSurfaceImage(pdev, src, x, y, w, h, 0, 0, w, h, flags, palette);

  // The copy is limited to what the source has from srcAt on, and the destination shrinks with it,
  // so nothing is scaled: a 100-pixel row read from 30 for a width of 80 gives 70. If nothing is
  // left, the temporary bitmap is refused and the call fails.
  w = std::min<LONG>(w, src->sizlBitmap.cx - srcAt.x);
  h = std::min<LONG>(h, src->sizlBitmap.cy - srcAt.y);
  TempBitmap temp(pdev, w, h, tempFormat);
  if (!temp.get()) return FALSE;
  RECTL all{0, 0, w, h};
  POINTL from = srcAt;
  // Colours are translated here only when the format changes. In an unchanged format the pixels
  // must keep their index values, because the palette that explains them goes out with the record.
  if (!EngCopyBits(temp.get(), src, nullptr, tempFormat != src->iBitmapFormat ? pxlo : nullptr, &all, &from))
    return FALSE;
  return PutSurfaceImage(pdev, temp.get(), x, y, w, h, 0, 0, w, h, flags, palette);
}

BOOL BltBitBltImage(Pdev* pdev, XLATEOBJ* pxlo, SURFOBJ* src, const RECTL& dst, POINTL* srcAt,
                    SURFOBJ* mask, POINTL* maskAt, ROP4 rop4) {
  if (!src || !srcAt) return FALSE;
  const LONG x = dst.left, y = dst.top;
  const LONG w = dst.right - dst.left, h = dst.bottom - dst.top;
  const LONG aw = std::abs(w), ah = std::abs(h);
  const LONG code = BltFormatCode(src->iBitmapFormat);
  // In these two ROP4s one byte copies the source (0xCC) and the other leaves the destination
  // (0xAA). 0xAACC copies where the mask is 1, 0xCCAA where it is 0.
  const bool masked = mask && (rop4 == 0xAACC || rop4 == 0xCCAA);
  // The extents are compared with their signs, so a mirrored destination cannot match the bitmap's
  // size and is converted too.
  const bool convert = code < 0 || src->sizlBitmap.cx != w || src->sizlBitmap.cy != h || masked;
  const ULONG tempFormat = TempFormatOf(src->iBitmapFormat);
  const DWORD outCode = static_cast<DWORD>(BltFormatCode(tempFormat));
  DWORD flags = outCode | kImgFromBitBlt | (pxlo && (pxlo->flXlate & XO_HOST_ICM) ? kImgHostIcm : 0);
  BYTE pal[768];
  const BYTE* palette = BuildPalette(pxlo, outCode, pal, &flags);
  if (!convert)
    return PutSurfaceImage(pdev, src, x, y, w, h, srcAt->x, srcAt->y, static_cast<DWORD>(w),
                           static_cast<DWORD>(h), flags, palette);

  TempBitmap temp(pdev, aw, ah, tempFormat);
  if (!temp.get()) return FALSE;
  RECTL all{0, 0, aw, ah};
  POINTL from = *srcAt;
  XLATEOBJ* engineXlate = tempFormat != src->iBitmapFormat ? pxlo : nullptr;
  // A masked image goes out as two records. The first ORs a 1-bit mask, turning the pixels to be
  // replaced white; the second ANDs the picture over it, with ones around it. White AND picture
  // gives the picture, and destination AND ones leaves the destination, so the order of the two
  // must hold.
  if (masked) {
    TempBitmap maskBits(pdev, aw, ah, BMF_1BPP);
    if (!maskBits.get()) return FALSE;
    POINTL mfrom = maskAt ? *maskAt : POINTL{0, 0};
    // The bitmap starts as all ones because 0x66 XORs the mask into it, which inverts it for
    // 0xCCAA; for 0xAACC it is copied plainly. Either way a 1 then means that the source pixel is
    // shown.
    if (!EngEraseSurface(maskBits.get(), &all, 0xFFFFFFFF) ||
        !EngBitBlt(maskBits.get(), mask, nullptr, nullptr, nullptr, &all, &mfrom, nullptr, nullptr,
                   nullptr, rop4 == 0xAACC ? 0xCCCC : 0x6666))
      return FALSE;
    if (!GsSetRop3(pdev, 0xEE)) return FALSE;
    if (!PutSurfaceImage(pdev, maskBits.get(), x, y, aw, ah, 0, 0, aw, ah, 0, nullptr)) return FALSE;
    if (!GsSetRop3(pdev, 0x88)) return FALSE;
    // The ROP4 does not touch the pixels it leaves alone, so they must already hold ones to have
    // no effect in the AND.
    if (!EngEraseSurface(temp.get(), &all, 0xFFFFFFFF) ||
        !EngBitBlt(temp.get(), src, mask, nullptr, engineXlate, &all, &from, &mfrom, nullptr, nullptr, rop4))
      return FALSE;
  } else if (!EngBitBlt(temp.get(), src, nullptr, nullptr, engineXlate, &all, &from, nullptr, nullptr,
                        nullptr, 0xCCCC)) {
    return FALSE;
  }
  return PutSurfaceImage(pdev, temp.get(), x, y, w, h, 0, 0, static_cast<DWORD>(aw),
                         static_cast<DWORD>(ah), flags, palette);
}

// ---- Entry points -------------------------------------------------------------

namespace {

// A fill without a source: a rectangle (or span lists through a large clip).
BOOL BltFill(Pdev* pdev, SURFOBJ* psoTrg, CLIPOBJ* pco, RECTL* prclTrg, BRUSHOBJ* pbo,
             POINTL* pptlBrush, ROP4 rop4) {
  const BYTE low = static_cast<BYTE>(rop4);
  BrushRecord* brush;
  // Black, white and an inversion without a brush need no GDI brush, so the device's own record
  // serves. It is kept in the Pdev between calls, and every field the fill relies on is set again
  // here.
  if (low == 0x00 || low == 0xFF || (low == 0x55 && !pbo)) {
    brush = &pdev->solidBrush;
    brush->kind = kBrushSolid;
    brush->originX = brush->originY = 0;
    brush->foreground = low == 0x00 ? 0x000000 : 0xFFFFFF;
    brush->background = 0xFFFFFF;
    brush->bitsPerPixel = 0;
    brush->side = 0;
    brush->pattern = nullptr;
    brush->hostIcm = 0;
  } else {
    brush = GsGetBrushRecord(pdev, psoTrg, pbo, pptlBrush);
  }
  // A fill has nothing to paint with when no brush record comes back, so that is a failure;
  // DrvBitBlt and DrvStretchBltROP go on with white instead.
  if (!brush || !GsSetBrush(pdev, brush)) return FALSE;
  const MIX mix = BltRop4ToMix(rop4);
  DrawAttrs attrs{};
  GsMixToAttrs(pdev, mix, &attrs, 0);
  attrs.foreground = brush->foreground;
  attrs.background = brush->background;
  attrs.paintKind = kPaintFill;
  attrs.hostIcm = HostIcmOf(pbo);
  GsSwapAttrColors(&attrs);
  // The foreground half of the mix alone decides the ROP3 in force for the rectangle.
  if (!GsSetColors(pdev, &attrs) || !GsSetBackMode(pdev, static_cast<BYTE>(attrs.backMode)) ||
      !GsSetRop3(pdev, GsRop2ToRop3(mix & 0xFF)))
    return FALSE;
  // The path from CLIPOBJ_ppoGetPath belongs to the caller, so both ways out of this block delete
  // it. The size is tested first, so the printer's clip is dropped only for a path that does not
  // fit. If the spans fail, the normal clip selection below still runs.
  if (pdev->largePathSwitch && pco && pco->iDComplexity == DC_COMPLEX) {
    if (PATHOBJ* ppo = CLIPOBJ_ppoGetPath(pco)) {
      // A clip too large for a path record goes as span lists instead.
      if (!DrawPathFits(pdev, ppo) && ClipSelect(pdev, nullptr) == 0 &&
          BltWriteClipSpans(pdev, pco, *prclTrg)) {
        EngDeletePath(ppo);
        return TRUE;
      }
      EngDeletePath(ppo);
    }
  }
  // The result -1 is the failure; other values let the fill go on.
  if (ClipSelect(pdev, pco) == -1) return FALSE;
  const RECT r{prclTrg->left, prclTrg->top, prclTrg->right, prclTrg->bottom};
  return DlPutRect(&pdev->stream, 1, r, r) ? TRUE : FALSE;
}

}  // namespace

BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
               POINTL* pptlBrush, ROP4 rop4) {
  BOOL result;
  Pdev* pdev = PdevBeginDrawing(psoTrg, &result);
  if (!pdev) return result;
  // In raster mode, or when the target is an ordinary bitmap, the engine does the drawing and no
  // record is written here.
  if (pdev->rasterMode || psoTrg->iType != STYPE_DEVICE)
    return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush,
                     rop4);
  // 0xAA leaves the destination as it is in both halves, so the call succeeds with nothing sent.
  if (rop4 == 0xAAAA) return TRUE;
  if (!prclTrg) return FALSE;
  const BYTE low = static_cast<BYTE>(rop4);
  // Operations 0x00 and 0xFF give black and white whatever the source holds, so a source passed
  // with them is ignored.
  if (!psoSrc || low == 0x00 || low == 0xFF)
    return BltFill(pdev, psoTrg, pco, prclTrg, pbo, pptlBrush, rop4);

  DWORD fg = 0xFFFFFF, bg = 0xFFFFFF;
  if (pbo) {
    if (BrushRecord* brush = GsGetBrushRecord(pdev, psoTrg, pbo, pptlBrush)) {
      if (!GsSetBrush(pdev, brush)) return FALSE;
      fg = brush->foreground;
      bg = brush->background;
    }
  }
  // A background operation of 0xAA leaves those pixels alone, which is the transparent mode:
  // 0xAACC is transparent, 0xCCCC opaque.
  const BYTE backMode = ((rop4 >> 8) & 0xFF) == 0xAA ? kBackTransparent : kBackOpaque;
  if (!GsSetBackMode(pdev, backMode)) return FALSE;
  // Without a mask, 0xCCAA would select its low byte, 0xAA, and draw nothing; the copy operation
  // is used instead.
  if (!GsSetRop3(pdev, rop4 == 0xCCAA && !psoMask ? 0xCC : low)) return FALSE;
  DrawAttrs attrs{};
  attrs.backMode = backMode;
  attrs.foreground = fg;
  attrs.background = bg;
  attrs.paintKind = kPaintImage;
  attrs.hostIcm = HostIcmOf(pbo);
  GsSwapAttrColors(&attrs);
  if (!GsSetColors(pdev, &attrs)) return FALSE;
  if (ClipSelect(pdev, pco) == -1) return FALSE;
  // All state must be set by now, since the image record is drawn with it. For a masked image the
  // callee replaces the ROP3 with its own two.
  return BltBitBltImage(pdev, pxlo, psoSrc, *prclTrg, pptlSrc, psoMask, pptlMask, rop4);
}

BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                 RECTL* prclDest, POINTL* pptlSrc) {
  if (!psoDest || !prclDest) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A source GDI cannot hand over as bits: paper white where it would go.
  if (!psoSrc || psoSrc->iType != STYPE_BITMAP) return EngEraseSurface(psoDest, prclDest, 0xFFFFFFFF);
  if (psoDest->iType != STYPE_DEVICE) return FALSE;
  BOOL result;
  Pdev* pdev = PdevBeginDrawing(psoDest, &result);
  if (!pdev) return result;
  // The operation is set on each call because an earlier masked image can leave 0x88 selected.
  if (!GsSetRop3(pdev, BltRop3Of(SRCCOPY))) return FALSE;
  if (ClipSelect(pdev, pco) == -1) return FALSE;
  const POINTL from = pptlSrc ? *pptlSrc : POINTL{0, 0};
  return BltCopyImage(pdev, pxlo, psoSrc, from, *prclDest);
}

// ---- Stretching -----------------------------------------------------------------

namespace {

// One axis of the source rectangle limited to the bitmap, keeping its direction.
void ClampAxis(LONG* a, LONG* b, LONG extent) {
  // An axis without an extent gives no limit to clamp to and stays as it is.
  if (extent == 0) return;
  // A reversed axis keeps its order, so the sign of the difference still tells of mirroring: 120
  // to -5 in an extent of 100 becomes 100 to 0, a difference of -100.
  if (*a <= *b) {
    *a = std::max<LONG>(*a, 0);
    *b = std::min<LONG>(*b, extent);
  } else {
    *a = std::min<LONG>(*a, extent);
    *b = std::max<LONG>(*b, 0);
  }
}

// Rows of a 32-bit source converted one at a time (halved on request).
struct LowMemRows {
  SURFOBJ* src;
  SURFOBJ* row24;  // one-row 24-bit bitmap of the source rectangle's width
  RECTL rect;      // normalised source rectangle
  LONG step;       // 1, or 2 when halving
  // The row callback returns nothing, so a failed conversion is noted here and read once the image
  // has been written.
  bool failed;
};

void FillLowMemRow(void* context, DWORD row, BYTE* out) {
  auto* c = static_cast<LowMemRows*>(context);
  // With halving, output row 3 comes from the seventh row of the rectangle (top + 6), so every
  // second row is skipped.
  const LONG y = c->rect.top + static_cast<LONG>(row) * c->step;
  RECTL dst{0, 0, c->row24->sizlBitmap.cx, 1};
  RECTL src{c->rect.left, y, c->rect.right, y + 1};
  if (!EngStretchBlt(c->row24, c->src, nullptr, nullptr, nullptr, nullptr, nullptr, &dst, &src, nullptr,
                     COLORONCOLOR))
    c->failed = true;
  const BYTE* in = static_cast<const BYTE*>(c->row24->pvScan0);
  // An odd width loses its last pixel when halved: 101 becomes 50, the same division that sets
  // img.width.
  const LONG w = (c->rect.right - c->rect.left) / c->step;
  // Pixels are picked, not averaged: with a step of 2, output pixel 3 is copied from byte 18 of
  // the row, which is source pixel 6.
  for (LONG x = 0; x < w; ++x) memcpy(out + 3 * x, in + 3 * x * c->step, 3);
}

}  // namespace

BOOL BltWriteStretchLowMem(Pdev* pdev, XLATEOBJ* pxlo, SURFOBJ* src, const RECTL& dst, const RECTL& srcRect) {
  const RECTL d = RECTL{std::min(dst.left, dst.right), std::min(dst.top, dst.bottom),
                        std::max(dst.left, dst.right), std::max(dst.top, dst.bottom)};
  const RECTL s = RECTL{std::min(srcRect.left, srcRect.right), std::min(srcRect.top, srcRect.bottom),
                        std::max(srcRect.left, srcRect.right), std::max(srcRect.top, srcRect.bottom)};
  const LONG sw = s.right - s.left, sh = s.bottom - s.top, dw = d.right - d.left, dh = d.bottom - d.top;
  // The 8-bit and 24-bit cases below point straight into the bitmap, so a rectangle that leaves it
  // must be refused before any address is formed.
  if (sw <= 0 || sh <= 0 || s.left < 0 || s.top < 0 || s.right > src->sizlBitmap.cx ||
      s.bottom > src->sizlBitmap.cy)
    return FALSE;
  DlImage img{};
  img.dstX = d.left;
  img.dstY = d.top;
  img.dstWidth = dw;
  img.dstHeight = dh;
  BYTE pal[768];
  switch (src->iBitmapFormat) {
    case BMF_24BPP:
    case BMF_8BPP: {
      const bool eight = src->iBitmapFormat == BMF_8BPP;
      DWORD flags = eight ? 2 : kImgFormat24 | kImgNoPalette;
      img.palette = eight ? BuildPalette(pxlo, 2, pal, &flags) : nullptr;
      img.flags = flags;
      img.width = static_cast<DWORD>(sw);
      img.rows = static_cast<DWORD>(sh);
      img.bits = static_cast<const BYTE*>(src->pvScan0) + int64_t{s.top} * src->lDelta +
                 int64_t{s.left} * (eight ? 1 : 3);
      img.rowStep = src->lDelta;
      return DlPutImageRows(&pdev->stream, img);
    }
    case BMF_32BPP: {
      // The image is halved when the destination is smaller on both axes, or when its 24-bit form
      // would exceed 0xA00000 (10,485,760) bytes: 2000 x 2000 pixels need 12,000,000 and are
      // halved, 1800 x 1800 need 9,720,000 and are not for that reason.
      const bool halve = (dw < sw && dh < sh) || uint64_t{static_cast<ULONG>(sw)} * static_cast<ULONG>(sh) * 3 > 0xA00000;
      const LONG step = halve ? 2 : 1;
      if (sw / step == 0 || sh / step == 0) return FALSE;
      // One row is the whole extra bitmap, so even a source 4,000 pixels wide needs just 12,000
      // bytes.
      TempBitmap row(pdev, sw, 1, BMF_24BPP);
      if (!row.get()) return FALSE;
      LowMemRows rows{src, row.get(), s, step, false};
      img.flags = kImgFormat24 | kImgNoPalette | (halve ? kImgReduced : 0);
      img.width = static_cast<DWORD>(sw / step);
      img.rows = static_cast<DWORD>(sh / step);
      img.fillRow = FillLowMemRow;
      img.fillContext = &rows;
      // The write must come first in this test, as the callback sets rows.failed while it runs.
      // Both rows and the one-row bitmap have to live until it returns.
      return DlPutImageRows(&pdev->stream, img) && !rows.failed;
    }
    default: return FALSE;
  }
}

BOOL BltStretchImage(Pdev* pdev, XLATEOBJ* pxlo, SURFOBJ* src, COLORADJUSTMENT* pca, POINTL* htOrg,
                     const RECTL& dst, const RECTL& srcRect, SURFOBJ* mask, POINTL* maskAt, ROP4 rop4) {
  RECTL s = srcRect;
  ClampAxis(&s.left, &s.right, src->sizlBitmap.cx);
  ClampAxis(&s.top, &s.bottom, src->sizlBitmap.cy);
  const LONG x = std::min(dst.left, dst.right), y = std::min(dst.top, dst.bottom);
  const LONG dw = dst.right - dst.left, dh = dst.bottom - dst.top;
  const LONG sw = s.right - s.left, sh = s.bottom - s.top;
  const LONG adw = std::abs(dw), adh = std::abs(dh), asw = std::abs(sw), ash = std::abs(sh);
  const ULONG f = src->iBitmapFormat;
  const bool masked = mask && (rop4 == 0xAACC || rop4 == 0xCCAA);
  // The printer scales a whole bitmap by itself; a part of one, a mirrored one, a masked one or a
  // format without a code goes through a temporary copy.
  bool convert = BltFormatCode(f) < 0 || sw != src->sizlBitmap.cx || sh != src->sizlBitmap.cy || dw < 0 ||
                 dh < 0 || masked;
  // The reduction switch: shrink a photo to its destination size here.
  const bool reduce = pdev->plainFit && pdev->gs.rop.valid && pdev->gs.rop.rop3 == 0xCC &&
                      (f == BMF_24BPP || f == BMF_32BPP) && dw && dh && sw && sh && (adw < asw || adh < ash);
  if (reduce) convert = true;

  const ULONG tempFormat = TempFormatOf(f);
  const DWORD outCode = static_cast<DWORD>(BltFormatCode(tempFormat));
  DWORD flags = outCode | (pxlo && (pxlo->flXlate & XO_HOST_ICM) ? kImgHostIcm : 0);
  BYTE pal[768];
  const BYTE* palette = BuildPalette(pxlo, outCode, pal, &flags);
  if (!convert)
    return PutSurfaceImage(pdev, src, x, y, adw, adh, s.left, s.top, static_cast<DWORD>(asw),
                           static_cast<DWORD>(ash), flags, palette);

  // The copy normally keeps the source size and the printer scales it. With the reduction, a 3000
  // x 2000 photo drawn at 600 x 400 is sent as 720,000 bytes of pixels instead of 18,000,000.
  LONG tw = reduce ? adw : asw, th = reduce ? adh : ash;
  if (tw <= 0 || th <= 0) return FALSE;
  XLATEOBJ* engineXlate = tempFormat != f ? pxlo : nullptr;
  // Mirroring: the temporary rectangle's edges swap where the destination's do.
  auto tempRect = [&](LONG w, LONG h) {
    // The engine mirrors when a destination edge pair is reversed: for a negative dw and a width
    // of 200 the rectangle runs from 200 to 0. The record itself then takes the unsigned extents.
    return RECTL{dw < 0 ? w : 0, dh < 0 ? h : 0, dw < 0 ? 0 : w, dh < 0 ? 0 : h};
  };
  POINTL mfrom = maskAt ? *maskAt : POINTL{0, 0};
  // The same OR and AND pair as in BltBitBltImage, except that the mask is sent at the source size
  // and scaled by its record.
  if (masked) {
    TempBitmap maskBits(pdev, asw, ash, BMF_1BPP);
    RECTL all{0, 0, asw, ash};
    if (!maskBits.get() || !EngEraseSurface(maskBits.get(), &all, 0xFFFFFFFF) ||
        !EngBitBlt(maskBits.get(), mask, nullptr, nullptr, nullptr, &all, &mfrom, nullptr, nullptr, nullptr,
                   rop4 == 0xAACC ? 0xCCCC : 0x6666))
      return FALSE;
    if (!GsSetRop3(pdev, 0xEE)) return FALSE;
    if (!PutSurfaceImage(pdev, maskBits.get(), x, y, adw, adh, 0, 0, asw, ash, 0, nullptr)) return FALSE;
    if (!GsSetRop3(pdev, 0x88)) return FALSE;
  }
  // Shared by the full copy and the smaller ones below, so the size is a parameter and the engine
  // does the scaling into it.
  auto fill = [&](SURFOBJ* temp, LONG w, LONG h) {
    RECTL r = tempRect(w, h);
    RECTL from = s;
    if (masked) {
      RECTL all{0, 0, w, h};
      return EngEraseSurface(temp, &all, 0xFFFFFFFF) &&
             EngStretchBltROP(temp, src, mask, nullptr, engineXlate, pca, htOrg, &r, &from, &mfrom,
                              COLORONCOLOR, nullptr, rop4);
    }
    return EngStretchBlt(temp, src, nullptr, nullptr, engineXlate, nullptr, nullptr, &r, &from, nullptr,
                         COLORONCOLOR) != FALSE;
  };

  {
    TempBitmap temp(pdev, tw, th, tempFormat);
    if (temp.get()) {
      // A failed conversion ends the call; the fallbacks below are for a bitmap that could not be
      // created.
      if (!fill(temp.get(), tw, th)) return FALSE;
      return PutSurfaceImage(pdev, temp.get(), x, y, adw, adh, 0, 0, tw, th, flags, palette);
    }
  }
  // No memory for the whole copy: send the source row by row, or a smaller copy.
  if ((f == BMF_24BPP || f == BMF_32BPP || f == BMF_8BPP) && asw > 0 && ash > 0)
    return BltWriteStretchLowMem(pdev, pxlo, src, dst, s);
  // The formats left here are 1, 4 and 16 bits. Each try asks for a smaller copy: 3000 x 2000
  // becomes 1500 x 1000, then 1000 x 666, 750 x 500 and 600 x 400. The destination stays the same,
  // and kImgReduced marks the record.
  for (LONG d = 2; d <= 5; ++d) {
    const LONG w = asw / d, h = ash / d;
    if (w == 0 || h == 0) return FALSE;
    TempBitmap temp(pdev, w, h, tempFormat);
    if (!temp.get()) continue;
    if (!fill(temp.get(), w, h)) return FALSE;
    return PutSurfaceImage(pdev, temp.get(), x, y, adw, adh, 0, 0, w, h, flags | kImgReduced, palette);
  }
  return FALSE;
}

BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                   XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                   RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
  BOOL result;
  Pdev* pdev = PdevBeginDrawing(psoDest, &result);
  if (!pdev) return result;
  const bool monoHalftone = pdev->colorProcess == 1 && pdev->color == 1;
  if (pdev->rasterMode || psoDest->iType != STYPE_DEVICE)
    return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                         pptlMask, monoHalftone ? HALFTONE : iMode);
  if (!psoSrc || psoSrc->iType != STYPE_BITMAP || !prclDest || !prclSrc) return FALSE;
  if (pdev->monoDeviceSurface && monoHalftone) {
    // GDI halftones for the monochrome device, with neutral colour settings.
    COLORADJUSTMENT neutral{sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
    // The caller's colour adjustment wins when there is one; the neutral one fills in for null.
    return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca ? pca : &neutral, pptlHTOrg, prclDest,
                         prclSrc, pptlMask, HALFTONE);
  }
  if (ClipSelect(pdev, pco) == -1) return FALSE;
  // This must come before BltStretchImage, whose reduction test looks for 0xCC in the cached ROP3.
  if (!GsSetRop3(pdev, 0xCC)) return FALSE;
  return BltStretchImage(pdev, pxlo, psoSrc, pca, pptlHTOrg, *prclDest, *prclSrc, psoMask, pptlMask,
                         psoMask ? 0xCCAA : 0xCCCC);
}

BOOL DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                      RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, ROP4 rop4) {
  BOOL result;
  Pdev* pdev = PdevBeginDrawing(psoDest, &result);
  if (!pdev) return result;
  if (pdev->rasterMode || psoDest->iType != STYPE_DEVICE)
    return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                            pptlMask, iMode, pbo, rop4);
  if (!psoSrc || psoSrc->iType != STYPE_BITMAP || !prclDest || !prclSrc) return FALSE;
  const BYTE backMode = ((rop4 >> 8) & 0xFF) == 0xAA ? kBackTransparent : kBackOpaque;
  if (!GsSetBackMode(pdev, backMode)) return FALSE;
  DWORD fg = 0xFFFFFF, bg = 0xFFFFFF;
  if (pbo) {
    if (BrushRecord* brush = GsGetBrushRecord(pdev, psoDest, pbo, pptlHTOrg)) {
      if (!GsSetBrush(pdev, brush)) return FALSE;
      fg = brush->foreground;
      bg = brush->background;
    }
  }
  DrawAttrs attrs{};
  attrs.backMode = backMode;
  attrs.foreground = fg;
  attrs.background = bg;
  attrs.paintKind = kPaintImage;
  attrs.hostIcm = HostIcmOf(pbo);
  GsSwapAttrColors(&attrs);
  if (!GsSetColors(pdev, &attrs)) return FALSE;
  // The same replacement as in DrvBitBlt for a missing mask. The cached value also decides whether
  // BltStretchImage may reduce a photo, so an operation whose low byte is not 0xCC keeps the
  // source size.
  if (!GsSetRop3(pdev, rop4 == 0xCCAA && !psoMask ? 0xCC : static_cast<BYTE>(rop4))) return FALSE;
  if (ClipSelect(pdev, pco) == -1) return FALSE;
  return BltStretchImage(pdev, pxlo, psoSrc, pca, pptlHTOrg, *prclDest, *prclSrc, psoMask, pptlMask, rop4);
}
