// The control classes of the built-in model's pages in their first form:
// each fills its control, shows the bound item's value and hands a change
// of the user's to PageApplyControlValue. Classes the pages do not use yet
// are not in the table, so their controls stay inert.
#include <cstdint>
#include <cstdio>
#include <string>

#include "datafile/image_format.h"
#include "pages/pages.h"
#include "rules/control_rules.h"
#include "rules/rule_eval.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_strings.h"
#include "win/controls.h"

namespace {

// The first option node of a rule node (list kinds and String), else 0.
DWORD FirstOption(DriverContext* ctx, DWORD uiRecord) {
  if (ctx->image == nullptr || uiRecord == 0) return 0;
  return ImgRec<UiRecord>(ctx->image, uiRecord).options;
}

// An option is offered when it has no rule of its own or the rules do not
// disable it now.
bool Available(DriverContext* ctx, DWORD uiRecord, WORD valueId, DWORD ruleRow) {
  return ruleRow == 0 || RuleIsValueDisabled(uiRecord, valueId, ctx) == 0;
}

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
  for (DWORD opt = FirstOption(ctx, c->uiRecord); opt != 0; opt = CtxNextOption(ctx, c->uiRecord, opt)) {
    DWORD row = 0;
    const WORD value = CtxGetOptionValue(ctx, c->uiRecord, opt, &row);
    if (value == 0) break;
    if (!Available(ctx, c->uiRecord, value, row)) continue;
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

LONG Shown(DriverContext* ctx, ControlRecord* c) { return c->item ? ItemGetShown(ctx, c->item) : 0; }

// Combo box (43).
void ComboInit(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  FillList(ctx, c, CB_RESETCONTENT, CB_ADDSTRING, CB_SETITEMDATA);
}
void ComboShow(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  SelectByData(c, Shown(ctx, c), CB_GETCOUNT, CB_GETITEMDATA, CB_SETCURSEL);
}
int ComboNotify(DriverContext* ctx, PageRecord* page, ControlRecord* c, WORD code) {
  if (code != CBN_SELCHANGE) return 0;
  const LRESULT at = SendMessageW(c->window, CB_GETCURSEL, 0, 0);
  if (at < 0) return 1;
  const LONG value = static_cast<LONG>(SendMessageW(c->window, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  PageApplyControlValue(ctx, page, c, value);
  return 1;
}

// List box (42) and preset list (50).
void ListInit(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  FillList(ctx, c, LB_RESETCONTENT, LB_ADDSTRING, LB_SETITEMDATA);
}
void ListShow(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  SelectByData(c, Shown(ctx, c), LB_GETCOUNT, LB_GETITEMDATA, LB_SETCURSEL);
}
int ListNotify(DriverContext* ctx, PageRecord* page, ControlRecord* c, WORD code) {
  if (code != LBN_SELCHANGE) return 0;
  const LRESULT at = SendMessageW(c->window, LB_GETCURSEL, 0, 0);
  if (at < 0) return 1;
  const LONG value = static_cast<LONG>(SendMessageW(c->window, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  PageApplyControlValue(ctx, page, c, value);
  return 1;
}

// Check box (22): the item holds 0 or 1.
void CheckShow(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  if (c->window) SendMessageW(c->window, BM_SETCHECK, Shown(ctx, c) != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
}
int CheckNotify(DriverContext* ctx, PageRecord* page, ControlRecord* c, WORD code) {
  if (code != BN_CLICKED) return 0;
  const bool on = SendMessageW(c->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
  PageApplyControlValue(ctx, page, c, on ? 1 : 0);
  return 1;
}

// Radio button (41): it stands for the value id equal to its control id.
void RadioShow(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  if (c->window == nullptr) return;
  const bool on = c->item != nullptr && Shown(ctx, c) == c->controlId;
  SendMessageW(c->window, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}
int RadioNotify(DriverContext* ctx, PageRecord* page, ControlRecord* c, WORD code) {
  if (code != BN_CLICKED) return 0;
  if (SendMessageW(c->window, BM_GETCHECK, 0, 0) == BST_CHECKED) PageApplyControlValue(ctx, page, c, c->controlId);
  return 1;
}

// Text edit (61): the item's text, within the item's field.
void EditInit(DriverContext*, PageRecord*, ControlRecord* c) {
  if (c->window && c->item) {
    const int capacity = ItemStringCapacity(c->item);
    if (capacity > 0) SendMessageW(c->window, EM_LIMITTEXT, static_cast<WPARAM>(capacity), 0);
  }
}
void EditShow(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  if (c->window == nullptr || c->item == nullptr) return;
  WCHAR text[kScratchChars];
  text[0] = 0;
  ItemGetString(ctx, c->item, text, kScratchChars);
  WCHAR now[kScratchChars];
  GetWindowTextW(c->window, now, kScratchChars);
  if (std::char_traits<WCHAR>::compare(text, now, kScratchChars) != 0) SetWindowTextW(c->window, text);
}
int EditNotify(DriverContext* ctx, PageRecord*, ControlRecord* c, WORD code) {
  if (code != EN_CHANGE || c->item == nullptr) return 0;
  WCHAR text[kScratchChars];
  text[0] = 0;
  GetWindowTextW(c->window, text, kScratchChars);
  WCHAR stored[kScratchChars];
  stored[0] = 0;
  ItemGetString(ctx, c->item, stored, kScratchChars);
  if (std::char_traits<WCHAR>::compare(text, stored, kScratchChars) != 0) ItemSetString(ctx, c->item, text);
  return 1;
}

// Numeric edit (63): the shown number as decimal digits.
void NumberShow(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  if (c->window == nullptr || c->item == nullptr) return;
  char digits[24];
  std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(Shown(ctx, c)));
  WCHAR text[24];
  int i = 0;
  for (; digits[i]; ++i) text[i] = static_cast<WCHAR>(digits[i]);
  text[i] = 0;
  WCHAR now[24];
  GetWindowTextW(c->window, now, 24);
  if (std::char_traits<WCHAR>::compare(text, now, 24) != 0) SetWindowTextW(c->window, text);
}
// The typed number: an optional sign and digits, saturated at the 32-bit
// range (a long run of digits never overflows); false when nothing numeric.
bool ParseNumber(const WCHAR* text, LONG* out) {
  int i = 0;
  while (text[i] == u' ') ++i;
  bool negative = false;
  if (text[i] == u'-' || text[i] == u'+') negative = text[i++] == u'-';
  if (text[i] < u'0' || text[i] > u'9') return false;
  int64_t v = 0;
  for (; text[i] >= u'0' && text[i] <= u'9'; ++i) {
    v = v * 10 + (text[i] - u'0');
    if (v > INT32_MAX) v = int64_t{INT32_MAX} + 1;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  *out = static_cast<LONG>(v);
  return true;
}
int NumberNotify(DriverContext* ctx, PageRecord* page, ControlRecord* c, WORD code) {
  if (code != EN_CHANGE || c->item == nullptr) return 0;
  WCHAR text[32];
  text[0] = 0;
  GetWindowTextW(c->window, text, 32);
  LONG value = 0;
  if (ParseNumber(text, &value) && value != Shown(ctx, c)) PageApplyControlValue(ctx, page, c, value);
  return 1;
}

const ControlClass kClasses[] = {
    {kCtlClassStatic, nullptr, nullptr, nullptr},
    {kCtlClassGroupBox, nullptr, nullptr, nullptr},
    {kCtlClassPushButton, nullptr, nullptr, nullptr},
    {kCtlClassCheck, nullptr, CheckShow, CheckNotify},
    {kCtlClassRadio, nullptr, RadioShow, RadioNotify},
    {kCtlClassList, ListInit, ListShow, ListNotify},
    {kCtlClassCombo, ComboInit, ComboShow, ComboNotify},
    {kCtlClassPresetList, ListInit, ListShow, ListNotify},
    {kCtlClassEdit, EditInit, EditShow, EditNotify},
    {kCtlClassNumber, nullptr, NumberShow, NumberNotify},
};

}  // namespace

const ControlClass* CtlFindClass(WORD classId) {
  for (const ControlClass& c : kClasses) {
    if ((c.classId & 0xFFFF) == classId) return &c;
  }
  return nullptr;
}

void CtlInit(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
  const ControlClass* cls = CtlFindClass(control->classId);
  if (cls != nullptr && cls->fnInit != nullptr && control->window != nullptr) cls->fnInit(ctx, page, control);
}

void CtlShowValue(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
  const ControlClass* cls = CtlFindClass(control->classId);
  if (cls != nullptr && cls->fnShow != nullptr && control->window != nullptr) cls->fnShow(ctx, page, control);
}

int CtlNotify(DriverContext* ctx, PageRecord* page, ControlRecord* control, WORD code) {
  const ControlClass* cls = CtlFindClass(control->classId);
  if (cls == nullptr || cls->fnNotify == nullptr || control->window == nullptr) return 0;
  return cls->fnNotify(ctx, page, control, code);
}
