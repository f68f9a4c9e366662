// Value checks and repairs of the devmode's private items and the repair
// pass (see dm_repair.h). Values come from applications' devmodes, so every
// one is looked up, never used as an index: option lists are searched by
// value id, value maps by stored value, and ranges compared, so an arbitrary
// 32-bit value is at worst rejected and replaced.
#include "rules/dm_repair.h"

#include <array>
#include <cstdint>

#include "datafile/image_format.h"
#include "datafile/image_query.h"
#include "rules/image_query_ctx.h"
#include "rules/rule_eval.h"
#include "settings/context.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/lookup_tables.h"
#include "settings/res_lang.h"
#include "settings/res_text.h"
#include "win/winspool.h"

namespace {

// The user macros' shown ids start after 135.
constexpr LONG kUserMacroShownBase = 135;
// Model code this build writes into zdmMachineID (the settings version into
// zdmZEMAVer is a row parameter of the fixed rules below).
constexpr LONG kBuildModelCode = 90;

// zdmPresetNo keeps a rejected preset number 0..127 or -1 (no preset): presets
// are numbered per user and the data file lists only the built-in ones.
constexpr LONG kPresetNoLast = 127;

// Switch items of the pick items whose disabled values only count while
// the function itself is switched on.
struct SwitchRow {
  WORD item;
  WORD switchItem;
};
constexpr SwitchRow kSwitchItems[] = {
    {ItemId::zdmDuplexType, ItemId::zdmFuncSelectDuplex},
    {ItemId::zdmPunchType, ItemId::zdmFuncSelectPunch},
    {ItemId::zdmStapleType, ItemId::zdmFuncSelectStaple},
    {ItemId::zdmFoldType, ItemId::zdmFuncSelectFold},
    {ItemId::zdmCopyProtectTileMask, ItemId::zdmCopyProtectFuncSelectMaskPattern},
};

WORD SwitchOf(WORD itemId) {
  for (const SwitchRow& r : kSwitchItems) {
    if (r.item == itemId) return r.switchItem;
  }
  return 0;
}

bool IsPickKind(WORD kind) {
  return kind == kUiPickOne || kind == kUiPickMany || kind == kUiPickPage || kind == kUiPickSlot;
}

bool HasValueMap(const ItemRecord* rec) {
  return rec && rec->extra && rec->extra->valueMap;
}

LONG Get(DriverContext* ctx, WORD id) { return static_cast<LONG>(ItemGetById(ctx, id)); }
void Set(DriverContext* ctx, WORD id, LONG v) { ItemSetById(ctx, id, v); }

// A value id as the rules and option lists speak it; values outside 16 bits
// name no option.
bool AsValueId(LONG shown, WORD* id) {
  if (shown < 0 || shown > 0xFFFF) return false;
  *id = static_cast<WORD>(shown);
  return true;
}

// The feature of a switch item is usable: it exists and its value 0 is
// neither disabled nor cautioned.
bool SwitchFeatureUsable(DriverContext* ctx, WORD switchItem) {
  const DWORD ui = ImgGetUiRecord(switchItem, ctx);
  return ui && !RuleIsValueDisabled(ui, 0, ctx) && !RuleIsValueCautioned(ui, 0, ctx);
}

// The value a Numeric range of the data file is compared with: for a dot
// length the value in tenths of a millimetre (rounded up, so that a length
// taken in from tenths of a millimetre comes back unchanged).
int64_t NumericValueInDataUnits(WORD itemId, LONG value) {
  if (!ItemIsDataMmLength(itemId)) return value;
  return GeoDotsToUnits(kGeoUnitMm10, static_cast<DWORD>(value), kGeoDotsPerInch);
}

// Local seam for the data-file-default reset of the defaults code: the
// shown default of the feature written through the item store.
void ResetToDefault(DriverContext* ctx, ItemRecord* rec) {
  if (!rec) return;
  ItemSetShown(ctx, rec, ItemDataValueToItem(rec->id, ImgGetDefaultValue(rec->id, ctx)));
}

// The value-map and option-list steps shared by both checks. Answers
// through *shownOut the value id to test the rules with; returns 0 for an
// invalid value, 1 to go on, and -1 (with *result) when the answer is final.
int MapAndOptionSteps(ItemRecord* rec, LONG value, DriverContext* ctx, DWORD uiRecord,
                      const UiRecord& ui, WORD* valueId, int* result) {
  LONG shown = value;
  bool hadShownId = false;
  if (HasValueMap(rec)) {
    shown = ItemStoredToShown(ctx, rec, value);
    hadShownId = shown != value || ItemIsValueListed(ctx, rec, value);
    if (!hadShownId) return 0;
  }
  if (!ui.options) {
    *result = hadShownId ? kDmValueValid : kDmValueInvalid;
    return -1;
  }
  if (!AsValueId(shown, valueId) || !ImgFindOption(ctx->image, uiRecord, *valueId)) return 0;
  return 1;
}

// The N-up type rule: keeps zdmNUPPOSTKind and zdmNUPType consistent with
// the post kind of the value and moves a disabled value to the layout of its
// post kind.
void CheckNupType(LONG value, WORD valueId, DriverContext* ctx, DWORD uiRecord) {
  const DWORD nupSwitch = ImgGetUiRecord(ItemId::zdmFuncSelectNup, ctx);
  if (!nupSwitch || RuleIsValueDisabled(nupSwitch, 0, ctx) || RuleIsValueCautioned(nupSwitch, 0, ctx) ||
      Get(ctx, ItemId::zdmFuncSelectNup) == 0) {
    return;
  }
  const LONG h = Get(ctx, ItemId::zdmNUPPOSTKind);
  const int l = DmNupPostKindOfType(value);
  const bool portrait = Get(ctx, ItemId::dmOrientation) == DMORIENT_PORTRAIT;
  const LONG o = portrait ? 1 : 3;
  if (l == h) {
    if (!RuleIsValueDisabled(uiRecord, valueId, ctx)) return;
    switch (h) {
      case 1: Set(ctx, ItemId::zdmNUPType, o); break;
      case 10: Set(ctx, ItemId::zdmNUPType, portrait ? 161 : 163); break;
      case 11: Set(ctx, ItemId::zdmNUPType, portrait ? 129 : 130); break;
      default: break;  // 2, 3, 4, 9 and unknown kinds keep the value
    }
    return;
  }
  if (l != 0) Set(ctx, ItemId::zdmNUPPOSTKind, l);
  if (l == 1) Set(ctx, ItemId::zdmNUPType, o);
}

// The rule tests of the full check of a pick value, once the value has
// passed its value map and option list: the N-up type rule, the switch
// items (whose disabled values count only while their function is on), then
// the disabling and cautioning judges.
int PickRules(ItemRecord* rec, WORD itemId, LONG value, WORD valueId, DriverContext* ctx,
              DWORD uiRecord) {
  (void)rec;
  if (itemId == ItemId::zdmNUPType) {
    CheckNupType(value, valueId, ctx, uiRecord);
    return kDmValueValid;
  }
  if (const WORD sw = SwitchOf(itemId)) {
    if (SwitchFeatureUsable(ctx, sw) && Get(ctx, sw) != 0 &&
        RuleIsValueDisabled(uiRecord, valueId, ctx)) {
      return kDmValueDisabled;
    }
    return kDmValueValid;
  }
  if (RuleIsValueDisabled(uiRecord, valueId, ctx)) return kDmValueDisabled;
  if (RuleIsValueCautioned(uiRecord, valueId, ctx)) return kDmValueCautioned;
  return kDmValueValid;
}

// Boolean, Numeric and the other non-pick kinds.
int ScalarCheck(const UiRecord& ui, WORD itemId, WORD kind, LONG value, DriverContext* ctx) {
  if (kind == kUiBoolean) return value == 0 || value == 1 ? kDmValueValid : kDmValueInvalid;
  if (kind == kUiNumeric) {
    const NumericBlock nb = ImgRec<NumericBlock>(ctx->image, ui.options);
    const int64_t v = NumericValueInDataUnits(itemId, value);
    return v >= nb.minimum && v <= nb.maximum ? kDmValueValid : kDmValueInvalid;
  }
  return kDmValueValid;
}

// The first test of every item check: the item needs a data-file key and a
// feature record of a known kind. 0 to go on (with record and feature), else
// kDmItemNoKey or kDmItemNoFeature.
int ItemPrecheck(WORD itemId, DriverContext* ctx, ItemRecord** rec, DWORD* ui) {
  *rec = ItemFindById(ctx, itemId);
  if (!*rec || (*rec)->key == 0) return kDmItemNoKey;
  *ui = ImgGetUiRecord(itemId, ctx);
  if (!*ui || (ImgRec<UiRecord>(ctx->image, *ui).type & kUiTypeUnknown)) return kDmItemNoFeature;
  return 0;
}

DWORD MergeFlagsOf(DriverContext* ctx) {
  const WorkArea* w = CtxWork(ctx);
  return w ? w->mergeFlags : 0;
}

// zdmPresetNo's own repair: keep a preset number or "none", else shown value 0.
void RepairPresetNo(DriverContext* ctx, ItemRecord* rec, LONG value) {
  if ((value >= 0 && value <= kPresetNoLast) || value == -1) return;
  ItemSetShown(ctx, rec, 0);
}

// ---------------------------------------------------------------------------
// Fixed rules of ItemFixupTable. Each returns 1 when it kept the value.

int Write(ItemRecord* rec, LONG v, DriverContext* ctx) {
  ItemWrite(ctx, rec, v);
  return 0;
}

int FixWriteParam(WORD, LONG, ItemRecord* rec, LONG param, int, DriverContext* ctx) {
  return Write(rec, param, ctx);
}
int FixNothing(WORD, LONG, ItemRecord*, LONG, int, DriverContext*) { return 1; }
int FixModelCode(WORD, LONG value, ItemRecord* rec, LONG, int mode, DriverContext* ctx) {
  if (mode == kDmPassMerge && value == kBuildModelCode) return 1;
  return Write(rec, kBuildModelCode, ctx);
}
int FixValidList(WORD id, LONG value, ItemRecord* rec, LONG param, int mode, DriverContext* ctx) {
  if (mode == kDmPassMerge && ItemIsValidValue(id, value)) return 1;
  return Write(rec, param, ctx);
}
template <LONG Lo, LONG Hi>
int FixRange(WORD, LONG value, ItemRecord* rec, LONG param, int mode, DriverContext* ctx) {
  if (mode == kDmPassMerge && value >= Lo && value <= Hi) return 1;
  return Write(rec, param, ctx);
}
int FixLanguage(WORD, LONG value, ItemRecord* rec, LONG param, int mode, DriverContext* ctx) {
  if (mode == kDmPassDefaults) return Write(rec, ItemGetShownById(ctx, ItemId::zdmLanguageID), ctx);
  if (value >= 0 && value <= 0xFFFF && ResIsLangIndex(static_cast<WORD>(value))) return 1;
  return Write(rec, param, ctx);
}

struct ActingRow {
  WORD id;
  DmFixupHandler handler;
  int32_t param;
};
constexpr ActingRow kActingRows[] = {
    {ItemId::zdmMachineID, FixModelCode, 0},
    {ItemId::zdmFuncSelectPoster, FixWriteParam, 0},
    {ItemId::zdmFuncSelectBooklet, FixWriteParam, 0},
    {ItemId::zdmHFFuncSelect4, FixWriteParam, 0},
    {ItemId::zdmHFFuncSelect5, FixWriteParam, 0},
    {ItemId::zdmHFFuncSelect6, FixWriteParam, 0},
    {ItemId::zdmHFFuncSelect7, FixWriteParam, 0},
    {ItemId::zdmColorMatching, FixValidList, 0},
    {ItemId::zdmICMType, FixValidList, 0},
    {ItemId::zdmICMIntent, FixValidList, 1},
    {ItemId::zdmColorMatchingMode, FixValidList, 1},
    {ItemId::zdmColorMode, FixValidList, 0},
    {ItemId::zdmAutoCorrectPhoto, FixValidList, 0},
    {ItemId::zdmSaturation, FixRange<-50, 50>, 0},
    {ItemId::zdmColorBalanceR, FixRange<-50, 50>, 0},
    {ItemId::zdmColorBalanceG, FixRange<-50, 50>, 0},
    {ItemId::zdmColorBalanceB, FixRange<-50, 50>, 0},
    // The CMYK plane bits: one bit per plane, always all four.
    {ItemId::zdmPlaneUseCMYKCyan, FixWriteParam, 1},
    {ItemId::zdmPlaneUseCMYKMagenta, FixWriteParam, 2},
    {ItemId::zdmPlaneUseCMYKYellow, FixWriteParam, 4},
    {ItemId::zdmPlaneUseCMYKBlack, FixWriteParam, 8},
    {ItemId::zdmDspLanguageID, FixLanguage, 0},
    {ItemId::zdmLocaleID, FixNothing, 0},
    {ItemId::zdmCosmeticLine, FixValidList, 0},
    {ItemId::zdmActionStoredPrn, FixWriteParam, 8},
    {ItemId::zdmRemotePrint, FixValidList, 0},
    {ItemId::zdmTelNo, FixNothing, 0},
    {ItemId::zdmTelLine, FixValidList, 1},
    {ItemId::zdmZEMAVer, FixWriteParam, 16},  // settings version of this build
    {ItemId::zdmPassMode, FixValidList, 0},
    {ItemId::zdmGammaC, FixRange<1, 9>, 5},
    {ItemId::zdmGammaM, FixRange<1, 9>, 5},
    {ItemId::zdmGammaY, FixRange<1, 9>, 5},
    {ItemId::zdmGammaK, FixRange<1, 9>, 5},
    {ItemId::zdmSeparationSheetCycle, FixRange<1, 99>, 1},
    {ItemId::zdmSkipCount, FixWriteParam, 2},
    {ItemId::zdmPrintSpeed, FixWriteParam, 3},
    {ItemId::zdmDitherEDType, FixWriteParam, 0},
    {ItemId::zdmTonerSaveDensityType, FixWriteParam, 1},
    {ItemId::zdmPaperFitType, FixWriteParam, 1027},
    {ItemId::zdmSpoolType, FixWriteParam, 1},
};
static_assert(std::size(kActingRows) == 41);

constexpr std::array<DmFixupRow, kDmFixupRows + 1> BuildFixupTable() {
  std::array<DmFixupRow, kDmFixupRows + 1> t{};
  for (int n = 0; n < kDmFixupRows; ++n) t[n] = {static_cast<uint32_t>(kDmRepairFirstItem + n), 0, 0};
  // A row names its acting row's handler by 1 + that row's index.
  for (size_t i = 0; i < std::size(kActingRows); ++i) {
    const ActingRow& r = kActingRows[i];
    t[r.id - kDmRepairFirstItem] = {r.id, static_cast<uint32_t>(i + 1), r.param};
  }
  return t;  // the last row stays all zero
}
constexpr std::array<DmFixupRow, kDmFixupRows + 1> kItemFixupTable = BuildFixupTable();

}  // namespace

// ---------------------------------------------------------------------------

int DmCheckValueByUiRecord(ItemRecord* rec, WORD itemId, LONG value, DriverContext* ctx,
                           DWORD uiRecord) {
  if (!ctx || !ctx->image || !uiRecord) return kDmValueValid;
  const UiRecord ui = ImgRec<UiRecord>(ctx->image, uiRecord);
  const WORD kind = ui.type & kUiKindMask;
  if (!IsPickKind(kind)) return ScalarCheck(ui, itemId, kind, value, ctx);
  WORD valueId = 0;
  int result = kDmValueInvalid;
  const int step = MapAndOptionSteps(rec, value, ctx, uiRecord, ui, &valueId, &result);
  if (step < 0) return result;
  if (step == 0) return kDmValueInvalid;
  return PickRules(rec, itemId, value, valueId, ctx, uiRecord);
}

int DmIsValueSelectable(ItemRecord* rec, WORD itemId, LONG value, DriverContext* ctx) {
  if (!ctx || !ctx->image) return 1;
  const DWORD uiRecord = ImgGetUiRecord(itemId, ctx);
  if (!uiRecord) return 1;
  const UiRecord ui = ImgRec<UiRecord>(ctx->image, uiRecord);
  const WORD kind = ui.type & kUiKindMask;
  if (!IsPickKind(kind)) return ScalarCheck(ui, itemId, kind, value, ctx) == kDmValueValid ? 1 : 0;
  WORD valueId = 0;
  int result = kDmValueInvalid;
  const int step = MapAndOptionSteps(rec, value, ctx, uiRecord, ui, &valueId, &result);
  if (step < 0) return result == kDmValueValid ? 1 : 0;
  if (step == 0) return 0;
  return RuleIsValueDisabled(uiRecord, valueId, ctx) ? 0 : 1;
}

void DmClampOrReset(DriverContext* ctx, ItemRecord* rec, WORD itemId, LONG value) {
  if (!rec) return;
  if (itemId == ItemId::zdmScaleH || itemId == ItemId::zdmScaleV) {
    const DWORD uiRecord = ImgGetUiRecord(itemId, ctx);
    const UiRecord ui = ImgRec<UiRecord>(ctx ? ctx->image : nullptr, uiRecord);
    if (uiRecord && (ui.type & kUiKindMask) == kUiNumeric) {
      const NumericBlock nb = ImgRec<NumericBlock>(ctx->image, ui.options);
      if (value < nb.minimum) {
        ItemWrite(ctx, rec, nb.minimum);
        return;
      }
      if (value > nb.maximum) {
        ItemWrite(ctx, rec, nb.maximum);
        return;
      }
    }
  }
  ResetToDefault(ctx, rec);
}

int DmValidateItem(WORD itemId, LONG value, DriverContext* ctx) {
  ItemRecord* rec = nullptr;
  DWORD ui = 0;
  if (const int pre = ItemPrecheck(itemId, ctx, &rec, &ui)) return pre;
  const int r = DmCheckValueByUiRecord(rec, itemId, value, ctx, ui);
  if (r == kDmValueValid || r == kDmValueCautioned) return kDmItemHandled;
  if (itemId == ItemId::zdmPresetNo) {
    RepairPresetNo(ctx, rec, value);
    return kDmItemHandled;
  }
  const DWORD flags = MergeFlagsOf(ctx);
  if (r == kDmValueDisabled && (flags & kMergeKeepDisabled)) return kDmItemHandled;
  if (flags & kMergeClampScale) {
    DmClampOrReset(ctx, rec, itemId, value);
  } else {
    ResetToDefault(ctx, rec);
  }
  return kDmItemHandled;
}

int DmCheckItem(WORD itemId, LONG value, DriverContext* ctx) {
  ItemRecord* rec = nullptr;
  DWORD ui = 0;
  if (const int pre = ItemPrecheck(itemId, ctx, &rec, &ui)) return pre;
  const int r = DmCheckValueByUiRecord(rec, itemId, value, ctx, ui);
  return r == kDmValueValid || r == kDmValueCautioned ? 1 : 0;
}

int DmCheckItemValue(WORD itemId, LONG value, DriverContext* ctx) {
  ItemRecord* rec = nullptr;
  DWORD ui = 0;
  if (const int pre = ItemPrecheck(itemId, ctx, &rec, &ui)) return pre;
  return DmIsValueSelectable(rec, itemId, value, ctx);
}

int DmValidateItemListed(WORD itemId, LONG value, DriverContext* ctx) {
  ItemRecord* rec = nullptr;
  DWORD ui = 0;
  if (const int pre = ItemPrecheck(itemId, ctx, &rec, &ui)) return pre;
  if (DmIsValueSelectable(rec, itemId, value, ctx)) return 1;
  const WORD kind = ImgRec<UiRecord>(ctx->image, ui).type & kUiKindMask;
  if (HasValueMap(rec) && IsPickKind(kind)) return ItemIsValueListed(ctx, rec, value);
  if (itemId == ItemId::zdmPresetNo) {
    RepairPresetNo(ctx, rec, value);
  } else {
    ResetToDefault(ctx, rec);
  }
  return 1;
}

const DmFixupRow* DmGetFixupTable() { return kItemFixupTable.data(); }

DmFixupHandler DmFixupRowHandler(const DmFixupRow& row) {
  return row.rule != 0 && row.rule <= std::size(kActingRows) ? kActingRows[row.rule - 1].handler : nullptr;
}

void DmRunRepairPass(BYTE* devmode, DriverContext* ctx, int mode) {
  if (!devmode || !ctx) return;
  for (WORD id = kDmRepairFirstItem; id <= kDmRepairLastItem; ++id) {
    ItemRecord* rec = ItemFindById(ctx, id);
    if (!rec) continue;
    const LONG value = static_cast<LONG>(ItemRead(ctx, rec));
    if (DmValidateItem(id, value, ctx) != kDmItemNoKey) continue;
    const DmFixupRow& row = kItemFixupTable[id - kDmRepairFirstItem];
    if (const DmFixupHandler handler = DmFixupRowHandler(row)) handler(id, value, rec, row.param, mode, ctx);
  }
}

int DmNupPostKindOfType(LONG t) {
  switch (t) {
    case 1: case 2: case 3: return 1;
    case 33: case 34: case 37: case 38: return 2;
    case 65: case 66: case 69: case 70: return 3;
    case 97: case 98: case 101: case 102: return 4;
    case 161: case 162: case 163: case 164: return 10;
    case 129: case 130: return 11;
    case 32769: case 32770: case 32771: return 9;
    default: return 0;
  }
}

LONG DmGetWatermarkId(DriverContext* ctx) {
  return Get(ctx, ItemId::zdmFuncSelectWaterMark) ? Get(ctx, ItemId::zdmWmID) : -1;
}

LONG DmGetUserMacroIndex(DriverContext* ctx) {
  if (Get(ctx, ItemId::zdmUseUserMacro) != 1) return -1;
  return ItemGetShownById(ctx, ItemId::zdmUserPrintMacro) - kUserMacroShownBase;
}
