// The colour-matching module's window-free part: the profile list in the
// printer's INI, the printer-profile header test, the stale-reference
// repair, the rebinding of the colour dialogs' controls per drawing object,
// its commands and events and the rule items 1292-1294.
#include "modules/color_module.h"

#include "datafile/image_format.h"
#include "storage/settings_kept.h"
#include "rules/control_rules.h"
#include "rules/dm_repair.h"
#include "rules/rule_eval.h"
#include "rules/image_query_ctx.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/lookup_tables.h"
#include "settings/res_strings.h"
#include "settings/snapshots.h"
#include "settings/ui_services.h"
#include "storage/data_dirs.h"
#include "storage/default_files.h"
#include "storage/prn_names.h"
#include "storage/settings_files.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/wcrt.h"

namespace {

constexpr WORD kPageProfileAdd = 4011;
constexpr WORD kPageColorMode = 4010;
constexpr WORD kCtlProfileName = 2823;
constexpr WORD kCtlProfilePath = 2825;
constexpr WORD kCtlProfileCombo = 2256;
constexpr WORD kCtlIntentCombo = 2574;
constexpr WORD kCtlMatchingClear = 2632;
constexpr WORD kCtlDensityClear = 3029;
constexpr WORD kCtlQualityList = 2134;
constexpr WORD kCtlDensityIcons = 3039;
constexpr UINT kMsgListFull = 10079;
constexpr UINT kIconWarning = 0x30;
constexpr UINT kButtonsOk = 0x0;
constexpr WORD kPictureAdjust = 2249;

// Slot 0 is the common item and slots 1-3 follow zdmAdjustObject's order of text, line, image, so
// an object's slot is its number plus one. The commands 114-121, the backup bits and the
// stale-reference repair index this array by position, so its order must stay.
constexpr WORD kMatchingItems[4] = {ItemId::zdmColorMatchingMode, ItemId::wdmColorMatchingText,
                                    ItemId::wdmColorMatchingLine, ItemId::wdmColorMatchingImage};

// Accepts only a path whose second character is a colon, that is, one with a drive letter. For an
// empty or other path the answer is null, on which the readers here fall back to their defaults
// and the writers answer 0.
const WCHAR* Ini(DriverContext* ctx) {
  const WCHAR* ini = PathGetPrinterIni(ctx);
  return ini != nullptr && ini[0] != 0 && ini[1] == u':' ? ini : nullptr;
}

// Names the INI section that holds the list's counts and also ends the name of each entry's
// section, so readers and writers must both go through here to meet in the same place.
const WCHAR* Language(DriverContext* ctx) {
  const WCHAR* code = IniGetLanguageCode(ctx);
  return code != nullptr && code[0] != 0 ? code : u"us";
}

int ReadInt(DriverContext* ctx, const WCHAR* key, int def) {
  const WCHAR* ini = Ini(ctx);
  if (ini == nullptr) return def;
  // The cast through INT lets a result with the top bit set come out negative, which the callers'
  // Clamp then turns into 0 rather than into a huge count.
  return static_cast<int>(static_cast<INT>(IniGetInt(Language(ctx), key, def, ini)));
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

LONG Get(DriverContext* ctx, WORD id) { return static_cast<LONG>(ItemGetById(ctx, id)); }

// The search is tied to a page because a control id alone is not unique: 2256 and 2574 occur on
// both page 1021 and page 4010 in the rebinding map.
ControlRecord* FindControl(DriverContext* ctx, WORD page, WORD control) {
  PageRecord* p = CtxFindPageById(ctx, page);
  return p ? CtxFindControlById(ctx, p, control) : nullptr;
}

// The item a profile edit is bound to, when it can hold text.
ItemRecord* EditItem(DriverContext* ctx, WORD control) {
  ControlRecord* c = FindControl(ctx, kPageProfileAdd, control);
  if (c == nullptr || c->item == nullptr) return nullptr;
  // A capacity of 1 has room for the terminator alone, so such an item is treated as having no
  // edit.
  return ItemStringCapacity(c->item) > 1 ? c->item : nullptr;
}

// Sets bit 0 and leaves the other state bits alone. Null is accepted, so the result of a lookup
// can be passed straight in.
void MarkChanged(ItemRecord* rec) {
  if (rec != nullptr) rec->state |= 1;
}

// The shown-value selection of control 2632 (or 3029) and its combo.
void ClearSelection(DriverContext* ctx, WORD controlId) {
  ControlRecord* c = CtxFindControlById(ctx, nullptr, controlId);
  if (c == nullptr || c->item == nullptr) return;
  ItemSetShown(ctx, c->item, -1);
}

// The per-context state of the module: the colour picture's sub-record of
// this context (its own copy, so two sheets in one process never see each
// other's object).
struct ColorPrivate {
  ColorBalanceSubRecord balance;
  WORD filled;  // 0 until the first binding or rebinding
};
// PrivateOf casts the module record's raw private bytes to this struct, so its layout must agree
// with the size in the header: nine words of sub-record make 18 bytes, and the flag word brings
// them to 20.
static_assert(sizeof(ColorPrivate) == kColorPrivateSize);
static_assert(offsetof(ColorPrivate, balance) == 0 && offsetof(ColorPrivate, filled) == 18);

ColorPrivate* PrivateOf(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr || wa->modules == nullptr) return nullptr;
  for (LONG i = 0; i < wa->modules->count; ++i) {
    const FeatureModule& m = wa->modules->modules[i];
    // The module recognises its own record by its command callback, since it holds no index of its
    // own. The size test keeps the cast from reaching past a smaller private block.
    if (m.fnCommand == ColorPageCommand && m.privateSize >= static_cast<LONG>(sizeof(ColorPrivate)))
      return static_cast<ColorPrivate*>(m.privateData);
  }
  return nullptr;
}

// Rows follow the ColorObject enum and columns the order given at ColorPageAdjustItems. An
// object's id is 970 + 3 * column + row, so line art's saturation (row 1, column 2) is 977; the
// common ids are 138 + column. The rows of page 1038 in kColorObjectControlMap repeat these ids
// and must change together with them.
constexpr WORD kAdjustItems[4][6] = {
    {970, 973, 976, 979, 982, 985},  // text
    {971, 974, 977, 980, 983, 986},  // line art
    {972, 975, 978, 981, 984, 987},  // image
    {138, 139, 140, 141, 142, 143},  // common
};

void RunAction(DriverContext* ctx, LONG code) { PageRunChangeAction(ctx, code); }

// 110: the selection cleared, then the intent combo bound to the item of
// the current object.
void BindIntent(DriverContext* ctx) {
  // This comes before the early returns, so the selection is cleared even when the intent combo is
  // absent or the common mode is on.
  ClearSelection(ctx, kCtlMatchingClear);
  ControlRecord* c = CtxFindControlById(ctx, nullptr, kCtlIntentCombo);
  // In common mode the combo keeps the item it is bound to; command 107 is what binds it to the
  // common one.
  if (c == nullptr || Get(ctx, ItemId::zdmAdjustMode) == 0) return;
  const LONG type = Get(ctx, ItemId::zdmICMType);
  WORD id = 0;
  if (type == 0) {
    id = ItemId::zdmICMIntent;
  } else if (type == 1 || type == 2) {
    const LONG object = Get(ctx, ItemId::zdmAdjustObject);
    // The object number is added to the text item's id, so the intent items for text, line art and
    // image must keep consecutive ids. An object outside 0-2 leaves the id 0 and the binding
    // unchanged.
    if (object >= 0 && object <= 2) id = static_cast<WORD>(ItemId::wdmICMIntentText + object);
  }
  if (id == 0) return;
  c->item = ItemFindById(ctx, id);
  MarkChanged(c->item);
}

// Copies at most chars - 1 characters and then terminates: with chars 4, "abcdef" becomes "abc". A
// null source gives an empty string. The terminator is written whatever chars says, so the buffer
// needs room for at least one character.
void CopyWide(WCHAR* to, int chars, const WCHAR* from) {
  int i = 0;
  for (; from != nullptr && from[i] != 0 && i < chars - 1; ++i) to[i] = from[i];
  to[i] = 0;
}

// 124: the entry the current object's colour-matching item selects.
void LoadSelectedEntry(DriverContext* ctx) {
  const LONG mode = Get(ctx, ItemId::zdmAdjustMode);
  if (!ItemIsValidValue(ItemId::zdmAdjustMode, mode)) return;
  WORD id = ItemId::zdmColorMatchingMode;
  if (mode == 1) {
    const LONG object = Get(ctx, ItemId::zdmAdjustObject);
    id = object == 0 ? ItemId::wdmColorMatchingText
                     : (object == 1 ? ItemId::wdmColorMatchingLine : ItemId::wdmColorMatchingImage);
  }
  const int n = ColorPageProfileIndexOfItem(ctx, id);
  // A value that names no entry gives -1 and must stop here: ColorPageLoadProfileEntry would take
  // -1 as an empty entry and blank both edits.
  if (n >= 0) ColorPageLoadProfileEntry(ctx, n);
}

// 310: the quality set of zdmUserPrintMacro selected in list 2134 and applied.
void SelectQualitySet(DriverContext* ctx) {
  ControlRecord* list = CtxFindControlById(ctx, nullptr, kCtlQualityList);
  if (list == nullptr) return;
  const LONG macro = Get(ctx, ItemId::zdmUserPrintMacro);
  if (macro < 32 || macro > 39) return;
  // Macro values 32-39 map to list rows 0-7, so 35 selects row 3. The row is set only when it
  // differs from the one already shown.
  if (list->item != nullptr && ItemGetShown(ctx, list->item) != macro - 32) ItemSetShown(ctx, list->item, macro - 32);
  // With zdmUseUserMacro at another value the list still follows the macro, but the set's settings
  // are not applied.
  if (Get(ctx, ItemId::zdmUseUserMacro) == 1) QualityApply(ctx, static_cast<int>(macro - 32));
}

// Event 15: "CmmMax" and "CmmDefault" copied, "CmmCount" reset to the
// default count unless the destination keeps its own.
LONG CopyUserLists(DriverContext* ctx, const ModEvCopyUserListsArgs* a) {
  if (a == nullptr || a->sourceIni == nullptr || a->destinationIni == nullptr) return 0;
  // The code is read directly and not through Language(), so without a language code nothing is
  // copied, instead of the lists landing in the "us" section.
  const WCHAR* section = IniGetLanguageCode(ctx);
  if (section == nullptr || section[0] == 0) return 0;
  WCHAR text[16];
  // A source without a limit (no INI of the driver's, or one that names no
  // list) leaves the destination's: a limit of 0 written in its place would
  // make the list refuse every entry.
  WCHAR max[16] = {};
  // Read as a string because a number could not tell a missing key from a stored 0.
  IniGetString(section, u"CmmMax", u"", max, 16, a->sourceIni);
  if (max[0] != 0) {
    WFormat(text, 16, u"%d", static_cast<int>(WToI(max)));
    IniWriteString(section, u"CmmMax", text, a->destinationIni);
  }
  const int def = static_cast<int>(static_cast<INT>(IniGetInt(section, u"CmmDefault", 0, a->sourceIni)));
  WFormat(text, 16, u"%d", def);
  IniWriteString(section, u"CmmDefault", text, a->destinationIni);
  WCHAR have[16] = {};
  IniGetString(section, u"CmmCount", u"", have, 16, a->destinationIni);
  // At this point text still holds the default count written just above. The entries' own sections
  // are not copied here, so the count goes back to the built-in ones: with a default of 4 and "6"
  // in the destination, a flag of 0 writes 4, while a nonzero flag keeps 6. An empty destination
  // gets the default either way.
  if (!(a->flag != 0 && have[0] != 0)) IniWriteString(section, u"CmmCount", text, a->destinationIni);
  return 0;
}

// Event 56: the icon of a density value follows its item's shown value.
void ValueIcon(DriverContext* ctx, ModEvValueIconArgs* a) {
  if (a == nullptr || a->control == nullptr || a->control->controlId != kCtlDensityIcons) return;
  WORD id = 0;
  if (a->valueId == 6990) id = ItemId::zdmTonerSaveDensityImage;
  if (a->valueId == 6982) id = ItemId::zdmTonerSaveDensityText;
  if (a->valueId == 7668) id = ItemId::zdmTonerSaveDensityLine;
  // Value ids other than the three densities leave the icon the caller put in.
  if (id == 0) return;
  const LONG shown = ItemGetShownById(ctx, id);
  if (shown == 0) a->icon = reinterpret_cast<HICON>(static_cast<LONG_PTR>(25));
  if (shown == 1) a->icon = reinterpret_cast<HICON>(static_cast<LONG_PTR>(13));
  if (shown == 2) a->icon = nullptr;
}

// The profile combo's first entry: the first option of the colour-matching
// item's rule node (none: matching off).
void SelectFirstOption(DriverContext* ctx) {
  const WORD id = ColorPageMatchingItem(ctx);
  SHORT pos = 0;
  const DWORD options = ctx->image ? ImgGetOptionList(id, ctx, &pos) : 0;
  // An option record holds a shown value id (565 + n for a profile), not a stored value (200 + n),
  // so it has to go in through the shown-value setter. The fallback sets the stored value 0 and
  // also serves a context without a data-file image.
  if (options != 0) ItemSetShownById(ctx, id, ImgRec<OptionNode>(ctx->image, options).valueId);
  else ItemSetById(ctx, id, 0);
  MarkChanged(ItemFindById(ctx, id));
}

}  // namespace

// ---------------------------------------------------------------------------
// The profile list.

int ColorPageGetProfileCount(DriverContext* ctx) {
  // The stored count is cut to the limit on each read: 12 in the INI with a CmmMax of 8 counts as
  // 8. Entries past the limit are then out of reach for the functions below, though their sections
  // remain.
  return Clamp(ReadInt(ctx, u"CmmCount", 0), 0, ColorPageGetProfileMax(ctx));
}

int ColorPageSetProfileCount(DriverContext* ctx, int n) {
  const WCHAR* ini = Ini(ctx);
  // Checked against the 16 slots and not against CmmMax, so a larger count than CmmMax can be
  // stored, but ColorPageGetProfileCount will not report it.
  if (ini == nullptr || n < 0 || n > kColorProfileSlots) return 0;
  WCHAR text[16];
  WFormat(text, 16, u"%d", n);
  return IniWriteString(Language(ctx), u"CmmCount", text, ini) ? 1 : 0;
}

int ColorPageGetProfileMax(DriverContext* ctx) {
  // Only 16 value ids (565-580) can name an entry.
  return Clamp(ReadInt(ctx, u"CmmMax", kColorProfileSlots), 0, kColorProfileSlots);
}

int ColorPageGetProfileDefault(DriverContext* ctx) {
  // The 4 applies when the key or the INI is missing. The result is the first index that counts as
  // the user's own entry in ColorPageJudgeHook.
  return Clamp(ReadInt(ctx, u"CmmDefault", 4), 0, kColorProfileSlots);
}

void ColorPageFormatSection(DriverContext* ctx, int n, WCHAR* buffer, int chars) {
  // Entry 3 under the language "us" gives "ColorMatching3us".
  WFormat(buffer, static_cast<size_t>(chars), u"ColorMatching%d%s", n, Language(ctx));
}

void ColorPageReadProfileEntry(DriverContext* ctx, int n, WCHAR* name, WCHAR* path) {
  // Both buffers are emptied before the first return, so a caller finds terminated strings even
  // when there is no INI or n is negative.
  name[0] = 0;
  path[0] = 0;
  const WCHAR* ini = Ini(ctx);
  if (n < 0 || ini == nullptr) return;
  // Falling back to entry 0 means an index past the list still yields a name. Callers that must
  // tell the two apart, such as the value-text event, compare with the count before they read.
  if (n >= ColorPageGetProfileCount(ctx)) n = 0;
  WCHAR section[48];
  ColorPageFormatSection(ctx, n, section, 48);
  IniGetString(section, u"zdmColorMatchingMode", u"", name, kColorProfileNameChars, ini);
  IniGetString(section, u"wdmColorProfilePath", u"", path, kColorProfilePathChars, ini);
}

int ColorPageWriteProfileEntry(DriverContext* ctx, int n, const WCHAR* name, const WCHAR* path) {
  const WCHAR* ini = Ini(ctx);
  // The index is checked against the count in the INI, so a new entry can be written only after
  // the count has been raised.
  if (ini == nullptr || n < 0 || n >= ColorPageGetProfileCount(ctx)) return 0;
  WCHAR section[48];
  ColorPageFormatSection(ctx, n, section, 48);
  // The name goes first, and the path is not attempted if that fails. Null becomes an empty string
  // here because null arguments are how ColorPageDeleteProfileEntry removes a section.
  return IniWriteString(section, u"zdmColorMatchingMode", name ? name : u"", ini) &&
                 IniWriteString(section, u"wdmColorProfilePath", path ? path : u"", ini)
             ? 1
             : 0;
}

void ColorPageLoadProfileEntry(DriverContext* ctx, int n) {
  ItemRecord* nameItem = EditItem(ctx, kCtlProfileName);
  ItemRecord* pathItem = EditItem(ctx, kCtlProfilePath);
  // One usable edit is enough to go on; each item is tested again before it is set.
  if (nameItem == nullptr && pathItem == nullptr) return;
  WCHAR name[kColorProfileNameChars];
  WCHAR path[kColorProfilePathChars];
  ColorPageReadProfileEntry(ctx, n, name, path);
  if (nameItem) ItemSetString(ctx, nameItem, name);
  if (pathItem) ItemSetString(ctx, pathItem, path);
}

int ColorPageSaveProfileEntry(DriverContext* ctx, int n) {
  ItemRecord* nameItem = EditItem(ctx, kCtlProfileName);
  ItemRecord* pathItem = EditItem(ctx, kCtlProfilePath);
  if (nameItem == nullptr && pathItem == nullptr) return 0;
  WCHAR name[kColorProfileNameChars] = {};
  WCHAR path[kColorProfilePathChars] = {};
  if (nameItem) ItemGetString(ctx, nameItem, name, kColorProfileNameChars);
  if (pathItem) ItemGetString(ctx, pathItem, path, kColorProfilePathChars);
  // An index of -1, meaning no profile is selected, is refused by the write's own range check, so
  // callers may pass the selection on untested.
  return ColorPageWriteProfileEntry(ctx, n, name, path);
}

int ColorPageAddProfileEntry(DriverContext* ctx, const WCHAR* name, const WCHAR* path) {
  const int count = ColorPageGetProfileCount(ctx);
  if (count >= ColorPageGetProfileMax(ctx)) {
    MsgShowStyled(ctx, nullptr, kMsgListFull, kIconWarning, kButtonsOk);
    return 0;
  }
  // The count has to grow first, since ColorPageWriteProfileEntry refuses indexes at or above it.
  // With 4 entries the count becomes 5, and index 4 is then within range.
  if (!ColorPageSetProfileCount(ctx, count + 1)) return 0;
  return ColorPageWriteProfileEntry(ctx, count, name, path);
}

int ColorPageDeleteProfileEntry(DriverContext* ctx, int n) {
  const int count = ColorPageGetProfileCount(ctx);
  // A negative n is "nothing selected": shifting from there would drop the
  // first (built-in) entry.
  if (n < 0 || n >= count) return 0;
  WCHAR name[kColorProfileNameChars];
  WCHAR path[kColorProfilePathChars];
  // With 6 entries and n = 3, entry 4 is copied over 3 and 5 over 4, then section 5 is removed and
  // the count set to 5. The count must be lowered last: were it 5 during the loop, reading entry 5
  // would fall back to entry 0 and copy that over entry 4.
  for (int k = n; k + 1 < count; ++k) {
    ColorPageReadProfileEntry(ctx, k + 1, name, path);
    ColorPageWriteProfileEntry(ctx, k, name, path);
  }
  const WCHAR* ini = Ini(ctx);
  WCHAR section[48];
  ColorPageFormatSection(ctx, count - 1, section, 48);
  // A null key and value drop the whole section, so the moved entry's old copy does not linger
  // behind the list.
  if (ini) IniWriteString(section, nullptr, nullptr, ini);
  return ColorPageSetProfileCount(ctx, count - 1);
}

int ColorPageProfileIndexOfValue(LONG stored) {
  // 203 gives entry 3; 0 (matching off) and 216 (past the last slot) both give -1.
  const LONG n = stored - kColorProfileValueBase;
  return n >= 0 && n < kColorProfileSlots ? static_cast<int>(n) : -1;
}

int ColorPageProfileIndexOfItem(DriverContext* ctx, WORD itemId) {
  return ColorPageProfileIndexOfValue(Get(ctx, itemId));
}

WORD ColorPageMatchingItem(DriverContext* ctx) {
  // The combo's own item comes first because ColorPageRebind and command 101-103 change it: the
  // functions that use this answer then act on the setting the user sees, even if it differs from
  // zdmAdjustObject.
  ControlRecord* combo = FindControl(ctx, kPageColorMode, kCtlProfileCombo);
  if (combo != nullptr && combo->item != nullptr) return combo->item->id;
  if (Get(ctx, ItemId::zdmAdjustMode) == 0) return ItemId::zdmColorMatchingMode;
  const LONG object = Get(ctx, ItemId::zdmAdjustObject);
  // The + 1 steps over the common item in slot 0. An object number out of range falls back to the
  // common item.
  return object >= 0 && object <= 2 ? kMatchingItems[object + 1] : ItemId::zdmColorMatchingMode;
}

int ColorPageSelectedProfile(DriverContext* ctx) {
  return ColorPageProfileIndexOfItem(ctx, ColorPageMatchingItem(ctx));
}

void ColorPageSelectProfile(DriverContext* ctx, int n) {
  const WORD id = ColorPageMatchingItem(ctx);
  // Sets the stored form, so entry 5 becomes 205 and no entry becomes 0.
  ItemSetById(ctx, id, n >= 0 ? kColorProfileValueBase + n : 0);
  MarkChanged(ItemFindById(ctx, id));
}

int ColorPageProfileComboRows(DriverContext* ctx, DWORD uiRecord, WORD* values, int max) {
  if (ctx == nullptr || ctx->image == nullptr || uiRecord == 0 || values == nullptr) return 0;
  const int count = ColorPageGetProfileCount(ctx);
  int rows = 0;
  // The rows < max test guards the caller's array; a max of 0 or less writes nothing.
  for (DWORD opt = ImgRec<UiRecord>(ctx->image, uiRecord).options; opt != 0 && rows < max;
       opt = CtxNextOption(ctx, uiRecord, opt)) {
    DWORD ruleRow = 0;
    const WORD value = CtxGetOptionValue(ctx, uiRecord, opt, &ruleRow);
    if (value == 0) break;
    const LONG n = static_cast<LONG>(value) - kColorProfileValueIdFirst;
    // With a count of 4 the values 565-568 become rows and 569 ends the list, including options
    // that stand after it in the rule node. Profile values never reach the rule test in the other
    // branch.
    if (n >= 0 && n < kColorProfileSlots) {
      // The entries are the printer's, not the rules': only the list's
      // count decides which of them the combo offers.
      if (n >= count) break;
    } else if (ruleRow != 0 && RuleIsValueDisabled(uiRecord, value, ctx) != 0) {
      continue;
    }
    values[rows++] = value;
  }
  return rows;
}

void ColorPageProfileRowText(DriverContext* ctx, WORD value, WCHAR* text, int chars) {
  if (text == nullptr || chars < 1) return;
  text[0] = 0;
  const LONG n = static_cast<LONG>(value) - kColorProfileValueIdFirst;
  // The count is tested before reading, because an index past it would bring back the name of
  // entry 0.
  if (n >= 0 && n < kColorProfileSlots && n < ColorPageGetProfileCount(ctx)) {
    WCHAR name[kColorProfileNameChars];
    WCHAR path[kColorProfilePathChars];
    ColorPageReadProfileEntry(ctx, static_cast<int>(n), name, path);
    CopyWide(text, chars, name);
    // An entry without a name falls through to the resource text of its value id.
    if (text[0] != 0) return;
  }
  ResLoadString(ctx, value, text, chars, 0);
}

int ColorPageIsPrinterProfileHeader(const BYTE* bytes, size_t size) {
  static const struct {
    size_t offset;
    char text[5];
  } kFields[] = {{4, "NCMS"}, {12, "prtr"}, {20, "RGB "}, {36, "acsp"}, {48, "NORV"}};
  if (bytes == nullptr) return 0;
  for (const auto& f : kFields) {
    for (size_t i = 0; i < 4; ++i) {
      // The size is checked for each byte, so a header cut short fails instead of being read past
      // its end. The last byte needed is 51, hence at least 52 bytes must be given. The kind in
      // text[4] is just the terminator and is not compared.
      if (f.offset + i >= size || bytes[f.offset + i] != static_cast<BYTE>(f.text[i])) return 0;
    }
  }
  return 1;
}

int ColorPageIsPrinterProfile(const WCHAR* path) {
  // A path that would not fit an entry's path buffer with its terminator is refused before the
  // file is opened.
  if (path == nullptr || path[0] == 0 || WStrLen(path) >= kColorProfilePathChars) return 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  BYTE header[52] = {};
  DWORD got = 0;
  DWORD total = 0;
  // One read may deliver fewer bytes than asked for, so reading goes on until the header is full,
  // a read fails or the file ends. The number really read is what gets tested, so a file shorter
  // than 52 bytes is not accepted.
  while (total < sizeof(header) && ReadFile(file, header + total, sizeof(header) - total, &got, nullptr) && got > 0)
    total += got;
  CloseHandle(file);
  return ColorPageIsPrinterProfileHeader(header, total);
}

void ColorPageFixProfileRefs(DriverContext* ctx) {
  const LONG set = DmGetUserMacroIndex(ctx);
  if (set < 0) return;
  LONG current[4];
  LONG base[4];
  // The values in use are taken before the base load below, which puts the set's values into the
  // same items.
  for (int i = 0; i < 4; ++i) current[i] = Get(ctx, kMatchingItems[i]);
  int loaded = 0;
  {
    SettingsKept kept(ctx);
    loaded = QualityLoadBase(ctx, static_cast<int>(set));
    // The base values have to be read inside this block, while the loaded set is in the context
    // and before kept goes out of scope.
    for (int i = 0; i < 4; ++i) base[i] = Get(ctx, kMatchingItems[i]);
  }
  const int count = ColorPageGetProfileCount(ctx);
  // With 5 entries 204 is good and 205 is stale. Values below 200, such as 0 for matching off,
  // name no entry and are left as they are.
  auto stale = [count](LONG v) { return v >= kColorProfileValueBase && v - kColorProfileValueBase >= count; };
  for (int i = 0; i < 4; ++i) {
    if (!stale(current[i])) continue;
    // A base that could not be read, or that names a missing entry itself,
    // would keep the stale reference: the data file's default stands in.
    if (loaded && !stale(base[i])) ItemSetById(ctx, kMatchingItems[i], base[i]);
    else ItemSetShownById(ctx, kMatchingItems[i], ImgGetDefaultValue(kMatchingItems[i], ctx));
  }
}

void ColorPageBackupMatching(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr) return;
  int slot = -1;
  if (Get(ctx, ItemId::zdmAdjustMode) == 0) {
    slot = 0;
  } else {
    const LONG object = Get(ctx, ItemId::zdmAdjustObject);
    if (object >= 0 && object <= 2) slot = static_cast<int>(object) + 1;
  }
  // An object number outside 0-2 has no slot, so nothing is saved and no flag is raised.
  if (slot < 0) return;
  // The highest profile value is 200 + 15 = 215, so a profile reference fits the one-byte slot.
  wa->colorRestore[slot] = static_cast<BYTE>(Get(ctx, kMatchingItems[slot]));
  wa->colorRestoreFlag = static_cast<BYTE>(wa->colorRestoreFlag | (1 << slot));
}

bool ColorPageObjectMatchingKept(DriverContext* ctx) {
  // The set in use by its stored value (32-39 name sets 0-7), as command
  // 325 that stores it takes it: the model's shown ids are its texts' ids.
  if (Get(ctx, ItemId::zdmUseUserMacro) != 1) return false;
  // A macro value of 34 means set 2, which needs at least three sets in the list. Values below 32
  // turn negative and fail the range test.
  const LONG set = Get(ctx, ItemId::zdmUserPrintMacro) - 32;
  return set >= 0 && set < kColorQualitySets && set < QualityGetCount(ctx);
}

void ColorPageGreyObjectMatching(DriverContext* ctx, ModEvControlEnableArgs* a) {
  // A feature key of 0 must not get further: it would match an item that has no key of its own.
  if (a == nullptr || a->control == nullptr || a->control->featureKey == 0) return;
  bool own = false;
  // Starts at 1 because the common item in slot 0 needs no quality set to be kept.
  for (int i = 1; i < 4; ++i) {
    const ItemRecord* rec = ItemFindById(ctx, kMatchingItems[i]);
    own |= rec != nullptr && rec->key == a->control->featureKey;
  }
  // The adjustment mode's list, while it shows the common settings: settings
  // for each object would be kept nowhere. Once they are chosen the list
  // stays settable, so that the user can always go back to the common ones.
  const ItemRecord* mode = ItemFindById(ctx, ItemId::zdmAdjustMode);
  own |= mode != nullptr && mode->key == a->control->featureKey && Get(ctx, ItemId::zdmAdjustMode) == 0;
  if (!own || ColorPageObjectMatchingKept(ctx)) return;
  a->state = 1;
  a->handled = 1;
}

// ---------------------------------------------------------------------------
// Quality sets.

int ColorPageStoreQualitySet(DriverContext* ctx, int n) {
  if (ctx == nullptr || n < 0 || n >= kColorQualitySets) return -1;
  const int count = QualityGetCount(ctx);
  if (n < count) return QualitySave(ctx, n) ? n : -1;
  // The list may have no gaps: with 3 sets, 0-2 overwrite, 3 appends and 4 is refused.
  if (n != count) return -1;
  // A new set: the settings go into a file of its own (created exclusively,
  // so no other process can take the name) before the list names it, so a
  // failed store leaves the list as it was. Another process may append at
  // the same time, so the new entry is found by its file.
  WCHAR file[kPathChars] = {};
  if (!PresetMakeUserFileName(ctx, file)) return -1;
  WCHAR name[kColorProfileNameChars] = {};
  ItemGetString(ctx, ItemFindById(ctx, ItemId::wdmUserSetName), name, kColorProfileNameChars);
  // The append runs only if the file was saved. When either step fails, the file deleted is the
  // one made by this call, so no existing set loses its settings.
  if (!StoreSaveSettingsFile(ctx->printer, file, SettingsFileFlag::kQuality, ctx) ||
      !QualityAppendEntry(ctx, file, name)) {
    DeleteFileW(file);
    return -1;
  }
  const int now = QualityGetCount(ctx);
  const WCHAR* ini = PathGetPrinterIni(ctx);
  const WCHAR* section = PrnGetName(ctx);
  // Only entries added since the first count can be the new one. If the count was 3 and is now 5,
  // entries 4 and 3 are compared by file name, and the match gives the index this set really got.
  for (int k = now - 1; k >= count && ini != nullptr && section != nullptr; --k) {
    WCHAR key[kListKeyChars];
    WCHAR held[kPathChars] = {};
    QualityFormatKey(key, k, 0);
    IniGetString(section, key, u"", held, kPathChars, ini);
    // Appends by other processes can push this set past index 7, where no macro value names it;
    // that too is answered with -1.
    if (WStrCmp(held, file) == 0) return k < kColorQualitySets ? k : -1;
  }
  return -1;
}

int ColorPageQualityStoreDefault(DriverContext* ctx) {
  const int count = QualityGetCount(ctx);
  if (count < kColorQualitySets) return count;
  const LONG macro = Get(ctx, ItemId::zdmUserPrintMacro);
  // Reached only with a full list: a macro of 37 offers set 5, and a value that names no set of
  // the list offers set 0.
  return macro >= 32 && macro - 32 < count ? static_cast<int>(macro - 32) : 0;
}

// ---------------------------------------------------------------------------
// Rebinding.

const ColorObjectControlRow kColorObjectControlMap[] = {
    {1021, 2258, 137, 967, 968, 969},  {1021, 2256, 133, 961, 962, 963},  {1021, 2260, 134, 964, 965, 966},
    {1021, 2574, 132, 958, 959, 960},  {1021, 2820, 163, 1043, 1059, 1075}, {1038, 2264, 138, 970, 971, 972},
    {1038, 2263, 138, 970, 971, 972},  {1038, 2267, 139, 973, 974, 975},  {1038, 2266, 139, 973, 974, 975},
    {1038, 2270, 140, 976, 977, 978},  {1038, 2269, 140, 976, 977, 978},  {1038, 2273, 141, 979, 980, 981},
    {1038, 2272, 141, 979, 980, 981},  {1038, 2275, 142, 982, 983, 984},  {1038, 2274, 142, 982, 983, 984},
    {1038, 2277, 143, 985, 986, 987},  {1038, 2276, 143, 985, 986, 987},  {1038, 2249, 0, 0, 0, 0},
    {4010, 2256, 133, 961, 962, 963},  {4010, 2574, 132, 958, 959, 960},  {0, 0, 0, 0, 0, 0},
};

// The row struct puts the common item first while the enum puts it last, so the object number
// cannot serve as an index into the row. The row of control 2249 gives 0 for each object.
WORD ColorPageRowItem(const ColorObjectControlRow& row, int object) {
  switch (object) {
    case kColorObjectText: return row.text;
    case kColorObjectLine: return row.line;
    case kColorObjectImage: return row.image;
    case kColorObjectCommon: return row.common;
    default: return 0;
  }
}

const WORD* ColorPageAdjustItems(int object) {
  return object >= 0 && object <= 3 ? kAdjustItems[object] : nullptr;
}

int ColorPageRebind(DriverContext* ctx, int object) {
  if (ctx == nullptr || object < 0 || object > 3) return 0;
  int rebound = 0;
  for (const ColorObjectControlRow* row = kColorObjectControlMap; row->control != 0; ++row) {
    PageRecord* page = CtxFindPageById(ctx, row->page);
    ControlRecord* c = page ? CtxFindControlById(ctx, page, row->control) : nullptr;
    // Handled before the null test on the control, so the context's six items are updated even
    // when the picture's page is not there. The picture is not counted in the answer.
    if (row->control == kPictureAdjust) {
      // The picture's adjustment items are this context's own copy.
      if (ColorPrivate* p = PrivateOf(ctx)) {
        // Starting from the current record keeps head words 1 and 2; only the kind and the items
        // are replaced.
        ColorBalanceSubRecord copy = p->balance;
        copy.head[0] = kColorBalanceSubKind;
        for (int i = 0; i < 6; ++i) copy.items[i] = kAdjustItems[object][i];
        ColorPageSetBalanceRecord(ctx, c, copy);
        for (int i = 0; i < 6; ++i) MarkChanged(ItemFindById(ctx, kAdjustItems[object][i]));
      }
      continue;
    }
    if (c == nullptr) continue;
    ItemRecord* rec = ItemFindById(ctx, ColorPageRowItem(*row, object));
    // Without the item in this context, the control keeps its previous binding.
    if (rec == nullptr) continue;
    c->item = rec;
    // The model names each object's values apart from the common ones: a
    // list shows and sets the object's setting through that setting's own
    // rule node, which the next refresh fills it from.
    if (const DWORD node = rec->key != 0 ? CtxGetUiRecord(ctx, rec->key) : 0) c->uiRecord = node;
    MarkChanged(rec);
    ++rebound;
  }
  return rebound;
}

const WORD* ColorPageContextAdjustItems(DriverContext* ctx) {
  const ColorPrivate* p = PrivateOf(ctx);
  // Once filled, the pointer leads into the context's private data, so the ids behind it change
  // with the next rebinding; callers should not hold it across one.
  return p != nullptr && p->filled ? p->balance.items : kAdjustItems[kColorObjectCommon];
}

int ColorPageSetBalanceRecord(DriverContext* ctx, ControlRecord* picture, const ColorBalanceSubRecord& copy) {
  ColorPrivate* p = PrivateOf(ctx);
  if (p == nullptr) return 0;
  p->balance = copy;
  p->filled = 1;
  // The control points at the private copy and not at the argument, which may therefore be a local
  // variable, as in ColorPageRebind.
  if (picture != nullptr) picture->subRecord = reinterpret_cast<const ControlSubRecord*>(&p->balance);
  return 1;
}

// ---------------------------------------------------------------------------
// Commands, events and rule items.

LONG ColorPageCommand(DriverContext* ctx, WORD command, void*) {
  switch (command) {
    case 100: ClearSelection(ctx, kCtlMatchingClear); return 1;
    case 101: case 102: case 103: ColorPageRebind(ctx, command - 101); return 1;
    case 104: case 105: case 106:
      // 104 runs action 101, 105 runs 102 and 106 runs 103. The rebinding comes first, then the
      // clearing, then the intent binding, which has the last word on the intent combo's item
      // because ColorPageRebind binds that combo too.
      RunAction(ctx, command - 3);
      RunAction(ctx, 100);
      RunAction(ctx, 110);
      return 1;
    case 107: ColorPageRebind(ctx, kColorObjectCommon); return 1;
    case 108:
      RunAction(ctx, 107);
      RunAction(ctx, 100);
      RunAction(ctx, 110);
      return 1;
    case 109: {
      const LONG object = Get(ctx, ItemId::zdmAdjustObject);
      // Object 1 runs action 104 + 1 = 105. With an object out of range only the intent is bound
      // again.
      if (object >= 0 && object <= 2) RunAction(ctx, 104 + object);
      RunAction(ctx, 110);
      return 1;
    }
    case 110: BindIntent(ctx); return 1;
    case 111: {
      WCHAR name[kColorProfileNameChars] = {};
      WCHAR path[kColorProfilePathChars] = {};
      if (ItemRecord* r = EditItem(ctx, kCtlProfileName)) ItemGetString(ctx, r, name, kColorProfileNameChars);
      if (ItemRecord* r = EditItem(ctx, kCtlProfilePath)) ItemGetString(ctx, r, path, kColorProfilePathChars);
      ColorPageAddProfileEntry(ctx, name, path);
      return 1;
    }
    case 112: {
      const int n = ColorPageSelectedProfile(ctx);
      // After a deletion index n names the entry that moved into its place, so the selection can
      // stay. Only removing the last one leaves it dangling: with 5 entries and n = 4 the count
      // drops to 4, and the combo's first option is selected instead.
      if (ColorPageDeleteProfileEntry(ctx, n) && n >= ColorPageGetProfileCount(ctx)) SelectFirstOption(ctx);
      ColorPageBackupMatching(ctx);
      // The broadcast comes after the selection is settled and backed up. This module answers the
      // event with ColorPageFixProfileRefs, which repairs the items of the other objects that
      // still name a missing entry.
      ModBroadcast(ctx, kModEvSettingsChanged, nullptr);
      return 1;
    }
    case 113: ColorPageSaveProfileEntry(ctx, ColorPageSelectedProfile(ctx)); return 1;
    case 114: case 115: case 116: case 117:
      // 114 loads for the common item, 115-117 for text, line art and image. Unlike command 124,
      // an item that names no entry empties the edits.
      ColorPageLoadProfileEntry(ctx, ColorPageProfileIndexOfItem(ctx, kMatchingItems[command - 114]));
      return 1;
    case 118: case 119: case 120: case 121:
      ColorPageSaveProfileEntry(ctx, ColorPageProfileIndexOfItem(ctx, kMatchingItems[command - 118]));
      return 1;
    case 122: ModSendCommand(ctx, 113); return 1;
    case 123:
      ModSendCommand(ctx, 111);
      // The new entry stands at the end of the list, so its index is the count after the append
      // minus one: a fifth entry is index 4.
      ColorPageSelectProfile(ctx, ColorPageGetProfileCount(ctx) - 1);
      return 1;
    case 124: LoadSelectedEntry(ctx); return 1;
    case 308: ClearSelection(ctx, kCtlDensityClear); return 1;
    case 310: SelectQualitySet(ctx); return 1;
    case 311: {
      const LONG n = DmGetUserMacroIndex(ctx);
      if (n != -1) QualityLoadBaseName(ctx, static_cast<int>(n));
      return 1;
    }
    case 325: {
      const LONG macro = Get(ctx, ItemId::zdmUserPrintMacro);
      if (Get(ctx, ItemId::zdmUseUserMacro) == 1 && macro >= 32 && macro <= 39) QualitySave(ctx, static_cast<int>(macro - 32));
      return 1;
    }
    default: return 0;
  }
}

LONG ColorPageEvent(DriverContext* ctx, LONG event, void* args, void*) {
  switch (event) {
    case kModEvControlEnable:
      ColorPageGreyObjectMatching(ctx, static_cast<ModEvControlEnableArgs*>(args));
      return 0;
    case kModEvCopyUserLists: return CopyUserLists(ctx, static_cast<const ModEvCopyUserListsArgs*>(args));
    case kModEvValueText: {
      auto* a = static_cast<ModEvValueTextArgs*>(args);
      if (a == nullptr || a->text == nullptr) return 0;
      const LONG n = a->valueId - kColorProfileValueIdFirst;
      if (n < 0 || n >= kColorProfileSlots) return 0;
      // A value id past the list (or an unnamed entry) keeps its resource
      // text: the read would otherwise give entry 0's name or nothing.
      if (n >= ColorPageGetProfileCount(ctx)) return 0;
      WCHAR name[kColorProfileNameChars];
      WCHAR path[kColorProfilePathChars];
      ColorPageReadProfileEntry(ctx, static_cast<int>(n), name, path);
      // Answering 0 leaves the caller's text alone; 1 says that a->text was filled.
      if (name[0] == 0) return 0;
      // Asking for a profile's text also fills the name and path edits with that entry, so this
      // event is not free of side effects.
      ColorPageLoadProfileEntry(ctx, static_cast<int>(n));
      // The length used is the module's own name limit, so the caller's text buffer must hold 64
      // characters.
      CopyWide(a->text, kColorProfileNameChars, name);
      return 1;
    }
    case kModEvSettingsChanged: ColorPageFixProfileRefs(ctx); return 1;
    case kModEvValueIcon: ValueIcon(ctx, static_cast<ModEvValueIconArgs*>(args)); return 1;
    case kModEvScrollReverse: {
      auto* a = static_cast<ModEvScrollReverseArgs*>(args);
      if (a != nullptr && a->control != nullptr &&
          (a->control->controlId == 3032 || a->control->controlId == 3035 || a->control->controlId == 3038))
        a->reverse = 1;
      return 1;
    }
    default: return 0;
  }
}

LONG ColorPageJudgeHook(DriverContext* ctx, WORD id) {
  switch (id) {
    case ItemId::wdmJudgeHookUcf20:
      // No selected profile counts as -1 and so also answers 1. With a default of 4, entries 0-3
      // give 1 and entry 4, the first of the user's own, gives 0.
      return ColorPageSelectedProfile(ctx) < ColorPageGetProfileDefault(ctx) ? 1 : 0;
    case ItemId::wdmJudgeHookUcf21:
      // 1 when the list is full, the same comparison by which ColorPageAddProfileEntry refuses an
      // entry.
      return ColorPageGetProfileCount(ctx) >= ColorPageGetProfileMax(ctx) ? 1 : 0;
    case ItemId::wdmJudgeHookUcf22: {
      ItemRecord* path = EditItem(ctx, kCtlProfilePath);
      if (path == nullptr) return 0;
      WCHAR text[kColorProfilePathChars] = {};
      ItemGetString(ctx, path, text, kColorProfilePathChars);
      // Tests the path as it stands in the edit, saved or not, and opens the file at each
      // evaluation. An empty path answers 0.
      return ColorPageIsPrinterProfile(text);
    }
    default: return 0;
  }
}
