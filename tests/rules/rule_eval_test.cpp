// The rule evaluator and the rule operations on a context: operand reading
// (shown values, string lengths, unsigned comparison), the stack bounds,
// disabled/cautioned/locked answers, alerts, Transacts and alert answers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "datafile/image_compile.h"
#include "datafile/image_query.h"
#include "rules/image_query_ctx.h"
#include "rules/judge_computed.h"
#include "rules/rule_eval.h"
#include "support/parse_builder.h"
#include "settings/context_services.h"
#include "settings/context_steps.h"
#include "settings/item_ids.h"
#include "support/context_fixture.h"
#include "settings/item_values.h"

using imgtest::ParseBuilder;

namespace {

// Items of the catalogue the cases use.
constexpr WORD kOrient = 7;         // dmOrientation: stored 1/2 shown 2026/2027
constexpr WORD kOrientKey = 16;
constexpr WORD kRes = 38;           // zdmDstResolutionW: shown = stored
constexpr WORD kResKey = 47;
constexpr WORD kHfString = 114;     // zdmHFString: ANSI, 33 bytes
constexpr WORD kCounter = 10289;    // zdmTotalCounter: signed 32-bit
constexpr WORD kPortrait = 2026, kLandscape = 2027;

// The judge of a single-judge image sits first in the rule region.
constexpr DWORD kFirstJudge = (kImgHeaderSize << 4) | 1;

DataImage* OneJudge(std::initializer_list<JudgePair> pairs) {
  ParseBuilder b;
  b.Judge(1, pairs);
  return ImgSerialize(b.st);
}

class RuleTest : public ContextTest {
 protected:
  LONG Eval(std::initializer_list<JudgePair> pairs) {
    Use(OneJudge(pairs));
    return RuleEvaluate(kFirstJudge, ctx_);
  }
  // The answer of a code of these pairs and the end pair, on a rule block
  // of its own.
  LONG EvalEnded(const std::vector<JudgePair>& pairs) {
    ParseBuilder b;
    auto* j = b.Judge(1, {});
    DfFree(j->code);
    j->codeLength = static_cast<uint32_t>((pairs.size() + 1) * 4);
    j->code = static_cast<JudgePair*>(DfAlloc(j->codeLength));
    std::memcpy(j->code, pairs.data(), pairs.size() * 4);
    j->code[pairs.size()] = JudgePair{3, 10};
    Use(ImgSerialize(b.st));
    return RuleEvaluate(kFirstJudge, ctx_);
  }
  WORD Depth() const { return ctx_->work->ruleDepth; }
  LONG* Stack() const { return reinterpret_cast<LONG*>(ctx_->work->ruleStack); }
};

}  // namespace

TEST_F(RuleTest, OperandsAndOperators) {
  struct Case {
    const char* name;
    std::vector<JudgePair> pairs;  // without the end pair
    LONG expected;
  };
  ItemSetById(ctx_, kOrient, 2);        // landscape
  ItemSetById(ctx_, kRes, 600);
  ItemSetById(ctx_, kCounter, -1);      // top bit set
  const Case cases[] = {
      {"setting == value name (shown value)", {{1, kOrient}, {2, kLandscape}, {3, 1}}, 1},
      {"setting != value name", {{1, kOrient}, {2, kPortrait}, {3, 2}}, 1},
      {"number literal", {{1, kRes}, {2, 600}, {3, 1}}, 1},
      {"literals are unsigned 16-bit: -1 is not 65535", {{1, kCounter}, {2, 65535}, {3, 1}}, 0},
      {"item == literal inside a longer code", {{2, 1}, {1, kRes}, {2, 600}, {3, 1}, {3, 3}}, 1},
      {"item, literal and another operator", {{1, kRes}, {2, 600}, {3, 2}, {2, 0}, {3, 4}}, 0},
      {"empty string has length 0", {{1, kHfString}, {2, 0}, {3, 1}}, 1},
      {"negative compares greater (unsigned)", {{1, kCounter}, {2, 1}, {3, 6}}, 1},
      {"negative is not below 1 (unsigned)", {{1, kCounter}, {2, 1}, {3, 7}}, 0},
      {">=", {{1, kRes}, {2, 600}, {3, 8}}, 1},
      {"<=", {{1, kRes}, {2, 599}, {3, 9}}, 0},
      {"&&", {{2, 1}, {2, 0}, {3, 3}}, 0},
      {"||", {{2, 1}, {2, 0}, {3, 4}}, 1},
      {"!", {{2, 0}, {3, 5}}, 1},
      {"left to right: (F == V1) || F", {{1, kOrient}, {2, kPortrait}, {3, 1}, {1, kOrient}, {3, 4}}, 1},
      {"same item twice in a row", {{1, kOrient}, {2, kPortrait}, {3, 1}, {1, kOrient}, {2, kLandscape}, {3, 1}, {3, 4}}, 1},
      {"operator value outside 1-10 is skipped", {{2, 7}, {3, 42}}, 7},
      {"an item that does not exist ends with 0", {{2, 1}, {1, 5000}, {3, 4}}, 0},
      {"a missing item compared alone is not 0 == 0", {{1, 5000}, {2, 0}, {3, 1}}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EvalEnded(c.pairs), c.expected) << c.name;
    EXPECT_EQ(Depth(), 0) << c.name;
  }
  ItemSetString(ctx_, ItemFindById(ctx_, kHfString), u"abc");
  EXPECT_EQ(Eval({{1, kHfString}, {2, 3}, {3, 1}}), 1);
  EXPECT_EQ(RuleEvaluate(0, ctx_), 0);
}

// Parts ANDed to 0 so far leave the code's answer to what follows them: 0
// while the rest can only AND into them, whatever it would read (a NOT of a
// value above them included); the rest's own answer where an operator other
// than AND or a NOT reaches them, or a value is left above them at the end.
// The computed operand (the sheet is landscape) reads 1. A computed operand
// that writes settings still runs.
TEST_F(RuleTest, FalsePartsSoFarLeaveTheAnswerToWhatFollows) {
  struct Case {
    const char* name;
    std::vector<JudgePair> pairs;  // without the end pair
    LONG expected;
  };
  ItemSetById(ctx_, kOrient, 2);
  constexpr WORD kSheet = ItemId::PrintPaperOrient;
  const Case cases[] = {
      {"0 && computed", {{2, 0}, {1, kSheet}, {3, 3}}, 0},
      {"0 && computed == 1", {{2, 0}, {1, kSheet}, {2, 1}, {3, 1}, {3, 3}}, 0},
      {"0 && (computed || 1)", {{2, 0}, {1, kSheet}, {2, 1}, {3, 4}, {3, 3}}, 0},
      {"0 && computed && setting", {{2, 0}, {1, kSheet}, {3, 3}, {1, kRes}, {3, 3}}, 0},
      {"(res == 1) && computed", {{1, kRes}, {2, 1}, {3, 1}, {1, kSheet}, {3, 3}}, 0},
      {"0 && a missing item", {{2, 0}, {1, 5000}, {3, 3}}, 0},
      {"0 || computed", {{2, 0}, {1, kSheet}, {3, 4}}, 1},
      {"0 < computed", {{2, 0}, {1, kSheet}, {3, 7}}, 1},
      {"!(0 && computed)", {{2, 0}, {1, kSheet}, {3, 3}, {3, 5}}, 1},
      {"(0 && computed) || 1", {{2, 0}, {1, kSheet}, {3, 3}, {2, 1}, {3, 4}}, 1},
      {"0 && computed, then a value left above", {{2, 0}, {1, kSheet}, {3, 3}, {2, 7}}, 7},
      {"1 && computed", {{2, 1}, {1, kSheet}, {3, 3}}, 1},
      {"0 && !computed", {{2, 0}, {1, kSheet}, {3, 5}, {3, 3}}, 0},
      {"(res == 1) && !computed", {{1, kRes}, {2, 1}, {3, 1}, {1, kSheet}, {3, 5}, {3, 3}}, 0},
      {"0 && !!computed && setting", {{2, 0}, {1, kSheet}, {3, 5}, {3, 5}, {3, 3}, {1, kRes}, {3, 3}}, 0},
      {"(0 && !computed) || 1", {{2, 0}, {1, kSheet}, {3, 5}, {3, 3}, {2, 1}, {3, 4}}, 1},
      {"0 || !!computed", {{2, 0}, {1, kSheet}, {3, 5}, {3, 5}, {3, 4}}, 1},
      {"1 && !!computed", {{2, 1}, {1, kSheet}, {3, 5}, {3, 5}, {3, 3}}, 1},
  };
  ItemSetById(ctx_, kRes, 600);
  for (const Case& c : cases) {
    EXPECT_EQ(EvalEnded(c.pairs), c.expected) << c.name;
    EXPECT_EQ(Depth(), 0) << c.name;
  }
  ctx_->work->changed = 0;
  EXPECT_EQ(EvalEnded({{2, 0}, {1, ItemId::ResolutionOverCheck}, {3, 3}}), 0);
  EXPECT_NE(ctx_->work->changed, 0);
  ctx_->work->changed = 0;
  EXPECT_EQ(EvalEnded({{2, 0}, {1, ItemId::ResolutionOverCheck}, {3, 5}, {3, 3}}), 0);
  EXPECT_NE(ctx_->work->changed, 0);
}

namespace {

// Turns the sheet: the resolution check's page step made to write a
// setting the feed class reads (the real step writes the page items alone,
// which the class does not read).
void TurnSheet(DriverContext* ctx, int, DWORD) { ItemSetById(ctx, kOrient, 2); }

}  // namespace

// The two feed-orientation items of one judge answer as each does alone,
// over every feed class; and a read that writes a setting between them
// leaves the second its own answer on the settings it finds.
TEST_F(RuleTest, FeedItemsOfOneJudgeAnswerAsEachAlone) {
  constexpr WORD kPort = ItemId::ForceFeedPort, kLand = ItemId::ForceFeedLand;
  for (WORD id = ItemId::zdmOutputOptionTypeFinKD; id <= ItemId::zdmOutputOption2TypeFin4Dom; ++id)
    ItemSetById(ctx_, id, 0);
  ItemSetById(ctx_, ItemId::zdmOutputOption2TypeFinKA, 1);
  ItemSetById(ctx_, ItemId::zdmOutPaperSize, 9);  // A4
  ItemSetById(ctx_, ItemId::zdmFuncSelectPunch, 0);
  struct Case {
    LONG orientation, staple, feedClass;
  };
  const Case cases[] = {{1, 33, 1}, {2, 33, 2}, {1, 0, 3}, {1, 68, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " staple " << c.staple);
    ItemSetById(ctx_, kOrient, c.orientation);
    ItemSetById(ctx_, ItemId::zdmFuncSelectStaple, c.staple != 0);
    ItemSetById(ctx_, ItemId::zdmStapleType, c.staple);
    const LONG port = JudgeComputedItem(ctx_, kPort), land = JudgeComputedItem(ctx_, kLand);
    EXPECT_EQ(port, c.feedClass == 1 ? 1 : 0);
    EXPECT_EQ(land, c.feedClass == 2 ? 1 : 0);
    EXPECT_EQ(EvalEnded({{1, kPort}, {1, kLand}, {3, 6}}), port > land ? 1 : 0);
    EXPECT_EQ(EvalEnded({{1, kPort}, {1, kLand}, {3, 7}}), port < land ? 1 : 0);
  }
  // (port || resolution check) && land: the check turns the sheet, so the
  // class read first (port) no longer holds when land is read.
  ItemSetById(ctx_, kOrient, 1);
  ItemSetById(ctx_, ItemId::zdmFuncSelectStaple, 1);
  ItemSetById(ctx_, ItemId::zdmStapleType, 33);
  auto& geometry = CtxStepTable().resolutionGeometry;
  const auto real = geometry;
  geometry = TurnSheet;
  const LONG turned = EvalEnded({{1, kPort}, {1, ItemId::ResolutionOverCheck}, {3, 4}, {1, kLand}, {3, 3}});
  geometry = real;
  EXPECT_EQ(ItemGetById(ctx_, kOrient), 2);
  EXPECT_EQ(turned, 1);
}

TEST_F(RuleTest, StackNeverGrowsPastItsEntriesNorPopsBelowItsFrame) {
  Use(OneJudge({{2, 5}, {2, 6}, {3, 4}}));  // needs two entries
  LONG* stack = Stack();
  for (int i = 0; i < kRuleStackEntries; ++i) stack[i] = 1000 + i;

  // A nested evaluation that finds 254 entries in use still fits.
  ctx_->work->ruleDepth = 254;
  EXPECT_EQ(RuleEvaluate(kFirstJudge, ctx_), 1);
  EXPECT_EQ(Depth(), 254);
  // With 255 in use the second push would go past the stack: refused, 0.
  ctx_->work->ruleDepth = 255;
  EXPECT_EQ(RuleEvaluate(kFirstJudge, ctx_), 0);
  EXPECT_EQ(Depth(), 255);
  for (int i = 0; i < 254; ++i) ASSERT_EQ(stack[i], 1000 + i) << i;  // the caller's entries
  // "item == literal" needs the same two entries, however it is evaluated.
  ItemSetById(ctx_, kRes, 600);
  Use(OneJudge({{1, kRes}, {2, 600}, {3, 1}}));
  stack = Stack();
  for (int i = 0; i < kRuleStackEntries; ++i) stack[i] = 1000 + i;
  ctx_->work->ruleDepth = 254;
  EXPECT_EQ(RuleEvaluate(kFirstJudge, ctx_), 1);
  EXPECT_EQ(Depth(), 254);
  ctx_->work->ruleDepth = 255;
  EXPECT_EQ(RuleEvaluate(kFirstJudge, ctx_), 0);
  EXPECT_EQ(Depth(), 255);
  for (int i = 0; i < 254; ++i) ASSERT_EQ(stack[i], 1000 + i) << i;
  // A depth no evaluation leaves behind is not trusted.
  ctx_->work->ruleDepth = 300;
  EXPECT_EQ(RuleEvaluate(kFirstJudge, ctx_), 0);
  EXPECT_EQ(Depth(), 300);

  // An unchecked code whose operator finds nothing of its own to pop does
  // not take the caller's entries.
  Use(OneJudge({{3, 1}}));
  stack = Stack();
  stack[0] = 77;
  stack[1] = 77;
  ctx_->work->ruleDepth = 2;
  EXPECT_EQ(RuleEvaluate(kFirstJudge, ctx_), 0);
  EXPECT_EQ(Depth(), 2);
  EXPECT_EQ(stack[0], 77);
  EXPECT_EQ(stack[1], 77);
  Use(OneJudge({{2, 1}, {3, 1}}));  // == with one operand of its own
  ctx_->work->ruleDepth = 2;
  EXPECT_EQ(RuleEvaluate(kFirstJudge, ctx_), 0);
  EXPECT_EQ(Depth(), 2);
}

TEST_F(RuleTest, ContextWithoutStackOrImageAnswersZero) {
  Use(OneJudge({{2, 1}}));
  RuleStackFree(ctx_);
  EXPECT_EQ(RuleEvaluate(kFirstJudge, ctx_), 0);
  EXPECT_EQ(RuleEvaluate(kFirstJudge, nullptr), 0);
}

namespace {

// Orientation feature with feature-level and per-value judges:
//   J1 resolution == 1200 (feature disabled), J2 resolution == 600,
//   J3 orientation == landscape, J4 literal 1.
// Value 2027: disabled by J2, cautioned by J3, locked by J4; value 2026 has
// no row. Alert rows: J1 then J3 (message keys 11 and 12).
DataImage* OrientationRules() {
  ParseBuilder b;
  b.Judge(1, {{1, kRes}, {2, 1200}, {3, 1}});
  b.Judge(2, {{1, kRes}, {2, 600}, {3, 1}});
  b.Judge(3, {{1, kOrient}, {2, kLandscape}, {3, 1}});
  b.Judge(4, {{2, 1}});
  auto* items = b.Entry(b.st->items, 1);
  b.AddRow(items, DfItemRow{nullptr, kLandscape, RULE_TAG_JUDGE | 2, RULE_TAG_JUDGE | 3, RULE_TAG_JUDGE | 4});
  auto* alerts = b.Entry(b.st->alerts, 1);
  b.AddRow(alerts, DfAlertRow{nullptr, 1, 11, 0x30, 1, 0, 0});
  b.AddRow(alerts, DfAlertRow{nullptr, 3, 12, 0x10, 0, 0, 0});
  b.Exclusive(kOrientKey, 1, 3, 1, 1, 0, 0, 4);
  auto* rec = b.Feature(kOrientKey, kOrient, kUiPickOne);
  b.Option(rec, kPortrait);
  b.Option(rec, kLandscape);
  b.Feature(kResKey, kRes, kUiPickOne);  // no Exclusive entry
  return ImgSerialize(b.st);
}

}  // namespace

TEST_F(RuleTest, DisabledCautionedLockedAnswers) {
  Use(OrientationRules());
  const DWORD orient = ImgLookupUiRecord(kOrient, ctx_);
  const DWORD res = ImgLookupUiRecord(kRes, ctx_);
  ItemSetById(ctx_, kRes, 600);
  ItemSetById(ctx_, kOrient, 1);
  EXPECT_EQ(RuleIsValueDisabled(orient, kLandscape, ctx_), 1);   // J2
  EXPECT_EQ(RuleIsValueDisabled(orient, kPortrait, ctx_), 0);    // no row
  EXPECT_EQ(RuleIsValueDisabled(orient, 0, ctx_), 0);            // J1: the feature
  EXPECT_EQ(RuleIsValueCautioned(orient, kLandscape, ctx_), 0);  // J3
  EXPECT_EQ(RuleIsValueLocked(orient, kLandscape, ctx_), 1);     // J4
  EXPECT_EQ(RuleIsValueLocked(orient, 0, ctx_), 1);              // entry's lock J4
  ItemSetById(ctx_, kRes, 1200);
  ItemSetById(ctx_, kOrient, 2);
  EXPECT_EQ(RuleIsValueDisabled(orient, kLandscape, ctx_), 0);
  EXPECT_EQ(RuleIsValueDisabled(orient, 0, ctx_), 1);
  EXPECT_EQ(RuleIsValueCautioned(orient, kLandscape, ctx_), 1);
  EXPECT_EQ(RuleIsValueCautioned(orient, 0, ctx_), 1);  // entry's caution J3
  // A record without an entry, and no record, answer 0.
  EXPECT_EQ(RuleIsValueDisabled(res, 0, ctx_), 0);
  EXPECT_EQ(RuleIsValueDisabled(0, kLandscape, ctx_), 0);
  EXPECT_EQ(ImgFindExclusive(kOrientKey, ctx_) != 0, true);
  EXPECT_EQ(ImgFindExclusive(kResKey, ctx_), 0u);
  EXPECT_EQ(Depth(), 0);
}

TEST_F(RuleTest, FirstFiringAlertGivesTheMessage) {
  Use(OrientationRules());
  const DWORD orient = ImgLookupUiRecord(kOrient, ctx_);
  ItemSetById(ctx_, kRes, 600);
  ItemSetById(ctx_, kOrient, 1);
  EXPECT_EQ(RuleGetAlertMessage(orient, ctx_), 0);
  ItemSetById(ctx_, kOrient, 2);
  EXPECT_EQ(RuleGetAlertMessage(orient, ctx_), 12);
  ItemSetById(ctx_, kRes, 1200);
  EXPECT_EQ(RuleGetAlertMessage(orient, ctx_), 11);
  const DWORD entry = ImgFindExclusive(kOrientKey, ctx_);
  const DWORD row = RuleFindActiveAlert(ImgRec<ExclusiveEntry>(ctx_->image, entry).alerts, ctx_);
  ASSERT_NE(row, 0u);
  EXPECT_EQ(ImgRec<AlertRow>(ctx_->image, row).icon, 0x30);
}

TEST_F(RuleTest, ImageWithoutEntriesJudgesNothingAndAppliesNothing) {
  ParseBuilder b;
  b.Option(b.Feature(kOrientKey, kOrient, kUiPickOne), kLandscape);
  Use(ImgSerialize(b.st));
  const DWORD orient = ImgLookupUiRecord(kOrient, ctx_);
  EXPECT_EQ(RuleIsValueDisabled(orient, kLandscape, ctx_), 0);
  EXPECT_EQ(RuleIsValueCautioned(orient, 0, ctx_), 0);
  EXPECT_EQ(RuleIsValueLocked(orient, kLandscape, ctx_), 0);
  EXPECT_EQ(RuleGetAlertMessage(orient, ctx_), 0);
  EXPECT_EQ(RuleApplyTransact(orient, ctx_), 0);
  EXPECT_EQ(RuleApplyTransactByKey(kOrientKey, ctx_), 0);
}

namespace {

// Transact 1 on the orientation entry, rows:
//   J3 (landscape) -> Action 1: orientation portrait
//   J3             -> Action 2: resolution 1200
//   always         -> Action 3: built-in change action 2
// Transact 2 on the resolution entry: always -> Action 4 (page 539, then
// resolution 300). AlertAction 1: IDOK -> Transact 1.
DataImage* TransactRules() {
  ParseBuilder b;
  b.Judge(3, {{1, kOrient}, {2, kLandscape}, {3, 1}});
  b.AddRow(b.Entry(b.st->actions, 1), DfActionRow{nullptr, kOrient, 0, kPortrait});
  b.AddRow(b.Entry(b.st->actions, 2), DfActionRow{nullptr, kRes, 0, 1200});
  b.AddRow(b.Entry(b.st->actions, 3), DfActionRow{nullptr, 1018, 0, 2});
  auto* a4 = b.Entry(b.st->actions, 4);
  b.AddRow(a4, DfActionRow{nullptr, 539, 1, 0});
  b.AddRow(a4, DfActionRow{nullptr, kRes, 0, 300});
  auto* t1 = b.Entry(b.st->transacts, 1);
  b.AddRow(t1, DfTransactRow{nullptr, 3, 1});
  b.AddRow(t1, DfTransactRow{nullptr, 3, 2});
  b.AddRow(t1, DfTransactRow{nullptr, 0, 3});
  b.AddRow(b.Entry(b.st->transacts, 2), DfTransactRow{nullptr, 0, 4});
  b.AddRow(b.Entry(b.st->alertActions, 1), DfAlertActionRow{nullptr, 1, 1, 0, 0});
  b.AddRow(b.Entry(b.st->alerts, 1), DfAlertRow{nullptr, 0, 5, 0, 0, 0, 1});
  b.Exclusive(kOrientKey, 0, 0, 0, 1, 1);
  b.Exclusive(kResKey, 0, 0, 0, 0, 2);
  b.Feature(kOrientKey, kOrient, kUiPickOne);
  b.Feature(kResKey, kRes, kUiPickOne);
  return ImgSerialize(b.st);
}

}  // namespace

TEST_F(RuleTest, TransactRowsApplyInOrderOnTheChangedSettings) {
  Use(TransactRules());
  const DWORD orient = ImgLookupUiRecord(kOrient, ctx_);
  ItemSetById(ctx_, kOrient, 2);
  ItemSetById(ctx_, kRes, 600);
  CtxClearRefreshFlags(ctx_, 0xFFFFFFFF);
  // Row 1 applies and turns the page portrait; row 2 has the same judge and
  // is evaluated again on the changed setting, so it does not apply.
  EXPECT_EQ(RuleApplyTransact(orient, ctx_), 0);
  EXPECT_EQ(Shown(kOrient), kPortrait);
  EXPECT_EQ(Shown(kRes), 600u);
  EXPECT_NE(CtxGetRefreshFlags(ctx_) & 0x10000000, 0u);  // built-in change action 2
  // Judge false from the start: neither judged row applies.
  ItemSetById(ctx_, kRes, 600);
  EXPECT_EQ(RuleApplyTransactByKey(kOrientKey, ctx_), 0);
  EXPECT_EQ(Shown(kRes), 600u);
  EXPECT_EQ(Depth(), 0);
}

TEST_F(RuleTest, PageActionEndsTheTransact) {
  Use(TransactRules());
  ItemSetById(ctx_, kRes, 600);
  EXPECT_EQ(RuleApplyTransact(ImgLookupUiRecord(kRes, ctx_), ctx_), 539);
  EXPECT_EQ(Shown(kRes), 600u);  // the action after the page action is not applied
}

TEST_F(RuleTest, AlertAnswerAppliesItsTransact) {
  Use(TransactRules());
  const DWORD entry = ImgFindExclusive(kOrientKey, ctx_);
  const DWORD alert = ImgRuleTarget(ImgRec<ExclusiveEntry>(ctx_->image, entry).alerts);
  ItemSetById(ctx_, kOrient, 2);
  EXPECT_EQ(RuleRunAlertAction(alert, ctx_, 2), 0);  // IDCANCEL: no row
  EXPECT_EQ(Shown(kOrient), kLandscape);
  EXPECT_EQ(RuleRunAlertAction(alert, ctx_, 1), 0);  // IDOK: Transact 1
  EXPECT_EQ(Shown(kOrient), kPortrait);
  EXPECT_EQ(RuleRunAlertAction(0, ctx_, 1), 0);
}
