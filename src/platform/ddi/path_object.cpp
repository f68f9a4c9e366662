// Paths of the stand-in graphics engine: the PathBuilder that makes them,
// the batch enumeration a driver walks (PATHOBJ_vEnumStart/bEnum), bounds,
// and the paths the engine makes itself (CLIPOBJ_ppoGetPath) and frees
// (EngDeletePath).
#include <algorithm>
#include <climits>

#include "ddi/ddi_internal.h"
#include "win/kernel.h"

namespace ddi {

Registry& PathRegistry() {
  static Registry r;
  return r;
}

PathBuilder::Impl* PathOf(PATHOBJ* ppo) {
  if (!PathRegistry().Has(ppo)) return nullptr;
  return reinterpret_cast<PathBuilder::Impl*>(ppo);
}

void PathBuilder::Impl::RefreshRaw() {
  ULONG curves = 0;
  bool bez = false;
  bool ints = true;
  for (const PathBatch& b : raw) {
    size_t n = b.pts.size();
    if ((b.flags & PD_BEGINSUBPATH) && n) --n;
    if (b.flags & PD_BEZIERS) {
      bez = true;
      curves += static_cast<ULONG>(n / 3);
    } else {
      curves += static_cast<ULONG>(n);
    }
    for (const POINTFIX& p : b.pts)
      if ((p.x & 15) || (p.y & 15)) ints = false;
  }
  po.cCurves = curves;
  po.fl = (bez ? PO_BEZIERS : 0) | (ints ? PO_ALL_INTEGERS : 0);
}

// Splits the figures into batches as the engine hands them out: a batch
// holds one kind of segment of one figure and at most batch_limit points,
// the start point included; a Bezier batch always holds whole triples, so a
// driver never sees a broken curve unless a test asks for it (raw mode).
void PathBuilder::Impl::BuildBatchList() {
  const size_t limit = batch_limit ? batch_limit : 1;
  batches.clear();
  batch_pts.clear();
  if (!raw.empty()) {
    for (PathBatch& b : raw)
      batches.push_back(BatchView{b.flags, 0, static_cast<ULONG>(b.pts.size()), b.pts.empty() ? nullptr : b.pts.data()});
    return;
  }
  // A figure of lines, start point and all in one batch, is handed out
  // from its own points.
  auto whole = [limit](const PathFigureRec& f) { return f.count > 0 && f.count < limit && !f.bezier; };
  for (const PathFigureRec& f : figures) {
    bool first = true;
    size_t i = 0;
    const size_t n = f.count;
    const POINTFIX* fpts = pts.data() + f.first_pt;
    // A figure of lines keeps no kinds: each of its segments is a line.
    const BYTE* kinds = f.bezier ? seg_bez.data() + f.first_seg : nullptr;
    auto is_bez = [kinds](size_t k) { return kinds && kinds[k] != 0; };
    if (whole(f)) {
      batches.push_back(BatchView{PD_BEGINSUBPATH | PD_ENDSUBPATH | (f.closed ? PD_CLOSEFIGURE : 0u), f.first_pt,
                                  static_cast<ULONG>(n + 1), nullptr, true});
      continue;
    }
    BatchView cur{0, batch_pts.size(), 0, nullptr};
    auto count = [&] { return batch_pts.size() - cur.first; };
    auto flush = [&](bool last) {
      if (last) {
        cur.flags |= PD_ENDSUBPATH;
        if (f.closed) cur.flags |= PD_CLOSEFIGURE;
      }
      cur.count = static_cast<ULONG>(count());
      batches.push_back(cur);
      cur = BatchView{0, batch_pts.size(), 0, nullptr};
    };
    if (n == 0) {
      cur.flags = PD_BEGINSUBPATH;
      batch_pts.push_back(fpts[0]);
      flush(true);
      continue;
    }
    const POINTFIX* at = fpts + 1;  // the next segment's first point
    while (i < n) {
      const bool bez = is_bez(i);
      cur.flags = (first ? PD_BEGINSUBPATH : 0) | (bez ? PD_BEZIERS : 0);
      if (first) batch_pts.push_back(fpts[0]);
      first = false;
      size_t room = limit > count() ? limit - count() : 0;
      if (bez) {
        size_t triples = std::max<size_t>(room / 3, 1);
        while (i < n && is_bez(i) && triples > 0) {
          batch_pts.insert(batch_pts.end(), at, at + 3);
          at += 3;
          ++i;
          --triples;
        }
      } else {
        room = std::max<size_t>(room, 1);
        while (i < n && !is_bez(i) && room > 0) {
          batch_pts.push_back(*at++);
          ++i;
          --room;
        }
      }
      flush(i == n);
    }
  }
  // The points are all in place: the views can point at them now.
  for (BatchView& b : batches)
    b.pts = !b.count ? nullptr : b.direct ? pts.data() + b.first : batch_pts.data() + b.first;
}

void PathBuilder::Impl::Batch(size_t i, PATHDATA* out) const {
  if (direct) {
    const PathFigureRec& f = figures[i];
    out->flags = PD_BEGINSUBPATH | PD_ENDSUBPATH | (f.closed ? PD_CLOSEFIGURE : 0u);
    out->count = static_cast<ULONG>(f.count + 1);
    out->pptfx = const_cast<POINTFIX*>(pts.data() + f.first_pt);
    return;
  }
  const BatchView& b = batches[i];
  out->flags = b.flags;
  out->count = b.count;
  out->pptfx = b.pts;
}

// Paths are mostly a handful of points: a plain loop, not a vectorised one
// whose set-up costs more than the points.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-vectorize")))
#endif
void PathBuilder::Impl::Fold() const {
  const size_t n = pts.size();
  size_t i = folded;
  if (i >= n) return;
  const POINTFIX* p = pts.data();
  if (!fig_box.any) {
    fig_box.r = RECTFX{p[i].x, p[i].y, p[i].x, p[i].y};
    fig_box.any = true;
  }
  FIX l = fig_box.r.xLeft, t = fig_box.r.yTop, r = fig_box.r.xRight, b = fig_box.r.yBottom, bits = low_bits;
  for (; i < n; ++i) {
    const FIX x = p[i].x, y = p[i].y;
    l = x < l ? x : l;
    r = x > r ? x : r;
    t = y < t ? y : t;
    b = y > b ? y : b;
    bits |= x | y;
  }
  fig_box.r = RECTFX{l, t, r, b};
  low_bits = bits;
  folded = n;
}

RECTFX PathBuilder::Impl::Bounds() const {
  if (raw.empty() && folded < pts.size()) Fold();
  const Box& b = raw.empty() ? fig_box : raw_box;
  return b.any ? b.r : RECTFX{0, 0, 0, 0};
}

std::vector<PathFigure> PathFigures(PathBuilder::Impl* p) {
  if (!p) return {};
  if (p->raw.empty()) {
    std::vector<PathFigure> out;
    out.reserve(p->figures.size());
    for (const PathFigureRec& f : p->figures) {
      const POINTFIX* at = p->pts.data() + f.first_pt;
      PathFigure& fig = out.emplace_back(PathFigure{*at++, {}, f.closed});
      fig.segs.reserve(f.count);
      for (size_t i = 0; i < f.count; ++i) {
        if (f.bezier && p->seg_bez[f.first_seg + i]) {
          fig.segs.push_back(PathSeg{true, {at[0], at[1], at[2]}});
          at += 3;
        } else {
          fig.segs.push_back(PathSeg{false, {*at++, {}, {}}});
        }
      }
    }
    return out;
  }
  // Decode raw batches the way a careful driver would: malformed Bezier
  // tails are dropped.
  std::vector<PathFigure> out;
  for (const PathBatch& b : p->raw) {
    size_t k = 0;
    if ((b.flags & PD_BEGINSUBPATH) || out.empty()) {
      if (b.pts.empty()) continue;
      out.push_back(PathFigure{b.pts[0], {}, false});
      k = 1;
    }
    PathFigure& f = out.back();
    if (b.flags & PD_BEZIERS) {
      for (; k + 3 <= b.pts.size(); k += 3)
        f.segs.push_back(PathSeg{true, {b.pts[k], b.pts[k + 1], b.pts[k + 2]}});
    } else {
      for (; k < b.pts.size(); ++k) f.segs.push_back(PathSeg{false, {b.pts[k], {}, {}}});
    }
    if (b.flags & PD_CLOSEFIGURE) f.closed = true;
  }
  return out;
}

void PathBuilder::Impl::AddFigure(POINTFIX start, bool closed) {
  figures.push_back(PathFigureRec{pts.size(), seg_bez.size(), 0, closed, false});
  pts.push_back(start);
  ++fig_empty;
}

// Segments go to the last figure, which is always the one at the end of the
// point and kind lists. Its first Bezier gives it kinds: zeros for the lines
// it had so far, then one per segment.
void PathBuilder::Impl::AddSeg(const PathSeg& seg) {
  PathFigureRec& f = figures.back();
  if (seg.bezier && !f.bezier) {
    seg_bez.GrowTo(f.first_seg + f.count, BYTE{0});
    f.bezier = any_bez = true;
  }
  if (f.bezier) seg_bez.push_back(seg.bezier ? 1 : 0);
  if (f.count == 0) --fig_empty;
  ++f.count;
  fig_max = std::max(fig_max, f.count);
  ++segments;
  pts.Append(seg.p, seg.bezier ? 3 : 1);
}

void PathBuilder::Impl::AddLines(const POINTFIX* p, size_t n) {
  PathFigureRec& f = figures.back();
  if (f.bezier) seg_bez.GrowTo(seg_bez.size() + n, BYTE{0});
  if (n && f.count == 0) --fig_empty;
  f.count += n;
  fig_max = std::max(fig_max, f.count);
  segments += n;
  pts.Append(p, n);
}

// ---- PathBuilder ----------------------------------------------------------

PathBuilder::PathBuilder() : impl_(new Impl) { PathRegistry().Add(impl_); }

PathBuilder::~PathBuilder() {
  PathRegistry().Remove(impl_);
  delete impl_;
}

PathBuilder& PathBuilder::MoveTo(POINTFIX p) {
  impl_->AddFigure(p, false);
  impl_->open = true;
  return *this;
}

PathBuilder& PathBuilder::LineTo(POINTFIX p) {
  if (!impl_->open) return MoveTo(p);
  impl_->AddSeg(PathSeg{false, {p, {}, {}}});
  return *this;
}

namespace {
// Copies the points to out and folds them into the bounds l, t, r, b and
// the or of their coordinates (whose low bits tell a path off the pixel
// grid), in one pass.
inline void CopyFolding(std::span<const POINTFIX> to, POINTFIX* out, FIX& l, FIX& t, FIX& r, FIX& b, FIX& bits) {
  for (size_t i = 0; i < to.size(); ++i) {
    const POINTFIX p = to[i];
    out[i] = p;
    l = p.x < l ? p.x : l;
    r = p.x > r ? p.x : r;
    t = p.y < t ? p.y : t;
    b = p.y > b ? p.y : b;
    bits |= p.x | p.y;
  }
}
}  // namespace

// MoveTo, the lines and Close in one step: the figure's points are copied
// once, straight after its start point, and folded into the bounds as they
// go when every point before them is (the usual case: a path built afresh).
PathBuilder& PathBuilder::Polyline(POINTFIX start, std::span<const POINTFIX> to, bool closed) {
  Impl& m = *impl_;
  const size_t at = m.pts.size(), n = to.size();
  m.figures.push_back(PathFigureRec{at, m.seg_bez.size(), n, closed, false});
  m.segments += n;
  if (n == 0) ++m.fig_empty;
  else if (n > m.fig_max) m.fig_max = n;
  m.open = !closed;
  // Room once; then each point is a store.
  POINTFIX* out = m.pts.Grow(1 + n);
  out[0] = start;
  if (m.folded != at) {
    for (size_t i = 0; i < n; ++i) out[1 + i] = to[i];
    return *this;
  }
  Impl::Box& box = m.fig_box;
  if (!box.any) {
    box.r = RECTFX{start.x, start.y, start.x, start.y};
    box.any = true;
  }
  FIX l = std::min(box.r.xLeft, start.x), t = std::min(box.r.yTop, start.y);
  FIX r = std::max(box.r.xRight, start.x), b = std::max(box.r.yBottom, start.y);
  FIX bits = m.low_bits | start.x | start.y;
  CopyFolding(to, out + 1, l, t, r, b, bits);
  box.r = RECTFX{l, t, r, b};
  m.low_bits = bits;
  m.folded = at + 1 + n;
  return *this;
}

// The path as Reset leaves it, then its one figure: only what a path
// before it may have changed is put back, and the figure's bounds start
// from its own points.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-vectorize")))
#endif
PathBuilder& PathBuilder::ResetPolyline(POINTFIX start, std::span<const POINTFIX> to, bool closed) {
  Impl& m = *impl_;
  const size_t n = to.size();
  if (!m.raw.empty()) m.raw.clear();
  m.raw_box = Impl::Box{};
  m.batches.clear();
  m.batch_pts.clear();
  m.seg_bez.clear();
  m.figures.clear();
  m.figures.push_back(PathFigureRec{0, 0, n, closed, false});
  m.segments = n;
  m.any_bez = false;
  m.fig_max = n;
  m.fig_empty = n == 0 ? 1 : 0;
  m.open = !closed;
  m.built = false;
  m.direct = false;
  m.next = 0;
  m.batch_limit = kDefaultPathBatch;
  m.enum_calls = 0;
  m.pts.clear();
  POINTFIX* out = m.pts.Grow(1 + n);
  out[0] = start;
  FIX l = start.x, t = start.y, r = start.x, b = start.y, bits = start.x | start.y;
  CopyFolding(to, out + 1, l, t, r, b, bits);
  m.fig_box.r = RECTFX{l, t, r, b};
  m.fig_box.any = true;
  m.low_bits = bits;
  m.folded = 1 + n;
  // What Refresh would set: lines only, so the flags are the grid's alone.
  m.po.cCurves = static_cast<ULONG>(n);
  m.po.fl = (bits & 15) == 0 ? PO_ALL_INTEGERS : 0;
  return *this;
}

PathBuilder& PathBuilder::BezierTo(POINTFIX c1, POINTFIX c2, POINTFIX end) {
  if (!impl_->open) MoveTo(c1);
  impl_->AddSeg(PathSeg{true, {c1, c2, end}});
  return *this;
}

PathBuilder& PathBuilder::Close() {
  if (impl_->open) impl_->figures.back().closed = true;
  impl_->open = false;
  return *this;
}

PathBuilder& PathBuilder::AddBatch(FLONG flags, std::span<const POINTFIX> pts) {
  impl_->raw.push_back(PathBatch{flags, std::vector<POINTFIX>(pts.begin(), pts.end())});
  for (const POINTFIX& p : pts) impl_->raw_box.Add(p);
  return *this;
}

void PathBuilder::SetBatchLimit(ULONG points) { impl_->batch_limit = points ? points : 1; }

void PathBuilder::Impl::Clear() {
  figures.clear();
  pts.clear();
  seg_bez.clear();
  segments = 0;
  any_bez = false;
  fig_max = 0;
  fig_empty = 0;
  low_bits = 0;
  folded = 0;
  if (!raw.empty()) raw.clear();
  open = false;
  batches.clear();
  batch_pts.clear();
  built = false;
  direct = false;
  next = 0;
  fig_box = Box{};
  raw_box = Box{};
}

void PathBuilder::Clear() { impl_->Clear(); }

void PathBuilder::Reset() {
  impl_->Clear();
  impl_->batch_limit = kDefaultPathBatch;
  impl_->enum_calls = 0;
}

void PathBuilder::Offset(FIX dx, FIX dy) {
  if (dx == 0 && dy == 0) return;
  auto mv = [&](POINTFIX& p) {
    p.x += dx;
    p.y += dy;
  };
  impl_->Fold();  // the box moves with the points
  impl_->low_bits = 0;
  for (POINTFIX& p : impl_->pts) {
    mv(p);
    impl_->low_bits |= p.x | p.y;
  }
  for (PathBatch& b : impl_->raw)
    for (POINTFIX& p : b.pts) mv(p);
  for (Impl::Box* b : {&impl_->fig_box, &impl_->raw_box}) {
    b->r.xLeft += dx;
    b->r.xRight += dx;
    b->r.yTop += dy;
    b->r.yBottom += dy;
  }
}

PATHOBJ* PathBuilder::Get() {
  impl_->Refresh();
  return &impl_->po;
}

ULONG PathBuilder::EnumCalls() const { return impl_->enum_calls; }
size_t PathBuilder::Figures() const { return impl_->figures.size(); }

}  // namespace ddi

using ddi::PathBuilder;

// ---- Services a driver calls ------------------------------------------------

WINBASEAPI void PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  PathBuilder::Impl* p = ddi::PathOf(ppo);
  if (!p) return;
  p->BuildBatches();
  p->next = 0;
}

WINBASEAPI BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  PathBuilder::Impl* p = ddi::PathOf(ppo);
  if (!ppd) return FALSE;
  *ppd = PATHDATA{0, 0, nullptr};
  if (!p) return FALSE;
  ++p->enum_calls;
  // A driver that skips vEnumStart gets the batches from the start, as the
  // engine starts every path object ready to enumerate.
  if (!p->built && p->next == 0) p->BuildBatches();
  const size_t n = p->BatchCount();
  if (p->next >= n) return FALSE;
  p->Batch(p->next++, ppd);
  return p->next < n ? TRUE : FALSE;
}

WINBASEAPI void PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx) {
  if (!prectfx) return;
  PathBuilder::Impl* p = ddi::PathOf(ppo);
  *prectfx = p ? p->Bounds() : RECTFX{0, 0, 0, 0};
}

WINBASEAPI void EngDeletePath(PATHOBJ* ppo) {
  PathBuilder::Impl* p = ddi::PathOf(ppo);
  if (!p || !p->engine_owned) return;  // builders own their paths
  ddi::PathRegistry().Remove(p);
  delete p;
}

WINBASEAPI PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
  ddi::Region::Impl* rg = ddi::RegionOf(pco);
  std::vector<RECTL> rects;
  if (rg) {
    if (!rg->empty) rects = rg->rects;
  } else if (pco && pco->iDComplexity != DC_TRIVIAL) {
    rects.push_back(pco->rclBounds);
  }
  if (!pco) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* p = new PathBuilder::Impl;
  p->engine_owned = true;
  for (const RECTL& r : rects) {
    p->AddFigure(ddi::Pt(r.left, r.top), true);
    p->AddSeg(ddi::PathSeg{false, {ddi::Pt(r.right, r.top), {}, {}}});
    p->AddSeg(ddi::PathSeg{false, {ddi::Pt(r.right, r.bottom), {}, {}}});
    p->AddSeg(ddi::PathSeg{false, {ddi::Pt(r.left, r.bottom), {}, {}}});
  }
  p->Refresh();
  ddi::PathRegistry().Add(p);
  return &p->po;
}

WINBASEAPI ULONG EngPlatLivePaths() {
  // Builders are counted too; tests compare before and after.
  return static_cast<ULONG>(ddi::PathRegistry().Size());
}
