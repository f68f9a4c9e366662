// Window form of the custom-paper module's page hook: the display-unit
// dialog (page 1013), whose OK carries the custom document size over to the
// new unit; the user paper list (page 1017), whose owner-drawn list shows
// the ten user paper sizes in columns (name, width, length, source and
// orientation), loads the chosen one into its edits and keeps every change
// in its slot; and the custom size input (page 1041), whose paper source,
// orientation and default button keep the inch copy of the size while it
// is typed in inches. The steps are the module's (modules/paper_module.h).
#include <initializer_list>

#include "modules/module_table.h"
#include "modules/paper_module.h"
#include "pages/column_list.h"
#include "pages/controls/control_classes.h"
#include "pages/pages.h"
#include "settings/context.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_strings.h"
#include "settings/res_text.h"
#include "win/controls.h"
#include "win/user.h"

namespace {

constexpr WORD kUnitPage = 1013;
constexpr WORD kListPage = 1017;
constexpr WORD kInputPage = 1041;
constexpr WORD kSlotList = 2364;
constexpr WORD kDefaultsButton = 2227;
// The list page's controls whose every change goes into the selected slot.
constexpr WORD kSlotControls[] = {2217, 2220, 2221, 2224, 2225, 2365, 2392, 2393, 2394, 2395, 2398, 2399, 2400, 2401};
// The input page's source combo and default button.
constexpr WORD kInputSource = 2697;
constexpr WORD kInputDefaults = 2704;
constexpr UINT kSlotNameFirst = 109;
// The slot list's columns (name, width, length, source, orientation), per
// 320 of the row's width; the width edit whose unit the lengths show in.
constexpr SHORT kSlotColumns[] = {0, 80, 124, 168, 252};
constexpr SHORT kSlotColumnScale = 320;
constexpr WORD kSlotWidthEdit = 2224;

bool IsSlotControl(const ControlRecord* c) {
  for (WORD id : kSlotControls)
    if (c->controlId == id) return true;
  // The orientation: a combo, or radio buttons that carry their value's id.
  return c->item != nullptr && c->item->id == ItemId::wdmFreeSizeOrient;
}

// The orientation controls of the custom size input, by the setting they
// are bound to (a combo, or radio buttons of their values' ids).
bool IsOrientControl(const ControlRecord* c) {
  return c->item != nullptr &&
         (c->item->id == ItemId::zdmPaperFreeSizeOrient || c->item->id == ItemId::zdmPrintFreeSizeOrient ||
          c->item->id == ItemId::wdmPaperFreeSizeOrient2 || c->item->id == ItemId::wdmPrintFreeSizeOrient2);
}

// The list's rows: a slot's own name, or its resource name while it has none.
void FillSlots(DriverContext* ctx, HWND list) {
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (int n = 0; n < kFreeSizeSlots; ++n) {
    WCHAR text[kScratchChars] = {};
    const char* name = ctx->work->freeSizes[n].name;
    if (name[0] != 0)
      ResAnsiToWide(text, name, kScratchChars);
    else
      ResLoadString(ctx, kSlotNameFirst + static_cast<UINT>(n), text, kScratchChars, 0);
    const LRESULT row = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(row), kSlotNameFirst + static_cast<UINT>(n));
  }
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(PaperPageListSelected(ctx)), 0);
}

// A length of a slot in the display unit with the unit text the page's
// width edit shows.
void LengthText(DriverContext* ctx, PageRecord* page, LONG dots, WCHAR* out, int chars) {
  CtlFormatNumber(ctx, CtlDotsToDisplay(ctx, dots), ItemIsUnitMm(ctx) ? 10 : 100, out, chars);
  CtlNumberOption option{};
  ControlRecord* width = CtxFindControlById(ctx, page, kSlotWidthEdit);
  if (width == nullptr || !CtlGetNumberOption(ctx, width, &option) || option.unitStringId == 0) return;
  WCHAR unit[32] = {};
  ResLoadString(ctx, option.unitStringId, unit, 32, 1);
  ResWideAppend(out, chars, unit);
}

// The text of a slot's stored value of a list item (its source or
// orientation): the value's string, through the first of the items that
// lists the value; empty for a value none lists (a slot never given one).
void ValueText(DriverContext* ctx, std::initializer_list<WORD> items, LONG stored, WCHAR* out, int chars) {
  out[0] = 0;
  for (WORD item : items) {
    const ItemRecord* rec = ItemFindById(ctx, item);
    if (rec == nullptr || !ItemIsValueListed(ctx, rec, stored)) continue;
    const LONG shown = ItemStoredToShown(ctx, rec, stored);
    if (shown > 0) ResLoadString(ctx, static_cast<UINT>(shown), out, chars, 1);
    return;
  }
}

// A row of the slot list in its columns: the slot's name as the row
// shows it, its width and length, its paper source and orientation.
LONG DrawSlotRow(DriverContext* ctx, PageRecord* page, ControlRecord* c, LPARAM lParam) {
  const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (d == nullptr || static_cast<int>(d->itemID) < 0 || static_cast<int>(d->itemID) >= kFreeSizeSlots) return 1;
  const FreeSizeRecord& slot = ctx->work->freeSizes[d->itemID];
  WCHAR name[kScratchChars] = {};
  if (SendMessageW(c->window, LB_GETTEXTLEN, d->itemID, 0) < kScratchChars)
    SendMessageW(c->window, LB_GETTEXT, d->itemID, reinterpret_cast<LPARAM>(name));
  WCHAR width[64] = {}, length[64] = {}, source[kScratchChars] = {}, orient[kScratchChars] = {};
  LengthText(ctx, page, slot.width, width, 64);
  LengthText(ctx, page, slot.length, length, 64);
  // A slot's source is a paper source: named as the document's paper
  // source names it when the slot's own item has no list of sources.
  ValueText(ctx, {ItemId::wdmFreeSizeTray, ItemId::dmDefaultSource}, slot.tray, source, kScratchChars);
  ValueText(ctx, {ItemId::wdmFreeSizeOrient}, slot.orient, orient, kScratchChars);
  const WCHAR* texts[] = {name, width, length, source, orient};
  const ColumnListStyle style{kSlotColumns, static_cast<int>(std::size(kSlotColumns)), kSlotColumnScale,
                              !IsWindowEnabled(c->window)};
  return PageDrawColumnRow(d, style, texts);
}

// The list's rows again after a slot changed, the page showing the
// selected slot's values.
void ShowSlots(DriverContext* ctx, PageRecord* page) {
  if (HWND list = GetDlgItem(page->window, kSlotList)) FillSlots(ctx, list);
  PageRefresh(ctx, page, 1);
}

LONG ListHook(DriverContext* ctx, PageRecord* page, ControlRecord* c, UINT message, WPARAM wParam, LPARAM lParam) {
  if (c->controlId == kSlotList) {
    if (message == WM_INITDIALOG) {
      PaperPageListStart(ctx);
      if (c->window != nullptr) FillSlots(ctx, c->window);
      PageRefresh(ctx, page, 1);
      return 1;
    }
    if (message == WM_DRAWITEM) return DrawSlotRow(ctx, page, c, lParam);
    if (message != WM_COMMAND) return 0;
    const WORD code = HIWORD(wParam);
    if (code == LBN_SELCHANGE) {
      const LRESULT row = SendMessageW(c->window, LB_GETCURSEL, 0, 0);
      PaperPageListChoose(ctx, row >= 0 ? static_cast<int>(row) : -1);
      ShowSlots(ctx, page);
      return 1;
    }
    return code == LBN_KILLFOCUS ? 1 : 0;
  }
  if (message == WM_VSCROLL) {
    // A spin of a size: the class steps the value, the slot takes it.
    if (c->classId != kCtlClassSpin || !IsSlotControl(c) || reinterpret_cast<HWND>(lParam) != c->window) return 0;
    CtlMessage(ctx, page, c, message, wParam, lParam);
    PaperPageListCapture(ctx);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const WORD code = HIWORD(wParam);
  if (c->controlId == kDefaultsButton) {
    if (code != BN_CLICKED) return 0;
    PaperPageListDefaults(ctx, nullptr, nullptr);
    ShowSlots(ctx, page);
    return 1;
  }
  if (!IsSlotControl(c)) return 0;
  const bool edit = code == EN_KILLFOCUS || code == EN_CHANGE;
  const bool choice = (c->classId == kCtlClassRadio && code == BN_CLICKED) ||
                      (c->classId == kCtlClassCombo && code == CBN_SELCHANGE);
  if (!edit && !choice) return 0;
  // The class stores the value first; the slot then takes the items, and a
  // new name shows in the list.
  CtlNotify(ctx, page, c, wParam, lParam);
  PaperPageListCapture(ctx);
  if (c->controlId == 2365 && code == EN_KILLFOCUS) {
    if (HWND list = GetDlgItem(page->window, kSlotList)) FillSlots(ctx, list);
  }
  return 1;
}

LONG InputHook(DriverContext* ctx, PageRecord* page, ControlRecord* c, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COMMAND) return 0;
  // The default button has no setting of its own: the hook is its action.
  if (c->controlId == kInputDefaults) {
    if (HIWORD(wParam) != BN_CLICKED) return 0;
    PaperPageInputDefaults(ctx);
    PaperPageUpdateInchSize(ctx);
    PageRefresh(ctx, page, 1);
    return 1;
  }
  if (!PaperPageInInchMode(ctx) || (c->controlId != kInputSource && !IsOrientControl(c))) return 0;
  const WORD code = HIWORD(wParam);
  const bool choice = (c->classId == kCtlClassRadio && code == BN_CLICKED) ||
                      (c->classId == kCtlClassCombo && code == CBN_SELCHANGE);
  if (!choice) return 0;
  CtlNotify(ctx, page, c, wParam, lParam);
  PaperPageUpdateInchSize(ctx);
  return 1;
}

}  // namespace

LONG PaperPageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                   LPARAM lParam, void*) {
  if (ctx == nullptr || page == nullptr || CtxWork(ctx) == nullptr) return 0;
  if (page->pageId == kUnitPage) {
    // The unit before the dialog, and on its OK the size carried over; the
    // dialog then closes as any other.
    if (control == nullptr && message == WM_INITDIALOG)
      ItemSetById(ctx, ItemId::wdmDspUnit, ItemGetById(ctx, ItemId::zdmDspUnit));
    if (control == nullptr && message == WM_COMMAND && LOWORD(wParam) == IDOK) PaperPageUnitDialogOk(ctx);
    return 0;
  }
  if (control == nullptr) return 0;
  if (page->pageId == kListPage) return ListHook(ctx, page, control, message, wParam, lParam);
  if (page->pageId == kInputPage) return InputHook(ctx, page, control, message, wParam, lParam);
  return 0;
}
