// Static lookup tables of the build and their look-ups: printer codes, option
// codes, finisher trays, N-up, custom-size limits, the item-to-control map,
// custom media slots, resolutions, languages and the item id groups. The
// valid-value and lock-code tables are generated from runs (table_runs.cpp).
#include "settings/lookup_tables.h"

#include <array>

#include "settings/context.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"

namespace {

// ---- Printer codes: {item or value, printer code}; the tray tables map a
// tray's item, the source table a dmDefaultSource value. Codes 4 and 12 are
// both the second tray, 7 and 11 both the large-capacity tray.
constexpr PrinterCodeRow kTrayFieldCodes[] = {
    {ItemId::zdmTrayField0, 3}, {ItemId::zdmTrayField1, 4}, {ItemId::zdmTrayField1, 12},
    {ItemId::zdmTrayField2, 5}, {ItemId::zdmTrayField3, 6}, {ItemId::zdmTrayField5, 8},
    {ItemId::zdmTrayField6, 9}, {ItemId::zdmTrayField25, 7}, {ItemId::zdmTrayField25, 11},
    {ItemId::zdmTrayField27, 1}, {ItemId::zdmTrayField28, 2}, {ItemId::zdmTrayField29, 101},
    {ItemId::zdmTrayField13, 70}, {0, 0}};
// Uses the same codes in the same row order as kTrayFieldCodes, as do the paper, media and lock
// tables below, so one printer code leads to the matching item of the same tray in each of them. A
// tray added to one table has to be added to the others too.
constexpr PrinterCodeRow kTrayOrientCodes[] = {
    {ItemId::zdmTrayOrient0, 3}, {ItemId::zdmTrayOrient1, 4}, {ItemId::zdmTrayOrient1, 12},
    {ItemId::zdmTrayOrient2, 5}, {ItemId::zdmTrayOrient3, 6}, {ItemId::zdmTrayOrient5, 8},
    {ItemId::zdmTrayOrient6, 9}, {ItemId::zdmTrayOrient25, 7}, {ItemId::zdmTrayOrient25, 11},
    {ItemId::zdmTrayOrient27, 1}, {ItemId::zdmTrayOrient28, 2}, {ItemId::zdmTrayOrient29, 101},
    {ItemId::zdmTrayOrient13, 70}, {0, 0}};
// The paper and media item names count trays from 1 where the field, orient and lock names count
// from 0: code 5 gives zdmTrayField2 above but zdmTray3Paper here.
constexpr PrinterCodeRow kTrayPaperCodes[] = {
    {ItemId::zdmTray1Paper, 3}, {ItemId::zdmTray2Paper, 4}, {ItemId::zdmTray2Paper, 12},
    {ItemId::zdmTray3Paper, 5}, {ItemId::zdmTray4Paper, 6}, {ItemId::zdmTray6Paper, 8},
    {ItemId::zdmTray7Paper, 9}, {ItemId::zdmTray26PaperLCT1, 7}, {ItemId::zdmTray26PaperLCT1, 11},
    {ItemId::zdmTray28PaperManual, 1}, {ItemId::zdmTray29PaperMulti, 2},
    {ItemId::zdmTray30PaperExt1, 101}, {ItemId::zdmTray14Paper, 70}, {0, 0}};
constexpr PrinterCodeRow kTrayMediaCodes[] = {
    {ItemId::zdmTray1Media, 3}, {ItemId::zdmTray2Media, 4}, {ItemId::zdmTray2Media, 12},
    {ItemId::zdmTray3Media, 5}, {ItemId::zdmTray4Media, 6}, {ItemId::zdmTray6Media, 8},
    {ItemId::zdmTray7Media, 9}, {ItemId::zdmTray26MediaLCT1, 7}, {ItemId::zdmTray26MediaLCT1, 11},
    {ItemId::zdmTray28MediaManual, 1}, {ItemId::zdmTray29MediaMulti, 2},
    {ItemId::zdmTray30MediaExt1, 101}, {ItemId::zdmTray14Media, 70}, {0, 0}};
constexpr PrinterCodeRow kTrayLockCodes[] = {
    {ItemId::zdmTrayLock0, 3}, {ItemId::zdmTrayLock1, 4}, {ItemId::zdmTrayLock1, 12},
    {ItemId::zdmTrayLock2, 5}, {ItemId::zdmTrayLock3, 6}, {ItemId::zdmTrayLock5, 8},
    {ItemId::zdmTrayLock6, 9}, {ItemId::zdmTrayLock25, 7}, {ItemId::zdmTrayLock25, 11},
    {ItemId::zdmTrayLock27, 1}, {ItemId::zdmTrayLock28, 2}, {ItemId::zdmTrayLock29, 101},
    {ItemId::zdmTrayLock13, 70}, {0, 0}};
// Unlike in the item tables, the two second-tray codes lead to different values here: code 4 gives
// 3 and code 12 gives 5. Codes 7 and 11 still share value 11, and codes 1 and 2 share value 4.
constexpr PrinterCodeRow kTraySourceCodes[] = {
    {1, 3}, {3, 4}, {5, 12}, {2, 5}, {256, 6}, {262, 8}, {263, 9},
    {11, 11}, {11, 7}, {4, 1}, {4, 2}, {286, 101}, {298, 70}, {0, 0}};
// Paper codes; value 2048 with code 0 means "no paper".
constexpr PrinterCodeRow kPaperCodes[] = {
    {2048, 0}, {1, 23}, {3, 58}, {5, 21}, {6, 27}, {7, 25}, {512, 69}, {66, 72}, {8, 5}, {9, 9},
    {11, 13}, {269, 73}, {12, 7}, {13, 11}, {518, 75}, {14, 62}, {28, 31}, {31, 33}, {37, 52},
    {43, 34}, {82, 70}, {70, 17}, {88, 15}, {513, 28}, {514, 60}, {20, 53}, {27, 32}, {517, 64},
    {93, 66}, {2049, 1}, {449, 2}, {267, 90}, {268, 91}, {270, 92}, {271, 93}, {538, 257},
    {533, 258}, {529, 259}, {527, 260}, {525, 261}, {536, 270}, {532, 271}, {528, 272},
    {526, 273}, {541, 103}, {542, 104}, {544, 106}, {545, 108}, {546, 110}, {547, 111},
    {548, 112}, {552, 274}, {553, 275}, {554, 276}, {555, 277}, {556, 278}, {557, 279},
    {558, 280}, {559, 281}, {560, 282}, {561, 283}, {562, 284}, {0, 0}};
// The value column means the same as in kPaperCodes, but most codes differ: value 9 has code 9
// there and code 8 here. Values 2048, 2049 and 449 keep their code in both. Some values, such as
// 267, have no row here, so a look-up by value has to cope with finding nothing.
constexpr PrinterCodeRow kPaperCodesRotated[] = {
    {2048, 0}, {1, 22}, {3, 57}, {5, 20}, {6, 26}, {7, 24}, {512, 56}, {268, 88}, {66, 86},
    {8, 4}, {9, 8}, {11, 12}, {271, 89}, {269, 87}, {12, 6}, {13, 10}, {14, 61}, {28, 81},
    {31, 82}, {37, 80}, {43, 78}, {82, 71}, {70, 16}, {88, 14}, {514, 59}, {20, 79}, {27, 83},
    {517, 63}, {93, 65}, {542, 105}, {544, 107}, {545, 109}, {518, 74}, {2049, 1}, {449, 2},
    {0, 0}};
// Media codes, copied as the printer firmware documents them: codes 4 and 6
// appear twice, so the first row wins and 6 -> 292 is never reached.
constexpr PrinterCodeRow kMediaCodes[] = {
    {2048, 0}, {1, 1}, {2, 3}, {257, 6}, {258, 5}, {260, 2}, {262, 13}, {263, 4}, {264, 9},
    {265, 10}, {266, 11}, {267, 12}, {268, 14}, {269, 15}, {270, 16}, {271, 20}, {513, 18},
    {515, 19}, {272, 8}, {3, 21}, {264, 22}, {279, 23}, {263, 4}, {274, 24}, {517, 25},
    {280, 26}, {281, 27}, {282, 28}, {283, 29}, {284, 30}, {285, 31}, {286, 32}, {287, 33},
    {288, 34}, {294, 7}, {292, 6}, {293, 17}, {297, 39}, {291, 40}, {298, 41}, {276, 36},
    {275, 37}, {259, 38}, {302, 43}, {519, 44}, {299, 42}, {520, 45}, {1025, 100},
    {1026, 101}, {1027, 102}, {1028, 103}, {1029, 104}, {1030, 105}, {1031, 106}, {1032, 107},
    {1033, 108}, {1034, 109}, {1035, 110}, {1036, 111}, {1037, 112}, {1038, 113}, {1039, 114},
    {1040, 115}, {0, 0}};
// The per-model overrides are empty: a zero first row means "use the table above".
constexpr PrinterCodeRow kNoOverride[] = {{0, 0}};

// 10023 has two rows, so codes 106 and 105 both lead to it, while a search for 10023 that stops at
// the first hit gives 106.
constexpr OptionCodeRow kOptionCodeMap[] = {
    {10021, 16}, {10014, 1}, {10070, 3}, {10023, 106}, {10023, 105}, {0, 0}};
// There is no end row, as the array is walked by its size. That size must match the list exactly:
// a spare element would be zero and would make code 0 count as listed.
constexpr std::array<int32_t, 8> kListedOptionCodes = {132, 133, 134, 142, 137, 138, 12, 145};

// Fills trayA in rows that have only a trayB. TabIsFinisherTray skips it, so it never matches as a
// tray value.
constexpr uint16_t N = kFinisherTrayNone;
// Row order decides when several options are installed, because the search returns the first hit:
// with both 10058 and 10060 present, the trays are 31 and 32, not 36. The end is marked by -1 in
// the option column.
constexpr FinisherTrayRow kFinisherTrays[] = {
    {10049, N, 5},   {10050, N, 7},   {10058, 31, 32}, {10059, 33, 34}, {10060, N, 36},
    {10061, 37, 38}, {10074, 31, 32}, {10075, 31, 32}, {10076, 31, 32}, {10077, 31, 32},
    {10078, 6, 7},   {10079, 6, 7},   {10080, 6, 7},   {10081, 6, 7},   {10082, 39, 40},
    {10083, 42, 43}, {10084, 44, 45}, {10086, 39, 40}, {10087, 39, 40}, {10088, 39, 40},
    {10089, 39, 40}, {10090, 42, 43}, {10091, 42, 43}, {10092, 42, 43}, {10093, 42, 43},
    {10094, 44, 45}, {10095, 44, 45}, {10096, 44, 45}, {10097, 44, 45}, {10098, N, 33},
    {10099, N, 33},  {10100, N, 33},  {10101, N, 33},  {10102, N, 33},  {10103, N, 33},
    {-1, 0, 0}};

// The first real row starts with 0, so there is no zero end row to look for; readers need the
// count that TabGetNupTable hands out.
constexpr NupRow kNupTable[] = {{0, 1}, {1, 2}, {2, 4}, {3, 9}, {4, 16}};

// Limits in 1/1200-inch dots; the inch column is the millimetre one rounded
// to what the inch display can show.
constexpr SizeLimitRow kSizeLimits[] = {
    {3, 1, 1, 0, {20408, 6992, 14030, 4250}, {20408, 6996, 14028, 4260}},
    {3, 1, 2, 0, {14030, 6992, 14030, 6992}, {14028, 6996, 14028, 6996}},
    {3, 3, 1, 0, {20408, 6992, 14030, 4250}, {20408, 6996, 14028, 4260}},
    {3, 3, 2, 0, {14030, 6992, 14030, 6992}, {14028, 6996, 14028, 6996}},
    {3, 2, 1, 0, {20408, 8598, 14030, 8598}, {20408, 8604, 14028, 8604}},
    {3, 2, 2, 0, {14030, 8598, 14030, 8598}, {14028, 8604, 14028, 8604}},
    {3, 256, 1, 0, {20408, 8598, 14030, 8598}, {20408, 8604, 14028, 8604}},
    {3, 256, 2, 0, {14030, 8598, 14030, 8598}, {14028, 8604, 14028, 8604}},
    {3, 4, 1, 0, {59528, 6992, 14408, 3022}, {59520, 6996, 14400, 3024}},
    {3, 4, 2, 0, {14408, 6992, 14408, 6992}, {14400, 6996, 14400, 6996}},
    {0, 0, 0, 0, {}, {}}};
constexpr ModelSizeLimitRow kModelSizeLimits[] = {{0, nullptr}};

// Both standard lists are empty: {end of first list, separator, end of second}.
constexpr int32_t kStandardSizeLists[] = {0, kStandardListSeparator, 0};

// This table has no end row; walk it with TabGetItemControlMapCount or search it through
// ItemFindPageControl.
constexpr ItemControlMapRow kItemControlMap[] = {
    {ItemId::dmDefaultSource, 1002, 2007},
    {ItemId::zdmMediaType, 1002, 2064},
    {ItemId::zdmOutputTrayID, 1002, 2066},
    {ItemId::dmPaperSize, 1002, 2017},
    {ItemId::zdmOutPaperSize, 1002, 2053},
    {ItemId::zdmPrnMethod, 1002, 2041},
    {ItemId::zdmFuncSelectCover, 1042, 2071},
    {ItemId::zdmFuncSelectMark, 1042, 2073},
    {ItemId::zdmAdjustMode, 1038, 2633},
    {ItemId::zdmAdjustObject, 1038, 2635},
    {ItemId::zdmPresetNo, 1001, 2001}};

// Built at compile time from the slot number: n = 1 gives 13708 and the three wdm...1 ids
// themselves, n = 16 gives 13723 and the ids 15 further on. This holds only while each of the
// three id runs is numbered without gaps in slot order.
constexpr auto kCustomMedia = [] {
  std::array<CustomMediaRow, 17> rows{};
  for (uint16_t n = 1; n <= 16; ++n) {
    // Arithmetic on a uint16_t yields an int, and brace initialisation refuses to narrow a
    // non-constant int, hence the casts.
    rows[n - 1] = {n, static_cast<uint16_t>(13707 + n),
                   static_cast<uint16_t>(ItemId::wdmCustomMedia1Quot - 1 + n),
                   static_cast<uint16_t>(ItemId::wdmCustomMedia1Name - 1 + n),
                   static_cast<uint16_t>(ItemId::wdmMedia1NameCharSet - 1 + n)};
  }
  return rows;  // row 16 stays zero: the end row
}();

// The id in the first column is unique, but the dot values are not: 600 by 600 stands under 3, 17,
// 18, 19, 36 and 20. A search by dots that stops at the first hit therefore gives id 3. The end
// row is the one with id 0.
constexpr ResolutionEntry kResolutions[] = {
    {6, 200, 200},  {1, 300, 300},   {2, 400, 400},  {3, 600, 600},  {4, 1200, 1200},
    {5, 2400, 2400}, {17, 600, 600}, {18, 600, 600}, {19, 600, 600}, {33, 150, 150},
    {34, 300, 300}, {35, 300, 300},  {36, 600, 600}, {37, 1200, 1200}, {20, 600, 600},
    {0, 0, 0}};

// Id 0 is a real row, so the end is marked by the null code. Rows are not in id order (15 comes
// last), so an id must not be used as an index. The two 0x04 rows differ only in the third column,
// 2 for cs and 1 for ct. Codes must be two lower-case letters, since TabFindLanguageByCode lowers
// only its argument.
constexpr LanguageRow kLanguages[] = {
    {0, 0x11, 0, 9, u"jp"},  {1, 0x09, 0, 1, u"us"},  {2, 0x05, 0, 1, u"cz"},
    {3, 0x06, 0, 1, u"dn"},  {4, 0x07, 0, 1, u"gm"},  {5, 0x0A, 0, 1, u"sp"},
    {6, 0x0C, 0, 1, u"fr"},  {7, 0x10, 0, 1, u"it"},  {8, 0x0E, 0, 1, u"hn"},
    {9, 0x13, 0, 1, u"dt"},  {10, 0x14, 0, 1, u"nw"}, {11, 0x15, 0, 1, u"pl"},
    {12, 0x16, 0, 1, u"pr"}, {13, 0x0B, 0, 1, u"fn"}, {14, 0x1D, 0, 1, u"sw"},
    {16, 0x04, 2, 9, u"cs"}, {17, 0x04, 1, 9, u"ct"}, {18, 0x12, 0, 9, u"kr"},
    {15, 0x19, 0, 9, u"ru"}, {0, 0, 0, 0, nullptr}};

// ---- Item id groups.
constexpr int32_t kGroup0[] = {ItemId::dmDeviceName, ItemId::dmYResolution, ItemId::dmFormName};
constexpr int32_t kGroup1[] = {ItemId::dmSpecVersion, ItemId::dmDriverVersion, ItemId::dmTTOption,
                               ItemId::dmCollate, ItemId::dmLogPixels, ItemId::dmBitsPerPel};
constexpr int32_t kGroup2[] = {ItemId::zdmFontTableNum, ItemId::zdmFontTable,
                               ItemId::zdmDeviceFontNum, ItemId::zdmDeviceFont,
                               ItemId::zdmOptionFontNum, ItemId::zdmOptionFont};
// Serves as both group 3 and group 4 in kIdGroups, which is why there is no kGroup4; an edit here
// changes both.
constexpr int32_t kGroup3[] = {ItemId::dmDeviceName, ItemId::dmSpecVersion, ItemId::dmDriverVersion,
                               ItemId::dmSize, ItemId::dmDriverExtra};
// Repeats the six font ids of kGroup2. Groups may overlap, because a look-up searches one group at
// a time.
constexpr int32_t kGroup5[] = {ItemId::zdmServerLogCode, ItemId::zdmLogCodeUse, ItemId::zdmLogCode,
                               ItemId::zdmFontTableNum, ItemId::zdmFontTable,
                               ItemId::zdmDeviceFontNum, ItemId::zdmDeviceFont,
                               ItemId::zdmOptionFontNum, ItemId::zdmOptionFont,
                               ItemId::zdmInstOptionFontNum, ItemId::zdmInstOptionFont,
                               ItemId::zdmPrnFuncAuthenticationMode,
                               ItemId::zdmPrnFuncAuthenticationSecureMode};
// Lists the ids from First to Last, both included: 10 and 12 would give the three ids 10, 11 and
// 12. Membership follows the numbering, so an id later inserted between the two ends joins the
// group by itself.
template <int32_t First, int32_t Last>
constexpr auto IdRun() {
  std::array<int32_t, Last - First + 1> ids{};
  for (int32_t i = First; i <= Last; ++i) ids[i - First] = i;
  return ids;
}
constexpr auto kGroup6 = IdRun<ItemId::zdmSourceOptionTypeDuplex, ItemId::zdmSourceOptionType31>();
// Joins two runs of 64 ids, which need not be adjacent in the numbering: i = 5 fills elements 5
// and 69. Both runs are taken by number from their first id, so renumbering within them changes
// the group.
constexpr auto kGroup7 = [] {
  std::array<int32_t, 128> ids{};
  for (int32_t i = 0; i < 64; ++i) {
    ids[i] = ItemId::zdmOutputOptionTypeSimple + i;
    ids[64 + i] = ItemId::zdmOutputOption3TypeFoldingUnit + i;
  }
  return ids;
}();
// Takes in whatever is numbered between the two ends, not just the ids whose names begin like
// them.
constexpr auto kGroup8 = IdRun<ItemId::zdmTrayField0, ItemId::zdmTrayOrient31>();
// Groups 9 to 12 are subsets of the first two groups: 9 and 10 hold ids of kGroup1, 11 and 12 hold
// ids of kGroup0. A change to one of these ids usually concerns both places.
constexpr int32_t kGroup9[] = {ItemId::dmTTOption, ItemId::dmCollate};
constexpr int32_t kGroup10[] = {ItemId::dmLogPixels, ItemId::dmBitsPerPel};
constexpr int32_t kGroup11[] = {ItemId::dmYResolution};
constexpr int32_t kGroup12[] = {ItemId::dmFormName};
// Takes the list by reference so that std::size still sees its length, for plain arrays and
// std::array alike. Only the address is kept, so the list must have static storage.
template <typename T>
constexpr ItemIdGroup Group(const T& ids) {
  return {-1, static_cast<int32_t>(std::size(ids)), std::data(ids)};
}
// The position in this table is the group number callers pass in, so new groups go just before the
// end row and existing ones must not move.
constexpr ItemIdGroup kIdGroups[] = {
    Group(kGroup0), Group(kGroup1), Group(kGroup2), Group(kGroup3), Group(kGroup3),
    Group(kGroup5), Group(kGroup6), Group(kGroup7), Group(kGroup8), Group(kGroup9),
    Group(kGroup10), Group(kGroup11), Group(kGroup12), {-1, 0, nullptr}};
constexpr int kIdGroupCount = static_cast<int>(std::size(kIdGroups));
// Thirteen groups and the end row. A row added or dropped by mistake stops the build here rather
// than shifting the valid index range unnoticed.
static_assert(kIdGroupCount == 14);

// Maps only A to Z, by adding 32 (J, 74, becomes j, 106), so the result does not depend on the
// locale.
WCHAR LowerAscii(WCHAR c) { return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c + 32) : c; }

}  // namespace

// Walks the rows until item id 0, so asking for id 0 gives null. Null means the item has no list
// at all, which is different from a list that lacks a value.
const ValidValueEntry* ItemFindValidValues(uint16_t itemId) {
  for (const ValidValueEntry* row = TabGetValidValues(); row->itemId != 0; ++row) {
    if (static_cast<uint16_t>(row->itemId) == itemId) return row;
  }
  return nullptr;
}

// Accepts null so that the result of ItemFindValidValues can be passed in unchecked; a row with a
// count of 0 also gives FALSE.
BOOL ItemListHasValue(const ValidValueEntry* row, int32_t value) {
  if (row == nullptr) return FALSE;
  for (int32_t i = 0; i < row->count; ++i) {
    if (row->values[i] == value) return TRUE;
  }
  return FALSE;
}

// An item without a row gets FALSE for every value, not TRUE. A caller that wants to treat such
// items as unrestricted has to test ItemFindValidValues first.
BOOL ItemIsValidValue(uint16_t itemId, int32_t value) {
  return ItemListHasValue(ItemFindValidValues(itemId), value);
}

// These getters return static tables that the caller must not free; each ends with a row whose two
// fields are both zero.
const PrinterCodeRow* TabGetTrayFieldCodes() { return kTrayFieldCodes; }
const PrinterCodeRow* TabGetTrayOrientCodes() { return kTrayOrientCodes; }
const PrinterCodeRow* TabGetTrayPaperCodes() { return kTrayPaperCodes; }
const PrinterCodeRow* TabGetTrayMediaCodes() { return kTrayMediaCodes; }
const PrinterCodeRow* TabGetTrayLockCodes() { return kTrayLockCodes; }
const PrinterCodeRow* TabGetTraySourceCodes() { return kTraySourceCodes; }
const PrinterCodeRow* TabGetPaperCodes() { return kPaperCodes; }
const PrinterCodeRow* TabGetPaperCodesRotated() { return kPaperCodesRotated; }
const PrinterCodeRow* TabGetMediaCodes() { return kMediaCodes; }
// Searching an override table finds nothing, as its first row is already the end row. The caller
// has to make the fallback to the main table itself; TabFindPrinterCode does not do it.
const PrinterCodeRow* TabGetTrayFieldCodesOverride() { return kNoOverride; }
const PrinterCodeRow* TabGetTrayOrientCodesOverride() { return kNoOverride; }
const PrinterCodeRow* TabGetTrayPaperCodesOverride() { return kNoOverride; }
const PrinterCodeRow* TabGetTrayMediaCodesOverride() { return kNoOverride; }
const PrinterCodeRow* TabGetTrayLockCodesOverride() { return kNoOverride; }
const PrinterCodeRow* TabGetTraySourceCodesOverride() { return kNoOverride; }

// Returns the first row with the code. Code 12 in kTrayFieldCodes passes 3 and 4 and stops at the
// third row, zdmTrayField1. Code 0 finds {2048, 0} in the paper and media tables but null in the
// tray tables, where only the end row has it.
const PrinterCodeRow* TabFindPrinterCode(const PrinterCodeRow* table, int32_t code) {
  if (table == nullptr) return nullptr;
  // The paper and media tables open with the real row {2048, 0}, so the end
  // row is recognised by both fields being zero, not by the code alone.
  for (const PrinterCodeRow* row = table; row->value != 0 || row->code != 0; ++row) {
    if (row->code == code) return row;
  }
  return nullptr;
}

const OptionCodeRow* TabGetOptionCodeMap() { return kOptionCodeMap; }

BOOL TabIsListedOptionCode(int32_t code) {
  for (int32_t c : kListedOptionCodes) {
    if (c == code) return TRUE;
  }
  return FALSE;
}

const FinisherTrayRow* TabGetFinisherTrays() { return kFinisherTrays; }

// The installed test comes in as a function with an opaque argument, so the search itself needs no
// context. The result is never null: when nothing is installed, or no function is given, it is the
// end row with option -1 and both trays 0, and callers should check for that.
const FinisherTrayRow* TabFindFinisherTraysWith(uint32_t (*isInstalled)(void* arg, uint16_t itemId),
                                                void* arg) {
  const FinisherTrayRow* row = kFinisherTrays;
  for (; row->optionItem != -1; ++row) {
    if (isInstalled != nullptr && isInstalled(arg, static_cast<uint16_t>(row->optionItem)) != 0) {
      return row;
    }
  }
  return row;
}

// A space as flag looks at trayB, anything else at trayA: value 5 is found with a space (row
// 10049) but not with another flag. It covers the whole table, whether or not the option is
// installed.
BOOL TabIsFinisherTray(int32_t value, char flag) {
  for (const FinisherTrayRow* row = kFinisherTrays; row->optionItem != -1; ++row) {
    const uint16_t tray = flag == ' ' ? row->trayB : row->trayA;
    // The marker is ruled out first, so passing kFinisherTrayNone as the value does not match rows
    // that lack a first tray.
    if (tray != kFinisherTrayNone && tray == value) return TRUE;
  }
  return FALSE;
}

const NupRow* TabGetNupTable(int* count) {
  if (count != nullptr) *count = static_cast<int>(std::size(kNupTable));
  return kNupTable;
}

const SizeLimitRow* TabGetSizeLimits() { return kSizeLimits; }
const ModelSizeLimitRow* TabGetModelSizeLimits() { return kModelSizeLimits; }
const int32_t* TabGetStandardSizeLists() { return kStandardSizeLists; }

// Standard papers 9 and 1 use the first list, all others the second. With both lists empty the
// answer is FALSE for every paper: the walk meets a zero at once either way.
BOOL TabIsInStandardSizeListFor(int32_t standardPaper, int32_t paper) {
  const int32_t* p = kStandardSizeLists;
  if (standardPaper != 9 && standardPaper != 1) {
    while (*p != kStandardListSeparator) ++p;  // skip to the second list
    // Steps over the separator itself; otherwise the loop below would stop on it before reading
    // the second list.
    ++p;
  }
  for (; *p != 0 && *p != kStandardListSeparator; ++p) {
    if (*p == paper) return TRUE;
  }
  return FALSE;
}

const ItemControlMapRow* TabGetItemControlMap() { return kItemControlMap; }
int TabGetItemControlMapCount() { return static_cast<int>(std::size(kItemControlMap)); }

// Null is an ordinary result, meaning that the item has no control in the map.
const ItemControlMapRow* ItemFindPageControl(uint16_t itemId) {
  for (const ItemControlMapRow& r : kItemControlMap) {
    if (r.itemId == itemId) return &r;
  }
  return nullptr;
}

const CustomMediaRow* TabGetCustomMediaItems() { return kCustomMedia.data(); }

// Returns 0 both for code 0 and for an unknown code. Code 0 marks the end row, so it can never
// name an item.
uint16_t TabFindLockCodeItem(uint16_t code) {
  if (code == 0) return 0;
  for (const LockCodeRow* row = TabGetLockCodeItems(); row->code != 0; ++row) {
    if (row->code == code) return row->itemId;
  }
  return 0;
}

const ResolutionEntry* TabGetResolutions() { return kResolutions; }
const LanguageRow* TabGetLanguages() { return kLanguages; }

// Matches exactly two letters in either case: JP finds the jp row, while jpn, a single letter and
// an empty string give null.
const LanguageRow* TabFindLanguageByCode(const WCHAR* code) {
  if (code == nullptr) return nullptr;
  for (const LanguageRow* row = kLanguages; row->code != nullptr; ++row) {
    // The order of the tests keeps reads inside the string: an empty one fails on the first letter
    // before code[1] is read, and a one-letter one fails on the second before code[2] is read.
    if (LowerAscii(code[0]) == row->code[0] && code[0] != 0 &&
        LowerAscii(code[1]) == row->code[1] && code[1] != 0 && code[2] == 0) {
      return row;
    }
  }
  return nullptr;
}

BOOL ItemKeepsEmptyString(uint16_t itemId) { return itemId == ItemId::zdmCopyProtectChar || itemId == ItemId::wdmAuthenticationUserName; }

// Works by exclusion, so a new page counts as a settings dialog until its id is added here.
BOOL TabIsSettingsDialog(uint16_t pageId) { return pageId != 1020 && pageId != 1025; }

// The count of 14 includes the end row, whose id pointer is null and whose own count is 0; a loop
// over the ids of each group simply does nothing there.
const ItemIdGroup* TabGetIdGroups(int* count) {
  if (count != nullptr) *count = kIdGroupCount;
  return kIdGroups;
}

// Valid indexes are 0 to 12. Index 13 is the end row and gives null like other indexes out of
// range.
const ItemIdGroup* ItemGetIdGroup(int index) {
  if (index < 0 || index >= kIdGroupCount - 1) return nullptr;
  return &kIdGroups[index];
}

// A wrong index gives FALSE, the same as an id that is not in the group. For example, group 4 with
// dmSize gives TRUE through kGroup3.
BOOL ItemIsInIdGroup(int index, int32_t itemId) {
  const ItemIdGroup* group = ItemGetIdGroup(index);
  if (group == nullptr) return FALSE;
  for (int32_t i = 0; i < group->count; ++i) {
    if (group->ids[i] == itemId) return TRUE;
  }
  return FALSE;
}

// ---- Context forms of the look-ups.

const FinisherTrayRow* TabFindFinisherTrays(DriverContext* ctx) {
  // The lambda captures nothing, since only then does it convert to a plain function pointer; the
  // context travels through arg instead. An option counts as installed when its stored value is
  // not 0.
  return TabFindFinisherTraysWith(
      [](void* arg, uint16_t item) -> uint32_t {
        return ItemGetById(static_cast<DriverContext*>(arg), item) != 0 ? 1 : 0;
      },
      ctx);
}

// The context only decides which of the two lists is searched, through the standard paper picked
// for it.
BOOL TabIsInStandardSizeList(DriverContext* ctx, int32_t paper) {
  return TabIsInStandardSizeListFor(ItemPickStandardPaper(ctx), paper);
}

// ---- Pictures.

namespace {
// The N-up preview's two pictures (tools/gen/gen_pictures.py, 64 pixels
// square) are drawn where they stand; the pointer finds them over the
// sheet they show and its left margin (50 by 60 pixels), not over the empty
// right and bottom edges of the control.
constexpr uint16_t kNupOff = 6530;  // IDB_NUP_OFF
constexpr uint16_t kNupOn = 6531;   // IDB_NUP_ON
// The density dialog's three objects (32 pixels square each) stand side by
// side, each in its own cell, so that each shows at its own saving level.
constexpr uint16_t kDensityText = 6982;   // IDB_DENSITY_TEXT
constexpr uint16_t kDensityLine = 7668;   // IDB_DENSITY_LINE
constexpr uint16_t kDensityImage = 6990;  // IDB_DENSITY_IMAGE
// The density cells are as wide as their step, at 0, 32 and 64, so they touch without overlapping;
// a change of picture size has to move the later cells as well.
constexpr PictureLayoutRow kPictureLayouts[] = {{kNupOff, 0, 0, 0, 0, 50, 60, 0, 0},
                                                {kNupOn, 0, 0, 0, 0, 50, 60, 0, 0},
                                                {kDensityText, 0, 0, 0, 0, 32, 32, 0, 0},
                                                {kDensityLine, 0, 32, 0, 0, 32, 32, 0, 0},
                                                {kDensityImage, 0, 64, 0, 0, 32, 32, 0, 0},
                                                {0, 0, 0, 0, 0, 0, 0, 0, 0}};
// The trays of the model's printer picture (the body and the finisher
// layers of tools/gen/gen_pictures.py, drawn at the picture control's top
// left corner), in the picture's pixels. The values are the shown values of
// the paper-source and output-tray items that a click selects.
constexpr uint16_t kSourceTray1 = 17001;  // IDS_SOURCE_TRAY1
// The numbers do not follow the tray order (tray 2 is 17003, tray 3 is 17002), so a value cannot
// be worked out from the tray number.
constexpr uint16_t kSourceTray2 = 17003;  // IDS_SOURCE_TRAY2
constexpr uint16_t kSourceTray3 = 17002;  // IDS_SOURCE_TRAY3
constexpr uint16_t kOutputStandard = 3970;  // ZDMOUTTRAY_STANDARD
constexpr uint16_t kOutputFinisher = 3973;  // ZDMOUTTRAY_FINISHER
// Each area is 8 pixels high with a gap of 2 before the next (32 to 40, then 42 to 50), so a point
// at height 41 belongs to no tray. The areas must follow the drawn picture if it changes.
constexpr PictureHitArea kSourceHitAreas[] = {
    {0, {24, 32, 68, 40}, 0, kSourceTray1, 0, 0, nullptr},
    {0, {24, 42, 68, 50}, 0, kSourceTray2, 0, 0, nullptr},
    {0, {24, 52, 68, 60}, 0, kSourceTray3, 0, 0, nullptr},
    {0, {0, 0, 0, 0}, 0, 0, 0, 0, nullptr}};
// The finisher's tray is drawn, and so counts, only while a finisher kit is
// installed (either of the two kits the picture's rule names).
constexpr PictureHitArea kOutputHitAreas[] = {
    {0, {24, 18, 68, 28}, 0, kOutputStandard, 0, 0, nullptr},
    {0, {74, 28, 90, 34}, ItemId::zdmOutputOptionTypeFinKD, kOutputFinisher, 0, 0, nullptr},
    {0, {74, 28, 90, 34}, ItemId::zdmOutputOptionTypeFinKF, kOutputFinisher, 0, 0, nullptr},
    {0, {0, 0, 0, 0}, 0, 0, 0, 0, nullptr}};
}  // namespace

const PictureLayoutRow* TabGetPictureLayouts() { return kPictureLayouts; }
// The argument is ignored here and in the output version below, so every caller gets the same
// areas.
const PictureHitArea* TabGetSourceHitAreas(int) { return kSourceHitAreas; }
const PictureHitArea* TabGetOutputHitAreas(int) { return kOutputHitAreas; }
