// Every judge of the shipped model's data file, run on a context of the real
// catalogue over many setting vectors: a judge whose answer never changes
// tests nothing, unless this build makes what it reads constant (the list
// below says which and why).
#include <gtest/gtest.h>

#include <algorithm>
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
#include "support/test_root.h"

namespace {

// Judges that answer the same for every setting in this build, by reason.
const std::map<std::string, const char*>& ConstantJudges() {
  static const std::map<std::string, const char*> list = [] {
    std::map<std::string, const char*> m;
    // --- computed conditions answer 0 until built ---
    const char* computed = "computed conditions answer 0 until built";
    for (const char* name : {
             "Cond_FinKCPortSet", "Cond_FinKCLandSet", "Cond_FinKCStapleSupportSize", "Cond_FinKCPunchTypeSupport",
             "Cond_FinKCStapleTypeSupport", "Cond_FinKCPunchSupportSize", "Cond_FinKAPortSet", "Cond_FinKALandSet",
             "Cond_FinKAStapleSupportSize", "Cond_FinKAPunchTypeSupport", "Cond_FinKAStapleTypeSupport",
             "Cond_FinKAPunchSupportSize", "Cond_FinKANAEUPunchSupportSize", "Cond_FinKBPortSet", "Cond_FinKBLandSet",
             "Cond_FinKBStapleSupportSize", "Cond_FinKBPunchTypeSupport", "Cond_FinKBStapleTypeSupport",
             "Cond_FinKBPunchSupportSize", "Cond_FinKBNAEUPunchSupportSize", "Cond_FinKCNAEUPunchSupportSize",
             "Cond_FinKBExPortSet", "Cond_FinKBExLandSet", "Cond_FinKBExStapleSupportSize",
             "Cond_FinKBExPunchTypeSupport", "Cond_FinKBExStapleTypeSupport", "Cond_FinKBExPunchSupportSize",
             "Cond_FinKBExNAEUPunchSupportSize", "Cond_SameSizeAuto", "Cond_SameSizeTray1",
             "Cond_SameSizeTray2", "Cond_SameSizeTray3", "Cond_SameSizeTray4", "Cond_SameSizeLCT",
             "Cond_SameSizeMulti", "Cond_ResolutionOverCheck",
             "Cond_FoldPaperTypeOneselfandNotDouble", "Cond_FoldPaperTypeOneselfandDouble",
             "Cond_FoldPaperTypeNotOneselfandDouble", "Cond_FoldRightLeft", "Cond_FoldBottom",
             "Cond_IllegalProtectDefMode", "Cond_TonerSaveDefMode", "Cond_CustomMediaNotDuplex",
             "Cond_CustomMediaNotTray", "Cond_CustomMediaNotCover"})
      m[name] = computed;
    for (int n = 1; n <= 16; ++n) m["Cond_CustomMedia" + std::to_string(n) + "QuotCheck"] = computed;
    // Older rules over the computed conditions alone.
    for (const char* name : {"Tray3Missing", "Tray4Missing", "StapleTypeUnsupported", "PunchSizeUnsupported",
                             "ResolutionOver", "FoldUnsupported",
                             "ProtectDefault", "AutoTrayMismatch", "CustomMediaNoDuplex", "CustomMediaNoTray"})
      m[name] = computed;
    // Family support judges whose installed test reads other kits than the
    // family's own: never true together with the condition.
    for (const char* name : {"F7_BExStapleSupportSize", "F7_BExPunchSupportSize", "F8_AStapleSupportSize",
                             "F8_APunchSupportSize", "F9_BStapleSupportSize", "F9_BPunchSupportSize",
                             "F11_CStapleSupportSize", "F11_CPunchSupportSize"})
      m[name] = "installed test of another kit than the family's";
    // --- module judge hooks ---
    // The colour and job modules of this build answer every judge hook 0.
    for (const char* name : {"Hook_Ucf20", "Hook_Ucf21", "Hook_Ucf22", "Hook_Ucf90", "HookLocked", "HookColorLocked"})
      m[name] = "the colour and job modules answer their judge hooks 0";
    return m;
  }();
  return list;
}

// Operands a computed item reads that its judges do not name: the preview
// hook asks the front-panel functions, the interface use, the option
// manager and the preview switch.
const std::map<WORD, std::vector<std::pair<WORD, std::vector<LONG>>>>& IndirectOperands() {
  static const std::map<WORD, std::vector<std::pair<WORD, std::vector<LONG>>>> map = {
      {ItemId::wdmJudgeHookCore00,
       {{ItemId::zdmFrontFunc, {0, 0x100}}, {ItemId::zdmAPIUseFlag, {0, 1}}, {ItemId::zdmKavelo, {0, 1}},
        {ItemId::zdmPreviewPrint, {0, 1}}, {ItemId::zdmOMInstalled, {0, 1}}}},
  };
  return map;
}

// What the computed conditions read besides their own ids: the sheet's
// orientation (document orientation, inverted by some N-up and duplex
// layouts), the paper, the source tray and the finishing choices. Judges
// over a computed condition try these with the values the image offers.
bool IsComputedItem(WORD item) { return item > ItemId::zdmBidiFunc && item < ItemId::wdmFreeSizeName; }
const std::vector<WORD>& ComputedReads() {
  static const std::vector<WORD> reads = {
      ItemId::dmOrientation,       ItemId::dmPaperSize,   ItemId::dmDefaultSource,
      ItemId::zdmFuncSelectNup,    ItemId::zdmNUPType,    ItemId::zdmFuncSelectDuplex,
      ItemId::zdmDuplexType,       ItemId::zdmFuncSelectStaple, ItemId::zdmStapleType,
      ItemId::zdmFuncSelectPunch,  ItemId::zdmPunchType,
  };
  return reads;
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

// The values worth trying for an item: its options (list kinds), both
// Boolean answers, the numbers the judge compares it with and their
// neighbours.
std::vector<LONG> Candidates(const DataImage* image, WORD item, const std::vector<LONG>& literals) {
  std::set<LONG> values = {0, 1, 2};
  for (LONG v : literals) {
    values.insert(v);
    values.insert(v + 1);
    if (v > 0) values.insert(v - 1);
  }
  SHORT pos = 0;
  const DWORD off = ImgLookupUiRecord(image, item);
  if (off != 0 && (ImgRec<UiRecord>(image, off).type & kUiPickOne)) {
    for (DWORD opt = ImgGetOptionList(image, item, &pos); opt; opt = ImgRec<OptionNode>(image, opt).next)
      values.insert(ImgRec<OptionNode>(image, opt).valueId);
  }
  return {values.begin(), values.end()};
}

class ModelJudgesTest : public dmtest::ModelImageTest {};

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
    off += RuleCodeLength(code, room);
  }

  DriverContext* ctx = Create();
  ASSERT_NE(ctx, nullptr);
  std::mt19937 random(20261212);
  std::vector<std::string> constant, varying;
  for (const FileJudge& j : judges) {
    FileJudge operands = j;
    std::vector<std::vector<LONG>> candidates;
    for (WORD item : j.items) candidates.push_back(Candidates(image, item, j.literals));
    if (std::any_of(j.items.begin(), j.items.end(), IsComputedItem)) {
      for (WORD read : ComputedReads()) {
        if (std::find(operands.items.begin(), operands.items.end(), read) != operands.items.end()) continue;
        operands.items.push_back(read);
        candidates.push_back(Candidates(image, read, {}));
      }
    }
    for (WORD item : j.items) {
      const auto found = IndirectOperands().find(item);
      if (found == IndirectOperands().end()) continue;
      for (const auto& [read, values] : found->second) {
        operands.items.push_back(read);
        candidates.push_back(values);
      }
    }
    const LONG first = RuleEvaluate(j.link, ctx);
    bool varies = false;
    // Computed conditions need a combination of several settings at once
    // (a kit, a paper, a finishing code, a sheet orientation): more tries.
    const bool computed = std::any_of(j.items.begin(), j.items.end(), IsComputedItem);
    const int trials = computed ? 4000 : 400;
    for (int trial = 0; trial < trials && !varies; ++trial) {
      // Every other vector leaves most operands at 0, so that a judge
      // needing all of many settings off is reached too.
      const bool sparse = trial % 2 == 1;
      for (size_t k = 0; k < operands.items.size(); ++k) {
        ItemRecord* rec = ItemFindById(ctx, operands.items[k]);
        if (rec == nullptr) continue;
        if (ItemStringCapacity(rec) > 0) {
          ItemSetString(ctx, rec, random() % 2 ? u"text" : u"");
        } else {
          const auto& c = candidates[k];
          ItemSetShown(ctx, rec, sparse && random() % 4 != 0 ? 0 : c[random() % c.size()]);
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

}  // namespace
