// Copies and frees of the handle-valued font tables (font_tables.h).
#include "settings/item_ids.h"
#include "settings/font_tables.h"

#include <cstring>

#include "settings/context.h"
#include "settings/handle_table.h"
#include "win/kernel.h"

// Each row ties a count item to its handle item and entry size, the three values the functions
// below need to size, copy or free a table. The handles lead to zero-filled blocks through the
// handle table.
const FontTableKind kFontTableKinds[3] = {
    {ItemId::zdmDeviceFontNum, ItemId::zdmDeviceFont, sizeof(FontListEntry)},
    {ItemId::zdmOptionFontNum, ItemId::zdmOptionFont, sizeof(FontListEntry)},
    {ItemId::zdmFontTableNum, ItemId::zdmFontTable, sizeof(FontSubstEntry)},
};

DWORD FontTableAlloc(LONG count, DWORD entrySize) {
  if (count <= 0 || entrySize == 0) return 0;
  void* block = SysAllocZeroed(static_cast<SIZE_T>(count) * entrySize);
  if (block == nullptr) return 0;
  DWORD h = HandleTableAdd(block);
  // Without a handle nobody could reach the block again, so it is freed here.
  if (h == 0) SysFree(block);
  return h;
}

LONG FontTableEntries(DWORD handle, LONG count, DWORD entrySize) {
  void* block = HandleTableGet(handle);
  if (block == nullptr || count <= 0 || entrySize == 0) return 0;
  SIZE_T room = GlobalSize(static_cast<HGLOBAL>(block)) / entrySize;
  // A 680-byte block holds ten 68-byte entries, so a count of 12 yields 10.
  return static_cast<SIZE_T>(count) > room ? static_cast<LONG>(room) : count;
}

DWORD FontTableDup(DWORD handle, LONG count, DWORD entrySize) {
  void* src = HandleTableGet(handle);
  // Clamping first keeps the memcpy below within the source block.
  count = FontTableEntries(handle, count, entrySize);
  if (src == nullptr || count <= 0) return 0;
  DWORD h = FontTableAlloc(count, entrySize);
  if (h != 0) std::memcpy(HandleTableGet(h), src, static_cast<size_t>(count) * entrySize);
  return h;
}

void FontTableFree(DWORD handle) { SysFree(HandleTableRemove(handle)); }
