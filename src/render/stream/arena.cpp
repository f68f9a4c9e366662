// Arena: a singly linked list of global-heap blocks, newest first. See
// arena.h; the output stream and the device record allocate from it.
#include "render/stream/arena.h"

#include <cstdint>

#include "win/kernel.h"

Arena* ArenaCreate() {
  auto* arena = reinterpret_cast<Arena*>(GlobalAlloc(GMEM_FIXED, sizeof(Arena)));
  if (arena) arena->head = nullptr;
  return arena;
}

void* ArenaAlloc(Arena* arena, size_t size) {
  if (!arena || size > SIZE_MAX - sizeof(ArenaBlock)) return nullptr;
  auto* block = reinterpret_cast<ArenaBlock*>(GlobalAlloc(GMEM_FIXED, sizeof(ArenaBlock) + size));
  if (!block) return nullptr;
  block->next = arena->head;
  arena->head = block;
  return block + 1;
}

void ArenaFree(Arena* arena, void* p) {
  if (!arena || !p) return;
  // Walk with a pointer to the link that points at the current block, so the
  // head and an inner block are unlinked the same way.
  for (ArenaBlock** link = &arena->head; *link; link = &(*link)->next) {
    if (static_cast<void*>(*link + 1) == p) {
      ArenaBlock* block = *link;
      *link = block->next;
      GlobalFree(reinterpret_cast<HGLOBAL>(block));
      return;
    }
  }
}

void ArenaFreeAll(Arena* arena) {
  if (!arena) return;
  ArenaBlock* block = arena->head;
  while (block) {
    ArenaBlock* next = block->next;
    GlobalFree(reinterpret_cast<HGLOBAL>(block));
    block = next;
  }
  GlobalFree(reinterpret_cast<HGLOBAL>(arena));
}
