// Every judge of the shipped model's data file, run on a context of the real
// catalogue over many setting vectors: a judge whose answer never changes
// tests nothing, unless this build makes what it reads constant (the list
// below says which and why).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/image_format.h"
#include "datafile/image_query.h"
#include "datafile/judge_code.h"
#include "rules/rule_eval.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "support/model_image.h"
#include "settings/item_ids.h"
#include "settings/lookup_tables.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "support/test_root.h"

namespace {

// Judges that answer the same for every setting in this build, by reason.
const std::map<std::string, const char*>& ConstantJudges() {
  static const std::map<std::string, const char*> list = [] {
    std::map<std::string, const char*> m;
    // The fold conditions take the fold-class table and the fold tray list
    // of the devmode's machine code; only codes 144, 158, 186 and 162 have
    // them, and a devmode is accepted only with this build's code 90.
    const char* fold = "fold conditions: no fold-class table or fold tray list for model code 90";
    for (const char* name : {"Cond_FoldPaperTypeOneselfandNotDouble", "Cond_FoldPaperTypeOneselfandDouble",
                             "Cond_FoldPaperTypeNotOneselfandDouble", "Cond_FoldRightLeft", "Cond_FoldBottom",
                             "FoldUnsupported"})
      m[name] = fold;
    // The colour module's list-full and profile-edit items read the
    // printer's INI and page 4011's path edit, which a context without a
    // printer and without that page never has.
    for (const char* name : {"Hook_Ucf21", "Hook_Ucf22", "HookLocked"})
      m[name] = "the colour module's list and profile edit are absent";
    // Item 1292 reads the common colour-matching item, whose options in the
    // model are 0 and 1: no vector selects a user profile.
    m["Hook_Ucf20"] = "the model offers no user-profile value of item 133";
    return m;
  }();
  return list;
}

// Where the values tried for an operand come from.
enum class From {
  kImage,        // its options, Boolean answers or numeric range in the image
  kPapers,       // the paper sizes the model offers (for a tray it lists none for)
  kCatalogue,    // the values the item catalogue accepts for it
  kGiven,        // the values listed with it
  kLockDefault,  // 0 and 1 as the printer's locked default of the item
};

struct Operand {
  WORD item;
  From from = From::kImage;
  std::vector<LONG> values = {};
};
using Reads = std::vector<Operand>;

Reads Join(std::initializer_list<Reads> parts) {
  Reads all;
  for (const Reads& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// What a computed item reads that its judges do not name. The preview hook
// asks the front-panel functions, the interface use, the option manager
// and the preview switch. The computed conditions read the sheet's
// orientation (document orientation, inverted by some N-up and duplex
// layouts), the output paper, the trays (source, the paper, feed
// orientation and lock of each, the bypass and large-capacity options),
// the finishing choices and the finisher kits of their family; the
// resolution check the resolution, the load share, scaling and the
// resolution lock; the inserted-sheet checks the tray of the sheet; the
// custom media checks the medium and the type of paper each custom medium
// is based on; the locked-default checks the default lock and the locked
// defaults. The fold conditions read the machine code first, which is the
// build's own in every accepted devmode: nothing else to try.
const std::map<WORD, Reads>& IndirectOperands() {
  static const std::map<WORD, Reads> map = [] {
    using namespace ItemId;
    const Reads sheet = {{dmOrientation}, {zdmFuncSelectNup}, {zdmNUPType}, {zdmFuncSelectDuplex}, {zdmDuplexType}};
    const Reads paper = {{dmPaperSize}, {zdmOutPaperSize, From::kPapers}};
    const Reads trays = {{dmDefaultSource},
                         {zdmTray1Paper},
                         {zdmTray2Paper},
                         {zdmTray3Paper},
                         {zdmTray4Paper},
                         {zdmTray26PaperLCT1, From::kPapers},
                         {zdmTray28PaperManual, From::kPapers},
                         {zdmTray29PaperMulti},
                         {zdmTrayOrient0}, {zdmTrayOrient1}, {zdmTrayOrient2}, {zdmTrayOrient3},
                         {zdmTrayOrient25}, {zdmTrayOrient27}, {zdmTrayOrient28},
                         {zdmTrayLock0}, {zdmTrayLock1}, {zdmTrayLock2}, {zdmTrayLock3},
                         {zdmTrayLock25}, {zdmTrayLock27}, {zdmTrayLock28},
                         {zdmSourceOptionTypeManual}, {zdmSourceOptionTypeMulti}, {zdmSourceOptionTypeLCT1}};
    const Reads finishing = {{zdmFuncSelectStaple}, {zdmStapleType}, {zdmFuncSelectPunch}, {zdmPunchType}};
    // The kits that install each family; staple code 68 of F7 and F9 also
    // asks for the saddle kit, and F9's punch rule for the punch unit.
    const Reads f1 = {{zdmOutputOptionTypeFinKD}};
    const Reads f2 = {{zdmOutputOptionTypeFinKE}, {zdmOutputOptionTypeFinKENA}, {zdmOutputOptionTypeFinKEEU},
                      {zdmOutputOptionTypeFinKENE}, {zdmOutputOptionTypeFinKENoPunch}, {zdmOutputOptionTypeFinKF},
                      {zdmOutputOption2TypeFinKFNA2}, {zdmOutputOption2TypeFinKFEU2}, {zdmOutputOption2TypeFinKFNA3},
                      {zdmOutputOption2TypeFinKFNoPunch}};
    const Reads f3 = {{zdmOutputOptionTypeFinKG}};
    const Reads f4 = {{zdmOutputOptionType14}};
    const Reads f5 = {{zdmOutputOptionType15}};
    const Reads f6 = {{zdmOutputOption2TypeFinKC}, {zdmOutputOption2TypeFIN1NA}, {zdmOutputOption2TypeFIN1EU},
                      {zdmOutputOption2TypeFIN1NE}, {zdmOutputOption2TypeFIN1NoPunch}};
    const Reads fin2 = {{zdmOutputOption2TypeFIN2NA}, {zdmOutputOption2TypeFIN2EU}, {zdmOutputOption2TypeFIN2NE},
                        {zdmOutputOption2TypeFIN2NoPunch}};
    const Reads f7 = Join({fin2, f3});
    const Reads f8 = Join({{{zdmOutputOption2TypeFinKA}}, fin2});
    const Reads f9 = Join({{{zdmOutputOption2TypeFinKB}, {zdmOutputOption2TypeFIN3NA}, {zdmOutputOption2TypeFIN3EU},
                            {zdmOutputOption2TypeFIN3NE}, {zdmOutputOption2TypeFIN3NoPunch}, {zdmOutputOptionTypePunch}},
                           f3});
    const Reads fin4 = {{zdmOutputOption2TypeFIN4NA2}, {zdmOutputOption2TypeFIN4EU}, {zdmOutputOption2TypeFIN4NE},
                        {zdmOutputOption2TypeFIN4NoPunch}};
    const Reads f10 = Join({{{zdmOutputOption2TypeFin1Dom}, {zdmOutputOption2TypeFin2Dom}}, fin4});
    const Reads f11 = Join({{{zdmOutputOption2TypeFin1Dom}}, fin4});
    const Reads finisher = Join({sheet, paper, trays, finishing});

    std::map<WORD, Reads> m;
    m[wdmJudgeHookCore00] = {{zdmFrontFunc, From::kGiven, {0, 0x100}}, {zdmAPIUseFlag, From::kGiven, {0, 1}},
                             {zdmKavelo, From::kGiven, {0, 1}}, {zdmPreviewPrint, From::kGiven, {0, 1}},
                             {zdmOMInstalled, From::kGiven, {0, 1}}};
    const std::pair<std::vector<WORD>, Reads> families[] = {
        {{FinKCPortSet, FinKCLandSet, FinKCStapleSupportSize, FinKCPunchTypeSupport, FinKCStapleTypeSupport,
          FinKCPunchSupportSize},
         f11},
        {{FinKAPortSet, FinKALandSet, FinKAStapleSupportSize, FinKAPunchTypeSupport, FinKAStapleTypeSupport,
          FinKAPunchSupportSize, FinKANAEUPunchSupportSize},
         f8},
        {{FinKBPortSet, FinKBLandSet, FinKBStapleSupportSize, FinKBPunchTypeSupport, FinKBStapleTypeSupport,
          FinKBPunchSupportSize, FinKBNAEUPunchSupportSize},
         f9},
        {{FinKCNAEUPunchSupportSize}, f6},
        {{FinKBExPortSet, FinKBExLandSet, FinKBExStapleSupportSize, FinKBExPunchTypeSupport,
          FinKBExStapleTypeSupport, FinKBExPunchSupportSize, FinKBExNAEUPunchSupportSize},
         f7},
    };
    for (const auto& [conditions, kits] : families)
      for (WORD c : conditions) m[c] = Join({finisher, kits});
    m[PrintPaperOrient] = sheet;
    // The feed class: the first installed family in order decides.
    for (WORD c : {ForceFeedPort, ForceFeedLand})
      m[c] = Join({sheet, paper, finishing, f2, f1, f3, f4, f5, f6, fin2, f8, f9, f10});
    for (WORD c : {SameSizeAuto, SameSizeTray1, SameSizeTray2, SameSizeTray3, SameSizeTray4, SameSizeLCT,
                   SameSizeMulti})
      m[c] = Join({paper, trays});
    m[ResolutionOverCheck] = Join({paper,
                                   {{zdmDstResolutionW}, {dmPrintQuality}, {zdmLoadShare}, {zdmFuncSelectScale},
                                    {zdmScaleType}, {zdmScaleH}, {zdmScaleV}, {zdmFuncSelectNup},
                                    {zdmNUPPOSTKind}, {zdmNUPType}, {zdmLock000InfoBitResolution},
                                    {zdmLockDstResolutionBoth, From::kCatalogue}}});
    const std::pair<WORD, WORD> inserted[] = {{SamePaperCoverSrcTray, zdmCoverInputTray},
                                              {SamePaperMarkSrcTray, zdmMPInputTray},
                                              {SamePaperBackCoverSrcTray, zdmBackCoverInputTray},
                                              {SamePaperChapterSrcTray, wdmChapterTray},
                                              {SamePaperReverseCoverSrcTray, zdmReverseCoverInputTray}};
    for (const auto& [c, tray] : inserted) m[c] = Join({{{tray}}, trays});
    Reads quots;
    for (int n = 0; n < 16; ++n) {
      const Operand quot{static_cast<WORD>(wdmCustomMedia1Quot + n), From::kCatalogue};
      m[static_cast<WORD>(CustomMedia1QuotCheck + n)] = {quot};
      quots.push_back(quot);
    }
    m[CustomMediaNotDuplex] = Join({{{zdmMediaType, From::kCatalogue}}, quots});
    m[CustomMediaNotTray] = m[CustomMediaNotDuplex];
    m[CustomMediaNotCover] = Join({{{zdmCoverMediaType, From::kCatalogue}}, quots});
    // The job-type module's item 1404 compares the copies with the
    // separation-sheet cycle.
    m[wdmJudgeHookUcf90] = {{dmCopies, From::kGiven, {1, 3, 5}}, {zdmSeparationSheetCycle, From::kGiven, {1, 3, 5}}};
    m[IllegalProtectDefMode] = {{zdmLock000InfoBitDefault}, {zdmFuncSelectCopyProtect, From::kLockDefault}};
    m[TonerSaveDefMode] = {{zdmLock000InfoBitDefault}, {zdmFuncSelectTonerSave, From::kLockDefault}};
    return m;
  }();
  return map;
}

struct FileJudge {
  std::string name;
  DWORD link = 0;
  std::vector<WORD> items;
  std::vector<LONG> literals;
};

// The judge names in the order of the file, which is the order the image
// holds their codes in, one after another from the start of the rule region.
std::vector<std::string> JudgeNames(const std::string& text) {
  std::vector<std::string> names;
  static const std::regex judge(R"(^\*Judge [0-9]+=([A-Za-z0-9_]+):)");
  std::istringstream in(text);
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_search(line, m, judge)) names.push_back(m[1]);
  return names;
}

// The values worth trying for an item: the options of a list kind (the
// only values it shows); otherwise both Boolean answers, the numeric range,
// the numbers the judge compares it with and their neighbours.
std::vector<LONG> Candidates(const DataImage* image, WORD item, const std::vector<LONG>& literals) {
  SHORT pos = 0;
  const DWORD off = ImgLookupUiRecord(image, item);
  const UiRecord ui = off != 0 ? ImgRec<UiRecord>(image, off) : UiRecord{};
  std::set<LONG> values;
  if (ui.type & kUiPickOne) {
    for (DWORD opt = ImgGetOptionList(image, item, &pos); opt; opt = ImgRec<OptionNode>(image, opt).next)
      values.insert(ImgRec<OptionNode>(image, opt).valueId);
    if (!values.empty()) return {values.begin(), values.end()};
  }
  values = {0, 1, 2};
  for (LONG v : literals) {
    values.insert(v);
    values.insert(v + 1);
    if (v > 0) values.insert(v - 1);
  }
  if (ui.type == kUiNumeric) {
    const NumericBlock range = ImgRec<NumericBlock>(image, ui.options);
    values.insert({range.minimum, range.defaultValue, range.maximum});
  }
  return {values.begin(), values.end()};
}

// The values tried for an operand the judge does not name.
std::vector<LONG> Values(const DataImage* image, const Operand& op) {
  switch (op.from) {
    case From::kImage: return Candidates(image, op.item, {});
    case From::kPapers: return Candidates(image, ItemId::dmPaperSize, {});
    case From::kCatalogue: {
      const ValidValueEntry* row = ItemFindValidValues(op.item);
      if (row == nullptr || row->count == 0) return {0};
      return {row->values, row->values + row->count};
    }
    case From::kGiven: return op.values;
    case From::kLockDefault: return {0, 1};
  }
  return {0};
}

class ModelJudgesTest : public dmtest::ModelImageTest {
 protected:
  // An option of a feature, as an availability refresh asks about it.
  struct Asked {
    DWORD rec;
    WORD value;
  };
  // Every option of every list feature of the image, in feature order.
  static std::vector<Asked> EveryListOption(const DataImage* image) {
    std::vector<Asked> asked;
    for (DWORD rec = ImgU32(image, kHdrFeatureHead); rec; rec = ImgRec<UiRecord>(image, rec).next) {
      const UiRecord ui = ImgRec<UiRecord>(image, rec);
      if (!(ui.type & (kUiPickOne | kUiPickMany))) continue;
      for (DWORD opt = ui.options; opt; opt = ImgRec<OptionNode>(image, opt).next)
        asked.push_back({rec, ImgRec<OptionNode>(image, opt).valueId});
    }
    return asked;
  }
};

TEST_F(ModelJudgesTest, EveryJudgeAnswersDifferentlyForSomeSettings) {
  const std::string text = zematest::ReadText(zematest::SourceDir() + "/data/model/ZEMAMODELA.ZPD");
  const std::vector<std::string> names = JudgeNames(text);
  ASSERT_GE(names.size(), 1000u);
  const DataImage* image = dmtest::ModelImage();
  const BYTE* bytes = reinterpret_cast<const BYTE*>(image);
  const DWORD total = ImgU32(image, kHdrTotalSize);

  std::vector<FileJudge> judges;
  DWORD off = kImgHeaderSize;
  for (const std::string& name : names) {
    ASSERT_LT(off, total) << name;
    const auto* code = reinterpret_cast<const JudgePair*>(bytes + off);
    const size_t room = (total - off) / kJudgePairSize;
    ASSERT_TRUE(RuleCheckCode(code, room)) << name;
    FileJudge j;
    j.name = name;
    j.link = ImgRuleLink(off);
    for (size_t i = 0; code[i].kind != kJudgeOperator || code[i].value != kJudgeOpEnd; ++i) {
      if (code[i].kind == kJudgeItem) j.items.push_back(code[i].value);
      if (code[i].kind == kJudgeLiteral) j.literals.push_back(code[i].value);
    }
    std::sort(j.items.begin(), j.items.end());
    j.items.erase(std::unique(j.items.begin(), j.items.end()), j.items.end());
    judges.push_back(j);
    off += RuleCheckedCodeLength(code, room);
  }

  DriverContext* ctx = Create();
  ASSERT_NE(ctx, nullptr);
  std::mt19937 random(20261212);
  std::vector<std::string> constant, varying;
  for (const FileJudge& j : judges) {
    std::vector<Operand> operands;
    std::vector<std::vector<LONG>> candidates;
    auto add = [&](const Operand& op, std::vector<LONG> values) {
      for (const Operand& o : operands)
        if (o.item == op.item && (o.from == From::kLockDefault) == (op.from == From::kLockDefault)) return;
      operands.push_back(op);
      candidates.push_back(std::move(values));
    };
    for (WORD item : j.items) add({item}, Candidates(image, item, j.literals));
    bool indirect = false;
    for (WORD item : j.items) {
      const auto found = IndirectOperands().find(item);
      if (found == IndirectOperands().end()) continue;
      indirect = true;
      for (const Operand& op : found->second) add(op, Values(image, op));
    }
    const LONG first = RuleEvaluate(j.link, ctx);
    bool varies = false;
    // What a computed item reads needs several settings at once (a kit, a
    // paper, a tray holding it, a finishing code, a sheet orientation):
    // more tries.
    const int trials = indirect ? 4000 : 400;
    for (int trial = 0; trial < trials && !varies; ++trial) {
      // Every other vector leaves most operands at their lowest value (0
      // where they take it), so that a judge needing all of many settings
      // off is reached too.
      const bool sparse = trial % 2 == 1;
      for (size_t k = 0; k < operands.size(); ++k) {
        ItemRecord* rec = ItemFindById(ctx, operands[k].item);
        if (rec == nullptr) continue;
        const auto& c = candidates[k];
        const LONG value = sparse && random() % 4 != 0 ? c.front() : c[random() % c.size()];
        if (operands[k].from == From::kLockDefault) {
          ItemWriteIn(ctx->work->lockDefault, rec, value);
        } else if (ItemStringCapacity(rec) > 0) {
          ItemSetString(ctx, rec, random() % 2 ? u"text" : u"");
        } else {
          ItemSetShown(ctx, rec, value);
        }
      }
      varies = RuleEvaluate(j.link, ctx) != first;
    }
    const bool listed = ConstantJudges().count(j.name) != 0;
    if (!varies && !listed) constant.push_back(j.name);
    if (varies && listed) varying.push_back(j.name);
  }
  zematest::DestroyContext(ctx);

  auto join = [](const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& n : v) s += n + " ";
    return s;
  };
  EXPECT_TRUE(constant.empty()) << constant.size() << " judges never change their answer: " << join(constant);
  EXPECT_TRUE(varying.empty()) << varying.size()
                               << " judges listed as constant now vary; take them off the list: " << join(varying);
  std::set<std::string> inFile(names.begin(), names.end());
  for (const auto& [name, reason] : ConstantJudges()) EXPECT_TRUE(inFile.count(name)) << name << " (" << reason << ")";
}

// A feature record is found by item id as a walk of the feature list finds
// it, for every item of the context's table (the settings steps ask this of
// each) and every record's own id: through the header's slot where the id
// has one, by the walk where it has none.
TEST_F(ModelJudgesTest, FeatureRecordLookupAgreesWithTheWalk) {
  const DataImage* image = dmtest::ModelImage();
  auto walk = [image](WORD id) -> DWORD {
    for (DWORD rec = ImgU32(image, kHdrFeatureHead); rec; rec = ImgRec<UiRecord>(image, rec).next)
      if (ImgRec<UiRecord>(image, rec).itemId == id) return rec;
    return 0;
  };
  DriverContext* ctx = Create();
  ASSERT_NE(ctx, nullptr);
  std::set<WORD> ids;
  for (int i = 0; i < ctx->items->count; ++i) ids.insert(ctx->items->records[i].id);
  for (DWORD rec = ImgU32(image, kHdrFeatureHead); rec; rec = ImgRec<UiRecord>(image, rec).next)
    ids.insert(ImgRec<UiRecord>(image, rec).itemId);
  ids.erase(0);  // records of no item: id 0 asks for none
  int unslotted = 0, found = 0;
  for (WORD id : ids) {
    const DWORD rec = ImgLookupUiRecord(image, id);
    found += rec != 0;
    unslotted += ImgSlotOffset(id) == 0;
    // A slotted id may name a later record of its item than the walk's
    // first: either way the record found carries the id.
    if (ImgSlotOffset(id) == 0) EXPECT_EQ(rec, walk(id)) << id;
    else if (rec) EXPECT_EQ(ImgRec<UiRecord>(image, rec).itemId, id) << id;
    else EXPECT_EQ(walk(id), 0u) << id;
  }
  EXPECT_GT(found, 50);
  EXPECT_GT(unslotted, 0);
  zematest::DestroyContext(ctx);
}

// The compiled value-rule index answers what a walk of each Exclusive
// entry's Item list answers: the first row with the value id, for every
// value of every list, for the entry's own id 0 and for ids no row has; and
// the answer that serves both judges at once agrees with the two questions
// asked one by one, over every option of every feature, under settings
// that move the judges.
TEST_F(ModelJudgesTest, ValueRuleIndexAndJointAnswerAgreeWithTheWalk) {
  const DataImage* image = dmtest::ModelImage();
  auto walk = [image](DWORD entry, WORD valueId) -> DWORD {
    for (DWORD link = ImgRec<ExclusiveEntry>(image, entry).items; link;) {
      const ItemRow row = ImgRec<ItemRow>(image, ImgRuleTarget(link));
      if (row.valueId == valueId) return ImgRuleTarget(link);
      link = row.next;
    }
    return 0;
  };
  int rows = 0;
  int forms[3] = {};
  for (DWORD e = ImgU32(image, kHdrExclusiveHead); e; e = ImgRec<ExclusiveEntry>(image, e).next) {
    for (DWORD link = ImgRec<ExclusiveEntry>(image, e).items; link;) {
      const ItemRow row = ImgRec<ItemRow>(image, ImgRuleTarget(link));
      EXPECT_EQ(ImgFindValueRule(image, e, row.valueId), walk(e, row.valueId)) << e << " " << row.valueId;
      // The slot holds the judges of the row it names, decoded where they
      // are one comparison.
      ValueRuleSlot slot;
      ASSERT_TRUE(ImgIndexValueSlot(image, e, row.valueId, &slot)) << e << " " << row.valueId;
      const ItemRow named = ImgRec<ItemRow>(image, slot.row);
      const auto check = [&](DWORD judge, unsigned form, WORD item, WORD literal) {
        ASSERT_LT(form, 3u);
        ++forms[form];
        EXPECT_EQ(form == kSlotJudgeNone, judge == 0);
        if (form != kSlotJudgeHeld) return;
        const DWORD at = ImgRuleTarget(judge);
        WORD kind, value;
        ImgJudgePair(image, at, 0, &kind, &value);
        EXPECT_TRUE(kind == kJudgeItem && value == item) << at;
        ImgJudgePair(image, at, 1, &kind, &value);
        EXPECT_TRUE(kind == kJudgeLiteral && value == literal) << at;
      };
      check(named.disable, slot.forms & kSlotFormMask, slot.disableItem, slot.disableLiteral);
      check(named.caution, (slot.forms >> kSlotCautionShift) & kSlotFormMask, slot.cautionItem, slot.cautionLiteral);
      ++rows;
      link = row.next;
    }
    for (WORD absent : {WORD{0}, WORD{1}, WORD{0xFFFF}})
      EXPECT_EQ(ImgFindValueRule(image, e, absent), walk(e, absent)) << e << " " << absent;
  }
  EXPECT_GT(rows, 50);
  // The model has judges of every form, so the answers below take each road.
  EXPECT_GT(forms[kSlotJudgeNone], 0);
  EXPECT_GT(forms[kSlotJudgeHeld], 0);
  EXPECT_GT(forms[kSlotJudgeCode], 0);

  DriverContext* ctx = Create();
  ASSERT_NE(ctx, nullptr);
  std::mt19937 random(20260421);
  int answered = 0;
  for (int round = 0; round < 5; ++round) {
    // The last round asks from a depth that leaves the evaluator's stack no
    // room for two operands, as a judge asked from within a deep evaluation
    // would: a held judge must then answer as its code does.
    ctx->work->ruleDepth = round == 4 ? kRuleStackEntries - 1 : 0;
    for (DWORD rec = ImgU32(image, kHdrFeatureHead); rec; rec = ImgRec<UiRecord>(image, rec).next) {
      const UiRecord ui = ImgRec<UiRecord>(image, rec);
      std::vector<WORD> values = {0};
      if (ui.type & (kUiPickOne | kUiPickMany))
        for (DWORD opt = ui.options; opt; opt = ImgRec<OptionNode>(image, opt).next)
          values.push_back(ImgRec<OptionNode>(image, opt).valueId);
      for (WORD v : values) {
        const int joint = RuleGetValueState(rec, v, ctx);
        EXPECT_EQ((joint & kRuleValueDisabled) != 0, RuleIsValueDisabled(rec, v, ctx) != 0) << rec << " " << v;
        EXPECT_EQ((joint & kRuleValueCautioned) != 0, RuleIsValueCautioned(rec, v, ctx) != 0) << rec << " " << v;
        answered += joint != 0;
      }
      // Move this feature to one of its values, so that later rounds judge
      // other settings.
      if (values.size() > 1) ItemSetShownById(ctx, ui.itemId, values[1 + random() % (values.size() - 1)]);
    }
  }
  EXPECT_GT(answered, 0);
  ctx->work->ruleDepth = 0;
  zematest::DestroyContext(ctx);
}

// The answers for each option are its row's judges run as codes, whatever
// order the options are asked in: the engine keeps the value table of the
// entry it was last asked about, so a walk that jumps between features
// (and comes back to one) must not answer from another feature's table.
// Custom media values are left out of the disabled answer, which can go
// beyond their row's judge.
TEST_F(ModelJudgesTest, AnswersAreTheRowsJudgesInAnyOrderOfAsking) {
  const DataImage* image = dmtest::ModelImage();
  DriverContext* ctx = Create();
  ASSERT_NE(ctx, nullptr);
  std::vector<Asked> asked = EveryListOption(image);
  std::mt19937 random(20261214);
  int rows = 0;
  for (int round = 0; round < 3; ++round) {
    // In feature order first, then shuffled: each feature's options asked
    // together, then each option beside another feature's.
    if (round > 0) std::shuffle(asked.begin(), asked.end(), random);
    for (const Asked& a : asked) {
      const DWORD entry = ImgRec<UiRecord>(image, a.rec).exclusive;
      const DWORD row = entry ? ImgFindValueRule(image, entry, a.value) : 0;
      const ItemRow r = ImgRec<ItemRow>(image, row);
      const bool disabled = row && r.disable && RuleEvaluate(r.disable, ctx) != 0;
      const bool cautioned = row && r.caution && RuleEvaluate(r.caution, ctx) != 0;
      const bool customMedia = a.value >= 13708 && a.value <= 13723;
      const int joint = RuleGetValueState(a.rec, a.value, ctx);
      EXPECT_EQ(RuleIsValueCautioned(a.rec, a.value, ctx) != 0, cautioned) << a.rec << " " << a.value;
      EXPECT_EQ((joint & kRuleValueCautioned) != 0, cautioned) << a.rec << " " << a.value;
      if (!customMedia) {
        EXPECT_EQ(RuleIsValueDisabled(a.rec, a.value, ctx) != 0, disabled) << a.rec << " " << a.value;
        EXPECT_EQ((joint & kRuleValueDisabled) != 0, disabled) << a.rec << " " << a.value;
      }
      rows += row != 0;
    }
    // Other settings for the next round, so that the judges answer anew.
    const Asked& moved = asked[random() % asked.size()];
    ItemSetShownById(ctx, ImgRec<UiRecord>(image, moved.rec).itemId, moved.value);
  }
  EXPECT_GT(rows, 50);
  zematest::DestroyContext(ctx);
}

// A refresh answers from the settings as they are at that moment: after one
// item is written, and after the whole settings block is put back the way
// a snapshot restore or a settings file load puts it (no item write at
// all), every option's answer is the one a refresh of those same settings
// gave before. The change flips the disabled answer of one option, found
// in the model: a held judge "item == literal" that holds once its item
// shows the literal.
TEST_F(ModelJudgesTest, RefreshAfterSettingsChangeSeesTheNewAnswers) {
  const DataImage* image = dmtest::ModelImage();
  DriverContext* ctx = Create();
  ASSERT_NE(ctx, nullptr);
  std::vector<Asked> asked = EveryListOption(image);
  const auto refresh = [&] {
    std::vector<int> answers;
    for (const Asked& a : asked) answers.push_back(RuleGetValueState(a.rec, a.value, ctx));
    return answers;
  };
  const std::vector<BYTE> before(ctx->settings, ctx->settings + kDmSettingsBufferSize);
  const std::vector<int> answersBefore = refresh();

  // The first option not disabled now whose held disabling judge holds
  // once its item shows the literal.
  size_t flipped = asked.size();
  for (size_t i = 0; i < asked.size() && flipped == asked.size(); ++i) {
    const DWORD entry = ImgRec<UiRecord>(image, asked[i].rec).exclusive;
    ValueRuleSlot slot;
    if (!entry || !ImgIndexValueSlot(image, entry, asked[i].value, &slot)) continue;
    if ((slot.forms & kSlotFormMask) != kSlotJudgeHeld || (answersBefore[i] & kRuleValueDisabled)) continue;
    ItemSetShownById(ctx, slot.disableItem, slot.disableLiteral);
    if (RuleGetValueState(asked[i].rec, asked[i].value, ctx) & kRuleValueDisabled)
      flipped = i;
    else
      std::memcpy(ctx->settings, before.data(), before.size());
  }
  ASSERT_LT(flipped, asked.size()) << "no held judge of the model can be made to hold";

  // One item written: the refresh sees it, and the option's answer differs
  // from the one before.
  const std::vector<int> answersAfter = refresh();
  EXPECT_TRUE(answersAfter[flipped] & kRuleValueDisabled);
  EXPECT_NE(answersAfter, answersBefore);
  const std::vector<BYTE> after(ctx->settings, ctx->settings + kDmSettingsBufferSize);

  // The whole block put back, then the changed one again: each refresh
  // gives what a refresh of those settings gave.
  for (int round = 0; round < 2; ++round) {
    std::memcpy(ctx->settings, before.data(), before.size());
    EXPECT_EQ(refresh(), answersBefore) << "round " << round;
    std::memcpy(ctx->settings, after.data(), after.size());
    EXPECT_EQ(refresh(), answersAfter) << "round " << round;
  }
  zematest::DestroyContext(ctx);
}

// A judge of several operands answers after any change of any operand as it
// does on a context that has evaluated nothing before (the same settings,
// its rule block new): every operand of every such judge of the model is
// moved in turn to the literal it is compared with, and every judge is
// asked after each move; then the whole settings block is put back without
// an item write, and every judge gives its first answer again.
TEST_F(ModelJudgesTest, JudgesOfSeveralOperandsFollowEveryOperandChange) {
  const DataImage* image = dmtest::ModelImage();
  DriverContext* ctx = Create();
  DriverContext* unused = Create();
  ASSERT_NE(ctx, nullptr);
  ASSERT_NE(unused, nullptr);
  std::set<DWORD> codes;
  for (const Asked& a : EveryListOption(image)) {
    const DWORD entry = ImgRec<UiRecord>(image, a.rec).exclusive;
    ValueRuleSlot slot;
    if (!entry || !ImgIndexValueSlot(image, entry, a.value, &slot)) continue;
    const ItemRow row = ImgRec<ItemRow>(image, slot.row);
    if ((slot.forms & kSlotFormMask) == kSlotJudgeCode) codes.insert(row.disable);
    if (((slot.forms >> kSlotCautionShift) & kSlotFormMask) == kSlotJudgeCode) codes.insert(row.caution);
  }
  ASSERT_GT(codes.size(), 5u);
  // The answer on the other context, given this context's settings and a
  // new rule block.
  const auto asNew = [&](DWORD code) {
    std::memcpy(unused->settings, ctx->settings, kDmSettingsBufferSize);
    RuleStackFree(unused);
    EXPECT_EQ(RuleStackAlloc(unused), 0);
    return RuleEvaluate(code, unused);
  };
  const std::vector<BYTE> before(ctx->settings, ctx->settings + kDmSettingsBufferSize);
  std::map<DWORD, LONG> first;
  for (DWORD code : codes) first[code] = RuleEvaluate(code, ctx);
  int moves = 0, changed = 0;
  for (DWORD code : codes) {
    const DWORD at = ImgRuleTarget(code);
    for (DWORD i = 0; i < 64; ++i) {
      WORD kind, item, nextKind, literal;
      ImgJudgePair(image, at, i, &kind, &item);
      if (kind != kJudgeItem && kind != kJudgeLiteral && kind != kJudgeOperator) break;
      if (kind == kJudgeOperator && item == kJudgeOpEnd) break;
      ImgJudgePair(image, at, i + 1, &nextKind, &literal);
      if (kind != kJudgeItem || nextKind != kJudgeLiteral) continue;
      ItemSetShownById(ctx, item, literal);
      ++moves;
      for (DWORD asked : codes) {
        const LONG expected = asNew(asked);
        const LONG answer = RuleEvaluate(asked, ctx);
        EXPECT_EQ(answer, expected) << "judge " << asked << " after item " << item << " = " << literal;
        changed += answer != first[asked];
      }
    }
  }
  EXPECT_GT(moves, 10);
  EXPECT_GT(changed, 0);
  std::memcpy(ctx->settings, before.data(), before.size());
  for (DWORD code : codes) EXPECT_EQ(RuleEvaluate(code, ctx), first[code]) << "judge " << code;
  zematest::DestroyContext(unused);
  zematest::DestroyContext(ctx);
}

}  // namespace
