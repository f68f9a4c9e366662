// Feature modules as the engine sees them: the FeatureModule record, the
// per-context ModuleList, the three dispatchers with their stop rule
// (the first callback that answers non-zero ends the walk), the numbered
// ModuleEvents with their argument records, and the rule items that
// modules compute. The modules themselves are the pages area's
// (pages/module_table.h).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "settings/context.h"
#include "settings/page_records.h"

struct ItemRecord;

// Callbacks of a module; each returns non-zero when it handled the call.
typedef LONG (*ModCommandFn)(DriverContext* ctx, WORD command, void* priv);
typedef LONG (*ModPageHookFn)(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                              UINT message, WPARAM wParam, LPARAM lParam, void* priv);
typedef LONG (*ModEventFn)(DriverContext* ctx, LONG event, void* args, void* priv);

// The events an event callback acts on (answers, or does something and
// answers 0), as two words of bits for the codes 0-127: for every other
// code the callback answers 0 and does nothing, so a broadcast passes it
// by. The set names the callback it describes and holds for that callback
// only: a record whose fnEvent is another function (one put in its place
// on a live list) is offered every event.
struct ModuleEventSet {
  ModEventFn callback;
  uint64_t low;   // codes 0-63
  uint64_t high;  // codes 64-127

  constexpr bool Has(LONG event) const {
    if (event < 0 || event > 127) return false;
    const uint64_t word = event < 64 ? low : high;
    return ((word >> (event % 64)) & 1) != 0;
  }
  // True when a broadcast of the event need not call fn.
  constexpr bool Passes(ModEventFn fn, LONG event) const { return !Has(event) && fn == callback; }
};

// The set of the given codes (each 0-127) for a callback.
constexpr ModuleEventSet ModEventSetOf(ModEventFn callback, std::initializer_list<LONG> events) {
  ModuleEventSet set{callback, 0, 0};
  for (LONG e : events) {
    if (e < 64) set.low |= uint64_t{1} << e;
    else set.high |= uint64_t{1} << (e - 64);
  }
  return set;
}

// The messages of a page's controls a page hook acts on (answers, or does
// something and answers 0), as bits for the codes 0-0x3FF: for every other
// code of that range, sent with a control, the hook answers 0 and does
// nothing, so the dispatch passes it by. Messages without a control and
// codes from 0x400 up (the pages' own messages) are offered to every hook.
// As with the event sets, the set holds for the hook it names only: a
// record whose fnPageHook is another function is offered every message.
struct ModulePageMessageSet {
  static constexpr UINT kCodes = 0x400;
  ModPageHookFn hook;
  uint64_t words[kCodes / 64];

  // True when a dispatch of a control message below kCodes need not call
  // fn: the message's code is bit `bit` of words[word].
  constexpr bool Passes(ModPageHookFn fn, unsigned word, uint64_t bit) const {
    return fn == hook && (words[word] & bit) == 0;
  }
};

// The window system's codes of the control messages the page hooks act
// on, for the module table, which is no window code (pages/page_hook.cpp
// checks each against the window system's own).
namespace ModMsg {
constexpr UINT kSetFocus = 0x0007;
constexpr UINT kKillFocus = 0x0008;
constexpr UINT kPaint = 0x000F;
constexpr UINT kEraseBackground = 0x0014;
constexpr UINT kDrawItem = 0x002B;
constexpr UINT kNotify = 0x004E;
constexpr UINT kChar = 0x0102;
constexpr UINT kInitDialog = 0x0110;
constexpr UINT kCommand = 0x0111;
constexpr UINT kVScroll = 0x0115;
constexpr UINT kLButtonUp = 0x0202;
constexpr UINT kRButtonUp = 0x0205;
constexpr UINT kPaste = 0x0302;
}  // namespace ModMsg

// The set of the given control messages (each below 0x400) for a hook.
constexpr ModulePageMessageSet ModPageMessageSetOf(ModPageHookFn hook, std::initializer_list<UINT> messages) {
  ModulePageMessageSet set{hook, {}};
  for (UINT m : messages) set.words[m / 64] |= uint64_t{1} << (m % 64);
  return set;
}

// One module: private data size and data, then the three callbacks, the
// events its event callback acts on (a record without a set is offered
// every event) and the control messages its page hook acts on (likewise).
struct FeatureModule {
  LONG privateSize;  // 0 = no private data
  void* privateData; // per context, zero-filled
  ModCommandFn fnCommand;
  ModPageHookFn fnPageHook;
  ModEventFn fnEvent;
  ModuleEventSet events;
  const ModulePageMessageSet* pageMessages;  // null: no set
};

// The context's copy of the module table.
struct ModuleList {
  LONG count;
  FeatureModule* modules;
};

// Header that ModGetTable fills with the table's record count.
struct ModuleTableHeader {
  LONG count;
};

// ---------------------------------------------------------------------------
// Events. Codes 19, 20, 31 and 50 are not used. The sender sets every field
// of the argument record before the broadcast; "out" fields are written by
// the module that answers.

enum ModuleEventCode : LONG {
  kModEvLoaded = 1,
  kModEvUnloading = 2,
  kModEvControlEnable = 3,
  kModEvVetoItemSave = 4,
  kModEvVetoItemLoad = 5,
  kModEvVetoFileItem = 6,
  kModEvDrawValueImage = 7,
  kModEvTrayFlagKind = 8,
  kModEvSetChapterTray = 9,
  kModEvResetChapterTrays = 10,
  kModEvCheckChapterTrays = 11,
  kModEvLoadData = 12,
  kModEvRefreshData = 13,
  kModEvControlHiddenClick = 14,
  kModEvCopyUserLists = 15,
  kModEvValueText = 16,
  kModEvDeviceQuery = 17,
  kModEvItemsLoaded = 18,
  kModEvDeviceOptionQuery = 21,
  kModEvDeviceConfigDone = 22,
  kModEvItemsSaved = 23,
  kModEvSettingsFileDone = 24,
  kModEvPageCommand = 25,
  kModEvSnapshotPushed = 26,
  kModEvSnapshotRestored = 27,
  kModEvPageApplied = 28,
  kModEvDrawPreview = 29,
  kModEvResolutionList = 30,
  kModEvItemMergeValue = 32,
  kModEvBinList = 33,
  kModEvDialogCancelled = 34,
  kModEvDialogAccepted = 35,
  kModEvSettingsChanged = 36,
  kModEvJobSettingsReady = 37,
  kModEvEditGetValue = 38,
  kModEvEditSetValue = 39,
  kModEvEditGetValue2 = 40,
  kModEvEditSetConverted = 41,
  kModEvRecalculate = 42,
  kModEvScrollSetValue = 43,
  kModEvPaperToItems = 44,
  kModEvItemsToPaper = 45,
  kModEvControlRange = 46,
  kModEvValueChanged = 47,
  kModEvInstallDone = 48,
  kModEvInstallType = 49,
  kModEvEditInchUnit = 51,
  kModEvDevmodeApplied = 52,
  kModEvDependentsUpdated = 53,
  kModEvStandardPaperSmall = 54,
  kModEvEditSetConverted2 = 55,
  kModEvValueIcon = 56,
  kModEvDriverVersionText = 57,
  kModEvScrollReverse = 58,
  kModEvLockPresets = 59,
  kModEvLockQualitySets = 60,
  kModEvLockDefaultOn = 61,
  kModEvLockDefaultOff = 62,
  kModEvExportPresets = 63,
  kModEvExportQuality = 64,
  kModEvDeviceQueryPending = 65,
  kModEvControlEvaluated = 66,
  kModEvComboChanged = 67,
  kModEvIniModeItems = 68,
};

// 3: control state evaluation.
struct ModEvControlEnableArgs {
  ControlRecord* control;
  PageRecord* page;
  LONG handled;   // in 0, out
  LONG state;     // in: the control's stored greyed state, out
  DWORD uiRecord;  // the control's rule node (offset in the data image), 0 = none
};
// 4 and 5: one item of an INI-mode save or load.
struct ModEvVetoItemArgs {
  LONG mode;      // 2
  ItemRecord* item;
  LONG skip;      // in 0, out 1 = leave this item alone
};
// 68: the ids an INI-mode walk offers for the vetoes of 4 and 5. A module
// that vetoes every item outside a run of ids narrows the run to it, so the
// walk asks about the items inside only; the run is empty when first > last.
struct ModEvIniModeItemsArgs {
  WORD first;  // in 0, out
  WORD last;   // in 0xFFFF, out
};
// 6: one item of a settings-file transfer.
struct ModEvVetoFileItemArgs {
  ItemRecord* item;
  LONG skip;      // in 0, out 1
};
// 7: owner drawing of an image list.
struct ModEvDrawValueImageArgs {
  ControlRecord* control;
  LONG x;
  LONG y;
  LONG valueId;
  RECT* rect;
  LONG index;
};
// 8: tray flags of a device query.
struct ModEvTrayFlagKindArgs {
  DWORD trayFlags;
  LONG kind;      // 0-3
  LONG result;    // out
};
// 9: chapter tray of a device query.
struct ModEvSetChapterTrayArgs {
  DWORD flags;
  LONG tray;
  BYTE* flagByte;
};
// 12: ModLoadData.
struct ModEvLoadDataArgs {
  LONG answer;    // in 1, out
};
// 14: hidden click of a control.
struct ModEvControlHiddenClickArgs {
  PageRecord* page;
  ControlRecord* control;
};
// 15: install copy of user lists.
struct ModEvCopyUserListsArgs {
  const WCHAR* sourceIni;
  const WCHAR* destinationIni;
  LONG flag;      // 0 after the driver's own lists were copied, 1 when nothing was
};
// 16: text of a dynamic string.
struct ModEvValueTextArgs {
  LONG valueId;
  WCHAR* text;
};
// 17: device query value.
struct ModEvDeviceQueryArgs {
  LONG value;
  LONG result;    // out
};
// 18 and 23: end of an item load or save.
struct ModEvItemsDoneArgs {
  LONG region;
  LONG modeOrFlags;
};
// 21 and 65: device query results.
struct ModEvResultArgs {
  LONG result;    // out
};
// 24: end of a settings-file write.
struct ModEvSettingsFileDoneArgs {
  LONG flags;
  const WCHAR* path;
};
// 25: page command.
struct ModEvPageCommandArgs {
  PageRecord* page;
  ControlRecord* control;
  LONG command;
};
// 29: preview drawing.
struct ModEvDrawPreviewArgs {
  ControlRecord* control;
  RECT* rect;
  LONG flag;
};
// 30 and 33: list every value, also the disabled ones.
struct ModEvListAllArgs {
  LONG answer;    // in 0, out
};
// 32: print-quality merge of an input devmode. The item is 38
// (zdmDstResolutionW) with a dpi value, or 152 (zdmDstResolutionBoth) with a
// resolution id when the resolution is a numeric control; the sender writes
// the answer (for 152, the id's x dpi) to dmPrintQuality (item 14).
struct ModEvItemMergeValueArgs {
  BYTE* devmode;
  ItemRecord* item;
  LONG value;     // in: the input's dmPrintQuality, out
};
// 34 and 35: sub-dialog closed.
struct ModEvDialogClosedArgs {
  PageRecord* page;
};
// 38-41, 43, 55: numeric edit and scroll values.
struct ModEvControlValueArgs {
  ControlRecord* control;
  LONG value;
};
// 44: public-field merge of the custom size.
struct ModEvPaperToItemsArgs {
  BYTE* devmode;
};
// 45: paper geometry of a user paper size.
struct ModEvItemsToPaperArgs {
  BYTE* devmode;
  LONG handled;   // in 0, out
};
// 46: numeric range of a spin bar, sent by its control class; the maximum
// comes before the minimum. A module that answers sets handled to 1 and the
// range in display units.
struct ModEvControlRangeArgs {
  ControlRecord* control;
  LONG maximum;
  LONG minimum;
  LONG handled;
};
// 47: a control's value was stored: its page and its rule node (the
// feature's UI record, by its offset in the data image; 0 = none).
struct ModEvValueChangedArgs {
  PageRecord* page;
  DWORD uiRecord;
};
// 49: install type.
struct ModEvInstallTypeArgs {
  LONG installType;
  LONG answer;    // in 0, out; 1 = the sender registers the model
};
// 51: inch unit of an edit.
struct ModEvEditInchUnitArgs {
  ControlRecord* control;
  LONG flag;
};
// 52: input devmode merged.
struct ModEvDevmodeAppliedArgs {
  DWORD entryFlags;
};
// 54: ItemPickStandardPaper.
struct ModEvStandardPaperSmallArgs {
  LONG answer;    // out; 1 = A4 or Letter
};
// 56: list icon.
struct ModEvValueIconArgs {
  ControlRecord* control;
  LONG valueId;
  HICON icon;
};
// 57: driver version text.
struct ModEvDriverVersionTextArgs {
  WCHAR* buffer;
  LONG chars;     // 16
};
// 58: scroll direction.
struct ModEvScrollReverseArgs {
  ControlRecord* control;
  LONG reverse;
};
// 63 and 64: settings export.
struct ModEvExportArgs {
  const WCHAR* path;
};
// 66: control evaluated.
struct ModEvControlEvaluatedArgs {
  ControlRecord* control;
  ItemRecord* item;
};
// 67: combo changed.
struct ModEvComboChangedArgs {
  ControlRecord* control;
};

// ---------------------------------------------------------------------------
// What the engine asks of the module layer, filled once by the modules
// (modules/module_table.cpp). The engine reads it and never names a module.

struct ModuleServices {
  // The build's module table in dispatch order, and its record count.
  const FeatureModule* table;
  LONG count;
  // A rule item that a module computes (the colour module's 1292-1307, the
  // job-type module's 1404-1419); 0 for any other id.
  LONG (*judgeItem)(DriverContext* ctx, WORD id);
  // The edit limits in dots that a module sets for a control (the custom
  // paper's size fields): first the maximum, second the minimum; 0 when no
  // module limits the control.
  int (*controlLimits)(DriverContext* ctx, const ControlRecord* control, LONG* first,
                       LONG* second);
};
extern const ModuleServices kModuleServices;

// ---------------------------------------------------------------------------
// Operations.

// The module table in use; writes its record count into header.
const FeatureModule* ModGetTable(ModuleTableHeader* header);
// Replaces the module table for this library (a library with its own
// module set, or a test double); null goes back to the build's table.
void ModSetTable(const FeatureModule* table, LONG count);
// Builds the context's ModuleList and broadcasts event 1; an allocation
// failure leaves a list without modules.
void ModLoadAll(DriverContext* ctx);
// Broadcasts event 2 and frees the list.
void ModUnloadAll(DriverContext* ctx);
// Dispatchers: table order, the first non-zero answer stops the walk.
void ModSendCommand(DriverContext* ctx, WORD command);
LONG ModDispatchPageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                         UINT message, WPARAM wParam, LPARAM lParam);
void ModBroadcast(DriverContext* ctx, LONG event, void* args);
// The answer of event 12 (1 when no module answers).
LONG ModLoadData(DriverContext* ctx);
// Module-computed rule items: 1292-1307 colour, 1404-1419 job type, else 0.
LONG ModJudgeHook(DriverContext* ctx, WORD id);
