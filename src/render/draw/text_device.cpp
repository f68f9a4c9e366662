// Device text and outline text: the printer draws the characters of its
// own font description (one string-run record when the positions allow it,
// else one character record each), or each glyph's outline travels with its
// character.
#include <cstring>

#include "render/device/pdev.h"
#include "render/draw/draw_path.h"
#include "render/draw/text_math.h"
#include "render/draw/text_output.h"
#include "render/stream/display_list.h"
#include "win/kernel.h"

namespace {

// The code is the source character when the string has its text, else the low 16 bits of the glyph
// handle.
WORD CodeOf(STROBJ* pstro, const GLYPHPOS* gp, ULONG k) {
  return static_cast<WORD>(pstro->pwszOrg ? pstro->pwszOrg[k] : gp[k].hg);
}

// True when one constant advance places the whole string, so positions can be worked out from a
// start point and ulCharInc alone.
bool FixedDefault(const STROBJ* pstro) {
  return (pstro->flAccel & SO_FLAG_DEFAULT_PLACEMENT) && pstro->ulCharInc != 0;
}

}  // namespace

GLYPHPOS* TextCollectPositions(Pdev* pdev, STROBJ* pstro, ULONG* count) {
  *count = 0;
  const ULONG n = pstro->cGlyphs;
  // Room for at least one entry, so an empty string still gets a valid array and null means only
  // that memory ran out.
  auto* all = static_cast<GLYPHPOS*>(ArenaAlloc(pdev->arena, (n ? n : 1) * sizeof(GLYPHPOS)));
  if (!all) return nullptr;
  if (pstro->pgp) {
    memcpy(all, pstro->pgp, n * sizeof(GLYPHPOS));
    *count = n;
    return all;
  }
  // Without pgp the positions come in batches, and the enumeration is restarted so that a second
  // collection of the same string begins at its first glyph.
  STROBJ_vEnumStart(pstro);
  ULONG have = 0;
  for (;;) {
    ULONG c = 0;
    GLYPHPOS* gp = nullptr;
    const BOOL more = STROBJ_bEnum(pstro, &c, &gp);
    // The test against n keeps a batch from writing past the array, which was sized from cGlyphs.
    for (ULONG i = 0; i < c && have < n && gp; ++i) all[have++] = gp[i];
    // An empty batch ends the loop too, even if more is reported, so it cannot spin.
    if (!more || !c) break;
  }
  *count = have;
  return all;
}

BOOL TextDrawDevice(Pdev* pdev, FONTOBJ* pfo, STROBJ* pstro, const TextMetrics& tm, const FontSelect& sel) {
  (void)pfo;
  const RECTL& bg = pstro->rclBkGround;
  const RECT box{bg.left, bg.top, bg.right, bg.bottom};
  // One advance for the whole string, when it fits the record's 16 bits; a
  // larger one is placed character by character below.
  if (FixedDefault(pstro) && pstro->ulCharInc <= 0x7FFF) {
    LONG inc = static_cast<LONG>(pstro->ulCharInc);
    // Reversed text runs backwards from its start: an increment of 20 becomes -20.
    if (pstro->flAccel & SO_REVERSED) inc = -inc;
    const SHORT adv = static_cast<SHORT>(inc);
    // A record that cannot be reserved is left out; the call goes on.
    DlPutString(&pdev->stream, box, bg.left, bg.top, FALSE, &adv, pstro->pwszOrg, pstro->cGlyphs);
    return TRUE;
  }
  const bool vertical = (pstro->flAccel & SO_VERTICAL) != 0;
  // A string record carries advances along one axis only, so rotated text or text without an axis
  // flag goes out character by character.
  if (sel.escapement != 0 || !(pstro->flAccel & (SO_HORIZONTAL | SO_VERTICAL)))
    return TextDrawChars(pdev, pstro, tm, sel);

  ULONG n = 0;
  GLYPHPOS* gp = TextCollectPositions(pdev, pstro, &n);
  auto* adv = static_cast<SHORT*>(ArenaAlloc(pdev->arena, (n ? n : 1) * sizeof(SHORT)));
  if (!gp || !adv) {
    ArenaFree(pdev->arena, gp);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  bool fits = true;
  // Written as k + 1 < n because n - 1 would wrap around for an empty string.
  for (ULONG k = 0; k + 1 < n && fits; ++k) {
    const LONG along = vertical ? gp[k + 1].ptl.y - gp[k].ptl.y : gp[k + 1].ptl.x - gp[k].ptl.x;
    const bool across = vertical ? gp[k + 1].ptl.x != gp[k].ptl.x : gp[k + 1].ptl.y != gp[k].ptl.y;
    // One step off the axis or beyond a SHORT rules out the string record. The narrowed value
    // stored next is then never sent.
    if (across || along < -32768 || along > 32767) fits = false;
    adv[k] = static_cast<SHORT>(along);
  }
  // The last character has no successor to measure to, so its advance is zero.
  if (n) adv[n - 1] = 0;
  BOOL ok = TRUE;
  if (!fits) {
    // TextDrawChars collects the positions again for itself; the arrays here are still freed
    // below.
    ok = TextDrawChars(pdev, pstro, tm, sel);
  } else {
    const LONG x = n ? gp[0].ptl.x : bg.left;
    // Positions lie on the baseline and the record takes the top: baseline 500 with ascent 80
    // gives 420.
    const LONG y = n ? gp[0].ptl.y - tm.ascent : bg.top;
    DlPutString(&pdev->stream, box, x, y, TRUE, adv, pstro->pwszOrg, n);
  }
  ArenaFree(pdev->arena, adv);
  ArenaFree(pdev->arena, gp);
  return ok;
}

BOOL TextDrawChars(Pdev* pdev, STROBJ* pstro, const TextMetrics& tm, const FontSelect& sel) {
  ULONG n = 0;
  GLYPHPOS* gp = TextCollectPositions(pdev, pstro, &n);
  if (!gp) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // Both factors are scaled by 16384, hence the shift by 14 below. With ascent 80, escapement 0
  // moves the corner up 80 pixels and escapement 90 moves it left 80.
  const LONG sx = MathSin(sel.escapement), cy = MathCos(sel.escapement);
  for (ULONG k = 0; k < n; ++k) {
    // The cell's corner: the baseline point moved up the glyph's own
    // vertical by the ascent.
    const LONG x = gp[k].ptl.x - ((sx * tm.ascent) >> 14);
    const LONG y = gp[k].ptl.y - ((cy * tm.ascent) >> 14);
    const RECT cell{x, y, x + tm.emWidth, y + tm.emHeight};
    DlPutChar(&pdev->stream, cell, x, y, CodeOf(pstro, gp, k));
  }
  ArenaFree(pdev->arena, gp);
  return TRUE;
}

BOOL TextDrawOutlines(Pdev* pdev, FONTOBJ* pfo, STROBJ* pstro) {
  ULONG n = 0;
  GLYPHPOS* gp = TextCollectPositions(pdev, pstro, &n);
  if (!gp) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  BOOL ok = TRUE;
  for (ULONG k = 0; k < n && ok; ++k) {
    HGLYPH hg = gp[k].hg;
    void* pv = nullptr;
    // A glyph without an outline ends the call with FALSE, but records already put for earlier
    // characters stay in the stream.
    if (FONTOBJ_cGetGlyphs(pfo, FO_PATHOBJ, 1, &hg, &pv) != 1 || !pv || !static_cast<GLYPHDEF*>(pv)->ppo) {
      ok = FALSE;
      break;
    }
    PATHOBJ* ppo = static_cast<GLYPHDEF*>(pv)->ppo;
    RECTFX b{};
    PATHOBJ_vGetBounds(ppo, &b);
    POINTL at = gp[k].ptl;
    // With a constant advance only the first position is used: start 100 and increment 12 put
    // glyph 3 at 136.
    if (FixedDefault(pstro)) {
      const LONG step = static_cast<LONG>(k * pstro->ulCharInc);
      at = gp[0].ptl;
      if (pstro->flAccel & SO_HORIZONTAL) at.x += step;
      else at.y += step;
    }
    // Path bounds are in 28.4 fixed point; the shift rounds down, so 40 gives 2 and -24 gives -2.
    const RECT box{at.x + (b.xLeft >> 4), at.y + (b.yTop >> 4), at.x + (b.xRight >> 4), at.y + (b.yBottom >> 4)};
    DWORD size = 0;
    BYTE* buf = DlAllocPathBuffer(pdev->arena, ppo->cCurves, &size);
    if (!buf) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      ok = FALSE;
      break;
    }
    // The outline moved so that the bounds' top-left is its origin.
    const DWORD length = DrawCopyPathPoints(pdev, ppo, nullptr, buf, size, -b.xLeft, -b.yTop);
    if (length) DlPutCharOutline(&pdev->stream, box, box.left, box.top, CodeOf(pstro, gp, k), buf, length);
    ArenaFree(pdev->arena, buf);
  }
  ArenaFree(pdev->arena, gp);
  return ok;
}
