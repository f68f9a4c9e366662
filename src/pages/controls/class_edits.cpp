// The edit classes: a text edit (61, 62) holds the item's text within what
// the item can store; a numeric edit (63) holds the item's number, a length
// kept in 1200-dpi dots shown in the user's display unit, formatted with the
// option's scale and unit text and parsed back as the user types.
#include <cstdint>
#include <cstdio>
#include <string>

#include "datafile/image_format.h"
#include "pages/controls/control_classes.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_predicates.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "settings/res_strings.h"
#include "win/controls.h"
#include "win/nls.h"

namespace {

constexpr DWORD kCtlFlagCutTo260 = 0x00400000;    // a long text limit is cut to 260
constexpr DWORD kCtlFlagKeepSpaces = 0x00800000;  // leading and trailing spaces stay
constexpr int kCutLimit = 260;
constexpr WORD kPasswordDisplay = 256;           // String option: a password edit
constexpr int kDefaultDigits = 6;                // numeric edit without an option
constexpr int kUnitChars = 16;                   // longest unit text
constexpr int kCompareChars = 32;                // a formatted value with its unit
constexpr WORD kPageCustomSize = 1017;
constexpr WORD kPageCustomSizeInput = 1041;

bool InRegion(const ItemRecord* item) { return item != nullptr && ItemDescRegion(item->desc) != ItemRegion::kNone; }
bool IsLength(const ControlRecord* c) { return (c->flags & kCtlFlagDots) != 0; }
bool IsWide(const ItemRecord* item) {
  const unsigned t = ItemDescType(item->desc);
  return t == ItemValueType::kWide || t == ItemValueType::kWideText;
}
bool IsNumeric(const ItemRecord* item) {
  const unsigned t = ItemDescType(item->desc);
  return t >= ItemValueType::kSigned8 && t <= ItemValueType::kUnsigned32;
}
bool IsMultiline(HWND w) { return (static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE)) & ES_MULTILINE) != 0; }

int Length(const WCHAR* s) {
  int n = 0;
  while (s[n]) ++n;
  return n;
}
bool Same(const WCHAR* a, const WCHAR* b) {
  int i = 0;
  for (; a[i] && a[i] == b[i]; ++i) {
  }
  return a[i] == b[i];
}

// The String option block of the control's rule node.
bool StringOption(DriverContext* ctx, const ControlRecord* c, StringBlock* out) {
  if (ctx->image == nullptr || c->uiRecord == 0) return false;
  const UiRecord rec = ImgRec<UiRecord>(ctx->image, c->uiRecord);
  if ((rec.type & kUiKindMask) != kUiString || rec.options == 0) return false;
  *out = ImgRec<StringBlock>(ctx->image, rec.options);
  return true;
}

// Stored line breaks (a backslash and the letter n) become CR LF, within
// the destination's room; the result is always terminated.
void ExpandBreaks(const WCHAR* src, WCHAR* dst, int chars) {
  int o = 0;
  for (int i = 0; src[i] && o < chars - 1; ++i) {
    if (src[i] == u'\\' && src[i + 1] == u'n') {
      if (o + 2 > chars - 1) break;
      dst[o++] = u'\r';
      dst[o++] = u'\n';
      ++i;
    } else {
      dst[o++] = src[i];
    }
  }
  dst[o] = 0;
}
// CR LF becomes the stored form, in place (same length).
void FoldBreaks(WCHAR* text) {
  for (int i = 0; text[i]; ++i) {
    if (text[i] == u'\r' && text[i + 1] == u'\n') {
      text[i] = u'\\';
      text[i + 1] = u'n';
      ++i;
    }
  }
}
// Removes leading and trailing spaces in place; true when it removed any.
bool Trim(WCHAR* text) {
  const int n = Length(text);
  int a = 0, b = n;
  while (a < b && text[a] == u' ') ++a;
  while (b > a && text[b - 1] == u' ') --b;
  if (a == 0 && b == n) return false;
  for (int i = a; i < b; ++i) text[i - a] = text[i];
  text[b - a] = 0;
  return true;
}
// Cuts the text to what a field of `bytes` bytes holds in the ANSI code page
// with its terminator, never between the two bytes of a double-byte character.
void CutToAnsiBudget(WCHAR* text, int bytes) {
  int used = 0;
  for (int i = 0; text[i];) {
    const int n = (text[i] >= 0xD800 && text[i] <= 0xDBFF && text[i + 1] != 0) ? 2 : 1;
    const int need = WideCharToMultiByte(CP_ACP, 0, text + i, n, nullptr, 0, nullptr, nullptr);
    if (used + need > bytes - 1) {
      text[i] = 0;
      return;
    }
    used += need;
    i += n;
  }
}
// Cuts the text to what the item stores: wide items by characters, ANSI
// items by bytes.
void CutToItem(const ItemRecord* item, WCHAR* text) {
  const int size = static_cast<int>(ItemDescSize(item->desc));
  if (IsWide(item)) {
    const int chars = size / 2 - 1;
    if (chars >= 0 && chars < Length(text)) text[chars] = 0;
  } else {
    CutToAnsiBudget(text, size);
  }
}

// Decimals of a scale: how often it divides by 10 while above 1.
int Decimals(LONG scale) {
  int d = 0;
  for (LONG s = scale; s > 1; s /= 10) ++d;
  return d;
}
LONG Pow10(int d) {
  LONG p = 1;
  while (d-- > 0) p *= 10;
  return p;
}
WCHAR Separator(DriverContext* ctx) { return ItemUseDecimalComma(ctx) ? u',' : u'.'; }

// The display unit's scale: tenths of a millimetre or hundredths of an inch.
LONG UnitScale(DriverContext* ctx) { return ItemIsUnitMm(ctx) ? 10 : 100; }

}  // namespace

// Conversions of signed lengths (the engine's converters take magnitudes).
LONG CtlDotsToDisplay(DriverContext* ctx, LONG dots) {
  if (dots >= 0) return ItemDotsToDisplay(ctx, 0, dots);
  return dots == INT32_MIN ? -ItemDotsToDisplay(ctx, 0, INT32_MAX) : -ItemDotsToDisplay(ctx, 0, -dots);
}
LONG CtlDisplayToDots(DriverContext* ctx, LONG display) {
  if (display >= 0) return ItemDisplayToDots(ctx, 0, display);
  return display == INT32_MIN ? -ItemDisplayToDots(ctx, 0, INT32_MAX) : -ItemDisplayToDots(ctx, 0, -display);
}
namespace {

// The dots a display value stands for, computed wide so that the bound can
// be tested before anything is converted or stored.
int64_t DisplayToDotsWide(DriverContext* ctx, LONG display) {
  const int64_t v = display;
  return ItemIsUnitMm(ctx) ? v * kGeoDotsPerInch / 254 : v * kGeoDotsPerInch / 100;
}

// The option's unit text as it follows the number (at most 16 characters
// and a space), empty without one. A unit word stands a space apart from
// the number ("0,00 Zoll", "12.5 mm"); a sign such as "%" stays beside it.
void UnitText(DriverContext* ctx, const CtlNumberOption* opt, WCHAR* out) {
  out[0] = 0;
  if (opt == nullptr || opt->unitStringId == 0) return;
  WCHAR word[kUnitChars + 1];
  word[0] = 0;
  ResLoadString(ctx, opt->unitStringId, word, kUnitChars + 1, 1);
  word[kUnitChars] = 0;
  const WCHAR first = word[0];
  const bool isWord = (first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z') || first >= 0x80;
  int n = 0;
  if (isWord) out[n++] = u' ';
  for (int i = 0; word[i]; ++i) out[n++] = word[i];
  out[n] = 0;
}

// The shown number of a value: for a length the display unit's number,
// else the option's scaled number; then the unit text.
void FormatShown(DriverContext* ctx, const ControlRecord* c, const CtlNumberOption* opt, LONG value, WCHAR* out,
                 int chars) {
  const LONG scale = IsLength(c) ? UnitScale(ctx) : (opt ? opt->scale : 1);
  CtlFormatNumber(ctx, value, scale, out, chars);
  WCHAR unit[kUnitChars + 2];
  UnitText(ctx, opt, unit);
  int n = Length(out);
  for (int i = 0; unit[i] && n < chars - 1; ++i) out[n++] = unit[i];
  out[n] = 0;
}

// A length control's range in display units: the engine's control range,
// with a negative option minimum kept negative (rounded inwards).
}  // namespace

bool CtlLengthRange(DriverContext* ctx, const ControlRecord* c, const CtlNumberOption* opt, LONG* lo, LONG* hi) {
  if (!ItemGetControlRange(ctx, c, lo, hi)) return false;
  if (opt != nullptr && opt->minimum < 0) {
    LONG m = CtlDotsToDisplay(ctx, opt->minimum);
    if (CtlDisplayToDots(ctx, m) < opt->minimum) ++m;
    *lo = m;
  }
  return true;
}

namespace {

// The text limit of a numeric edit: its option's digit count (the data
// file gives each block the count its range needs), 6 without an option.
int DigitLimit(const CtlNumberOption* opt) { return opt != nullptr ? opt->digits : kDefaultDigits; }

// The value a module keeps for the control (event 38 or 40), in the item's
// unit; false when no module answers.
bool ModuleValue(DriverContext* ctx, ControlRecord* c, LONG event, LONG* out) {
  ModEvControlValueArgs a{c, 0};
  ModBroadcast(ctx, event, &a);
  if (a.value == 0) return false;
  *out = IsLength(c) ? CtlDisplayToDots(ctx, a.value) : a.value;
  return true;
}

}  // namespace

bool CtlGetNumberOption(DriverContext* ctx, const ControlRecord* c, CtlNumberOption* out) {
  if (ctx == nullptr || ctx->image == nullptr || c == nullptr || c->uiRecord == 0) return false;
  const UiRecord rec = ImgRec<UiRecord>(ctx->image, c->uiRecord);
  if ((rec.type & kUiKindMask) != kUiNumeric || rec.options == 0) return false;
  const NumericBlock b = ImgRec<NumericBlock>(ctx->image, rec.options);
  out->unitStringId = b.lead;
  out->digits = b.param1;
  // The 32-bit scale is the two words after the digit count.
  const LONG scale = static_cast<LONG>(static_cast<DWORD>(b.param2) | (static_cast<DWORD>(b.param3) << 16));
  out->scale = scale >= 1 ? scale : 1;
  // A length the data file limits in tenths of a millimetre is limited in
  // the item's dots, as the edit keeps it.
  const WORD id = c->item != nullptr ? c->item->id : 0;
  out->minimum = ItemDataValueToItem(id, b.minimum);
  out->maximum = ItemDataValueToItem(id, b.maximum);
  return true;
}

LONG CtlParseNumber(DriverContext* ctx, const WCHAR* text, LONG scale) {
  if (text == nullptr) return 0;
  const int d = Decimals(scale);
  const WCHAR sep = Separator(ctx);
  auto digit = [](WCHAR ch) { return ch >= u'0' && ch <= u'9'; };
  int i = 0;
  bool negative = false;
  for (; text[i] && !digit(text[i]); ++i) {
    if (text[i] == u'-') negative = true;
  }
  if (!text[i]) return 0;
  // Kept below 2^40 while reading, so that a run of any length saturates
  // instead of overflowing.
  constexpr int64_t kCap = int64_t{1} << 40;
  int64_t v = 0;
  for (; digit(text[i]); ++i) v = v >= kCap ? kCap : v * 10 + (text[i] - u'0');
  int taken = 0;
  if (text[i] == sep) {
    for (++i; digit(text[i]); ++i) {
      if (taken < d) {
        v = v >= kCap ? kCap : v * 10 + (text[i] - u'0');
        ++taken;
      }
    }
  }
  for (; taken < d; ++taken) v = v >= kCap ? kCap : v * 10;
  if (negative) v = -v;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<LONG>(v);
}

int CtlFormatNumber(DriverContext* ctx, LONG value, LONG scale, WCHAR* out, int chars) {
  if (out == nullptr || chars <= 0) return 0;
  const int d = Decimals(scale);
  const int64_t v = value;
  const int64_t mag = v < 0 ? -v : v;
  char digits[48];
  if (d == 0) {
    std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(v));
  } else {
    const int64_t p = Pow10(d);
    // A LONG scale has at most 9 decimals, so the text always fits.
    if (std::snprintf(digits, sizeof digits, "%s%lld%c%0*lld", v < 0 ? "-" : "", static_cast<long long>(mag / p),
                      static_cast<char>(Separator(ctx)), d, static_cast<long long>(mag % p)) < 0)
      digits[0] = 0;
  }
  int n = 0;
  for (; digits[n] && n < chars - 1; ++n) out[n] = static_cast<WCHAR>(static_cast<unsigned char>(digits[n]));
  out[n] = 0;
  return n;
}

// ---------------------------------------------------------------------------
// Text edits (61, 62).

int CtlEditInit(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  if (c->window == nullptr) return 1;
  int limit = 0;
  StringBlock option{};
  if (StringOption(ctx, c, &option)) {
    limit = option.param1;
    if ((c->flags & kCtlFlagCutTo260) != 0 && limit > kCutLimit) limit = kCutLimit;
    if (option.display == kPasswordDisplay && SendMessageW(c->window, EM_GETPASSWORDCHAR, 0, 0) != u'*') {
      SendMessageW(c->window, EM_SETPASSWORDCHAR, u'*', 0);
    }
  }
  if (limit <= 0 && c->item != nullptr) {
    const int size = static_cast<int>(ItemDescSize(c->item->desc));
    limit = IsWide(c->item) ? size / 2 - 1 : size - 1;
  }
  if (limit > 0) SendMessageW(c->window, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
  return 1;
}

void CtlEditShow(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  if (c->window == nullptr || CtlGetSubRecord(c, 4) != nullptr) return;
  WCHAR text[kScratchChars];
  text[0] = 0;
  if (InRegion(c->item)) {
    ItemGetString(ctx, c->item, text, kScratchChars);
  } else {
    GetWindowTextW(c->window, text, kScratchChars);
  }
  WCHAR shown[kScratchChars];
  if (IsMultiline(c->window)) {
    ExpandBreaks(text, shown, kScratchChars);
  } else {
    std::char_traits<WCHAR>::copy(shown, text, static_cast<size_t>(Length(text)) + 1);
  }
  WCHAR now[kScratchChars];
  now[0] = 0;
  GetWindowTextW(c->window, now, kScratchChars);
  if (!Same(shown, now)) SetWindowTextW(c->window, shown);
}

int CtlEditNotify(DriverContext* ctx, PageRecord*, ControlRecord* c, WPARAM wParam, LPARAM) {
  if (c->window == nullptr || !InRegion(c->item)) return 0;
  const WORD code = HIWORD(wParam);
  WCHAR text[kScratchChars];
  text[0] = 0;
  if (code == EN_KILLFOCUS) {
    // The item's size plus one characters, never past the scratch text.
    const int size = static_cast<int>(ItemDescSize(c->item->desc));
    const int chars = size + 1 < kScratchChars ? size + 1 : kScratchChars;
    GetWindowTextW(c->window, text, chars);
    const bool multiline = IsMultiline(c->window);
    if (multiline) FoldBreaks(text);
    if ((c->flags & kCtlFlagKeepSpaces) == 0 && Trim(text)) {
      ItemSetString(ctx, c->item, text);
      WCHAR shown[kScratchChars];
      if (multiline) {
        ExpandBreaks(text, shown, kScratchChars);
      } else {
        std::char_traits<WCHAR>::copy(shown, text, static_cast<size_t>(Length(text)) + 1);
      }
      SetWindowTextW(c->window, shown);
    }
    return 0;
  }
  if (code != EN_CHANGE && code != EN_UPDATE) return 0;
  GetWindowTextW(c->window, text, kScratchChars);
  FoldBreaks(text);
  CutToItem(c->item, text);
  WCHAR stored[kScratchChars];
  stored[0] = 0;
  ItemGetString(ctx, c->item, stored, kScratchChars);
  if (!Same(text, stored)) ItemSetString(ctx, c->item, text);
  return 1;
}

// ---------------------------------------------------------------------------
// Numeric edit (63).

int CtlNumInit(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  if (c->window == nullptr) return 1;
  CtlNumberOption opt{};
  const bool has = CtlGetNumberOption(ctx, c, &opt);
  WCHAR unit[kUnitChars + 2];
  UnitText(ctx, has ? &opt : nullptr, unit);
  const int limit = DigitLimit(has ? &opt : nullptr) + Length(unit);
  SendMessageW(c->window, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
  return 1;
}

void CtlNumShow(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  if (c->window == nullptr || c->item == nullptr) return;
  CtlNumberOption opt{};
  const bool has = CtlGetNumberOption(ctx, c, &opt);
  const CtlNumberOption* o = has ? &opt : nullptr;
  const bool length = IsLength(c);
  WCHAR now[kScratchChars];
  now[0] = 0;
  GetWindowTextW(c->window, now, kScratchChars);
  const bool justWritten = (c->item->state & kItemChangeMarkMask) == 1;
  bool empty = now[0] == 0;
  if (length) {
    // A switched display unit makes the text stale: it is written again.
    ItemRecord* unitItem = ItemFindById(ctx, ItemId::zdmDspUnit);
    if (unitItem != nullptr && (unitItem->state & kItemChangeMarkMask) == 1) empty = true;
  }
  LONG current = 0;
  if (!ModuleValue(ctx, c, kModEvEditGetValue, &current)) current = ItemGetShown(ctx, c->item);

  WCHAR text[kCompareChars];
  FormatShown(ctx, c, o, length ? CtlDotsToDisplay(ctx, current) : current, text, kCompareChars);
  bool equal = !empty && Same(text, now);
  if (!empty && !equal) {
    if (length) {
      const LONG typedDisplay = CtlParseNumber(ctx, now, UnitScale(ctx));
      equal = CtlDisplayToDots(ctx, typedDisplay) == current;
      if (!equal && !ItemIsUnitMm(ctx)) {
        ModEvEditInchUnitArgs a{c, 0};
        ModBroadcast(ctx, kModEvEditInchUnit, &a);
        if (a.flag != 0) equal = typedDisplay == CtlDotsToDisplay(ctx, current);
      }
    } else {
      equal = CtlParseNumber(ctx, now, o ? o->scale : 1) == current;
    }
  }
  // The caret and half-typed text stay while the text says the value.
  if (equal && (GetFocus() == c->window || (!empty && !justWritten))) return;

  LONG shown = current;
  if (length) {
    if (empty && o != nullptr) {
      LONG clamped = current < o->minimum ? o->minimum : current > o->maximum ? o->maximum : current;
      if (clamped != current && IsWindowVisible(c->window)) ItemSetShown(ctx, c->item, clamped);
      current = clamped;
    }
    shown = CtlDotsToDisplay(ctx, current);
    LONG lo = 0, hi = 0;
    if (CtlLengthRange(ctx, c, o, &lo, &hi)) {
      const bool aboveMin = o == nullptr || current >= o->minimum;
      const bool belowMax = o == nullptr || current <= o->maximum;
      if (shown < lo && aboveMin) shown = lo;
      if (shown > hi && belowMax) shown = hi;
    }
  }
  FormatShown(ctx, c, o, shown, text, kCompareChars);
  if (!Same(text, now)) SetWindowTextW(c->window, text);
}

int CtlNumNotify(DriverContext* ctx, PageRecord*, ControlRecord* c, WPARAM wParam, LPARAM) {
  if (c->window == nullptr || c->item == nullptr || !IsWindowVisible(c->window)) return 0;
  CtlNumberOption opt{};
  const bool has = CtlGetNumberOption(ctx, c, &opt);
  const CtlNumberOption* o = has ? &opt : nullptr;
  const WORD code = HIWORD(wParam);
  WCHAR text[kScratchChars];
  text[0] = 0;
  GetWindowTextW(c->window, text, kScratchChars);
  if (code == EN_UPDATE) {
    if (o == nullptr) return 0;
    // The unit suffix never eats into the digits.
    WCHAR unit[kUnitChars + 2];
    UnitText(ctx, o, unit);
    const int n = Length(text), u = Length(unit);
    const bool endsWithUnit = u > 0 && n >= u && Same(text + n - u, unit);
    const int limit = DigitLimit(o) + (endsWithUnit ? u : 0);
    SendMessageW(c->window, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
    return 0;
  }
  if (code != EN_CHANGE || !IsNumeric(c->item)) return 0;

  const bool length = o != nullptr && IsLength(c);
  const LONG typed = CtlParseNumber(ctx, text, length ? UnitScale(ctx) : (o ? o->scale : 1));
  int64_t value = length ? DisplayToDotsWide(ctx, typed) : typed;
  // What the item cannot hold is refused: the character just typed is
  // taken back and the item keeps its last good value. A negative number
  // only where the option allows one.
  const unsigned type = ItemDescType(c->item->desc);
  const bool refuse = (value < 0 && (o == nullptr || o->minimum >= 0)) ||
                      (type == ItemValueType::kSigned16 && value > 0x7FFF) ||
                      (type == ItemValueType::kUnsigned16 && value > 0xFFFF) ||
                      (length && (value > INT32_MAX || value < -int64_t{INT32_MAX}));
  if (refuse) {
    PostMessageW(c->window, WM_CHAR, VK_BACK, 0);
    return 0;
  }
  if (length) {
    WCHAR current[kCompareChars];
    FormatShown(ctx, c, o, CtlDotsToDisplay(ctx, ItemGetShown(ctx, c->item)), current, kCompareChars);
    if (Same(current, text)) return 0;
    value = CtlDisplayToDots(ctx, typed);
  }
  if (value == ItemGetShown(ctx, c->item)) return 0;
  ModEvControlValueArgs a{c, typed};
  ModBroadcast(ctx, kModEvEditSetValue, &a);
  ItemSetShown(ctx, c->item, static_cast<LONG>(value));
  return 1;
}

int CtlNumMessage(DriverContext* ctx, PageRecord* page, ControlRecord* c, UINT message, WPARAM, LPARAM) {
  if (message != WM_KILLFOCUS || c->window == nullptr || c->item == nullptr) return 0;
  CtlNumberOption opt{};
  const bool has = CtlGetNumberOption(ctx, c, &opt);
  const bool length = IsLength(c);
  if (has) {
    WCHAR text[kScratchChars];
    text[0] = 0;
    GetWindowTextW(c->window, text, kScratchChars);
    LONG current = 0;
    const bool answered = ModuleValue(ctx, c, kModEvEditGetValue2, &current);
    if (!answered) current = ItemGetShown(ctx, c->item);
    LONG parsed = 0;
    if (text[0] == 0) {
      // An edit left empty (never shown or typed in) keeps its setting: an
      // empty text is no number, least of all 0.
      parsed = current;
    } else if (length) {
      // Text that still says the current value keeps it: leaving the field
      // never rounds a length the unit cannot show exactly.
      WCHAR shown[kCompareChars];
      FormatShown(ctx, c, &opt, CtlDotsToDisplay(ctx, current), shown, kCompareChars);
      parsed = Same(shown, text) ? current : CtlDisplayToDots(ctx, CtlParseNumber(ctx, text, UnitScale(ctx)));
    } else {
      parsed = CtlParseNumber(ctx, text, opt.scale);
    }
    if (parsed != current) {
      if (answered) {
        ModEvControlValueArgs a{c, parsed};
        ModBroadcast(ctx, kModEvEditSetConverted, &a);
      }
      ItemSetShown(ctx, c->item, parsed);
    }
  }
  PageApplyControlChange(ctx, page, c, ItemGetShown(ctx, c->item), 0);
  if (length && page != nullptr && (page->pageId == kPageCustomSize || page->pageId == kPageCustomSizeInput)) {
    LONG lo = 0, hi = 0;
    if (CtlLengthRange(ctx, c, has ? &opt : nullptr, &lo, &hi)) {
      const LONG shown = CtlDotsToDisplay(ctx, ItemGetShown(ctx, c->item));
      if (shown < lo || shown > hi) {
        ModEvControlValueArgs a{c, CtlDisplayToDots(ctx, shown < lo ? lo : hi)};
        ModBroadcast(ctx, kModEvEditSetConverted, &a);
        ItemSetShown(ctx, c->item, a.value);
      }
    }
  }
  c->item->state = static_cast<WORD>((c->item->state & ~kItemChangeMarkMask) | 1);
  InvalidateRect(c->window, nullptr, TRUE);
  return 0;
}
