// The edit classes: a text edit holds the item's text, a numeric edit the
// item's shown number.
#include <cstdint>
#include <cstdio>
#include <string>

#include "pages/controls/control_classes.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "win/controls.h"

namespace {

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
}  // namespace

// Text edit (61): the item's text, within the item's field.
int CtlEditInit(DriverContext*, PageRecord*, ControlRecord* c) {
  if (c->window && c->item) {
    const int capacity = ItemStringCapacity(c->item);
    if (capacity > 0) SendMessageW(c->window, EM_LIMITTEXT, static_cast<WPARAM>(capacity), 0);
  }
  return 1;
}
void CtlEditShow(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  if (c->window == nullptr || c->item == nullptr) return;
  WCHAR text[kScratchChars];
  text[0] = 0;
  ItemGetString(ctx, c->item, text, kScratchChars);
  WCHAR now[kScratchChars];
  GetWindowTextW(c->window, now, kScratchChars);
  if (std::char_traits<WCHAR>::compare(text, now, kScratchChars) != 0) SetWindowTextW(c->window, text);
}
int CtlEditNotify(DriverContext* ctx, PageRecord*, ControlRecord* c, WPARAM wParam, LPARAM) {
  if (HIWORD(wParam) != EN_CHANGE || c->item == nullptr) return 0;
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
void CtlNumShow(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  if (c->window == nullptr || c->item == nullptr) return;
  char digits[24];
  std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(CtlShown(ctx, c)));
  WCHAR text[24];
  int i = 0;
  for (; digits[i]; ++i) text[i] = static_cast<WCHAR>(digits[i]);
  text[i] = 0;
  WCHAR now[24];
  GetWindowTextW(c->window, now, 24);
  if (std::char_traits<WCHAR>::compare(text, now, 24) != 0) SetWindowTextW(c->window, text);
}
int CtlNumNotify(DriverContext* ctx, PageRecord* page, ControlRecord* c, WPARAM wParam, LPARAM) {
  if (HIWORD(wParam) != EN_CHANGE || c->item == nullptr) return 0;
  WCHAR text[32];
  text[0] = 0;
  GetWindowTextW(c->window, text, 32);
  LONG value = 0;
  if (ParseNumber(text, &value) && value != CtlShown(ctx, c)) PageApplyControlValue(ctx, page, c, value);
  return 1;
}

