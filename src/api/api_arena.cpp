// Each block is its own anonymous mapping in the low 2 GB (MAP_32BIT, so
// that its address is also a positive 32-bit answer);
// the live blocks are remembered so that a free of a pointer the library
// did not hand out (a caller's mistake) is refused instead of unmapping
// someone else's memory.
#include "api/api_arena.h"

#include <sys/mman.h>

#include <mutex>
#include <unordered_map>

namespace {

std::mutex g_mu;
long g_failAfter = -1;  // allocations left before they fail; negative: none fails
std::unordered_map<void*, size_t>& Blocks() {
  static std::unordered_map<void*, size_t> blocks;
  return blocks;
}

}  // namespace

void* Api32Alloc(size_t bytes) {
  if (bytes == 0 || bytes > (size_t{1} << 30)) return nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (g_failAfter == 0) return nullptr;
    if (g_failAfter > 0) --g_failAfter;
  }
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  if (reinterpret_cast<uintptr_t>(p) + bytes > (uintptr_t{1} << 31)) {
    munmap(p, bytes);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_mu);
  Blocks()[p] = bytes;
  return p;
}

bool Api32Free(void* block) {
  if (!block) return false;
  size_t bytes = 0;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto it = Blocks().find(block);
    if (it == Blocks().end()) return false;
    bytes = it->second;
    Blocks().erase(it);
  }
  munmap(block, bytes);
  return true;
}

size_t Api32LiveBlocks() {
  std::lock_guard<std::mutex> lock(g_mu);
  return Blocks().size();
}

void Api32FailAfter(long successes) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_failAfter = successes < 0 ? -1 : successes;
}
