// How pages end: the sheet's commit on PSN_APPLY, the close of a modal
// dialog page, and the push buttons that store a preset.
#include "pages/pages.h"

#include <cstring>

#include "pages/page_hook.h"
#include "settings/item_predicates.h"
#include "settings/sys_printer.h"
#include "settings/build_constants.h"
#include "settings/env_flags.h"
#include "win/files.h"
#include "storage/settings_files.h"
#include "storage/stored_tables.h"
#include "ui/pictures.h"
#include "rules/control_rules.h"
#include "settings/item_ids.h"
#include "settings/item_values.h"
#include "settings/item_store.h"
#include "settings/modules.h"
#include "settings/res_strings.h"
#include "settings/ui_services.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"
#include "modules/preset_module.h"
#include "ui/sheet_commit.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/prsht.h"

namespace {

constexpr WORD kOverlayPage = 1037;
constexpr WORD kPresetPage = 1007;
constexpr WORD kOptionsPage = 1011;
constexpr WORD kFreeSizePage = 1017;
constexpr WORD kPicturePage = 1023;
constexpr WORD kFreeSizeInputPage = 1041;
constexpr WORD kPictureNameControl = 2341;
constexpr WORD kPresetListControl = 2139;
constexpr WORD kCloseCommand = 8;  // the close button of the preset maintenance dialog
constexpr WORD kSheetCommitCommand = 326;
constexpr unsigned kFeatureSettingsLock = 2;
constexpr LONG kPaperChangeAction = 1;
constexpr WORD kOverlayNameControl = 2586;
constexpr WORD kPresetNameControl = 2145;
constexpr LONG kPresetFirst = 119;
constexpr int kPresetLimit = 16;
constexpr DWORD kRefreshStoreSheet = 0x00800000;
constexpr DWORD kRefreshStoreNew = 0x10000000;
constexpr DWORD kRefreshWantStore = 0x80000000;
constexpr DWORD kRefreshWantStoreClose = 0x40000000;
constexpr UINT kStringStore = 372;
constexpr UINT kStringStoreClose = 373;
constexpr UINT kMessageFileNotUsable = 10043;
constexpr UINT kMessageNoName = 10031;
constexpr UINT kMessageNotWritable = 10024;
constexpr UINT kMessageTooMany = 10049;
constexpr UINT kMessageOverwriteOther = 10032;

void Warn(DriverContext* ctx, HWND owner, UINT stringId) {
  WCHAR text[kScratchChars] = {};
  ResLoadString(ctx, stringId, text, kScratchChars, 1);
  MessageBoxW(owner, text, PrnGetName(ctx), MB_OK | MB_ICONWARNING);
}

ControlRecord* FindControl(PageRecord* page, WORD id) {
  for (int i = 0; page->controls != nullptr && i < page->controlCount; ++i) {
    if (page->controls[i].controlId == id) return &page->controls[i];
  }
  return nullptr;
}

// The text a file-name control holds: its item's when the control is bound
// to one, else its window's.
void ControlText(DriverContext* ctx, HWND page, WORD id, WCHAR* out, int chars) {
  out[0] = 0;
  if (ItemGetControlString(ctx, id, out, chars) != nullptr && out[0] != 0) return;
  if (HWND w = GetDlgItem(page, id)) GetWindowTextW(w, out, chars);
}

// The page-specific steps of an accepted or cancelled modal page; FALSE
// keeps the dialog open, TRUE lets the close go on.
BOOL ClosePageSteps(DriverContext* ctx, HWND hwnd, PageRecord* page, WORD id, bool queried) {
  PageFrameState& pf = CtxWork(ctx)->pageFrame;
  ControlRecord* ok = FindControl(page, IDOK);
  const DWORD okNode = ok ? ok->uiRecord : 0;
  const LONG okAction = ok ? ok->changeAction : 0;
  switch (page->pageId) {
    case kFreeSizeInputPage:
      if (id == IDOK) PageAfterValueChange(ctx, page, okNode, okAction);
      return TRUE;
    case kFreeSizePage:
      if (id == IDOK) {
        PageAfterValueChange(ctx, page, okNode, okAction);
        ListSaveFreeSizes(ctx);
        PageRunChangeAction(ctx, kPaperChangeAction);
        PageRefreshPaperControls(ctx);
      } else {
        // The edits are dropped: the stored custom sizes come back.
        CtxClearRefreshFlags(ctx, kRefreshFreeSizesLoaded);
        ListLoadFreeSizes(ctx);
      }
      return TRUE;
    case kOptionsPage:
      if (id == IDOK || queried) {
        pf.accept = 1;
        PageRefreshSourceControls(ctx);
        PageRefreshOutputTrayControls(ctx);
      }
      return TRUE;
    case kPresetPage: {
      const int dup = PresetPageCheckDuplicate(ctx, hwnd, -1);
      if (dup < 0) return TRUE;
      // Two presets share a name: the later one is selected for renaming
      // and the dialog stays.
      if (HWND list = GetDlgItem(hwnd, kPresetListControl)) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(dup), 0);
      if (HWND edit = GetDlgItem(hwnd, kPresetNameControl)) {
        SetFocus(edit);
        SendMessageW(edit, EM_SETSEL, 0, -1);
      }
      PresetApply(ctx, dup);
      if (ControlRecord* list = FindControl(page, kPresetListControl)) {
        ItemSetControlShown(ctx, list, dup + kPresetFirst);
        PageApplyControlChange(ctx, page, list, dup + kPresetFirst, 0);
      }
      PageRefresh(ctx, page, 1);
      pf.accept = 0;
      return FALSE;
    }
    case kPicturePage: {
      if (id != IDOK) return TRUE;
      WCHAR name[kScratchChars] = {};
      ControlText(ctx, hwnd, kPictureNameControl, name, kScratchChars);
      HANDLE file = INVALID_HANDLE_VALUE;
      if (!ResOpenBmpFile(name, &file)) {
        Warn(ctx, hwnd, kMessageFileNotUsable);
        pf.accept = 0;
        return FALSE;
      }
      CloseHandle(file);
      return TRUE;
    }
    case kOverlayPage: {
      if (id != IDOK) return TRUE;
      WCHAR name[kScratchChars] = {};
      ControlText(ctx, hwnd, kOverlayNameControl, name, kScratchChars);
      int n = 0;
      while (name[n] != 0) ++n;
      if (!DlgFileExists(name) || n < 4 || !DlgHasPageExtension(page, name + n - 4)) {
        Warn(ctx, hwnd, kMessageFileNotUsable);
        pf.accept = 0;
        return FALSE;
      }
      return TRUE;
    }
    default: {
      ModEvPageCommandArgs args{page, FindControl(page, id), id};
      ModBroadcast(ctx, kModEvPageCommand, &args);
      return TRUE;
    }
  }
}

// The device sheet's commit of the settings locks: the small-paper tray
// lock follows the tray lock before the settings are stored.
void PrepareLockCommit(DriverContext* ctx) {
  if (!ItemIsTrayLocked(ctx)) {
    ItemSetById(ctx, ItemId::zdmLockInfoLockSmallPaperTray, 0);
  }
  // With the tray locked the small-paper lock is set from the tray remap
  // table; the model has no remap rows, so it keeps its value.
}

// After the device sheet stored its settings: the locks' modules learn of
// the change, the locked defaults follow the current settings (or are
// dropped), and the administrator locks are stored with the printer.
void FinishLockCommit(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  PageFrameState& pf = wa->pageFrame;
  if (!ItemIsDriverLocked(ctx) && pf.lockChanged) {
    ModBroadcast(ctx, kModEvLockQualitySets, nullptr);
    ModBroadcast(ctx, kModEvLockPresets, nullptr);
  }
  if (ItemIsDefaultLocked(ctx)) {
    if (wa->lockDefault != nullptr && ctx->settings != nullptr) {
      std::memcpy(wa->lockDefault, ctx->settings, kDmSettingsBufferSize);
    }
    PrnSaveLockDefaultData(ctx->printer, ctx);
    StoreSaveDefaultSection(ctx);
    ModBroadcast(ctx, kModEvLockDefaultOn, nullptr);
  } else {
    ModBroadcast(ctx, kModEvLockDefaultOff, nullptr);
  }
  if (!SysIsConnection(ctx)) StoreSaveAdminLocks(ctx->printer, ctx);
  pf.lockChanged = 0;
}

}  // namespace

void PageSetUpStoreButtons(DriverContext* ctx, HWND pageWindow) {
  const DWORD flags = CtxGetRefreshFlags(ctx);
  if (!(flags & (kRefreshWantStore | kRefreshWantStoreClose))) return;
  HWND sheet = GetParent(pageWindow);
  HWND ok = sheet ? GetDlgItem(sheet, IDOK) : nullptr;
  if (ok == nullptr) return;
  // OK grows to 4/3 of its width, keeping its right edge.
  RECT r{};
  GetWindowRect(ok, &r);
  const int height = r.bottom - r.top;
  const int width = (r.right - r.left) * 4 / 3;
  POINT okAt{r.right - width, r.top};
  ScreenToClient(sheet, &okAt);
  MoveWindow(ok, okAt.x, okAt.y, width, height, TRUE);
  WCHAR text[kScratchChars] = {};
  if ((flags & kRefreshWantStore) && (flags & kRefreshWantStoreClose)) {
    // Both: a new button one pitch left of OK stores a new preset.
    RECT cancel{};
    if (HWND c = GetDlgItem(sheet, IDCANCEL)) GetWindowRect(c, &cancel);
    POINT at{2 * (r.right - width) - cancel.left, cancel.top};
    ScreenToClient(sheet, &at);
    ResLoadString(ctx, kStringStore, text, kScratchChars, 0);
    const DWORD style = static_cast<DWORD>(GetWindowLongW(ok, GWL_STYLE)) & ~static_cast<DWORD>(BS_DEFPUSHBUTTON);
    HWND b = CreateWindowExW(static_cast<DWORD>(GetWindowLongW(ok, GWL_EXSTYLE)), u"BUTTON", text, style, at.x, at.y,
                             width, height, sheet, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPageStoreButton)),
                             nullptr, nullptr);
    if (b != nullptr) {
      SetWindowLongPtrW(b, GWLP_USERDATA, GetWindowLongPtrW(ok, GWLP_USERDATA));
      SendMessageW(b, WM_SETFONT, static_cast<WPARAM>(SendMessageW(ok, WM_GETFONT, 0, 0)), FALSE);
    }
    CtxClearRefreshFlags(ctx, kRefreshWantStore);
  }
  if (CtxGetRefreshFlags(ctx) & kRefreshWantStore) {
    ResLoadString(ctx, kStringStore, text, kScratchChars, 0);
    SetWindowTextW(ok, text);
    SetWindowLongPtrW(ok, GWLP_ID, kPageStoreButton);
    CtxClearRefreshFlags(ctx, kRefreshWantStore);
  } else if (CtxGetRefreshFlags(ctx) & kRefreshWantStoreClose) {
    ResLoadString(ctx, kStringStoreClose, text, kScratchChars, 0);
    SetWindowTextW(ok, text);
    SetWindowLongPtrW(ok, GWLP_ID, kPageStoreCloseButton);
    CtxClearRefreshFlags(ctx, kRefreshWantStoreClose);
  }
  CtxSetRefreshFlags(ctx, kRefreshStoreSheet);
  SysRestoreClassWndProcs(ctx, sheet);
}

int PageCheckPage(DriverContext* ctx, PageRecord* page) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr || page == nullptr) return 0;
  ControlRecord check{};
  check.uiRecord = page->featureKey ? CtxGetUiRecord(ctx, page->featureKey) : 0;
  const LONG accept = wa->pageFrame.accept;
  wa->pageFrame.accept = 1;
  int failed = PageApplyControlChange(ctx, page, &check, 0, 0);
  if (wa->pageFrame.accept == 0) failed = 1;
  wa->pageFrame.accept = accept;
  return failed;
}

INT_PTR PageApplySheet(DriverContext* ctx, HWND hwnd, PageRecord* page) {
  WorkArea* wa = CtxWork(ctx);
  PageFrameState& pf = wa->pageFrame;
  pf.applying = 1;
  // A preset store sheet stores through its own buttons instead.
  if (CtxGetRefreshFlags(ctx) & kRefreshStoreSheet) {
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
    const WORD button = GetDlgItem(GetParent(hwnd), kPageStoreCloseButton) ? kPageStoreCloseButton : kPageStoreButton;
    PostMessageW(hwnd, WM_COMMAND, button, 0);
    pf.applying = 0;
    return TRUE;
  }
  pf.accept = 1;
  if (PageCheckPage(ctx, page) || pf.accept == 0) {
    HWND shown = reinterpret_cast<HWND>(SendMessageW(GetParent(hwnd), PSM_GETCURRENTPAGEHWND, 0, 0));
    PageRefresh(ctx, CtxFindPageByHwnd(ctx, shown), 1);
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
    pf.applying = 0;
    return TRUE;
  }
  SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, PSNRET_NOERROR);
  pf.accept = 1;
  const bool tab = (page->flags & (kPageDocumentSheet | kPageDeviceSheet)) ||
                   ((page->flags & kPageApplyOnce) && ItemGetById(ctx, ItemId::zdmPresentUIMode) != 1);
  if (tab && page->pageId == pf.applyPageId) {
    const bool document = (page->flags & kPageDocumentSheet) != 0;
    const bool device = !document && (page->flags & kPageDeviceSheet) != 0;
    const bool locks = SysIsFeatureOn(ctx, kFeatureSettingsLock) != 0;
    if (document && locks) ModSendCommand(ctx, kSheetCommitCommand);
    if (device && locks && !ItemIsDriverLocked(ctx) && pf.lockChanged) PrepareLockCommit(ctx);
    SendMessageW(GetParent(hwnd), PSM_UNCHANGED, reinterpret_cast<WPARAM>(hwnd), 0);
    ItemSetById(ctx, ItemId::wdmUIStart, 0);
    StoreCommitSheet(ctx);
    ItemSetById(ctx, ItemId::wdmUIStart, 1);
    PageClearItemChanges(ctx);
    PageRefresh(ctx, page, 1);
    if (document) ModBroadcast(ctx, kModEvPageApplied, nullptr);
    if (device && locks) FinishLockCommit(ctx);
  }
  pf.applying = 0;
  return TRUE;
}

INT_PTR PageCloseDialog(DriverContext* ctx, HWND hwnd, PageRecord* page, WORD id) {
  WorkArea* wa = CtxWork(ctx);
  PageFrameState& pf = wa->pageFrame;
  // The installed-options page answered by a device query closes as OK
  // whatever was pressed.
  const bool queried = page->pageId == kOptionsPage && CtxGetEnvBidiValid(ctx) != 0;
  if (id == IDOK) {
    if (HWND ok = GetDlgItem(hwnd, IDOK)) SetFocus(ok);
    // A numeric edit that lost the focus raised a conflict: its box comes
    // first and the dialog stays.
    MSG pending{};
    if (PeekMessageW(&pending, hwnd, kPageMsgConflictBox, kPageMsgConflictBox, PM_NOREMOVE)) return FALSE;
  }
  if (ControlRecord* c = FindControl(page, queried ? static_cast<WORD>(IDOK) : id)) {
    if (PageApplyControlChange(ctx, page, c, 0, 0) != 0) {
      PageRefresh(ctx, page, 1);
      return FALSE;
    }
  }
  pf.accept = (id == IDCANCEL || id == IDNO) ? 0 : 1;
  if (page->pageId == kPresetPage && id == kCloseCommand) {
    HWND close = GetDlgItem(hwnd, kCloseCommand);
    if (close != nullptr) SetFocus(close);
    if (close == nullptr || GetFocus() != close) return TRUE;
  }
  if (!ClosePageSteps(ctx, hwnd, page, id, queried)) return FALSE;
  page->window = nullptr;
  for (int i = 0; page->controls != nullptr && i < page->controlCount; ++i) page->controls[i].window = nullptr;
  if (PageIsFileDialogPage(page)) return FALSE;
  EndDialog(hwnd, id);
  return TRUE;
}

int PresetPageCheckDuplicate(DriverContext* ctx, HWND page, int) {
  const int found = PresetPageFindDuplicate(ctx);
  if (found >= 0 && page != nullptr) PostMessageW(page, kPresetMsgDuplicate, static_cast<WPARAM>(found), 0);
  return found;
}

INT_PTR PageStorePreset(DriverContext* ctx, HWND hwnd, PageRecord* page, WORD id, ControlRecord* control) {
  const bool asNew = id != kPageStoreCloseButton;
  if (asNew) CtxSetRefreshFlags(ctx, kRefreshStoreNew);
  if (PageCheckPage(ctx, page)) {
    CtxClearRefreshFlags(ctx, kRefreshStoreNew);
    PageRefresh(ctx, page, 0);
    return FALSE;
  }
  const LONG selected = static_cast<LONG>(ItemGetShownById(ctx, ItemId::zdmPresetNo)) - kPresetFirst;
  if (!asNew) {
    WCHAR name[kScratchChars] = {};
    if (HWND edit = GetDlgItem(hwnd, kPresetNameControl)) GetWindowTextW(edit, name, kScratchChars);
    if (name[0] == 0) {
      Warn(ctx, hwnd, kMessageNoName);
      SendMessageW(hwnd, kPageMsgChangeRefused, 0, reinterpret_cast<LPARAM>(control));
      return FALSE;
    }
    const int owner = PresetPageFindByName(ctx, name, selected);
    bool refused = false;
    if (owner == 0 || (owner > 0 && !PresetIsWritable(ctx, owner))) {
      Warn(ctx, hwnd, kMessageNotWritable);
      refused = true;
    } else if (owner > 0 && owner != selected) {
      WCHAR text[kScratchChars] = {};
      ResLoadString(ctx, kMessageOverwriteOther, text, kScratchChars, 1);
      if (MessageBoxW(hwnd, text, PrnGetName(ctx), MB_YESNO | MB_ICONWARNING) == IDYES) {
        ItemSetShownById(ctx, ItemId::zdmPresetNo, static_cast<DWORD>(owner + kPresetFirst));
      } else {
        refused = true;
      }
    }
    if (refused) {
      SendMessageW(hwnd, kPageMsgChangeRefused, 0, reinterpret_cast<LPARAM>(control));
      return FALSE;
    }
  } else if (PageOpenSubPage(ctx, 0, 1032, hwnd) == IDCANCEL) {
    return FALSE;
  }
  LONG index = static_cast<LONG>(ItemGetShownById(ctx, ItemId::zdmPresetNo)) - kPresetFirst;
  bool added = false;
  if (index < 0) {
    // A new preset: the list holds sixteen at most, and the last one may
    // not be overwritten by a seventeenth.
    const int count = PresetGetCount(ctx);
    if (count >= kPresetLimit) {
      Warn(ctx, hwnd, kMessageTooMany);
      SendMessageW(hwnd, kPageMsgChangeRefused, 0, reinterpret_cast<LPARAM>(control));
      PageRefresh(ctx, page, 0);
      return FALSE;
    }
    WCHAR file[kScratchChars] = {};
    WCHAR name[kScratchChars] = {};
    WCHAR comment[kScratchChars] = {};
    PresetMakeUserFile(ctx, file);
    ItemGetString(ctx, ItemFindById(ctx, ItemId::wdmPresetName), name, kScratchChars);
    ItemGetString(ctx, ItemFindById(ctx, ItemId::wdmPresetComment), comment, kScratchChars);
    PresetAppendEntry(ctx, file, name, comment);
    // The new row is found by its file: another sheet or process may have
    // appended a preset of its own since.
    const int row = PresetPageFindByFile(ctx, file);
    if (row < 0) {
      Warn(ctx, hwnd, kMessageNotWritable);
      SendMessageW(hwnd, kPageMsgChangeRefused, 0, reinterpret_cast<LPARAM>(control));
      PageRefresh(ctx, page, 0);
      return FALSE;
    }
    ItemSetShownById(ctx, ItemId::zdmPresetNo, static_cast<DWORD>(row + kPresetFirst));
    added = true;
  } else {
    PresetEnsureUserFile(ctx, index);
  }
  index = static_cast<LONG>(ItemGetShownById(ctx, ItemId::zdmPresetNo)) - kPresetFirst;
  // The first preset is never written over; but a new preset is always
  // written, the first of a list that was empty too (a listed preset
  // without its file would lose what the user stored).
  if ((index > 0 || (added && index == 0)) && index < kPresetLimit) PresetSave(ctx, index);
  ItemSetShownById(ctx, ItemId::zdmPresetNo, static_cast<DWORD>(index + kPresetFirst));
  if (id == kPageStoreButton || id == kPageStoreCloseButton) {
    CtxClearRefreshFlags(ctx, kRefreshStoreSheet);
    PostMessageW(hwnd, WM_COMMAND, kPageMsgPressOk, 0);
  }
  PageRefresh(ctx, page, 0);
  return FALSE;
}
