// The capability answers that follow one rule per family: whether a
// function is offered or defined, the values a feature offers now (the
// values that survive a trial, or the options the rules leave enabled),
// their names, and the ranges of numeric features. A handler changes no
// setting; the trials put every setting back themselves.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "api/api_helpers.h"
#include "api/sts_status.h"
#include "datafile/image_format.h"
#include "devmode/caps_lists.h"
#include "devmode/caps_values.h"
#include "rules/image_query_ctx.h"
#include "rules/rule_eval.h"
#include "settings/context.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/dm_resolution.h"
#include "settings/item_table.h"
#include "settings/res_strings.h"
#include "settings/snapshots.h"
#include "storage/user_lists.h"
#include "win/nls.h"

namespace {

// The resource string of a value that has no name.
constexpr UINT kMissingNameString = 204;
constexpr int kScratchChars = 1025;

bool IsDefined(DriverContext* ctx, WORD item) {
  const DWORD ui = ctx && ctx->image ? ImgGetUiRecord(item, ctx) : 0;
  return ui && !(ImgRec<UiRecord>(ctx->image, ui).type & kUiTypeUnknown);
}

bool IsOffered(DriverContext* ctx, WORD item, bool notCautioned) {
  if (!IsDefined(ctx, item)) return false;
  const DWORD ui = ApiGetUiRecordForItem(ctx, item);
  if (!ui || RuleIsValueDisabled(ui, 0, ctx) == 1) return false;
  return !notCautioned || RuleIsValueCautioned(ui, 0, ctx) != 1;
}

// The item's values that survive a trial (a value list); the output tray
// list starts with 0 and names real trays only when there are two or more.
int32_t ListValues(DriverContext* ctx, void* buffer, WORD item) {
  DWORD count = 0;
  const int first = CapsGetAvailableValues(ctx, item, 0, nullptr, &count);
  if (first == kCapsValuesNoMemory) return -1;
  const bool tray = item == ItemId::zdmOutputTrayID;
  if (first != kCapsValuesMore || count == 0) return 0;
  std::vector<LONG> values(count);
  DWORD got = count;
  if (CapsGetAvailableValues(ctx, item, count, values.data(), &got) != kCapsValuesDone) return -1;
  values.resize(got);
  if (!tray) {
    if (buffer) memcpy(buffer, values.data(), values.size() * sizeof(LONG));
    return static_cast<int32_t>(values.size());
  }
  std::vector<LONG> list{0};
  for (LONG v : values)
    if (v != 0) list.push_back(v);
  if (list.size() <= 2) list.resize(1);
  if (buffer) memcpy(buffer, list.data(), list.size() * sizeof(LONG));
  return static_cast<int32_t>(list.size());
}

// The API codes of the item's pick-one options, all or those the rules
// leave enabled, widened to 32 bits.
int32_t ListCodes(DriverContext* ctx, void* buffer, WORD item, bool all) {
  const LONG n = CapsGetOptionCodes(ctx, nullptr, item, kUiPickOne, all ? TRUE : FALSE);
  if (n <= 0) return -1;
  std::vector<uint16_t> codes(static_cast<size_t>(n));
  const LONG got = CapsGetOptionCodes(ctx, codes.data(), item, kUiPickOne, all ? TRUE : FALSE);
  if (got != n) return -1;
  if (buffer)
    for (LONG i = 0; i < n; ++i) {
      const int32_t v = codes[static_cast<size_t>(i)];
      memcpy(static_cast<BYTE*>(buffer) + i * 4, &v, 4);
    }
  return n;
}

bool ToAnsi(const WCHAR* wide, BYTE* slot, int width) {
  memset(slot, 0, static_cast<size_t>(width));
  if (!wide[0]) return true;
  return WideCharToMultiByte(CP_ACP, 0, wide, -1, reinterpret_cast<char*>(slot), width, nullptr, nullptr) > 0;
}

// Every option's name of a pick-one feature: the resource string of its
// value id, chars wide characters each.
int32_t AllOptionNames(DriverContext* ctx, WORD item, std::vector<WCHAR>* names, int chars) {
  const DWORD ui = ctx && ctx->image ? ImgGetUiRecord(item, ctx) : 0;
  if (!ui) return -1;
  const UiRecord r = ImgRec<UiRecord>(ctx->image, ui);
  if ((r.type & kUiKindMask & 0xFF) != kUiPickOne) return -1;
  int32_t n = 0;
  DWORD off = r.options;
  for (DWORD guard = ImgMaxListSteps(ctx->image); off && guard; --guard) {
    const OptionNode o = ImgRec<OptionNode>(ctx->image, off);
    names->resize(static_cast<size_t>(n + 1) * static_cast<size_t>(chars), 0);
    ResLoadString(ctx, o.valueId, names->data() + static_cast<size_t>(n) * static_cast<size_t>(chars), chars, 0);
    ++n;
    off = o.next;
  }
  return n > 0 ? n : -1;
}

enum class Pair { kTrays, kPapers, kPickOne };

// The names of the item's available values, width bytes a slot: each
// value takes the name of the first code equal to it; a value no code
// matches takes the missing-name text.
int32_t ListNames(DriverContext* ctx, void* buffer, WORD item, int width, Pair pair) {
  const int32_t count = ListValues(ctx, nullptr, item);
  if (count <= 0) return -1;
  if (!buffer) return count;
  std::vector<LONG> values(static_cast<size_t>(count));
  if (ListValues(ctx, values.data(), item) != count) return -1;
  std::vector<int32_t> codes;
  std::vector<WCHAR> names;
  int chars = width;
  if (pair == Pair::kTrays) {
    chars = kCapsBinNameChars;
    const LONG n = CapsGetBins(ctx, nullptr);
    if (n <= 0) return -1;
    std::vector<uint16_t> raw(static_cast<size_t>(n));
    CapsGetBins(ctx, raw.data());
    codes.assign(raw.begin(), raw.end());
    names.assign(static_cast<size_t>(n) * kCapsBinNameChars, 0);
    if (CapsGetBinNames(ctx, names.data(), kCapsBinNameChars) != n) return -1;
  } else if (pair == Pair::kPapers) {
    chars = kCapsPaperNameChars;
    const LONG n = CapsGetPapers(ctx, nullptr, item);
    if (n <= 0) return -1;
    std::vector<uint16_t> raw(static_cast<size_t>(n));
    CapsGetPapers(ctx, raw.data(), item);
    codes.assign(raw.begin(), raw.end());
    names.assign(static_cast<size_t>(n) * kCapsPaperNameChars, 0);
    if (CapsGetPaperNames(ctx, names.data(), kCapsPaperNameChars, item) != n) return -1;
  } else {
    const int32_t n = ListCodes(ctx, nullptr, item, true);
    if (n <= 0) return -1;
    codes.resize(static_cast<size_t>(n));
    ListCodes(ctx, codes.data(), item, true);
    if (AllOptionNames(ctx, item, &names, width) != n) return -1;
  }
  std::vector<WCHAR> missing(kScratchChars, 0);
  ResLoadString(ctx, kMissingNameString, missing.data(), kScratchChars, 0);
  std::vector<WCHAR> one(static_cast<size_t>(chars) + 1, 0);
  int32_t result = count;
  for (int32_t i = 0; i < count; ++i) {
    const WCHAR* name = missing.data();
    for (size_t c = 0; c < codes.size(); ++c)
      if (codes[c] == values[static_cast<size_t>(i)]) {
        memcpy(one.data(), names.data() + c * static_cast<size_t>(chars), sizeof(WCHAR) * static_cast<size_t>(chars));
        one[static_cast<size_t>(chars)] = 0;
        name = one.data();
        break;
      }
    if (!ToAnsi(name, static_cast<BYTE*>(buffer) + static_cast<size_t>(i) * static_cast<size_t>(width), width))
      result = -1;
  }
  return result;
}

// Caps 11: the names of caps 10's papers, in the same order.
int32_t PaperNames(DriverContext* ctx, void* buffer) {
  const LONG n = CapsGetPaperNames(ctx, nullptr, kCapsPaperNameChars, ItemId::dmPaperSize);
  if (n <= 0 || !buffer) return n;
  std::vector<WCHAR> names(static_cast<size_t>(n) * kCapsPaperNameChars + 1, 0);
  if (CapsGetPaperNames(ctx, names.data(), kCapsPaperNameChars, ItemId::dmPaperSize) != n) return -1;
  std::vector<WCHAR> one(kCapsPaperNameChars + 1, 0);
  for (LONG i = 0; i < n; ++i) {
    memcpy(one.data(), names.data() + i * kCapsPaperNameChars, sizeof(WCHAR) * kCapsPaperNameChars);
    if (!ToAnsi(one.data(), static_cast<BYTE*>(buffer) + i * 64, 64)) return -1;
  }
  return n;
}

int32_t Papers(DriverContext* ctx, void* buffer) {
  const LONG n = CapsGetPapers(ctx, nullptr, ItemId::dmPaperSize);
  if (n <= 0 || !buffer) return n;
  std::vector<uint16_t> raw(static_cast<size_t>(n));
  CapsGetPapers(ctx, raw.data(), ItemId::dmPaperSize);
  for (LONG i = 0; i < n; ++i) {
    const int32_t v = raw[static_cast<size_t>(i)];
    memcpy(static_cast<BYTE*>(buffer) + i * 4, &v, 4);
  }
  return n;
}

// Caps 54: the resolution ids of the resolutions the rules leave offered
// (the model's default one when none is), in option order, each once.
int32_t ResolutionIds(DriverContext* ctx, void* buffer) {
  const LONG n = CapsEnumResolutions(ctx, nullptr);
  if (n <= 0) return -1;
  std::vector<LONG> pairs(static_cast<size_t>(n) * 2);
  if (CapsEnumResolutions(ctx, pairs.data()) != n) return -1;
  std::vector<int32_t> ids;
  for (LONG i = 0; i < n; ++i) {
    const WORD id = DmResolutionIdOfDpi(static_cast<WORD>(pairs[2 * static_cast<size_t>(i)]),
                                        static_cast<WORD>(pairs[2 * static_cast<size_t>(i) + 1]));
    if (id && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  if (ids.empty()) return -1;
  if (buffer) memcpy(buffer, ids.data(), ids.size() * sizeof(int32_t));
  return static_cast<int32_t>(ids.size());
}

// Display texts of values whose value id is a control id: value id, then
// the resource string that names it.
struct ValueText {
  WORD valueId;
  WORD stringId;
};
constexpr ValueText kValueTexts[] = {
    {2284, 261},   {2285, 262},   {2286, 263},   {2431, 1012},  {2435, 1013},  {2436, 1014},  {2447, 1018},
    {2448, 1019},  {2747, 1130},  {2746, 1131},  {2745, 1132},  {2856, 1143},  {2857, 1144},  {2122, 60401},
    {2126, 60402}, {2127, 60403}, {2128, 60404}, {2481, 491},   {2565, 60405}, {2883, 13014}, {2131, 60407},
    {2132, 60405}, {2026, 13479}, {2027, 13480}, {2701, 13463}, {2702, 13464}, {2514, 13467}, {2515, 13468},
    {3087, 13469}, {3088, 13470}, {2669, 92},    {2670, 13471}, {2671, 13472}, {2672, 92},    {2673, 13471},
    {2674, 13473}, {2184, 13474}, {2186, 13475}, {2185, 13476}, {2840, 13463}, {2841, 13464}, {3053, 13477},
    {3055, 13478}, {3197, 13537}, {3169, 13493}, {3170, 13494}, {3171, 13495}, {2001, 13376}, {3217, 13644},
    {3218, 13645}, {3219, 13646}, {3220, 13647}, {3221, 13648}, {3222, 13649}, {3224, 13650}, {3226, 13651},
    {3228, 13652},
};
static_assert(std::size(kValueTexts) == 57, "one row per value named by a control id");

// The display texts of the item's enabled codes, 64 bytes a slot, through
// the item's value map. byValueId: the first map row of the code names it by
// the resource string of its shown value id; otherwise every row of the
// code whose shown value id has a row above names it by that row's string,
// the last one winning. A code without such a row leaves its slot as the
// caller gave it.
int32_t ValueTexts(DriverContext* ctx, void* buffer, WORD item, bool byValueId) {
  constexpr int kWidth = 64;
  const int32_t n = ListCodes(ctx, nullptr, item, false);
  if (n < 0 || !buffer) return n;
  std::vector<int32_t> codes(static_cast<size_t>(n));
  if (ListCodes(ctx, codes.data(), item, false) != n) return -1;
  const ItemRecord* rec = ItemFindById(ctx, item);
  const ValueMapRow* map = rec && rec->extra ? rec->extra->valueMap : nullptr;
  std::vector<WCHAR> text(kWidth + 1, 0);
  int32_t result = n;
  for (int32_t i = 0; i < n && map; ++i) {
    BYTE* slot = static_cast<BYTE*>(buffer) + static_cast<size_t>(i) * kWidth;
    for (const ValueMapRow* row = map; row->shown != kValueMapEnd; ++row) {
      if (row->stored != codes[static_cast<size_t>(i)]) continue;
      UINT stringId = row->shown;
      if (!byValueId) {
        const ValueText* t = std::find_if(std::begin(kValueTexts), std::end(kValueTexts),
                                          [&](const ValueText& v) { return v.valueId == row->shown; });
        if (t == std::end(kValueTexts)) continue;
        stringId = t->stringId;
      }
      std::fill(text.begin(), text.end(), 0);
      ResLoadString(ctx, stringId, text.data(), kWidth, 0);
      if (!ToAnsi(text.data(), slot, kWidth)) result = -1;
      if (byValueId) break;
    }
  }
  return result;
}

// The numeric value block of an item's feature, or null.
bool NumericOf(DriverContext* ctx, WORD item, NumericBlock* out) {
  const DWORD ui = ctx && ctx->image ? ImgGetUiRecord(item, ctx) : 0;
  if (!ui) return false;
  const UiRecord r = ImgRec<UiRecord>(ctx->image, ui);
  if ((r.type & kUiKindMask) != kUiNumeric || !r.options) return false;
  *out = ImgRec<NumericBlock>(ctx->image, r.options);
  return true;
}

// A length range in tenths of a millimetre (the block holds 1/1200 inch).
int32_t LengthRange(DriverContext* ctx, WORD item, bool maximum) {
  NumericBlock n{};
  if (!NumericOf(ctx, item, &n)) return -1;
  const LONG dots = maximum ? n.maximum : n.minimum;
  const DWORD units = GeoDotsToUnits(1, static_cast<DWORD>(dots < 0 ? -dots : dots), 1200);
  return dots < 0 ? -static_cast<int32_t>(units) : static_cast<int32_t>(units);
}

int32_t RawRange(DriverContext* ctx, WORD item, bool maximum) {
  NumericBlock n{};
  if (!NumericOf(ctx, item, &n)) return 0xFFFF;
  return static_cast<int32_t>(static_cast<uint16_t>((maximum ? n.maximum : n.minimum) & 0xFFFF));
}

struct ItemCaps {
  uint32_t caps;
  WORD item;
};

// Scalars: 1 when the item is offered (its feature exists and the rules do
// not disable it), else 0.
constexpr ItemCaps kOffered[] = {
    {31, ItemId::zdmFuncSelectWaterMark}, {43, ItemId::zdmExtOutputOrderly},
    {52, ItemId::zdmActionStored},        {53, ItemId::zdmActionOverlay},
    {78, ItemId::wdmWMFuncSelectOrder},   {79, ItemId::zdmHFFuncSelectOrder},
    {84, ItemId::zdmFuncSelectCopyProtect}, {87, ItemId::zdmPreviewPrint},
    {88, ItemId::zdmExtOutput2OrientationManualTray}, {94, ItemId::zdmExtOutputIndexRotation},
    {96, ItemId::zdmFuncSelectBack},      {97, ItemId::zdmFuncSelectReverseCover},
    {99, ItemId::zdmFuncSelectChapter},   {101, ItemId::zdmNupLayout},
    {102, ItemId::zdmBookLayout},         {108, ItemId::zdmFunc2SelectEdgeCorner},
    {111, ItemId::zdmFuncSelectCrops},    {112, ItemId::zdmCreepMarginInside},
    {117, ItemId::zdmExtOutput2PaperFace}, {119, ItemId::zdmExtOutput2NearStandard},
    {120, ItemId::zdmPrnFuncReduceFont},  {121, ItemId::zdmActionPause},
    {122, ItemId::zdmActionSave},         {123, ItemId::zdmActionPrintAndSave},
};
// The same, and the caution judge must not flag it either.
constexpr ItemCaps kOfferedNotCautioned[] = {
    {80, ItemId::zdmFunc2SelectJobComplete}, {81, ItemId::zdmFunc2SelectJobErr},
};
// Scalars: 1 when the item has a feature of a known type.
constexpr ItemCaps kDefined[] = {
    {42, ItemId::zdmExtOutputDirection}, {44, ItemId::zdmExtOutputWhitePaper},
    {46, ItemId::zdmUserID},             {48, ItemId::zdmExtOutputPaperRotation},
    {55, ItemId::zdmPlaneUseCMYKCyan},   {60, ItemId::zdmAdjustMode},
    {62, ItemId::zdmBrightness},         {63, ItemId::zdmContrast},
    {64, ItemId::zdmSaturation},         {65, ItemId::zdmColorBalanceR},
    {69, ItemId::zdmExtOutput2A4Fit},    {70, ItemId::zdmQualityFuncColorRevision},
    {71, ItemId::zdmHFFuncSelectDate},   {72, ItemId::zdmExtOutputEMFSpool},
    {73, ItemId::zdmImagePrint},         {257, ItemId::zdmAdjustObject},
    {270, ItemId::zdmUseUserMacro},      {273, ItemId::zdmQualityFuncEcoColor},
    {280, ItemId::zdmExtOutputprinterSide},
};
// Value lists of the values that survive a trial.
constexpr ItemCaps kAvailable[] = {
    {2, ItemId::dmDefaultSource}, {4, ItemId::zdmMediaType}, {6, ItemId::zdmOutputTrayID},
    {15, ItemId::zdmOutPaperSize}, {39, ItemId::zdmSortType}, {40, ItemId::zdmStapleType},
    {41, ItemId::zdmPunchType},
};
// Value lists of the options the rules leave enabled (-1 when the list
// fails).
constexpr ItemCaps kEnabled[] = {
    {47, ItemId::zdmExtPrintArea}, {266, ItemId::zdmPrintMacro}, {268, ItemId::zdmBalanceMacro},
};
// The same behind another capability; 0 when it is closed or the list
// fails.
struct GatedCaps {
  uint32_t caps;
  WORD item;
  uint32_t gate;
};
constexpr GatedCaps kEnabledGated[] = {
    {66, ItemId::zdmStapleType, 40}, {67, ItemId::zdmPunchType, 41},
    {109, ItemId::zdmCornerPosi, 108}, {277, ItemId::zdmICMType, 276},
    {278, ItemId::zdmICMIntent, 276},
};
// Length ranges in tenths of a millimetre.
struct RangeCaps {
  uint32_t caps;
  WORD item;
  bool maximum;
};
constexpr RangeCaps kRanges[] = {
    {26, ItemId::zdmMarginOdd, true},          {27, ItemId::zdmMarginOdd, false},
    {28, ItemId::zdmMarginEven, true},         {29, ItemId::zdmMarginEven, false},
    {35, ItemId::zdmShiftMarginX, true},       {36, ItemId::zdmShiftMarginX, false},
    {37, ItemId::zdmShiftMarginY, true},       {38, ItemId::zdmShiftMarginY, false},
    {113, ItemId::zdmCreepMarginInside, true}, {114, ItemId::zdmCreepMarginInside, false},
    {115, ItemId::zdmCreepMarginOutside, true}, {116, ItemId::zdmCreepMarginOutside, false},
};
// Raw ranges: the low 16 bits of the block's limit, unsigned.
constexpr RangeCaps kRawRanges[] = {
    {258, ItemId::zdmBrightness, true}, {259, ItemId::zdmBrightness, false},
    {260, ItemId::zdmContrast, true},   {261, ItemId::zdmContrast, false},
    {262, ItemId::zdmSaturation, true}, {263, ItemId::zdmSaturation, false},
    {264, ItemId::zdmColorBalanceR, true}, {265, ItemId::zdmColorBalanceR, false},
};

template <typename Row, size_t N>
const Row* FindRow(const Row (&rows)[N], uint32_t caps) {
  for (const Row& r : rows)
    if (r.caps == caps) return &r;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Answers with rules of their own that the status handlers ask.

// Whether a page of the sheets shows a control of the item's feature.
bool ShownOnPage(DriverContext* ctx, WORD page, WORD item) {
  PageRecord* p = CtxFindPageById(ctx, page);
  const DWORD ui = ctx && ctx->image ? ImgGetUiRecord(item, ctx) : 0;
  return p && ui && CtxFindControlByKey(ctx, p, ImgRec<UiRecord>(ctx->image, ui).key);
}

constexpr WORD kQualityPage = 1006;
constexpr WORD kUserOthersPage = 1029;
constexpr WORD kAuthenticationPage = 4019;

// Caps 274: toner save on the quality page (1), only on the user quality
// macro's page (2), or nowhere (0).
int32_t TonerSavePlace(DriverContext* ctx) {
  if (ShownOnPage(ctx, kQualityPage, ItemId::zdmFuncSelectTonerSave)) return 1;
  return ShownOnPage(ctx, kUserOthersPage, ItemId::zdmFuncSelectTonerSave) ? 2 : 0;
}

// Caps 275: the toner-save levels of that page, or the current one alone.
int32_t TonerSaveLevels(DriverContext* ctx, void* buffer) {
  const int32_t place = TonerSavePlace(ctx);
  if (place == 0) return 0;
  if (ShownOnPage(ctx, place == 1 ? kQualityPage : kUserOthersPage, ItemId::zdmTonerSave))
    return ListCodes(ctx, buffer, ItemId::zdmTonerSave, false);
  if (buffer) {
    const int32_t v = static_cast<int32_t>(ItemGetById(ctx, ItemId::zdmTonerSave));
    memcpy(buffer, &v, 4);
  }
  return 1;
}

// Caps 32: the handle's own stamp (256), then each stored stamp's number
// (its zdmWmID + 1), each stamp loaded under a snapshot put back after.
int32_t StampNumbers(DriverContext* ctx, void* buffer) {
  if (!IsOffered(ctx, ItemId::zdmFuncSelectWaterMark, false)) return 0;
  const int count = ListGetStampCount(ctx);
  std::vector<int32_t> numbers{kScratchStamp};
  if (buffer && count > 0) {
    CtxPushSnapshot(ctx);
    for (int n = 0; n < count; ++n) {
      ListLoadStamp(ctx, n);
      numbers.push_back(static_cast<int32_t>(ItemGetById(ctx, ItemId::zdmWmID)) + 1);
    }
    CtxPopSnapshot(ctx, 1);
  }
  if (buffer) memcpy(buffer, numbers.data(), numbers.size() * 4);
  return count + 1;
}

// Caps 85: the preset numbers 1..n.
int32_t PresetNumbers(DriverContext* ctx, void* buffer) {
  const int n = PresetGetCount(ctx);
  if (buffer)
    for (int32_t i = 0; i < n; ++i) {
      const int32_t v = i + 1;
      memcpy(static_cast<BYTE*>(buffer) + 4 * static_cast<size_t>(i), &v, 4);
    }
  return n;
}

// Caps 82: authentication 0 not offered, 1 offered, 2 with the secure mode.
int32_t Authentication(DriverContext* ctx) {
  if (!IsOffered(ctx, ItemId::zdmPrnFuncAuthenticationMode, false)) return 0;
  return CtxFindPageById(ctx, kAuthenticationPage) &&
                 IsOffered(ctx, ItemId::zdmPrnFuncAuthenticationSecureMode, false)
             ? 2
             : 1;
}

// One entry point for every id of this file: the id picks its family.
LONG FamilyHandler(DriverContext* ctx, uint32_t id, void* buffer) {
  if (const ItemCaps* r = FindRow(kOffered, id)) return IsOffered(ctx, r->item, false) ? 1 : 0;
  if (const ItemCaps* r = FindRow(kOfferedNotCautioned, id)) return IsOffered(ctx, r->item, true) ? 1 : 0;
  if (const ItemCaps* r = FindRow(kDefined, id)) return IsDefined(ctx, r->item) ? 1 : 0;
  if (const ItemCaps* r = FindRow(kAvailable, id)) return ListValues(ctx, buffer, r->item);
  if (const ItemCaps* r = FindRow(kEnabled, id)) return ListCodes(ctx, buffer, r->item, false);
  if (const GatedCaps* r = FindRow(kEnabledGated, id)) {
    const int32_t gate = ApiAskCaps(ctx, r->gate, nullptr);
    if (gate == 0 || gate == -1) return 0;
    const int32_t n = ListCodes(ctx, buffer, r->item, false);
    return n < 0 ? 0 : n;
  }
  if (const RangeCaps* r = FindRow(kRanges, id)) return LengthRange(ctx, r->item, r->maximum);
  if (const RangeCaps* r = FindRow(kRawRanges, id)) return RawRange(ctx, r->item, r->maximum);
  switch (id) {
    case 3: return ListNames(ctx, buffer, ItemId::dmDefaultSource, 24, Pair::kTrays);
    case 5: return ListNames(ctx, buffer, ItemId::zdmMediaType, 64, Pair::kPickOne);
    case 127: return ListNames(ctx, buffer, ItemId::zdmMediaType, 260, Pair::kPickOne);
    case 7: return ListNames(ctx, buffer, ItemId::zdmOutputTrayID, 64, Pair::kPickOne);
    case 16: return ListNames(ctx, buffer, ItemId::zdmOutPaperSize, 64, Pair::kPapers);
    case 10: return Papers(ctx, buffer);
    case 54: return ResolutionIds(ctx, buffer);
    case 267: return ValueTexts(ctx, buffer, ItemId::zdmPrintMacro, false);
    case 269: return ValueTexts(ctx, buffer, ItemId::zdmBalanceMacro, false);
    case 279: {
      const int32_t gate = ApiAskCaps(ctx, 276, nullptr);
      if (gate == 0 || gate == -1) return 0;
      const int32_t n = ValueTexts(ctx, buffer, ItemId::zdmICMIntent, true);
      return n < 0 ? 0 : n;
    }
    case 107: {
      const int32_t gate = ApiAskCaps(ctx, 8, nullptr);
      return gate == 0 ? 0 : ListValues(ctx, buffer, ItemId::dmColor);
    }
    case 11: return PaperNames(ctx, buffer);
    case 32: return StampNumbers(ctx, buffer);
    case 82: return Authentication(ctx);
    case 85: return PresetNumbers(ctx, buffer);
    case 274: return TonerSavePlace(ctx);
    case 275: return TonerSaveLevels(ctx, buffer);
    default: return 0;
  }
}

bool IsFamilyId(uint32_t id) {
  return FindRow(kOffered, id) || FindRow(kOfferedNotCautioned, id) || FindRow(kDefined, id) ||
         FindRow(kAvailable, id) || FindRow(kEnabled, id) || FindRow(kEnabledGated, id) || FindRow(kRanges, id) ||
         FindRow(kRawRanges, id) || id == 3 || id == 5 || id == 127 || id == 7 || id == 16 || id == 10 || id == 11 ||
         id == 54 || id == 267 || id == 269 || id == 279 || id == 107 ||
         id == 32 || id == 82 || id == 85 || id == 274 || id == 275;
}

}  // namespace

ApiCapsHandler ApiFindCapsHandler(uint32_t id) { return IsFamilyId(id) ? FamilyHandler : nullptr; }

int32_t ApiAskCaps(DriverContext* ctx, uint32_t id, void* buffer) {
  const ApiCapsHandler h = ApiFindCapsHandler(id);
  return h ? h(ctx, id, buffer) : 0;
}
