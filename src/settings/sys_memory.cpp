// Global-heap blocks of the engine (sys_memory.h).
#include "settings/sys_memory.h"

#include "plat/memory.h"
#include "win/kernel.h"

void* SysAllocZeroed(SIZE_T n) {
  // GMEM_ZEROINIT gives the block zero-filled already: clearing it again
  // would only touch (and so fault in) every page of a large block that
  // the allocator got zeroed from the system.
  return GlobalAlloc(GMEM_ZEROINIT, n);
}

void* SysAllocUncleared(SIZE_T n) { return PlatGlobalAllocUncleared(n); }

void SysFree(void* block) {
  if (block != nullptr) GlobalFree(static_cast<HGLOBAL>(block));
}
