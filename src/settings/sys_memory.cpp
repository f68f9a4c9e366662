// Zero-filled global-heap blocks (sys_memory.h).
#include "settings/sys_memory.h"

#include <cstring>

#include "win/kernel.h"

void* SysAllocZeroed(SIZE_T n) {
  void* p = GlobalAlloc(GMEM_ZEROINIT, n);
  if (p != nullptr) std::memset(p, 0, n);
  return p;
}

void SysFree(void* block) {
  if (block != nullptr) GlobalFree(static_cast<HGLOBAL>(block));
}
