// Zero-filled allocation for the data-file compiler, with the failure hook
// the tests use (see df_alloc.h).
#include "datafile/df_alloc.h"

#include <cstring>

#include "win/kernel.h"

namespace {
// Negative: no injected failures. Otherwise the number of allocations that
// still succeed.
long g_failAfter = -1;
}  // namespace

void DfAllocFailAfter(long count) { g_failAfter = count; }

void* DfAlloc(size_t bytes) {
  if (g_failAfter == 0) return nullptr;
  if (g_failAfter > 0) --g_failAfter;
  return reinterpret_cast<void*>(GlobalAlloc(GPTR, bytes ? bytes : 1));
}

void DfFree(void* block) {
  if (block) GlobalFree(reinterpret_cast<HGLOBAL>(block));
}

char* DfStrDupN(const char* text, size_t length) {
  char* copy = static_cast<char*>(DfAlloc(length + 1));
  if (copy && length) memcpy(copy, text, length);
  return copy;
}

char* DfStrDup(const char* text) { return DfStrDupN(text, strlen(text)); }
