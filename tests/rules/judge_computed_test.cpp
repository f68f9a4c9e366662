// The computed rule items on a real context: the finisher conditions by
// family, paper, staple or punch code, what the trays hold and the sheet
// orientation; the finishing feed class; the invariants every model relies
// on (nothing installed answers 0, no LandSet for the long papers, 829 is
// 824, ids without a case are 0); that the items claimed to read settings
// alone write nothing; and a judge of the built-in model reading a
// condition through the rule evaluator.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "rules/image_query_ctx.h"
#include "rules/judge_computed.h"
#include "rules/rule_eval.h"
#include "settings/devmode_layout.h"
#include "settings/item_values.h"
#include "support/model_image.h"
#include "conditions_fixture.h"

using namespace condtest;

namespace {

// Conditions the catalogue leaves unnamed (no data-file name): by id.
constexpr WORD kF5PortSet = 771, kF5StapleType = 774;
constexpr WORD kF10PunchType = 778, kF10StapleType = 779;
constexpr WORD kF3LongPort = 787, kF3SmallLand = 788, kF3SmallPaper = 791, kF3Staple = 792;
constexpr WORD kF6PunchType = 806;
constexpr WORD kF12StapleType = 875;
constexpr WORD kF13PunchType = 879;
constexpr WORD kSameSizeTray4Twin = 829;

// The PortSet, LandSet, StapleTypeSupport and PunchTypeSupport ids of
// every family (the installed-gated kinds), and the LandSet ids alone.
const std::vector<WORD> kGated = {
    ItemId::FinKCPortSet, ItemId::FinKCLandSet, ItemId::FinKCStapleTypeSupport, ItemId::FinKCPunchTypeSupport,
    ItemId::FinKAPortSet, ItemId::FinKALandSet, ItemId::FinKAStapleTypeSupport, ItemId::FinKAPunchTypeSupport,
    771, 772, 774,                  // F5
    775, 776, 778, 779,             // F10
    787, 788, 789, 790, 792,        // F3 (791 has no installed test)
    ItemId::FinKBPortSet, ItemId::FinKBLandSet, ItemId::FinKBStapleTypeSupport, ItemId::FinKBPunchTypeSupport,
    803, 804, 806, 807,             // F6
    ItemId::FinKBExPortSet, ItemId::FinKBExLandSet, ItemId::FinKBExStapleTypeSupport,
    ItemId::FinKBExPunchTypeSupport,
    872, 873, 875,                  // F12
    876, 877, 879, 880,             // F13
};
const std::vector<WORD> kLandSet = {ItemId::FinKCLandSet, ItemId::FinKALandSet, 772, 776, ItemId::FinKBLandSet,
                                    804, ItemId::FinKBExLandSet, 873, 877};
const std::vector<LONG> kLongPapers = {kA3, kB4, kLegal, kTabloid, kFolio, kA3Wide, 513, 514, 517};

// Every finisher kit item.
const std::vector<WORD> kAllKits = {
    ItemId::zdmOutputOptionTypeFinKD,          ItemId::zdmOutputOptionTypeFinKF,
    ItemId::zdmOutputOptionTypeFinKE,          ItemId::zdmOutputOptionTypeFinKG,
    ItemId::zdmOutputOptionType14,             ItemId::zdmOutputOptionType15,
    ItemId::zdmOutputOptionTypeFinKENA,        ItemId::zdmOutputOptionTypeFinKEEU,
    ItemId::zdmOutputOptionTypeFinKENE,        ItemId::zdmOutputOption2TypeFinKFNA2,
    ItemId::zdmOutputOption2TypeFinKFEU2,      ItemId::zdmOutputOption2TypeFinKFNA3,
    ItemId::zdmOutputOption2TypeFinKC,         ItemId::zdmOutputOption2TypeFinKA,
    ItemId::zdmOutputOption2TypeFinKB,         ItemId::zdmOutputOption2TypeFIN1NA,
    ItemId::zdmOutputOption2TypeFIN1EU,        ItemId::zdmOutputOption2TypeFIN1NE,
    ItemId::zdmOutputOption2TypeFIN2NA,        ItemId::zdmOutputOption2TypeFIN2EU,
    ItemId::zdmOutputOption2TypeFIN2NE,        ItemId::zdmOutputOption2TypeFIN3NA,
    ItemId::zdmOutputOption2TypeFIN3EU,        ItemId::zdmOutputOption2TypeFIN3NE,
    ItemId::zdmOutputOption2TypeFIN4NA2,       ItemId::zdmOutputOption2TypeFIN4EU,
    ItemId::zdmOutputOption2TypeFIN4NE,        ItemId::zdmOutputOption2TypeFin1Dom,
    ItemId::zdmOutputOption2TypeFin2Dom,       ItemId::zdmOutputOption2TypeFin3Dom,
    ItemId::zdmOutputOption2TypeFin4Dom,
};

class ComputedTest : public ConditionTest {
 protected:
  LONG Judge(WORD id) { return JudgeComputedItem(ctx_, id); }
  // Tray 1, the source, holds the output paper with that feed (-1: holds
  // another paper).
  void Feed(LONG paper, LONG feed) {
    Set(ItemId::zdmOutPaperSize, paper);
    Fill(TrayOf(TrayCode::kTray1), feed < 0 ? kExecutive + 1000 : paper, feed < 0 ? 0 : feed, 0);
  }
  // Automatic selection over trays 1 and 2, which hold paper with both feeds.
  void FeedBoth(LONG paper) {
    Set(ItemId::zdmOutPaperSize, paper);
    Set(ItemId::dmDefaultSource, TrayCode::kAuto);
    Fill(TrayOf(TrayCode::kTray1), paper, 0, 0);
    Fill(TrayOf(TrayCode::kTray2), paper, 1, 0);
  }
  void Finishing(LONG staple, LONG punch) {
    Set(ItemId::zdmFuncSelectStaple, staple != 0);
    Set(ItemId::zdmStapleType, staple);
    Set(ItemId::zdmFuncSelectPunch, punch != 0);
    Set(ItemId::zdmPunchType, punch);
  }
};

}  // namespace

TEST_F(ComputedTest, FinisherConditionsByFamilyPaperCodeTraysAndOrientation) {
  using namespace ItemId;
  struct Case {
    WORD id;
    std::initializer_list<WORD> kits;
    LONG paper;
    LONG feed;  // orientation tray 1 holds the paper with; -1 none
    bool landscape;
    LONG staple, punch;
    LONG expected;
  };
  const Case cases[] = {
      // The FinKA base kit punches 1-3 only.
      {FinKAPunchTypeSupport, {zdmOutputOption2TypeFinKA}, kA4, 0, false, 0, 17, 0},
      {FinKAPunchTypeSupport, {zdmOutputOption2TypeFinKA}, kA4, 0, false, 0, 1, 1},
      {FinKAPunchTypeSupport, {zdmOutputOption2TypeFinKA}, kA4, 0, false, 0, 2, 0},
      {FinKAPunchTypeSupport, {zdmOutputOption2TypeFinKA}, kA4, 0, true, 0, 2, 1},
      {FinKAPunchTypeSupport, {zdmOutputOption2TypeFinKA}, kA4, -1, false, 0, 1, 0},
      // The NA kit adds 17-19; on the orientation-0 feed only for papers
      // outside list N.
      {FinKAPunchTypeSupport, {zdmOutputOption2TypeFIN2NA}, kA3, 0, false, 0, 17, 1},
      {FinKAPunchTypeSupport, {zdmOutputOption2TypeFIN2NA}, kA4, 0, false, 0, 17, 0},
      {FinKAPunchTypeSupport, {zdmOutputOption2TypeFIN2NA}, kA4, 1, true, 0, 17, 1},
      {FinKAPunchTypeSupport, {zdmOutputOption2TypeFIN2NA, zdmOutputOption2TypeFIN2NoPunch}, kA3, 0, false, 0, 17, 0},
      // A5 is in F8's extended list only; Statement only while F8 is
      // installed; F11 takes both without an installed test.
      {FinKAPunchSupportSize, {zdmOutputOption2TypeFinKA}, kA5, 0, false, 0, 0, 1},
      {FinKAStapleSupportSize, {zdmOutputOption2TypeFinKA}, kA5, 0, false, 0, 0, 0},
      {FinKAPunchSupportSize, {}, kA5, 0, false, 0, 0, 1},
      {FinKAPunchSupportSize, {}, kStatement, 0, false, 0, 0, 0},
      {FinKAPunchSupportSize, {zdmOutputOption2TypeFinKA}, kStatement, 0, false, 0, 0, 1},
      {FinKCPunchSupportSize, {}, kStatement, 0, false, 0, 0, 1},
      {FinKANAEUPunchSupportSize, {}, kA3, 0, false, 0, 0, 1},
      {FinKANAEUPunchSupportSize, {}, kA4, 0, false, 0, 0, 0},
      // PortSet and LandSet follow the tray's feed; no LandSet for A3.
      {FinKALandSet, {zdmOutputOption2TypeFinKA}, kA3, 1, false, 0, 0, 0},
      {FinKALandSet, {zdmOutputOption2TypeFinKA}, kA4, 1, false, 0, 0, 1},
      {FinKALandSet, {zdmOutputOption2TypeFinKA}, kA4, 0, false, 0, 0, 0},
      {FinKBPortSet, {zdmOutputOption2TypeFinKB}, kA4, 0, false, 0, 0, 1},
      {FinKBPortSet, {zdmOutputOption2TypeFinKB}, kA4, 1, false, 0, 0, 0},
      {FinKBPortSet, {}, kA4, 0, false, 0, 0, 0},
      {kF5PortSet, {zdmOutputOptionType15}, kA3Wide, 0, false, 0, 0, 1},
      // F13 with the NA2 kit: 19 but not 18.
      {kF13PunchType, {zdmOutputOption2TypeFIN4NA2}, kA4, 1, false, 0, 18, 0},
      {kF13PunchType, {zdmOutputOption2TypeFIN4NA2}, kA4, 1, false, 0, 19, 1},
      // Staple positions against the sheet's orientation.
      {FinKBStapleTypeSupport, {zdmOutputOption2TypeFinKB}, kA4, 0, false, 33, 0, 1},
      {FinKBStapleTypeSupport, {zdmOutputOption2TypeFinKB}, kA4, 0, true, 33, 0, 0},
      {FinKBStapleTypeSupport, {zdmOutputOption2TypeFinKB}, kA4, 0, true, 34, 0, 1},
      {FinKBStapleTypeSupport, {zdmOutputOption2TypeFinKB}, kA4, 1, false, 49, 0, 1},
      {FinKBStapleTypeSupport, {zdmOutputOption2TypeFinKB}, kA4, 0, false, 99, 0, 0},
      // Code 68 on F9 needs the F3 kit, and not B5.
      {FinKBStapleTypeSupport, {zdmOutputOption2TypeFinKB}, kA4, 0, false, 68, 0, 0},
      {FinKBStapleTypeSupport, {zdmOutputOption2TypeFinKB, zdmOutputOptionTypeFinKG}, kA4, 0, false, 68, 0, 1},
      {FinKBStapleTypeSupport, {zdmOutputOption2TypeFinKB, zdmOutputOptionTypeFinKG}, kB5, 0, false, 68, 0, 0},
      // F12 staples one corner whatever the feed, but needs a tray.
      {kF12StapleType, {zdmOutputOption2TypeFin3Dom}, kA4, 1, false, 33, 0, 1},
      {kF12StapleType, {zdmOutputOption2TypeFin3Dom}, kA4, 1, false, 49, 0, 0},
      {kF12StapleType, {zdmOutputOption2TypeFin3Dom}, kA4, -1, false, 33, 0, 0},
      // F10's own rules: B5 on the orientation-0 feed, B4 with the NA2 kit.
      {kF10StapleType, {zdmOutputOption2TypeFin1Dom}, kB5, 0, false, 33, 0, 0},
      {kF10StapleType, {zdmOutputOption2TypeFin1Dom}, kA4, 0, false, 33, 0, 1},
      {kF10StapleType, {zdmOutputOption2TypeFin1Dom}, kB5, 1, false, 49, 0, 1},
      {kF10PunchType, {zdmOutputOption2TypeFIN4NA2}, kB4, 0, false, 0, 1, 0},
      {kF10PunchType, {zdmOutputOption2TypeFIN4NA2}, kA4, 0, false, 0, 1, 1},
      {kF10PunchType, {zdmOutputOption2TypeFin1Dom}, kB4, 0, false, 0, 1, 1},
      {kF5StapleType, {zdmOutputOptionType15}, kA4, 0, false, 65, 0, 1},
      {kF5StapleType, {zdmOutputOptionType15}, kA4, 0, false, 33, 0, 0},
      // Kit gates: F6's NE kit punches 49-51; F7's NE kit 1-3 and its EU
      // kit 17-19.
      {kF6PunchType, {zdmOutputOption2TypeFIN1NE}, kA4, 0, false, 0, 49, 1},
      {kF6PunchType, {zdmOutputOption2TypeFIN1NE}, kA4, 0, false, 0, 1, 0},
      {FinKBExPunchTypeSupport, {zdmOutputOption2TypeFIN2NE}, kA4, 0, false, 0, 49, 0},
      {FinKBExPunchTypeSupport, {zdmOutputOption2TypeFIN2NE}, kA4, 0, false, 0, 1, 1},
      {FinKBExPunchTypeSupport, {zdmOutputOption2TypeFIN2EU}, kA3, 0, false, 0, 17, 1},
      {FinKBExPunchTypeSupport, {zdmOutputOption2TypeFIN2EU}, kA3, 0, false, 0, 1, 0},
      // F3: A3 fed with orientation 0, B5 by its own condition.
      {kF3LongPort, {zdmOutputOptionTypeFinKG}, kA3, 0, false, 0, 0, 1},
      {kF3LongPort, {}, kA3, 0, false, 0, 0, 0},
      {kF3SmallLand, {zdmOutputOptionTypeFinKG}, kB5, 1, false, 0, 0, 1},
      {kF3SmallPaper, {}, kB5, 1, false, 0, 0, 1},
      {kF3SmallPaper, {}, kB5, 0, false, 0, 0, 0},
      {kF3Staple, {zdmOutputOptionTypeFinKG}, kA3, 0, false, 65, 0, 1},
      {kF3Staple, {zdmOutputOptionTypeFinKG}, kA3, 0, true, 65, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " paper " << c.paper << " feed " << c.feed << " land "
                                    << c.landscape << " staple " << c.staple << " punch " << c.punch);
    for (WORD kit : kAllKits) Set(kit, 0);
    Set(ItemId::zdmOutputOption2TypeFIN2NoPunch, 0);
    for (WORD kit : c.kits) Set(kit, 1);
    Feed(c.paper, c.feed);
    Set(ItemId::dmOrientation, c.landscape ? kLandscape : kPortrait);
    Finishing(c.staple, c.punch);
    EXPECT_EQ(Judge(c.id), c.expected);
  }
}

TEST_F(ComputedTest, FeedClassOfTheFirstInstalledFamily) {
  using namespace ItemId;
  struct Case {
    std::initializer_list<WORD> kits;
    LONG paper;
    bool landscape;
    LONG staple, punch;
    LONG expected;
  };
  const Case cases[] = {
      {{}, kA4, false, 33, 1, 0},
      {{zdmOutputOption2TypeFinKA}, kA4, false, 0, 0, 3},
      {{zdmOutputOption2TypeFinKA}, kA4, false, 33, 0, 1},
      {{zdmOutputOption2TypeFinKA}, kA4, true, 33, 0, 2},
      {{zdmOutputOption2TypeFinKA}, kA4, false, 68, 0, 0},
      {{zdmOutputOption2TypeFinKA}, kA5, false, 0, 0, 3},  // A5 in A+ while installed
      {{zdmOutputOption2TypeFinKA}, 70, false, 0, 0, 0},   // a paper outside the list
      {{zdmOutputOption2TypeFinKB}, kA4, false, 68, 0, 1},
      // Punching before stapling, unless the family's no-punch item is set.
      {{zdmOutputOptionTypeFinKE}, kA4, false, 33, 2, 2},
      {{zdmOutputOptionTypeFinKE, zdmOutputOptionTypeFinKENoPunch}, kA4, false, 33, 2, 1},
      {{zdmOutputOptionTypeFinKE, zdmOutputOptionTypeFinKENoPunch}, kA4, false, 0, 2, 3},
      // The FIN2 kit installs F7 and F8; F7 decides, with its own punch
      // codes (49 is not one) and its no-punch item (the FIN3 one).
      {{zdmOutputOption2TypeFIN2NA}, kA4, false, 0, 49, 3},
      {{zdmOutputOption2TypeFIN2NA}, kA4, false, 0, 1, 1},
      {{zdmOutputOption2TypeFIN2NA, zdmOutputOption2TypeFIN3NoPunch}, kA4, false, 0, 1, 3},
      // F9 maps punch 65 and 66 by the sheet.
      {{zdmOutputOption2TypeFinKB}, kA4, true, 0, 65, 2},
      {{zdmOutputOption2TypeFinKB}, kA4, false, 0, 65, 0},
      {{zdmOutputOption2TypeFinKB}, kA4, false, 0, 66, 1},
      {{zdmOutputOptionTypeFinKD}, kA4, false, 65, 0, 0},
      {{zdmOutputOptionTypeFinKD}, kA4, true, 34, 0, 1},
      {{zdmOutputOptionTypeFinKG}, kA4, false, 68, 0, 1},
      {{zdmOutputOptionTypeFinKG}, kA4, false, 33, 0, 3},
      {{zdmOutputOptionType14}, kA4, false, 50, 0, 2},
      // F12 and F13 take no part.
      {{zdmOutputOption2TypeFin3Dom, zdmOutputOption2TypeFin4Dom}, kA4, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "paper " << c.paper << " land " << c.landscape << " staple " << c.staple
                                    << " punch " << c.punch);
    for (WORD kit : kAllKits) Set(kit, 0);
    SetAll({zdmOutputOptionTypeFinKENoPunch, zdmOutputOption2TypeFIN3NoPunch}, 0);
    for (WORD kit : c.kits) Set(kit, 1);
    Set(ItemId::zdmOutPaperSize, c.paper);
    Set(ItemId::dmOrientation, c.landscape ? kLandscape : kPortrait);
    Finishing(c.staple, c.punch);
    EXPECT_EQ(JudgeFinishPosClass(ctx_), c.expected);
    EXPECT_EQ(Judge(ForceFeedPort), c.expected == 1 ? 1 : 0);
    EXPECT_EQ(Judge(ForceFeedLand), c.expected == 2 ? 1 : 0);
  }
}

TEST_F(ComputedTest, NothingInstalledGatesEveryInstalledCondition) {
  for (LONG paper : {kA4, kLetter, kA3, kA5, kStatement, kB5, kLegal}) {
    SCOPED_TRACE(paper);
    FeedBoth(paper);
    for (LONG staple : {33, 34, 65, 66, 49, 68}) {
      for (LONG punch : {1, 2, 17, 18, 33, 49, 50}) {
        Finishing(staple, punch);
        for (WORD id : kGated) EXPECT_EQ(Judge(id), 0) << id << " staple " << staple << " punch " << punch;
        EXPECT_EQ(JudgeFinishPosClass(ctx_), 0);
      }
    }
  }
  // The size conditions still answer from the paper lists alone.
  FeedBoth(kA4);
  EXPECT_EQ(Judge(ItemId::FinKAStapleSupportSize), 1);
  EXPECT_EQ(Judge(ItemId::FinKBExPunchSupportSize), 1);
  EXPECT_EQ(Judge(kF3SmallPaper), 1);
}

TEST_F(ComputedTest, NoLandSetForTheLongPapers) {
  for (WORD kit : kAllKits) Set(kit, 1);
  for (LONG paper : kLongPapers) {
    SCOPED_TRACE(paper);
    FeedBoth(paper);
    for (WORD id : kLandSet) EXPECT_EQ(Judge(id), 0) << id;
  }
  // A4 fed the same way has them (F10's lists have A4 too).
  FeedBoth(kA4);
  for (WORD id : kLandSet) EXPECT_EQ(Judge(id), 1) << id;
}

TEST_F(ComputedTest, UnnamedTrayFourTwinAndIdsWithoutACase) {
  for (WORD kit : kAllKits) Set(kit, 1);
  const TrayItems& tray4 = TrayOf(TrayCode::kTray4);
  for (LONG paper : {kA4, kA3, kB5}) {
    Set(ItemId::zdmOutPaperSize, paper);
    for (LONG held : {kA4, kA3}) {
      Fill(tray4, held, 1, 0);
      EXPECT_EQ(Judge(kSameSizeTray4Twin), Judge(ItemId::SameSizeTray4));
      EXPECT_EQ(Judge(ItemId::SameSizeTray4), paper == held ? 1 : 0);
    }
  }
  // Everything installed, every tray holding the paper both ways, finishing on.
  FeedBoth(kA4);
  Finishing(33, 1);
  std::vector<WORD> none;
  for (WORD id = 723; id <= 729; ++id) none.push_back(id);
  for (WORD id = 737; id <= 758; ++id) none.push_back(id);
  for (WORD id = 766; id <= 770; ++id) none.push_back(id);
  for (WORD id = 782; id <= 786; ++id) none.push_back(id);
  for (WORD id : {793, 794, 802, 810, 818, 831, 834, 847, 848, 849, 850, 867, 868, 869}) none.push_back(id);
  for (WORD id = 886; id <= 914; ++id) none.push_back(id);
  for (WORD id : none) EXPECT_EQ(Judge(id), 0) << id;
  // Outside the computed range too.
  EXPECT_EQ(Judge(ItemId::dmOrientation), 0);
}

// A computed item claimed to read settings alone (a judge may pass it by
// unread) writes nothing when evaluated: not a setting, not an item's
// change mark, not the changed word nor the refresh flags; with nothing
// installed, and with every kit installed, finishing chosen and the paper in
// the trays. The resolution check, which puts the page items in step with
// the paper first, is seen writing, and is not claimed.
TEST_F(ComputedTest, ItemsClaimedToReadAloneWriteNothing) {
  const auto writes = [&](WORD id) {
    const std::vector<BYTE> settings(ctx_->settings, ctx_->settings + kDmSettingsBufferSize);
    std::vector<WORD> marks;
    for (int i = 0; i < ctx_->items->count; ++i) marks.push_back(ctx_->items->records[i].state);
    ctx_->work->changed = 0;
    const DWORD flags = ctx_->work->refreshFlags;
    Judge(id);
    bool wrote = ctx_->work->changed != 0 || ctx_->work->refreshFlags != flags ||
                 !std::equal(settings.begin(), settings.end(), ctx_->settings);
    for (int i = 0; i < ctx_->items->count; ++i) wrote = wrote || marks[i] != ctx_->items->records[i].state;
    return wrote;
  };
  int claimed = 0;
  for (const bool installed : {false, true}) {
    if (installed) {
      for (WORD kit : kAllKits) Set(kit, 1);
      FeedBoth(kA4);
      Finishing(33, 1);
    }
    for (WORD id = ItemId::zdmBidiFunc + 1; id < ItemId::wdmFreeSizeName; ++id) {
      if (!JudgeComputedReadsOnly(id)) continue;
      ++claimed;
      EXPECT_FALSE(writes(id)) << id << (installed ? " with everything installed" : "");
    }
  }
  EXPECT_GT(claimed, 2 * 60);
  EXPECT_FALSE(JudgeComputedReadsOnly(ItemId::ResolutionOverCheck));
  EXPECT_TRUE(writes(ItemId::ResolutionOverCheck));
}

// The built-in model's judges read the conditions through the evaluator.
class ComputedModelTest : public dmtest::ModelImageTest {};

TEST_F(ComputedModelTest, ModelJudgeReadsTheSameSizeConditionThroughTheEvaluator) {
  DriverContext* ctx = Create();
  ASSERT_NE(ctx, nullptr);
  const DWORD source = ImgLookupUiRecord(ItemId::dmDefaultSource, ctx);
  ASSERT_NE(source, 0u);
  // The model disables tray 3 in the source list unless it holds the
  // output paper.
  ItemSetById(ctx, ItemId::zdmOutPaperSize, kA4);
  ItemSetById(ctx, ItemId::zdmTray3Paper, kA3);
  const WORD tray3 = static_cast<WORD>(ItemStoredToShown(ctx, ItemFindById(ctx, ItemId::dmDefaultSource), TrayCode::kTray3));
  ASSERT_NE(tray3, 0);
  EXPECT_EQ(RuleIsValueDisabled(source, tray3, ctx), 1);
  ItemSetById(ctx, ItemId::zdmTray3Paper, kA4);
  EXPECT_EQ(RuleIsValueDisabled(source, tray3, ctx), 0);
  zematest::DestroyContext(ctx);
}
