// Zero-filled allocation for the data-file compiler, with the failure hook
// the tests use and the arena of one parse (see df_alloc.h).
#include "datafile/df_alloc.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#include "plat/memory.h"
#include "win/kernel.h"

namespace {
// Negative: no injected failures. Otherwise the number of allocations that
// still succeed.
long g_failAfter = -1;

// A heap block starts with a header of sixteen bytes whose second half is
// kFromHeap, and the heap blocks given out are listed, so that DfFree gives
// back a heap block and leaves an arena block to its arena. An arena block
// has no header: the eight bytes before it are the end of the block before
// it (or padding), and only when they happen to read as kFromHeap does the
// list have to say which kind of block it is. Every payload is as aligned
// as the heap's (sixteen bytes). The many small blocks of a compile (names,
// option and rule records) would otherwise spend a fifth of the arena on
// headers.
constexpr size_t kHeader = 16;
constexpr size_t kMark = 8;
constexpr size_t kAlign = 16;
constexpr uint64_t kFromHeap = 0x48454150u;  // "HEAP"

// The heap blocks given out and not yet freed (their payloads): made with
// the first, and dropped by DfArenaReleaseSpares (library detach) once
// every one has been freed.
std::mutex g_heapLock;
std::unordered_set<const void*>* g_heapBlocks = nullptr;

// The first chunk, and the most one chunk grows to; a block of more than a
// quarter of the current chunk size is taken from the heap on its own.
constexpr size_t kFirstChunk = 64 * 1024;
constexpr size_t kLargestChunk = 1024 * 1024;

struct Chunk {
  Chunk* previous;
  size_t size;  // bytes after this record
};

thread_local DfArena* t_current = nullptr;

// Chunks of arenas already freed and scratch blocks given back, kept for
// the next compile: it then writes into memory the process already holds,
// where fresh chunks cost a page fault and a page of zeroes from the system
// for every 4 KB. Bounded, and given back whole by DfArenaReleaseSpares
// (library detach).
constexpr size_t kSpareLimit = 8 * 1024 * 1024;
std::mutex g_spareLock;
Chunk* g_spares = nullptr;  // chained through `previous`
size_t g_spareBytes = 0;

// The smallest kept chunk of at least `size` bytes, or null. A parse asks
// for the sizes the one before it freed, so each finds its match.
Chunk* TakeSpare(size_t size) {
  std::lock_guard<std::mutex> lock(g_spareLock);
  Chunk** best = nullptr;
  for (Chunk** link = &g_spares; *link; link = &(*link)->previous) {
    const size_t have = (*link)->size;
    if (have >= size && (!best || have < (*best)->size)) best = link;
    if (have == size) break;
  }
  if (!best) return nullptr;
  Chunk* c = *best;
  *best = c->previous;
  g_spareBytes -= c->size;
  return c;
}

// Keeps a chunk for later, or frees it past the bound. The caller holds the
// lock.
void KeepLocked(Chunk* c) {
  if (g_spareBytes + c->size <= kSpareLimit) {
    c->previous = g_spares;
    g_spares = c;
    g_spareBytes += c->size;
  } else {
    GlobalFree(reinterpret_cast<HGLOBAL>(c));
  }
}

void* FromHeap(size_t bytes, bool cleared = true) {
  const SIZE_T total = kHeader + bytes;
  auto* block = static_cast<BYTE*>(GlobalLock(cleared ? GlobalAlloc(GPTR, total) : PlatGlobalAllocUncleared(total)));
  if (!block) return nullptr;
  *reinterpret_cast<uint64_t*>(block + kHeader - kMark) = kFromHeap;
  try {
    std::lock_guard<std::mutex> lock(g_heapLock);
    if (!g_heapBlocks) g_heapBlocks = new std::unordered_set<const void*>;
    g_heapBlocks->insert(block + kHeader);
  } catch (const std::bad_alloc&) {
    GlobalFree(reinterpret_cast<HGLOBAL>(block));
    return nullptr;
  }
  return block + kHeader;
}

}  // namespace

struct DfArena {
  Chunk* chunk;  // newest chunk, null before the first block
  size_t used;   // bytes of the newest chunk handed out
  size_t nextChunk;
  bool dirty;    // the newest chunk is a kept one: blocks are zeroed as given
};

DfArena* DfArenaCreate(size_t expected) {
  auto* arena = static_cast<DfArena*>(GlobalLock(GlobalAlloc(GPTR, sizeof(DfArena))));
  if (!arena) return nullptr;
  // Whole pages, between the first chunk's size and the largest one's.
  expected = (expected + 4095) & ~size_t{4095};
  arena->nextChunk = expected < kFirstChunk ? kFirstChunk : expected > kLargestChunk ? kLargestChunk : expected;
  return arena;
}

void DfArenaFree(DfArena* arena) {
  if (!arena) return;
  if (t_current == arena) t_current = nullptr;
  std::lock_guard<std::mutex> lock(g_spareLock);
  for (Chunk* c = arena->chunk; c;) {
    Chunk* previous = c->previous;
    KeepLocked(c);
    c = previous;
  }
  GlobalFree(reinterpret_cast<HGLOBAL>(arena));
}

void* DfScratchTake(size_t bytes, size_t* size, bool* zeroed) {
  if (!bytes) bytes = 1;
  Chunk* c = TakeSpare(bytes);
  if (zeroed) *zeroed = c == nullptr;
  if (!c) {
    // A caller that asks whether the block came zeroed gets a cleared one,
    // so that it need not clear it itself; any other caller writes every
    // byte it reads, and a block cleared for it would be written twice.
    const SIZE_T total = kHeader + bytes;
    c = static_cast<Chunk*>(GlobalLock(zeroed ? GlobalAlloc(GPTR, total) : PlatGlobalAllocUncleared(total)));
    if (!c) return nullptr;
    c->size = bytes;
  }
  c->previous = nullptr;
  if (size) *size = c->size;
  return reinterpret_cast<BYTE*>(c) + kHeader;
}

void DfScratchGive(void* block) {
  if (!block) return;
  std::lock_guard<std::mutex> lock(g_spareLock);
  KeepLocked(reinterpret_cast<Chunk*>(static_cast<BYTE*>(block) - kHeader));
}

void DfScratchFree(void* block) {
  if (!block) return;
  GlobalFree(reinterpret_cast<HGLOBAL>(static_cast<BYTE*>(block) - kHeader));
}

void DfArenaReleaseSpares() {
  std::lock_guard<std::mutex> lock(g_spareLock);
  for (Chunk* c = g_spares; c;) {
    Chunk* previous = c->previous;
    GlobalFree(reinterpret_cast<HGLOBAL>(c));
    c = previous;
  }
  g_spares = nullptr;
  g_spareBytes = 0;
  std::lock_guard<std::mutex> heapLock(g_heapLock);
  if (g_heapBlocks && g_heapBlocks->empty()) {
    delete g_heapBlocks;
    g_heapBlocks = nullptr;
  }
}

bool DfHeapBlocksGiven() {
  std::lock_guard<std::mutex> lock(g_heapLock);
  return g_heapBlocks && !g_heapBlocks->empty();
}

DfArena* DfArenaEnter(DfArena* arena) {
  DfArena* outer = t_current;
  t_current = arena;
  return outer;
}

void DfAllocFailAfter(long count) { g_failAfter = count; }

namespace {

// A zero-filled block of `bytes` whose payload is a multiple of `align`
// (a power of two, at most kAlign) into the current arena's chunk, or from
// the heap as DfAlloc says.
void* Take(size_t bytes, size_t align) {
  if (g_failAfter == 0) return nullptr;
  if (g_failAfter > 0) --g_failAfter;
  if (!bytes) bytes = 1;
  DfArena* arena = t_current;
  if (!arena || bytes > arena->nextChunk / 4) return FromHeap(bytes);
  // The payload's offset in the newest chunk, aligned.
  auto payloadAt = [align](size_t used) { return (used + align - 1) & ~(align - 1); };
  if (!arena->chunk || payloadAt(arena->used) + bytes > arena->chunk->size) {
    // A new chunk comes zero-filled and its bytes are handed out once, so
    // every block starts zeroed as the heap's do; a kept chunk holds an
    // earlier parse's bytes, and each of its blocks is zeroed as it goes out
    // (while its lines are about to be written anyway).
    size_t size = arena->nextChunk;
    Chunk* chunk = TakeSpare(size);
    arena->dirty = chunk != nullptr;
    if (chunk) {
      size = chunk->size;
    } else {
      chunk = static_cast<Chunk*>(GlobalLock(GlobalAlloc(GPTR, kHeader + size)));
      if (!chunk) return nullptr;
      chunk->size = size;
    }
    chunk->previous = arena->chunk;
    arena->chunk = chunk;
    arena->used = 0;
    if (arena->nextChunk < kLargestChunk)
      arena->nextChunk = arena->nextChunk * 2 < kLargestChunk ? arena->nextChunk * 2 : kLargestChunk;
  }
  const size_t at = payloadAt(arena->used);
  BYTE* payload = reinterpret_cast<BYTE*>(arena->chunk) + kHeader + at;
  arena->used = at + bytes;
  // The block's bytes, as a new chunk's would be.
  if (arena->dirty) memset(payload, 0, bytes);
  return payload;
}

}  // namespace

void* DfAlloc(size_t bytes) { return Take(bytes, kAlign); }

namespace {

void* Own(size_t bytes, bool cleared) {
  if (g_failAfter == 0) return nullptr;
  if (g_failAfter > 0) --g_failAfter;
  return FromHeap(bytes ? bytes : 1, cleared);
}

}  // namespace

void* DfAllocOwn(size_t bytes) { return Own(bytes, true); }

void* DfAllocOwnUncleared(size_t bytes) { return Own(bytes, false); }

void DfFree(void* block) {
  if (!block) return;
  BYTE* payload = static_cast<BYTE*>(block);
  // An arena block goes with its arena.
  uint64_t mark;
  memcpy(&mark, payload - kMark, sizeof mark);
  if (mark != kFromHeap) return;
  {
    std::lock_guard<std::mutex> lock(g_heapLock);
    if (!g_heapBlocks || !g_heapBlocks->erase(payload)) return;
  }
  GlobalFree(reinterpret_cast<HGLOBAL>(payload - kHeader));
}

char* DfStrDupN(const char* text, size_t length) {
  // Text needs no alignment: the names and texts of a parse, some thousands
  // of a few dozen bytes each, lie packed in the arena instead of each
  // taking a multiple of sixteen bytes.
  char* copy = static_cast<char*>(Take(length + 1, 1));
  if (copy && length) memcpy(copy, text, length);
  return copy;
}

char* DfStrDup(const char* text) { return DfStrDupN(text, strlen(text)); }
