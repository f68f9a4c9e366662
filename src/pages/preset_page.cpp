// The presets module's page hook: the preset list's menu and buttons on the
// presets page, the maintenance page (move, delete, add from file, the
// name and comment of the selected preset) and the dialog that names a
// preset being stored. The list itself is kept by the module's window-free
// operations (modules/preset_module.h).
#include "modules/module_table.h"
#include "modules/preset_module.h"
#include "modules/summary_module.h"
#include "connect/bidi_query.h"
#include "pages/page_hook.h"
#include "pages/controls/control_classes.h"
#include "pages/pages.h"
#include "rules/control_rules.h"
#include "settings/build_constants.h"
#include "settings/context_services.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_strings.h"
#include "settings/sys_memory.h"
#include "settings/ui_services.h"
#include "storage/default_presets.h"
#include "storage/item_storage.h"
#include "storage/prn_names.h"
#include "storage/user_lists.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/menus.h"
#include "win/prsht.h"
#include "win/resources.h"

namespace {

constexpr WORD kPresetPage = 1001;
constexpr WORD kSaveDialog = 1032;
constexpr WORD kSettingsOpenPage = 4001;
constexpr WORD kOptionsPage = 1011;
constexpr WORD kPresetList = 2001;
constexpr WORD kMaintenanceButton = 2002;
// The buttons that open the maintenance page: the presets page's, and one
// beside the preset combo of each tab and master-print dialog.
constexpr WORD kMaintenanceButtons[] = {kMaintenanceButton, 2037, 2079, 2096, 2114, 2714, 2922, 3114};
constexpr WORD kChangeButton = 2003;
constexpr WORD kDefaultButton = 2034;
constexpr WORD kUtilityButton = 3010;
// The print-notification service of the system features.
constexpr uint16_t kFeaturePrintNotification = 1;
constexpr WORD kMenuChange = 20002;
constexpr WORD kMenuMaintenance = 20003;
constexpr WORD kPresetMenu = 20001;
constexpr WORD kSaveNameEdit = 2452;
constexpr WORD kNameEdit = 2145;
constexpr WORD kCommentEdit = 2146;
constexpr WORD kRefreshButton = 2141;
constexpr WORD kStatusText = 2148;
constexpr UINT kStringNameInUse = 564;
constexpr UINT kQuestionDelete = 10028;
constexpr DWORD kRefreshStoreNew = 0x10000000;
// The change buttons' intent for the nested edit sheet's store buttons
// (page_apply.cpp): store as a new preset, store over the current one; and
// the sheet's mark that its OK stores.
constexpr DWORD kRefreshWantStore = 0x80000000;
constexpr DWORD kRefreshWantStoreClose = 0x40000000;
constexpr DWORD kRefreshStoreSheet = 0x00800000;
constexpr WORD kChangeLayoutButton = 2004;
// The layout change button also has the nested sheet run the change of a
// control when it opens (its id in the low word): the margin dialog's
// shift-down edit.
constexpr DWORD kRefreshRunControl = 0x20000000;
constexpr WORD kLayoutChangeControl = 2605;
constexpr WORD kEditPage = 1003;

// The preset combos of the tabs: each lists the stored presets by name.
constexpr WORD kPresetCombos[] = {2036, 2078, 2095, 2109, 2713, 2921, 3112};

// The name edit that takes the focus back after a refused change, by page.
struct NameEdit {
  WORD page;
  WORD edit;
};
constexpr NameEdit kNameEdits[] = {{kSaveDialog, kSaveNameEdit}, {1042, 2733}, {4016, 2924}, {4030, 3113},
                                   {1002, 2388},  {1003, 2389},  {1004, 2390}, {1005, 2391}};

// A tab's preset name edit: the name of the current preset.
bool IsPresetNameEdit(const PageRecord* page, const ControlRecord* control) {
  return control != nullptr && control->controlId != 0 && control->controlId == PresetPageNameEditOf(page->pageId);
}

int Warn(DriverContext* ctx, HWND owner, UINT id, UINT buttons = MB_OK) {
  return MsgShowStyled(ctx, owner, id, MB_ICONWARNING, buttons);
}

LONG ShownPreset(DriverContext* ctx) { return ItemGetShownById(ctx, ItemId::zdmPresetNo); }

// The maintenance list's selection as a preset index (-1 none).
int Selected(DriverContext* ctx) {
  const LONG shown = ShownPreset(ctx);
  return shown >= kPresetShownFirst ? static_cast<int>(shown - kPresetShownFirst) : -1;
}

// Applies preset n and shows it selected in the page's list, the list's
// change run without storing.
void SelectPreset(DriverContext* ctx, PageRecord* page, WORD listId, int n) {
  PresetApply(ctx, n);
  ItemSetShownById(ctx, ItemId::zdmPresetNo, n + kPresetShownFirst);
  if (page->window != nullptr) {
    if (HWND list = GetDlgItem(page->window, listId)) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(n), 0);
  }
  if (ControlRecord* list = CtxFindControlById(ctx, page, listId)) {
    ItemSetControlShown(ctx, list, n + kPresetShownFirst);
    PageApplyControlChange(ctx, page, list, n + kPresetShownFirst, 0);
  }
}

// The selected row's name and comment into the edits' items.
void ShowEntryTexts(DriverContext* ctx, int row) {
  WCHAR key[kListKeyChars], text[kScratchChars];
  PresetFormatKey(key, row, 0);
  PresetPageReadEntryText(ctx, key, 1, text, kScratchChars);
  ItemSetControlString(ctx, kNameEdit, text);
  PresetPageReadEntryText(ctx, key, 2, text, kScratchChars);
  ItemSetControlString(ctx, kCommentEdit, text);
}

void AfterListChange(DriverContext* ctx, PageRecord* page, int row, int force) {
  PageRefreshPresetControls(ctx);
  SelectPreset(ctx, page, kPresetMaintenanceList, row);
  ShowEntryTexts(ctx, row);
  PageRefresh(ctx, page, force);
}

LONG OnMove(DriverContext* ctx, PageRecord* page, int step) {
  const int target = PresetPageMoveEntry(ctx, Selected(ctx), step);
  if (target >= 0) AfterListChange(ctx, page, target, 0);
  return 1;
}

LONG OnDelete(DriverContext* ctx, PageRecord* page, ControlRecord* button) {
  const int row = Selected(ctx);
  if (row <= 0) return 1;
  // The button's alert of the data file confirms; a model without one asks
  // here.
  const int confirmed = button != nullptr && button->uiRecord != 0
                            ? PageResolveConflict(ctx, page, button->uiRecord) == 1
                            : Warn(ctx, page->window, kQuestionDelete, MB_OKCANCEL) == IDOK;
  if (!confirmed) return 1;
  const int select = PresetPageDeleteEntry(ctx, row);
  if (select < 0) return 1;
  AfterListChange(ctx, page, select, 1);
  return 1;
}

LONG OnAddFromFile(DriverContext* ctx, PageRecord* page) {
  if (PresetGetCount(ctx) >= kPresetListLimit) return 1;
  if (PageOpenSubPage(ctx, 0, kSettingsOpenPage, page->window) <= 0) return 1;
  const int before = PresetGetCount(ctx);
  if (PresetPageAddFiles(ctx, PresetPageLastFilePath(ctx)) > 0) {
    const int last = PresetGetCount(ctx) - 1;
    if (last >= before) AfterListChange(ctx, page, last, 0);
  }
  PageRefresh(ctx, page, 0);
  return 1;
}

// The name or comment edit lost the focus: the class stores the text, and
// the selected preset (never the first) is written with it.
LONG OnEntryEdit(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) != EN_KILLFOCUS) return 0;
  CtlNotify(ctx, page, control, wParam, lParam);
  const int row = Selected(ctx);
  if (row <= 0) return 1;
  WCHAR name[kScratchChars] = {}, comment[kScratchChars] = {};
  ItemGetString(ctx, ItemFindById(ctx, ItemId::wdmPresetName), name, kScratchChars);
  ItemGetString(ctx, ItemFindById(ctx, ItemId::wdmPresetComment), comment, kScratchChars);
  if (name[0] == 0) {
    Warn(ctx, page->window, kPresetMsgNoName);
    if (HWND edit = GetDlgItem(page->window, kNameEdit)) SetFocus(edit);
    if (HWND list = GetDlgItem(page->window, kPresetMaintenanceList))
      SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    return 1;
  }
  PresetSave(ctx, row);
  PresetPageSetEntryTexts(ctx, row, name, comment);
  PageRefreshPresetControls(ctx);
  return 1;
}

// A tab's name edit lost the focus: the class stores the trimmed name, and
// the current preset is listed under it (as the maintenance page renames
// it), so that the sheet's OK keeps it; every preset control then shows
// it. An empty name is refused and the listed one shown again.
LONG OnTabNameEdit(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam) {
  CtlNotify(ctx, page, control, wParam, lParam);
  const int row = Selected(ctx);
  if (!PresetPageNameEditEnabled(ctx)) return 1;
  WCHAR key[kListKeyChars], name[kScratchChars] = {}, comment[kScratchChars] = {};
  PresetFormatKey(key, row, 0);
  ItemGetString(ctx, ItemFindById(ctx, ItemId::wdmPresetName), name, kScratchChars);
  if (name[0] == 0) {
    Warn(ctx, page->window, kPresetMsgNoName);
    PresetPageReadEntryText(ctx, key, 1, name, kScratchChars);
    ItemSetString(ctx, ItemFindById(ctx, ItemId::wdmPresetName), name);
    CtlShowValue(ctx, page, control);
    if (control->window != nullptr) SetFocus(control->window);
    return 1;
  }
  PresetPageReadEntryText(ctx, key, 2, comment, kScratchChars);
  PresetPageSetEntryTexts(ctx, row, name, comment);
  PageRefreshPresetControls(ctx);
  return 1;
}

// The device answers a refresh keeps: the shown value of every numeric
// device-configuration and custom-media item, as {item index, value} pairs
// ended by index -1.
struct SavedValue {
  LONG index;
  LONG value;
};

void DropSavedDeviceValues(DriverContext* ctx) {
  PageFrameState& pf = CtxWork(ctx)->pageFrame;
  if (pf.savedDeviceValues != nullptr) SysFree(pf.savedDeviceValues);
  pf.savedDeviceValues = nullptr;
}

bool IsKeptDeviceValue(DriverContext* ctx, const ItemRecord* rec) {
  return (StoreIsDeviceConfigItem(rec) || StoreIsCustomMediaItem(ctx, rec)) && ItemStringCapacity(rec) == 0;
}

void SaveDeviceValues(DriverContext* ctx) {
  DropSavedDeviceValues(ctx);
  int count = 0;
  for (int i = 0; i < ctx->items->count; ++i) {
    if (IsKeptDeviceValue(ctx, &ctx->items->records[i])) ++count;
  }
  auto* saved = static_cast<SavedValue*>(SysAllocZeroed(sizeof(SavedValue) * static_cast<size_t>(count + 1)));
  if (saved == nullptr) return;
  int n = 0;
  for (int i = 0; i < ctx->items->count && n < count; ++i) {
    const ItemRecord* rec = &ctx->items->records[i];
    if (IsKeptDeviceValue(ctx, rec)) saved[n++] = {i, ItemGetShown(ctx, rec)};
  }
  saved[n] = {-1, 0};
  CtxWork(ctx)->pageFrame.savedDeviceValues = saved;
}

// The device answers a refresh kept go back into their items (the presets
// applied since carry the values of their own files), and the controls
// that show trays and papers are set up again.
void RestoreDeviceValues(DriverContext* ctx) {
  auto* saved = static_cast<SavedValue*>(CtxWork(ctx)->pageFrame.savedDeviceValues);
  if (saved == nullptr) return;
  for (int n = 0; saved[n].index >= 0; ++n) {
    if (saved[n].index < ctx->items->count)
      ItemSetShown(ctx, &ctx->items->records[saved[n].index], saved[n].value);
  }
  DropSavedDeviceValues(ctx);
  PageRefreshSourceControls(ctx);
  PageRefreshOutputTrayControls(ctx);
  PageRefreshPaperControls(ctx);
}

// The refresh button: the printer is asked for its options, the list is
// rebuilt against the model's default presets, and a name two presets
// share is pointed out (the later one selected for renaming).
LONG OnRefresh(DriverContext* ctx, PageRecord* page) {
  BidiQueryWithWait(ctx, page->window);
  PageHideTip(ctx, page->window);
  SaveDeviceValues(ctx);
  PresetRefreshFromDefaults(ctx, 1);
  const int duplicate = PresetPageCheckDuplicate(ctx, page->window, -1);
  const int row = duplicate >= 0 ? duplicate : 0;
  PageRefreshPresetControls(ctx);
  if (PresetGetCount(ctx) > 0) SelectPreset(ctx, page, kPresetMaintenanceList, row);
  if (HWND edit = page->window ? GetDlgItem(page->window, kNameEdit) : nullptr) {
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
  }
  if (PresetGetCount(ctx) > 0) ShowEntryTexts(ctx, row);
  PageRefresh(ctx, page, 1);
  return 1;
}

LONG MaintenanceHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                     LPARAM lParam) {
  if (message == WM_INITDIALOG && control == nullptr) {
    DropSavedDeviceValues(ctx);
    return 0;
  }
  if (message == WM_PAINT && control != nullptr && control->controlId == kStatusText) {
    // The settings of the selected preset, built on every paint; the paint
    // goes on.
    SummaryBuildText(ctx, page, control);
    return 0;
  }
  if (message == kPresetMsgDuplicate && control == nullptr) {
    Warn(ctx, page->window, kPresetMsgNameUsed);
    if (HWND edit = GetDlgItem(page->window, kNameEdit)) SetFocus(edit);
    SelectPreset(ctx, page, kPresetMaintenanceList, static_cast<int>(wParam));
    PageRefresh(ctx, page, 0);
    return 1;
  }
  if (message != WM_COMMAND || control == nullptr) return 0;
  switch (control->controlId) {
    case kPresetMoveBackButton: return HIWORD(wParam) == BN_CLICKED ? OnMove(ctx, page, -1) : 0;
    case kPresetMoveNextButton: return HIWORD(wParam) == BN_CLICKED ? OnMove(ctx, page, 1) : 0;
    case kPresetDeleteButton: return HIWORD(wParam) == BN_CLICKED ? OnDelete(ctx, page, control) : 0;
    case kPresetAddFileButton: return HIWORD(wParam) == BN_CLICKED ? OnAddFromFile(ctx, page) : 0;
    case kRefreshButton: return HIWORD(wParam) == BN_CLICKED ? OnRefresh(ctx, page) : 0;
    case kNameEdit:
    case kCommentEdit: return OnEntryEdit(ctx, page, control, wParam, lParam);
    default: return 0;
  }
}

// The save dialog: its name is the current preset's, or the name a preset
// already has, shown after string 564; OK decides whether the name may be
// stored and which preset it writes.
LONG SaveDialogHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam) {
  if (control != nullptr) return 0;
  if (CtxGetRefreshFlags(ctx) & kRefreshStoreNew) {
    ItemSetShownById(ctx, ItemId::zdmPresetNo, kPresetShownNone);
    CtxClearRefreshFlags(ctx, kRefreshStoreNew);
  }
  if (message == WM_INITDIALOG) {
    // A name some preset already has is offered as a new one: string 564
    // in front of it.
    WCHAR name[kScratchChars] = {}, offered[kScratchChars] = {};
    ItemGetString(ctx, ItemFindById(ctx, ItemId::wdmPresetName), name, kScratchChars);
    if (name[0] != 0 && PresetPageFindByName(ctx, name, Selected(ctx)) >= 0) {
      ResLoadString(ctx, kStringNameInUse, offered, kScratchChars, 0);
      int n = 0;
      while (offered[n] != 0) ++n;
      for (int i = 0; name[i] != 0 && n < kScratchChars - 1; ++i) offered[n++] = name[i];
      offered[n] = 0;
      ItemSetString(ctx, ItemFindById(ctx, ItemId::wdmPresetName), offered);
    }
    return 0;
  }
  if (message != WM_COMMAND || LOWORD(wParam) != IDOK) return 0;
  WCHAR name[kScratchChars] = {};
  if (HWND edit = GetDlgItem(page->window, kSaveNameEdit)) GetWindowTextW(edit, name, kScratchChars);
  ItemSetString(ctx, ItemFindById(ctx, ItemId::wdmPresetName), name);
  ItemGetString(ctx, ItemFindById(ctx, ItemId::wdmPresetName), name, kScratchChars);
  LONG shown = ShownPreset(ctx);
  UINT answer = PresetSaveDialogCheck(ctx, name, &shown);
  if (answer == kPresetMsgOverwrite) answer = Warn(ctx, page->window, answer, MB_YESNO) == IDYES ? 0 : ~0u;
  else if (answer != 0) Warn(ctx, page->window, answer);
  if (answer != 0) {
    if (HWND edit = GetDlgItem(page->window, kSaveNameEdit)) SetFocus(edit);
    return 1;  // the dialog stays
  }
  ItemSetShownById(ctx, ItemId::zdmPresetNo, shown);
  return 0;
}

void ShowListMenu(DriverContext* ctx, PageRecord* page, ControlRecord* control, LPARAM lParam) {
  if (control->window == nullptr || !IsWindowEnabled(control->window)) return;
  // The row under the pointer is selected first, as a left click would.
  SendMessageW(control->window, WM_LBUTTONDOWN, MK_LBUTTON, lParam);
  SendMessageW(control->window, WM_LBUTTONUP, 0, lParam);
  HMENU menu = LoadMenuW(reinterpret_cast<HINSTANCE>(ResGetLangDll(ctx)), MAKEINTRESOURCEW(kPresetMenu));
  if (menu == nullptr) return;
  HMENU popup = GetSubMenu(menu, 0);
  auto disabled = [&](WORD id) {
    HWND w = GetDlgItem(page->window, id);
    return w == nullptr || !IsWindowEnabled(w);
  };
  if (popup != nullptr) {
    if (disabled(kMaintenanceButton)) EnableMenuItem(popup, 0, MF_BYPOSITION | MF_GRAYED);
    if (disabled(kChangeButton)) EnableMenuItem(popup, 1, MF_BYPOSITION | MF_GRAYED);
    POINT at{};
    GetCursorPos(&at);
    TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, page->window, nullptr);
  }
  DestroyMenu(menu);
}

// The change buttons: the edit tab opens as a nested sheet whose OK stores
// the settings as a preset (a new one, or over the current one when its file
// may be written); a preset the sheet added becomes the current one.
LONG OnChange(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
  const int count = PresetGetCount(ctx);
  const int current = Selected(ctx);
  const bool writable = current >= 0 && PresetIsWritable(ctx, current) != 0;
  DWORD flags = writable ? (count < kPresetListLimit ? kRefreshWantStore | kRefreshWantStoreClose : kRefreshWantStoreClose)
                         : kRefreshWantStore;
  if (control->controlId == kChangeLayoutButton) flags |= kRefreshRunControl | kLayoutChangeControl;
  CtxSetRefreshFlags(ctx, flags);
  if (ShownPreset(ctx) == kPresetShownNone) PageAfterValueChange(ctx, page, control->uiRecord, control->changeAction);
  const PageRecord* edit = CtxFindPageById(ctx, kEditPage);
  const INT_PTR answer =
      edit != nullptr ? PageOpenSubPage(ctx, static_cast<WORD>(edit->flags & 0x00F0), kEditPage, page->window) : 0;
  // Intent the sheet did not take (a cancelled sheet) is not left for the
  // main sheet's OK.
  CtxClearRefreshFlags(ctx, kRefreshWantStore | kRefreshWantStoreClose | kRefreshStoreSheet);
  if (control->controlId == kChangeLayoutButton && (CtxGetRefreshFlags(ctx) & kRefreshRunControl))
    CtxClearRefreshFlags(ctx, kRefreshRunControl | 0xFFFF);
  if (answer <= 0 || CtxWork(ctx)->pageFrame.accept == 0) {
    // Cancelled: the stamp shown is the stored one again, or none when it
    // is gone.
    const LONG stamp = static_cast<LONG>(ItemGetById(ctx, ItemId::zdmWmID));
    const LONG kind = static_cast<LONG>(ItemGetById(ctx, ItemId::zdmWmKind));
    if (ItemGetById(ctx, ItemId::zdmFuncSelectWaterMark) != 0 && stamp < ListGetStampCount(ctx)) {
      if (kind >= 1 && kind <= 3) ListLoadStamp(ctx, static_cast<int>(stamp));
    } else {
      ItemSetById(ctx, ItemId::zdmFuncSelectWaterMark, 0);
      ItemSetById(ctx, ItemId::zdmWmID, 0);
    }
  }
  // A preset the sheet stored is the current one (found by the store, so a
  // preset another process appended meanwhile is not taken for it).
  if (PresetGetCount(ctx) > count && Selected(ctx) >= 0) {
    PageRefreshPresetControls(ctx);
    SelectPreset(ctx, page, kPresetList, Selected(ctx));
  }
  PageRefresh(ctx, page, 1);
  if (control->window != nullptr) InvalidateRect(control->window, nullptr, TRUE);
  return 1;
}

bool IsPresetCombo(const ControlRecord* control) {
  for (WORD id : kPresetCombos) {
    if (control != nullptr && control->controlId == id) return true;
  }
  return false;
}

// A tab's preset combo, filled by the hook: an entry per stored preset that
// the combo's rule node offers, its text the preset's name and its data the
// value id; the current preset selected.
void FillPresetCombo(DriverContext* ctx, ControlRecord* control) {
  HWND combo = control->window;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  const LRESULT count = PresetGetCount(ctx);
  for (DWORD opt = control->uiRecord != 0 ? CtlFirstOption(ctx, control->uiRecord) : 0;
       opt != 0 && SendMessageW(combo, CB_GETCOUNT, 0, 0) < count; opt = CtxNextOption(ctx, control->uiRecord, opt)) {
    DWORD row = 0;
    const WORD value = CtxGetOptionValue(ctx, control->uiRecord, opt, &row);
    if (value == 0) break;
    if (value < kPresetShownFirst || value >= kPresetShownFirst + kPresetListLimit) continue;
    WCHAR key[kListKeyChars], name[kScratchChars];
    PresetFormatKey(key, value - kPresetShownFirst, 0);
    PresetPageReadEntryText(ctx, key, 1, name, kScratchChars);
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), value);
  }
  const LONG shown = ShownPreset(ctx);
  SendMessageW(combo, CB_SETCURSEL, shown >= kPresetShownFirst ? static_cast<WPARAM>(shown - kPresetShownFirst)
                                                               : static_cast<WPARAM>(-1), 0);
}

// A preset picked in a tab's combo is applied: the sheet shows its settings
// and the preset list shows it selected.
LONG OnPresetCombo(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
  const LRESULT at = SendMessageW(control->window, CB_GETCURSEL, 0, 0);
  if (at < 0 || at >= kPresetListLimit) return 1;
  const LONG value = static_cast<LONG>(SendMessageW(control->window, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  if (value < kPresetShownFirst || value == ShownPreset(ctx)) return 1;
  PresetCacheValues(ctx, nullptr, 3);
  PresetApply(ctx, static_cast<int>(value - kPresetShownFirst));
  ItemSetControlShown(ctx, control, value);
  if (ControlRecord* list = CtxFindControlById(ctx, nullptr, kPresetList))
    PageApplyControlChange(ctx, CtxFindPageById(ctx, kPresetPage), list, value, 0);
  PageRefreshPresetControls(ctx);
  PageRefresh(ctx, page, 1);
  if (page->window != nullptr) {
    if (HWND sheet = GetParent(page->window))
      SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
  }
  return 1;
}

bool IsMaintenanceButton(const ControlRecord* control) {
  for (WORD id : kMaintenanceButtons) {
    if (control != nullptr && control->controlId == id) return true;
  }
  return false;
}

// A maintenance button (of the presets page or of a tab or dialog beside
// its preset combo): the maintenance page opens on the current preset and
// leaves the one selected there current (the first when it is gone). The
// preset list of the presets page follows, wherever the button is.
LONG OnMaintenance(DriverContext* ctx, PageRecord* page) {
  PageRecord* presets = CtxFindPageById(ctx, kPresetPage);
  if (presets == nullptr) presets = page;
  int row = Selected(ctx);
  if (row >= 0) PresetApply(ctx, row);
  if (ControlRecord* list = CtxFindControlById(ctx, presets, kPresetList))
    PageApplyControlChange(ctx, presets, list, ShownPreset(ctx), 0);
  PageOpenSubPage(ctx, 0, kPresetMaintenancePage, page->window);
  RestoreDeviceValues(ctx);
  PageRefreshPresetControls(ctx);
  if (PresetGetCount(ctx) == 0) {
    // An empty list has no preset to apply: the settings stay the user's.
    ItemSetShownById(ctx, ItemId::zdmPresetNo, kPresetShownNone);
    PageRefresh(ctx, page, 1);
    return 1;
  }
  row = Selected(ctx);
  if (row < 0 || row >= PresetGetCount(ctx)) row = 0;
  SelectPreset(ctx, presets, kPresetList, row);
  PageRefreshPresetControls(ctx);
  PageRefresh(ctx, page, 1);
  return 1;
}

LONG PresetListPageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                        WPARAM wParam, LPARAM lParam) {
  if (control == nullptr) {
    if (message != WM_COMMAND) return 0;
    switch (LOWORD(wParam)) {
      case kMenuChange:
        PostMessageW(page->window, WM_COMMAND, kChangeButton, 0);
        return 1;
      case kMenuMaintenance:
        PostMessageW(page->window, WM_COMMAND, kMaintenanceButton, 0);
        return 1;
      default: return 0;
    }
  }
  if (control->controlId == kPresetList) {
    if (message == WM_RBUTTONUP) {
      ShowListMenu(ctx, page, control, lParam);
      return 1;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == LBN_DBLCLK) {
      HWND change = GetDlgItem(page->window, kChangeButton);
      if (change != nullptr && IsWindowEnabled(change)) PostMessageW(page->window, WM_COMMAND, kChangeButton, 0);
      return 0;
    }
    return 0;
  }
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
  if (control->controlId == kChangeButton || control->controlId == kChangeLayoutButton) return OnChange(ctx, page, control);
  if (control->controlId == kUtilityButton) {
    // The utility page shows what the printer's notification service
    // offers now: it is asked before the button opens the page.
    if (SysIsFeatureOn(ctx, kFeaturePrintNotification)) SysQueryPrintNotification(ctx, 0);
    CtlNotify(ctx, page, control, wParam, lParam);
    return 1;
  }
  if (control->controlId == kDefaultButton) {
    SelectPreset(ctx, page, kPresetList, 0);
    PageRefreshPresetControls(ctx);
    PageRefresh(ctx, page, 0);
    return 1;
  }
  return 0;
}

}  // namespace

LONG PresetPageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                    LPARAM lParam, void*) {
  if (ctx == nullptr || page == nullptr) return 0;
  if (message == kPageMsgChangeRefused && control == nullptr) {
    for (const NameEdit& e : kNameEdits) {
      if (e.page != page->pageId) continue;
      if (HWND edit = page->window ? GetDlgItem(page->window, e.edit) : nullptr) SetFocus(edit);
      return 1;
    }
    return 0;
  }
  if (IsPresetCombo(control) && control->window != nullptr) {
    if (message == WM_INITDIALOG) {
      FillPresetCombo(ctx, control);
      return 1;
    }
    if (message == WM_COMMAND) return OnPresetCombo(ctx, page, control);
  }
  if (message == WM_COMMAND && IsMaintenanceButton(control)) {
    return HIWORD(wParam) == BN_CLICKED ? OnMaintenance(ctx, page) : 0;
  }
  if (message == WM_COMMAND && IsPresetNameEdit(page, control)) {
    if (HIWORD(wParam) != EN_KILLFOCUS) return 0;
    return OnTabNameEdit(ctx, page, control, wParam, lParam);
  }
  // The change the layout change button asked for runs once, on the first
  // message of the presets page or of the nested sheet's tab that comes
  // without a control; the control is searched in every page. (The stamp
  // buttons hand their dialogs the same flag with their own control.)
  const DWORD refresh = CtxGetRefreshFlags(ctx);
  if (control == nullptr && (refresh & kRefreshRunControl) && LOWORD(refresh) == kLayoutChangeControl &&
      (page->pageId == kPresetPage || page->pageId == kEditPage)) {
    CtxClearRefreshFlags(ctx, kRefreshRunControl | 0xFFFF);
    if (ControlRecord* run = CtxFindControlById(ctx, nullptr, LOWORD(refresh)))
      PageAfterValueChange(ctx, page, run->uiRecord, run->changeAction);
  }
  switch (page->pageId) {
    case kPresetPage: return PresetListPageHook(ctx, page, control, message, wParam, lParam);
    case kPresetMaintenancePage: return MaintenanceHook(ctx, page, control, message, wParam, lParam);
    case kSaveDialog: return SaveDialogHook(ctx, page, control, message, wParam);
    default: return 0;
  }
}

namespace {

// The frame of the refresh question (a dialog of the language library with
// OK and Cancel): the options page is a tab's page, without buttons of its
// own, so the frame holds it and its buttons answer the page.
constexpr WORD kQuestionFrame = 4101;
constexpr UINT kFrameMsgFit = WM_USER + 1;
constexpr int kFrameGap = 6;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The frame takes the page's size with a row for its buttons below it.
void FitQuestionFrame(HWND frame, HWND page) {
  HWND ok = GetDlgItem(frame, IDOK), cancel = GetDlgItem(frame, IDCANCEL);
  if (page == nullptr || ok == nullptr || cancel == nullptr) return;
  RECT pageRect, button, outer, client;
  GetWindowRect(page, &pageRect);
  GetWindowRect(ok, &button);
  GetWindowRect(frame, &outer);
  GetClientRect(frame, &client);
  const int buttons = 2 * Width(button) + 3 * kFrameGap;
  const int width = Width(pageRect) > buttons ? Width(pageRect) : buttons;
  const int height = Height(pageRect) + Height(button) + 2 * kFrameGap;
  SetWindowPos(page, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SetWindowPos(frame, nullptr, 0, 0, width + Width(outer) - Width(client), height + Height(outer) - Height(client),
               SWP_NOMOVE | SWP_NOZORDER);
  const int top = Height(pageRect) + kFrameGap;
  SetWindowPos(ok, nullptr, width - 2 * (Width(button) + kFrameGap), top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SetWindowPos(cancel, nullptr, width - Width(button) - kFrameGap, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

INT_PTR CALLBACK QuestionFrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(frame, DWLP_USER, lParam);
    return TRUE;
  }
  auto* ctx = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(frame, DWLP_USER));
  const PageRecord* page = ctx != nullptr ? CtxFindPageById(ctx, kOptionsPage) : nullptr;
  HWND pageWindow = page != nullptr ? page->window : nullptr;
  if (message == kFrameMsgFit) {
    // The modal loop of the page disabled its owner, which is the frame
    // that holds the page: the frame is the dialog the user answers.
    EnableWindow(frame, TRUE);
    FitQuestionFrame(frame, pageWindow);
    return TRUE;
  }
  WORD answer = 0;
  if (message == WM_CLOSE) answer = IDCANCEL;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) answer = LOWORD(wParam);
  if (answer == 0) return FALSE;
  if (pageWindow != nullptr)
    SendMessageW(pageWindow, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(frame, answer)));
  return TRUE;
}

}  // namespace

int PageAskPresetRefresh(DriverContext* ctx) {
  WorkArea* wa = ctx != nullptr ? CtxWork(ctx) : nullptr;
  if (wa == nullptr || CtxFindPageById(ctx, kOptionsPage) == nullptr) return 0;
  // The options page as a modal dialog: OK keeps what was set on it. The
  // sheet has no window yet; the question's frame holds the page, sized to
  // it once the page is made.
  HWND frame = CreateDialogParamW(reinterpret_cast<HINSTANCE>(ResGetLangDll(ctx)), MAKEINTRESOURCEW(kQuestionFrame),
                                  nullptr, QuestionFrameProc, reinterpret_cast<LPARAM>(ctx));
  if (frame == nullptr) return 0;
  ShowWindow(frame, SW_SHOW);
  PostMessageW(frame, kFrameMsgFit, 0, 0);
  wa->pageFrame.accept = 0;
  const INT_PTR answer = PageOpenSubPage(ctx, kPageSubPage, kOptionsPage, frame);
  DestroyWindow(frame);
  return answer != IDCANCEL && answer > 0 && wa->pageFrame.accept == 1 ? 1 : 0;
}
