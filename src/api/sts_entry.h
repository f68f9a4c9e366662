// The entry-list editor of the status interface: a small command
// dispatcher over the chapter list of a handle (and the colour profiles
// that share it), without the chapter page of the property sheet. The list
// itself, its merge, its stored form and its limits are the chapter
// module's; the editor only feeds them the caller's records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/chapter_list.h"
#include "win/types.h"

struct DriverContext;

// Commands of StsEntryCommand.
inline constexpr int kStsEntryProfileCount = 0;
inline constexpr int kStsEntryProfileName = 1;
inline constexpr int kStsEntryAddPage = 2;
inline constexpr int kStsEntryDelete = 3;
inline constexpr int kStsEntryClear = 4;
inline constexpr int kStsEntryReadStored = 5;
inline constexpr int kStsEntryCompare = 6;

// The caller records, one per command, of 32-bit fields (and pointers).
struct StsEntryProfileCountRecord {
  int32_t count;  // out: registered colour profiles
};
// The name buffer holds kStsEntryProfileNameChars wide characters.
inline constexpr int kStsEntryProfileNameChars = 64;
struct StsEntryProfileNameRecord {
  int32_t index;  // in: profile index
  WCHAR* name;    // out: the profile's name, NUL-terminated (empty for an unknown index)
};
struct StsEntryAddRecord {
  int32_t page;      // in: first page
  int32_t end;       // in: 0 (ends the page list)
  int32_t lastPage;  // in: last page of a range, or 0
  int32_t result;    // out: 0 done, 1 refused
};
struct StsEntryDeleteRecord {
  int32_t index;   // in: entry to delete, from 0
  int32_t result;  // out: 0 done, 1 refused
};
struct StsEntryClearRecord {
  int32_t result;  // out: 0
};
struct StsEntryStoredRecord {
  int32_t entry;     // in: stored entry, from 0
  int32_t page;      // out
  int32_t kind;      // out
  int32_t tray;      // out
  int32_t print;     // out
  int32_t lastPage;  // out: a range's last page, else the page
};
struct StsEntryCompareRecord {
  const ChapterEntry* first;   // in: a list of the handle's list size
  const ChapterEntry* second;  // in: the same
  int32_t result;              // out: 0 equal, 1 different
};
static_assert(sizeof(StsEntryAddRecord) == 16 && offsetof(StsEntryAddRecord, result) == 12);
static_assert(sizeof(StsEntryDeleteRecord) == 8 && offsetof(StsEntryDeleteRecord, result) == 4);
static_assert(sizeof(StsEntryStoredRecord) == 24 && offsetof(StsEntryStoredRecord, lastPage) == 20);

// Runs command with its record of recordBytes: 1 when it ran, 0 for an
// unknown command, a null record or one smaller than the command's.
LONG StsEntryCommand(DriverContext* ctx, int command, void* record, size_t recordBytes);

// Adds the pages of a zero-ended list (each 1-30000) with the values of
// wdmChapterKind, wdmChapterTray and wdmChapterPrint; ranges, when given,
// holds each page's range text ("%d" or "%d-%d"). 0 done, 1 refused (the
// list as it was): overlapping ranges, a full list, too many distinct
// trays, a duplex chapter on a printed chapter's tray, a page out of range.
LONG StsEntryAdd(DriverContext* ctx, const int32_t* pages, const WCHAR (*ranges)[kChapterRangeChars]);
// Deletes the entry the handle's selection names: 0 done, 1 refused.
LONG StsEntryDelete(DriverContext* ctx);
// 0 when two lists (each of the handle's list size) hold the same entries
// (page, kind, tray, print, and a range's text) in the same number, else 1;
// 1 when either is missing.
LONG StsEntryCompare(DriverContext* ctx, const ChapterEntry* first, const ChapterEntry* second);
