// The capability answers: those that follow one rule per family (whether a
// function is offered or defined, the values a feature offers now (the
// values that survive a trial, or the options the rules leave enabled),
// their names, and the ranges of numeric features), and those with rules
// of their own (gated scalars, trial lists, the stored user lists). A
// handler puts back every setting it changes to evaluate a list; the one
// lasting change is the print methods' refresh of the companion flags
// from the registry.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "api/api_helpers.h"
#include "api/sts_status.h"
#include "datafile/image_format.h"
#include "devmode/caps_lists.h"
#include "devmode/caps_values.h"
#include "modules/color_module.h"
#include "rules/image_query_ctx.h"
#include "rules/rule_eval.h"
#include "api/api_frame.h"
#include "rules/dm_repair.h"
#include "settings/build_constants.h"
#include "settings/context.h"
#include "settings/context_services.h"
#include "settings/devmode_layout.h"
#include "settings/env_flags.h"
#include "settings/geo.h"
#include "settings/item_predicates.h"
#include "settings/item_values.h"
#include "settings/sys_memory.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/dm_resolution.h"
#include "settings/item_table.h"
#include "settings/res_strings.h"
#include "settings/snapshots.h"
#include "storage/data_dirs.h"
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
int32_t CodeTexts(DriverContext* ctx, void* buffer, WORD item, const std::vector<int32_t>& codes, bool byValueId);

int32_t ValueTexts(DriverContext* ctx, void* buffer, WORD item, bool byValueId) {
  const int32_t n = ListCodes(ctx, nullptr, item, false);
  if (n < 0 || !buffer) return n;
  std::vector<int32_t> codes(static_cast<size_t>(n));
  if (ListCodes(ctx, codes.data(), item, false) != n) return -1;
  return CodeTexts(ctx, buffer, item, codes, byValueId);
}

// The texts of the given codes of the item, one slot each, as ValueTexts
// names them; -1 when a text does not convert.
int32_t CodeTexts(DriverContext* ctx, void* buffer, WORD item, const std::vector<int32_t>& codes, bool byValueId) {
  constexpr int kWidth = 64;
  const int32_t n = static_cast<int32_t>(codes.size());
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

// Whether a page of the sheets shows a control of the item's feature and
// the rules leave the feature on.
bool ShownOnPage(DriverContext* ctx, WORD page, WORD item) {
  PageRecord* p = CtxFindPageById(ctx, page);
  const DWORD ui = ctx && ctx->image ? ImgGetUiRecord(item, ctx) : 0;
  return p && ui && CtxFindControlByKey(ctx, p, ImgRec<UiRecord>(ctx->image, ui).key) &&
         RuleIsValueDisabled(ui, 0, ctx) != 1;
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

// Caps 82: authentication 0 not offered, 1 offered, 2 with the secure mode
// (which needs the advanced page, not disabled by its own rule).
int32_t Authentication(DriverContext* ctx) {
  if (!IsOffered(ctx, ItemId::zdmPrnFuncAuthenticationMode, false)) return 0;
  const PageRecord* page = CtxFindPageById(ctx, kAuthenticationPage);
  if (!page) return 1;
  const DWORD entry = page->featureKey ? ImgFindExclusive(page->featureKey, ctx) : 0;
  if (entry && RuleEvalDisableJudge(entry, 0, ctx) == 1) return 1;
  return IsOffered(ctx, ItemId::zdmPrnFuncAuthenticationSecureMode, false) ? 2 : 1;
}

// ---------------------------------------------------------------------------
// Scalars with rules of their own.

constexpr WORD kEditPage = 1003;
constexpr WORD kOverlayButton = 2407;
constexpr WORD kStampCharPage = 1022;
constexpr WORD kStampCharTwoPlane = 2878;
constexpr WORD kStampImagePage = 1023;
constexpr WORD kStampImageTwoPlane = 2879;
constexpr DWORD kUsable = 1;
constexpr DWORD kUsableNotCautioned = 3;
constexpr uint16_t kLockFeature = 2;  // the settings lock's build switch

LONG Value(DriverContext* ctx, WORD item) { return static_cast<LONG>(ItemGetById(ctx, item)); }

void PutValues(void* buffer, const std::vector<int32_t>& values) {
  if (buffer && !values.empty()) memcpy(buffer, values.data(), values.size() * sizeof(int32_t));
}

// Appends the enabled codes of a pick-one feature; false when the list
// fails (nothing appended).
bool AppendCodes(DriverContext* ctx, WORD item, std::vector<int32_t>* out) {
  const int32_t n = ListCodes(ctx, nullptr, item, false);
  if (n < 0) return false;
  std::vector<int32_t> codes(static_cast<size_t>(n));
  if (n > 0 && ListCodes(ctx, codes.data(), item, false) != n) return false;
  out->insert(out->end(), codes.begin(), codes.end());
  return true;
}

// Appends the values of the item that survive a trial; false when the list
// fails.
bool AppendAvailable(DriverContext* ctx, WORD item, std::vector<int32_t>* out) {
  const int32_t n = ListValues(ctx, nullptr, item);
  if (n < 0) return false;
  std::vector<int32_t> values(static_cast<size_t>(n));
  if (n > 0 && ListValues(ctx, values.data(), item) != n) return false;
  out->insert(out->end(), values.begin(), values.end());
  return true;
}

// The settings as the caller left them, put back when the trial ends.
class SettingsCopy {
 public:
  explicit SettingsCopy(DriverContext* ctx) : dm_(CtxGetDevmode(ctx)) {
    // Not cleared first: the settings are copied into it whole.
    copy_ = dm_ ? static_cast<BYTE*>(SysAllocUncleared(DmSettingsBufferSize())) : nullptr;
    if (copy_) memcpy(copy_, dm_, DmSettingsBufferSize());
  }
  ~SettingsCopy() {
    if (copy_) memcpy(dm_, copy_, DmSettingsBufferSize());
    SysFree(copy_);
  }
  SettingsCopy(const SettingsCopy&) = delete;
  SettingsCopy& operator=(const SettingsCopy&) = delete;
  bool ok() const { return copy_ != nullptr; }

 private:
  BYTE* dm_;
  BYTE* copy_ = nullptr;
};

// Caps 8: colour printing, unless the settings lock holds colour off.
int32_t ColorPrinting(DriverContext* ctx) {
  if (Value(ctx, ItemId::zdmMachineTypeColor) != 1) return 0;
  if (!SysIsFeatureOn(ctx, kLockFeature) || !ItemIsColorLocked(ctx) || Value(ctx, ItemId::wdmLock008Info) == 2)
    return 1;
  return 0;
}

// Caps 17: the copies feature's maximum, else the model's.
int32_t MaxCopies(DriverContext* ctx) {
  NumericBlock n{};
  if (NumericOf(ctx, ItemId::dmCopies, &n)) return n.maximum;
  return ctx->model ? ctx->model->maxCopies : TabGetModelRecord()->maxCopies;
}

// Caps 19: 1 when zoom, fit to paper or independent scaling is enabled.
int32_t Scaling(DriverContext* ctx) {
  std::vector<int32_t> codes;
  if (!AppendCodes(ctx, ItemId::zdmScaleType, &codes)) return -1;
  for (int32_t c : codes)
    if (c == 1 || c == 2 || c == 3) return 1;
  return 0;
}

// Caps 20 and 21: {16-bit H; 16-bit V} of the scaling maxima or minima.
int32_t ScaleLimits(DriverContext* ctx, void* buffer, bool maximum) {
  NumericBlock h{}, v{};
  if (!NumericOf(ctx, ItemId::zdmScaleH, &h) || !NumericOf(ctx, ItemId::zdmScaleV, &v)) return -1;
  const uint16_t pair[2] = {static_cast<uint16_t>(maximum ? h.maximum : h.minimum),
                            static_cast<uint16_t>(maximum ? v.maximum : v.minimum)};
  if (buffer) memcpy(buffer, pair, sizeof pair);
  return static_cast<int32_t>((static_cast<uint32_t>(pair[1]) << 16) | pair[0]);
}

// Caps 23: slip sheets need the mark function and a second real tray.
int32_t SlipSheets(DriverContext* ctx) {
  if (!IsOffered(ctx, ItemId::zdmFuncSelectMark, false)) return 0;
  std::vector<int32_t> trays;
  if (!AppendAvailable(ctx, ItemId::dmDefaultSource, &trays)) return 0;
  return std::count_if(trays.begin(), trays.end(), [](int32_t t) { return t != 7; }) > 1 ? 1 : 0;
}

// Caps 25: duplex is offered while it is locked or a duplex unit exists.
int32_t Duplex(DriverContext* ctx) {
  if (SysIsFeatureOn(ctx, kLockFeature) && ItemIsDuplexLocked(ctx)) return 1;
  return CapsHasDuplexUnit(ctx) ? 1 : 0;
}

// Caps 30: the watermark kinds, the overlay only where its button is
// usable and the custom kind from API version 3 behind a switch.
int32_t WatermarkKinds(DriverContext* ctx, void* buffer) {
  if (ApiAskCaps(ctx, 31, nullptr) == 0) return 0;
  std::vector<int32_t> kinds;
  const uint32_t* all = ApiGetWatermarkKinds();
  for (int i = 0; i < ApiGetWatermarkKindCount(); ++i) {
    const uint32_t k = all[i];
    if (k == 3 && !ApiIsControlUsable(ctx, kEditPage, kOverlayButton, kUsable)) continue;
    if (k == 128 && !(ApiGetVersion() >= 3 && ApiIsFuncSwitch0(ctx))) continue;
    kinds.push_back(static_cast<int32_t>(k));
  }
  PutValues(buffer, kinds);
  return static_cast<int32_t>(kinds.size());
}

// Caps 33: the stamp names in caps 32's order (the handle's own stamp
// unnamed), each stamp loaded under a snapshot put back after.
int32_t StampNames(DriverContext* ctx, void* buffer) {
  constexpr int kWidth = 64;
  constexpr int kNameChars = 33;
  if (ApiAskCaps(ctx, 31, nullptr) == 0) return 0;
  const int count = ListGetStampCount(ctx);
  if (!buffer) return count + 1;
  BYTE* slots = static_cast<BYTE*>(buffer);
  memset(slots, 0, kWidth);
  int32_t result = count + 1;
  if (count > 0) {
    CtxPushSnapshot(ctx);
    WCHAR name[kNameChars] = {};
    for (int n = 0; n < count; ++n) {
      ListLoadStamp(ctx, n);
      const LONG kind = Value(ctx, ItemId::zdmWmKind);
      const WORD item = (kind == 1 || kind == 128) ? ItemId::wdmWmCharName
                        : (kind == 2 || kind == 3) ? ItemId::wdmWmImageName
                                                   : 0;
      memset(name, 0, sizeof name);
      if (item) ItemGetString(ctx, ItemFindById(ctx, item), name, kNameChars);
      name[kNameChars - 1] = 0;
      if (!ToAnsi(name, slots + static_cast<size_t>(n + 1) * kWidth, kWidth)) result = -1;
    }
    CtxPopSnapshot(ctx, 1);
  }
  return result;
}

// Caps 45: the emulations; a model of driver type 1 has none to offer.
int32_t Emulations(DriverContext* ctx, void* buffer) {
  if (ctx->model && ctx->model->driverType == 1) {
    ApiSetLastError(ctx, 3);
    return -1;
  }
  return ListCodes(ctx, buffer, ItemId::zdmEmulation, false);
}

// Caps 56: the slip sheets' print types, ended by 0.
int32_t SlipSheetTypes(DriverContext* ctx, void* buffer) {
  if (ApiAskCaps(ctx, 23, nullptr) == 0) return 0;
  const DWORD ui = ApiGetUiRecordForItem(ctx, ItemId::zdmMarkPaperType);
  std::vector<int32_t> list;
  if (ui && RuleIsValueDisabled(ui, 0, ctx) != 1) {
    if (!buffer) {
      const int32_t n = ListCodes(ctx, nullptr, ItemId::zdmMarkPaperType, false);
      return n < 0 ? 2 : n + 1;
    }
    if (!AppendCodes(ctx, ItemId::zdmMarkPaperType, &list)) return -1;
  } else {
    list.push_back(1);
  }
  list.push_back(0);
  PutValues(buffer, list);
  return static_cast<int32_t>(list.size());
}

// Caps 61: the colour modes with the adjustment mode set aside, and 255
// behind a switch.
int32_t ColorModes(DriverContext* ctx, void* buffer) {
  const bool adjust = Value(ctx, ItemId::zdmAdjustMode) == 1;
  if (adjust) ItemSetById(ctx, ItemId::zdmAdjustMode, 0);
  std::vector<int32_t> codes;
  const bool ok = AppendCodes(ctx, ItemId::zdmColorMode, &codes);
  if (adjust) ItemSetById(ctx, ItemId::zdmAdjustMode, 1);
  if (!ok) return 0;
  if (ApiIsFuncSwitch1(ctx)) codes.push_back(255);
  PutValues(buffer, codes);
  return static_cast<int32_t>(codes.size());
}

// A name into a slot of width bytes: at most width - 1 bytes of whole
// characters, so that the slot always ends with its NUL (a double-byte code
// page can need twice the characters' count). False when the name does not
// fit; the characters that fit stay.
bool ToAnsiBounded(const WCHAR* wide, BYTE* slot, int width) {
  memset(slot, 0, static_cast<size_t>(width));
  int chars = 0;
  while (wide[chars]) ++chars;
  if (chars == 0) return true;
  return WideCharToMultiByte(CP_ACP, 0, wide, chars, reinterpret_cast<char*>(slot), width - 1, nullptr, nullptr) > 0;
}

// The colour-matching modes the rules leave: the enabled codes of the
// feature below the profile slots (200 on), which the data file lists for
// the registered profiles to pass its rules but which name no mode; the
// profiles themselves come from the colour module's list. False when the
// list fails.
bool MatchingModeCodes(DriverContext* ctx, std::vector<int32_t>* out) {
  std::vector<int32_t> codes;
  if (!AppendCodes(ctx, ItemId::zdmColorMatchingMode, &codes)) return false;
  for (int32_t c : codes)
    if (c < kColorProfileValueBase) out->push_back(c);
  return true;
}

// Caps 281: the colour-matching modes the rules leave (with the adjustment
// mode set aside), then 200 + i for each of the colour module's profiles.
int32_t MatchingModes(DriverContext* ctx, void* buffer) {
  const bool adjust = Value(ctx, ItemId::zdmAdjustMode) == 1;
  if (adjust) ItemSetById(ctx, ItemId::zdmAdjustMode, 0);
  std::vector<int32_t> codes;
  const bool ok = MatchingModeCodes(ctx, &codes);
  if (adjust) ItemSetById(ctx, ItemId::zdmAdjustMode, 1);
  if (!ok) return 0;
  const int32_t profiles = ApiGetProfileCount(ctx);
  for (int32_t i = 0; i < profiles; ++i) codes.push_back(kColorProfileValueBase + i);
  PutValues(buffer, codes);
  return static_cast<int32_t>(codes.size());
}

// Caps 282: the names of caps 281's values, 64 bytes a slot: the modes'
// texts, then each profile's name at its own slot. A name that does not
// convert makes the answer -1; the other slots are filled all the same.
int32_t MatchingModeNames(DriverContext* ctx, void* buffer) {
  constexpr int kWidth = 64;
  const bool adjust = Value(ctx, ItemId::zdmAdjustMode) == 1;
  if (adjust) ItemSetById(ctx, ItemId::zdmAdjustMode, 0);
  std::vector<int32_t> modes;
  const bool ok = MatchingModeCodes(ctx, &modes);
  bool failed = ok && buffer && CodeTexts(ctx, buffer, ItemId::zdmColorMatchingMode, modes, true) < 0;
  if (adjust) ItemSetById(ctx, ItemId::zdmAdjustMode, 1);
  if (!ok) return 0;
  const int32_t texts = static_cast<int32_t>(modes.size());
  const int32_t profiles = ApiGetProfileCount(ctx);
  if (buffer && ApiFillProfileNames(ctx, static_cast<BYTE*>(buffer) + static_cast<size_t>(texts) * kWidth, kWidth) < 0)
    failed = true;
  return failed ? -1 : texts + profiles;
}

// Caps 75: fold types, all four with a folding unit.
int32_t FoldTypes(DriverContext* ctx, void* buffer) {
  std::vector<int32_t> list{0};
  if (Value(ctx, ItemId::zdmOutputOption3TypeFoldingUnit) != 0) list = {0, 1, 2, 3};
  PutValues(buffer, list);
  return static_cast<int32_t>(list.size());
}

// Caps 76: the separation sheets' longest cycle.
int32_t SeparationCycleMax(DriverContext* ctx) {
  if (!IsOffered(ctx, ItemId::zdmExtOutput2SeparationSheet, false)) return 0;
  NumericBlock n{};
  if (!NumericOf(ctx, ItemId::zdmSeparationSheetCycle, &n)) return -1;
  return static_cast<int16_t>(n.maximum);
}

// Caps 77: text (1) and image (2) stamps that can print on two planes.
int32_t TwoPlaneStamps(DriverContext* ctx, void* buffer) {
  std::vector<int32_t> list;
  if (ApiIsControlUsable(ctx, kStampCharPage, kStampCharTwoPlane, kUsableNotCautioned)) list.push_back(1);
  if (ApiIsControlUsable(ctx, kStampImagePage, kStampImageTwoPlane, kUsableNotCautioned)) list.push_back(2);
  PutValues(buffer, list);
  return static_cast<int32_t>(list.size());
}

// Caps 83, 90, 91: the longest text a String feature takes.
int32_t TextLength(DriverContext* ctx, WORD item) {
  const DWORD ui = ApiGetUiRecordForItem(ctx, item);
  if (!ui) return 0;
  const UiRecord r = ImgRec<UiRecord>(ctx->image, ui);
  if ((r.type & kUiKindMask) != kUiString || !r.options) return 0;
  return ImgRec<StringBlock>(ctx->image, r.options).param1;
}

// Caps 86: the preset names, a name cut to 63 bytes.
int32_t PresetNames(DriverContext* ctx, void* buffer) {
  constexpr int kWidth = 64;
  constexpr DWORD kReadChars = 260;
  const int n = PresetGetCount(ctx);
  if (!buffer || n <= 0) return n;
  const WCHAR* ini = PathGetPrinterIni(ctx);
  const WCHAR* section = PrnGetName(ctx);
  std::vector<WCHAR> text(kReadChars + 1, 0);
  std::vector<char> ansi(kReadChars * 2 + 1, 0);
  WCHAR key[kListKeyChars];
  for (int k = 0; k < n; ++k) {
    BYTE* slot = static_cast<BYTE*>(buffer) + static_cast<size_t>(k) * kWidth;
    memset(slot, 0, kWidth);
    if (!ini || !ini[0] || !section) continue;
    std::fill(text.begin(), text.end(), 0);
    std::fill(ansi.begin(), ansi.end(), 0);
    PresetFormatKey(key, k, 1);
    IniGetString(section, key, u"", text.data(), kReadChars, ini);
    if (!text[0]) continue;
    WideCharToMultiByte(CP_ACP, 0, text.data(), -1, ansi.data(), static_cast<int>(ansi.size() - 1), nullptr,
                        nullptr);
    memcpy(slot, ansi.data(), std::min<size_t>(strlen(ansi.data()), kWidth - 1));
  }
  return n;
}

// Caps 92: the authentication modes, 2 with the secure mode of caps 82.
int32_t AuthenticationModes(DriverContext* ctx, void* buffer) {
  if (!IsOffered(ctx, ItemId::zdmPrnFuncAuthenticationMode, false)) return 0;
  std::vector<int32_t> list{0, 1};
  if (Authentication(ctx) == 2) list.push_back(2);
  PutValues(buffer, list);
  return static_cast<int32_t>(list.size());
}

// Caps 93: the codes of the load-share rows the rules allow, in row order.
int32_t LoadShareModes(void* buffer) {
  std::vector<int32_t> list;
  const ApiLoadShareRow* rows = ApiGetLoadShareTable();
  for (int i = 0; i < ApiGetLoadShareCount(); ++i)
    if (rows[i].offered) list.push_back(static_cast<int32_t>(rows[i].code));
  PutValues(buffer, list);
  return static_cast<int32_t>(list.size());
}

// Caps 103 and 104: the duplex types, tried with duplex on (103) or the
// enabled codes as they stand (104); 0 leads unless duplex is locked.
int32_t DuplexTypes(DriverContext* ctx, void* buffer, bool trial) {
  if (ApiAskCaps(ctx, 25, nullptr) == 0) return 0;
  std::vector<int32_t> list;
  if (!(SysIsFeatureOn(ctx, kLockFeature) && ItemIsDuplexLocked(ctx))) list.push_back(0);
  if (trial) {
    SettingsCopy copy(ctx);
    if (!copy.ok()) return -1;
    ItemSetById(ctx, ItemId::zdmFuncSelectDuplex, 1);
    if (!AppendAvailable(ctx, ItemId::zdmDuplexType, &list)) return -1;
  } else {
    AppendCodes(ctx, ItemId::zdmDuplexType, &list);
  }
  PutValues(buffer, list);
  return static_cast<int32_t>(list.size());
}

// Caps 105: the N-up layouts that survive a trial, then the poster's.
int32_t NupTypes(DriverContext* ctx, void* buffer) {
  constexpr LONG kPoster = 9;
  std::vector<int32_t> list;
  {
    SettingsCopy copy(ctx);
    if (!copy.ok()) return -1;
    if (!AppendAvailable(ctx, ItemId::zdmNUPType, &list)) return -1;
    if (DmCheckItem(ItemId::zdmNUPPOSTKind, kPoster, ctx) == 1) {
      ItemSetById(ctx, ItemId::zdmNUPPOSTKind, kPoster);
      AppendCodes(ctx, ItemId::zdmNUPType, &list);
    }
  }
  PutValues(buffer, list);
  return static_cast<int32_t>(list.size());
}

// Caps 106: the N-up layouts of every N-up kind the rules leave enabled.
int32_t NupAllTypes(DriverContext* ctx, void* buffer) {
  std::vector<int32_t> list;
  if (!(SysIsFeatureOn(ctx, kLockFeature) && ItemIsNupLocked(ctx))) list.push_back(0);
  {
    SettingsCopy copy(ctx);
    std::vector<int32_t> kinds;
    if (copy.ok() && AppendCodes(ctx, ItemId::zdmNUPPOSTKind, &kinds))
      for (int32_t k : kinds) {
        ItemSetById(ctx, ItemId::zdmNUPPOSTKind, k);
        AppendCodes(ctx, ItemId::zdmNUPType, &list);
      }
  }
  PutValues(buffer, list);
  return static_cast<int32_t>(list.size());
}

// Caps 126: folding needs one of the folding units.
int32_t Folding(DriverContext* ctx) {
  if (!IsOffered(ctx, ItemId::zdmFunc2SelectFolding, false)) return 0;
  return Value(ctx, ItemId::zdmOutputOption3TypeFoldingPunch) != 0 ||
                 Value(ctx, ItemId::zdmOutputOption3TypeFoldingFan) != 0 ||
                 Value(ctx, ItemId::zdmOutputOption3TypeFoldingFolder) != 0
             ? 1
             : 0;
}

// Caps 271: the handle's own quality set (160), then each stored set's
// user macro, each set applied under a snapshot put back after.
int32_t QualitySets(DriverContext* ctx, void* buffer) {
  std::vector<int32_t> list{kOwnQualityMacro};
  if (!ApiIsItemAvailable(ctx, ItemId::zdmUserPrintMacro)) {
    PutValues(buffer, list);
    return 1;
  }
  const int count = QualityGetCount(ctx);
  if (buffer && count > 0) {
    CtxPushSnapshot(ctx);
    for (int n = 0; n < count; ++n) {
      QualityApply(ctx, n);
      list.push_back(static_cast<int32_t>(Value(ctx, ItemId::zdmUserPrintMacro)));
    }
    CtxPopSnapshot(ctx, 1);
  }
  PutValues(buffer, list);
  return count + 1;
}

// Caps 272: the names of caps 271's quality sets (set v - 32 each).
int32_t QualitySetNames(DriverContext* ctx, void* buffer) {
  constexpr int kWidth = 64;
  constexpr int kNameBytes = 33;
  const int32_t n = QualitySets(ctx, nullptr);
  if (n <= 0 || !buffer) return n;
  std::vector<int32_t> values(static_cast<size_t>(n));
  if (QualitySets(ctx, values.data()) != n) return -1;
  int32_t result = n;
  WCHAR name[kNameBytes] = {};
  CtxPushSnapshot(ctx);
  for (int32_t i = 0; i < n; ++i) {
    BYTE* slot = static_cast<BYTE*>(buffer) + static_cast<size_t>(i) * kWidth;
    memset(slot, 0, kWidth);
    QualityApply(ctx, values[static_cast<size_t>(i)] - 32);
    memset(name, 0, sizeof name);
    ItemGetString(ctx, ItemFindById(ctx, ItemId::wdmUserSetName), name, kNameBytes);
    name[kNameBytes - 1] = 0;
    if (!ToAnsi(name, slot, kNameBytes)) result = -1;
  }
  CtxPopSnapshot(ctx, 1);
  return result;
}

// A free-size limit in the display unit as tenths of a millimetre, rounded
// inward: up for a minimum, down for a maximum, so that the converted range
// never reaches past the limit it came from.
LONG LimitToMm10(DriverContext* ctx, LONG limit, bool minimum) {
  if (ItemIsUnitMm(ctx)) return limit;
  const int64_t scaled = int64_t{limit} * 254;
  return static_cast<LONG>(minimum ? (scaled + 99) / 100 : scaled / 100);
}

// Caps 124 and 125: the largest or smallest custom paper, {width; length}
// in tenths of a millimetre, each clamped into the free-size range of its
// dimension. The range comes in the display unit and is converted first.
int32_t CustomExtent(DriverContext* ctx, void* buffer, bool largest) {
  const LONG dots[2] = {largest ? CapsMaxPaperWidth(ctx) : CapsMinPaperWidth(ctx),
                        largest ? CapsMaxPaperLength(ctx) : CapsMinPaperLength(ctx)};
  const WORD items[2] = {ItemId::wdmFreeSizeWidth, ItemId::wdmFreeSizeLength};
  int32_t extent[2] = {};
  for (int i = 0; i < 2; ++i) {
    LONG v = static_cast<LONG>(GeoDotsToUnits(kGeoUnitMm10, static_cast<DWORD>(dots[i] < 0 ? 0 : dots[i]), 1200));
    LONG lo = 0, hi = 0;
    if (ItemGetFreeSizeLimits(ctx, items[i], &lo, &hi)) {
      lo = LimitToMm10(ctx, lo, true);
      hi = LimitToMm10(ctx, hi, false);
      v = std::clamp(v, lo, std::max(lo, hi));
    }
    extent[i] = v;
  }
  if (buffer) memcpy(buffer, extent, sizeof extent);
  return 1;
}

// The answers of this section by id; false for an id it does not own.
bool OwnAnswer(DriverContext* ctx, uint32_t id, void* buffer, LONG* out) {
  LONG r = 0;
  switch (id) {
    case 1: case 24: r = 1; break;
    case 8: r = ColorPrinting(ctx); break;
    case 9: r = CapsGetOrientation(ctx) != 0 ? 1 : 0; break;
    case 12: r = CapsGetPaperSizes(ctx, buffer, ItemId::dmPaperSize); break;
    case 13: r = CapsGetPaperExtent(ctx, buffer, kCapsMaxExtent); break;
    case 14: r = CapsGetPaperExtent(ctx, buffer, kCapsMinExtent); break;
    case 17: r = MaxCopies(ctx); break;
    case 18:
      // The companions' flags follow the registry; that change stays.
      ItemSetById(ctx, ItemId::zdmKVInstalled, RegIsCompanionInstalled(2) ? 1 : 0);
      ItemSetById(ctx, ItemId::zdmOMInstalled, RegIsCompanionInstalled(8) ? 1 : 0);
      r = ListCodes(ctx, buffer, ItemId::zdmPrnMethod, false);
      break;
    case 19: r = Scaling(ctx); break;
    case 20: r = ScaleLimits(ctx, buffer, true); break;
    case 21: r = ScaleLimits(ctx, buffer, false); break;
    case 22: r = IsOffered(ctx, ItemId::zdmFuncSelectCover, false) && CapsHasCollate(ctx) == 1 ? 1 : 0; break;
    case 23: r = SlipSheets(ctx); break;
    case 25: r = Duplex(ctx); break;
    case 30: r = WatermarkKinds(ctx, buffer); break;
    case 33: r = StampNames(ctx, buffer); break;
    case 34: { NumericBlock n{}; r = NumericOf(ctx, ItemId::zdmShiftMarginY, &n) ? 1 : 0; break; }
    case 45: r = Emulations(ctx, buffer); break;
    case 49: r = RegIsCompanionInstalled(2) ? 1 : 0; break;
    case 50: case 51: r = Value(ctx, ItemId::zdmOutputOptionTypeHDD) != 0 ? 1 : 0; break;
    case 56: r = SlipSheetTypes(ctx, buffer); break;
    case 57: r = ApiIsFuncSwitch2(ctx) ? 1 : 0; break;
    case 61: r = ColorModes(ctx, buffer); break;
    case 74: r = ApiGetVersion() > 9 ? 1 : 0; break;
    case 75: r = FoldTypes(ctx, buffer); break;
    case 76: r = SeparationCycleMax(ctx); break;
    case 77: r = TwoPlaneStamps(ctx, buffer); break;
    case 83: r = TextLength(ctx, ItemId::zdmJOBPassword); break;
    case 86: r = PresetNames(ctx, buffer); break;
    case 89:
      r = IsOffered(ctx, ItemId::zdmPrnFuncAuthenticationMode, false) ? Value(ctx, ItemId::zdmPrnFuncAuthenticationMode)
                                                                         : 0;
      break;
    case 90: r = TextLength(ctx, ItemId::wdmAuthenticationUserName); break;
    case 91: r = TextLength(ctx, ItemId::wdmAuthenticationPassword); break;
    case 92: r = AuthenticationModes(ctx, buffer); break;
    case 93: r = LoadShareModes(buffer); break;
    case 95: r = ApiGetVersion() > 12 ? 1 : 0; break;
    case 98:
      r = 0;
      for (WORD item : {ItemId::zdmCoverMediaType, ItemId::zdmBackCoverMediaType, ItemId::zdmMPInputMediaType,
                        ItemId::zdmChapterMediaType, ItemId::zdmReverseCoverMediaType})
        if (IsOffered(ctx, item, false)) r = 1;
      break;
    case 100: r = IsOffered(ctx, ItemId::zdmFuncSelectChapter, false) ? Value(ctx, ItemId::wdmChapterMax) : 0; break;
    case 103: r = DuplexTypes(ctx, buffer, true); break;
    case 104: r = DuplexTypes(ctx, buffer, false); break;
    case 105: r = NupTypes(ctx, buffer); break;
    case 106: r = NupAllTypes(ctx, buffer); break;
    case 110: {
      const int32_t gate = ApiAskCaps(ctx, 108, nullptr);
      r = gate != 0 && IsOffered(ctx, ItemId::zdmFuncSelectMarginOverlap, false) ? 1 : 0;
      break;
    }
    case 118: r = ApiGetVersion() >= 15 && ApiTestFuncSwitch(ctx, 512) ? 1 : 0; break;
    case 124: r = CustomExtent(ctx, buffer, true); break;
    case 125: r = CustomExtent(ctx, buffer, false); break;
    case 126: r = Folding(ctx); break;
    case 271: r = QualitySets(ctx, buffer); break;
    case 272: r = QualitySetNames(ctx, buffer); break;
    case 281: r = MatchingModes(ctx, buffer); break;
    case 282: r = MatchingModeNames(ctx, buffer); break;
    case 276: {
      const uint8_t os = CtxGetEnvOsLevel(ctx);
      r = os != 0 && os != 1 && IsDefined(ctx, ItemId::zdmColorMatching) ? 1 : 0;
      break;
    }
    case kCapsExtraId: r = Value(ctx, ItemId::zdmMachineTypeColor); break;
    default: return false;
  }
  *out = r;
  return true;
}

bool IsOwnId(uint32_t id) {
  static constexpr uint32_t kIds[] = {1,  8,  9,  12,  13,  14,  17,  18, 19,  20,  21,  22,  23,  24,  25,  30,
                                      33, 34, 45, 49,  50,  51,  56,  57,  61,  74,  75,  76,  77,  83,  86,
                                      89, 90, 91, 92,  93,  95,  98,  100, 103, 104, 105, 106, 110, 118, 124, 125, 126,
                                      271, 272, 276, 281, 282, kCapsExtraId};
  return std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds);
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
    default: {
      LONG own = 0;
      return OwnAnswer(ctx, id, buffer, &own) ? own : 0;
    }
  }
}

bool IsFamilyId(uint32_t id) {
  return FindRow(kOffered, id) || FindRow(kOfferedNotCautioned, id) || FindRow(kDefined, id) ||
         FindRow(kAvailable, id) || FindRow(kEnabled, id) || FindRow(kEnabledGated, id) || FindRow(kRanges, id) ||
         FindRow(kRawRanges, id) || id == 3 || id == 5 || id == 127 || id == 7 || id == 16 || id == 10 || id == 11 ||
         id == 54 || id == 267 || id == 269 || id == 279 || id == 107 ||
         id == 32 || id == 82 || id == 85 || id == 274 || id == 275 || IsOwnId(id);
}

}  // namespace

int32_t ApiFillProfileNames(DriverContext* ctx, BYTE* slots, int width) {
  const int32_t profiles = ApiGetProfileCount(ctx);
  bool failed = false;
  for (int32_t i = 0; i < profiles; ++i) {
    WCHAR name[kApiProfileNameChars] = {};
    ApiGetProfileName(ctx, i, name, kApiProfileNameChars);
    if (!ToAnsiBounded(name, slots + static_cast<size_t>(i) * static_cast<size_t>(width), width)) failed = true;
  }
  return failed ? -1 : profiles;
}

ApiCapsHandler ApiFindCapsHandler(uint32_t id) { return IsFamilyId(id) ? FamilyHandler : nullptr; }

int32_t ApiAskCaps(DriverContext* ctx, uint32_t id, void* buffer) {
  const ApiCapsHandler h = ApiFindCapsHandler(id);
  return h ? h(ctx, id, buffer) : 0;
}
