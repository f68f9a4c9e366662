// The heap of a command that touches a machine, on large pages: see
// large_pages.h.
#include "large_pages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace zemacli {

namespace {
// The size of a large page on x86-64, and the heap made ready: the most a
// command's settings, sheets and window stores take at once (a sheet's
// window store alone is near 2 MB), in whole large pages.
constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
constexpr size_t kWorkingHeap = 12 * kLargePage;
// Blocks up to this size come from the heap, not from mappings of their
// own: a mapping made for one block is met page by page again.
constexpr int kOwnMappingFrom = 32 << 20;
// The two blocks kept for good (below), held where a leak checker sees them.
void* g_kept[2];
}  // namespace

void HeapOnLargePages() {
  // The heap is kept when blocks are freed (given back, it would be met
  // page by page again), and blocks a window store's size come from it.
  if (!mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom) || !mallopt(M_TRIM_THRESHOLD, 2 * kOwnMappingFrom)) return;
  // A large page covers an aligned 2 MB of the heap, and only where no
  // page of those 2 MB was touched before the advice. The heap's free end
  // is moved to 16 bytes short of such a boundary by two blocks kept for
  // good (never touched, so they cost no memory): the blocks the command
  // asks for first then start on the boundary, their 16-byte headers
  // before it. The first kept block, of a size no freed block has in a
  // fresh process, comes from the free end and shows where it is (a block
  // of n bytes takes n + 16 with its header); the second takes the heap up
  // to the boundary.
  constexpr size_t kProbe = 256 << 10, kHeader = 16;
  g_kept[0] = malloc(kProbe);
  const uintptr_t probe = reinterpret_cast<uintptr_t>(g_kept[0]);
  if (!probe) return;
  const uintptr_t freeEnd = probe + kProbe;
  const uintptr_t aligned = (freeEnd + 4 * kHeader + kLargePage - 1) & ~(kLargePage - 1);
  if (!(g_kept[1] = malloc(aligned - kHeader - freeEnd - 8))) return;
  // The working heap: a block as large, taken and given back, leaves the
  // heap that much larger, and the whole large pages in it are advised.
  // Only a heap that grew by the block (the system allocator's heap, not a
  // sanitizer's) is advised.
  void* const start = sbrk(0);
  void* const block = malloc(kWorkingHeap);
  void* const end = sbrk(0);
  const bool grew = block && start != reinterpret_cast<void*>(-1) && end != reinterpret_cast<void*>(-1) &&
                    reinterpret_cast<uintptr_t>(end) >= reinterpret_cast<uintptr_t>(start) + kWorkingHeap / 2;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t to = reinterpret_cast<uintptr_t>(end) & ~(kLargePage - 1);
  if (grew && to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  free(block);
}

}  // namespace zemacli
