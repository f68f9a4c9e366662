// Entry records of the three font tables that live as pointer-valued items
// of the device region (device fonts 10006/10007, option fonts 10008/10009,
// the font substitution table 10004/10005), and the helpers that copy and
// free such a table. The item holds a 32-bit handle (handle_table.h) of a
// zero-filled block of count entries; whoever holds the handle in a settings
// copy owns the block.
#pragma once

#include "win/types.h"

// Device or option font: 4-byte font id + 32 UTF-16 characters = 68 bytes.
struct FontListEntry {
  LONG fontId;
  WCHAR name[32];
};
static_assert(sizeof(FontListEntry) == 68, "FontListEntry is 68 bytes");

// Substitution row: TrueType face + device font, 32 UTF-16 characters each.
struct FontSubstEntry {
  WCHAR face[32];
  WCHAR device[32];
};
static_assert(sizeof(FontSubstEntry) == 128, "FontSubstEntry is 128 bytes");

// Item ids of the three tables: count item and handle item of each.

// One pointer-valued font table: its count item, its handle item and the
// size of one entry.
struct FontTableKind {
  WORD countItem;
  WORD listItem;
  DWORD entrySize;
};
// The three tables, in the order they are copied and freed.
extern const FontTableKind kFontTableKinds[3];

// Allocates a copy of count entries of the block behind handle and returns
// the copy's handle; 0 when count is not positive, the handle is dead or
// memory is short.
DWORD FontTableDup(DWORD handle, LONG count, DWORD entrySize);

// Entries the block behind handle really holds: min(count, block size /
// entrySize); 0 for a dead handle. Counts are items anyone may write, the
// block size is the allocation's, so readers go by this.
LONG FontTableEntries(DWORD handle, LONG count, DWORD entrySize);

// Releases a handle and frees its block; 0 or a dead handle does nothing.
void FontTableFree(DWORD handle);

// Allocates a zero-filled table of count entries and returns its handle
// (0 when count is not positive or memory is short).
DWORD FontTableAlloc(LONG count, DWORD entrySize);
