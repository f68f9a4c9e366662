// Clip regions of the stand-in graphics engine: a list of rectangles behind
// a CLIPOBJ, its complexity and uniqueness, and the rectangle enumeration a
// driver walks in batches (CLIPOBJ_cEnumStart/bEnum).
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>

#include "ddi/ddi_internal.h"

namespace ddi {

namespace {
// iUniq values come from one process counter so two regions never share one
// by accident; 0 is never handed out (it means "do not cache").
std::atomic<ULONG> g_uniq{0};
ULONG NextUniq() {
  ULONG u = ++g_uniq;
  return u ? u : ++g_uniq;
}
}  // namespace

Registry& RegionRegistry() {
  static Registry r;
  return r;
}

Region::Impl* RegionOf(CLIPOBJ* pco) {
  if (!RegionRegistry().Has(pco)) return nullptr;
  return reinterpret_cast<Region::Impl*>(pco);
}

void Region::Impl::Refresh() {
  RECTL b{0, 0, 0, 0};
  if (!rects.empty()) {
    b = rects[0];
    for (const RECTL& r : rects) {
      b.left = std::min(b.left, r.left);
      b.top = std::min(b.top, r.top);
      b.right = std::max(b.right, r.right);
      b.bottom = std::max(b.bottom, r.bottom);
    }
  }
  co.rclBounds = b;
  if (trivial) {
    co.iDComplexity = DC_TRIVIAL;
    co.iFComplexity = FC_RECT;
  } else if (rects.size() == 1) {
    co.iDComplexity = DC_RECT;
    co.iFComplexity = FC_RECT;
  } else {
    co.iDComplexity = DC_COMPLEX;
    co.iFComplexity = rects.size() <= 4 ? FC_RECT4 : FC_COMPLEX;
  }
  if (forced != 0xFF) co.iDComplexity = forced;
  co.iMode = TC_RECTANGLES;
  co.iUniq = trivial ? 0 : uniq;
}

Region::Region() : impl_(new Impl) {
  impl_->Refresh();
  RegionRegistry().Add(impl_);
}

Region::~Region() {
  RegionRegistry().Remove(impl_);
  delete impl_;
}

void Region::Reset() {
  impl_->co = CLIPOBJ{};
  impl_->rects.clear();
  impl_->trivial = true;
  impl_->empty = false;
  impl_->forced = 0xFF;
  impl_->uniq = 0;
  impl_->batch_limit = 0;
  impl_->order.clear();
  impl_->next = 0;
  impl_->Refresh();
}

void Region::SetTrivial() {
  impl_->rects.clear();
  impl_->trivial = true;
  impl_->empty = false;
  impl_->uniq = 0;
  impl_->Refresh();
}

void Region::SetRects(std::span<const RECTL> rects) {
  impl_->rects.clear();
  for (const RECTL& r : rects) {
    RECTL n = Normalize(r);
    if (!ddi::IsEmpty(n)) impl_->rects.push_back(n);
  }
  impl_->trivial = impl_->rects.empty();
  impl_->empty = false;
  impl_->uniq = impl_->trivial ? 0 : NextUniq();
  impl_->Refresh();
}

void Region::SetComplexity(BYTE dc) {
  impl_->forced = dc;
  impl_->Refresh();
}

void Region::SetUniq(ULONG uniq) {
  impl_->uniq = uniq;
  impl_->co.iUniq = uniq;
}

void Region::SetBatchLimit(ULONG rects) { impl_->batch_limit = rects; }

void Region::Intersect(const RECTL& r) {
  const RECTL n = Normalize(r);
  // In place: the pieces left are written over the rectangles they came from.
  std::vector<RECTL>& rects = impl_->rects;
  if (impl_->trivial) {
    rects.clear();
    if (!ddi::IsEmpty(n)) rects.push_back(n);
  } else {
    size_t kept = 0;
    for (const RECTL& x : rects) {
      RECTL c = ddi::Intersect(x, n);
      if (!ddi::IsEmpty(c)) rects[kept++] = c;
    }
    rects.resize(kept);
  }
  bool was_trivial = impl_->trivial;
  impl_->trivial = false;
  impl_->empty = impl_->rects.empty();
  if (!was_trivial || impl_->uniq == 0) impl_->uniq = NextUniq();
  impl_->Refresh();
}

void Region::Offset(LONG dx, LONG dy) {
  for (RECTL& r : impl_->rects) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
  if (!impl_->trivial) impl_->uniq = NextUniq();
  impl_->Refresh();
}

CLIPOBJ* Region::Get() { return &impl_->co; }
const std::vector<RECTL>& Region::Rects() const { return impl_->rects; }
bool Region::IsTrivial() const { return impl_->trivial; }
bool Region::IsEmpty() const { return impl_->empty; }

}  // namespace ddi

WINBASEAPI ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection,
                                    ULONG cLimit) {
  ddi::Region::Impl* rg = ddi::RegionOf(pco);
  if (!rg) return 0;
  rg->order.clear();
  rg->next = 0;
  if (iType != CT_RECTANGLES) return 0;
  if (!rg->trivial && !rg->empty) rg->order = rg->rects;
  // Rectangles come in the asked order: rows first, then within a row.
  auto by = [iDirection](const RECTL& a, const RECTL& b) {
    bool down = iDirection == CD_RIGHTDOWN || iDirection == CD_LEFTDOWN;
    bool right = iDirection == CD_RIGHTDOWN || iDirection == CD_RIGHTUP;
    if (a.top != b.top) return down ? a.top < b.top : a.top > b.top;
    return right ? a.left < b.left : a.left > b.left;
  };
  if (iDirection != CD_ANY) std::stable_sort(rg->order.begin(), rg->order.end(), by);
  ULONG n = static_cast<ULONG>(rg->order.size());
  if (cLimit != 0 && n > cLimit) return 0xFFFFFFFF;
  return n;
}

WINBASEAPI BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
  ddi::Region::Impl* rg = ddi::RegionOf(pco);
  if (!pul || cj < sizeof(ULONG)) return FALSE;
  auto* er = reinterpret_cast<ENUMRECTS*>(pul);
  er->c = 0;
  if (!rg) return FALSE;
  // The buffer is a count followed by rectangles: only whole rectangles fit.
  size_t room = (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
  if (rg->batch_limit) room = std::min<size_t>(room, rg->batch_limit);
  size_t left = rg->order.size() - rg->next;
  size_t n = std::min(room, left);
  // Written through bytes: arcl is declared with one element.
  auto* dst = reinterpret_cast<BYTE*>(pul) + offsetof(ENUMRECTS, arcl);
  if (n) memcpy(dst, &rg->order[rg->next], n * sizeof(RECTL));
  er->c = static_cast<ULONG>(n);
  rg->next += n;
  return rg->next < rg->order.size() ? TRUE : FALSE;
}
