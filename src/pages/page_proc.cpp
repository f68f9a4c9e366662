// The page dialog procedure: every page of the sheets, of a nested sheet
// and every modal dialog page runs through PageMessageHandler. It finds the
// page and the context, offers the message to the page hooks, creates and
// binds the controls, routes commands to the control classes, refreshes the
// page after changes and commits the sheet on the apply page.
#include <algorithm>
#include <iterator>

#include "pages/page_hook.h"
#include "pages/pages.h"
#include "settings/chapter_list.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/modules.h"
#include "settings/snapshots.h"
#include "settings/item_values.h"
#include "settings/res_strings.h"
#include "settings/sys_memory.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"
#include "ui/sheet_commit.h"
#include "win/controls.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/prsht.h"
#include "win/resources.h"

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

constexpr WORD kPresetListControl = 2001;
constexpr WORD kPresetPage = 1001;
constexpr WORD kHandCursorId = 8000;
constexpr WORD kPressedHandCursorId = 8001;
// Quality sets are kept as 32-39 in the user-macro item.
constexpr LONG kQualitySetBase = 32;
constexpr LONG kQualitySetCount = 8;
// Item 37 holds the selected preset as 119 + its index (118: none).
constexpr LONG kPresetFirst = 119;
constexpr LONG kPresetSlots = 16;

// One message for one control: not for a hidden control, and never a
// right-click of the preset list; the page hooks first, then the class. A
// taken message repaints the page (owner drawing and colours excepted).
int DispatchToControl(DriverContext* ctx, PageRecord* page, ControlRecord* c, UINT message, WPARAM wParam,
                      LPARAM lParam) {
  if ((message == WM_RBUTTONDOWN && c->controlId == kPresetListControl) || (c->state & kControlHiddenMask) != 0)
    return 0;
  int taken = ModDispatchPageHook(ctx, page, c, message, wParam, lParam) != 0;
  if (!taken) taken = CtlMessage(ctx, page, c, message, wParam, lParam) != 0;
  if (taken && message != WM_DRAWITEM && message != WM_CTLCOLORLISTBOX && message != WM_CTLCOLORSCROLLBAR &&
      page->window != nullptr)
    PostMessageW(page->window, WM_PAINT, 0, 0);
  return taken;
}

// Offers a message to the page's controls in array order until one takes
// it; owner-drawing messages go only to the control they name.
// A colour request's answer is the brush itself (the dialog returns it as
// it stands): the class leaves it in the WorkArea, and a control that takes
// the request without one (a page hook, say) gets the default colours.
INT_PTR ControlLoop(DriverContext* ctx, HWND hwnd, PageRecord* page, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)hwnd;
  const bool byId = message == WM_MEASUREITEM || message == WM_DRAWITEM;
  const bool colours = message == WM_CTLCOLORSCROLLBAR || message == WM_CTLCOLORLISTBOX;
  HBRUSH& brush = CtxWork(ctx)->pageTips.controlBrush;
  for (int i = 0; page->controls != nullptr && i < page->controlCount; ++i) {
    ControlRecord& c = page->controls[i];
    if (c.window == nullptr && message != WM_MEASUREITEM) continue;
    if (byId && c.controlId != static_cast<WORD>(wParam)) continue;
    if (colours) brush = nullptr;
    if (!DispatchToControl(ctx, page, &c, message, wParam, lParam)) continue;
    if (colours) {
      const HBRUSH answer = brush;
      brush = nullptr;
      return reinterpret_cast<INT_PTR>(answer);
    }
    return TRUE;
  }
  return FALSE;
}

// The visible control of the page under a screen point.
ControlRecord* ControlAt(PageRecord* page, POINT screen) {
  for (int i = 0; page->controls != nullptr && i < page->controlCount; ++i) {
    ControlRecord& c = page->controls[i];
    RECT r{};
    if (c.window == nullptr || !IsWindowVisible(c.window) || !GetWindowRect(c.window, &r)) continue;
    if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom) return &c;
  }
  return nullptr;
}

POINT PageToScreen(HWND hwnd, LPARAM lParam) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return POINT{r.left + static_cast<SHORT>(LOWORD(lParam)), r.top + static_cast<SHORT>(HIWORD(lParam))};
}

// Mouse messages of the page: the control that holds the capture, else
// the one under the point, may take them; moving elsewhere hides the tip.
INT_PTR OnMouse(DriverContext* ctx, HWND hwnd, PageRecord* page, UINT message, WPARAM wParam, LPARAM lParam) {
  ControlRecord* c = nullptr;
  HWND capture = GetCapture();
  for (int i = 0; capture != nullptr && page->controls != nullptr && i < page->controlCount; ++i) {
    if (page->controls[i].window == capture) c = &page->controls[i];
  }
  if (c == nullptr) c = ControlAt(page, PageToScreen(hwnd, lParam));
  if (c != nullptr && (DispatchToControl(ctx, page, c, message, wParam, lParam) ||
                       c->window == CtxWork(ctx)->pageTips.controlWindow))
    return FALSE;
  if (message == WM_MOUSEMOVE) PageHideTip(ctx, hwnd);
  return FALSE;
}

INT_PTR OnMeasureItem(DriverContext* ctx, HWND hwnd, PageRecord* page, WPARAM wParam, LPARAM lParam) {
  return ControlLoop(ctx, hwnd, page, WM_MEASUREITEM, wParam, lParam);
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

// After a command on the presets page the selected preset is applied
// again, keeping the paper source, media type, output tray and colour the
// user has now, and the rules bring the result into a consistent state.
void ReapplySelectedPreset(DriverContext* ctx, PageRecord* page) {
  ControlRecord* list = CtxFindControlById(ctx, page, kPresetListControl);
  const LONG preset = static_cast<LONG>(ItemGetShownById(ctx, ItemId::zdmPresetNo)) - kPresetFirst;
  if (list == nullptr || preset < 0 || preset >= kPresetSlots) return;
  static constexpr WORD kKept[] = {ItemId::dmDefaultSource, ItemId::zdmMediaType, ItemId::zdmOutputTrayID,
                                   ItemId::dmColor};
  LONG kept[std::size(kKept)];
  for (size_t i = 0; i < std::size(kKept); ++i) kept[i] = ItemGetShownById(ctx, kKept[i]);
  PresetApply(ctx, static_cast<int>(preset));
  for (size_t i = 0; i < std::size(kKept); ++i) ItemSetShownById(ctx, kKept[i], kept[i]);
  // The preset stays selected: written again, so that the refresh after the
  // command does not take the re-applied settings for the user's own and
  // drop the preset.
  ItemSetShownById(ctx, ItemId::zdmPresetNo, preset + kPresetFirst);
  PageAfterValueChange(ctx, page, list->uiRecord, list->changeAction);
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
    if (page->pageId == kPresetPage) ReapplySelectedPreset(ctx, page);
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
  // The chapter list: one entry per possible chapter, filled by the modules
  // when they load their data; made once per context.
  if (CtxWork(ctx)->chapterList == nullptr && ChapterListEnsure(ctx) != nullptr) ModLoadData(ctx);
  if (!PageBindControls(ctx)) return;
  ListLoadFreeSizes(ctx);
  // The hand cursors of clickable pictures and the brushes of the controls.
  PageTipState& tips = CtxWork(ctx)->pageTips;
  if (HMODULE lang = ResGetLangDll(ctx)) {
    tips.handCursor = LoadCursorW(reinterpret_cast<HINSTANCE>(lang), MAKEINTRESOURCEW(kHandCursorId));
    tips.pressedCursor = LoadCursorW(reinterpret_cast<HINSTANCE>(lang), MAKEINTRESOURCEW(kPressedHandCursorId));
  }
  tips.savedCursor = nullptr;
  tips.faceColour = GetSysColor(COLOR_BTNFACE);
  if (tips.faceBrush == nullptr) tips.faceBrush = CreateSolidBrush(tips.faceColour);
  if (tips.whiteBrush == nullptr) tips.whiteBrush = CreateSolidBrush(0xFFFFFF);
  // The selected preset's name and comment, as the preset list stores them
  // (a missing key reads as empty text).
  const LONG preset = static_cast<LONG>(ItemGetShownById(ctx, ItemId::zdmPresetNo)) - kPresetFirst;
  if (preset >= 0 && preset < kPresetSlots) {
    WCHAR key[kListKeyChars];
    WCHAR text[kScratchChars];
    const struct {
      int part;
      WORD item;
    } texts[] = {{1, ItemId::wdmPresetName}, {2, ItemId::wdmPresetComment}};
    for (const auto& t : texts) {
      PresetFormatKey(key, static_cast<int>(preset), t.part);
      text[0] = 0;
      IniGetString(PrnGetName(ctx), key, u"", text, kScratchChars, PathGetPrinterIni(ctx));
      if (ItemRecord* rec = ItemFindById(ctx, t.item)) ItemSetString(ctx, rec, text);
    }
  }
  // The stamp of the watermark: a stamp that no longer exists turns the
  // watermark off.
  const LONG stamp = ItemGetShownById(ctx, ItemId::zdmWmID);
  if (ItemGetShownById(ctx, ItemId::zdmFuncSelectWaterMark) != 0 && stamp >= 0 && stamp < ListGetStampCount(ctx)) {
    const LONG kind = ItemGetShownById(ctx, ItemId::zdmWmKind);
    if (kind >= 1 && kind <= 3) {
      ListLoadStamp(ctx, static_cast<int>(stamp));
      ItemSetShownById(ctx, ItemId::zdmWmID, stamp);
    }
  } else {
    ItemSetShownById(ctx, ItemId::zdmFuncSelectWaterMark, 0);
    ItemSetShownById(ctx, ItemId::zdmWmID, 0);
  }
  // A user macro names its quality set; only the sets that exist apply.
  // The stored values count here (the shown ones are the lists' value ids).
  if (ItemGetById(ctx, ItemId::zdmUseUserMacro) == 1) {
    const LONG set = static_cast<LONG>(ItemGetById(ctx, ItemId::zdmUserPrintMacro)) - kQualitySetBase;
    if (set >= 0 && set < kQualitySetCount) QualityApply(ctx, static_cast<int>(set));
  }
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
  if (message == WM_MEASUREITEM && lParam != 0) {
    // Asked while the page is made, before its context is known: the
    // feature modules first, then an image list's cell size, when the
    // table names the control.
    if (ModDispatchPageHook(nullptr, nullptr, nullptr, message, wParam, lParam) != 0) return TRUE;
    auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (const ListCellSize* cell = PageFindListCellSize(static_cast<WORD>(mi->CtlID))) {
      if (cell->width > 0) mi->itemWidth = static_cast<UINT>(cell->width);
      if (cell->height > 0) mi->itemHeight = static_cast<UINT>(cell->height);
      return TRUE;
    }
  }
  if (message == WM_INITDIALOG) {
    ctx = reinterpret_cast<DriverContext*>(lParam);
    if (ctx == nullptr || CtxWork(ctx) == nullptr) return FALSE;
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    page = CtxFindPageById(ctx, ctx->pageId);
    if (page == nullptr) {
      PageOnInitDone(ctx);
      return TRUE;
    }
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
  PageResetConflictGuard(ctx, message, wParam, lParam, 0);
  if (ModDispatchPageHook(ctx, page, nullptr, message, wParam, lParam) != 0) {
    PageRefresh(ctx, page, 0);
    return message == WM_PAINT ? FALSE : TRUE;
  }
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog(ctx, hwnd, page);
      PageOnInitDone(ctx);
      return TRUE;
    case WM_PAINT:
      if (PageAnyItemChanged(ctx)) {
        PageRefresh(ctx, page, 0);
      } else {
        RECT update{};
        const BOOL dirty = GetUpdateRect(hwnd, &update, FALSE);
        // The erase BeginPaint sends refreshes the page (WM_ERASEBKGND
        // below): when a refresh ran to its end there, nothing has changed
        // since but the background, and the paint does not refresh again.
        const DWORD refreshes = CtxWork(ctx)->pageFrame.refreshes;
        PAINTSTRUCT ps{};
        BeginPaint(hwnd, &ps);
        if (dirty && CtxWork(ctx)->pageFrame.refreshes == refreshes) PageRefresh(ctx, page, 0);
        EndPaint(hwnd, &ps);
      }
      return FALSE;
    case WM_ERASEBKGND:
      PageHideTip(ctx, hwnd);
      PageRefresh(ctx, page, 0);
      return FALSE;
    case WM_NCPAINT:
    case WM_LBUTTONDBLCLK:
      return FALSE;
    case WM_NOTIFY: {
      PageHideTip(ctx, hwnd);
      const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
      if (hdr == nullptr) return FALSE;
      if (hdr->code == static_cast<UINT>(PSN_APPLY)) return OnNotify(ctx, hwnd, page, hdr);
      if (hdr->code == static_cast<UINT>(PSN_HELP)) {
        WinHelpW(hwnd, PathGetHelpFile(ctx), HELP_CONTEXT, page->helpId);
      } else {
        OnNotify(ctx, hwnd, page, hdr);
      }
      return ControlLoop(ctx, hwnd, page, message, wParam, lParam);
    }
    case WM_HELP: {
      PageHideTip(ctx, hwnd);
      const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      if (info != nullptr) PageShowHelp(hwnd, static_cast<HWND>(info->hItemHandle), WM_HELP);
      return TRUE;
    }
    case WM_CONTEXTMENU: {
      PageHideTip(ctx, hwnd);
      HWND target = reinterpret_cast<HWND>(wParam);
      if (target != hwnd) {
        PageShowHelp(hwnd, target, WM_CONTEXTMENU);
      } else {
        const POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        ControlRecord* c = ControlAt(page, at);
        if (c != nullptr && (c->flags & kCtlFlagHiddenGesture) == 0) PageShowHelp(hwnd, c->window, WM_CONTEXTMENU);
      }
      return TRUE;
    }
    case WM_TIMER:
      if (wParam == kTipTimerId) PageTipTimer(ctx, hwnd);
      return FALSE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      return OnMouse(ctx, hwnd, page, message, wParam, lParam);
    case WM_RBUTTONDBLCLK:
      // The hidden-function gesture: both keys held over a marked control.
      if ((wParam & (MK_CONTROL | MK_SHIFT)) == (MK_CONTROL | MK_SHIFT)) {
        ControlRecord* c = ControlAt(page, PageToScreen(hwnd, lParam));
        if (c != nullptr && (c->flags & kCtlFlagHiddenGesture) != 0) {
          ModEvControlHiddenClickArgs args{page, c};
          ModBroadcast(ctx, kModEvControlHiddenClick, &args);
        }
      }
      return FALSE;
    case WM_MEASUREITEM:
      return OnMeasureItem(ctx, hwnd, page, wParam, lParam);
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
      // The page's windows go with it, its tip too.
      if (CtxWork(ctx)->pageTips.timerPage == hwnd || GetParent(CtxWork(ctx)->pageTips.tipWindow) == hwnd) {
        PageTipState& tips = CtxWork(ctx)->pageTips;
        if (tips.timerId != 0) KillTimer(hwnd, tips.timerId);
        tips.timerId = 0;
        PageHideTip(ctx, hwnd);
      }
      page->window = nullptr;
      for (int i = 0; page->controls != nullptr && i < page->controlCount; ++i) page->controls[i].window = nullptr;
      return FALSE;
    default:
      return ControlLoop(ctx, hwnd, page, message, wParam, lParam);
  }
}

void PageResetConflictGuard(DriverContext* ctx, UINT message, WPARAM wParam, LPARAM lParam, int force) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr) return;
  bool reset = force != 0;
  if (message == WM_NOTIFY && lParam != 0) {
    const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
    reset = reset || code == static_cast<UINT>(PSN_APPLY) || code == static_cast<UINT>(PSN_RESET);
  }
  if (message == WM_COMMAND) {
    const WORD id = LOWORD(wParam);
    reset = reset || id == IDOK || id == IDCANCEL || id == IDYES || id == IDNO || id == 8;
  }
  if (!reset) return;
  wa->pageFrame.conflictGuard = 0;
  wa->pageFrame.conflictNode = 0;
}
