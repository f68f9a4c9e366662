// The rules of a compiled data file (rules_and_transacts.zpd) on a context:
// what the judges written in the file's syntax answer about the media
// values, the custom media types, the alert and its answer, and Transacts
// whose rows repeat a judge.
#include <gtest/gtest.h>

#include "support/build_vocabulary.h"
#include "datafile/image_cache.h"
#include "datafile/image_compile.h"
#include "datafile/image_query.h"
#include "rules/image_query_ctx.h"
#include "rules/rule_eval.h"
#include "support/fixtures.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/item_table.h"
#include "support/context_fixture.h"
#include "settings/item_names.h"

namespace {

// Items and value ids the file speaks of.
constexpr WORD kMedia = 54, kOrient = 7, kRes = 38;
constexpr WORD kHfString = 114, kCounter = 10289, kCustomCount = 1495, kLockBitMedia = 10420;
// Shown ids of the media (thick paper shows 17204 and is stored as 257).
constexpr WORD kThick = 17204, kCustom5 = 13712, kCustom6 = 13713;
constexpr LONG kStoredThick = 257, kStoredPlain = 1, kStoredLandscape = 2, kStoredPortrait = 1;
constexpr int kIdOk = 1, kIdCancel = 2;

class RuleFileTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    ASSERT_TRUE(imgtest::PlaceFixture("rules_and_transacts.zpd", u"C:\\drv", u"C:\\drv\\RULES.ZPD", 1));
    ImgSetCompileVocabulary(imgtest::BuildVocabulary());
    DataImage* image = ImgCompileWithVersion(u"C:\\drv\\RULES.ZPD", FALSE, u"9.00");
    ImgSetCompileVocabulary(nullptr);
    ASSERT_NE(image, nullptr);
    Use(image);
    media_ = ImgLookupUiRecord(kMedia, ctx_);
    orient_ = ImgLookupUiRecord(kOrient, ctx_);
    ASSERT_NE(media_, 0u);
    ASSERT_NE(orient_, 0u);
    // A setting of each kind the judges read, all false at first.
    ItemSetById(ctx_, kOrient, kStoredPortrait);
    ItemSetById(ctx_, kMedia, kStoredPlain);
    ItemSetById(ctx_, kRes, 600);
    ItemSetById(ctx_, kCounter, 1);
    ItemSetById(ctx_, kLockBitMedia, 0);
  }
  DWORD media_ = 0, orient_ = 0;
};

}  // namespace

TEST_F(RuleFileTest, ItemRowJudgesReadShownValuesStringLengthsAndUnsignedNumbers) {
  EXPECT_EQ(RuleIsValueDisabled(media_, kThick, ctx_), 0);
  EXPECT_EQ(RuleIsValueCautioned(media_, kThick, ctx_), 0);
  EXPECT_EQ(RuleIsValueLocked(media_, kThick, ctx_), 0);
  // Landscape is stored as 2; the judge compares its shown value 2027.
  ItemSetById(ctx_, kOrient, kStoredLandscape);
  EXPECT_EQ(RuleIsValueDisabled(media_, kThick, ctx_), 1);
  // A string operand is its length: any text makes it non-zero.
  ItemSetString(ctx_, ItemFindById(ctx_, kHfString), u"Page");
  EXPECT_EQ(RuleIsValueCautioned(media_, kThick, ctx_), 1);
  // -1 has the top bit set and compares above 1.
  ItemSetById(ctx_, kCounter, -1);
  EXPECT_EQ(RuleIsValueLocked(media_, kThick, ctx_), 1);
  // Value id 0 asks about the feature: the entry's own judge (resolution).
  EXPECT_EQ(RuleIsValueDisabled(media_, 0, ctx_), 0);
  ItemSetById(ctx_, kRes, 1200);
  EXPECT_EQ(RuleIsValueDisabled(media_, 0, ctx_), 1);
  // A value without a row, and a feature without an entry, answer 0.
  EXPECT_EQ(RuleIsValueDisabled(media_, kStoredPlain, ctx_), 0);
  EXPECT_EQ(RuleIsValueDisabled(ImgLookupUiRecord(kRes, ctx_), 1200, ctx_), 0);
}

TEST_F(RuleFileTest, CustomMediaSlotsNeedThatManyDefinedMedia) {
  // Without the model's custom-media support only the rows count.
  ItemSetById(ctx_, kCustomCount, 4);
  EXPECT_EQ(RuleIsValueDisabled(media_, kCustom5, ctx_), 0);
  EXPECT_EQ(RuleIsValueDisabled(media_, kCustom6, ctx_), 0);
  ctx_->work->modelFlags |= 1;
  struct Case {
    LONG defined;
    LONG res;
    int custom5, custom6;
  } const cases[] = {
      {4, 600, 1, 1},   // slot 5 of 4 defined media
      {5, 600, 0, 1},   // slot 5 defined, its own judge false, no base media judge
      {5, 1200, 1, 1},  // slot 5's own judge holds
      {6, 600, 0, 0},
  };
  for (const Case& c : cases) {
    ItemSetById(ctx_, kCustomCount, c.defined);
    ItemSetById(ctx_, kRes, c.res);
    EXPECT_EQ(RuleIsValueDisabled(media_, kCustom5, ctx_), c.custom5) << c.defined << " " << c.res;
    EXPECT_EQ(RuleIsValueDisabled(media_, kCustom6, ctx_), c.custom6) << c.defined << " " << c.res;
  }
  // While the media lock bit is set the slot's count is not considered.
  ItemSetById(ctx_, kCustomCount, 4);
  ItemSetById(ctx_, kRes, 600);
  ItemSetById(ctx_, kLockBitMedia, 1);
  EXPECT_EQ(RuleIsValueDisabled(media_, kCustom5, ctx_), 0);
}

TEST_F(RuleFileTest, AlertFiresAndItsAnswerAppliesTheTransact) {
  EXPECT_EQ(RuleGetAlertMessage(media_, ctx_), 0);
  ItemSetById(ctx_, kMedia, kStoredThick);
  ItemSetById(ctx_, kOrient, kStoredLandscape);
  ItemSetById(ctx_, kRes, 1200);
  const MessageNameEntry* message = ItemFindMessageByName("ZPD_ProofUserIDNullMessage");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(RuleGetAlertMessage(media_, ctx_), message->key);
  const DWORD entry = ImgRec<UiRecord>(ctx_->image, media_).exclusive;
  const DWORD row = RuleFindActiveAlert(ImgRec<ExclusiveEntry>(ctx_->image, entry).alerts, ctx_);
  ASSERT_NE(row, 0u);
  EXPECT_EQ(ImgRec<AlertRow>(ctx_->image, row).icon, 0x30);  // MB_ICONEXCLAMATION
  EXPECT_EQ(RuleRunAlertAction(row, ctx_, kIdCancel), 0);   // no row for Cancel
  EXPECT_EQ(ItemGetById(ctx_, kMedia), kStoredThick);
  // OK runs ThickFix: plain media, and the row without judge sets 600 dpi.
  EXPECT_EQ(RuleRunAlertAction(row, ctx_, kIdOk), 0);
  EXPECT_EQ(ItemGetById(ctx_, kMedia), kStoredPlain);
  EXPECT_EQ(ItemGetById(ctx_, kRes), 600);
  EXPECT_EQ(RuleGetAlertMessage(media_, ctx_), 0);
}

TEST_F(RuleFileTest, TransactRowsAreJudgedOnTheSettingsTheEarlierRowsLeft) {
  // Portrait: neither row applies.
  EXPECT_EQ(RuleApplyTransact(orient_, ctx_), 0);
  EXPECT_EQ(ItemGetById(ctx_, kRes), 600);
  // Landscape: the first row turns the page portrait; the second row, of
  // the same judge, is judged again and no longer applies.
  ItemSetById(ctx_, kOrient, kStoredLandscape);
  EXPECT_EQ(RuleApplyTransactByKey(16, ctx_), 0);
  EXPECT_EQ(ItemGetById(ctx_, kOrient), kStoredPortrait);
  EXPECT_EQ(ItemGetById(ctx_, kRes), 600);
  // The media feature's Transact: its first row needs thick landscape, the
  // row without judge always applies.
  ItemSetById(ctx_, kRes, 1200);
  EXPECT_EQ(RuleApplyTransact(media_, ctx_), 0);
  EXPECT_EQ(ItemGetById(ctx_, kRes), 600);
}
