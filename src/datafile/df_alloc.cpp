// Zero-filled allocation for the data-file compiler, with the failure hook
// the tests use and the arena of one parse (see df_alloc.h).
#include "datafile/df_alloc.h"

#include <cstdint>
#include <cstring>

#include "win/kernel.h"

namespace {
// Negative: no injected failures. Otherwise the number of allocations that
// still succeed.
long g_failAfter = -1;

// Every block carries a header that says where it came from, so that DfFree
// gives back a heap block and leaves an arena block to its arena. Sixteen
// bytes keep the payload as aligned as the heap's.
constexpr size_t kHeader = 16;
constexpr uint64_t kFromHeap = 0x48454150u;   // "HEAP"
constexpr uint64_t kFromArena = 0x4152454Eu;  // "AREN"

// The first chunk, and the most one chunk grows to; a block of more than a
// quarter of the current chunk size is taken from the heap on its own.
constexpr size_t kFirstChunk = 64 * 1024;
constexpr size_t kLargestChunk = 1024 * 1024;

struct Chunk {
  Chunk* previous;
  size_t size;  // bytes after this record
};

thread_local DfArena* t_current = nullptr;

void* FromHeap(size_t bytes) {
  auto* block = static_cast<BYTE*>(GlobalLock(GlobalAlloc(GPTR, kHeader + bytes)));
  if (!block) return nullptr;
  *reinterpret_cast<uint64_t*>(block) = kFromHeap;
  return block + kHeader;
}

}  // namespace

struct DfArena {
  Chunk* chunk;  // newest chunk, null before the first block
  size_t used;   // bytes of the newest chunk handed out
  size_t nextChunk;
};

DfArena* DfArenaCreate() {
  auto* arena = static_cast<DfArena*>(GlobalLock(GlobalAlloc(GPTR, sizeof(DfArena))));
  if (arena) arena->nextChunk = kFirstChunk;
  return arena;
}

void DfArenaFree(DfArena* arena) {
  if (!arena) return;
  if (t_current == arena) t_current = nullptr;
  for (Chunk* c = arena->chunk; c;) {
    Chunk* previous = c->previous;
    GlobalFree(reinterpret_cast<HGLOBAL>(c));
    c = previous;
  }
  GlobalFree(reinterpret_cast<HGLOBAL>(arena));
}

DfArena* DfArenaEnter(DfArena* arena) {
  DfArena* outer = t_current;
  t_current = arena;
  return outer;
}

void DfAllocFailAfter(long count) { g_failAfter = count; }

void* DfAlloc(size_t bytes) {
  if (g_failAfter == 0) return nullptr;
  if (g_failAfter > 0) --g_failAfter;
  if (!bytes) bytes = 1;
  DfArena* arena = t_current;
  if (!arena || bytes > arena->nextChunk / 4) return FromHeap(bytes);
  const size_t need = kHeader + ((bytes + kHeader - 1) & ~(kHeader - 1));
  if (!arena->chunk || arena->used + need > arena->chunk->size) {
    // Chunks come zero-filled and their bytes are handed out once, so every
    // block starts zeroed as the heap's do.
    const size_t size = arena->nextChunk;
    auto* chunk = static_cast<Chunk*>(GlobalLock(GlobalAlloc(GPTR, kHeader + size)));
    if (!chunk) return nullptr;
    chunk->previous = arena->chunk;
    chunk->size = size;
    arena->chunk = chunk;
    arena->used = 0;
    if (arena->nextChunk < kLargestChunk) arena->nextChunk *= 2;
  }
  BYTE* block = reinterpret_cast<BYTE*>(arena->chunk) + kHeader + arena->used;
  arena->used += need;
  *reinterpret_cast<uint64_t*>(block) = kFromArena;
  return block + kHeader;
}

void DfFree(void* block) {
  if (!block) return;
  BYTE* start = static_cast<BYTE*>(block) - kHeader;
  // An arena block goes with its arena.
  if (*reinterpret_cast<const uint64_t*>(start) == kFromHeap) GlobalFree(reinterpret_cast<HGLOBAL>(start));
}

char* DfStrDupN(const char* text, size_t length) {
  char* copy = static_cast<char*>(DfAlloc(length + 1));
  if (copy && length) memcpy(copy, text, length);
  return copy;
}

char* DfStrDup(const char* text) { return DfStrDupN(text, strlen(text)); }
