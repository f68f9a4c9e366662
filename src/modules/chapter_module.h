// The chapters-and-covers module: its commands and events, its private data
// and the chapter list that the graphics library reads.
#pragma once

#include "settings/context.h"
#include "settings/modules.h"

// Private data of the chapters module: 4 bytes per context.
constexpr LONG kChapterPrivateSize = 4;

LONG ChapterPageCommand(DriverContext* ctx, WORD command, void* priv);
LONG ChapterPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);

// One entry of the chapter list that the graphics library reads.
struct ChapterEntry {
  SHORT page;        // page number
  WORD tray;         // a value of item 1003 wdmChapterTray
  BYTE kind;         // 0 chapter page, 3 insert range, others break
  BYTE print;        // 1 or 2 (copy)
  WCHAR range[16];   // "3-5" or "7"
};
// Entry n of the context's chapter list, or null.
const ChapterEntry* ChapterPageGetEntry(DriverContext* ctx, int n);
