// Per-process table of 32-bit handles for pointers that must live in 32-bit
// places: the pointer-valued setting items (the font tables) are 4-byte
// fields of the settings buffer, and a 64-bit address does not fit there.
// Code that stores such a pointer stores HandleTableAdd(p) and reads it back
// with HandleTableGet(h). Part of the settings engine; each library has its
// own table.
#pragma once

#include "win/types.h"

// Registers a pointer and returns its handle; 0 for a null pointer or when
// the table is full (2^24 live handles). The same pointer registered twice
// gets two handles.
DWORD HandleTableAdd(void* pointer);

// The pointer of a live handle; null for 0, an unknown or a released handle.
void* HandleTableGet(DWORD handle);

// Releases a handle and returns the pointer it named (the caller frees it);
// null when the handle was not live. The slot is reused with a new
// generation, or retired once its generations are used up, so a stale copy
// of the handle resolves to null for ever.
void* HandleTableRemove(DWORD handle);

// Number of live handles (tests use it to prove that nothing leaks).
DWORD HandleTableCount();

// At library detach, after every context is destroyed: gives back the
// table's memory. Handles still live then are forgotten and resolve to
// null; numbering starts again.
void HandleTableFree();
