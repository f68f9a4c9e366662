// Paper, tray, resolution, fold and media conditions (see paper_conditions.h).
#include "rules/paper_conditions.h"

#include <initializer_list>

#include "rules/item_getters.h"
#include "settings/build_constants.h"
#include "settings/context_steps.h"
#include "settings/dm_resolution.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_predicates.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/sys_version.h"

namespace {

LONG Get(DriverContext* ctx, WORD id) { return static_cast<LONG>(ItemGetById(ctx, id)); }
DWORD GetU(DriverContext* ctx, WORD id) { return static_cast<DWORD>(ItemGetById(ctx, id)); }

// Dot limits of a page at the current resolution.
constexpr DWORD kPageDotsLimit = 30709;       // below: fits
constexpr DWORD kPageDotsLimitLarge = 32124;  // at most: fits the large test
// The resolution a page too large falls back to, and the highest that
// needs no test.
constexpr LONG kFallbackDpi = 600;
// The tint block prints at 200 dpi only through the fallback resolution.
constexpr LONG kTintBlockDpi = 200;
constexpr unsigned kTintBlockFeatureBit = 8;
constexpr uint16_t kTintBlockFeature = 3;
constexpr uint16_t kSettingsLockFeature = 2;
// N-up kind of poster printing; poster types carry the factor above 0x8000.
constexpr LONG kNupPoster = 9;
constexpr WORD kPosterBase = 0x8000;
// Scale type 2 is "fit to paper" (no user scaling); type 1 scales both
// sides by the horizontal factor.
constexpr LONG kScaleFit = 2;
constexpr LONG kScaleUniform = 1;

// ---------------------------------------------------------------------------
// Fold tables (by machine code; none for this build's code).

struct FoldRow {
  int16_t paper;
  uint8_t foldClass;
};

constexpr FoldRow kFoldClasses[] = {
    {8, 1},   {12, 1},  {3, 1},   {5, 1},   {9, 2},   {1, 2},   {6, 3},   {11, 3},  {13, 3},  {70, 3},
    {88, 3},  {43, 3},  {82, 3},  {7, 3},   {514, 3}, {513, 3}, {14, 3},  {517, 3}, {93, 3},  {384, 3},
    {385, 3}, {386, 3}, {387, 3}, {388, 3}, {389, 3}, {390, 3}, {391, 3}, {392, 3}, {393, 3}, {256, 3},
    {448, 3}, {0, 0}};
// The same rows with A3 wide in front as class 1 (its later class 3 row
// is never reached).
constexpr FoldRow kFoldClassesWide[] = {
    {512, 1}, {8, 1},   {12, 1},  {3, 1},   {5, 1},   {9, 2},   {1, 2},   {6, 3},   {11, 3},  {13, 3},
    {70, 3},  {88, 3},  {43, 3},  {82, 3},  {7, 3},   {514, 3}, {513, 3}, {14, 3},  {517, 3}, {93, 3},
    {384, 3}, {385, 3}, {386, 3}, {387, 3}, {388, 3}, {389, 3}, {390, 3}, {391, 3}, {392, 3}, {393, 3},
    {256, 3}, {448, 3}, {512, 3}, {0, 0}};
constexpr WORD kFoldTraysFixed[] = {1, 3, 2, 256, 261, 262, 263, 0};
constexpr WORD kFoldTraysLct[] = {1, 3, 2, 256, 11, 0};

const FoldRow* FoldClassTable(DriverContext* ctx) {
  switch (Get(ctx, ItemId::zdmMachineID)) {
    case 144: case 158: case 186: return kFoldClasses;
    case 162: return kFoldClassesWide;
    default: return nullptr;
  }
}

const WORD* FoldTrayList(DriverContext* ctx) {
  switch (Get(ctx, ItemId::zdmMachineID)) {
    case 144: return kFoldTraysFixed;
    case 158: case 186: case 162: return kFoldTraysLct;
    default: return nullptr;
  }
}

uint8_t FoldClassOf(DriverContext* ctx, LONG paper) {
  const FoldRow* row = FoldClassTable(ctx);
  if (row == nullptr) return 0;
  for (; row->paper != 0; ++row) {
    if (row->paper == static_cast<int16_t>(paper)) return row->foldClass;
  }
  return 0;
}

// A tray of the machine's fold tray list holds paper fed with orientation
// (byClass: its paper is of that fold class).
int FoldTrayMatches(DriverContext* ctx, LONG value, LONG orientation, bool byClass) {
  const WORD* tray = FoldTrayList(ctx);
  if (tray == nullptr) return 0;
  for (; *tray != 0; ++tray) {
    WORD paper = 0xFFFF;
    LONG orient = -1;
    TrayGetPaper(ctx, *tray, &paper, &orient);
    if (orient != orientation) continue;
    if (byClass ? FoldClassOf(ctx, paper) == static_cast<uint8_t>(value) : paper == static_cast<WORD>(value)) {
      return 1;
    }
  }
  return 0;
}

// Media types whose custom media the uses restrict: "DMMEDIA_COLOR",
// "DMMEDIA_SEAL", "DMMEDIA_THICK", "DMMEDIA_THICK2",
// "DMMEDIA_TRANSPARENCY", "DMMEDIA_ENVELOPE"; the tray list leaves out the
// first.
constexpr LONG kMediaColor = 264;
constexpr LONG kRestrictedMedia[] = {kMediaColor, 262, 257, 293, 2, 276};
constexpr LONG kCustomMediaFirst = 1025;
constexpr int kCustomMediaCount = 16;

bool InRestrictedList(LONG media, bool withColor) {
  for (LONG m : kRestrictedMedia) {
    if (m == media && (withColor || m != kMediaColor)) return true;
  }
  return false;
}

}  // namespace

int JudgeTrayHasOutputPaper(DriverContext* ctx, LONG tray) {
  return TrayHasPaper(ctx, tray, ItemGetOutputPaperSize(ctx));
}

// ---------------------------------------------------------------------------
// Resolution fallback.

int JudgeDstPageFits(DriverContext* ctx) {
  return GetU(ctx, ItemId::zdmDstPaperWidthDot) < kPageDotsLimit &&
                 GetU(ctx, ItemId::zdmDstPaperLengthDot) < kPageDotsLimit
             ? 1
             : 0;
}

int JudgeDstPageFitsLarge(DriverContext* ctx) {
  return GetU(ctx, ItemId::zdmDstPaperWidthDot) <= kPageDotsLimitLarge &&
                 GetU(ctx, ItemId::zdmDstPaperLengthDot) <= kPageDotsLimitLarge
             ? 1
             : 0;
}

int JudgeSrcPageFitsLarge(DriverContext* ctx) {
  return GetU(ctx, ItemId::zdmSrcPaperWidthDot) <= kPageDotsLimitLarge &&
                 GetU(ctx, ItemId::zdmSrcPaperLengthDot) <= kPageDotsLimitLarge
             ? 1
             : 0;
}

int JudgeScaledPageFits(DriverContext* ctx) {
  int64_t width = Get(ctx, ItemId::zdmSrcPaperWidthDot);
  int64_t length = Get(ctx, ItemId::zdmSrcPaperLengthDot);
  const LONG scaleType = Get(ctx, ItemId::zdmScaleType);
  if (Get(ctx, ItemId::zdmFuncSelectScale) != 0 && scaleType != kScaleFit) {
    const int64_t h = Get(ctx, ItemId::zdmScaleH);
    const int64_t v = scaleType == kScaleUniform ? h : Get(ctx, ItemId::zdmScaleV);
    width = width * h / 100;
    length = length * v / 100;
  } else if (Get(ctx, ItemId::zdmFuncSelectScale) == 0 && Get(ctx, ItemId::zdmFuncSelectNup) != 0 &&
             Get(ctx, ItemId::zdmNUPPOSTKind) == kNupPoster) {
    const WORD type = static_cast<WORD>(Get(ctx, ItemId::zdmNUPType));
    if (type > kPosterBase) {
      const int64_t k = type - kPosterBase;
      if (k == 1) {
        // Two sheets: the shorter side doubles (the length when both are equal).
        if (width < length) {
          width *= 2;
        } else {
          length *= 2;
        }
      } else {
        width *= k;
        length *= k;
      }
    }
  }
  return width < kPageDotsLimit && length < kPageDotsLimit ? 1 : 0;
}

WORD JudgeResolutionFallback(DriverContext* ctx, int destination, int strict) {
  if (ctx == nullptr || ctx->settings == nullptr) return 0;
  const DWORD fields = GetU(ctx, ItemId::dmFields);
  const WORD resolutionItem = destination == 1 ? ItemId::zdmDstResolutionW : ItemId::dmPrintQuality;

  // 1. The tint block prints at 200 dpi through the fallback resolution.
  if (SysIsFeatureBuilt(kTintBlockFeatureBit) && SysIsFeatureOn(ctx, kTintBlockFeature) && destination == 0 &&
      ItemGetShownById(ctx, ItemId::zdmFunc2SelectTintBlockUI) != 0 &&
      Get(ctx, ItemId::dmPrintQuality) == kTintBlockDpi) {
    return static_cast<WORD>(kFallbackDpi);
  }

  // 2. A resolution lock puts the locked resolution in place (and it
  // stays). A lock naming a resolution the table does not know is no lock.
  bool locked = false;
  LONG cap = 0;
  LONG prev = 0;
  if (SysIsFeatureOn(ctx, kSettingsLockFeature) && ItemIsResolutionLocked(ctx)) {
    const ResolutionEntry* entry =
        DmFindResolution(static_cast<WORD>(Get(ctx, ItemId::zdmLockDstResolutionBoth)));
    if (entry != nullptr) {
      locked = true;
      cap = entry->xDpi;
      prev = Get(ctx, resolutionItem);
      ItemSetById(ctx, resolutionItem, cap);
    }
  }
  const auto lockLimit = [&](LONG r) {
    if (!locked) return r;
    if (strict ? static_cast<DWORD>(prev) <= static_cast<DWORD>(r) : prev == r) return LONG{0};
    return cap < r ? cap : r;
  };

  // 3. A resolution the devmode defaults impose.
  if (destination == 0) {
    const LONG r = CtxStepTable().resolutionOverride(ctx);
    if (r != 0) return static_cast<WORD>(lockLimit(r));
  }

  // 4. Resolution and page items in step with the paper.
  CtxStepTable().resolutionGeometry(ctx, destination, fields);

  // 5. Does the page fit at that resolution?
  const LONG quality = Get(ctx, ItemId::dmPrintQuality);
  const LONG loadShare = Get(ctx, ItemId::zdmLoadShare);
  bool fits;
  if (quality <= kFallbackDpi) {
    fits = true;
  } else if (loadShare >= 0 && loadShare <= 2) {
    if (SysIsWin9x()) {
      fits = GetU(ctx, ItemId::zdmSrcPaperWidthDot) < kPageDotsLimit &&
             GetU(ctx, ItemId::zdmSrcPaperLengthDot) < kPageDotsLimit && JudgeDstPageFitsLarge(ctx);
    } else if (Get(ctx, ItemId::zdmOutPaperSize) == 1024) {
      fits = JudgeSrcPageFitsLarge(ctx) != 0;
    } else {
      fits = JudgeDstPageFitsLarge(ctx) != 0;
    }
  } else {
    fits = JudgeDstPageFits(ctx) && JudgeScaledPageFits(ctx);
  }

  // 6-8.
  return static_cast<WORD>(lockLimit(fits ? 0 : kFallbackDpi));
}

LONG JudgeLimitedResolution(DriverContext* ctx, int destination) {
  return JudgeResolutionFallback(ctx, destination, 0);
}

LONG JudgeLimitedResolutionStrict(DriverContext* ctx, int destination) {
  return JudgeResolutionFallback(ctx, destination, 1);
}

// ---------------------------------------------------------------------------
// Inserted-sheet trays, fold, bypass tray.

int JudgeSamePaperAsSource(DriverContext* ctx, WORD trayItem) {
  // A tray without a record leaves both at -1, which never matches.
  WORD paper = 0xFFFF;
  LONG orientation = -1;
  TrayGetPaper(ctx, Get(ctx, trayItem), &paper, &orientation);
  return TrayHoldsPaperForSource(ctx, paper, orientation);
}

int JudgeFoldPaperType(DriverContext* ctx, int foldClass) {
  return FoldClassOf(ctx, ItemGetOutputPaperSize(ctx)) == static_cast<uint8_t>(foldClass) ? 1 : 0;
}

int JudgeFoldAllowed(DriverContext* ctx, int rightOrLeft) {
  if (!JudgeBypassTrayFree(ctx)) return 0;
  const LONG paper = ItemGetOutputPaperSize(ctx);
  const uint8_t c = FoldClassOf(ctx, paper);
  const int sheetLandscape = JudgeSheetLandscape(ctx);
  switch (c) {
    case 1: return rightOrLeft == sheetLandscape ? FoldTrayMatches(ctx, paper, 0, false) : 0;
    case 2:
      return rightOrLeft == sheetLandscape ? FoldTrayMatches(ctx, paper, 0, false)
                                           : FoldTrayMatches(ctx, 1, 0, true);
    case 3: return FoldTrayMatches(ctx, 1, 0, true) || FoldTrayMatches(ctx, 2, 0, true) ? 1 : 0;
    default: return 0;
  }
}

int JudgeBypassTrayFree(DriverContext* ctx) {
  const auto bypass = [&](WORD id) { return static_cast<WORD>(Get(ctx, id)) == TrayCode::kBypass; };
  if (bypass(ItemId::dmDefaultSource)) return 0;
  if (bypass(ItemId::zdmCoverInputTray) && Get(ctx, ItemId::zdmFuncSelectCover) == 1) return 0;
  if (bypass(ItemId::zdmMPInputTray) && Get(ctx, ItemId::zdmFuncSelectMark) == 1) return 0;
  if (bypass(ItemId::zdmBackCoverInputTray) && Get(ctx, ItemId::zdmFuncSelectBack) == 1) return 0;
  if (bypass(ItemId::zdmReverseCoverInputTray) && Get(ctx, ItemId::zdmFuncSelectReverseCover) == 1) return 0;
  if (Get(ctx, ItemId::zdmFuncSelectChapter) == 1) {
    for (WORD id : {ItemId::wdmChapterTray, ItemId::wdmChapterUseTray1, ItemId::wdmChapterUseTray2,
                    ItemId::wdmChapterUseTray3, ItemId::wdmChapterUseTray4, ItemId::wdmChapterUseTray5,
                    ItemId::wdmChapterUseTray6, ItemId::wdmChapterUseTray7}) {
      if (bypass(id)) return 0;
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Custom media.

int JudgeCustomMediaQuot(DriverContext* ctx, WORD item, int use) {
  const LONG media = Get(ctx, item);
  if (use == 0 || use == 5) return InRestrictedList(media, true) ? 1 : 0;
  if (use == 1) return InRestrictedList(media, false) ? 1 : 0;
  return 0;
}

int JudgeCustomMediaRestricted(DriverContext* ctx, int use) {
  const WORD item = use == 5   ? ItemId::zdmCoverMediaType
                    : use == 6 ? ItemId::zdmMPInputMediaType
                               : ItemId::zdmMediaType;
  // The media item may hold anything a devmode brought: compared before
  // subtracting, so no value overflows.
  const LONG media = Get(ctx, item);
  if (media < kCustomMediaFirst || media >= kCustomMediaFirst + kCustomMediaCount) return 0;
  const LONG k = media - kCustomMediaFirst;
  return JudgeCustomMediaQuot(ctx, static_cast<WORD>(ItemId::wdmCustomMedia1Quot + k), use);
}
