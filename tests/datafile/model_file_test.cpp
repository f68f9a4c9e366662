// The shipped data file of the built-in model compiles with the engine's
// name tables: no statement dropped, no name unresolved, and every feature
// that the engine reads from the image declared.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "datafile/parse_model.h"
#include "datafile/parser.h"
#include "parse_helpers.h"

namespace dftest {
namespace {

std::string ModelText() {
  std::ifstream in(DF_MODEL_FILE, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(ModelDataFile, CompilesCleanWithTheEngineVocabulary) {
  std::string text = ModelText();
  ASSERT_GT(text.size(), 10000u);
  StatePtr s = Parse(text, nullptr);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->stats.syntaxErrors, 0u) << "first dropped statement: " << s->stats.firstDropped;
  EXPECT_EQ(s->stats.refused, 0u) << "first dropped statement: " << s->stats.firstDropped;
  EXPECT_EQ(s->stats.unknownNames, 0u) << "first unknown name: " << s->stats.firstUnknown;
  EXPECT_EQ(std::u16string(s->header->fileVersion), u"9.00");
  WCHAR version[16] = {};
  DfPeekFileVersionBuffer(text.data(), text.size(), version);
  EXPECT_EQ(std::u16string(version), u"9.00");
}

TEST(ModelDataFile, DeclaresWhatTheEngineReads) {
  StatePtr s = Parse(ModelText(), nullptr);
  ASSERT_TRUE(s);
  std::set<int> items;
  std::multiset<int> records;
  std::set<uint16_t> kinds;
  bool variant = false, identity = false;
  for (const DfUiRecord* r = s->header->firstFeature; r; r = r->next) {
    items.insert(r->itemId);
    records.insert(r->itemId);
    kinds.insert(r->type & DF_TYPE_KIND_MASK);
    identity |= (r->type & DF_TYPE_IDENTITY) != 0;
    variant |= r->variant != 0 && !(r->type & DF_TYPE_IDENTITY);
    if (r->type & DF_TYPE_UNKNOWN) kinds.insert(DF_TYPE_UNKNOWN);
  }
  // Paper and output paper, trays, resolution, media, finishing, numbers,
  // the special writers of the job header, defaults read elsewhere.
  for (int id : {1, 7, 8, 13, 14, 37, 38, 46, 53, 54, 56, 58, 62, 63, 69, 87, 89, 90, 92, 94, 95, 96, 97, 98, 99,
                 111, 120, 121, 123, 125, 127, 152, 166, 210, 340, 341, 408, 691, 692, 697, 992, 993, 1003, 1018,
                 1019, 1020, 1251, 1452, 1463, 10049, 10105})
    EXPECT_TRUE(items.count(id)) << "item " << id;
  EXPECT_EQ(records.count(340), 2u);
  EXPECT_EQ(records.count(341), 2u);
  EXPECT_TRUE(items.count(0));  // page and control keys
  for (uint16_t kind : {DF_TYPE_PICKONE, DF_TYPE_PICKMANY, DF_TYPE_BOOLEAN, DF_TYPE_NUMERIC, DF_TYPE_STRING,
                        DF_TYPE_PICKPAGE, DF_TYPE_PICKSLOT, DF_TYPE_FONTTBL, DF_TYPE_UNKNOWN})
    EXPECT_TRUE(kinds.count(kind)) << "kind " << kind;
  EXPECT_TRUE(identity);
  EXPECT_TRUE(variant);

  // Every command group, fonts, and rules of every kind.
  for (const DfCommandList* g : s->header->groups) EXPECT_NE(g, nullptr);
  EXPECT_GT(s->header->deviceFontCount, 0);
  EXPECT_GT(s->header->cartridgeFontCount, 0);
  EXPECT_TRUE(s->judges.first && s->items.first && s->actions.first && s->transacts.first &&
              s->alertActions.first && s->alerts.first && s->exclusives.first);
  for (const DfExclusiveEntry* x = s->exclusives.first; x; x = x->next) EXPECT_NE(x->featureKey, 0);

  // The job header runs to its last entry (an unresolved judge would end
  // the list early at the following Else).
  int entries = 0;
  const DfCommandNode* last = nullptr;
  for (const DfCommandNode* n = s->header->groups[DF_GROUP_JOBSTART]->first; n; n = n->next, ++entries) last = n;
  EXPECT_GE(entries, 30);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->kind, DF_CMD_STRING);
  EXPECT_EQ(last->stringId, 5u);

  // Every paper, the custom size included, has an unconditional area at
  // each of the three resolutions in both orientations; without one the
  // page of that paper would keep the previous paper's.
  const DfUiRecord* paper = s->header->slots[DfSlotIndex(8)];
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(paper->type, DF_TYPE_PICKPAGE);
  int rows = 0, papers = 0;
  for (const DfOptionNode* o = paper->options->first; o; o = o->next, ++papers) {
    std::set<std::pair<uint16_t, uint16_t>> plain;
    for (const DfPrintAreaRow* r = o->firstRow; r; r = r->next, ++rows) {
      if (r->conditionKey != 0) continue;
      plain.insert({r->resolution, r->orientation});
      EXPECT_GT(r->left, 0) << "paper " << o->valueId;
      EXPECT_GT(r->top, 0) << "paper " << o->valueId;
      EXPECT_EQ(r->left * 2 + r->printableWidth, r->paperWidth) << "paper " << o->valueId;
      EXPECT_EQ(r->top * 2 + r->printableLength, r->paperLength) << "paper " << o->valueId;
    }
    EXPECT_EQ(plain.size(), 6u) << "paper " << o->valueId;
  }
  EXPECT_EQ(papers, 16);
  EXPECT_GE(rows, 96);
}

TEST(ModelDataFile, ScaledFileCompilesClean) {
  std::ifstream in(DF_MODEL_SCALED_FILE, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  if (text.empty()) GTEST_SKIP() << "no scaled file in this build";
  StatePtr s = Parse(text, nullptr);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->stats.syntaxErrors + s->stats.refused, 0u) << s->stats.firstDropped;
  EXPECT_EQ(s->stats.unknownNames, 0u) << s->stats.firstUnknown;
}

}  // namespace
}  // namespace dftest
