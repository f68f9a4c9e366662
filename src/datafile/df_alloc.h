// Allocation for the data-file compiler: zero-filled global-heap blocks, as
// everywhere in the engine, behind one pair of functions so that tests can
// make the n-th allocation fail and check that a parse fails cleanly.
#pragma once

#include <cstddef>

// A zero-filled block of `bytes` (at least 1), or null when memory runs out
// (or an injected failure is due).
void* DfAlloc(size_t bytes);

// A zero-filled block of `bytes` from the heap even while an arena is
// current, which DfFree gives back at once: for tables that grow by
// doubling, whose outgrown copies would otherwise stay in the arena to its
// end. Null as DfAlloc's (the same failure hook counts it).
void* DfAllocOwn(size_t bytes);
// The same left uncleared, for a block whose every byte is written before
// it is read (the name tables' packed names).
void* DfAllocOwnUncleared(size_t bytes);

// Frees a block from DfAlloc or DfAllocOwn; null is allowed. A block taken from an arena
// stays until its arena is freed.
void DfFree(void* block);

// The arena of one parse: the many small records of a compilation are cut
// from a few large zero-filled chunks and given back all at once, where a
// block of its own each cost an allocation and a free. While an arena is
// current on a thread, DfAlloc on that thread takes blocks from it (very
// large ones still from the heap); DfFree of such a block does nothing.
struct DfArena;
// An empty arena, or null when memory runs out. `expected`: the bytes the
// work is expected to take (0 when unknown); its first chunk is sized to
// them, so that a parse whose size is known takes one chunk for most of its
// blocks instead of a chain of doubling ones, the last of them mostly idle.
DfArena* DfArenaCreate(size_t expected = 0);
// Frees the arena with every block it handed out; null is allowed. The
// arena stops being current if it was. Its chunks are kept (up to a bound)
// for the arenas of later parses, which take them before asking the heap.
void DfArenaFree(DfArena* arena);
// Gives the kept chunks back to the heap (library detach, tests counting
// blocks, and the image writer once its parse is freed, so that the image's
// block takes that memory). Any thread; arenas in use keep theirs.
void DfArenaReleaseSpares();

// A scratch block of at least `bytes` for work that writes every byte it
// reads (the image writer, the image check's marks): a kept chunk when one
// is large enough, else a new one; NOT zero-filled. *size gets its usable
// size. Null when memory runs out. Give it back with DfScratchGive (null is
// allowed), which keeps it for later work within the same bound as the
// arenas' chunks. *zeroed (may be null) says whether the block happens to
// be a new one, zero-filled, so that work that needs zeros clears only a
// kept one; without it a new block is not cleared either.
void* DfScratchTake(size_t bytes, size_t* size, bool* zeroed = nullptr);
void DfScratchGive(void* block);
// Frees a scratch block to the heap instead of keeping it (null is
// allowed): for a block taken new by work that no compile follows, so that
// the allocations after it reuse its pages.
void DfScratchFree(void* block);
// Whether any heap block (DfAllocOwn's, or one DfAlloc took from the heap)
// is given out and not yet freed, in the whole process. When none is, every
// block still given out lies in an arena.
bool DfHeapBlocksGiven();
// Makes `arena` (or none, for null) current on this thread; returns the
// one that was.
DfArena* DfArenaEnter(DfArena* arena);

// A new zero-terminated copy of the first `length` bytes of `text`, or null.
// Inside an arena it is packed against the block before it (text needs no
// alignment); free it as any block, with DfFree.
char* DfStrDupN(const char* text, size_t length);

// A new copy of a zero-terminated string, or null.
char* DfStrDup(const char* text);

// Test hook: after `count` more successful allocations every allocation
// fails until the hook is cleared with a negative count. Process-wide; the
// compiler runs under the driver mutex, and tests are single-threaded.
void DfAllocFailAfter(long count);
