// The stand-in engine's own path drawing (EngFillPath, EngStrokePath,
// EngStrokeAndFillPath). On an engine bitmap a path is
// flattened (each Bezier into 16 lines) and filled scanline by scanline at
// pixel centres, even-odd or winding, or stroked one pixel wide. On a device
// surface the engine has no pixels: the call is recorded in the call log.
#include <algorithm>
#include <cmath>
#include <string>

#include "ddi/ddi_internal.h"
#include "win/kernel.h"

namespace ddi {

namespace {
struct PtD {
  double x, y;
};
using Poly = std::vector<PtD>;

// Each Bezier becomes this many line pieces: plenty at printer resolutions
// for a fallback that only has to be recognisable.
constexpr int kBezierSteps = 16;

std::vector<std::pair<Poly, bool>> Flatten(PathBuilder::Impl* p) {
  std::vector<std::pair<Poly, bool>> out;
  for (const PathFigure& f : PathFigures(p)) {
    Poly poly;
    PtD cur{f.start.x / 16.0, f.start.y / 16.0};
    poly.push_back(cur);
    for (const PathSeg& s : f.segs) {
      if (!s.bezier) {
        cur = PtD{s.p[0].x / 16.0, s.p[0].y / 16.0};
        poly.push_back(cur);
        continue;
      }
      PtD c1{s.p[0].x / 16.0, s.p[0].y / 16.0}, c2{s.p[1].x / 16.0, s.p[1].y / 16.0},
          e{s.p[2].x / 16.0, s.p[2].y / 16.0};
      for (int k = 1; k <= kBezierSteps; ++k) {
        double t = static_cast<double>(k) / kBezierSteps, u = 1 - t;
        poly.push_back(PtD{u * u * u * cur.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * e.x,
                           u * u * u * cur.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * e.y});
      }
      cur = e;
    }
    out.emplace_back(std::move(poly), f.closed);
  }
  return out;
}

// ROP2 r (1..16) on pattern and destination: r - 1 is a truth table with
// bit (p << 1 | d).
ULONG Rop2(ULONG r2, ULONG p, ULONG d) {
  ULONG tt = (r2 - 1) & 15, r = 0;
  if (tt & 1) r |= ~p & ~d;
  if (tt & 2) r |= ~p & d;
  if (tt & 4) r |= p & ~d;
  if (tt & 8) r |= p & d;
  return r;
}

struct Painter {
  SURFOBJ* so;
  CLIPOBJ* pco;
  BRUSHOBJ* pbo;
  POINTL* org;
  ULONG rop2;

  void Span(LONG y, LONG x0, LONG x1) const {  // [x0, x1)
    RECTL r = Intersect(RECTL{x0, y, x1, y + 1}, RECTL{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy});
    ULONG bits = FormatBits(so->iBitmapFormat);
    ULONG mask = bits >= 32 ? 0xFFFFFFFF : (1u << bits) - 1;
    ForEachClipRect(pco, r, [&](const RECTL& c) {
      for (LONG x = c.left; x < c.right; ++x) {
        ULONG p = BrushPixel(pbo, org, x, y, so->iBitmapFormat);
        SetPixel(so, x, y, Rop2(rop2, p, GetPixel(so, x, y)) & mask);
      }
    });
  }
};

void Fill(const Painter& pt, const std::vector<std::pair<Poly, bool>>& polys, bool winding) {
  double top = 1e18, bottom = -1e18;
  for (auto& [poly, closed] : polys)
    for (const PtD& p : poly) {
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
  if (top > bottom) return;
  LONG y0 = std::max<LONG>(0, static_cast<LONG>(std::floor(top)));
  LONG y1 = std::min<LONG>(pt.so->sizlBitmap.cy, static_cast<LONG>(std::ceil(bottom)) + 1);
  std::vector<std::pair<double, int>> xs;
  for (LONG y = y0; y < y1; ++y) {
    const double cy = y + 0.5;
    xs.clear();
    for (auto& [poly, closed] : polys) {  // every figure is closed for filling
      for (size_t i = 0; i < poly.size(); ++i) {
        const PtD& a = poly[i];
        const PtD& b = poly[(i + 1) % poly.size()];
        if ((a.y <= cy) == (b.y <= cy)) continue;
        double x = a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y);
        xs.emplace_back(x, b.y > a.y ? 1 : -1);
      }
    }
    std::sort(xs.begin(), xs.end());
    int wind = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      wind += winding ? xs[i].second : 1;
      const bool inside = winding ? wind != 0 : (wind & 1) != 0;
      if (!inside) continue;
      // Pixels whose centres lie between this crossing and the next.
      LONG a = static_cast<LONG>(std::ceil(xs[i].first - 0.5));
      LONG b = static_cast<LONG>(std::ceil(xs[i + 1].first - 0.5));
      if (b > a) pt.Span(y, a, b);
    }
  }
}

// Cuts the segment a-b to the box (Liang-Barsky); false when nothing of it
// is inside. Keeps a far-off line from costing a step per pixel off the bitmap.
bool ClipSegment(PtD& a, PtD& b, double w, double h) {
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy}, q[4] = {a.x + 1, w + 1 - a.x, a.y + 1, h + 1 - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, r);
    else t1 = std::min(t1, r);
    if (t0 > t1) return false;
  }
  const PtD a0 = a;
  a = PtD{a0.x + t0 * dx, a0.y + t0 * dy};
  b = PtD{a0.x + t1 * dx, a0.y + t1 * dy};
  return true;
}

void Line(const Painter& pt, PtD a, PtD b) {
  if (!ClipSegment(a, b, pt.so->sizlBitmap.cx, pt.so->sizlBitmap.cy)) return;
  LONG x0 = static_cast<LONG>(std::floor(a.x)), y0 = static_cast<LONG>(std::floor(a.y));
  LONG x1 = static_cast<LONG>(std::floor(b.x)), y1 = static_cast<LONG>(std::floor(b.y));
  LONG dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  LONG sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
  // Bresenham; a very long line off the bitmap ends once it has left it.
  for (int64_t guard = 0; guard < 4 * (int64_t{dx} - dy) + 4; ++guard) {
    pt.Span(y0, x0, x0 + 1);
    if (x0 == x1 && y0 == y1) break;
    LONG e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void Stroke(const Painter& pt, const std::vector<std::pair<Poly, bool>>& polys) {
  for (auto& [poly, closed] : polys) {
    if (poly.size() == 1) pt.Span(static_cast<LONG>(std::floor(poly[0].y)), static_cast<LONG>(std::floor(poly[0].x)),
                                  static_cast<LONG>(std::floor(poly[0].x)) + 1);
    for (size_t i = 0; i + 1 < poly.size(); ++i) Line(pt, poly[i], poly[i + 1]);
    if (closed && poly.size() > 2) Line(pt, poly.back(), poly.front());
  }
}

std::string Describe(const char* call, PATHOBJ* ppo, ULONG mix, FLONG fl) {
  PathBuilder::Impl* p = PathOf(ppo);
  return std::string(call) + " curves=" + std::to_string(ppo ? ppo->cCurves : 0) +
         " figures=" + std::to_string(p ? PathFigures(p).size() : 0) + " mix=" + std::to_string(mix) +
         " fl=" + std::to_string(fl);
}

bool Drawable(SURFOBJ* pso) {
  return pso && pso->iType == STYPE_BITMAP && pso->pvScan0 && FormatBits(pso->iBitmapFormat);
}
}  // namespace

}  // namespace ddi

WINBASEAPI BOOL EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                            POINTL* pptlBrushOrg, MIX mix, FLONG flOptions) {
  ddi::PathBuilder::Impl* p = ddi::PathOf(ppo);
  if (!pso || !p) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ddi::LogCall(ddi::Describe("EngFillPath", ppo, mix, flOptions));
  if (!ddi::Drawable(pso)) return TRUE;
  ddi::Painter pt{pso, pco, pbo, pptlBrushOrg, mix & 0xFF};
  ddi::Fill(pt, ddi::Flatten(p), flOptions == FP_WINDINGMODE);
  return TRUE;
}

WINBASEAPI BOOL EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                              BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  ddi::PathBuilder::Impl* p = ddi::PathOf(ppo);
  if (!pso || !p) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ddi::LogCall(ddi::Describe("EngStrokePath", ppo, mix, plineattrs ? plineattrs->fl : 0));
  if (!ddi::Drawable(pso)) return TRUE;
  ddi::Painter pt{pso, pco, pbo, pptlBrushOrg, mix & 0xFF};
  ddi::Stroke(pt, ddi::Flatten(p));
  return TRUE;
}

WINBASEAPI BOOL EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                     BRUSHOBJ* pboStroke, LINEATTRS* plineattrs,
                                     BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                     FLONG flOptions) {
  ddi::PathBuilder::Impl* p = ddi::PathOf(ppo);
  if (!pso || !p) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ddi::LogCall(ddi::Describe("EngStrokeAndFillPath", ppo, mixFill, flOptions));
  if (!ddi::Drawable(pso)) return TRUE;
  auto polys = ddi::Flatten(p);
  ddi::Fill(ddi::Painter{pso, pco, pboFill, pptlBrushOrg, mixFill & 0xFF}, polys, flOptions == FP_WINDINGMODE);
  ddi::Stroke(ddi::Painter{pso, pco, pboStroke, pptlBrushOrg, R2_COPYPEN}, polys);
  return TRUE;
}
