// Zero-filled global-heap blocks, the allocation every engine buffer and
// every Sys* fetcher uses.
#pragma once

#include "win/types.h"

// A zero-filled global-heap block of n bytes, or null; free with SysFree.
void* SysAllocZeroed(SIZE_T n);
// An uncleared block of n bytes, or null, for a caller that writes every
// byte before it reads any; free with SysFree.
void* SysAllocUncleared(SIZE_T n);
// Frees a block of SysAllocZeroed or of the Sys* fetchers; null does nothing.
void SysFree(void* block);
