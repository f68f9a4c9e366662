// Window form of the job-type module's page hook: the input filters of its
// edits (typed characters and the clipboard's text), the OK steps of the
// print-type, sign-in, hidden-functions, disk-limit and user-code dialogs,
// the network key and check boxes of the advanced tab, the focus after a
// refused change, the paper combos of the preset and paper pages, the
// version pages, the configuration page's buttons, printable area, fit
// caption and tray labels, the mailbox names and the finishing page's
// default button. The steps themselves are the module's
// (modules/job_module.h); here the user is asked through the pages.
#include "connect/bidi_query.h"
#include "modules/job_module.h"
#include "modules/module_table.h"
#include "modules/summary_module.h"
#include "pages/page_hook.h"
#include "pages/pages.h"
#include "settings/build_constants.h"
#include "settings/env_flags.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_strings.h"
#include "settings/ui_services.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/kernel.h"
#include "win/prsht.h"
#include "win/user.h"

namespace {

// The tray labels the option group of the configuration page repaints.
constexpr WORD kOptionGroup = 2159;
constexpr WORD kConfigTrayLabels[] = {2410, 2411, 2412, 2413, 2538, 2566, 2770, 2539, 2540};

// The configuration page's label moved for model 140 and the label whose
// place it takes.
constexpr uint8_t kModelMovedLabel = 140;
constexpr WORD kMovedLabel = 2411, kMovedLabelPlace = 2540;

// The user-code confirmation's text of the code.
constexpr WORD kConfirmedUserCode = 2575;

// Warnings and captions of the configuration page.
constexpr UINT kMsgPrintableAreaChanged = 10056;
constexpr UINT kMsgDeviceQueryFailed = 7002;

// The build switches the module's page behaviours follow.
constexpr int kFeatureSettingsLock = 2;

// Alert messages after which the print-type page focuses the user ID.
constexpr WORD kUserIdMessages[] = {10003, 10004, 12025, 12026, 12031};
constexpr WORD kAuthUserNullMessage = 12015;
constexpr WORD kAuthPasswordNullMessage = 12016;

void Focus(HWND page, WORD controlId) {
  if (page == nullptr || controlId == 0) return;
  if (HWND w = GetDlgItem(page, controlId)) SetFocus(w);
}

// Opens a confirmation page over the current page.
INT_PTR AskOverPage(DriverContext* ctx, WORD pageId, void* data) {
  return PageOpenSubPage(ctx, kPageSubPage, pageId, static_cast<HWND>(data));
}

// The clipboard's text for a paste check: 1 when the paste is refused.
// The clipboard is closed again on every path; when it cannot be read the
// paste is left to the edit.
int PasteRefused(WORD pageId, ControlRecord* control) {
  int limit = 0;
  if (!JobPasteChecked(pageId, control->controlId, &limit)) return 0;
  if (limit == 0) return 1;  // never pasted
  if (!OpenClipboard(control->window)) return 0;
  int refused = 0;
  auto block = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT));
  const char* bytes = block != nullptr ? static_cast<const char*>(GlobalLock(block)) : nullptr;
  if (bytes != nullptr) {
    const SIZE_T size = GlobalSize(block);
    refused = JobPasteRefused(pageId, control->controlId, bytes, size < static_cast<SIZE_T>(limit) ? static_cast<int>(size) : limit);
    GlobalUnlock(block);
  }
  CloseClipboard();
  return refused;
}

bool IsPasswordEdit(WORD id) {
  return id == JobCtl::kJobPassword || id == JobCtl::kStoredPassword || id == JobCtl::kSavePassword ||
         id == JobCtl::kPrintSavePassword;
}

// The focus after a refused change on the print-type and sign-in pages.
void FocusAfterAlert(DriverContext* ctx, PageRecord* page, LPARAM messageKey) {
  const MessageNameEntry* entry = CtxFindMessageById(ctx, static_cast<WORD>(messageKey));
  if (entry == nullptr) return;
  if (page->pageId == JobPage::kPrintType) {
    for (WORD id : kUserIdMessages) {
      if (entry->stringId == id) {
        Focus(page->window, JobCtl::kUserId);
        return;
      }
    }
    const LONG method = static_cast<LONG>(ItemGetById(ctx, ItemId::zdmPrnMethod));
    ItemSetString(ctx, ItemFindById(ctx, JobPasswordItem(method)), u"");
    Focus(page->window, JobPasswordControl(method));
  } else if (page->pageId == JobPage::kAuthentication) {
    if (entry->stringId == kAuthUserNullMessage) Focus(page->window, JobCtl::kAuthUser);
    if (entry->stringId == kAuthPasswordNullMessage) Focus(page->window, JobCtl::kAuthPassword);
  }
}

// The alert rules of the dialog's OK button, asked before the module's
// own OK step: 1 when an alert kept the dialog open.
int OkAlertKeeps(DriverContext* ctx, PageRecord* page) {
  ControlRecord* ok = CtxFindControlById(ctx, page, IDOK);
  return ok != nullptr && PageApplyControlChange(ctx, page, ok, 0, 0) != 0 ? 1 : 0;
}

// OK of the module's dialogs: 1 keeps the dialog open (the message is
// consumed), 0 lets the page framework close it.
LONG OnOk(DriverContext* ctx, PageRecord* page) {
  HWND w = page->window;
  WORD focus = 0;
  int closes = 1;
  switch (page->pageId) {
    case JobPage::kPrintType:
      if ((CtxGetRefreshFlags(ctx) & kJobFlagPasswordEdited) && OkAlertKeeps(ctx, page)) {
        closes = 0;
        break;
      }
      closes = JobPrintTypeOk(ctx, w, AskOverPage, w, &focus);
      break;
    case JobPage::kAuthentication:
      if (OkAlertKeeps(ctx, page)) {
        closes = 0;
        break;
      }
      closes = JobAuthenticationOk(ctx, w, AskOverPage, w, &focus);
      break;
    case JobPage::kUserCodeInput:
      // The user code is confirmed on a page of its own: only Yes takes it.
      // No keeps the input open, and so does a confirmation closed without
      // an answer (Escape), which confirmed nothing.
      closes = AskOverPage(ctx, JobPage::kUserCodeConfirm, w) == IDYES;
      break;
    case JobPage::kVersion:
    case JobPage::kVersion2:
      JobRestoreDriverVersion(ctx);
      return 0;
    case JobPage::kHidden:
      closes = JobHiddenFunctionsOk(ctx, AskOverPage, w);
      if (!closes) PageRefresh(ctx, page, 1);
      break;
    case JobPage::kDiskLimit:
      closes = JobDiskLimitOk(ctx, &focus);
      break;
    default:
      return 0;
  }
  if (closes) return 0;
  PageRefresh(ctx, page, 1);
  Focus(w, focus);
  return 1;
}

// The advanced tab's apply: the network key confirmed before the sheet
// takes the settings; a refusal keeps the tab.
LONG OnAdvancedNotify(DriverContext* ctx, PageRecord* page, LPARAM lParam) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header == nullptr) return 0;
  if (header->code == PSN_RESET) {
    CtxClearRefreshFlags(ctx, kJobFlagNetworkKeyEdited);
    return 0;
  }
  if (header->code != PSN_APPLY || (CtxGetRefreshFlags(ctx) & kJobFlagNetworkKeyEdited) == 0) return 0;
  WORD focus = 0;
  if (JobNetworkKeyApply(ctx, page->window, AskOverPage, page->window, &focus)) return 0;
  if (ctx->pageId == page->pageId) Focus(page->window, focus);
  PageRefresh(ctx, page, 1);
  SetWindowLongPtrW(page->window, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
  return 1;
}

// The mailbox tray whose name edit has the focus (0: none), set as a user
// sets it, and the page refreshed so that its picture marks the tray.
void MarkMailboxTray(DriverContext* ctx, PageRecord* page, int tray) {
  ItemSetShownById(ctx, ItemId::wdmPrintPostTrayNo, tray);
  PageRefresh(ctx, page, 1);
}

// WM_COMMAND of a control: 1 when the module took it.
LONG OnControlCommand(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam) {
  const WORD pageId = page->pageId;
  const WORD id = control->controlId;
  const WORD code = HIWORD(wParam);
  const bool edited = code == EN_CHANGE || code == EN_UPDATE;
  if (pageId == JobPage::kPrintType && IsPasswordEdit(id) && edited) {
    CtlNotify(ctx, page, control, wParam, lParam);
    if (control->item != nullptr && (control->item->state & kItemChangeMarkMask) != 0 &&
        (control->state & kControlGreyedMask) == 0)
      CtxSetRefreshFlags(ctx, kJobFlagPasswordEdited);
    return 1;
  }
  if (code == CBN_SELCHANGE && JobIsPaperCombo(pageId, id)) {
    // The page framework refreshes the page after a control the module
    // took; the sheet learns of the change here whatever the rules did.
    CtlNotify(ctx, page, control, wParam, lParam);
    if (HWND sheet = GetParent(page->window))
      SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
    return 1;
  }
  switch (pageId) {
    case JobPage::kAdvanced:
      if (id == JobCtl::kNetworkKey && edited) {
        CtlNotify(ctx, page, control, wParam, lParam);
        return 1;
      }
      if (id == JobCtl::kAuthMode || id == JobCtl::kAuthSecureMode) {
        // Only a box whose state and setting disagree changes the setting.
        const bool checked = control->window != nullptr &&
                             SendMessageW(control->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
        const bool on = control->item != nullptr && ItemGetControlShown(ctx, control) != 0;
        if (checked != on) CtlNotify(ctx, page, control, wParam, lParam);
        return 1;
      }
      return 0;
    case JobPage::kMailbox:
      if (JobMailboxTray(id) != 0 && code == EN_CHANGE) {
        CtlNotify(ctx, page, control, wParam, lParam);
        PageRefreshOutputTrayControls(ctx);
        return 1;
      }
      return 0;
    case JobPage::kFinish:
      if (id != JobCtl::kFinishDefault || !SysIsFeatureOn(ctx, kFeatureSettingsLock)) return 0;
      CtlNotify(ctx, page, control, wParam, lParam);
      {
        ControlRecord* staple = CtxFindControlById(ctx, page, JobCtl::kStapleList);
        ControlRecord* punch = CtxFindControlById(ctx, page, JobCtl::kPunchList);
        JobFinishDefaults(ctx, staple != nullptr ? staple->uiRecord : 0, punch != nullptr ? punch->uiRecord : 0);
      }
      return 1;
    case JobPage::kConfig:
      if (id == JobCtl::kOptionQuery && code == BN_CLICKED) {
        // A query that failed is not run again by itself: the sheet takes
        // it as answered, and the user is told.
        if (!BidiQueryWithWait(ctx, page->window)) {
          CtxSetEnvBidiValidOn(ctx);
          MsgWarnWithArg(ctx, page->window, kMsgDeviceQueryFailed, nullptr);
        }
        return 1;
      }
      // The version and user-code buttons then open their dialogs as their
      // class does.
      if (id == JobCtl::kVersionButton && code == BN_CLICKED) JobQueryVersions(ctx, page->window);
      if (id == JobCtl::kUserCodeButton && code == BN_CLICKED) JobSendUserCodeLanguage(ctx);
      if (id == JobCtl::kPrintableArea && code == CBN_SELCHANGE && control->window != nullptr) {
        const LRESULT at = SendMessageW(control->window, CB_GETCURSEL, 0, 0);
        const LRESULT data = at >= 0 ? SendMessageW(control->window, CB_GETITEMDATA, static_cast<WPARAM>(at), 0) : 0;
        if (at >= 0 && control->item != nullptr && data != ItemGetControlShown(ctx, control))
          MsgWarnWithArg(ctx, page->window, kMsgPrintableAreaChanged, nullptr);
      }
      return 0;
    default:
      return 0;
  }
}

LONG OnControl(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
               LPARAM lParam) {
  const WORD pageId = page->pageId;
  const WORD id = control->controlId;
  switch (message) {
    case WM_CHAR:
      return JobTypedCharRefused(pageId, id, static_cast<WCHAR>(wParam));
    case WM_PASTE:
      return PasteRefused(pageId, control);
    case WM_SETFOCUS:
      if (pageId == JobPage::kAdvanced && id == JobCtl::kNetworkKey)
        CtxSetRefreshFlags(ctx, kJobFlagNetworkKeyEdited);
      if (pageId == JobPage::kMailbox && JobMailboxTray(id) != 0) MarkMailboxTray(ctx, page, JobMailboxTray(id));
      break;
    case WM_KILLFOCUS:
      if (pageId == JobPage::kMailbox && JobMailboxTray(id) != 0) MarkMailboxTray(ctx, page, 0);
      break;
    case WM_COMMAND:
      return OnControlCommand(ctx, page, control, wParam, lParam);
    case WM_PAINT:
      if ((pageId == JobPage::kVersion || pageId == JobPage::kVersion2) && id == JobCtl::kVersionList) {
        SummaryBuildText(ctx, page, control);
        return 0;
      }
      if (pageId == JobPage::kConfig && id == JobCtl::kFit && control->window != nullptr &&
          IsWindowVisible(control->window)) {
        WCHAR caption[kScratchChars] = {};
        ResLoadString(ctx, JobFitCaption(ctx), caption, kScratchChars, 1);
        WCHAR shown[kScratchChars] = {};
        GetWindowTextW(control->window, shown, kScratchChars);
        // Set only when it differs: a new text repaints the box.
        int i = 0;
        while (caption[i] != 0 && caption[i] == shown[i]) ++i;
        if (caption[i] != shown[i]) SetWindowTextW(control->window, caption);
        return 0;
      }
      break;
    default:
      break;
  }
  // Every other message of the page's controls goes to the tray-label
  // painter, which takes a label's erase (posting its paint in place of the
  // class's erase) and its paint.
  if (pageId == JobPage::kConfig) {
    if (id == kOptionGroup) {
      for (WORD label : kConfigTrayLabels) {
        if (ControlRecord* c = CtxFindControlById(ctx, page, label)) PagePaintTrayLabels(ctx, page, c, message);
      }
      return 0;
    }
    return PagePaintTrayLabels(ctx, page, control, message);
  }
  return 0;
}

// The version pages show the driver's version text (an item the data file
// does not describe, so no rule fills the text control): the driver INI's
// dummy version while there is one.
void ShowDriverVersion(DriverContext* ctx, PageRecord* page) {
  JobShowDummyVersion(ctx);
  for (WORD id : {JobCtl::kDriverVersion, JobCtl::kDriverVersion2}) {
    HWND text = page->window != nullptr ? GetDlgItem(page->window, id) : nullptr;
    if (text == nullptr) continue;
    WCHAR version[32] = {};
    ItemGetString(ctx, ItemFindById(ctx, ItemId::wdmDriverVersion), version, 32);
    SetWindowTextW(text, version);
  }
}

// The user-code confirmation names the code it asks about (a text item, so
// no rule fills its text control).
void ShowUserCode(DriverContext* ctx, PageRecord* page) {
  HWND text = page->window != nullptr ? GetDlgItem(page->window, kConfirmedUserCode) : nullptr;
  if (text == nullptr) return;
  WCHAR code[32] = {};
  ItemGetString(ctx, ItemFindById(ctx, ItemId::zdmUserCode), code, 32);
  SetWindowTextW(text, code);
}

// Model 140's configuration page shows label 2411 where label 2540 is.
void MoveModelLabel(DriverContext* ctx, PageRecord* page) {
  if (ctx->model == nullptr || ctx->model->modelCode != kModelMovedLabel || page->window == nullptr) return;
  HWND label = GetDlgItem(page->window, kMovedLabel);
  HWND place = GetDlgItem(page->window, kMovedLabelPlace);
  if (label == nullptr || place == nullptr) return;
  RECT r{};
  GetWindowRect(place, &r);
  POINT corner{r.left, r.top};
  ScreenToClient(page->window, &corner);
  MoveWindow(label, corner.x, corner.y, r.right - r.left, r.bottom - r.top, TRUE);
}

}  // namespace

void JobPageResolveLastCommand(DriverContext* ctx) {
  if (ctx == nullptr || CtxWork(ctx) == nullptr) return;
  PageRecord* page = CtxFindPageById(ctx, ctx->pageId);
  ControlRecord* control = page != nullptr ? CtxFindControlById(ctx, page, CtxWork(ctx)->pageFrame.lastCommand)
                                           : nullptr;
  if (control != nullptr && control->uiRecord != 0) PageResolveConflict(ctx, page, control->uiRecord);
}

void JobPageOpenHiddenDialog(DriverContext* ctx, HWND parent) {
  if (PageOpenSubPage(ctx, kPageSubPage, JobPage::kHidden, parent) != IDOK) return;
  HWND sheet = parent != nullptr ? GetParent(parent) : nullptr;
  if (sheet == nullptr) return;
  HWND current = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  if (current != nullptr) SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(current), 0);
}

LONG JobPageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                 LPARAM lParam, void*) {
  if (ctx == nullptr || page == nullptr) return 0;
  if (control != nullptr) return OnControl(ctx, page, control, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG:
      if (page->pageId == JobPage::kVersion || page->pageId == JobPage::kVersion2) ShowDriverVersion(ctx, page);
      if (page->pageId == JobPage::kConfig) MoveModelLabel(ctx, page);
      if (page->pageId == JobPage::kUserCodeConfirm) ShowUserCode(ctx, page);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK && page->modal) return OnOk(ctx, page);
      if (LOWORD(wParam) == IDCANCEL && page->pageId == JobPage::kPrintType)
        CtxClearRefreshFlags(ctx, kJobFlagPasswordEdited);
      return 0;
    case WM_NOTIFY:
      if (page->pageId == JobPage::kAdvanced) return OnAdvancedNotify(ctx, page, lParam);
      return 0;
    case kPageMsgChangeRefused:
      if (page->pageId == JobPage::kPrintType || page->pageId == JobPage::kAuthentication) {
        FocusAfterAlert(ctx, page, lParam);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}
