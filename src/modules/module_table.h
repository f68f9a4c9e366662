// The ten feature modules of the sheets (presets, stamps, colour matching,
// custom paper, chapters and covers, installed options, font substitution,
// settings summary, settings lock, job type) as the engine calls them: the
// callbacks of the FeatureModuleTable in dispatch order, the rule items
// and limits they compute, and the lists they keep. Page hooks are window
// code: the interface library links their window forms, the other two
// libraries forms that answer 0.
#pragma once

#include "settings/context.h"
#include "settings/modules.h"

// Number of modules and the build's table, in dispatch order.
constexpr LONG kFeatureModuleCount = 10;
extern const FeatureModule kFeatureModuleTable[kFeatureModuleCount];
// Private data of the chapters module: 4 bytes.
constexpr LONG kChapterPrivateSize = 4;

// Callbacks that never handle anything.
LONG ModIgnoreCommand(DriverContext* ctx, WORD command, void* priv);
LONG ModIgnoreEvent(DriverContext* ctx, LONG event, void* args, void* priv);

// Commands.
LONG StampPageCommand(DriverContext* ctx, WORD command, void* priv);
LONG ColorPageCommand(DriverContext* ctx, WORD command, void* priv);
LONG PaperPageCommand(DriverContext* ctx, WORD command, void* priv);
LONG ChapterPageCommand(DriverContext* ctx, WORD command, void* priv);
LONG LockPageCommand(DriverContext* ctx, WORD command, void* priv);
LONG JobPageCommand(DriverContext* ctx, WORD command, void* priv);

// Page hooks (window forms in pages/win, non-window forms answer 0).
LONG PresetPageHook(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*);
LONG StampPageHook(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*);
LONG ColorPageHook(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*);
LONG PaperPageHook(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*);
LONG ChapterPageHook(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*);
LONG OptionPageHook(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*);
LONG FontPageHook(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*);
LONG SummaryPageHook(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*);
LONG LockPageHook(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*);
LONG JobPageHook(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*);

// Events.
LONG PresetPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);
LONG StampPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);
LONG ColorPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);
LONG PaperPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);
LONG ChapterPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);
LONG FontPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);
LONG LockPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);
LONG JobPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);

// 1 when the custom-paper module handles event 47 (the refresh of its
// page): the interface library only.
int PaperPageHandlesRefresh();

// Rule items 1292-1307 (colour) and 1404-1419 (job type); 0 for other ids.
LONG ColorPageJudgeHook(DriverContext* ctx, WORD id);
LONG JobPageJudgeHook(DriverContext* ctx, WORD id);

// Custom-size edit limits of the custom-paper pages 1017 and 1041 in dots:
// first the maximum, second the minimum. 0 for any other control.
int PaperPageGetControlLimits(DriverContext* ctx, const ControlRecord* control, LONG* first,
                              LONG* second);

// Preset list of the per-printer INI: append one preset, or empty the list.
int PresetAppendEntry(DriverContext* ctx, const WCHAR* path, const WCHAR* name,
                      const WCHAR* comment);
int PresetClearList(DriverContext* ctx);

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
