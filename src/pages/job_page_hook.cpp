// Window form of the job-type module's page hook: the input filters of its
// edits (typed characters and the clipboard's text), the OK steps of the
// print-type, sign-in, hidden-functions and disk-limit dialogs, the network
// key at the advanced tab's apply, the focus after a refused change, and
// the tray labels of the configuration page. The steps themselves are the
// module's (modules/job_module.h); here the user is asked through the
// pages.
#include "modules/job_module.h"
#include "modules/module_table.h"
#include "pages/page_hook.h"
#include "pages/pages.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/kernel.h"
#include "win/prsht.h"
#include "win/user.h"

namespace {

// The tray labels the option group of the configuration page repaints.
constexpr WORD kOptionGroup = 2159;
constexpr WORD kConfigTrayLabels[] = {2410, 2411, 2412, 2413, 2538, 2566, 2770, 2539, 2540};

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

// OK of the module's dialogs: 1 keeps the dialog open (the message is
// consumed), 0 lets the page framework close it.
LONG OnOk(DriverContext* ctx, PageRecord* page) {
  HWND w = page->window;
  WORD focus = 0;
  int closes = 1;
  switch (page->pageId) {
    case JobPage::kPrintType:
      closes = JobPrintTypeOk(ctx, w, AskOverPage, w, &focus);
      break;
    case JobPage::kAuthentication:
      closes = JobAuthenticationOk(ctx, w, AskOverPage, w, &focus);
      break;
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
      break;
    case WM_COMMAND:
      if (pageId == JobPage::kPrintType && IsPasswordEdit(id) &&
          (HIWORD(wParam) == EN_CHANGE || HIWORD(wParam) == EN_UPDATE)) {
        CtlNotify(ctx, page, control, wParam, lParam);
        if (control->item != nullptr && (control->item->state & kItemChangeMarkMask) != 0 &&
            (control->state & kControlGreyedMask) == 0)
          CtxSetRefreshFlags(ctx, kJobFlagPasswordEdited);
        return 1;
      }
      break;
    default:
      break;
  }
  // The painter also answers a label's WM_ERASEBKGND by posting WM_PAINT;
  // the paint's own erase would then post again without end, so only the
  // paint itself is handed over and the label erases as its class does.
  if (pageId == JobPage::kConfig && message == WM_PAINT) {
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
// does not describe, so no rule fills the text control).
void ShowDriverVersion(DriverContext* ctx, PageRecord* page) {
  HWND text = page->window != nullptr ? GetDlgItem(page->window, JobCtl::kDriverVersion) : nullptr;
  if (text == nullptr) return;
  WCHAR version[32] = {};
  ItemGetString(ctx, ItemFindById(ctx, ItemId::wdmDriverVersion), version, 32);
  SetWindowTextW(text, version);
}

}  // namespace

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
