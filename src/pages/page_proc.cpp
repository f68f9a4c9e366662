// The page dialog procedure: every page of the sheets, of a nested sheet
// and every modal dialog page runs through PageMessageHandler. It finds the
// page and the context, offers the message to the page hooks, creates and
// binds the controls, routes commands to the control classes, refreshes the
// page after changes and commits the sheet on the apply page.
#include <algorithm>

#include "pages/pages.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/modules.h"
#include "settings/snapshots.h"
#include "ui/sheet_commit.h"
#include "win/controls.h"
#include "win/kernel.h"
#include "win/prsht.h"

namespace {

DriverContext* ContextOf(HWND page) {
  return reinterpret_cast<DriverContext*>(GetWindowLongPtrW(page, DWLP_USER));
}

bool HasControlRecord(PageRecord* page, HWND child) {
  for (int i = 0; page->controls != nullptr && i < page->controlCount; ++i) {
    if (page->controls[i].window == child) return true;
  }
  return false;
}

void OnInitDialog(DriverContext* ctx, HWND hwnd, PageRecord* page) {
  WorkArea* wa = CtxWork(ctx);
  wa->pageFrame.initialising = 1;
  EnableWindow(hwnd, FALSE);
  PageInitSheetData(ctx, nullptr);
  for (int i = 0; page->controls != nullptr && i < page->controlCount; ++i) {
    ControlRecord& c = page->controls[i];
    c.window = GetDlgItem(hwnd, c.controlId);
    c.prevWndProc = 0;
    CtlInit(ctx, page, &c);
  }
  PostMessageW(hwnd, kPageMsgFitLayout, 0, 0);
}

// PSN_APPLY: the apply page commits the sheet once; the others only agree.
INT_PTR OnApply(DriverContext* ctx, HWND hwnd, PageRecord* page) {
  PageFrameState& pf = CtxWork(ctx)->pageFrame;
  // An applied sheet may open a feature's resolution page again.
  pf.conflictGuard = 0;
  pf.conflictNode = 0;
  return PageApplySheet(ctx, hwnd, page);
}

INT_PTR OnNotify(DriverContext* ctx, HWND hwnd, PageRecord* page, const NMHDR* hdr) {
  switch (hdr->code) {
    case PSN_SETACTIVE:
      ctx->pageId = page->pageId;
      PageRefresh(ctx, page, 1);
      return FALSE;
    case PSN_RESET:
      CtxWork(ctx)->pageFrame.accept = 0;
      CtxWork(ctx)->pageFrame.conflictGuard = 0;
      CtxWork(ctx)->pageFrame.conflictNode = 0;
      return FALSE;
    case PSN_APPLY:
      return OnApply(ctx, hwnd, page);
    default:
      return FALSE;
  }
}

INT_PTR OnCommand(DriverContext* ctx, HWND hwnd, PageRecord* page, WPARAM wParam, LPARAM lParam) {
  const WORD id = LOWORD(wParam);
  if (id == kPageMsgPressOk) {
    PostMessageW(GetParent(hwnd), PSM_PRESSBUTTON, PSBTN_OK, 0);
    return FALSE;
  }
  if (id == kPageStoreButton || id == kPageStoreCloseButton) return PageStorePreset(ctx, hwnd, page, id, nullptr);
  // A modal page ends by OK, Cancel, Yes, No or Close (8).
  if (page->modal && (id == IDOK || id == IDCANCEL || id == IDYES || id == IDNO || id == 8)) {
    CtxWork(ctx)->pageFrame.conflictGuard = 0;
    CtxWork(ctx)->pageFrame.conflictNode = 0;
    return PageCloseDialog(ctx, hwnd, page, id);
  }
  for (int i = 0; page->controls != nullptr && i < page->controlCount; ++i) {
    ControlRecord& c = page->controls[i];
    if (c.window == nullptr || c.controlId != id) continue;
    if ((c.flags & kCtlFlagActsAsStore) && HIWORD(wParam) == BN_CLICKED) return PageStorePreset(ctx, hwnd, page, id, &c);
    int taken = ModDispatchPageHook(ctx, page, &c, WM_COMMAND, wParam, lParam) != 0;
    if (!taken) taken = CtlNotify(ctx, page, &c, wParam, lParam);
    if (!taken) continue;
    if (PageAnyItemChanged(ctx)) SendMessageW(GetParent(hwnd), PSM_CHANGED, reinterpret_cast<WPARAM>(hwnd), 0);
    PageRefresh(ctx, page, 0);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void PageInitSheetData(DriverContext* ctx, PageRecord* page) {
  (void)page;
  if (ctx == nullptr || CtxWork(ctx) == nullptr) return;
  ItemRecord* used = ItemFindById(ctx, ItemId::wdmUIStart);
  if (used != nullptr && ItemGetById(ctx, ItemId::wdmUIStart) == 0) {
    ItemSetById(ctx, ItemId::wdmUIStart, 1);
    used->state = static_cast<uint16_t>(used->state & ~kItemChangeMarkMask);
  }
  if (!PageBindControls(ctx)) return;
  // What the sheet starts from: no change marked, one undo level.
  CtxWork(ctx)->changed = 0;
  PageClearItemChanges(ctx);
  CtxPushSnapshot(ctx);
}

void PageFitLayout(DriverContext* ctx, HWND hwnd) {
  PageRecord* page = CtxFindPageByHwnd(ctx, hwnd);
  RECT client{};
  GetClientRect(hwnd, &client);
  RECT origin{};
  GetWindowRect(hwnd, &origin);
  const int availW = client.right - 3;
  const int availH = client.bottom - 3;
  int right = 0, bottom = 0;
  for (HWND c = GetWindow(hwnd, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT r{};
    GetWindowRect(c, &r);
    right = std::max<int>(right, r.right - origin.left);
    bottom = std::max<int>(bottom, r.bottom - origin.top);
  }
  // Children that reach beyond the page are scaled in, each axis on its own.
  if ((right > availW && right > 0) || (bottom > availH && bottom > 0)) {
    const int numX = right > availW ? availW : 1, denX = right > availW ? right : 1;
    const int numY = bottom > availH ? availH : 1, denY = bottom > availH ? bottom : 1;
    for (HWND c = GetWindow(hwnd, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
      RECT r{};
      GetWindowRect(c, &r);
      const int l = MulDiv(r.left - origin.left, numX, denX), t = MulDiv(r.top - origin.top, numY, denY);
      const int rr = MulDiv(r.right - origin.left, numX, denX), b = MulDiv(r.bottom - origin.top, numY, denY);
      MoveWindow(c, l, t, rr - l, b - t, TRUE);
    }
  }
  // Frames and labels show now; the controls are shown by the refresh.
  for (HWND c = GetWindow(hwnd, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    if (page == nullptr || !HasControlRecord(page, c)) ShowWindow(c, SW_SHOW);
  }
  EnableWindow(hwnd, TRUE);
  if (WorkArea* wa = CtxWork(ctx)) wa->pageFrame.initialising = 0;
  PageClearItemChanges(ctx);
  if (page != nullptr) PageRefresh(ctx, page, 1);
}

INT_PTR CALLBACK PageDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_INITDIALOG) return PageMessageHandler(hwnd, message, wParam, lParam);
  const auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
  if (psp == nullptr) return FALSE;
  auto* ctx = reinterpret_cast<DriverContext*>(psp->lParam);
  if (ctx == nullptr) return FALSE;
  ctx->pageId = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(psp->pszTemplate));
  // Every child stays hidden until the page's layout step.
  for (HWND c = GetWindow(hwnd, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) ShowWindow(c, SW_HIDE);
  PageSetUpStoreButtons(ctx, hwnd);
  return PageMessageHandler(hwnd, message, wParam, reinterpret_cast<LPARAM>(ctx));
}

INT_PTR CALLBACK PageMessageHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  DriverContext* ctx = nullptr;
  PageRecord* page = nullptr;
  if (message == WM_INITDIALOG) {
    ctx = reinterpret_cast<DriverContext*>(lParam);
    if (ctx == nullptr || CtxWork(ctx) == nullptr) return FALSE;
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    page = CtxFindPageById(ctx, ctx->pageId);
    if (page == nullptr) return TRUE;
    page->window = hwnd;
    PageFrameState& pf = CtxWork(ctx)->pageFrame;
    if (pf.applyPageId == 0) pf.applyPageId = page->pageId;
  } else {
    ctx = ContextOf(hwnd);
    if (ctx == nullptr || CtxWork(ctx) == nullptr) return FALSE;
    page = CtxFindPageByHwnd(ctx, hwnd);
    if (page == nullptr) return FALSE;
  }
  if (message == WM_COMMAND) CtxWork(ctx)->pageFrame.lastCommand = LOWORD(wParam);
  if (ModDispatchPageHook(ctx, page, nullptr, message, wParam, lParam) != 0) {
    PageRefresh(ctx, page, 0);
    return message == WM_PAINT ? FALSE : TRUE;
  }
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog(ctx, hwnd, page);
      return TRUE;
    case WM_PAINT:
      if (PageAnyItemChanged(ctx)) PageRefresh(ctx, page, 0);
      return FALSE;
    case WM_NOTIFY:
      return lParam ? OnNotify(ctx, hwnd, page, reinterpret_cast<const NMHDR*>(lParam)) : FALSE;
    case WM_COMMAND:
      return OnCommand(ctx, hwnd, page, wParam, lParam);
    case kPageMsgFitLayout:
      PageFitLayout(ctx, hwnd);
      return FALSE;
    case kPageMsgConflictBox:
      // A numeric edit's alert, shown once the edit has finished its own
      // message; the answer keeps or puts back the typed value.
      PageAnswerDeferredConflict(ctx, page, LOWORD(wParam), static_cast<DWORD>(lParam));
      return FALSE;
    case WM_DESTROY:
      // The page's windows go with it.
      page->window = nullptr;
      for (int i = 0; page->controls != nullptr && i < page->controlCount; ++i) page->controls[i].window = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}
