// The ten feature modules of the sheets (presets, stamps, colour matching,
// custom paper, chapters and covers, installed options, font substitution,
// settings summary, settings lock, job type) as the engine calls them: the
// FeatureModuleTable in dispatch order, the callbacks shared by the modules
// that handle nothing, and the page hooks. Each module's commands, events,
// rule items and lists are in its own file (preset_module.h ...
// job_module.h); the installed-options and settings-summary modules have a
// page only. Page hooks are window code: the interface library links their
// window forms, the other two libraries forms that answer 0.
#pragma once

#include "settings/context.h"
#include "settings/modules.h"

// Number of modules and the build's table, in dispatch order.
constexpr LONG kFeatureModuleCount = 10;
extern const FeatureModule kFeatureModuleTable[kFeatureModuleCount];

// Callbacks that never handle anything.
LONG ModIgnoreCommand(DriverContext* ctx, WORD command, void* priv);
LONG ModIgnoreEvent(DriverContext* ctx, LONG event, void* args, void* priv);
inline constexpr ModuleEventSet kIgnoredEvents = ModEventSetOf(ModIgnoreEvent, {});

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

// The messages of their pages' controls each hook acts on (the window
// forms; a non-window form acts on none).
inline constexpr ModulePageMessageSet kPresetPageMessages = ModPageMessageSetOf(
    PresetPageHook, {ModMsg::kInitDialog, ModMsg::kCommand, ModMsg::kPaint, ModMsg::kRButtonUp});
inline constexpr ModulePageMessageSet kStampPageMessages =
    ModPageMessageSetOf(StampPageHook, {ModMsg::kInitDialog, ModMsg::kCommand});
inline constexpr ModulePageMessageSet kColorPageMessages = ModPageMessageSetOf(
    ColorPageHook, {ModMsg::kInitDialog, ModMsg::kCommand, ModMsg::kDrawItem, ModMsg::kPaint});
inline constexpr ModulePageMessageSet kPaperPageMessages = ModPageMessageSetOf(
    PaperPageHook, {ModMsg::kInitDialog, ModMsg::kCommand, ModMsg::kDrawItem, ModMsg::kVScroll});
inline constexpr ModulePageMessageSet kChapterPageMessages = ModPageMessageSetOf(
    ChapterPageHook, {ModMsg::kInitDialog, ModMsg::kCommand, ModMsg::kDrawItem, ModMsg::kPaint});
inline constexpr ModulePageMessageSet kOptionPageMessages =
    ModPageMessageSetOf(OptionPageHook, {ModMsg::kInitDialog, ModMsg::kCommand, ModMsg::kDrawItem, ModMsg::kPaint,
                                         ModMsg::kNotify, ModMsg::kLButtonUp, ModMsg::kChar});
inline constexpr ModulePageMessageSet kFontPageMessages =
    ModPageMessageSetOf(FontPageHook, {ModMsg::kInitDialog, ModMsg::kCommand, ModMsg::kDrawItem});
inline constexpr ModulePageMessageSet kSummaryPageMessages = ModPageMessageSetOf(SummaryPageHook, {ModMsg::kPaint});
inline constexpr ModulePageMessageSet kLockPageMessages =
    ModPageMessageSetOf(LockPageHook, {ModMsg::kInitDialog, ModMsg::kCommand, ModMsg::kPaint});
// The configuration page's tray labels take their erase as well as their
// paint.
inline constexpr ModulePageMessageSet kJobPageMessages =
    ModPageMessageSetOf(JobPageHook, {ModMsg::kCommand, ModMsg::kPaint, ModMsg::kEraseBackground, ModMsg::kChar,
                                      ModMsg::kPaste, ModMsg::kSetFocus, ModMsg::kKillFocus});

// 1 when the custom-paper module handles event 47 (the refresh of its
// page): the interface library only.
int PaperPageHandlesRefresh();
