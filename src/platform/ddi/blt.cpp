// The stand-in engine's pixel engine: bit-block transfers between engine
// bitmaps of 1, 4, 8, 16, 24 and 32 bits per pixel. It covers what a printer
// driver asks of the engine: copies with format conversion through an
// XLATEOBJ, any ROP3 and masked ROP4 (0xCCCC, 0x6666, 0xAACC, 0xCCAA ...),
// brush fills, and nearest-neighbour stretching with mirroring when a
// rectangle's edges are swapped. Halftoning is a fixed threshold.
#include <cstring>
#include <vector>

#include "ddi/ddi_internal.h"
#include "win/kernel.h"

namespace ddi {

namespace {
ULONG Mask(ULONG bits) { return bits >= 32 ? 0xFFFFFFFF : (1u << bits) - 1; }

ULONG From555(ULONG v) {
  ULONG b = (v & 31) * 255 / 31, g = ((v >> 5) & 31) * 255 / 31, r = ((v >> 10) & 31) * 255 / 31;
  return (r << 16) | (g << 8) | b;
}
ULONG To555(ULONG c) {
  return (((c >> 16) & 0xFF) >> 3) << 10 | (((c >> 8) & 0xFF) >> 3) << 5 | ((c & 0xFF) >> 3);
}
// Luminance of 0x00RRGGBB, the weights of the usual grey conversion.
ULONG Grey(ULONG c) {
  return (306 * ((c >> 16) & 0xFF) + 601 * ((c >> 8) & 0xFF) + 117 * (c & 0xFF)) >> 10;
}
bool HasTable(XLATEOBJ* x) {
  return x && !(x->flXlate & XO_TRIVIAL) && x->pulXlate && x->cEntries;
}

// Does the ROP3 read the source, the pattern?
bool UsesSource(BYTE rop) { return ((rop >> 2) & 0x33) != (rop & 0x33); }
bool UsesPattern(BYTE rop) { return ((rop >> 4) & 0x0F) != (rop & 0x0F); }

bool HasBits(SURFOBJ* so) { return so && so->iType == STYPE_BITMAP && so->pvScan0 && FormatBits(so->iBitmapFormat); }

// A private copy of a bitmap's pixels, for a source that is also the target.
struct Snapshot {
  std::vector<BYTE> bytes;
  SURFOBJ so{};
  explicit Snapshot(SURFOBJ* src) : so(*src) {
    const size_t stride = static_cast<size_t>(src->lDelta < 0 ? -src->lDelta : src->lDelta);
    bytes.resize(stride * src->sizlBitmap.cy);
    for (LONG y = 0; y < src->sizlBitmap.cy; ++y)
      memcpy(bytes.data() + stride * y, static_cast<BYTE*>(src->pvScan0) + static_cast<ptrdiff_t>(y) * src->lDelta, stride);
    so.pvScan0 = bytes.data();
    so.pvBits = bytes.data();
    so.lDelta = static_cast<LONG>(stride);
  }
};

// One destination pixel of a ROP4 operation.
struct PixelOp {
  SURFOBJ* trg;
  SURFOBJ* src;
  SURFOBJ* mask;
  XLATEOBJ* pxlo;
  BRUSHOBJ* pbo;
  POINTL* brush_org;
  BYTE fg, bg;
  ULONG dst_bits;

  // Source and mask positions arrive as 64-bit values: a caller's far-off
  // origin plus an offset must not overflow on the way to the range check.
  void Apply(LONG x, LONG y, int64_t sx, int64_t sy, int64_t mx, int64_t my) const {
    // Pixels whose source lies outside the source bitmap are left alone:
    // the engine clips a transfer to both bitmaps.
    if (src && (sx < 0 || sy < 0 || sx >= src->sizlBitmap.cx || sy >= src->sizlBitmap.cy)) return;
    const bool in_mask = mask && mx >= 0 && my >= 0 && mx < mask->sizlBitmap.cx && my < mask->sizlBitmap.cy;
    BYTE rop = fg;
    if (fg != bg) rop = (in_mask && GetPixel(mask, static_cast<LONG>(mx), static_cast<LONG>(my))) ? fg : bg;
    ULONG s = 0, p = 0;
    if (UsesSource(rop) && src)
      s = ConvertPixel(GetPixel(src, static_cast<LONG>(sx), static_cast<LONG>(sy)), src->iBitmapFormat,
                       trg->iBitmapFormat, pxlo);
    if (UsesPattern(rop)) p = BrushPixel(pbo, brush_org, x, y, trg->iBitmapFormat);
    ULONG d = GetPixel(trg, x, y);
    SetPixel(trg, x, y, Rop3(rop, p, s, d) & Mask(dst_bits));
  }
};

RECTL SurfaceRect(SURFOBJ* so) { return RECTL{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy}; }
}  // namespace

ULONG ConvertPixel(ULONG raw, ULONG srcFormat, ULONG dstFormat, XLATEOBJ* pxlo) {
  const ULONG sb = FormatBits(srcFormat), db = FormatBits(dstFormat);
  const bool src_indexed = sb && sb <= 8, dst_indexed = db && db <= 8;
  ULONG colour;
  if (src_indexed) {
    if (HasTable(pxlo)) {
      ULONG v = raw < pxlo->cEntries ? pxlo->pulXlate[raw] : 0;
      if (dst_indexed) return v & Mask(db);
      colour = v & 0xFFFFFF;
    } else {
      if (dst_indexed) return raw & Mask(db);
      // No table: the default palettes, black and white or a grey ramp.
      colour = sb == 1 ? (raw ? 0xFFFFFF : 0) : sb == 4 ? (raw & 15) * 0x111111 : (raw & 255) * 0x010101;
    }
  } else {
    colour = sb == 16 ? From555(raw) : raw & 0xFFFFFF;
    if (dst_indexed) {
      ULONG g = Grey(colour);
      return db == 1 ? (g >= 128 ? 1 : 0) : g >> (8 - db);
    }
  }
  return db == 16 ? To555(colour) : colour;
}

ULONG Rop3(BYTE rop, ULONG p, ULONG s, ULONG d) {
  // Bit i of the ROP3 is the result for pattern, source, destination bits
  // (i >> 2 & 1, i >> 1 & 1, i & 1); applied to all 32 bits at once.
  ULONG r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(rop & (1 << i))) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}

}  // namespace ddi

using ddi::PixelOp;

WINBASEAPI BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
  if (!ddi::HasBits(pso)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECTL r = prcl ? ddi::Intersect(ddi::Normalize(*prcl), ddi::SurfaceRect(pso)) : ddi::SurfaceRect(pso);
  const ULONG v = iColor & ddi::Mask(ddi::FormatBits(pso->iBitmapFormat));
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x) ddi::SetPixel(pso, x, y, v);
  return TRUE;
}

WINBASEAPI BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                          XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                          BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  if (!psoTrg || !prclTrg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (psoTrg->iType != STYPE_BITMAP) {
    ddi::LogCall("EngBitBlt device rop4=" + std::to_string(rop4));
    return TRUE;
  }
  const BYTE fg = static_cast<BYTE>(rop4), bg = static_cast<BYTE>(rop4 >> 8);
  const bool need_src = ddi::UsesSource(fg) || ddi::UsesSource(bg);
  if (!ddi::HasBits(psoTrg) || (need_src && (!ddi::HasBits(psoSrc) || !pptlSrc)) ||
      (fg != bg && !ddi::HasBits(psoMask))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::unique_ptr<ddi::Snapshot> snap;
  if (need_src && psoSrc->pvScan0 == psoTrg->pvScan0) snap = std::make_unique<ddi::Snapshot>(psoSrc);
  PixelOp op{psoTrg, snap ? &snap->so : (need_src ? psoSrc : nullptr), fg != bg ? psoMask : nullptr,
             pxlo, pbo, pptlBrush, fg, bg, ddi::FormatBits(psoTrg->iBitmapFormat)};
  const RECTL trg = *prclTrg;
  const RECTL area = ddi::Intersect(ddi::Normalize(trg), ddi::SurfaceRect(psoTrg));
  const POINTL src0 = pptlSrc ? *pptlSrc : POINTL{0, 0};
  const POINTL mask0 = pptlMask ? *pptlMask : src0;
  ddi::ForEachClipRect(pco, area, [&](const RECTL& r) {
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) {
        const int64_t dx = int64_t{x} - trg.left, dy = int64_t{y} - trg.top;
        op.Apply(x, y, src0.x + dx, src0.y + dy, mask0.x + dx, mask0.y + dy);
      }
  });
  return TRUE;
}

WINBASEAPI BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            RECTL* prclDest, POINTL* pptlSrc) {
  return EngBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr,
                   nullptr, 0xCCCC);
}

WINBASEAPI BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                 CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                 POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                 POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, ROP4 rop4) {
  if (!psoDest || !prclDest || !prclSrc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (psoDest->iType != STYPE_BITMAP) {
    ddi::LogCall("EngStretchBlt device rop4=" + std::to_string(rop4));
    return TRUE;
  }
  const BYTE fg = static_cast<BYTE>(rop4), bg = static_cast<BYTE>(rop4 >> 8);
  const bool need_src = ddi::UsesSource(fg) || ddi::UsesSource(bg);
  if (!ddi::HasBits(psoDest) || (need_src && !ddi::HasBits(psoSrc)) ||
      (fg != bg && !ddi::HasBits(psoMask))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const RECTL D = *prclDest, S = *prclSrc;
  const int64_t dw = int64_t{D.right} - D.left, dh = int64_t{D.bottom} - D.top;
  const int64_t sw = int64_t{S.right} - S.left, sh = int64_t{S.bottom} - S.top;
  if (!dw || !dh || !sw || !sh) return TRUE;  // nothing to draw
  // Swapped edges on one side only mirror the picture on that axis.
  const bool mirror_x = (dw < 0) != (sw < 0), mirror_y = (dh < 0) != (sh < 0);
  const RECTL dn = ddi::Normalize(D), sn = ddi::Normalize(S);
  const int64_t W = int64_t{dn.right} - dn.left, H = int64_t{dn.bottom} - dn.top;
  const int64_t SW = int64_t{sn.right} - sn.left, SH = int64_t{sn.bottom} - sn.top;
  std::unique_ptr<ddi::Snapshot> snap;
  if (need_src && psoSrc->pvScan0 == psoDest->pvScan0) snap = std::make_unique<ddi::Snapshot>(psoSrc);
  PixelOp op{psoDest, snap ? &snap->so : (need_src ? psoSrc : nullptr), fg != bg ? psoMask : nullptr,
             pxlo, pbo, pptlHTOrg, fg, bg, ddi::FormatBits(psoDest->iBitmapFormat)};
  const POINTL mask0 = pptlMask ? *pptlMask : POINTL{sn.left, sn.top};
  const RECTL area = ddi::Intersect(dn, ddi::SurfaceRect(psoDest));
  ddi::ForEachClipRect(pco, area, [&](const RECTL& r) {
    for (LONG y = r.top; y < r.bottom; ++y) {
      // Nearest neighbour, sampled at the centre of each destination pixel.
      int64_t j = ((2 * (int64_t{y} - dn.top) + 1) * SH) / (2 * H);
      if (mirror_y) j = SH - 1 - j;
      for (LONG x = r.left; x < r.right; ++x) {
        int64_t i = ((2 * (int64_t{x} - dn.left) + 1) * SW) / (2 * W);
        if (mirror_x) i = SW - 1 - i;
        op.Apply(x, y, sn.left + i, sn.top + j, mask0.x + i, mask0.y + j);
      }
    }
  });
  return TRUE;
}

WINBASEAPI BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                              XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                              RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
  return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                          pptlMask, iMode, nullptr, psoMask ? 0xAACC : 0xCCCC);
}
