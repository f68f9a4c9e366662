// Blocks the status interface hands to its callers by a 32-bit value: they
// are mapped below 4 GB, so the 32-bit value is the block's address.
#pragma once

#include <cstddef>
#include <cstdint>

// A zero-filled block below 4 GB, or null.
void* Api32Alloc(size_t bytes);
// Frees a block of Api32Alloc; false (and nothing done) for any other
// pointer, null included.
bool Api32Free(void* block);
// The blocks handed out and not yet freed.
size_t Api32LiveBlocks();
// Tests of the callers' clean-up: after `successes` more allocations every
// allocation fails, until called again with a negative count (none fails).
void Api32FailAfter(long successes);
// The 32-bit value a caller receives for a block.
inline uint32_t Api32Value(const void* block) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block));
}
