// The list and combo classes: each lists the available options of its
// rule node by their texts, shows the bound item's value as the selection
// and applies the user's pick.
#include <cstdio>

#include "pages/controls/control_classes.h"
#include "rules/control_rules.h"
#include "settings/res_strings.h"
#include "win/controls.h"

namespace {

// The text of a value id: its string of the language library, else its number.
void ValueText(DriverContext* ctx, WORD valueId, WCHAR* out, int chars) {
  if (ResLoadString(ctx, valueId, out, chars, 1) > 0 || out[0] != 0) return;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(valueId));
  int i = 0;
  for (; digits[i] && i < chars - 1; ++i) out[i] = static_cast<WCHAR>(digits[i]);
  out[i] = 0;
}

// Fills a list or combo box with the available options of the control's
// rule node, each with its value id as item data.
void FillList(DriverContext* ctx, ControlRecord* c, UINT reset, UINT add, UINT setData) {
  if (c->window == nullptr) return;
  SendMessageW(c->window, reset, 0, 0);
  WCHAR text[128];
  for (DWORD opt = CtlFirstOption(ctx, c->uiRecord); opt != 0; opt = CtxNextOption(ctx, c->uiRecord, opt)) {
    DWORD row = 0;
    const WORD value = CtxGetOptionValue(ctx, c->uiRecord, opt, &row);
    if (value == 0) break;
    if (!CtlOptionAvailable(ctx, c->uiRecord, value, row)) continue;
    ValueText(ctx, value, text, 128);
    const LRESULT at = SendMessageW(c->window, add, 0, reinterpret_cast<LPARAM>(text));
    if (at >= 0) SendMessageW(c->window, setData, static_cast<WPARAM>(at), value);
  }
}

// Selects the entry whose item data is the shown value (low 16 bits
// compared, so a negative value finds its entry); none when absent.
void SelectByData(ControlRecord* c, LONG shown, UINT count, UINT getData, UINT setSel) {
  if (c->window == nullptr) return;
  const LRESULT n = SendMessageW(c->window, count, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    const LRESULT data = SendMessageW(c->window, getData, static_cast<WPARAM>(i), 0);
    if ((data & 0xFFFF) == (shown & 0xFFFF)) {
      SendMessageW(c->window, setSel, static_cast<WPARAM>(i), 0);
      return;
    }
  }
  SendMessageW(c->window, setSel, static_cast<WPARAM>(-1), 0);
}

}  // namespace

// Combo box (43).
int CtlComboFill(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  FillList(ctx, c, CB_RESETCONTENT, CB_ADDSTRING, CB_SETITEMDATA);
  return 1;
}
void CtlComboShowValue(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  SelectByData(c, CtlShown(ctx, c), CB_GETCOUNT, CB_GETITEMDATA, CB_SETCURSEL);
}
int CtlComboNotify(DriverContext* ctx, PageRecord* page, ControlRecord* c, WPARAM wParam, LPARAM) {
  if (HIWORD(wParam) != CBN_SELCHANGE) return 0;
  const LRESULT at = SendMessageW(c->window, CB_GETCURSEL, 0, 0);
  if (at < 0) return 1;
  const LONG value = static_cast<LONG>(SendMessageW(c->window, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  PageApplyControlValue(ctx, page, c, value);
  return 1;
}

// List box (42) and preset list (50).
int CtlListFill(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  FillList(ctx, c, LB_RESETCONTENT, LB_ADDSTRING, LB_SETITEMDATA);
  return 1;
}
void CtlListShowValue(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  SelectByData(c, CtlShown(ctx, c), LB_GETCOUNT, LB_GETITEMDATA, LB_SETCURSEL);
}
int CtlListNotify(DriverContext* ctx, PageRecord* page, ControlRecord* c, WPARAM wParam, LPARAM) {
  if (HIWORD(wParam) != LBN_SELCHANGE) return 0;
  const LRESULT at = SendMessageW(c->window, LB_GETCURSEL, 0, 0);
  if (at < 0) return 1;
  const LONG value = static_cast<LONG>(SendMessageW(c->window, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  PageApplyControlValue(ctx, page, c, value);
  return 1;
}

