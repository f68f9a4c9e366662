// Tests of the rule compiler: expressions to JudgeCode pairs, the code
// checker, references and rule names, every rule statement and its errors,
// and the cap on the length of codes that inline other judges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafile/df_alloc.h"
#include "datafile/judge_code.h"
#include "datafile/rule_compiler.h"
#include "parse_helpers.h"

namespace dftest {
namespace {

using Pairs = std::vector<std::pair<int, int>>;

// Features and values the expressions use.
const char* kHeader =
    "*OpenUI *ZPD_dmPaperSize: PickPage\n*DefaultZPD_dmPaperSize: A3\n"
    "*ZPD_dmPaperSize A4: \"\"\n*ZPD_dmPaperSize A3: \"\"\n*CloseUI\n";

Pairs CodeOf(const JudgeEntry* j) {
  Pairs out;
  for (uint32_t i = 0; i < j->codeLength / 4; ++i) out.push_back({j->code[i].kind, j->code[i].value});
  return out;
}

// The code of the last judge of `text`, or "refused" (empty) when the last
// Judge statement was refused.
Pairs CompileLast(const std::string& judges, uint32_t lastId) {
  StatePtr s = Parse(std::string(kHeader) + judges);
  if (!s) return {{-1, -1}};
  const JudgeEntry* j = RuleFindJudgeById(s.get(), lastId);
  return j ? CodeOf(j) : Pairs{};
}

constexpr int I = JUDGE_KIND_ITEM, L = JUDGE_KIND_LITERAL, O = JUDGE_KIND_OP;

struct ExprCase {
  const char* name;
  std::string expr;
  Pairs pairs;  // empty: refused
};

void PrintTo(const ExprCase& c, std::ostream* os) { *os << c.expr; }

class Expressions : public ::testing::TestWithParam<ExprCase> {};

TEST_P(Expressions, CompileToPairs) {
  const ExprCase& c = GetParam();
  EXPECT_EQ(CompileLast("*Judge 1: " + c.expr + "\n", 1), c.pairs) << c.expr;
}

const ExprCase kExprCases[] = {
    {"LeftToRight", "ZPD_dmPaperSize == A4 || ZPD_zdmDuplex == A3",
     {{I, 8}, {L, 9}, {O, 1}, {I, 58}, {O, 4}, {L, 8}, {O, 1}, {O, 10}}},
    {"Brackets", "(ZPD_dmPaperSize == A4) || (ZPD_zdmDuplex == A3)",
     {{I, 8}, {L, 9}, {O, 1}, {I, 58}, {L, 8}, {O, 1}, {O, 4}, {O, 10}}},
    {"NotAtStart", "!ZPD_zdmDuplex", {{I, 58}, {O, 5}, {O, 10}}},
    {"NotBeforeGroup", "!(ZPD_dmPaperSize == A4)", {{I, 8}, {L, 9}, {O, 1}, {O, 5}, {O, 10}}},
    {"NotAfterOperatorRefused", "ZPD_dmPaperSize && !ZPD_zdmDuplex", {}},
    {"NotInsideGroup", "ZPD_dmPaperSize && (!ZPD_zdmDuplex)",
     {{I, 8}, {I, 58}, {O, 5}, {O, 3}, {O, 10}}},
    {"OperatorBeforeGroupComesAfterIt", "ZPD_dmPaperSize == (A4)", {{I, 8}, {L, 9}, {O, 1}, {O, 10}}},
    {"GroupOfTwo", "ZPD_dmPaperSize && (ZPD_zdmDuplex || A3)",
     {{I, 8}, {I, 58}, {L, 8}, {O, 4}, {O, 3}, {O, 10}}},
    {"Comparisons", "ZPD_zdmScale >= 100 && (ZPD_zdmScale <= 200) || (1 > 2) != (3 < 4)",
     {{I, 87}, {L, 100}, {O, 8}, {I, 87}, {L, 200}, {O, 9}, {O, 3}, {L, 1}, {L, 2}, {O, 6}, {O, 4},
      {L, 3}, {L, 4}, {O, 7}, {O, 2}, {O, 10}}},
    {"LineBreaks", "(ZPD_dmPaperSize\n== A4)", {{I, 8}, {L, 9}, {O, 1}, {O, 10}}},
    {"LiteralKeepsLow16Bits", "70000", {{L, 4464}, {O, 10}}},
    {"SingleValue", "A3", {{L, 8}, {O, 10}}},
    {"DigitsThenLettersIsAName", "12abc == 1", {}},
    {"UnknownName", "ZPD_Nope == 1", {}},
    {"NegativeLiteralRefused", "ZPD_zdmScale > -1", {}},
    {"UnknownOperatorIsNone", "A4 =< A3", {}},
    {"CloseWithoutOpen", "A4 )", {}},
    {"OpenNeverClosed", "(A4 == A4", {}},
    {"EmptyExpression", "", {}},
    {"BraceEndsTheExpression", "A4 == A4 { junk }", {{L, 9}, {L, 9}, {O, 1}, {O, 10}}},
    {"TwoOperandsLeft", "A4 A3", {}},
};

INSTANTIATE_TEST_SUITE_P(RuleCompiler, Expressions, ::testing::ValuesIn(kExprCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "1 || (1 || (1 || ...))": n operands on the stack at once.
std::string Stacked(int operands) {
  std::string e = "1";
  for (int i = 1; i < operands; ++i) e += " || (1";
  e += std::string(operands - 1, ')');
  return e;
}

TEST(RuleCompileExpr, At127OperandsValidAt128Not) {
  EXPECT_EQ(CompileLast("*Judge 1: " + Stacked(127) + "\n", 1).size(), 127u + 126u + 1u);
  EXPECT_TRUE(CompileLast("*Judge 1: " + Stacked(128) + "\n", 1).empty());
}

TEST(RuleCompileExpr, DeepBracketsAreRefusedNotRecursedWithoutEnd) {
  std::string e = std::string(100000, '(') + "1" + std::string(100000, ')');
  EXPECT_TRUE(CompileLast("*Judge 1: " + e + "\n", 1).empty());
}

TEST(RuleCompileExpr, JudgesUsedByNameAreInlined) {
  EXPECT_EQ(CompileLast("*Judge 1=IsA4: ZPD_dmPaperSize == A4\n"
                        "*Judge 2=ItemLike: ZPD_zdmDuplex\n"
                        "*Judge 3: IsA4 || ItemLike\n",
                        3),
            (Pairs{{I, 8}, {L, 9}, {O, 1}, {I, 58}, {O, 4}, {O, 10}}));
  // A name registered by a refused Judge names nothing.
  EXPECT_TRUE(CompileLast("*Judge 1=Broken: ZPD_Nope\n*Judge 2: Broken\n", 2).empty());
}

// A word's answer (feature, value, judge name) is the same at every
// occurrence in one parse, however it was met before: first as a target
// that is no feature (Action), first in an expression, or again in later
// expressions, where the parse's caches answer it.
TEST(RuleCompileExpr, AWordCompilesAlikeAtEveryOccurrence) {
  StatePtr s = Parse(std::string(kHeader) +
                     "*Action 1: { A4 1 }\n"
                     "*Judge 1=IsA4: ZPD_dmPaperSize == A4\n"
                     "*Judge 2: ZPD_dmPaperSize == A4\n"
                     "*Judge 3: IsA4 || IsA4\n"
                     "*Judge 4: (ZPD_dmPaperSize == A3) || (ZPD_dmPaperSize == A3)\n");
  ASSERT_TRUE(s);
  const Pairs isA4 = {{I, 8}, {L, 9}, {O, 1}, {O, 10}};
  const Pairs isA3Twice = {{I, 8}, {L, 8}, {O, 1}, {I, 8}, {L, 8}, {O, 1}, {O, 4}, {O, 10}};
  const Pairs isA4Twice = {{I, 8}, {L, 9}, {O, 1}, {I, 8}, {L, 9}, {O, 1}, {O, 4}, {O, 10}};
  const std::pair<uint32_t, Pairs> expected[] = {{1, isA4}, {2, isA4}, {3, isA4Twice}, {4, isA3Twice}};
  for (const auto& [id, pairs] : expected) {
    const JudgeEntry* j = RuleFindJudgeById(s.get(), id);
    ASSERT_TRUE(j) << id;
    EXPECT_EQ(CodeOf(j), pairs) << id;
  }
}

// Each judge uses the previous one twice, so the inlined code doubles at
// every level; the compiler refuses a code past the cap instead of growing
// without bound, and checks the cap at every pair it copies.
TEST(RuleCompileExpr, InlinedCodeIsCapped) {
  std::string text = std::string(kHeader) + "*Judge 1=J1: ZPD_dmPaperSize == A4\n";
  for (int i = 2; i <= 20; ++i)
    text += "*Judge " + std::to_string(i) + "=J" + std::to_string(i) + ": (J" + std::to_string(i - 1) + ") && (J" +
            std::to_string(i - 1) + ")\n";
  StatePtr s = Parse(text);
  ASSERT_TRUE(s);
  uint32_t longest = 0;
  int stored = 0;
  for (const JudgeEntry* j = s->judges.first; j; j = j->next) {
    ++stored;
    EXPECT_LE(j->codeLength, JUDGE_MAX_PAIRS * sizeof(JudgePair));
    EXPECT_TRUE(RuleCheckCode(j->code, j->codeLength / 4));
    longest = std::max(longest, j->codeLength);
  }
  // Level n holds 4 * 2^(n-1) pairs with its end: 13 levels fit in the cap,
  // the 13th exactly.
  EXPECT_EQ(stored, 13);
  EXPECT_EQ(longest, JUDGE_MAX_PAIRS * sizeof(JudgePair));
  EXPECT_EQ(s->stats.refused, 7u);
}

TEST(RuleCheckCode, Validates) {
  struct Case {
    const char* name;
    Pairs code;
    size_t max;
    int valid;
  } cases[] = {
      {"One", {{L, 1}, {O, 10}}, 2, 1},
      {"Not", {{I, 1}, {O, 5}, {O, 10}}, 3, 1},
      {"NotWithoutOperand", {{O, 5}, {O, 10}}, 2, 0},
      {"BinaryWithOne", {{L, 1}, {O, 3}, {O, 10}}, 3, 0},
      {"TwoLeft", {{L, 1}, {L, 2}, {O, 10}}, 3, 0},
      {"NothingLeft", {{O, 10}}, 1, 0},
      {"KindZero", {{0, 0}, {O, 10}}, 2, 0},
      {"GroupMarker", {{L, 1}, {4, 0}, {O, 10}}, 3, 0},
      {"OperatorZero", {{L, 1}, {L, 1}, {O, 0}, {O, 10}}, 4, 0},
      {"OperatorEleven", {{L, 1}, {L, 1}, {O, 11}, {O, 10}}, 4, 0},
      {"NoEndWithinBound", {{L, 1}, {O, 10}}, 1, 0},
  };
  for (const Case& c : cases) {
    std::vector<JudgePair> code;
    for (auto [k, v] : c.code) code.push_back({static_cast<uint16_t>(k), static_cast<uint16_t>(v)});
    EXPECT_EQ(RuleCheckCode(code.data(), c.max), c.valid) << c.name;
    // Every case ends at its last pair, so a valid code measures all of them.
    EXPECT_EQ(RuleCheckedCodeLength(code.data(), c.max), c.valid ? code.size() * sizeof(JudgePair) : 0u) << c.name;
  }
  EXPECT_EQ(RuleCheckCode(nullptr, 10), 0);
  JudgePair code[] = {{L, 1}, {O, 5}, {O, 10}, {L, 3}};
  EXPECT_EQ(RuleCheckedCodeLength(code, 4), 12u);
  EXPECT_EQ(RuleCheckedCodeLength(code, 2), 0u);
}

// Codes of every length up to three dozen pairs, so that the end pair and
// each fault fall at every position a checker that takes several pairs at
// once can meet them, with pairs that are no code after the end pair.
TEST(RuleCheckCode, EveryLengthAndFaultPosition) {
  for (size_t length = 2; length <= 36; ++length) {
    // An item, then literal-and-operator steps (NOT where one pair is left
    // over), then the end pair: one operand is left before the end.
    std::vector<JudgePair> code = {{I, 1}};
    while (code.size() + 1 < length) {
      if (length - 1 - code.size() >= 2)
        code.insert(code.end(), {{L, 2}, {O, static_cast<uint16_t>(1 + code.size() % 4)}});
      else
        code.push_back({O, 5});
    }
    code.push_back({O, 10});
    ASSERT_EQ(code.size(), length);
    const size_t room = length + 7;
    code.resize(room, JudgePair{0, 0});
    EXPECT_EQ(RuleCheckedCodeLength(code.data(), room), length * sizeof(JudgePair)) << length;
    EXPECT_EQ(RuleCheckedCodeLength(code.data(), length - 1), 0u) << length;
    for (size_t at = 0; at + 1 < length; ++at) {
      const JudgePair kept = code[at];
      // Kinds and values past 0x7FFF too, which a checker that narrows
      // them to 16-bit signed lanes must not take for small ones.
      for (JudgePair fault : {JudgePair{0, 0}, JudgePair{4, 1}, JudgePair{O, 11}, JudgePair{O, 0},
                              JudgePair{0x8001, 1}, JudgePair{O, 0x8005}, JudgePair{0xFFFF, 0xFFFF}}) {
        code[at] = fault;
        EXPECT_EQ(RuleCheckedCodeLength(code.data(), room), 0u) << length << " " << at << " " << fault.kind;
      }
      // An operator in place of an operand leaves the next one short.
      code[at] = kept.kind == O ? JudgePair{L, 3} : JudgePair{O, 1};
      EXPECT_EQ(RuleCheckedCodeLength(code.data(), room), 0u) << length << " " << at;
      code[at] = kept;
    }
  }
  // The operand bound holds wherever the 127th and 128th operands fall.
  for (size_t lead = 0; lead < 5; ++lead) {
    for (const int operands : {JUDGE_MAX_OPERANDS, JUDGE_MAX_OPERANDS + 1}) {
      std::vector<JudgePair> code(lead, JudgePair{O, 5});
      code.insert(code.begin(), JudgePair{I, 1});
      const size_t pushed = static_cast<size_t>(operands) - 1;
      code.insert(code.end(), pushed, JudgePair{L, 7});
      code.insert(code.end(), pushed, JudgePair{O, 3});
      code.push_back({O, 10});
      const bool valid = operands == JUDGE_MAX_OPERANDS;
      EXPECT_EQ(RuleCheckedCodeLength(code.data(), code.size()), valid ? code.size() * sizeof(JudgePair) : 0u)
          << lead << " " << operands;
    }
  }
}

// ---------------------------------------------------------------------------
// Tokens and references

TEST(RuleScanToken, Kinds) {
  std::string text = " abc 12 12ab ( ) { } == !&| - @x/y 3";
  DfTokenBuffer b = {static_cast<uint32_t>(text.size()), 0, text.data()};
  struct Want {
    RuleTokenKind kind;
    const char* token;
  } want[] = {
      {RULE_TOKEN_NAME, "abc"},     {RULE_TOKEN_NUMBER, "12"},    {RULE_TOKEN_NAME, "12ab"},
      {RULE_TOKEN_BRACKET, "("},    {RULE_TOKEN_BRACKET, ")"},    {RULE_TOKEN_BRACKET, "{"},
      {RULE_TOKEN_BRACKET, "}"},    {RULE_TOKEN_OPERATOR, "=="},  {RULE_TOKEN_OPERATOR, "!&|"},
      {RULE_TOKEN_OTHER, "-"},      {RULE_TOKEN_NAME, "@x/y"},    {RULE_TOKEN_NUMBER, "3"},
      {RULE_TOKEN_OTHER, ""},       {RULE_TOKEN_OTHER, ""},
  };
  std::vector<char> token(text.size() + 2);
  for (const Want& w : want) {
    EXPECT_EQ(RuleScanToken(&b, token.data()), w.kind) << w.token;
    EXPECT_STREQ(token.data(), w.token);
  }
  EXPECT_EQ(b.length, text.size());
}

// Names are cut many bytes at a time, reading up to the end of the value's
// block: every byte value, at every place in and past the first blocks of
// sixteen, must end a name exactly where the class table says, and a name
// that runs to the text's end must stop at its zero. The block is exactly
// capacity + 1 bytes, so that a read past it is caught.
TEST(RuleScanToken, EveryByteEndsANameWhereTheClassSays) {
  for (size_t k = 0; k <= 40; ++k) {
    for (int b = 1; b < 256; ++b) {
      SCOPED_TRACE(testing::Message() << "name of " << k + 1 << ", byte 0x" << std::hex << b);
      const std::string name = "n" + std::string(k, 'a');
      const std::string text = name + static_cast<char>(b);
      std::vector<char> block(text.begin(), text.end());
      block.push_back(0);
      DfTokenBuffer value = {static_cast<uint32_t>(text.size()), 0, block.data()};
      std::vector<char> token(text.size() + 2);
      EXPECT_EQ(RuleScanToken(&value, token.data()), RULE_TOKEN_NAME);
      EXPECT_EQ(std::string(token.data()), DfIsClass(static_cast<unsigned char>(b), CC_KEYWORD) ? text : name);
    }
  }
}

TEST(RuleParseRef, PrefixesInOrder) {
  struct Case {
    const char* word;
    uint32_t ref;
  } cases[] = {
      {"Judge12", RULE_TAG_JUDGE + 12},
      {"Item3", RULE_TAG_ITEM + 3},
      {"Action4", RULE_TAG_ACTION + 4},
      {"Transact5", RULE_TAG_TRANSACT + 5},
      {"AlertAction6", RULE_TAG_ALERTACTION + 6},
      {"Alert7", RULE_TAG_ALERT + 7},
      {"NULL", 0},
      {"JudgeLike", RULE_TAG_JUDGE},
      {"Itemize9", RULE_TAG_ITEM + 9},
      {"judge1", RULE_TAG_NAME},
      {"Foo", RULE_TAG_NAME},
  };
  for (const Case& c : cases) EXPECT_EQ(RuleParseRef(c.word), c.ref) << c.word;
}

// ---------------------------------------------------------------------------
// Rule statements

TEST(RuleStatements, EveryKindFromTheFixture) {
  StatePtr s = Parse(Fixture("rules_every_kind.zpd"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->stats.refused, 0u);
  EXPECT_EQ(s->stats.unknownNames, 0u);

  const DfItemEntry* item = s->items.first;
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->id, 1u);
  const DfItemRow* ir = item->first;
  ASSERT_NE(ir, nullptr);
  EXPECT_EQ(ir->valueId, kA4);
  EXPECT_EQ(ir->disableJudge, 0u);
  ir = ir->next;
  ASSERT_NE(ir, nullptr);
  EXPECT_EQ(ir->valueId, kA3);
  EXPECT_EQ(ir->disableJudge, RULE_TAG_JUDGE + 4);
  EXPECT_EQ(ir->cautionJudge, 2u);  // by name: the number alone
  EXPECT_EQ(ir->lockJudge, RULE_TAG_JUDGE + 1);
  EXPECT_EQ(ir->next, nullptr);

  const DfActionEntry* action = s->actions.first;
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->first->target, kDuplexItem);
  EXPECT_EQ(action->first->targetKind, 0);
  EXPECT_EQ(action->first->value, 0);
  action = action->next;
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->first->target, kPaperItem);
  EXPECT_EQ(action->first->value, kA4);  // Default, compiled above
  EXPECT_EQ(action->first->next->target, kOrientItem);
  EXPECT_EQ(action->first->next->value, kPortrait);
  action = action->next;
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->first->target, kSetupPageId);
  EXPECT_EQ(action->first->targetKind, 1);
  EXPECT_EQ(action->first->value, 1);

  const DfTransactEntry* t = s->transacts.first;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->first->judge, 3u);
  EXPECT_EQ(t->first->action, 1u);
  EXPECT_EQ(t->first->next->judge, RULE_TAG_JUDGE + 2);
  EXPECT_EQ(t->first->next->action, RULE_TAG_ACTION + 2);
  EXPECT_EQ(t->next->first->judge, 0u);
  EXPECT_EQ(t->next->first->action, 2u);

  const DfAlertActionRow* aa = s->alertActions.first->first;
  ASSERT_NE(aa, nullptr);
  EXPECT_EQ(aa->answerKey, kOkButtonKey);
  EXPECT_EQ(aa->transact, 1u);
  EXPECT_EQ(aa->pageId, kSetupPageId);
  EXPECT_EQ(aa->controlId, kStapleControlId);
  ASSERT_NE(aa->next, nullptr);
  EXPECT_EQ(aa->next->answerKey, kCancelButtonKey);
  EXPECT_EQ(aa->next->transact, RULE_TAG_TRANSACT + 2);
  EXPECT_EQ(aa->next->pageId, 0);

  const DfAlertRow* alert = s->alerts.first->first;
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->judge, 3u);
  EXPECT_EQ(alert->messageKey, kScaleMessageKey);
  EXPECT_EQ(alert->icon, 0x30);
  EXPECT_EQ(alert->buttons, 1);
  EXPECT_EQ(alert->timing, 0);
  EXPECT_EQ(alert->alertAction, 1u);

  const DfExclusiveEntry* x = s->exclusives.first;
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->featureKey, kPaperKey);
  EXPECT_EQ(x->item, 1u);
  EXPECT_EQ(x->alert, 1u);
  EXPECT_EQ(x->transact1, 1u);
  ASSERT_NE(x->next, nullptr);
  x = x->next;
  EXPECT_EQ(x->featureKey, kDuplexKey);
  EXPECT_EQ(x->disableJudge, 3u);
  EXPECT_EQ(x->transact1, RULE_TAG_TRANSACT + 2);
  EXPECT_EQ(x->transact2, 0u);
  EXPECT_EQ(x->lockJudge, RULE_TAG_JUDGE + 2);
  EXPECT_EQ(x->next, nullptr);
}

TEST(RuleStatements, PagesUnknownUntilThePageTableExists) {
  StatePtr s = Parse(Fixture("rules_every_kind.zpd"), VocabularyWithoutPages());
  ASSERT_TRUE(s);
  // The page symbol is still a feature name (item 0): an item target.
  const DfActionRow* row = s->actions.first->next->next->first;
  EXPECT_EQ(row->target, 0);
  EXPECT_EQ(row->targetKind, 0);
  const DfAlertActionRow* aa = s->alertActions.first->first;
  EXPECT_EQ(aa->pageId, 0);
  EXPECT_EQ(aa->controlId, 0);
  EXPECT_EQ(aa->transact, 1u);
}

TEST(RuleStatements, ReferencesByKind) {
  StatePtr s = Parse(std::string(kHeader) +
                     "*Judge 5=ItemJudge: A4\n"
                     "*Judge 6=Plain: A4\n"
                     "*Item 2: { A4 ItemJudge Plain Alert3 A3 Judge7 NULL 55 }\n");
  ASSERT_TRUE(s);
  const DfItemRow* r = s->items.first->first;
  EXPECT_EQ(r->disableJudge, 0u);  // a name that begins with a prefix is read as that reference
  EXPECT_EQ(r->cautionJudge, 6u);
  EXPECT_EQ(r->lockJudge, 0u);     // another kind's reference
  r = r->next;
  EXPECT_EQ(r->disableJudge, RULE_TAG_JUDGE + 7);
  EXPECT_EQ(r->cautionJudge, 0u);
  EXPECT_EQ(r->lockJudge, 0u);     // a number is a name, and no judge is named 55
}

TEST(RuleStatements, TuplesAndErrors) {
  struct Case {
    const char* name;
    std::string text;
    uint32_t refused;
    int rows;  // rows of the first Item statement; -1 none
  } cases[] = {
      {"ShortTuple", "*Item 1: { A4 Judge1 }\n", 0, 1},
      {"ElementsBeforeTheBrace", "*Item 1: A4 Judge1 { Judge2 Judge3 A3 }\n", 0, 2},
      {"InnerBracesOnlyCount", "*Item 1: { { A4 Judge1 Judge2 Judge3 } { A3 } }\n", 0, 2},
      {"NumberZeroRefused", "*Item 0: { A4 }\n", 1, -1},
      {"NoNumberRefused", "*Item Name: { A4 }\n", 1, -1},
      {"NoBlockRefused", "*Item 1: A4 Judge1\n", 1, -1},
      {"BlockCutByTheFileDropped", "*Item 1: { A4 Judge1 (\n", 0, -1},
      {"UnknownValueKeepsRow", "*Item 1: { Nope Judge1 Judge1 Judge1 }\n", 0, 1},
  };
  for (const Case& c : cases) {
    StatePtr s = Parse(c.text);
    ASSERT_TRUE(s) << c.name;
    EXPECT_EQ(s->stats.refused, c.refused) << c.name;
    int rows = -1;
    if (s->items.first) {
      rows = 0;
      for (const DfItemRow* r = s->items.first->first; r; r = r->next) ++rows;
    }
    EXPECT_EQ(rows, c.rows) << c.name;
  }
}

TEST(RuleStatements, ActionValues) {
  StatePtr s = Parse(
      "*Action 1: { ZPD_zdmScale Default ZPD_zdmScale 250 ZPD_zdmScale A3 ZPD_zdmScale Nope ZPD_Nope 1 }\n" +
      std::string("*OpenUI *ZPD_zdmScale: Numeric\n*NumericValue: \"1 100 25 400\"\n*CloseUI\n") +
      "*Action 2: { ZPD_zdmScale Default ZPD_zdmScale 12abc }\n");
  ASSERT_TRUE(s);
  const DfActionRow* r = s->actions.first->first;
  EXPECT_EQ(r->value, 0);  // Default before the feature block
  r = r->next;
  EXPECT_EQ(r->value, 250);
  r = r->next;
  EXPECT_EQ(r->value, kA3);
  r = r->next;
  EXPECT_EQ(r->value, 0);
  r = r->next;
  EXPECT_EQ(r->target, 0);
  EXPECT_EQ(r->value, 1);
  const DfActionRow* r2 = s->actions.last->first;
  EXPECT_EQ(r2->value, 100);
  EXPECT_EQ(r2->next->value, 0);
}

TEST(RuleStatements, AlertWordsNotListedStore0xFFFF) {
  StatePtr s = Parse("*Alert 1: { Judge1 ZPD_NoMessage MB_ICONBLUE MB_MAYBE AlertLater AlertAction1 }\n");
  ASSERT_TRUE(s);
  const DfAlertRow* r = s->alerts.first->first;
  EXPECT_EQ(r->messageKey, 0);
  EXPECT_EQ(r->icon, 0xFFFF);
  EXPECT_EQ(r->buttons, 0xFFFF);
  EXPECT_EQ(r->timing, 0xFFFF);
  EXPECT_EQ(r->alertAction, RULE_TAG_ALERTACTION + 1);
}

TEST(RuleStatements, NamesKeepTheirFirstNumber) {
  StatePtr s = Parse(std::string(kHeader) +
                     "*Judge 1=Same: A4\n*Judge 2=Same: A3\n*Judge 1: A3\n"
                     "*Transact 9=T: { Same NULL }\n");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->transacts.first->first->judge, 1u);
  // The second Judge 1 is stored, but links and names reach the first.
  int count = 0;
  for (const JudgeEntry* j = s->judges.first; j; j = j->next) count += j->id == 1;
  EXPECT_EQ(count, 2);
  EXPECT_EQ(CodeOf(RuleFindJudgeById(s.get(), 1)), (Pairs{{L, 9}, {O, 10}}));
  // The name tables live for the parse only.
  EXPECT_EQ(RuleFindJudgeByName(s.get(), "Same", 4), nullptr);
}

TEST(RuleStatements, ExclusiveEdgeCases) {
  StatePtr s = Parse(
      "*Exclusive: { ZPD_Nope Judge1 }\n"
      "*Exclusive: { ZPD_zdmDuplex NULL NULL NULL NULL NULL NULL NULL ZPD_zdmScale\n");
  ASSERT_TRUE(s);
  const DfExclusiveEntry* x = s->exclusives.first;
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->featureKey, 0);  // kept, never found
  EXPECT_EQ(x->disableJudge, RULE_TAG_JUDGE + 1);
  // The second statement never closes (the block runs to the end of the
  // file): it is dropped whole by the tokenizer.
  EXPECT_EQ(x->next, nullptr);
}

TEST(RuleStatements, ExclusiveOutOfMemoryDropsTheWholeList) {
  std::string first = "*Exclusive: { ZPD_zdmDuplex }\n";
  std::string second = "*Exclusive: { ZPD_zdmScale NULL NULL NULL NULL NULL NULL NULL ZPD_dmPaperSize }\n";
  StatePtr full = Parse(first + second);
  ASSERT_TRUE(full);
  bool sawDrop = false;
  for (long n = 0; n < 200; ++n) {
    DfAllocFailAfter(n);
    StatePtr s = Parse(first + second);
    DfAllocFailAfter(-1);
    if (!s) continue;
    int entries = 0;
    for (const DfExclusiveEntry* x = s->exclusives.first; x; x = x->next) ++entries;
    // All three, or none when an entry could not be made.
    EXPECT_TRUE(entries == 3 || entries == 0 || (entries == 1 && s->stats.refused == 0)) << n;
    if (entries == 0 && s->stats.refused == 1) sawDrop = true;
    if (entries == 3) break;
  }
  EXPECT_TRUE(sawDrop);
}

}  // namespace
}  // namespace dftest
