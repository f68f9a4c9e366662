// Length conversions, custom-size limits and the output paper of the item
// store (geo.h). Lengths of the settings model are 1/1200-inch dots; the
// user sees tenths of a millimetre or hundredths of an inch.
#include "settings/geo.h"

#include "settings/build_constants.h"
#include "settings/context_steps.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/lookup_tables.h"
#include "settings/modules.h"

// ---------------------------------------------------------------------------
// Primitives. The remainder products are formed in 64 bits: a remainder is
// below its divisor, but remainder x multiplier can pass 2^32 for large
// resolutions.

DWORD GeoDotsToMm10(DWORD n, DWORD dpi) {
  if (dpi == 0) return 0;
  return (n / dpi) * 254u + static_cast<DWORD>((static_cast<uint64_t>(n % dpi) * 254u) / dpi);
}

DWORD GeoDotsToInch100(DWORD n, DWORD dpi) {
  DWORD d = dpi / 100;
  return d == 0 ? 0 : n / d;
}

DWORD GeoMm10ToDots(DWORD a, DWORD dpi) {
  return (a / 254u) * dpi + static_cast<DWORD>((static_cast<uint64_t>(a % 254u) * dpi) / 254u);
}

DWORD GeoInch100ToDots(DWORD a, DWORD dpi) { return a * (dpi / 100); }

DWORD GeoRescale(DWORD a, DWORD from, DWORD to) {
  if (from == 0) return 0;
  return (a / from) * to + static_cast<DWORD>((static_cast<uint64_t>(a % from) * to) / from);
}

DWORD GeoMulDiv(DWORD p, DWORD a, DWORD q) {
  if (q == 0) return 0xFFFFFFFFu;
  return static_cast<DWORD>((static_cast<uint64_t>(p) * a) / q);
}

namespace {

DWORD ToUnits(int unit, DWORD dots1200) {
  return unit == kGeoUnitMm10 ? GeoDotsToMm10(dots1200, kGeoDotsPerInch)
                              : GeoDotsToInch100(dots1200, kGeoDotsPerInch);
}

DWORD ToDots(int unit, DWORD value) {
  return unit == kGeoUnitMm10 ? GeoMm10ToDots(value, kGeoDotsPerInch)
                              : GeoInch100ToDots(value, kGeoDotsPerInch);
}

// Exact back-conversion in 64 bits, for the rounding loops: the 32-bit
// primitives wrap near 2^32 and a loop that waits for them to grow past a
// bound would then never end.
uint64_t ToDotsWide(int unit, uint64_t value) {
  return unit == kGeoUnitMm10 ? value * kGeoDotsPerInch / 254u : value * (kGeoDotsPerInch / 100);
}

// Each rounding loop moves at most a few units for every valid input (one
// display unit is at most 12 dots); the cap only stops wrapped inputs.
constexpr int kRoundingStepsMax = 64;

}  // namespace

DWORD GeoUnitsToDots(int unit, DWORD value, DWORD dpi) {
  if (unit != kGeoUnitMm10 && unit != kGeoUnitInch100) return 0;
  DWORD n = ToDots(unit, value);
  for (int steps = 0; n != 0 && (ToUnits(unit, n) > value || (n & 1) != 0); ++steps) {
    if (steps >= kRoundingStepsMax) break;
    --n;
  }
  return GeoRescale(n, kGeoDotsPerInch, dpi);
}

DWORD GeoDotsToUnits(int unit, DWORD dots, DWORD dpi) {
  if (unit != kGeoUnitMm10 && unit != kGeoUnitInch100) return 0;
  DWORD b = GeoRescale(dots, dpi, kGeoDotsPerInch);
  DWORD i = ToUnits(unit, b);
  for (int steps = 0; ToDotsWide(unit, i) < b; ++steps) {
    if (steps >= kRoundingStepsMax || i == 0xFFFFFFFFu) break;
    ++i;
  }
  return i;
}

// ---------------------------------------------------------------------------
// Display units.

namespace {
// The context's ModelRecord (the build's for a context without a copy).
const ModelRecord& ModelOf(DriverContext* ctx) {
  return (ctx && ctx->model) ? *ctx->model : *TabGetModelRecord();
}

int UnitFlag(DriverContext* ctx) { return ItemIsUnitMm(ctx) ? kGeoUnitMm10 : kGeoUnitInch100; }

// Rounds a limit inward: the display maximum must not convert back above
// the dot maximum, the display minimum not below the dot minimum.
LONG RoundMaxInward(DriverContext* ctx, LONG dots) {
  LONG c = ItemDotsToDisplay(ctx, 0, dots);
  if (ItemDisplayToDots(ctx, 0, c) > dots) --c;
  return c;
}
LONG RoundMinInward(DriverContext* ctx, LONG dots) {
  LONG c = ItemDotsToDisplay(ctx, 0, dots);
  if (ItemDisplayToDots(ctx, 0, c) < dots) ++c;
  return c;
}
}  // namespace

int ItemIsUnitMm(DriverContext* ctx) { return ItemGetById(ctx, ItemId::zdmDspUnit) == 0 ? 1 : 0; }

LONG ItemDotsToDisplay(DriverContext* ctx, WORD id, LONG length) {
  if (length < 0) return 0;
  if (id != 0) length = ItemGetShownById(ctx, id);
  return static_cast<LONG>(GeoDotsToUnits(UnitFlag(ctx), static_cast<DWORD>(length), kGeoDotsPerInch));
}

LONG ItemDisplayToDots(DriverContext* ctx, WORD id, LONG length) {
  if (length < 0) return 0;
  LONG dots = static_cast<LONG>(GeoUnitsToDots(UnitFlag(ctx), static_cast<DWORD>(length), kGeoDotsPerInch));
  if (id != 0) ItemSetShownById(ctx, id, dots);
  return dots;
}

int ItemGetFreeSizeLimits(DriverContext* ctx, WORD id, LONG* minimum, LONG* maximum) {
  const ModelRecord& m = ModelOf(ctx);
  LONG lo, hi;
  if (id == ItemId::wdmFreeSizeWidth) {
    lo = m.customWidthMin;
    hi = m.customWidthMax;
  } else if (id == ItemId::wdmFreeSizeLength) {
    lo = m.customLengthMin;
    hi = m.customLengthMax;
  } else {
    return 0;
  }
  if (maximum) *maximum = RoundMaxInward(ctx, hi);
  if (minimum) *minimum = RoundMinInward(ctx, lo);
  return 1;
}

int ItemIsDataMmLength(WORD id) {
  return id == ItemId::zdmPaperFreeSizeWidth || id == ItemId::zdmPaperFreeSizeLength ? 1 : 0;
}

LONG ItemDataValueToItem(WORD id, LONG value) {
  if (!ItemIsDataMmLength(id)) return value;
  return static_cast<LONG>(GeoMm10ToDots(value > 0 ? static_cast<DWORD>(value) : 0, kGeoDotsPerInch));
}

int ItemGetControlRange(DriverContext* ctx, const ControlRecord* control, LONG* minimum,
                        LONG* maximum) {
  if (control == nullptr) return 0;
  LONG first = 0, second = 0;
  if (kModuleServices.controlLimits(ctx, control, &first, &second)) {
    if (maximum) *maximum = ItemDotsToDisplay(ctx, 0, first);
    if (minimum) *minimum = ItemDotsToDisplay(ctx, 0, second);
    return 1;
  }
  ItemUiFacts facts{};
  if (!CtxStepTable().getUiFacts(ctx, control->featureKey, &facts)) return 0;
  const WORD id = control->item != nullptr ? control->item->id : 0;
  if (maximum) *maximum = RoundMaxInward(ctx, ItemDataValueToItem(id, facts.maximum));
  if (minimum) *minimum = RoundMinInward(ctx, ItemDataValueToItem(id, facts.minimum));
  return 1;
}

// ---------------------------------------------------------------------------
// Output paper.

namespace {

constexpr LONG kPaperLetter = 1;
constexpr LONG kPaperTabloid = 3;
constexpr LONG kPaperA3 = 8;
constexpr LONG kPaperA4 = 9;
constexpr LONG kPaperSameAsDocument = 1024;
constexpr LONG kPaperFreeFirst = 384;  // registered free sizes 384-393
constexpr LONG kPaperFreeLast = 393;

LONG Get(DriverContext* ctx, WORD id) { return static_cast<LONG>(ItemGetById(ctx, id)); }

bool IsStandardOutput(LONG v) { return v >= 1025 && v <= 1028; }

// User scaling is in force when scaling is selected and its type is not fit.
bool UserScalingInForce(DriverContext* ctx) {
  return Get(ctx, ItemId::zdmFuncSelectScale) != 0 && Get(ctx, ItemId::zdmScaleType) != 2;
}
}  // namespace

int ItemPrefersLetterSizes(DriverContext* ctx) {
  bool localized = Get(ctx, ItemId::zdmDriverType) != 0 && Get(ctx, ItemId::zdmLocaleID) != 0;
  bool hidden = Get(ctx, ItemId::zdmHiddenFunc16) == 1;
  return localized != hidden ? 1 : 0;
}

LONG ItemPickStandardPaper(DriverContext* ctx) {
  // The answer starts at 1 (the small size, which is what the job-type
  // module answers): without it a context whose module list is empty would
  // choose from whatever the stack held.
  ModEvStandardPaperSmallArgs args{};
  args.answer = 1;
  ModBroadcast(ctx, kModEvStandardPaperSmall, &args);
  bool small = args.answer == 1;
  if (ItemPrefersLetterSizes(ctx)) return small ? kPaperLetter : kPaperTabloid;
  return small ? kPaperA4 : kPaperA3;
}

int ItemIsAutoFitToStandard(DriverContext* ctx) {
  if ((Get(ctx, ItemId::zdmFrontFunc) & 8) == 0 || Get(ctx, ItemId::zdmExtOutput2A4Fit) == 0) return 0;
  LONG out = Get(ctx, ItemId::zdmOutPaperSize);
  if (out < 1024 || out > 1028) return 0;
  LONG method = Get(ctx, ItemId::zdmPrnMethod);
  if (method == 5 || method == 7) return 0;
  if (UserScalingInForce(ctx)) return 0;
  LONG doc = Get(ctx, ItemId::dmPaperSize);
  LONG standard = ItemPickStandardPaper(ctx);
  if (standard != doc) return TabIsInStandardSizeListFor(standard, doc) ? 1 : 0;
  return 0;
}

LONG ItemGetOutputPaperSize(DriverContext* ctx) {
  LONG out = Get(ctx, ItemId::zdmOutPaperSize);
  if (out == kPaperSameAsDocument) {
    return ItemIsAutoFitToStandard(ctx) ? ItemPickStandardPaper(ctx) : Get(ctx, ItemId::dmPaperSize);
  }
  if (IsStandardOutput(out)) return ItemPickStandardPaper(ctx);
  return out;
}

void ItemSyncPaperSettings(DriverContext* ctx, int kind) {
  if (ctx == nullptr) return;
  const CtxSteps& steps = CtxStepTable();
  if (kind == 1) {
    steps.applyPaper(ctx, 0, Get(ctx, ItemId::dmPaperSize));
    LONG out = Get(ctx, ItemId::zdmOutPaperSize);
    bool standard = IsStandardOutput(out);
    steps.applyPaper(ctx, 1, standard ? ItemPickStandardPaper(ctx) : out);
    bool fit = Get(ctx, ItemId::zdmFuncSelectScale) == 1 && Get(ctx, ItemId::zdmScaleType) == 2;
    if (standard || fit) {
      // Destination over source, in percent, the smaller of width and
      // length. A zero source length or width gives no ratio (GeoMulDiv
      // would say 0xFFFFFFFF, a scale nobody asked for); with neither ratio
      // the scale items keep their values.
      DWORD srcW = static_cast<DWORD>(Get(ctx, ItemId::zdmSrcPaperWidthDot));
      DWORD srcL = static_cast<DWORD>(Get(ctx, ItemId::zdmSrcPaperLengthDot));
      bool haveW = srcW != 0, haveL = srcL != 0;
      DWORD byW = haveW ? GeoMulDiv(static_cast<DWORD>(Get(ctx, ItemId::zdmDstPaperWidthDot)), 100, srcW) : 0;
      DWORD byL = haveL ? GeoMulDiv(static_cast<DWORD>(Get(ctx, ItemId::zdmDstPaperLengthDot)), 100, srcL) : 0;
      if (haveW || haveL) {
        DWORD scale = !haveW ? byL : !haveL ? byW : (byW < byL ? byW : byL);
        ItemSetShownById(ctx, ItemId::zdmScaleH, static_cast<LONG>(scale));
        ItemSetShownById(ctx, ItemId::zdmScaleV, static_cast<LONG>(scale));
      }
    } else if (out == kPaperSameAsDocument && !UserScalingInForce(ctx)) {
      ItemSetById(ctx, ItemId::zdmScaleH, 100);
      ItemSetById(ctx, ItemId::zdmScaleV, 100);
    }
    return;
  }
  if (kind == 3 || kind == 4) {
    LONG paper = Get(ctx, kind == 3 ? ItemId::dmPaperSize : ItemId::zdmOutPaperSize);
    if (paper >= kPaperFreeFirst && paper <= kPaperFreeLast) {
      steps.loadFreeSize(ctx, static_cast<int>(paper - kPaperFreeFirst));
    }
  }
}
