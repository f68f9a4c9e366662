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
// The 32-bit value a caller receives for a block.
inline uint32_t Api32Value(const void* block) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block));
}
