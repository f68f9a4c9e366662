// Glyph-bitmap text: each glyph's bitmap is sent once a page and reused.
// Horizontal strings download the glyphs the printer lacks (record 84) and
// then place the whole string in one run (record 85); other strings send
// one glyph record each (83, marked 0x40 when the printer holds the glyph,
// or 87 when it is not to be kept). Bitmaps go run-length coded when that
// makes them smaller.
#include <cstring>

#include "render/device/pdev.h"
#include "render/draw/text_glyph_cache.h"
#include "render/draw/text_math.h"
#include "render/draw/text_output.h"
#include "render/draw/text_rle.h"
#include "render/stream/display_list.h"
#include "win/kernel.h"

namespace {

// A glyph's bitmap as a record carries it: coded or raw rows.
struct GlyphData {
  const GLYPHBITS* gb = nullptr;
  BYTE* buffer = nullptr;  // arena block holding the code, when coded
  const BYTE* bytes = nullptr;
  DWORD length = 0;
  BYTE encoding = 0;
};

const GLYPHBITS* BitsOf(FONTOBJ* pfo, HGLYPH hg) {
  void* pv = nullptr;
  if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &pv) != 1 || !pv) return nullptr;
  const GLYPHBITS* gb = static_cast<GLYPHDEF*>(pv)->pgb;
  if (!gb || gb->sizlBitmap.cx <= 0 || gb->sizlBitmap.cy <= 0) return nullptr;
  return gb;
}

// Codes the glyph's rows into an arena buffer of the raw size rounded up to
// 4. Out of memory clears the glyph cache and tries once more; FALSE when
// that fails too.
bool Encode(Pdev* pdev, const GLYPHBITS* gb, GlyphData* d) {
  const DWORD bpr = static_cast<DWORD>(gb->sizlBitmap.cx + 7) / 8;
  const DWORD rows = static_cast<DWORD>(gb->sizlBitmap.cy);
  const size_t raw = size_t{bpr} * rows;
  const size_t size = (raw + 3) & ~size_t{3};
  BYTE* buf = static_cast<BYTE*>(ArenaAlloc(pdev->arena, size));
  if (!buf) {
    GlyphCacheClear(pdev);
    buf = static_cast<BYTE*>(ArenaAlloc(pdev->arena, size));
    if (!buf) return false;
  }
  memset(buf, 0, size);
  const BYTE* aj = gb->aj;
  const WORD coded = GlyphCompress(aj, buf, size, rows, bpr);
  d->gb = gb;
  d->buffer = buf;
  if (coded) {
    d->bytes = buf;
    d->length = coded;
    d->encoding = 2;
  } else {
    d->bytes = aj;
    d->length = static_cast<DWORD>(raw);
    d->encoding = 0;
  }
  return true;
}

WORD CodeOf(STROBJ* pstro, const GLYPHPOS* gp, ULONG k) {
  return static_cast<WORD>(pstro->pwszOrg ? pstro->pwszOrg[k] : gp[k].hg);
}

BYTE TextFlags(const FontSelect& sel) {
  return sel.textType == kTextGlyphIndices ? kDlGlyphIndices : kDlGlyphCodes;
}

// The glyph's position: its own, or for fixed pitch with default placement
// the string's first position plus k advances.
POINTL PositionOf(STROBJ* pstro, const GLYPHPOS* gp, ULONG k) {
  if (!((pstro->flAccel & SO_FLAG_DEFAULT_PLACEMENT) && pstro->ulCharInc)) return gp[k].ptl;
  POINTL p = gp[0].ptl;
  const LONG step = static_cast<LONG>(k * pstro->ulCharInc);
  if (pstro->flAccel & SO_HORIZONTAL) p.x += step;
  else p.y += step;
  return p;
}

// One glyph record for each glyph; with caching, 83 records the printer
// keeps (0x40 for those it holds), without, 87 records used once.
BOOL TextDrawGlyphs(Pdev* pdev, FONTOBJ* pfo, STROBJ* pstro, const TextMetrics& tm, const FontSelect& sel,
                    bool caching) {
  ULONG n = 0;
  GLYPHPOS* gp = TextCollectPositions(pdev, pstro, &n);
  if (!gp) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  const LONG sx = MathSin(sel.escapement), cy = MathCos(sel.escapement);
  BOOL ok = TRUE;
  for (ULONG k = 0; k < n; ++k) {
    const GLYPHBITS* gb = BitsOf(pfo, gp[k].hg);
    if (!gb) continue;  // GDI cannot give it: left out
    const WORD code = CodeOf(pstro, gp, k);
    DlGlyph g{};
    g.once = caching ? FALSE : TRUE;
    g.flags = TextFlags(sel);
    g.rect = RECT{gp[k].ptl.x + gb->ptlOrigin.x, gp[k].ptl.y + gb->ptlOrigin.y,
                  gp[k].ptl.x + gb->ptlOrigin.x + gb->sizlBitmap.cx, gp[k].ptl.y + gb->ptlOrigin.y + gb->sizlBitmap.cy};
    g.refX = gp[k].ptl.x - ((sx * tm.ascent) >> 14);
    g.refY = gp[k].ptl.y - ((cy * tm.ascent) >> 14);
    g.bitmapLeft = g.rect.left;
    g.bitmapTop = g.rect.top;
    g.width = static_cast<DWORD>(gb->sizlBitmap.cx);
    g.height = static_cast<DWORD>(gb->sizlBitmap.cy);
    g.code = code;
    if (caching && GlyphCacheFind(pdev, pfo->iUniq, static_cast<WORD>(pdev->downloadCounter), code, sel.textType)) {
      g.flags |= kDlGlyphHeld;
      DlPutGlyph(&pdev->stream, g);
      continue;
    }
    GlyphData d;
    if (!Encode(pdev, gb, &d)) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      ok = FALSE;
      break;
    }
    g.encoding = d.encoding;
    g.bitmap = d.bytes;
    g.bitmapLength = d.length;
    // A record that cannot be reserved is left out; the glyph then is not
    // the printer's, so it stays out of the cache and goes again next time.
    const bool sent = DlPutGlyph(&pdev->stream, g) != nullptr;
    ArenaFree(pdev->arena, d.buffer);
    if (caching && sent &&
        !GlyphCacheAdd(pdev, pfo->iUniq, static_cast<WORD>(pdev->downloadCounter), code, sel.textType))
      GlyphCacheClear(pdev);
  }
  ArenaFree(pdev->arena, gp);
  return ok;
}

// Sends record 84 for every glyph of the string the printer lacks. FALSE
// when a bitmap buffer, a cache entry or a record cannot be had: the string
// then goes glyph by glyph without the cache.
bool TextDownloadGlyphs(Pdev* pdev, FONTOBJ* pfo, STROBJ* pstro, const GLYPHPOS* gp, ULONG n, const FontSelect& sel) {
  const WORD gen = static_cast<WORD>(pdev->downloadCounter);
  for (ULONG k = 0; k < n; ++k) {
    const WORD code = CodeOf(pstro, gp, k);
    if (GlyphCacheFind(pdev, pfo->iUniq, gen, code, sel.textType)) continue;
    const GLYPHBITS* gb = BitsOf(pfo, gp[k].hg);
    if (!gb) continue;
    GlyphData d;
    if (!Encode(pdev, gb, &d)) return false;
    const bool sent = DlPutGlyphBitmap(&pdev->stream, TextFlags(sel), static_cast<DWORD>(gb->sizlBitmap.cx),
                                       static_cast<DWORD>(gb->sizlBitmap.cy), code, d.encoding, d.bytes,
                                       d.length) != nullptr;
    ArenaFree(pdev->arena, d.buffer);
    // Only a glyph the printer received may be named by the run.
    if (!sent || !GlyphCacheAdd(pdev, pfo->iUniq, gen, code, sel.textType)) return false;
  }
  return true;
}

BOOL TextDrawGlyphRun(Pdev* pdev, FONTOBJ* pfo, STROBJ* pstro, const TextMetrics& tm, const FontSelect& sel) {
  ULONG n = 0;
  GLYPHPOS* gp = TextCollectPositions(pdev, pstro, &n);
  if (!gp) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  if (!TextDownloadGlyphs(pdev, pfo, pstro, gp, n, sel)) {
    ArenaFree(pdev->arena, gp);
    GlyphCacheClear(pdev);
    return TextDrawGlyphs(pdev, pfo, pstro, tm, sel, false);
  }
  auto* entries = static_cast<DlGlyphRunEntry*>(ArenaAlloc(pdev->arena, (n ? n : 1) * sizeof(DlGlyphRunEntry)));
  if (!entries) {
    ArenaFree(pdev->arena, gp);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  const RECTL& bg = pstro->rclBkGround;
  POINTL start{bg.left, bg.top}, prev{bg.left, bg.top};
  for (ULONG k = 0; k < n; ++k) {
    entries[k] = DlGlyphRunEntry{0, 0, CodeOf(pstro, gp, k)};
    const GLYPHBITS* gb = BitsOf(pfo, gp[k].hg);
    if (!gb) continue;  // no bitmap: (0, 0), the origin stays
    const POINTL at = PositionOf(pstro, gp, k);
    const POINTL origin{at.x + gb->ptlOrigin.x, at.y + gb->ptlOrigin.y};
    if (k == 0) {
      start = origin;
    } else {
      entries[k].dx = static_cast<SHORT>(origin.x - prev.x);
      entries[k].dy = static_cast<SHORT>(origin.y - prev.y);
    }
    prev = origin;
  }
  const RECT box{bg.left, bg.top, bg.right, bg.bottom};
  const BOOL ok = DlPutGlyphRun(&pdev->stream, TextFlags(sel), box, start.x, start.y, entries, n) ? TRUE : FALSE;
  ArenaFree(pdev->arena, entries);
  ArenaFree(pdev->arena, gp);
  return ok;
}

}  // namespace

BOOL TextDrawBitmapText(Pdev* pdev, FONTOBJ* pfo, STROBJ* pstro, const TextMetrics& tm, const FontSelect& sel) {
  const bool eudc = strcmp(sel.family, "EUDC") == 0 || strcmp(sel.face, "EUDC") == 0;
  const LONG a = MathScale(tm.m.eM11, 5000), d = MathScale(tm.m.eM22, 5000);
  const bool mirrored = (a < 0 && d > 0) || (a > 0 && d < 0);
  if (eudc || mirrored) return TextDrawGlyphs(pdev, pfo, pstro, tm, sel, false);
  if (sel.escapement == 0 && !sel.vertical) return TextDrawGlyphRun(pdev, pfo, pstro, tm, sel);
  return TextDrawGlyphs(pdev, pfo, pstro, tm, sel, true);
}
