// Allocation for the data-file compiler: zero-filled global-heap blocks, as
// everywhere in the engine, behind one pair of functions so that tests can
// make the n-th allocation fail and check that a parse fails cleanly.
#pragma once

#include <cstddef>

// A zero-filled block of `bytes` (at least 1), or null when memory runs out
// (or an injected failure is due).
void* DfAlloc(size_t bytes);

// Frees a block from DfAlloc; null is allowed.
void DfFree(void* block);

// A new zero-terminated copy of the first `length` bytes of `text`, or null.
char* DfStrDupN(const char* text, size_t length);

// A new copy of a zero-terminated string, or null.
char* DfStrDup(const char* text);

// Test hook: after `count` more successful allocations every allocation
// fails until the hook is cleared with a negative count. Process-wide; the
// compiler runs under the driver mutex, and tests are single-threaded.
void DfAllocFailAfter(long count);
