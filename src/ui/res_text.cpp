// Texts of the language resource library as the interface shows them
// (res_text.h). Every writer here takes the capacity of its buffer: a long
// tray name or free-size name is cut, never written past the caller's
// slot (the 24- and 64-character capability slots among them).
#include "ui/res_text.h"

#include <array>
#include <cstdlib>

#include "modules/paper_module.h"
#include "settings/build_constants.h"
#include "settings/context_services.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_predicates.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/lookup_tables.h"
#include "settings/modules.h"
#include "settings/res_lang.h"
#include "settings/res_strings.h"
#include "settings/res_text.h"
#include "settings/ui_services.h"
#include "storage/data_dirs.h"
#include "win/loader.h"

namespace {

constexpr int kKindTray = 1;
constexpr int kKindSize = 2;
constexpr int kKindUnit = 3;
constexpr int kKindModule = 4;
constexpr int kKindLimits = 5;
constexpr int kKindMedia = 6;

constexpr UINT kStringMm = 153;
constexpr UINT kStringInch = 154;
// The unit text is taken to at most 16 characters.
constexpr int kUnitChars = 16 + 1;
// A free-size name is converted into at most 64 characters.
constexpr int kSizeNameChars = 64;
// Custom media names are read to at most 256 characters.
constexpr int kMediaNameChars = 256 + 1;
// Only these two pages tell ExpandLimits which paper source and direction apply; on any other page
// the limits text shows zeros.
constexpr WORD kPageUserSizes = 1017;
constexpr WORD kPageCustomSize = 1041;

// Rows without the end row: 27 tray, 14 size, 2 unit, 16 module, 4 limits and 16 media rows.
// Adding or removing a row in BuildRows means changing this number too.
constexpr int kRows = 79;

constexpr std::array<DynamicTextRow, kRows + 1> BuildRows() {
  std::array<DynamicTextRow, kRows + 1> rows{};
  int n = 0;
  // The third field of a row is filled with 0. Rows must not use string id 0, because that id ends
  // the table.
  auto add = [&](int32_t id, uint16_t parameter, int32_t kind) { rows[n++] = {id, parameter, 0, kind}; };
  // Output tray names, three runs of ids over the same nine tray items.
  for (int32_t first : {29, 813, 50017}) {
    for (uint16_t i = 0; i < 9; ++i) add(first + i, static_cast<uint16_t>(ItemId::wdmPrintPostTray1Name + i), kKindTray);
  }
  // String ids 109 to 118 stand for free-size slots 1 to 10, so 109 shows slot 1, which ExpandSize
  // reads at array index 0.
  for (uint16_t i = 0; i < 10; ++i) add(109 + i, static_cast<uint16_t>(i + 1), kKindSize);
  // Parameters 11 and 12 are not stored slots: ExpandSize takes their width and length from the
  // current paper and print free-size items. Two string ids share each of them.
  add(752, 11, kKindSize);
  add(13379, 11, kKindSize);
  add(753, 12, kKindSize);
  add(13383, 12, kKindSize);
  add(kStringMm, 0, kKindUnit);
  add(kStringInch, 0, kKindUnit);
  for (int32_t id = 565; id <= 580; ++id) add(id, 0, kKindModule);
  for (int32_t id = 13273; id <= 13276; ++id) add(id, 0, kKindLimits);
  for (uint16_t i = 0; i < 16; ++i) add(13708 + i, static_cast<uint16_t>(ItemId::wdmCustomMedia1Name + i), kKindMedia);
  rows[n] = {0, 0, 0, 0};
  return rows;
}
constexpr auto kDynamicRows = BuildRows();
// A row too few leaves id 0 in the last place and fails this check; a row too many would write
// past the array, which a constant expression does not allow.
static_assert(kDynamicRows[kRows - 1].stringId != 0 && kDynamicRows[kRows].stringId == 0, "79 rows and the end row");

// The search is linear and stops at id 0, so asking for id 0 gives null. With a duplicate id the
// first row wins.
const DynamicTextRow* FindRow(UINT id) {
  for (const DynamicTextRow* r = kDynamicRows.data(); r->stringId != 0; ++r) {
    if (static_cast<UINT>(r->stringId) == id) return r;
  }
  return nullptr;
}

bool UnitIsMm(DriverContext* ctx) { return ItemIsUnitMm(ctx) != 0; }

// Limits of a custom dimension for a paper source and direction in display
// units, rounded inward, as the custom-paper module gives them (its model's
// table or the default one); false when no row applies.
bool SizeLimits(DriverContext* ctx, LONG source, LONG orient, bool length, LONG* maximum, LONG* minimum) {
  // On false the caller's two values stay untouched, and ExpandLimits depends on that to keep its
  // zeros. The last argument picks the length limits with 1 and the width limits with 0.
  LONG hi = 0, lo = 0;
  if (!PaperPageGetSizeLimits(ctx, source, orient, &hi, &lo, length ? 1 : 0)) return false;
  *maximum = ItemDotsToDisplay(ctx, 0, hi);
  *minimum = ItemDotsToDisplay(ctx, 0, lo);
  return true;
}

LONG Clamp(LONG v, LONG lo, LONG hi) { return v > hi ? hi : (v < lo ? lo : v); }

void AppendItemText(DriverContext* ctx, WORD id, WCHAR* buffer, int capacity, int maxChars) {
  WCHAR text[kMediaNameChars];
  // Emptied first, so that a missing item appends nothing instead of uninitialised characters.
  text[0] = 0;
  if (ItemRecord* rec = ItemFindById(ctx, id)) ItemGetString(ctx, rec, text, maxChars < kMediaNameChars ? maxChars : kMediaNameChars);
  ResWideAppend(buffer, capacity, text);
}

// "(w x l" in the display unit, then a space, the unit text and ")".
void AppendDimensions(DriverContext* ctx, WCHAR* buffer, int capacity, LONG width, LONG length) {
  WCHAR dims[96];
  // Display values are tenths of a millimetre or hundredths of an inch: 2100 and 2970 give "(210.0
  // x 297.0", while 850 and 1100 give "(8.50 x 11.00".
  if (UnitIsMm(ctx)) {
    ResFormat(dims, 96, "(%ld.%01ld x %ld.%01ld", static_cast<long>(width / 10), static_cast<long>(width % 10),
              static_cast<long>(length / 10), static_cast<long>(length % 10));
  } else {
    ResFormat(dims, 96, "(%ld.%02ld x %ld.%02ld", static_cast<long>(width / 100), static_cast<long>(width % 100),
              static_cast<long>(length / 100), static_cast<long>(length % 100));
  }
  // The unit word a space apart from the number: "(210.0 x 297.0 mm)".
  ResWideAppend(buffer, capacity, dims);
  ResWideAppend(buffer, capacity, u" ");
  WCHAR unit[kUnitChars];
  ResLoadString(ctx, UnitIsMm(ctx) ? kStringMm : kStringInch, unit, kUnitChars, 0);
  ResWideAppend(buffer, capacity, unit);
  ResWideAppend(buffer, capacity, u")");
}

void ExpandSize(DriverContext* ctx, UINT parameter, WCHAR* buffer, int capacity) {
  WorkArea* wa = CtxWork(ctx);
  // Slots are numbered from 1, hence the index parameter - 1 below. For a slot the user's name
  // replaces the loaded text; for 11 and 12 the loaded text stays and the dimensions follow it.
  if (parameter >= 1 && parameter <= kFreeSizeSlots) {
    if (wa == nullptr) return;
    const FreeSizeRecord& slot = wa->freeSizes[parameter - 1];
    // The smaller of the two capacities holds, so a long name is limited to kSizeNameChars even in
    // a larger buffer. The dimensions after it may use the full capacity.
    ResAnsiFieldToWide(buffer, capacity < kSizeNameChars ? capacity : kSizeNameChars, slot.name, sizeof slot.name);
    // Width and length are converted to display units before clamping because SizeLimits returns
    // its limits in those units too.
    LONG width = ItemDotsToDisplay(ctx, 0, slot.width);
    LONG length = ItemDotsToDisplay(ctx, 0, slot.length);
    LONG hi = 0, lo = 0;
    // Width and length are looked up separately with the slot's own tray and direction. Where no
    // limits row applies, the stored value is shown unclamped.
    if (SizeLimits(ctx, slot.tray, slot.orient, false, &hi, &lo)) width = Clamp(width, lo, hi);
    if (SizeLimits(ctx, slot.tray, slot.orient, true, &hi, &lo)) length = Clamp(length, lo, hi);
    AppendDimensions(ctx, buffer, capacity, width, length);
  } else if (parameter == 11) {
    AppendDimensions(ctx, buffer, capacity, ItemDotsToDisplay(ctx, ItemId::zdmPaperFreeSizeWidth, 0),
                     ItemDotsToDisplay(ctx, ItemId::zdmPaperFreeSizeLength, 0));
  } else if (parameter == 12) {
    AppendDimensions(ctx, buffer, capacity, ItemDotsToDisplay(ctx, ItemId::zdmPrintFreeSizeWidth, 0),
                     ItemDotsToDisplay(ctx, ItemId::zdmPrintFreeSizeLength, 0));
  } else {
    return;
  }
  // The dimensions are built with a decimal point, so the comma rule has to run after they are in
  // the buffer.
  if (ItemUseDecimalComma(ctx)) ResUseDecimalComma(buffer);
}

// A limit in the display unit as the limits text shows it: millimetres
// with one place, "210.0" shortened to "210"; inches with two.
void LimitText(DriverContext* ctx, LONG value, WCHAR* out, int outChars) {
  const bool mm = UnitIsMm(ctx);
  // The scale matches the display unit: 2100 becomes "210.0" in millimetres, and 850 becomes
  // "8.50" in inches.
  int n = ResFormatDecimal(out, outChars, mm ? 10 : 100, value, ctx);
  // The cut goes by position, not by looking for a point, so it also works when the separator is a
  // comma: "210.0" has n = 5, out[4] is '0', and the terminator lands on out[3]. "210.5" stays
  // whole.
  if (mm && n >= 2 && out[n - 1] == u'0') out[n - 2] = 0;
}

void ExpandLimits(DriverContext* ctx, UINT stringId, WCHAR* buffer, int capacity) {
  WCHAR minText[32], maxText[32];
  const bool mm = UnitIsMm(ctx);
  LONG source = 0, orient = 0;
  bool known = true;
  // The open page decides where source and direction come from: the free-size fields on the
  // user-size page, and the paper or print free-size items on the custom-size page.
  if (ctx->pageId == kPageUserSizes) {
    source = ItemGetById(ctx, ItemId::wdmFreeSizeTray);
    orient = ItemGetById(ctx, ItemId::wdmFreeSizeOrient);
  } else if (ctx->pageId == kPageCustomSize) {
    // Type 1 selects the zdmPaper items, any other value the zdmPrint items. Tray and direction
    // must come from the same set, or the limits would belong to a mixed pair.
    const bool document = ItemGetById(ctx, ItemId::wdmInputFreeSizeType) == 1;
    source = ItemGetById(ctx, document ? ItemId::zdmPaperFreeSizeTray : ItemId::zdmPrintFreeSizeTray);
    orient = ItemGetById(ctx, document ? ItemId::zdmPaperFreeSizeOrient : ItemId::zdmPrintFreeSizeOrient);
  } else {
    known = false;
  }
  LONG hi = 0, lo = 0;
  // Ids 13273 and 13274 ask for length limits, 13275 and 13276 for width limits. The result is not
  // tested: when no row applies, both values stay 0 and appear as "0" or "0.00", as on an unknown
  // page.
  if (known) SizeLimits(ctx, source, orient, stringId <= 13274, &hi, &lo);
  if (known) {
    LimitText(ctx, lo, minText, 32);
    LimitText(ctx, hi, maxText, 32);
  } else {
    ResWideCopy(minText, 32, mm ? u"0" : u"0.00");
    ResWideCopy(maxText, 32, mm ? u"0" : u"0.00");
  }
  // The loaded text is the format; it comes from the resource library, so
  // it is filled only through the bounded formatter.
  WCHAR format[kScratchChars];
  // The buffer is both the format and the destination, so the format is copied out first;
  // otherwise the formatter would overwrite text it has yet to read.
  ResWideCopy(format, kScratchChars, buffer);
  // Both arguments are texts, so the resource string has to use %s for them, minimum first. A
  // number specifier would print nothing.
  const ResFormatArg args[2] = {{minText, 0}, {maxText, 0}};
  ResFormatBounded(buffer, capacity, format, args, 2);
}

void ExpandMedia(DriverContext* ctx, WORD item, WCHAR* buffer, int capacity) {
  // All three conditions have to hold before a custom name is shown; otherwise the loaded text
  // stays as it is.
  if (!SysIsFeatureOn(ctx, 5) || !SysIsFeatureBuilt(12) || !CtxHasModelFlag(ctx, 1)) return;
  WCHAR name[kMediaNameChars];
  name[0] = 0;
  if (ItemRecord* rec = ItemFindById(ctx, item)) ItemGetString(ctx, rec, name, kMediaNameChars);
  // An empty or missing name leaves the loaded text in place as the default label.
  if (name[0] != 0) ResWideCopy(buffer, capacity, name);
}

// A full buffer drops the character and returns the same position, so callers can go on writing
// without checking. Here end is the place kept for the terminator.
WCHAR* PutChar(WCHAR* out, WCHAR* end, WCHAR c) {
  if (out < end) *out++ = c;
  return out;
}

// One number as the specifier asks, with its flags and width.
WCHAR* PutNumber(WCHAR* out, WCHAR* end, WCHAR conv, LONG value, bool left, bool zero, char sign, int width,
                 bool shortArg) {
  char digits[24];
  int n = 0;
  bool negative = false;
  if (conv == u'c') {
    // A placeholder that is never printed: the character itself is written from value further
    // down, and its length is counted as 1.
    digits[n++] = 0;
  } else if (conv == u'd' || conv == u'i') {
    // With the h letter only the low 16 bits count, read as signed: 65535 prints as -1.
    long long v = shortArg ? static_cast<short>(value) : static_cast<long long>(value);
    negative = v < 0;
    // The magnitude is formed in unsigned arithmetic, and the digits are collected lowest first
    // and written out in reverse. The do loop makes 0 print as "0".
    unsigned long long mag = negative ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    do {
      digits[n++] = static_cast<char>('0' + mag % 10);
      mag /= 10;
    } while (mag != 0);
  } else {
    // Unsigned and hexadecimal conversions reread the same bits: -1 gives 4294967295 for %u,
    // ffffffff for %x and ffff for %hx.
    unsigned long long mag = shortArg ? static_cast<unsigned short>(value) : static_cast<DWORD>(value);
    const unsigned base = conv == u'u' ? 10 : 16;
    const char* set = conv == u'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    do {
      digits[n++] = set[mag % base];
      mag /= base;
    } while (mag != 0);
  }
  // The '+' or space flag applies only to signed conversions, and a negative value takes '-'
  // instead.
  char signChar = negative ? '-' : (conv == u'd' || conv == u'i' ? sign : 0);
  int len = (conv == u'c' ? 1 : n) + (signChar ? 1 : 0);
  int pad = width > len ? width - len : 0;
  // Spaces go before the sign and zeros after it: 42 with "%+6d" gives "   +42", and with "%+06d"
  // it gives "+00042". With the '-' flag both loops are skipped, so zero filling is ignored.
  if (!left && !zero) for (; pad > 0; --pad) out = PutChar(out, end, u' ');
  if (signChar) out = PutChar(out, end, static_cast<WCHAR>(signChar));
  if (!left && zero) for (; pad > 0; --pad) out = PutChar(out, end, u'0');
  if (conv == u'c') {
    out = PutChar(out, end, static_cast<WCHAR>(value));
  } else {
    while (n > 0) out = PutChar(out, end, static_cast<WCHAR>(digits[--n]));
  }
  // Padding is left here only for left-aligned output; the loops above have already counted it
  // down to 0 otherwise.
  for (; pad > 0; --pad) out = PutChar(out, end, u' ');
  return out;
}

}  // namespace

const DynamicTextRow* ResDynamicTextRows() { return kDynamicRows.data(); }

void ResExpandString(DriverContext* ctx, UINT stringId, WCHAR* buffer, int capacity) {
  // With a capacity below 1 there is no room even for a terminator, so nothing is touched.
  if (ctx == nullptr || buffer == nullptr || capacity < 1) return;
  const DynamicTextRow* row = FindRow(stringId);
  // Most strings have no dynamic part; without a row the loaded text stays unchanged.
  if (row == nullptr) return;
  switch (row->kind) {
    case kKindTray:
      // The tray's name is added behind the loaded text and a colon, so the label from the library
      // is kept.
      ResWideAppend(buffer, capacity, u":");
      AppendItemText(ctx, row->parameter, buffer, capacity, kMediaNameChars);
      return;
    case kKindSize:
      ExpandSize(ctx, row->parameter, buffer, capacity);
      return;
    case kKindUnit:
      // Both unit ids give the word for the current unit, whichever of the two was asked for, and
      // it replaces the loaded text.
      ResLoadString(ctx, UnitIsMm(ctx) ? kStringMm : kStringInch, buffer, capacity < kUnitChars ? capacity : kUnitChars, 0);
      return;
    case kKindModule: {
      // A module writes into a buffer of the scratch size; what it wrote is
      // then cut to the caller's capacity.
      WCHAR text[kScratchChars];
      // The modules start from the loaded text, so a string that none of them changes comes back
      // as it was, cut to capacity.
      ResWideCopy(text, kScratchChars, buffer);
      ModEvValueTextArgs args{static_cast<LONG>(stringId), text};
      ModBroadcast(ctx, kModEvValueText, &args);
      // Forces an end inside the array, so that the copy back cannot run past it whatever a module
      // wrote.
      text[kScratchChars - 1] = 0;
      ResWideCopy(buffer, capacity, text);
      return;
    }
    case kKindLimits:
      ExpandLimits(ctx, stringId, buffer, capacity);
      return;
    case kKindMedia:
      ExpandMedia(ctx, row->parameter, buffer, capacity);
      return;
    default:
      return;
  }
}

int ResFormatDecimal(WCHAR* buffer, int capacity, LONG scale, LONG value, DriverContext* ctx) {
  if (buffer == nullptr || capacity < 1) return 0;
  int places = 0;
  // Counts the powers of ten: 10 gives 1 place, 100 gives 2, and 1 or less gives none.
  for (LONG s = scale; s > 1; s /= 10) ++places;
  int n = 0;
  if (places >= 1 && places <= 4) {
    static constexpr unsigned long kPowers[] = {1, 10, 100, 1000, 10000};
    // The sign belongs to the whole number: -0.5 is "-0.5", not "0.5" (the
    // integer part alone would be 0 and lose it).
    const bool negative = value < 0;
    const unsigned long magnitude =
        negative ? 0ul - static_cast<unsigned long>(static_cast<long>(value)) : static_cast<unsigned long>(value);
    // The fraction is padded with zeros to the number of places: 205 at scale 100 splits into 2
    // and 5 and prints "2.05", not "2.5".
    n = ResFormat(buffer, capacity, "%s%lu.%0*lu", negative ? "-" : "", magnitude / kPowers[places], places,
                  magnitude % kPowers[places]);
  } else {
    // A scale without decimals, or one with more than four places, prints the value as a plain
    // whole number.
    n = ResFormat(buffer, capacity, "%ld", static_cast<long>(value));
  }
  if (ItemUseDecimalComma(ctx)) ResUseDecimalComma(buffer);
  return n;
}

int ResFormatBounded(WCHAR* buffer, int capacity, const WCHAR* format, const ResFormatArg* args, int count) {
  if (buffer == nullptr || capacity < 1) return 0;
  WCHAR* out = buffer;
  // One place is held back here, so the terminator written at the end always fits.
  WCHAR* const end = buffer + capacity - 1;
  int next = 0;
  for (const WCHAR* p = format ? format : u""; *p != 0; ++p) {
    if (*p != u'%') {
      out = PutChar(out, end, *p);
      continue;
    }
    const WCHAR* at = p + 1;
    if (*at == u'%') {
      out = PutChar(out, end, u'%');
      p = at;
      continue;
    }
    bool left = false, zero = false;
    char sign = 0;
    // Flags are read before the width, so a leading 0 is a flag and a later one a digit: "%05d" is
    // zero-filled to 5, "%10d" is space-filled to 10. '+' wins over a space in either order.
    for (;; ++at) {
      if (*at == u'-') left = true;
      else if (*at == u'0') zero = true;
      else if (*at == u'+') sign = '+';
      else if (*at == u' ') { if (sign == 0) sign = ' '; }
      else break;
    }
    int width = 0;
    while (*at >= u'0' && *at <= u'9') {
      // Growth stops once the width reaches 1000, which prevents overflow, but further digits are
      // still consumed so that they do not end up as the conversion letter.
      if (width < 1000) width = width * 10 + (*at - u'0');
      ++at;
    }
    if (width > 64) width = 64;
    bool shortArg = false;
    // Only h changes the result; l and w are read and ignored because an argument is either a wide
    // text or a LONG.
    while (*at == u'h' || *at == u'l' || *at == u'w') {
      if (*at == u'h') shortArg = true;
      ++at;
    }
    const WCHAR conv = *at;
    // This has to come before p moves to at: otherwise the loop's ++p would step over the
    // terminator and read on behind the format.
    if (conv == 0) break;  // a format ending inside a specifier
    p = at;
    const ResFormatArg* arg = (args != nullptr && next < count) ? &args[next] : nullptr;
    switch (conv) {
      case u's':
      case u'S': {
        // The argument counts as used even when it is missing or of the wrong kind, so later
        // specifiers keep their own arguments.
        ++next;
        if (arg == nullptr || arg->text == nullptr) break;
        int len = static_cast<int>(ResWideLength(arg->text));
        int pad = width > len ? width - len : 0;
        if (!left) for (; pad > 0; --pad) out = PutChar(out, end, u' ');
        for (const WCHAR* t = arg->text; *t != 0 && out < end; ++t) out = PutChar(out, end, *t);
        for (; pad > 0; --pad) out = PutChar(out, end, u' ');
        break;
      }
      case u'd':
      case u'i':
      case u'u':
      case u'x':
      case u'X':
      case u'c':
        ++next;
        // A non-null text marks a text argument; printing its number field would show a
        // meaningless value.
        if (arg == nullptr || arg->text != nullptr) break;
        out = PutNumber(out, end, conv, arg->number, left, zero, sign, width, shortArg);
        break;
      default:
        // Not a specifier this formatter takes: nothing, no argument used.
        break;
    }
  }
  *out = 0;
  return static_cast<int>(out - buffer);
}

bool ResCommonDllPath(const WCHAR* langPath, WCHAR* out, int outChars) {
  if (langPath == nullptr || out == nullptr || outChars < 1) return false;
  out[0] = 0;
  const int len = static_cast<int>(ResWideLength(langPath));
  // Eight characters are needed for the index len - 8, and a path that does not fit is refused
  // rather than cut, since a cut path would name another file. In both cases out is left empty.
  if (len < 8 || len >= outChars) return false;
  ResWideCopy(out, outChars, langPath);
  // The character at len - 7 is kept from the language path: "abcdefgh.dll" becomes
  // "abcdCfXX.dll".
  out[len - 8] = u'C';
  out[len - 6] = u'X';
  out[len - 5] = u'X';
  return true;
}

HMODULE ResGetCommonDll(DriverContext* ctx) {
  if (ctx == nullptr) return nullptr;
  // Later calls get the same handle, which belongs to the context; callers must not free it.
  if (ctx->commonDll != nullptr) return ctx->commonDll;
  WCHAR lang[kPathChars];
  lang[0] = 0;
  // Without a language library path lang stays empty, ResCommonDllPath refuses it as too short,
  // and the result is null.
  if (const WCHAR* p = PathGetResourceDll(ctx)) ResWideCopy(lang, kPathChars, p);
  WCHAR path[kPathChars];
  if (!ResCommonDllPath(lang, path, kPathChars)) return nullptr;
  // Loaded as a data file, the library serves for its resources only and none of its code runs. A
  // failure stores null, which is why the next call tries again.
  ctx->commonDll = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  return ctx->commonDll;
}

// ---------------------------------------------------------------------------
// Language table lookups.

namespace {
constexpr WORD kIndexUs = 1;
const WCHAR kCodeUs[] = u"us";

const LanguageRow* RowOfIndex(WORD index) {
  // The table ends at a row with a null code; index alone cannot mark the end.
  for (const LanguageRow* r = TabGetLanguages(); r != nullptr && r->code != nullptr; ++r) {
    if (r->index == index) return r;
  }
  return nullptr;
}

const LanguageRow* RowOfFileName(const WCHAR* path) {
  WCHAR letters[3];
  // A path that yields no letters and letters that are not in the table both give null, so the
  // callers treat them alike and fall back to "us".
  if (!ResHelpFileLetters(path, letters)) return nullptr;
  return TabFindLanguageByCode(letters);
}
}  // namespace

WORD ResLangIndexOfCode(const WCHAR* code) {
  const LanguageRow* r = TabFindLanguageByCode(code);
  return r ? r->index : kIndexUs;
}

const WCHAR* ResLangCodeOfIndex(WORD index) {
  const LanguageRow* r = RowOfIndex(index);
  return r ? r->code : kCodeUs;
}

const WCHAR* ResLangCodeCanonical(const WCHAR* code) {
  const LanguageRow* r = TabFindLanguageByCode(code);
  // The result is the table's own spelling or kCodeUs, never the caller's pointer, so it does not
  // depend on the argument's lifetime.
  return r ? r->code : kCodeUs;
}

WORD ResLangIndexOfFileName(const WCHAR* path) {
  const LanguageRow* r = RowOfFileName(path);
  return r ? r->index : kIndexUs;
}

const WCHAR* ResLangCodeOfFileName(const WCHAR* path) {
  const LanguageRow* r = RowOfFileName(path);
  return r ? r->code : kCodeUs;
}

WORD ResLangIndexOfLcid(LCID lcid) {
  // For 0x0409 this gives primary 9 and sublanguage 1. The sort bits above the low 16 are dropped.
  return ResLangIndexOfLangId(static_cast<WORD>(lcid & 0x3FF), static_cast<WORD>((lcid >> 10) & 0x3F));
}

WORD ResLangIndexOfLangId(WORD primary, WORD sub) {
  for (const LanguageRow* r = TabGetLanguages(); r != nullptr && r->code != nullptr; ++r) {
    if (r->primary != primary) continue;
    // A table row with sublanguage 0 matches only a request for 0; it does not serve as a
    // catch-all for a specific sublanguage.
    if (sub == 0 || (r->sub != 0 && r->sub == sub)) return r->index;
  }
  // Unlike the lookups by code or file name there is no fallback to "us" here, so callers have to
  // test for 0xFFFF before using the index.
  return 0xFFFF;
}

BYTE ResLangIdsOfIndex(WORD index, WORD* sub) {
  const LanguageRow* r = RowOfIndex(index);
  // Also written when the index is unknown, so the caller never reads a stale sublanguage.
  if (sub != nullptr) *sub = r ? r->sub : 0;
  return r ? static_cast<BYTE>(r->primary) : 0;
}

BYTE ResLangPrimaryId(WORD index) { return ResLangIdsOfIndex(index, nullptr); }
