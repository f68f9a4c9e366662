// Page geometry of the private devmode (geometry.h): the source and output
// page items in dots, the user paper sizes, the resolution items and the
// derived dmDuplex. Reads the paper areas and the accepted paper codes of
// the context's data image.
#include "devmode/geometry.h"

#include <algorithm>

#include "datafile/image_query.h"
#include "rules/image_query_ctx.h"
#include "rules/paper_conditions.h"
#include "rules/paper_query.h"
#include "rules/rule_eval.h"
#include "settings/context_services.h"
#include "settings/context_steps.h"
#include "devmode/dm_defaults.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"

namespace {

// The six page items of the source page, in order: length, width,
// printable length and width, x and y offset; the output page's six follow
// the same order.
constexpr WORD kSrcPageFirst = ItemId::zdmSrcPaperLengthDot;
constexpr WORD kDstPageFirst = ItemId::zdmDstPaperLengthDot;

constexpr DWORD kDmPaperSizeBit = 0x2;
constexpr DWORD kDmPaperLengthBit = 0x4;
constexpr DWORD kDmPaperWidthBit = 0x8;
constexpr DWORD kDmPrintQualityBit = 0x400;

// Balance macros: 17 for the normal resolutions, 18 for the fine ones.
constexpr LONG kBalanceNormal = 17;
constexpr LONG kBalanceFine = 18;

LONG Get(DriverContext* ctx, WORD id) { return static_cast<LONG>(ItemGetById(ctx, id)); }
DWORD GetU(DriverContext* ctx, WORD id) { return static_cast<DWORD>(ItemGetById(ctx, id)); }
void Set(DriverContext* ctx, WORD id, LONG_PTR v) { ItemSetById(ctx, id, v); }

void SetFields(DriverContext* ctx, DWORD set, DWORD clear) {
  Set(ctx, ItemId::dmFields, static_cast<LONG_PTR>((GetU(ctx, ItemId::dmFields) & ~clear) | set));
}

bool IsLandscape(DriverContext* ctx) { return Get(ctx, ItemId::dmOrientation) == 2; }

// The code as shown value of item itemId (its value map), as the data
// image's paper options are keyed.
WORD ShownOf(DriverContext* ctx, WORD itemId, LONG code) {
  return static_cast<WORD>(ItemStoredToShown(ctx, ItemFindById(ctx, itemId), code));
}

// The data file offers the paper value for item 8 and no rule disables it.
bool PaperAccepted(DriverContext* ctx, WORD shown) {
  const DWORD rec = ImgLookupUiRecord(ItemId::dmPaperSize, ctx);
  if (!rec || !ctx->image || !ImgFindOption(ctx->image, rec, shown)) return false;
  return RuleIsValueDisabled(rec, shown, ctx) == 0;
}

DWORD NonNegative(LONG v) { return v > 0 ? static_cast<DWORD>(v) : 0; }

// Length and width of a user paper in 1200-dpi dots, after filling and
// selecting its slot. The registered sizes live in the WorkArea's slots;
// the two custom sizes in their own items (width, length, tray, orient).
bool UserPaperDots(DriverContext* ctx, LONG code, DWORD* length, DWORD* width) {
  if (code == kGeoPaperCustom || code == kGeoPaperOutCustom) {
    const WORD first = code == kGeoPaperCustom ? ItemId::zdmPaperFreeSizeWidth : ItemId::zdmPrintFreeSizeWidth;
    *width = NonNegative(ItemGetShownById(ctx, first));
    *length = NonNegative(ItemGetShownById(ctx, static_cast<WORD>(first + 1)));
    return true;
  }
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr || code < kGeoFreeSizeFirst || code > kGeoFreeSizeLast) return false;
  const int slot = static_cast<int>(code - kGeoFreeSizeFirst);
  CtxStepTable().loadFreeSize(ctx, slot);
  *width = NonNegative(wa->freeSizes[slot].width);
  *length = NonNegative(wa->freeSizes[slot].length);
  return true;
}

// A length in 1200-dpi dots kept within the display-unit limits of a
// custom size item (916 width, 917 length); no limits, no change.
DWORD ClampToLimits(DriverContext* ctx, WORD limitItem, DWORD dots) {
  LONG lo = 0, hi = 0;
  if (!ItemGetFreeSizeLimits(ctx, limitItem, &lo, &hi) || hi <= 0 || lo > hi) return dots;
  const int unit = ItemIsUnitMm(ctx) ? kGeoUnitMm10 : kGeoUnitInch100;
  const LONG shown = static_cast<LONG>(GeoDotsToUnits(unit, dots, kGeoDotsPerInch));
  if (shown < lo) return GeoUnitsToDots(unit, static_cast<DWORD>(std::max<LONG>(lo, 0)), kGeoDotsPerInch);
  if (shown > hi) return GeoUnitsToDots(unit, static_cast<DWORD>(hi), kGeoDotsPerInch);
  return dots;
}

// Writes one page's six items from first on.
void WritePage(DriverContext* ctx, WORD first, DWORD length, DWORD width, DWORD prnLength,
               DWORD prnWidth, LONG x, LONG y) {
  Set(ctx, first, length);
  Set(ctx, static_cast<WORD>(first + 1), width);
  Set(ctx, static_cast<WORD>(first + 2), prnLength);
  Set(ctx, static_cast<WORD>(first + 3), prnWidth);
  Set(ctx, static_cast<WORD>(first + 4), NonNegative(x));
  Set(ctx, static_cast<WORD>(first + 5), NonNegative(y));
}

// The page of a data-file paper from its area at the current resolution.
void WriteAreaPage(DriverContext* ctx, WORD first, const RECT& a, const SIZE& s) {
  WritePage(ctx, first, NonNegative(s.cy), NonNegative(s.cx), NonNegative(a.bottom - a.top),
            NonNegative(a.right - a.left), a.left, a.top);
}

DWORD DotsToMm10Up(DWORD dots) { return GeoDotsToUnits(kGeoUnitMm10, dots, kGeoDotsPerInch); }

void SetPaperDots(LONG code, WORD itemId, DriverContext* ctx, BYTE* devmode, bool rotated) {
  if (ctx == nullptr || ctx->settings == nullptr) return;
  const DWORD r = GetU(ctx, ItemId::zdmDstResolutionW);
  RECT area{};
  SIZE size{};
  // The paper item's own code is the one the acceptance below asks about.
  const WORD shown = ShownOf(ctx, itemId, code);
  const BOOL hasArea = ImgGetPaperArea(ctx, &area, &size, shown);
  Set(ctx, ItemId::zdmFuncSelectFreeShortOver, 0);
  if (GeoIsUserPaperCode(code, ctx)) {
    DWORD length = 0, width = 0;
    if (!hasArea || !UserPaperDots(ctx, code, &length, &width)) return;
    width = ClampToLimits(ctx, ItemId::wdmFreeSizeWidth, width);
    length = ClampToLimits(ctx, ItemId::wdmFreeSizeLength, length);
    if (rotated && IsLandscape(ctx)) std::swap(length, width);
    const bool oversize = length > kGeoOversizeDots || width > kGeoOversizeDots;
    if (oversize) Set(ctx, ItemId::zdmFuncSelectFreeShortOver, 1);
    const DWORD l = GeoRescale(length, kGeoDotsPerInch, r);
    const DWORD w = GeoRescale(width, kGeoDotsPerInch, r);
    WritePage(ctx, kSrcPageFirst, l, w, GeoPrintableExtent(l, area.top),
              GeoPrintableExtent(w, area.left), area.left, area.top);
    if (!oversize) {
      ModEvItemsToPaperArgs args{devmode, 0};
      ModBroadcast(ctx, kModEvItemsToPaper, &args);
      if (!args.handled) {
        Set(ctx, ItemId::dmPaperLength, DotsToMm10Up(length));
        Set(ctx, ItemId::dmPaperWidth, DotsToMm10Up(width));
      }
      SetFields(ctx, kDmPaperLengthBit | kDmPaperWidthBit | kDmPaperSizeBit, 0);
    } else {
      Set(ctx, ItemId::dmPaperLength, 0);
      Set(ctx, ItemId::dmPaperWidth, 0);
      SetFields(ctx, kDmPaperSizeBit, kDmPaperLengthBit | kDmPaperWidthBit);
    }
    return;
  }
  if (!hasArea || !PaperAccepted(ctx, itemId == ItemId::dmPaperSize ? shown : ShownOf(ctx, ItemId::dmPaperSize, code)))
    return;
  WriteAreaPage(ctx, kSrcPageFirst, area, size);
  SIZE dims{};
  if (ImgGetPaperDims(ctx, &dims, 0)) {
    Set(ctx, ItemId::dmPaperLength, dims.cy);
    Set(ctx, ItemId::dmPaperWidth, dims.cx);
  }
  SetFields(ctx, kDmPaperSizeBit, kDmPaperLengthBit | kDmPaperWidthBit);
}

void SetOutputPaperDots(LONG code, WORD itemId, DriverContext* ctx, BYTE*, bool rotated) {
  if (ctx == nullptr || ctx->settings == nullptr) return;
  SIZE out{};
  if (ImgGetOutputPaperSize(ctx, &out)) {
    Set(ctx, ItemId::zdmDstPaperLengthMM, out.cy);
    Set(ctx, ItemId::zdmDstPaperWidthMM, out.cx);
  }
  if (GeoIsSameAsSourcePaper(code)) {
    code = Get(ctx, ItemId::dmPaperSize);
    if (GeoIsUserPaperCode(code, ctx)) {
      for (WORD i = 0; i < 6; ++i)
        Set(ctx, static_cast<WORD>(kDstPageFirst + i), GetU(ctx, static_cast<WORD>(kSrcPageFirst + i)));
      return;
    }
  }
  ItemRecord* outRec = ItemFindById(ctx, itemId);
  // The code as a document paper: the acceptance below asks about it, and
  // the area is read for it when the output item does not list the code.
  const WORD asPaper = ShownOf(ctx, ItemId::dmPaperSize, code);
  const WORD shown =
      outRec != nullptr && ItemIsValueListed(ctx, outRec, code) ? ShownOf(ctx, itemId, code) : asPaper;
  RECT area{};
  SIZE size{};
  if (!ImgGetPaperArea(ctx, &area, &size, shown)) return;
  if (GeoIsUserPaperCode(code, ctx)) {
    DWORD length = 0, width = 0;
    if (!UserPaperDots(ctx, code, &length, &width)) return;
    if (rotated && IsLandscape(ctx)) std::swap(length, width);
    const DWORD l = GeoRescale(length, kGeoDotsPerInch, GetU(ctx, ItemId::zdmDstResolutionH));
    const DWORD w = GeoRescale(width, kGeoDotsPerInch, GetU(ctx, ItemId::zdmDstResolutionW));
    WritePage(ctx, kDstPageFirst, l, w, GeoPrintableExtent(l, area.top),
              GeoPrintableExtent(w, area.left), area.left, area.top);
    return;
  }
  if (!PaperAccepted(ctx, asPaper)) return;
  WriteAreaPage(ctx, kDstPageFirst, area, size);
}

}  // namespace

DWORD GeoPrintableExtent(DWORD extent, LONG margin) {
  const uint64_t twice = 2u * static_cast<uint64_t>(NonNegative(margin));
  return extent > twice ? static_cast<DWORD>(extent - twice) : 0;
}

int GeoIsUserPaperCode(LONG code, DriverContext* ctx) {
  return code != 0 && GeoFindUserPaperIndex(code, ctx) >= 0 ? 1 : 0;
}

int GeoIsCustomOrFreeSize(LONG code) {
  return (code >= kGeoFreeSizeFirst && code <= kGeoFreeSizeLast) || code == kGeoPaperOutCustom ||
                 code == kGeoPaperCustom
             ? 1
             : 0;
}

int GeoIsSameAsSourcePaper(LONG code) { return code == kGeoPaperSameAsSource ? 1 : 0; }

int GeoPaperFreeSizeSlot(DriverContext* ctx) {
  const LONG code = Get(ctx, ItemId::dmPaperSize);
  return code >= kGeoFreeSizeFirst && code <= kGeoFreeSizeLast ? static_cast<int>(code - kGeoFreeSizeFirst) : -1;
}

int GeoOutputFreeSizeSlot(DriverContext* ctx) {
  const LONG code = Get(ctx, ItemId::zdmOutPaperSize);
  return code >= kGeoFreeSizeFirst && code <= kGeoFreeSizeLast ? static_cast<int>(code - kGeoFreeSizeFirst) : -1;
}

void GeoSyncResolutionItems(BYTE*, DriverContext* ctx) {
  const LONG p = Get(ctx, ItemId::dmPrintQuality);
  Set(ctx, ItemId::dmYResolution, p);
  Set(ctx, ItemId::zdmDstResolutionW, p);
  Set(ctx, ItemId::zdmDstResolutionH, p);
  if (Get(ctx, ItemId::zdmLock000InfoBitResolution) == 1 || Get(ctx, ItemId::zdmUseUserMacro) != 0) return;
  const bool normal = p == 200 || p == 300 || p == 400 || p == 600;
  Set(ctx, ItemId::zdmBalanceMacro, normal ? kBalanceNormal : kBalanceFine);
}

void GeoSyncQualityFromResolution(BYTE*, DriverContext* ctx) {
  const LONG r = Get(ctx, ItemId::zdmDstResolutionW);
  Set(ctx, ItemId::zdmDstResolutionH, r);
  Set(ctx, ItemId::dmPrintQuality, r);
  Set(ctx, ItemId::dmYResolution, r);
}

void GeoSetCustomPaperDots(BYTE*, DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr) return;
  const DWORD r = NonNegative(Get(ctx, ItemId::dmPrintQuality));
  RECT area{};
  SIZE size{};
  if (!ImgGetPaperArea(ctx, &area, &size, ShownOf(ctx, ItemId::dmPaperSize, kGeoPaperCustom))) return;
  // dmPaperLength/Width come straight from the application: a size below
  // twice the margins must give an empty printable area, not a wrapped one.
  const DWORD l = GeoMm10ToDots(NonNegative(Get(ctx, ItemId::dmPaperLength)), r);
  const DWORD w = GeoMm10ToDots(NonNegative(Get(ctx, ItemId::dmPaperWidth)), r);
  WritePage(ctx, kSrcPageFirst, l, w, GeoPrintableExtent(l, area.top), GeoPrintableExtent(w, area.left),
            area.left, area.top);
}

void GeoSetPaperDots(LONG code, WORD itemId, DriverContext* ctx, BYTE* devmode) {
  SetPaperDots(code, itemId, ctx, devmode, false);
}
void GeoSetPaperDotsRotated(LONG code, WORD itemId, DriverContext* ctx, BYTE* devmode) {
  SetPaperDots(code, itemId, ctx, devmode, true);
}
void GeoSetOutputPaperDots(LONG code, WORD itemId, DriverContext* ctx, BYTE* devmode) {
  SetOutputPaperDots(code, itemId, ctx, devmode, false);
}
void GeoSetOutputPaperDotsRotated(LONG code, WORD itemId, DriverContext* ctx, BYTE* devmode) {
  SetOutputPaperDots(code, itemId, ctx, devmode, true);
}

void GeoDeriveDmDuplex(BYTE*, DriverContext* ctx) {
  if (Get(ctx, ItemId::zdmFuncSelectDuplex) == 0) {
    Set(ctx, ItemId::dmDuplex, 1);
    return;
  }
  const LONG current = Get(ctx, ItemId::dmDuplex);
  if (ItemGetCustomFunc(ctx, ItemId::wdmCustomFunc0) != 0 && (current == 2 || current == 3)) return;
  const LONG t = Get(ctx, ItemId::zdmDuplexType);
  const bool landscape = IsLandscape(ctx);
  LONG d;
  if (t == 0) {
    d = 1;
  } else if (t == 1 || t == 17 || t == 20) {  // class A: bound on the short edge
    d = landscape ? 2 : 3;
  } else {
    d = landscape ? 3 : 2;
  }
  Set(ctx, ItemId::dmDuplex, d);
}

LONG GeoTrayOfUserPaper(DriverContext* ctx, LONG code, int mode) {
  if (ctx == nullptr || !GeoIsCustomOrFreeSize(code) || (mode != 0 && mode != 1)) return 0;
  LONG tray = 0;
  if (code == kGeoPaperCustom || code == kGeoPaperOutCustom) {
    const WORD first = code == kGeoPaperCustom ? ItemId::zdmPaperFreeSizeWidth : ItemId::zdmPrintFreeSizeWidth;
    tray = Get(ctx, static_cast<WORD>(first + 2));
  } else {
    WorkArea* wa = CtxWork(ctx);
    if (wa == nullptr) return 0;
    const int slot = static_cast<int>(code - kGeoFreeSizeFirst);
    CtxStepTable().loadFreeSize(ctx, slot);
    tray = wa->freeSizes[slot].tray;
  }
  if (mode == 0) return tray;
  Set(ctx, ItemId::dmDefaultSource, tray);
  return 1;
}

LONG GeoJudgeLimitedResolution(DriverContext* ctx, int destination) {
  return JudgeLimitedResolution(ctx, destination);
}

LONG GeoRecomputeAll(DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr) return 0;
  BYTE* dm = ctx->settings;
  const LONG limited = GeoJudgeLimitedResolution(ctx, 0);
  if (limited != 0) Set(ctx, ItemId::dmPrintQuality, limited);
  SetFields(ctx, kDmPrintQualityBit, 0);
  GeoSyncResolutionItems(dm, ctx);
  GeoSetPaperDots(Get(ctx, ItemId::dmPaperSize), ItemId::dmPaperSize, ctx, dm);
  GeoSetOutputPaperDots(Get(ctx, ItemId::zdmOutPaperSize), ItemId::zdmOutPaperSize, ctx, dm);
  DmApplyAllTransacts(ctx);
  return 0;
}

int DmCollateAvailable(DriverContext* ctx) { return CapsHasCollate(ctx); }

void DmNotifyModulesRevalidate(DriverContext* ctx) { ModBroadcast(ctx, kModEvCheckChapterTrays, nullptr); }
