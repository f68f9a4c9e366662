// The chapter list of a context as every layer reads it: the packed
// ChapterEntry record (the status interface hands entries out in this same
// layout), the list's limits, and the list block in the WorkArea with its
// allocated size. The chapter module fills the list; the job header and the
// programming interfaces read it. Every walk over the list is bounded by the
// entries the block was made with, never by a limit read later.
#pragma once

#include <cstddef>

#include "settings/context.h"

#pragma pack(push, 1)
// One chapter: 2-byte page + 2-byte tray + 1-byte kind + 1-byte print +
// 16 wide characters of page-range text = 38 bytes.
struct ChapterEntry {
  SHORT page;         // first page of the chapter (1-30000); 0 = empty entry
  SHORT tray;         // stored value of wdmChapterTray
  BYTE kind;          // stored value of wdmChapterKind: 0 copy, 1 break, 2, 3 page range
  BYTE print;         // stored value of wdmChapterPrint: 0 off, 1 on, 2 duplex
  WCHAR range[16];    // kind 3 only: "%d" or "%d-%d"; else empty
};
#pragma pack(pop)
static_assert(sizeof(ChapterEntry) == 38, "chapter entries are 38 bytes, packed");
static_assert(offsetof(ChapterEntry, page) == 0);
static_assert(offsetof(ChapterEntry, tray) == 2);
static_assert(offsetof(ChapterEntry, kind) == 4);
static_assert(offsetof(ChapterEntry, print) == 5);
static_assert(offsetof(ChapterEntry, range) == 6);

// Characters of a page-range text.
constexpr int kChapterRangeChars = 16;
// Highest page number a chapter can start at.
constexpr int kChapterPageLimit = 30000;
// The page parser's array holds 511 values and a zero end, so the list's
// capacity (wdmChapterMax) stays below 512 whatever a printer's INI says.
constexpr int kChapterMaxLimit = 511;
// Eight use items (wdmChapterUseTray1..8) keep the distinct chapter trays.
constexpr int kChapterTrayLimit = 8;

// wdmChapterMax clamped to 0..kChapterMaxLimit.
int ChapterListCapacity(DriverContext* ctx);
// wdmChapterTrayMax clamped to 0..kChapterTrayLimit.
int ChapterListTrayMax(DriverContext* ctx);
// The context's list, made on first use with the capacity's entries plus
// the zero end, zero-filled; null without a work area or memory.
ChapterEntry* ChapterListEnsure(DriverContext* ctx);
// The entries the list block was made with (0 when it has none).
int ChapterListAllocated(DriverContext* ctx);
// Frees the list block (at context release).
void ChapterListFree(DriverContext* ctx);
