// Window form of the settings-lock module's page hook: the limitation
// dialog (page 4031) with its remembered values, its N-up text, its
// resolution and N-up check boxes, its default button and its confirmed
// OK; the button of the installed-options page that opens it and the
// dialog's button that opens the lock status list (page 4032). The steps
// are the module's (modules/lock_module.h).
#include "modules/lock_module.h"
#include "modules/module_table.h"
#include "modules/summary_module.h"
#include "pages/pages.h"
#include "settings/build_constants.h"
#include "settings/item_ids.h"
#include "settings/item_predicates.h"
#include "settings/item_store.h"
#include "settings/ui_services.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/user.h"

namespace {

constexpr WORD kOptionsPage = 1011;
constexpr WORD kLimitsButton = 2617;
constexpr WORD kLimitationPage = 4031;
constexpr WORD kStatusPage = 4032;
constexpr WORD kStatusEdit = 3164;

// Controls of the limitation dialog.
constexpr WORD kResolutionBox = 3147;
constexpr WORD kNupAllBox = 3151;
constexpr WORD kNupText = 3150;
constexpr WORD kStatusButton = 3157;
constexpr WORD kDefaultButton = 3158;

// The read-only texts of the remembered values: control, remembered item,
// the item whose values name it.
struct RememberedText {
  WORD control;
  WORD remembered;
  WORD valueItem;
};
constexpr RememberedText kRememberedTexts[] = {
    {3142, ItemId::wdmLock001Info, ItemId::dmDefaultSource},
    {3146, ItemId::wdmLock002Info, ItemId::zdmMediaType},
    {3144, ItemId::wdmLock006Info, ItemId::zdmPrnMethod},
    {3154, ItemId::wdmLock008Info, ItemId::dmColor},
};

void SetText(HWND page, WORD control, const WCHAR* text) {
  if (HWND w = page ? GetDlgItem(page, control) : nullptr) SetWindowTextW(w, text);
}

void ShowNupText(DriverContext* ctx, HWND page) {
  WCHAR text[kScratchChars * 4] = {};
  LockPageNupText(ctx, text, kScratchChars * 4);
  SetText(page, kNupText, text);
}

// A control's own WM_INITDIALOG: the texts of the remembered values stand
// in for the edits' class set-up.
LONG InitControl(DriverContext* ctx, PageRecord* page, ControlRecord* c) {
  if (c->controlId == kNupText) {
    ShowNupText(ctx, page->window);
    return 1;
  }
  for (const RememberedText& t : kRememberedTexts) {
    if (t.control != c->controlId) continue;
    WCHAR text[kScratchChars] = {};
    LockPageValueText(ctx, t.remembered, t.valueItem, text, kScratchChars);
    if (c->window != nullptr) SetWindowTextW(c->window, text);
    return 1;
  }
  return 0;
}

bool Checked(const ControlRecord* c) {
  return c->window != nullptr && SendMessageW(c->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

LONG OnLimitationCommand(DriverContext* ctx, PageRecord* page, ControlRecord* c, WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) != BN_CLICKED) return 0;
  switch (c->controlId) {
    case kResolutionBox:
      CtlNotify(ctx, page, c, wParam, lParam);
      ItemSetById(ctx, ItemId::zdmLock000InfoBitResolution, Checked(c) ? 1 : 0);
      return 1;
    case kNupAllBox: {
      const bool old = ItemIsNupAllLocked(ctx) != 0;
      if (Checked(c) == old) return 0;
      CtlNotify(ctx, page, c, wParam, lParam);
      ItemSetById(ctx, ItemId::zdmLock000InfoBitNupKindAll, old ? 0 : 1);
      ShowNupText(ctx, page->window);
      PageRefresh(ctx, page, 1);
      return 1;
    }
    case kDefaultButton:
      CtlNotify(ctx, page, c, wParam, lParam);
      ShowNupText(ctx, page->window);
      PageRefresh(ctx, page, 1);
      return 1;
    case kStatusButton:
      PageOpenSubPage(ctx, kPageSubPage, kStatusPage, page->window);
      return 1;
    default:
      return 0;
  }
}

LONG OnControl(DriverContext* ctx, PageRecord* page, ControlRecord* c, UINT message, WPARAM wParam, LPARAM lParam) {
  if (page->pageId == kOptionsPage) {
    if (message != WM_COMMAND || c->controlId != kLimitsButton || HIWORD(wParam) != BN_CLICKED) return 0;
    PageOpenSubPage(ctx, kPageSubPage, kLimitationPage, page->window);
    PageRefresh(ctx, page, 1);
    return 1;
  }
  if (page->pageId == kStatusPage) {
    // The status list is built on every paint; the paint goes on.
    if (message == WM_PAINT && c->controlId == kStatusEdit) SummaryBuildText(ctx, page, c);
    return 0;
  }
  if (page->pageId != kLimitationPage) return 0;
  if (message == WM_INITDIALOG) return InitControl(ctx, page, c);
  if (message == WM_COMMAND) return OnLimitationCommand(ctx, page, c, wParam, lParam);
  return 0;
}

}  // namespace

int LockPageRemembersValues() { return 1; }

LONG LockPageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                  LPARAM lParam, void*) {
  if (ctx == nullptr || page == nullptr || !SysIsFeatureOn(ctx, kLockFeatureSwitch)) return 0;
  if (control != nullptr) return OnControl(ctx, page, control, message, wParam, lParam);
  if (page->pageId != kLimitationPage) return 0;
  switch (message) {
    case WM_INITDIALOG:
      LockPageLoadPresetName(ctx);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) != IDOK) return 0;
      // Cancel in the warning keeps the dialog open.
      if (MsgShowStyled(ctx, page->window, kLockStringConfirm, MB_ICONWARNING, MB_OKCANCEL) != IDOK) return 1;
      LockPageConfirm(ctx);
      return 0;
    default:
      return 0;
  }
}
