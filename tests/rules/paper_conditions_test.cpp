// The paper, tray, resolution and media conditions on a real context: the
// resolution fallback at its dot limits, for posters and scaled pages,
// under a resolution lock (a lock the resolution table does not know is no
// lock), the tint block; inserted-sheet trays against the main source; the
// bypass tray; the fold conditions; the custom media checks; the locked
// defaults of copy protection and toner saving. One test runs
// condition 835 on the built-in model with the real page geometry.
#include <gtest/gtest.h>

#include "rules/judge_computed.h"
#include "rules/paper_conditions.h"
#include "settings/context_steps.h"
#include "settings/dm_resolution.h"
#include "support/model_image.h"
#include "conditions_fixture.h"

using namespace condtest;

namespace {

constexpr LONG kLoadShareSingle = 0;  // zdmLoadShare 0-2: one printer takes the page whole
constexpr LONG kLoadShareSplit = 16;
constexpr LONG kSameAsSource = 1024;
constexpr LONG kNupPoster = 9;

// The dot limits are exact dot counts no paper of the model gives, so
// these tests set the page items themselves and keep the fallback's
// geometry recompute from deriving them again from the paper.
class FallbackTest : public ConditionTest {
 protected:
  void SetUp() override {
    ConditionTest::SetUp();
    CtxStepTable().resolutionGeometry = [](DriverContext*, int, DWORD) {};
    Set(ItemId::dmPrintQuality, 1200);
    Set(ItemId::zdmDstResolutionW, 1200);
    Set(ItemId::zdmLoadShare, kLoadShareSplit);
    Set(ItemId::zdmOutPaperSize, kA4);
    Set(ItemId::zdmFunc2SelectTintBlockUI, 0);
    Set(ItemId::zdmLock000InfoBitResolution, 0);
    Set(ItemId::zdmNUPPOSTKind, 0);
    Page(ItemId::zdmSrcPaperWidthDot, ItemId::zdmSrcPaperLengthDot, 9921, 14031);
    Page(ItemId::zdmDstPaperWidthDot, ItemId::zdmDstPaperLengthDot, 9921, 14031);
  }
  void Page(WORD widthItem, WORD lengthItem, LONG width, LONG length) {
    Set(widthItem, width);
    Set(lengthItem, length);
  }
  void Dst(LONG w, LONG l) { Page(ItemId::zdmDstPaperWidthDot, ItemId::zdmDstPaperLengthDot, w, l); }
  void Src(LONG w, LONG l) { Page(ItemId::zdmSrcPaperWidthDot, ItemId::zdmSrcPaperLengthDot, w, l); }
  void Lock(WORD resolutionId) {
    Set(ItemId::zdmLock000InfoBitResolution, 1);
    Set(ItemId::zdmLockDstResolutionBoth, resolutionId);
  }
  LONG OverCheck() { return JudgeComputedItem(ctx_, ItemId::ResolutionOverCheck); }
};

}  // namespace

TEST_F(FallbackTest, DotLimitsOfTheDestinationAndSourcePages) {
  struct Case {
    LONG quality, loadShare, outPaper;
    LONG srcW, srcL, dstW, dstL;
    LONG expected;
  };
  const Case cases[] = {
      // At 600 dpi or less any page fits.
      {600, kLoadShareSplit, kA4, 9921, 14031, 40000, 40000, 0},
      // Split load: the destination page below 30709 dots both ways.
      {1200, kLoadShareSplit, kA4, 9921, 14031, 30708, 14031, 0},
      {1200, kLoadShareSplit, kA4, 9921, 14031, 30709, 14031, 600},
      {1200, kLoadShareSplit, kA4, 9921, 14031, 9921, 30709, 600},
      // One printer, same-size output: the source page at most 32124 dots.
      {1200, kLoadShareSingle, kSameAsSource, 32124, 32124, 40000, 40000, 0},
      {1200, kLoadShareSingle, kSameAsSource, 32125, 14031, 9921, 14031, 600},
      {1200, 2, kSameAsSource, 9921, 32125, 9921, 14031, 600},
      // One printer, another output paper: the destination page.
      {1200, kLoadShareSingle, kA4, 40000, 40000, 32124, 32124, 0},
      {1200, kLoadShareSingle, kA4, 9921, 14031, 32125, 9921, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.quality << " " << c.loadShare << " " << c.outPaper << " src " << c.srcW
                                    << "x" << c.srcL << " dst " << c.dstW << "x" << c.dstL);
    Set(ItemId::dmPrintQuality, c.quality);
    Set(ItemId::zdmLoadShare, c.loadShare);
    Set(ItemId::zdmOutPaperSize, c.outPaper);
    Src(c.srcW, c.srcL);
    Dst(c.dstW, c.dstL);
    EXPECT_EQ(JudgeLimitedResolution(ctx_, 0), c.expected);
    EXPECT_EQ(JudgeLimitedResolutionStrict(ctx_, 0), c.expected);
    EXPECT_EQ(OverCheck(), c.expected == 0 ? 1 : 0);
  }
}

TEST_F(FallbackTest, PostersAndScaledPages) {
  struct Case {
    LONG scaleOn, scaleType, scaleH, scaleV;
    LONG nupOn, postKind, nupType;
    LONG srcW, srcL;
    LONG expected;
  };
  const Case cases[] = {
      {0, 0, 100, 100, 0, 0, 0, 30708, 30708, 0},
      {0, 0, 100, 100, 0, 0, 0, 30709, 100, 600},
      // Two-sheet poster: the shorter side doubles (the length when equal).
      {0, 0, 100, 100, 1, kNupPoster, 0x8001, 20000, 15354, 0},
      {0, 0, 100, 100, 1, kNupPoster, 0x8001, 20000, 15355, 600},
      {0, 0, 100, 100, 1, kNupPoster, 0x8001, 15355, 20000, 600},
      {0, 0, 100, 100, 1, kNupPoster, 0x8001, 15354, 15354, 0},
      {0, 0, 100, 100, 1, kNupPoster, 0x8001, 15355, 15355, 600},
      // Other posters multiply both sides.
      {0, 0, 100, 100, 1, kNupPoster, 0x8002, 15354, 15354, 0},
      {0, 0, 100, 100, 1, kNupPoster, 0x8002, 15354, 15355, 600},
      {0, 0, 100, 100, 1, kNupPoster, 0x8003, 10236, 10236, 0},
      {0, 0, 100, 100, 1, kNupPoster, 0x8003, 10237, 10000, 600},
      // Not a poster: N-up kind or type outside, or N-up off.
      {0, 0, 100, 100, 1, 8, 0x8002, 20000, 20000, 0},
      {0, 0, 100, 100, 1, kNupPoster, 0x8000, 20000, 20000, 0},
      {0, 0, 100, 100, 0, kNupPoster, 0x8002, 20000, 20000, 0},
      // Scaling: by H and V, by H alone for type 1, none for type 2; it
      // takes the place of the poster test.
      {1, 0, 200, 100, 0, 0, 0, 15354, 30000, 0},
      {1, 0, 200, 100, 0, 0, 0, 15355, 20000, 600},
      {1, 0, 100, 200, 0, 0, 0, 20000, 15355, 600},
      {1, 1, 200, 100, 0, 0, 0, 10000, 15355, 600},
      {1, 2, 400, 400, 0, 0, 0, 20000, 20000, 0},
      {1, 0, 50, 50, 1, kNupPoster, 0x8002, 40000, 40000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scaleOn << "/" << c.scaleType << " " << c.scaleH << "x"
                                    << c.scaleV << " nup " << c.nupOn << "/" << c.postKind << "/" << std::hex
                                    << c.nupType << std::dec << " src " << c.srcW << "x" << c.srcL);
    Set(ItemId::zdmFuncSelectScale, c.scaleOn);
    Set(ItemId::zdmScaleType, c.scaleType);
    Set(ItemId::zdmScaleH, c.scaleH);
    Set(ItemId::zdmScaleV, c.scaleV);
    Set(ItemId::zdmFuncSelectNup, c.nupOn);
    Set(ItemId::zdmNUPPOSTKind, c.postKind);
    Set(ItemId::zdmNUPType, c.nupType);
    Src(c.srcW, c.srcL);
    EXPECT_EQ(JudgeScaledPageFits(ctx_), c.expected == 0 ? 1 : 0);
    EXPECT_EQ(JudgeLimitedResolution(ctx_, 0), c.expected);
  }
}

TEST_F(FallbackTest, ResolutionLockCapsAndStrictModeKeepsAnEarlierLowResolution) {
  const WORD lock1200 = DmResolutionIdOfXDpi(1200), lock600 = DmResolutionIdOfXDpi(600);
  ASSERT_NE(lock1200, 0);
  ASSERT_NE(lock600, 0);
  Dst(40000, 40000);  // too large for 1200 dpi
  // The resolution before locking was 600: strict mode needs no fallback,
  // so the check holds even for this page; the locked value stays written.
  Set(ItemId::zdmDstResolutionW, 600);
  Lock(lock1200);
  EXPECT_EQ(OverCheck(), 1);
  EXPECT_EQ(Get(ItemId::zdmDstResolutionW), 1200);
  // Before locking it was already 1200: strict mode falls back.
  EXPECT_EQ(OverCheck(), 0);
  EXPECT_EQ(JudgeLimitedResolutionStrict(ctx_, 1), 600);
  // Normal mode: no fallback only when the earlier resolution is the
  // fallback itself.
  Set(ItemId::dmPrintQuality, 600);
  EXPECT_EQ(JudgeLimitedResolution(ctx_, 0), 0);
  EXPECT_EQ(Get(ItemId::dmPrintQuality), 1200);
  EXPECT_EQ(JudgeLimitedResolution(ctx_, 0), 600);
  // A lock below the fallback caps its answer.
  const WORD lock300 = DmResolutionIdOfXDpi(300);
  ASSERT_NE(lock300, 0);
  Lock(lock300);
  Set(ItemId::dmPrintQuality, 1200);
  Set(ItemId::zdmDstResolutionW, 1200);
  EXPECT_EQ(JudgeLimitedResolutionStrict(ctx_, 1), 300);
  EXPECT_EQ(Get(ItemId::zdmDstResolutionW), 300);
}

TEST_F(FallbackTest, LockOnAResolutionTheTableDoesNotKnowIsNoLock) {
  Dst(40000, 40000);
  for (WORD unknown : {WORD{0}, WORD{99}}) {
    SCOPED_TRACE(unknown);
    ASSERT_EQ(DmFindResolution(unknown), nullptr);
    Set(ItemId::zdmDstResolutionW, 1200);
    Set(ItemId::dmPrintQuality, 1200);
    Lock(unknown);
    EXPECT_EQ(JudgeLimitedResolutionStrict(ctx_, 1), 600);
    EXPECT_EQ(JudgeLimitedResolution(ctx_, 0), 600);
    EXPECT_EQ(OverCheck(), 0);
    // Nothing was written in place of the resolution.
    EXPECT_EQ(Get(ItemId::zdmDstResolutionW), 1200);
    EXPECT_EQ(Get(ItemId::dmPrintQuality), 1200);
  }
}

TEST_F(FallbackTest, TintBlockFallsBackFromTwoHundredDpiForTheSourceOnly) {
  Set(ItemId::zdmFunc2SelectTintBlockUI, 1);
  Set(ItemId::dmPrintQuality, 200);
  Set(ItemId::zdmDstResolutionW, 200);
  EXPECT_EQ(JudgeLimitedResolution(ctx_, 0), 600);
  EXPECT_EQ(JudgeLimitedResolution(ctx_, 1), 0);
  EXPECT_EQ(OverCheck(), 1);  // 835 asks about the destination
  // Whatever the page size.
  Dst(40000, 40000);
  EXPECT_EQ(JudgeLimitedResolution(ctx_, 0), 600);
  // Only at 200 dpi, only with the tint block on.
  Dst(9921, 14031);
  Set(ItemId::dmPrintQuality, 300);
  EXPECT_EQ(JudgeLimitedResolution(ctx_, 0), 0);
  Set(ItemId::dmPrintQuality, 200);
  Set(ItemId::zdmFunc2SelectTintBlockUI, 0);
  EXPECT_EQ(JudgeLimitedResolution(ctx_, 0), 0);
}

namespace {
using TraysTest = ConditionTest;
}

TEST_F(TraysTest, InsertedSheetTrayHoldsTheSourcesPaper) {
  struct Case {
    WORD id;        // the condition
    WORD trayItem;  // the inserted-sheet tray it reads
  };
  const Case conditions[] = {
      {ItemId::SamePaperCoverSrcTray, ItemId::zdmCoverInputTray},
      {ItemId::SamePaperMarkSrcTray, ItemId::zdmMPInputTray},
      {ItemId::SamePaperBackCoverSrcTray, ItemId::zdmBackCoverInputTray},
      {ItemId::SamePaperChapterSrcTray, ItemId::wdmChapterTray},
      {ItemId::SamePaperReverseCoverSrcTray, ItemId::zdmReverseCoverInputTray},
  };
  for (const Case& k : conditions) {
    SCOPED_TRACE(k.id);
    Fill(TrayOf(TrayCode::kTray1), kA4, 0, 0);
    Set(k.trayItem, TrayCode::kTray2);
    Fill(TrayOf(TrayCode::kTray2), kA4, 0, 0);
    EXPECT_EQ(JudgeComputedItem(ctx_, k.id), 1);
    Set(TrayOf(TrayCode::kTray2).orient, 1);  // the other feed
    EXPECT_EQ(JudgeComputedItem(ctx_, k.id), 0);
    Fill(TrayOf(TrayCode::kTray2), kA3, 0, 0);
    EXPECT_EQ(JudgeComputedItem(ctx_, k.id), 0);
    // Automatic selection as the source: any unlocked candidate.
    Fill(TrayOf(TrayCode::kTray2), kA3, 0, 0);
    Set(ItemId::dmDefaultSource, TrayCode::kAuto);
    EXPECT_EQ(JudgeComputedItem(ctx_, k.id), 1);  // tray 2 itself
    Set(TrayOf(TrayCode::kTray2).lock, 1);
    EXPECT_EQ(JudgeComputedItem(ctx_, k.id), 0);
    // A tray code without a tray record: the bypass tray with no bypass
    // option installed, automatic selection.
    Set(ItemId::dmDefaultSource, TrayCode::kTray1);
    Fill(kManual, kA4, 0, 0);
    Set(k.trayItem, TrayCode::kBypass);
    EXPECT_EQ(JudgeComputedItem(ctx_, k.id), 0);
    Set(ItemId::zdmSourceOptionTypeManual, 1);
    EXPECT_EQ(JudgeComputedItem(ctx_, k.id), 1);
    Set(k.trayItem, TrayCode::kAuto);
    EXPECT_EQ(JudgeComputedItem(ctx_, k.id), 0);
    Set(k.trayItem, 0);
    Fill(TrayOf(TrayCode::kTray2), 0, 0, 0);
    Fill(kManual, 0, 0, 0);
    Set(ItemId::zdmSourceOptionTypeManual, 0);
  }
}

TEST_F(TraysTest, SameSizeTraysHoldTheOutputPaperEitherWay) {
  struct Case {
    WORD id;
    LONG code;
  };
  for (const Case& c : {Case{ItemId::SameSizeTray1, TrayCode::kTray1}, Case{ItemId::SameSizeTray2, TrayCode::kTray2},
                        Case{ItemId::SameSizeTray3, TrayCode::kTray3}, Case{ItemId::SameSizeTray4, TrayCode::kTray4},
                        Case{ItemId::SameSizeLCT, TrayCode::kLct1}, Case{830, TrayCode::kLct1},
                        Case{832, TrayCode::kTray6}, Case{833, TrayCode::kTray7}}) {
    SCOPED_TRACE(c.id);
    const TrayItems& t = TrayOf(c.code);
    Fill(t, kB5, 1, 1);  // locked: only automatic selection cares
    Set(ItemId::zdmOutPaperSize, kB5);
    EXPECT_EQ(JudgeComputedItem(ctx_, c.id), 1);
    Set(ItemId::zdmOutPaperSize, kA4);
    EXPECT_EQ(JudgeComputedItem(ctx_, c.id), 0);
    Fill(t, 0, 0, 0);
  }
  // The output paper 1024 is the document's paper.
  Fill(TrayOf(TrayCode::kTray3), kLetter, 0, 0);
  Set(ItemId::dmPaperSize, kLetter);
  Set(ItemId::zdmOutPaperSize, kSameAsSource);
  EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::SameSizeTray3), 1);
  EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::SameSizeAuto), 1);
  Set(TrayOf(TrayCode::kTray3).lock, 1);
  EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::SameSizeAuto), 0);
  EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::SameSizeMulti), 0);
  Set(ItemId::zdmSourceOptionTypeMulti, 1);
  Fill(kMulti, kLetter, 1, 0);
  EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::SameSizeMulti), 1);
  EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::SameSizeAuto), 1);
}

TEST_F(TraysTest, BypassTrayFreeUnlessASheetComesFromIt) {
  EXPECT_EQ(JudgeBypassTrayFree(ctx_), 1);
  struct Case {
    WORD tray, function;
  };
  for (const Case& c : {Case{ItemId::zdmCoverInputTray, ItemId::zdmFuncSelectCover},
                        Case{ItemId::zdmMPInputTray, ItemId::zdmFuncSelectMark},
                        Case{ItemId::zdmBackCoverInputTray, ItemId::zdmFuncSelectBack},
                        Case{ItemId::zdmReverseCoverInputTray, ItemId::zdmFuncSelectReverseCover},
                        Case{ItemId::wdmChapterTray, ItemId::zdmFuncSelectChapter},
                        Case{ItemId::wdmChapterUseTray7, ItemId::zdmFuncSelectChapter}}) {
    SCOPED_TRACE(c.tray);
    Set(c.tray, TrayCode::kBypass);
    Set(c.function, 0);
    EXPECT_EQ(JudgeBypassTrayFree(ctx_), 1);
    Set(c.function, 1);
    EXPECT_EQ(JudgeBypassTrayFree(ctx_), 0);
    Set(c.function, 0);
    Set(c.tray, TrayCode::kTray1);
  }
  Set(ItemId::dmDefaultSource, TrayCode::kBypass);
  EXPECT_EQ(JudgeBypassTrayFree(ctx_), 0);
}

TEST_F(TraysTest, FoldConditionsAreZeroOnThisModel) {
  const WORD fold[] = {ItemId::FoldPaperTypeOneselfandNotDouble, ItemId::FoldPaperTypeOneselfandDouble,
                       ItemId::FoldPaperTypeNotOneselfandDouble, ItemId::FoldRightLeft, ItemId::FoldBottom};
  Set(ItemId::dmDefaultSource, TrayCode::kAuto);
  for (LONG paper : {kA3, kA4, kA5, kB4, kLetter}) {
    Set(ItemId::zdmOutPaperSize, paper);
    for (const TrayItems& t : kTrays) Fill(t, paper, 0, 0);
    for (WORD id : fold) EXPECT_EQ(JudgeComputedItem(ctx_, id), 0) << id << " paper " << paper;
  }
  // The tables are there for the folding machines; a devmode of this
  // model never carries their code, so the item is forced here to show
  // the tables are read: A3 is class 1, folded right or left on the
  // portrait sheet when a fold tray holds A3 with feed 0.
  Set(ItemId::zdmMachineID, 144);
  Set(ItemId::zdmOutPaperSize, kA3);
  for (const TrayItems& t : kTrays) Fill(t, kA3, 0, 0);
  EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::FoldPaperTypeOneselfandNotDouble), 1);
  EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::FoldPaperTypeOneselfandDouble), 0);
  EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::FoldBottom), 1);     // portrait sheet: s = 0
  EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::FoldRightLeft), 0);
  Set(ItemId::dmDefaultSource, TrayCode::kBypass);
  EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::FoldBottom), 0);
  Set(ItemId::zdmMachineID, 90);
}

TEST_F(TraysTest, CustomMediaRestrictedByTheirTypeOfPaper) {
  constexpr LONG kColor = 264, kThick = 257, kPlain = 1, kTransparency = 2;
  constexpr LONG kCustom1 = 1025, kCustom16 = 1040;
  Set(ItemId::wdmCustomMedia1Quot, kColor);
  Set(ItemId::wdmCustomMedia16Quot, kThick);
  Set(ItemId::wdmCustomMedia2Quot, kPlain);
  // Coloured paper stays out of the tray list only.
  Set(ItemId::zdmMediaType, kCustom1);
  EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::CustomMediaNotTray), 0);
  EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::CustomMediaNotDuplex), 1);
  EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::CustomMedia1QuotCheck), 1);
  EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::CustomMedia2QuotCheck), 0);
  EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::CustomMediaNotCover), 0);  // reads the cover's medium
  Set(ItemId::zdmCoverMediaType, kCustom1);
  EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::CustomMediaNotCover), 1);
  Set(ItemId::zdmMediaType, kCustom16);
  EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::CustomMediaNotTray), 1);
  EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::CustomMedia16QuotCheck), 1);
  Set(ItemId::wdmCustomMedia16Quot, kTransparency);
  EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::CustomMediaNotTray), 1);
  Set(ItemId::wdmCustomMedia16Quot, kPlain);
  EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::CustomMediaNotTray), 0);
  // Values outside the custom range (a devmode may bring any 32-bit value:
  // the lowest one once overflowed the range test), and uses without a list.
  for (LONG media : {LONG{1024}, LONG{1041}, kColor, LONG{INT32_MIN}, LONG{INT32_MAX}}) {
    Set(ItemId::zdmMediaType, media);
    EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::CustomMediaNotDuplex), 0) << media;
  }
  Set(ItemId::zdmMPInputMediaType, kCustom1);
  EXPECT_EQ(JudgeCustomMediaRestricted(ctx_, 6), 0);
}

// Condition 835 on the built-in model: the real page geometry is derived
// again at every read.
class ResolutionModelTest : public dmtest::ModelImageTest {};

TEST_F(ResolutionModelTest, ReadingTheCheckRecomputesResolutionAndPageItems) {
  DriverContext* ctx = Create();
  ASSERT_NE(ctx, nullptr);
  ItemSetById(ctx, ItemId::dmPaperSize, kA4);
  ItemSetById(ctx, ItemId::zdmOutPaperSize, kSameAsSource);
  ItemSetById(ctx, ItemId::zdmDstResolutionW, 1200);
  ItemSetById(ctx, ItemId::dmPrintQuality, 600);
  ItemSetById(ctx, ItemId::zdmSrcPaperLengthDot, 1);
  ItemSetById(ctx, ItemId::zdmDstPaperLengthDot, 1);
  EXPECT_EQ(JudgeComputedItem(ctx, ItemId::ResolutionOverCheck), 1);
  // dmPrintQuality follows the destination resolution, the page items the
  // paper at that resolution (A4 is 297 mm long: about 14031 dots).
  EXPECT_EQ(ItemGetById(ctx, ItemId::dmPrintQuality), 1200);
  const auto length = static_cast<LONG>(ItemGetById(ctx, ItemId::zdmSrcPaperLengthDot));
  EXPECT_NEAR(length, 14031, 5);
  EXPECT_EQ(ItemGetById(ctx, ItemId::zdmDstPaperLengthDot), length);
  zematest::DestroyContext(ctx);
}

TEST_F(TraysTest, LockedDefaultsOfCopyProtectAndTonerSave) {
  BYTE* lockDefault = ctx_->work->lockDefault;
  ASSERT_NE(lockDefault, nullptr);
  ItemWriteIn(lockDefault, ItemFindById(ctx_, ItemId::zdmFuncSelectCopyProtect), 1);
  ItemWriteIn(lockDefault, ItemFindById(ctx_, ItemId::zdmFuncSelectTonerSave), 0);
  Set(ItemId::zdmFuncSelectCopyProtect, 0);
  Set(ItemId::zdmFuncSelectTonerSave, 1);  // the live values do not count
  Set(ItemId::zdmLock000InfoBitDefault, 0);
  EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::IllegalProtectDefMode), 0);
  EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::TonerSaveDefMode), 0);
  Set(ItemId::zdmLock000InfoBitDefault, 1);
  EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::IllegalProtectDefMode), 1);
  EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::TonerSaveDefMode), 0);
  ItemWriteIn(lockDefault, ItemFindById(ctx_, ItemId::zdmFuncSelectTonerSave), 1);
  EXPECT_EQ(JudgeComputedItem(ctx_, ItemId::TonerSaveDefMode), 1);
}
