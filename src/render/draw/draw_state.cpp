// The drawing state of vector mode: GDI's line attributes, brushes, mixes
// and clips turned into the printer's state records, each sent only when the
// printer's copy (GsCache, ClipCache) differs. See draw_state.h.
#include "render/draw/draw_state.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "render/stream/display_list.h"
#include "render/draw/draw_path.h"
#include "render/device/pdev.h"

namespace {

// Dash masks are 32 bits: one bit per dash unit, most significant first.
constexpr LONG kDashBits = 32;
constexpr DWORD kSolidMask = 0xFFFFFFFF;
// Cosmetic style units: resolution / 50 device pixels each (12 at 600 dpi).
constexpr LONG kCosmeticStyleDivisor = 50;
// Dash units above this do not fit the record's byte.
constexpr LONG kMaxDashUnit = 255;

// Integer part of a float as LONG, saturated (NaN gives 0).
LONG TruncF(FLOATL f) {
  if (std::isnan(f)) return 0;
  if (f >= 2147483647.0f) return 0x7FFFFFFF;
  if (f <= -2147483648.0f) return static_cast<LONG>(0x80000000u);
  return static_cast<LONG>(f);
}

// A dash list under construction, and its repetition: lists of up to
// kLocal entries (every pen with a usual style) stay on the stack, so a
// styled stroke allocates nothing; longer ones go to the heap.
struct DashList {
  static constexpr size_t kLocal = 64;
  int64_t* e = nullptr;
  size_t n = 0;
  // Room for count entries in slot 0 (the list) or 1 (its repetition); null
  // when out of memory.
  int64_t* Take(int slot, size_t count) {
    if (count <= kLocal) return local[slot];
    heap[slot] = new (std::nothrow) int64_t[count];
    return heap[slot];
  }
  ~DashList() {
    delete[] heap[0];
    delete[] heap[1];
  }

 private:
  int64_t local[2][kLocal];
  int64_t* heap[2] = {nullptr, nullptr};
};

// Fills the 32-bit mask from the most significant end: entries alternate
// dash (ones) and gap (zeros), each r bits long plus one while q lasts; bits
// still owed at the end repeat the last bit.
DWORD BuildMask(const int64_t* e, size_t n, int64_t r, int64_t q) {
  DWORD mask = 0;
  LONG bit = 0;
  bool on = true;
  bool last = true;
  for (size_t i = 0; i < n && bit < kDashBits; ++i) {
    int64_t len = e[i] * r;
    if (q > 0) {
      ++len;
      --q;
    }
    for (int64_t k = 0; k < len && bit < kDashBits; ++k, ++bit) {
      if (on) mask |= 0x80000000u >> bit;
      last = on;
    }
    on = !on;
  }
  for (; bit < kDashBits; ++bit)
    if (last) mask |= 0x80000000u >> bit;
  return mask;
}

}  // namespace

LONG GsGetXformScale(XFORMOBJ* pxo) {
  if (!pxo) return -1;
  XFORML m{};
  const ULONG kind = XFORMOBJ_iGetXform(pxo, &m);
  if (kind == GX_IDENTITY) return -1;
  const int64_t a = llabs(TruncF(m.eM11 * 256.0f));
  const int64_t b = llabs(TruncF(m.eM22 * 256.0f));
  // A scale that differs between x and y cannot be given as one width.
  if (kind == GX_SCALE && TruncF(m.eM11 * 8.0f) != TruncF(m.eM22 * 8.0f)) return 0;
  const int64_t mean = (a + b) / 2;
  return mean > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(mean);
}

BOOL GsMakeLineAttrs(Pdev* pdev, const LINEATTRS* la, ULONG penColor, XFORMOBJ* pxo,
                     LineAttrs* out, BOOL* geometricOut) {
  if (GsIsPlainCosmetic(la)) {
    if (geometricOut) *geometricOut = 0;
    GsPlainCosmeticAttrs(penColor, out);
    return TRUE;
  }
  out->dashUnit = 0;
  out->dashOffset = 0;
  out->dashMask = kSolidMask;
  const bool geometric = (la->fl & LA_GEOMETRIC) != 0;
  const bool styled = (la->fl & LA_STYLED) != 0;
  LONG scale = -1;
  if (geometricOut) *geometricOut = geometric ? 1 : 0;

  if (!geometric) {
    out->width = 1;
  } else {
    LONG w = TruncF(la->elWidth.e);
    if (w == 0) w = la->elWidth.l;
    if (w < 1) {
      out->width = 1;
    } else {
      scale = GsGetXformScale(pxo);
      if (scale == 0) return FALSE;
      int64_t width = scale == -1 ? w : (int64_t{w} * scale) >> 8;
      if (width == 0) width = 1;
      out->width = static_cast<WORD>(width > 0xFFFF ? 0xFFFF : width);
    }
  }

  out->join = 0;
  out->cap = 0;
  if (geometric) {
    out->join = la->iJoin == JOIN_BEVEL ? 1 : la->iJoin == JOIN_MITER ? 2 : 0;
    out->cap = la->iEndCap == ENDCAP_SQUARE ? 2 : la->iEndCap == ENDCAP_BUTT ? 1 : 0;
  }

  if (geometric || styled) {
    FLOATL m = la->eMiterLimit;
    if (std::isnan(m) || m >= 32767.0f) m = 32767.0f;
    if (m <= 1.0f) m = 1.0f;
    out->miterLimit = static_cast<DWORD>(TruncF(m * 256.0f));
  } else {
    out->miterLimit = kGsDefaultMiter;
  }
  out->penColor = penColor;

  if (!(geometric || styled) || !la->pstyle || la->cstyle == 0) return TRUE;

  // Dashed wide lines are not sent.
  if (out->width != 1) return FALSE;
  size_t n = la->cstyle;
  if (n < 2) return TRUE;
  const LONG unit = pdev->resolution / kCosmeticStyleDivisor;
  const FLOAT_LONG* style = la->pstyle;
  int64_t gap = 0;
  if (la->fl & LA_STARTGAP) {
    gap = geometric ? (TruncF(style[0].e) & 0xFF) : (style[0].l & 0xFF);
    ++style;
    --n;
    if (n < 2) return TRUE;
  }

  DashList d;
  d.e = d.Take(0, n);
  if (!d.e) return geometric ? FALSE : TRUE;
  d.n = n;
  int64_t total = 0;
  for (size_t i = 0; i < n; ++i) {
    int64_t v;
    if (geometric) {
      v = TruncF(style[i].e);
      if (scale > 0) v = (v * scale) >> 8;
    } else {
      v = int64_t{style[i].l} * unit;
    }
    // A negative length means nothing to a dash pattern; take it as empty.
    if (v < 0) v = 0;
    d.e[i] = v;
    total += v;
  }
  if (total == 0) return TRUE;

  out->dashOffset = static_cast<WORD>((gap * kDashBits) / total);

  for (size_t i = 0; i < n; ++i) {
    if (d.e[i] == 0) d.e[i] = i + 1 < n ? d.e[i + 1] : d.e[i - 1];
  }
  total = 0;
  for (size_t i = 0; i < n; ++i) total += d.e[i];

  if (total <= kDashBits) {
    out->dashUnit = 1;
  } else {
    int64_t dashUnit = total / kDashBits;
    if (dashUnit > kMaxDashUnit) {
      if (geometric) return FALSE;
      dashUnit = kMaxDashUnit;
    }
    out->dashUnit = static_cast<WORD>(dashUnit);
    int64_t sum = 0;
    for (size_t i = 0; i < n; ++i) {
      int64_t v = (d.e[i] * kDashBits / total) & 0xFF;
      if (v < 1) v = 1;
      d.e[i] = v;
      sum += v;
    }
    if (sum > kDashBits) {
      // Too many entries for 32 bits: a cosmetic line goes solid.
      if (geometric) return FALSE;
      return TRUE;
    }
    const int64_t shortfall = kDashBits - sum;
    for (size_t i = 0; i < n && static_cast<int64_t>(i) < shortfall; ++i) d.e[i] += 1;
    int64_t others = 0;
    for (size_t i = 0; i + 1 < n; ++i) others += d.e[i];
    d.e[n - 1] = kDashBits - others;
    total = kDashBits;
  }

  int64_t r = kDashBits / total;
  int64_t q = kDashBits % total;
  if (r > 1) {
    const size_t m = n * static_cast<size_t>(r);
    int64_t* repeated = d.Take(1, m);
    if (repeated) {
      for (size_t i = 0; i < m; ++i) repeated[i] = d.e[i % n];
      const int64_t each = q / static_cast<int64_t>(m);
      const int64_t extra = q % static_cast<int64_t>(m);
      for (size_t i = 0; i < m; ++i)
        repeated[i] += each + (static_cast<int64_t>(i) < extra ? 1 : 0);
      d.e = repeated;
      d.n = m;
      r = 1;
      q = 0;
    }
  }
  out->dashMask = BuildMask(d.e, d.n, r, q);
  return TRUE;
}

BrushRecord* GsGetBrushRecord(Pdev* pdev, SURFOBJ* pso, BRUSHOBJ* pbo, POINTL* brushOrg) {
  if (!pbo) return nullptr;
  if (pbo->iSolidColor != 0xFFFFFFFF)
    return GsSolidBrush(&pdev->solidBrush, pbo->iSolidColor, pbo->flColorType);
  BrushRecord* rec = static_cast<BrushRecord*>(BRUSHOBJ_pvGetRbrush(pbo));
  if (!rec) return nullptr;
  rec->originX = brushOrg ? static_cast<WORD>(brushOrg->x & 0xFF) : 0;
  rec->originY = brushOrg ? static_cast<WORD>(brushOrg->y & 0xFF) : 0;
  rec->hostIcm = (pbo->flColorType & BR_HOST_ICM) ? 1 : 0;
  return rec;
}

BOOL GsSetLineAttrs(Pdev* pdev, const LineAttrs* la) {
  if (!la) return FALSE;
  GsLineCache& c = pdev->gs.line;
  OutputStream* s = &pdev->stream;
  const BYTE offset = static_cast<BYTE>(la->dashOffset);
  const BYTE cap = static_cast<BYTE>(la->cap);
  const BYTE join = static_cast<BYTE>(la->join);
  const bool all = !c.valid;
  // Set again below once all four records are what the printer holds.
  c.plain = 0;
  if ((all || c.width != la->width || c.dashMask != la->dashMask || c.dashUnit != la->dashUnit)) {
    if (!DlPutLineWidth(s, static_cast<BYTE>(la->dashUnit), la->width, la->dashMask)) return FALSE;
    c.width = la->width;
    c.dashMask = la->dashMask;
    c.dashUnit = la->dashUnit;
  }
  if (all || c.dashOffset != offset) {
    if (!DlPutDashOffset(s, offset)) return FALSE;
    c.dashOffset = offset;
  }
  if (all || c.cap != cap) {
    if (!DlPutLineCap(s, cap)) return FALSE;
    c.cap = cap;
  }
  if (all || c.join != join || c.miterLimit != la->miterLimit) {
    if (!DlPutLineJoin(s, join, la->miterLimit)) return FALSE;
    c.join = join;
    c.miterLimit = la->miterLimit;
  }
  // Valid only once all four went out; a failure above re-sends all next time.
  c.valid = 1;
  LineAttrs plain;
  GsPlainCosmeticAttrs(0, &plain);
  c.plain = c.width == plain.width && c.dashMask == plain.dashMask &&
            c.dashUnit == plain.dashUnit && c.dashOffset == plain.dashOffset &&
            c.cap == plain.cap && c.join == plain.join && c.miterLimit == plain.miterLimit;
  return TRUE;
}

BOOL GsSetRop3(Pdev* pdev, BYTE rop3) { return GsSetRop3On(&pdev->gs, &pdev->stream, rop3); }

BOOL GsSetBackMode(Pdev* pdev, BYTE mode) {
  return GsSetBackModeOn(&pdev->gs, &pdev->stream, mode);
}

BOOL GsSetBrush(Pdev* pdev, const BrushRecord* brush) {
  return GsSetBrushOn(&pdev->gs, &pdev->stream, brush);
}

BOOL GsSetColors(Pdev* pdev, const DrawAttrs* a) {
  return GsSetColorsOn(&pdev->gs.colors, &pdev->stream, a);
}

void GsInvalidateCaches(Pdev* pdev) {
  pdev->gs.line.valid = 0;
  pdev->gs.rop.valid = 0;
  pdev->gs.backMode.valid = 0;
  pdev->gs.brush.valid = 0;
  pdev->gs.colors.valid = 0;
  pdev->gs.solidMixHeld = 0;
  pdev->fontSelect.valid = 0;
  if (pdev->clipCache) ClipCacheReset(pdev->clipCache);
}

// ---- Clip ---------------------------------------------------------------------

ClipCache* ClipCacheCreate(Pdev* pdev) {
  auto* cache = static_cast<ClipCache*>(ArenaAlloc(pdev->arena, sizeof(ClipCache)));
  if (cache) memset(cache, 0, sizeof(*cache));
  return cache;
}

void ClipCacheReset(ClipCache* cache) {
  if (cache) cache->valid = 0;
}

LONG ClipCacheFind(const ClipCache* cache, DWORD clipId, DWORD kind, const RECTL* rect) {
  if (!cache || !cache->valid || cache->kind != kind) return 0;
  if (kind == kClipKindRect) {
    if (!rect || memcmp(&cache->rect, rect, sizeof(RECTL)) != 0) return 0;
    return cache->result;  // the same rectangle, whatever its id
  }
  return cache->clipId == clipId ? cache->result : 0;
}

void ClipCacheStore(ClipCache* cache, DWORD clipId, LONG result, DWORD kind, const RECTL* rect) {
  if (!cache) return;
  cache->valid = 1;
  cache->clipId = clipId;
  cache->result = result;
  cache->kind = kind;
  if (rect) cache->rect = *rect;
  else memset(&cache->rect, 0, sizeof(cache->rect));
}

void ClipCacheFree(Pdev* pdev, ClipCache* cache) {
  if (cache) ArenaFree(pdev->arena, cache);
}

namespace {

// Token of a clip the printer holds; only its being non-zero is used.
constexpr LONG kClipInForce = 1;

// Sends a clip reset when the printer holds a clip (or always, with force).
LONG ClipReset(Pdev* pdev, bool force) {
  ClipCache* cache = pdev->clipCache;
  if (force || (cache && cache->kind != kClipKindNone)) {
    if (!DlPutClipReset(&pdev->stream)) return -1;
    if (cache) cache->kind = kClipKindNone;
  }
  return 0;
}

}  // namespace

LONG ClipSelect(Pdev* pdev, CLIPOBJ* pco) {
  ClipCache* cache = pdev->clipCache;
  if (!pco || pco->iDComplexity == DC_TRIVIAL) return ClipReset(pdev, false);

  if (pco->iDComplexity == DC_RECT) {
    const LONG hit = ClipCacheFind(cache, pco->iUniq, kClipKindRect, &pco->rclBounds);
    if (hit) return hit;
    RECT r{pco->rclBounds.left, pco->rclBounds.top, pco->rclBounds.right, pco->rclBounds.bottom};
    // Drawing on unclipped (or under an older clip) would mark the page where
    // the application asked for nothing: a clip that cannot be sent fails.
    if (!DlPutRect(&pdev->stream, 5, r, r)) return -1;
    ClipCacheStore(cache, pco->iUniq, kClipInForce, kClipKindRect, &pco->rclBounds);
    return kClipInForce;
  }

  if (pco->iDComplexity == DC_COMPLEX) {
    if (pco->iUniq != 0) {
      const LONG hit = ClipCacheFind(cache, pco->iUniq, kClipKindComplex, nullptr);
      if (hit) return hit;
    }
    PATHOBJ* ppo = CLIPOBJ_ppoGetPath(pco);
    if (!ppo) return -1;
    BYTE* rec = DrawEmitPath(pdev, ppo, kDrawModeClip);
    EngDeletePath(ppo);
    // A region whose path gives no record leaves the printer's previous clip
    // in force; drawing on under it would be clipped wrongly, so the call fails.
    if (!rec) return -1;
    if (cache) cache->kind = kClipKindComplex;
    ClipCacheStore(cache, pco->iUniq, kClipInForce, kClipKindComplex, nullptr);
    return kClipInForce;
  }

  // Any other complexity: no clip the printer can hold.
  return ClipReset(pdev, true);
}
