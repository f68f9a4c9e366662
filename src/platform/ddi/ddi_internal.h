// Engine-side state behind the graphics driver interface: every public
// object (PATHOBJ, CLIPOBJ, BRUSHOBJ, ...) is the first member of a private
// record here, so the *OBJ_* services reach their state from the pointer a
// driver hands back. Each live record is also entered in a registry, so a
// pointer the engine did not make is refused instead of being read past.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "plat/ddi_objects.h"
#include "win/ddi.h"

namespace ddi {

// A set of live object addresses, safe across threads. The address last
// confirmed live is kept beside the set, so the look-ups of a driver walking
// one object (a path enumerated batch by batch, the same clip and brush call
// after call) take no lock; it is only ever set under the lock to an address
// in the set, and cleared under the lock before that address leaves it, so a
// hit answers exactly what the set would.
class Registry {
 public:
  void Add(const void* p) {
    std::lock_guard<std::mutex> lock(mu_);
    live_.insert(p);
  }
  void Remove(const void* p) {
    std::lock_guard<std::mutex> lock(mu_);
    const void* expect = p;
    last_.compare_exchange_strong(expect, nullptr);
    live_.erase(p);
  }
  bool Has(const void* p) const {
    if (!p) return false;
    if (last_.load(std::memory_order_acquire) == p) return true;
    return HasLocked(p);
  }
  size_t Size() const {
    std::lock_guard<std::mutex> lock(mu_);
    return live_.size();
  }

 private:
  // The look-up under the lock, apart from the check of the last address so
  // that the check is small enough to inline at every call.
  __attribute__((noinline)) bool HasLocked(const void* p) const {
    std::lock_guard<std::mutex> lock(mu_);
    if (live_.count(p) == 0) return false;
    last_.store(p, std::memory_order_release);
    return true;
  }
  mutable std::mutex mu_;
  std::unordered_set<const void*> live_;
  mutable std::atomic<const void*> last_{nullptr};
};

Registry& PathRegistry();
Registry& RegionRegistry();
Registry& BrushRegistry();
Registry& XformRegistry();
Registry& XlateRegistry();
Registry& SurfaceRegistry();

struct PathSeg {
  bool bezier;
  POINTFIX p[3];  // a line uses p[0]
};

struct PathFigure {
  POINTFIX start;
  std::vector<PathSeg> segs;
  bool closed = false;
};

struct PathBatch {
  FLONG flags;
  std::vector<POINTFIX> pts;
};

// A figure of a path as the builder keeps it: its start point and the
// points of its segments (one for a line, three for a Bezier) lie one after
// the other in the path's one point list from first_pt on. Only a figure
// with a Bezier keeps its segments' kinds, count entries of the kind list
// from first_seg on; a figure of lines keeps none (all its segments are
// lines). A builder that is cleared and filled again reuses its room
// instead of allocating, and a figure of lines is already the batch a
// driver enumerates.
struct PathFigureRec {
  size_t first_pt;
  size_t first_seg;
  size_t count;
  bool closed;
  bool bezier;  // any of its segments is a Bezier; only then are its kinds kept
};

// A growable array of plain records for the path's own lists: appending
// writes straight into room made once, without the per-element capacity
// check and construction of a std::vector, and clearing keeps the room.
template <typename T>
class PodBuf {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  PodBuf() = default;
  PodBuf(const PodBuf&) = delete;
  PodBuf& operator=(const PodBuf&) = delete;
  ~PodBuf() { std::free(d_); }
  T* data() { return d_; }
  const T* data() const { return d_; }
  size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  T* begin() { return d_; }
  T* end() { return d_ + n_; }
  const T* begin() const { return d_; }
  const T* end() const { return d_ + n_; }
  T& operator[](size_t i) { return d_[i]; }
  const T& operator[](size_t i) const { return d_[i]; }
  T& back() { return d_[n_ - 1]; }
  void clear() { n_ = 0; }
  // k more records at the end, not yet written: the caller writes them all.
  T* Grow(size_t k) {
    if (cap_ - n_ < k) Room(n_ + k);
    T* at = d_ + n_;
    n_ += k;
    return at;
  }
  void push_back(const T& v) { *Grow(1) = v; }
  void Append(const T* p, size_t k) {
    if (k) std::memcpy(static_cast<void*>(Grow(k)), p, k * sizeof(T));
  }
  // Grows to k records, the new ones set to v (never shrinks).
  void GrowTo(size_t k, const T& v) {
    if (k <= n_) return;
    T* at = Grow(k - n_);
    for (T* e = d_ + n_; at < e; ++at) *at = v;
  }

 private:
  void Room(size_t want) {
    size_t cap = cap_ ? 2 * cap_ : 16;
    if (cap < want) cap = want;
    void* p = std::realloc(static_cast<void*>(d_), cap * sizeof(T));
    if (!p) throw std::bad_alloc();
    d_ = static_cast<T*>(p);
    cap_ = cap;
  }
  T* d_ = nullptr;
  size_t n_ = 0, cap_ = 0;
};

// Points per PATHOBJ_bEnum batch of a new path.
constexpr ULONG kDefaultPathBatch = 64;

// Hidden, unlike the builder it serves: the engine's own calls between its
// parts bind directly (and inline) rather than through the symbol table.
struct __attribute__((visibility("hidden"))) PathBuilder::Impl {
  PATHOBJ po{};  // first: what the driver sees
  PodBuf<PathFigureRec> figures;
  PodBuf<POINTFIX> pts;         // every figure's points, figure after figure
  PodBuf<BYTE> seg_bez;         // per segment of a figure with a Bezier: 1 for a Bezier, 0 for a line
  size_t segments = 0;          // segments of every figure, for po.cCurves
  bool any_bez = false;         // kept as segments come, for po.fl
  // Kept as figures come, so that whether every figure is a batch of its
  // own (see direct) is known without a walk of the figures: the most
  // segments of any figure, and how many figures have none.
  size_t fig_max = 0;
  size_t fig_empty = 0;
  bool open = false;        // the last figure takes more segments
  std::vector<PathBatch> raw;  // raw mode when not empty
  ULONG batch_limit = kDefaultPathBatch;
  bool engine_owned = false;   // made by CLIPOBJ_ppoGetPath; EngDeletePath frees it
  // Enumeration: the batches handed out, each a view of its points (in
  // batch_pts, or in raw's batches in raw mode). Both vectors keep their
  // room between enumerations, so enumerating again allocates nothing.
  // When every figure is one batch of its own points (lines only, fewer
  // than the batch limit: the common path) no batch list is made at all:
  // the figures themselves are handed out (direct).
  struct BatchView {
    FLONG flags;
    size_t first;           // index into batch_pts, or into pts when direct
    ULONG count;
    POINTFIX* pts;          // set once the batches are built
    bool direct = false;    // a whole figure of lines, handed out from pts
  };
  std::vector<BatchView> batches;
  std::vector<POINTFIX> batch_pts;
  bool built = false;       // BuildBatches ran since the last Clear
  bool direct = false;      // the figures are the batches (see above)
  size_t next = 0;
  ULONG enum_calls = 0;

  // Recomputes po.fl and po.cCurves. Figures are counted as the segments
  // come and their coordinates folded as asked; raw batches are walked.
  void Refresh() {
    if (!raw.empty()) return RefreshRaw();
    if (folded < pts.size()) Fold();
    po.cCurves = static_cast<ULONG>(segments);
    po.fl = (any_bez ? PO_BEZIERS : 0) | ((low_bits & 15) == 0 ? PO_ALL_INTEGERS : 0);
  }
  void RefreshRaw();
  void Clear();    // forgets every figure and batch, keeping the room
  // Makes the batches ready to hand out. The common path (lines only,
  // each figure with its start point in one batch, which is the figure's
  // own points) hands out its figures as they stand, with no batch list
  // made: known from what was counted as the figures came, without a walk.
  void BuildBatches() {
    built = true;
    direct = raw.empty() && figures.size() != 0 && !any_bez && fig_empty == 0 &&
             fig_max < (batch_limit ? batch_limit : 1);
    if (!direct) BuildBatchList();
  }
  void BuildBatchList();  // the batch list of any other path
  // The number of batches the enumeration hands out, and batch i of them.
  size_t BatchCount() const { return direct ? figures.size() : batches.size(); }
  void Batch(size_t i, PATHDATA* out) const;
  void AddFigure(POINTFIX start, bool closed);
  void AddSeg(const PathSeg& seg);
  void AddLines(const POINTFIX* p, size_t n);  // n line segments to the last figure
  // Bounds of the figures' points and of the raw batches' points. The
  // figures' bounds and the ORed coordinates are folded in lazily, from the
  // first point not yet seen, when asked for (Refresh, Bounds, Offset):
  // adding points is a copy, and a driver's bounds query is not a walk of
  // the whole path.
  struct Box {
    RECTFX r{0, 0, 0, 0};
    bool any = false;
    void Add(const POINTFIX& p) {
      if (!any) {
        r = RECTFX{p.x, p.y, p.x, p.y};
        any = true;
        return;
      }
      if (p.x < r.xLeft) r.xLeft = p.x;
      if (p.y < r.yTop) r.yTop = p.y;
      if (p.x > r.xRight) r.xRight = p.x;
      if (p.y > r.yBottom) r.yBottom = p.y;
    }
  };
  mutable Box fig_box;
  mutable FIX low_bits = 0;   // the figures' coordinates ORed, for PO_ALL_INTEGERS
  mutable size_t folded = 0;  // points of pts already in fig_box and low_bits
  Box raw_box;
  void Fold() const;  // folds pts[folded...] into fig_box and low_bits
  RECTFX Bounds() const;
};

// The impl behind a PATHOBJ the engine made or a builder owns; null when the
// pointer is not one of ours.
PathBuilder::Impl* PathOf(PATHOBJ* ppo);
// A figure list view of any of our paths (raw batches are decoded).
std::vector<PathFigure> PathFigures(PathBuilder::Impl* p);

struct Region::Impl {
  CLIPOBJ co{};
  std::vector<RECTL> rects;
  bool trivial = true;
  bool empty = false;  // an intersection removed everything
  BYTE forced = 0xFF;
  ULONG uniq = 0;
  ULONG batch_limit = 0;
  std::vector<RECTL> order;  // enumeration
  size_t next = 0;

  void Refresh();
};

Region::Impl* RegionOf(CLIPOBJ* pco);

struct Xlate::Impl {
  XLATEOBJ xo{};
  std::vector<ULONG> table;
};

Xlate::Impl* XlateOf(XLATEOBJ* pxlo);

enum class BrushKind { kSolid, kHatch, kPattern };

struct __attribute__((visibility("hidden"))) Brush::Impl {
  BRUSHOBJ bo{};
  BrushKind kind = BrushKind::kSolid;
  ULONG hatch = 0;
  HSURF hatch_bits = nullptr;   // the 8 x 8 one-bit hatch cell
  SURFOBJ* hatch_so = nullptr;
  std::unique_ptr<Xlate> hatch_xlate;  // {bg, fg}
  SURFOBJ* pattern = nullptr;
  XLATEOBJ* pattern_xlate = nullptr;
  SURFOBJ* target = nullptr;
  PFN_DrvRealizeBrush realizer = nullptr;
  std::vector<std::unique_ptr<uint8_t[]>> blocks;  // BRUSHOBJ_pvAllocRbrush
  void* last_block = nullptr;
  ULONG realize_calls = 0;

  void DropHatch();
};

Brush::Impl* BrushOf(BRUSHOBJ* pbo);

struct Xform::Impl {
  XFORMOBJ xo{};
  XFORML m{1, 0, 0, 1, 0, 0};
};

Xform::Impl* XformOf(XFORMOBJ* pxo);

struct Surface {
  SURFOBJ so{};  // first
  std::vector<uint8_t> own;  // the bits, unless the caller gave memory
  FLONG hooks = 0;
  bool banding = false;
  ULONG locks = 0;
};

Surface* SurfaceOf(HSURF h);
Surface* SurfaceOf(SURFOBJ* so);

// Bits per pixel of a BMF_* format, 0 when unknown.
ULONG FormatBits(ULONG iFormat);

// Appends a line to the engine's call log.
void LogCall(const std::string& line);

// Calls fn(rect) for each rectangle of pco inside bounds (the whole of
// bounds for a trivial or foreign clip).
template <typename Fn>
void ForEachClipRect(CLIPOBJ* pco, const RECTL& bounds, Fn fn);

// Colour of the brush at device pixel (x, y), as a raw value for a surface
// of format dstFormat.
ULONG BrushPixel(BRUSHOBJ* pbo, const POINTL* org, LONG x, LONG y, ULONG dstFormat);

// Converts a raw pixel of srcFormat into a raw pixel of dstFormat through
// pxlo (may be null).
ULONG ConvertPixel(ULONG raw, ULONG srcFormat, ULONG dstFormat, XLATEOBJ* pxlo);

// Applies ROP3 rop to pattern, source and destination values bit by bit.
ULONG Rop3(BYTE rop, ULONG p, ULONG s, ULONG d);

// Rectangle helpers.
inline RECTL Normalize(const RECTL& r) {
  return RECTL{r.left < r.right ? r.left : r.right, r.top < r.bottom ? r.top : r.bottom,
               r.left < r.right ? r.right : r.left, r.top < r.bottom ? r.bottom : r.top};
}
inline RECTL Intersect(const RECTL& a, const RECTL& b) {
  RECTL r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
          a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}
inline bool IsEmpty(const RECTL& r) { return r.right <= r.left || r.bottom <= r.top; }

template <typename Fn>
void ForEachClipRect(CLIPOBJ* pco, const RECTL& bounds, Fn fn) {
  Region::Impl* rg = RegionOf(pco);
  if (!rg) {  // none, or a clip object the engine did not make: trust its bounds
    RECTL c = (!pco || pco->iDComplexity == DC_TRIVIAL) ? bounds : Intersect(pco->rclBounds, bounds);
    if (!IsEmpty(c)) fn(c);
    return;
  }
  if (pco->iDComplexity == DC_TRIVIAL && !rg->empty) {
    if (!IsEmpty(bounds)) fn(bounds);
    return;
  }
  if (rg->empty) return;
  for (const RECTL& r : rg->rects) {
    RECTL c = Intersect(r, bounds);
    if (!IsEmpty(c)) fn(c);
  }
}

}  // namespace ddi
