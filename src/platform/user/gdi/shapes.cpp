// Shapes and paths: polygons, polylines and ellipses filled with the DC's
// brush and outlined with its pen, and the path a DC records between
// BeginPath and EndPath (text outlines, polygons, polylines), stroked or
// filled afterwards. Filling samples pixel centres and alternates at every
// edge crossed, so a shape covers the same pixels on every run.
#include <algorithm>
#include <cmath>
#include <vector>

#include "internal/gdi_internal.h"
#include "win/kernel.h"

namespace winsys {

void FillFiguresDevice(const DcView& v, const std::vector<PathFigure>& figures, uint32_t px) {
  if (!v.target) return;
  v.target->Changing(v.clip);
  double top = 1e18, bottom = -1e18;
  for (const PathFigure& f : figures)
    for (size_t i = 1; i < f.xy.size(); i += 2) {
      top = std::min(top, f.xy[i]);
      bottom = std::max(bottom, f.xy[i]);
    }
  if (top > bottom) return;
  const LONG y0 = std::max<LONG>(v.clip.top, static_cast<LONG>(std::floor(top)));
  const LONG y1 = std::min<LONG>(v.clip.bottom, static_cast<LONG>(std::ceil(bottom)) + 1);
  std::vector<double> xs;
  for (LONG y = y0; y < y1; ++y) {
    const double sy = y + 0.5;
    xs.clear();
    for (const PathFigure& f : figures) {
      const size_t n = f.xy.size() / 2;
      for (size_t i = 0; i < n; ++i) {
        // Every figure is closed for filling.
        const size_t j = (i + 1) % n;
        const double ax = f.xy[2 * i], ay = f.xy[2 * i + 1], bx = f.xy[2 * j], by = f.xy[2 * j + 1];
        if (ay == by) continue;
        if ((sy >= ay && sy < by) || (sy >= by && sy < ay)) xs.push_back(ax + (sy - ay) * (bx - ax) / (by - ay));
      }
    }
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      // Pixels whose centre lies in [xs[k], xs[k + 1]).
      const LONG from = std::max<LONG>(v.clip.left, static_cast<LONG>(std::ceil(xs[k] - 0.5)));
      const LONG to = std::min<LONG>(v.clip.right, static_cast<LONG>(std::ceil(xs[k + 1] - 0.5)));
      for (LONG x = from; x < to; ++x)
        v.target->pixels[static_cast<size_t>(y) * static_cast<size_t>(v.target->width) + static_cast<size_t>(x)] = px;
    }
  }
}

namespace {

// A figure of whole points (logical coordinates).
PathFigure FigureOf(const POINT* points, int count, bool closed) {
  PathFigure f;
  f.closed = closed;
  for (int i = 0; i < count; ++i) {
    f.xy.push_back(points[i].x);
    f.xy.push_back(points[i].y);
  }
  return f;
}

// Fills figures (logical coordinates) with the DC's brush.
void FillWithBrush(HDC hdc, std::vector<PathFigure> figures) {
  COLORREF c;
  DcView v;
  if (!DcBrush(hdc, &c) || !ViewOf(hdc, &v)) return;
  for (PathFigure& f : figures)
    for (size_t i = 0; i < f.xy.size(); i += 2) {
      f.xy[i] += v.origin.x;
      f.xy[i + 1] += v.origin.y;
    }
  DibTouch touch(v.target, true);
  FillFiguresDevice(v, figures, Pixel(c));
}

// Outlines a figure with the DC's pen.
void Outline(HDC hdc, const PathFigure& f) {
  const size_t n = f.xy.size() / 2;
  if (n == 0) return;
  auto at = [&](size_t i, size_t k) { return static_cast<int>(std::lround(f.xy[2 * i + k])); };
  for (size_t i = 0; i + 1 < n; ++i) PenSegment(hdc, at(i, 0), at(i, 1), at(i + 1, 0), at(i + 1, 1));
  if (f.closed && n > 1) PenSegment(hdc, at(n - 1, 0), at(n - 1, 1), at(0, 0), at(0, 1));
  else if (n == 1) PenSegment(hdc, at(0, 0), at(0, 1), at(0, 0) + 1, at(0, 1));
}

// While a path is recorded a figure goes into it; answers whether it did.
bool Recorded(HDC hdc, PathFigure f) {
  DcPath* path = PathOf(hdc);
  if (!path || !path->recording) return false;
  path->figures.push_back(std::move(f));
  return true;
}

bool NeedDcHandle(HDC hdc) {
  if (IsDc(hdc)) return true;
  SetLastError(ERROR_INVALID_HANDLE);
  return false;
}

}  // namespace

}  // namespace winsys

using namespace winsys;

WINUSERAPI BOOL Polygon(HDC hdc, const POINT* points, int count) {
  if (!NeedDcHandle(hdc)) return FALSE;
  if (!points || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PathFigure f = FigureOf(points, count, true);
  if (Recorded(hdc, f)) return TRUE;
  FillWithBrush(hdc, {f});
  Outline(hdc, f);
  return TRUE;
}

WINUSERAPI BOOL Polyline(HDC hdc, const POINT* points, int count) {
  if (!NeedDcHandle(hdc)) return FALSE;
  if (!points || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PathFigure f = FigureOf(points, count, false);
  if (Recorded(hdc, f)) return TRUE;
  Outline(hdc, f);
  return TRUE;
}

WINUSERAPI BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  if (!NeedDcHandle(hdc)) return FALSE;
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (right - left < 2 || bottom - top < 2) return TRUE;
  // The pixels of the outline run through the centres of the rectangle's
  // edge pixels; the right and bottom edges are left out.
  const double cx = (left + right - 1) / 2.0, cy = (top + bottom - 1) / 2.0;
  const double rx = (right - left - 1) / 2.0, ry = (bottom - top - 1) / 2.0;
  const int steps = std::clamp(static_cast<int>((rx + ry) * 2), 16, 1024);
  PathFigure ring;
  ring.closed = true;
  std::vector<POINT> pts;
  for (int i = 0; i < steps; ++i) {
    const double t = 2 * M_PI * i / steps;
    const double x = cx + rx * std::cos(t), y = cy + ry * std::sin(t);
    // The filled area reaches half a pixel beyond the outline's centres.
    ring.xy.push_back(cx + (rx + 0.5) * std::cos(t) + 0.5);
    ring.xy.push_back(cy + (ry + 0.5) * std::sin(t) + 0.5);
    const POINT p{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
    if (pts.empty() || pts.back().x != p.x || pts.back().y != p.y) pts.push_back(p);
  }
  FillWithBrush(hdc, {ring});
  Outline(hdc, FigureOf(pts.data(), static_cast<int>(pts.size()), true));
  return TRUE;
}

WINUSERAPI BOOL BeginPath(HDC hdc) {
  DcPath* path = PathOf(hdc);
  if (!path) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *path = DcPath{};
  path->recording = true;
  return TRUE;
}

WINUSERAPI BOOL EndPath(HDC hdc) {
  DcPath* path = PathOf(hdc);
  if (!path || !path->recording) {
    SetLastError(path ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  path->recording = false;
  path->ended = true;
  return TRUE;
}

WINUSERAPI BOOL AbortPath(HDC hdc) {
  DcPath* path = PathOf(hdc);
  if (!path) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *path = DcPath{};
  return TRUE;
}

namespace {
// The ended path of a DC, taken out of it (a path is drawn once).
bool TakePath(HDC hdc, std::vector<PathFigure>* figures) {
  DcPath* path = PathOf(hdc);
  if (!path || !path->ended) {
    SetLastError(path ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return false;
  }
  *figures = std::move(path->figures);
  *path = DcPath{};
  return true;
}
}  // namespace

WINUSERAPI BOOL StrokePath(HDC hdc) {
  std::vector<PathFigure> figures;
  if (!TakePath(hdc, &figures)) return FALSE;
  for (const PathFigure& f : figures) Outline(hdc, f);
  return TRUE;
}

WINUSERAPI BOOL FillPath(HDC hdc) {
  std::vector<PathFigure> figures;
  if (!TakePath(hdc, &figures)) return FALSE;
  FillWithBrush(hdc, figures);
  return TRUE;
}
