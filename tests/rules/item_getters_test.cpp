// The rule conditions' building blocks on a real context: the getter cache
// (a write is seen by the next cached read; the slots belong to the
// context's own item table and never outlive it), the tray functions over
// the tray table, the sheet orientation and the small classifiers.
#include <gtest/gtest.h>

#include "rules/item_getters.h"
#include "support/context_fixture.h"
#include "conditions_fixture.h"

using namespace condtest;

namespace {

using GettersTest = ConditionTest;

bool SlotInTable(DriverContext* ctx, int slot) {
  const ItemRecord* rec = ctx->work->getters.slots[slot];
  const ItemTable* t = ctx->items;
  return rec != nullptr && rec >= t->records && rec < t->records + t->count;
}

}  // namespace

TEST_F(GettersTest, CachedReadSeesTheWriteBeforeIt) {
  EXPECT_EQ(ItemGetCached(ctx_, GetterSlot::kStapleType, ItemId::zdmStapleType), 0);
  EXPECT_TRUE(SlotInTable(ctx_, GetterSlot::kStapleType));
  Set(ItemId::zdmStapleType, 65);
  EXPECT_EQ(ItemGetCached(ctx_, GetterSlot::kStapleType, ItemId::zdmStapleType), 65);
  // Through a tray function: the paper of tray 1, read once, then changed.
  Fill(TrayOf(TrayCode::kTray1), kA4, 0, 0);
  EXPECT_EQ(TrayHoldsPaper(ctx_, kA4, 0), 1);
  Set(ItemId::zdmTray1Paper, kA3);
  EXPECT_EQ(TrayHoldsPaper(ctx_, kA4, 0), 0);
  EXPECT_EQ(TrayHoldsPaper(ctx_, kA3, 0), 1);
}

TEST_F(GettersTest, SlotsBelongToTheirContextsTableAndAreClearedWithIt) {
  ItemGetCached(ctx_, GetterSlot::kOrientation, ItemId::dmOrientation);
  ASSERT_TRUE(SlotInTable(ctx_, GetterSlot::kOrientation));
  // An id the catalogue lacks leaves its slot empty and reads 0.
  EXPECT_EQ(ItemGetCached(ctx_, GetterSlot::kPaperExt1, 0xFFF0), 0);
  EXPECT_EQ(ctx_->work->getters.slots[GetterSlot::kPaperExt1], nullptr);
  // A second context fills its slots from its own table only (its creation
  // may already have read some settings through them).
  DriverContext* other = zematest::NewContext();
  ASSERT_NE(other, nullptr);
  ItemGetCached(other, GetterSlot::kOrientation, ItemId::dmOrientation);
  for (int slot = 0; slot < kGetterSlots; ++slot) {
    if (other->work->getters.slots[slot] != nullptr) {
      EXPECT_TRUE(SlotInTable(other, slot)) << slot;
    }
  }
  EXPECT_TRUE(SlotInTable(other, GetterSlot::kOrientation));
  EXPECT_NE(other->work->getters.slots[GetterSlot::kOrientation],
            ctx_->work->getters.slots[GetterSlot::kOrientation]);
  zematest::DestroyContext(other);
  // Clearing empties every slot; the next read fills it again.
  CtxClearGetterCache(ctx_);
  for (ItemRecord* slot : ctx_->work->getters.slots) EXPECT_EQ(slot, nullptr);
  Set(ItemId::dmOrientation, kLandscape);
  EXPECT_EQ(ItemGetCached(ctx_, GetterSlot::kOrientation, ItemId::dmOrientation), kLandscape);
  EXPECT_TRUE(SlotInTable(ctx_, GetterSlot::kOrientation));
}

TEST_F(GettersTest, AutomaticSelectionWithEveryTrayLockedHoldsNothing) {
  Set(ItemId::dmDefaultSource, TrayCode::kAuto);
  SetAll({ItemId::zdmSourceOptionTypeManual, ItemId::zdmSourceOptionTypeMulti, ItemId::zdmSourceOptionTypeLCT1}, 1);
  for (const TrayItems& t : kTrays) Fill(t, kA4, 0, 1);
  Fill(kManual, kA4, 1, 1);
  Fill(kMulti, kA4, 1, 1);
  EXPECT_EQ(TrayHoldsPaper(ctx_, kA4, 0), 0);
  EXPECT_EQ(TrayHoldsPaper(ctx_, kA4, 1), 0);
  EXPECT_EQ(TrayFeedMask(ctx_, kA4), 0);
  EXPECT_EQ(TrayHasPaper(ctx_, TrayCode::kAuto, kA4), 0);
  // One unlocked tray is enough; the bypass tray adds the other feed.
  Set(TrayOf(TrayCode::kTray3).lock, 0);
  EXPECT_EQ(TrayHoldsPaper(ctx_, kA4, 0), 1);
  EXPECT_EQ(TrayFeedMask(ctx_, kA4), 1);
  Set(kMulti.lock, 0);
  EXPECT_EQ(TrayFeedMask(ctx_, kA4), 3);
  // A candidate only counts while its option is installed.
  Set(ItemId::zdmSourceOptionTypeMulti, 0);
  EXPECT_EQ(TrayFeedMask(ctx_, kA4), 1);
}

TEST_F(GettersTest, BypassCodeWithoutABypassOptionIsNoTray) {
  Set(ItemId::dmDefaultSource, TrayCode::kBypass);
  Fill(kManual, kA4, 0, 0);
  Fill(kMulti, kA3, 1, 0);
  EXPECT_EQ(TraySourceHolds(ctx_, TrayCode::kBypass, kA4, 0), 0);
  EXPECT_EQ(TrayHasPaper(ctx_, TrayCode::kBypass, kA4), 0);
  EXPECT_EQ(TrayFeedMask(ctx_, kA4), 0);
  WORD paper = 77;
  LONG orient = 55;
  EXPECT_EQ(TrayGetPaper(ctx_, TrayCode::kBypass, &paper, &orient), 0);
  EXPECT_EQ(paper, 77);
  EXPECT_EQ(orient, 55);
  // The multi tray when only its option is installed, the manual tray
  // whenever its option is.
  Set(ItemId::zdmSourceOptionTypeMulti, 1);
  EXPECT_EQ(TraySourceHolds(ctx_, TrayCode::kBypass, kA3, 1), 1);
  EXPECT_EQ(TrayFeedMask(ctx_, kA3), 2);
  ASSERT_EQ(TrayGetPaper(ctx_, TrayCode::kBypass, &paper, &orient), 1);
  EXPECT_EQ(paper, kA3);
  EXPECT_EQ(orient, 1);
  Set(ItemId::zdmSourceOptionTypeManual, 1);
  EXPECT_EQ(TraySourceHolds(ctx_, TrayCode::kBypass, kA3, 1), 0);
  EXPECT_EQ(TraySourceHolds(ctx_, TrayCode::kBypass, kA4, 0), 1);
  // Automatic selection and unknown codes write nothing either.
  paper = 77;
  EXPECT_EQ(TrayGetPaper(ctx_, TrayCode::kAuto, &paper, &orient), 0);
  EXPECT_EQ(TrayGetPaper(ctx_, 5, &paper, &orient), 0);
  EXPECT_EQ(paper, 77);
}

TEST_F(GettersTest, PaperMatchWithTheOtherFeedOrientation) {
  struct Case {
    LONG source;
    const TrayItems* tray;
  };
  for (const Case& c : {Case{TrayCode::kTray2, &TrayOf(TrayCode::kTray2)},
                        Case{TrayCode::kTray4, &TrayOf(TrayCode::kTray4)},
                        Case{TrayCode::kLct1, &TrayOf(TrayCode::kLct1)},
                        Case{TrayCode::kAuto, &TrayOf(TrayCode::kTray7)}}) {
    SCOPED_TRACE(c.source);
    Set(ItemId::dmDefaultSource, c.source);
    Fill(*c.tray, kA4, 1, 0);
    const LONG tray = c.source;
    EXPECT_EQ(TraySourceHolds(ctx_, tray, kA4, 0), 0);
    EXPECT_EQ(TraySourceHolds(ctx_, tray, kA4, 1), 1);
    EXPECT_EQ(TrayHasPaper(ctx_, tray, kA4), 1);
    EXPECT_EQ(TrayFeedMask(ctx_, kA4), 2);
    EXPECT_EQ(TrayHoldsPaperForSource(ctx_, kA4, 1), 1);
    EXPECT_EQ(TrayHasPaper(ctx_, tray, kA3), 0);
    EXPECT_EQ(TrayFeedMask(ctx_, kA3), 0);
    Fill(*c.tray, 0, 0, 0);
  }
}

TEST_F(GettersTest, TrayFiveIsTheLargeCapacityTrayOnThisModel) {
  // Codes 261 and 11 read the same items; under automatic selection the
  // tray 5 slot takes part without the LCT option.
  Fill(TrayOf(TrayCode::kLct1), kA5, 0, 0);
  EXPECT_EQ(TraySourceHolds(ctx_, TrayCode::kTray5, kA5, 0), 1);
  EXPECT_EQ(TraySourceHolds(ctx_, TrayCode::kLct1, kA5, 0), 1);
  Set(ItemId::dmDefaultSource, TrayCode::kAuto);
  EXPECT_EQ(TrayHoldsPaper(ctx_, kA5, 0), 1);
  Set(ItemId::zdmTrayLock25, 1);
  EXPECT_EQ(TrayHoldsPaper(ctx_, kA5, 0), 0);
  // Tray 286 is only ever asked what it holds.
  SetAll({ItemId::zdmTray30PaperExt1}, kB5);
  Set(ItemId::zdmTrayOrient29, 1);
  WORD paper = 0;
  LONG orient = 0;
  ASSERT_EQ(TrayGetPaper(ctx_, TrayCode::kExt1, &paper, &orient), 1);
  EXPECT_EQ(paper, kB5);
  EXPECT_EQ(orient, 1);
  EXPECT_EQ(TraySourceHolds(ctx_, TrayCode::kExt1, kB5, 1), 0);
}

TEST_F(GettersTest, SheetOrientationUnderNupAndDuplex) {
  struct Case {
    LONG nupOn, nupType, duplexOn, duplexType;
    bool inverts;
  };
  const Case cases[] = {
      {0, 0, 0, 0, false},      {1, 1, 0, 0, true},       {1, 18, 0, 0, true},   {1, 19, 0, 0, false},
      {1, 128, 0, 0, false},    {1, 129, 0, 0, true},     {1, 130, 0, 0, true},  {1, 131, 0, 0, false},
      {1, 160, 0, 0, false},    {1, 161, 0, 0, true},     {1, 164, 0, 0, true},  {1, 165, 0, 0, false},
      {0, 1, 0, 0, false},      {0, 0, 1, 16, false},     {0, 0, 1, 17, true},   {1, 19, 1, 17, true},
      {0, 0, 0, 17, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nupOn << " " << c.nupType << " " << c.duplexOn << " " << c.duplexType);
    Set(ItemId::zdmFuncSelectNup, c.nupOn);
    Set(ItemId::zdmNUPType, c.nupType);
    Set(ItemId::zdmFuncSelectDuplex, c.duplexOn);
    Set(ItemId::zdmDuplexType, c.duplexType);
    Set(ItemId::dmOrientation, kPortrait);
    EXPECT_EQ(JudgeSheetLandscape(ctx_), c.inverts ? 1 : 0);
    Set(ItemId::dmOrientation, kLandscape);
    EXPECT_EQ(JudgeSheetLandscape(ctx_), c.inverts ? 0 : 1);
  }
}

TEST_F(GettersTest, ModelGroupAndFreeSizeCodes) {
  EXPECT_EQ(ModelInAutoGroup(ctx_), 1);
  for (LONG code : {256, 384, 393, 448, 449}) EXPECT_EQ(PaperIsFreeSize(ctx_, code), 1) << code;
  for (LONG code : {255, 383, 394, 447, 450, 9}) EXPECT_EQ(PaperIsFreeSize(ctx_, code), 0) << code;
  for (LONG code : {384, 390, 393, 449}) EXPECT_EQ(PaperIsFreeSlot(ctx_, code), 1) << code;
  for (LONG code : {256, 448, 383, 394}) EXPECT_EQ(PaperIsFreeSlot(ctx_, code), 0) << code;
}
