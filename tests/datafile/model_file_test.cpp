// The shipped data file of the built-in model compiles with the engine's
// name tables: no statement dropped, no name unresolved, and every feature
// that the engine reads from the image declared.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "datafile/parse_model.h"
#include "datafile/parser.h"
#include "datafile/vocabulary.h"
#include "parse_helpers.h"
#include "settings/page_records.h"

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

// The file is a whole model, not a sample: its size, the number of its
// features, judges and alerts, every alert word, answers that name a page
// and a control, Item rows with all three judges, and the finisher kits,
// trays and status items the later work reads.
TEST(ModelDataFile, DescribesAWholeModel) {
  const std::string text = ModelText();
  EXPECT_GE(text.size(), 150u * 1024);
  EXPECT_LE(text.size(), 400u * 1024);
  StatePtr s = Parse(text, nullptr);
  ASSERT_TRUE(s);

  std::set<int> items;
  int features = 0;
  for (const DfUiRecord* r = s->header->firstFeature; r; r = r->next, ++features) items.insert(r->itemId);
  EXPECT_GE(features, 300);
  // Every finisher kit, the tray paper, media, orientation and lock items,
  // job type and authentication, covers, chapters, stamps, colour, custom
  // media and the printer's status and lock items.
  for (int id = 10049; id <= 10105; ++id) EXPECT_TRUE(items.count(id)) << "kit item " << id;
  for (int id : {10175, 10176, 10177, 10178, 10207, 10208, 10143, 10239, 10111, 209, 211, 10354, 124, 126, 404,
                 994, 996, 929, 937, 137, 138, 1494, 1496, 1512, 342, 10012, 10271, 10289, 10418, 10426, 10434})
    EXPECT_TRUE(items.count(id)) << "item " << id;

  int judges = 0, alerts = 0, disabledAndLocked = 0, cautioned = 0;
  for (const JudgeEntry* j = s->judges.first; j; j = j->next) ++judges;
  EXPECT_GE(judges, 1000);
  std::set<uint16_t> icons, buttons, timings;
  for (const DfAlertEntry* a = s->alerts.first; a; a = a->next, ++alerts) {
    for (const DfAlertRow* r = a->first; r; r = r->next) {
      icons.insert(r->icon);
      buttons.insert(r->buttons);
      timings.insert(r->timing);
    }
  }
  EXPECT_GE(alerts, 40);
  EXPECT_EQ(icons, (std::set<uint16_t>{0x10, 0x20, 0x30, 0x40}));
  EXPECT_EQ(buttons, (std::set<uint16_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(timings, (std::set<uint16_t>{0, 1, 2, 3}));
  std::set<uint16_t> answers;
  for (const DfAlertActionEntry* a = s->alertActions.first; a; a = a->next)
    for (const DfAlertActionRow* r = a->first; r; r = r->next) answers.insert(r->answerKey);
  EXPECT_EQ(answers.size(), 9u);
  // Answers name a page and a control on it. Their ids come from the page
  // table, which stays empty until the pages are built, so the text is
  // what can be checked today.
  std::istringstream lines(text);
  int answersWithPages = 0;
  for (std::string line; std::getline(lines, line);)
    answersWithPages += line.rfind("*AlertAction", 0) == 0 && line.find(" ZPD_IDD_") != std::string::npos &&
                        line.find(" ZPD_IDC_") != std::string::npos;
  EXPECT_GE(answersWithPages, 6);
  // Value rows name their judges: most rows a disabling and a locking one,
  // and the values the model cautions (envelopes while duplex is on, staple
  // and punch positions the paper refuses, custom media) a cautioning one.
  for (const DfItemEntry* e = s->items.first; e; e = e->next)
    for (const DfItemRow* r = e->first; r; r = r->next) {
      disabledAndLocked += r->disableJudge != 0 && r->lockJudge != 0;
      cautioned += r->cautionJudge != 0;
    }
  EXPECT_GE(disabledAndLocked, 300);
  EXPECT_GE(cautioned, 40);
}

// The engine answers a page name, asked once per name by Action rows, with
// the first page of that name in the template's table; any other word (a
// feature's name, a part or a lengthening of a page's name) is no page.
TEST(EngineVocabulary, FindsEachPageByItsNameAndNothingElse) {
  const PageTable* table = TabGetPageTable();
  ASSERT_NE(table, nullptr);
  ASSERT_GT(table->count, 0);
  // The first page of the table with the name, or -1.
  auto firstNamed = [table](const std::string& word) {
    for (SHORT i = 0; i < table->count; ++i)
      if (table->pages[i].name && word == table->pages[i].name) return int{i};
    return -1;
  };
  std::vector<std::string> words = {"ZPD_dmPaperSize", ""};
  for (SHORT i = 0; i < table->count; ++i) {
    if (!table->pages[i].name) continue;
    const std::string name = table->pages[i].name;
    words.insert(words.end(), {name, name.substr(0, name.size() - 1), name + "X", "x" + name});
  }
  const DfVocabulary* vocab = DfEngineVocabulary();
  for (const std::string& word : words) {
    uint16_t id = 0x7777;
    const int first = firstNamed(word);
    EXPECT_EQ(vocab->findPage(word.c_str(), &id), first >= 0 ? 1 : 0) << word;
    EXPECT_EQ(id, first >= 0 ? table->pages[first].pageId : 0x7777) << word;
  }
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
