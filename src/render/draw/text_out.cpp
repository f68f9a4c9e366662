// DrvTextOut: a GDI text call as display-list records. The clip, an
// optional opaque rectangle and the text colours come first; then the font's
// metrics from its transform decide the sizes, the font is selected and the
// text sent in its form; underline and strike-out rectangles follow as fills.
// In raster mode the engine draws the text into the band.
#include <cstring>

#include "render/device/ddi_functions.h"
#include "render/device/pdev.h"
#include "render/draw/draw_state.h"
#include "render/draw/text_math.h"
#include "render/draw/text_output.h"
#include "render/stream/display_list.h"
#include "win/kernel.h"

namespace {

bool IsPatternBrush(const BRUSHOBJ* pbo) { return pbo && pbo->iSolidColor == 0xFFFFFFFF; }

bool EmptyRect(const RECTL& r) { return r.left == r.right || r.top == r.bottom; }

// Colours, background mode and ROP of the brush for paint kind 2.
BOOL SetTextColors(Pdev* pdev, BRUSHOBJ* pbo, const BrushRecord* rec, BRUSHOBJ* pboFore, DrawAttrs* a) {
  if (IsPatternBrush(pbo)) {
    a->backMode = kBackOpaque;
    a->foreground = rec ? rec->foreground : 0xFFFFFF;
    a->background = rec ? rec->background : 0xFFFFFF;
  } else {
    a->backMode = kBackTransparent;
    a->foreground = pbo->iSolidColor;
    a->background = 0xFFFFFF;
  }
  a->third = 0;
  a->strokeAndFill = 0;
  a->paintKind = kPaintText;
  a->hostIcm = (pboFore && (pboFore->flColorType & BR_HOST_ICM)) ? 1 : 0;
  GsSwapAttrColors(a);
  if (!GsSetColors(pdev, a)) return FALSE;
  if (!GsSetBackMode(pdev, static_cast<BYTE>(a->backMode))) return FALSE;
  return GsSetRop3(pdev, GsRop2ToRop3(a->rop2));
}

// R(m, u): the design size u scaled by m, rounded to whole pixels.
LONG Scaled(float m, LONG u) { return (MathScale(m, u * 10) + 5) / 10; }

}  // namespace

BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                MIX mix) {
  if (!pso || !pstro || !pfo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  IFIMETRICS* pifi = PdevFromSurface(pso) ? FONTOBJ_pifi(pfo) : nullptr;
  if (!pifi) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BOOL result;
  Pdev* pdev = PdevBeginDrawing(pso, &result);
  if (!pdev) return result;
  if (pdev->rasterMode || pso->iType == STYPE_BITMAP) {
    POINTL zero{0, 0};
    return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque,
                      pptlOrg ? pptlOrg : &zero, mix);
  }
  if (ClipSelect(pdev, pco) < 0) return FALSE;

  if (pboOpaque && prclOpaque && !EmptyRect(*prclOpaque)) {
    DrawAttrs a{};
    GsMixToAttrs(pdev, mix, &a, 0);
    // The brush is realized for its colours; the printer's brush stays.
    const BrushRecord* rec = GsGetBrushRecord(pdev, pso, pboOpaque, pptlOrg);
    if (!SetTextColors(pdev, pboOpaque, rec, pboFore, &a)) return FALSE;
    const RECT r{prclOpaque->left, prclOpaque->top, prclOpaque->right, prclOpaque->bottom};
    if (!DlPutRect(&pdev->stream, 1, r, r)) return FALSE;
  }

  if (!pboFore) return FALSE;
  DrawAttrs a{};
  GsMixToAttrs(pdev, mix, &a, 0);
  const BrushRecord* rec = GsGetBrushRecord(pdev, pso, pboFore, pptlOrg);
  if (!rec || !GsSetBrush(pdev, rec)) return FALSE;
  if (!SetTextColors(pdev, pboFore, rec, pboFore, &a)) return FALSE;

  XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
  if (!pxo) return FALSE;
  TextMetrics tm{};
  XFORMOBJ_iGetXform(pxo, &tm.m);
  const LONG upem = pifi->fwdUnitsPerEm, asc = pifi->fwdWinAscender, desc = pifi->fwdWinDescender;
  tm.emWidth = MathLength(Scaled(tm.m.eM11, upem), Scaled(tm.m.eM12, upem));
  tm.ascent = MathLength(Scaled(tm.m.eM22, asc), Scaled(tm.m.eM21, asc));
  tm.descent = MathLength(Scaled(tm.m.eM22, desc), Scaled(tm.m.eM21, desc));
  tm.emHeight = MathLength(Scaled(tm.m.eM22, upem), Scaled(tm.m.eM21, upem));
  tm.internalLeading = tm.ascent + tm.descent - tm.emHeight;
  if (tm.internalLeading < 0) tm.internalLeading = 0;

  FontSelect sel;
  BOOL ok;
  if (!pdev->textAsBitmap || TextSimpleOutput(pdev)) {
    ok = TextSelectFont(pdev, pstro, pfo, pifi, tm, &sel);
    if (ok)
      ok = sel.method == kTextMethodDevice ? TextDrawDevice(pdev, pfo, pstro, tm, sel)
                                           : TextDrawOutlines(pdev, pfo, pstro);
  } else {
    ok = TextSelectFontBitmap(pdev, pstro, pfo, pifi, tm, &sel);
    if (ok)
      ok = sel.method == kTextMethodDevice ? TextDrawDevice(pdev, pfo, pstro, tm, sel)
                                           : TextDrawBitmapText(pdev, pfo, pstro, tm, sel);
  }
  if (!ok) return FALSE;

  for (RECTL* r = prclExtra; r && !EmptyRect(*r); ++r) {
    const RECT e{r->left, r->top, r->right, r->bottom};
    if (!DlPutRect(&pdev->stream, 1, e, e)) return FALSE;
  }
  return TRUE;
}
