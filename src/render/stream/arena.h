// Arena: the graphics library's allocation list. Every per-device block comes
// from one arena, so that disabling a device is one list walk; the output
// stream keeps one of its own for the display-list chunks.
#pragma once

#include <cstddef>

#include "win/types.h"

// One block of the list: a link word in front of the caller's bytes.
struct ArenaBlock {
  ArenaBlock* next;  // the block allocated before this one, or null
};

// The arena itself is a head word holding the newest block (null when empty).
struct Arena {
  ArenaBlock* head;
};

// Allocates an empty arena from the global heap; null when out of memory.
Arena* ArenaCreate();

// Allocates size bytes (not zero-filled as far as callers may assume) and
// links the block at the head; null when out of memory or when size plus the
// link word would not fit a size_t.
void* ArenaAlloc(Arena* arena, size_t size);

// Unlinks and frees the block whose data address is p; a p that is not in the
// list (or null) is ignored.
void ArenaFree(Arena* arena, void* p);

// Frees every block and the arena itself; a null arena is ignored.
void ArenaFreeAll(Arena* arena);
