// Every value a user can choose is kept on the printer with every option
// installed: each user-set feature of the shipped model's data file (a list
// or check box some page shows) is set to each of its values as the sheet
// sets it (the item, then the feature's change rules) and revalidated as OK
// revalidates the settings (the merge with its Transacts over every item).
// A value the rules undo even though the hardware allows it is a fault of
// the data file; the failure names the feature, the value and the judge
// whose Transact undid it.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/image_format.h"
#include "datafile/image_query.h"
#include "datafile/judge_code.h"
#include "devmode/dm_defaults.h"
#include "devmode/dm_merge.h"
#include "rules/rule_eval.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/page_records.h"
#include "support/model_image.h"
#include "support/test_root.h"

namespace {

// The installed-options page and the unit dialogs its buttons open.
constexpr WORD kOptionPages[] = {1011, 4035, 4036, 4037};
bool IsOptionPage(WORD id) {
  for (WORD p : kOptionPages)
    if (p == id) return true;
  return false;
}

// Settings a user makes first for values that only they allow.
struct Enabler {
  WORD item;
  LONG value;
};
constexpr LONG kLandscape = 2027;
constexpr LONG kUseUserMacroOn = 3425;
const Enabler kEnablers[] = {
    {ItemId::dmOrientation, kLandscape},  // landscape pages
    // The balance macro follows the resolution (the geometry sets it on
    // every revalidation) unless the user's own macro is switched on: the
    // model refuses a chosen balance macro on purpose until then.
    {ItemId::zdmUseUserMacro, kUseUserMacroOn},
};

// Values no rule fault keeps from being kept: the hardware or the model
// itself cannot provide them even with every option installed. Keyed by
// item id and shown value.
struct Unavailable {
  WORD item;
  LONG value;
  const char* reason;
};
constexpr WORD kFirstCustomMedium = 13708;
const Unavailable kUnavailable[] = {
    {ItemId::zdmMediaType, kFirstCustomMedium, "custom media exist once the printer has registered them"},
};

const char* Listed(const Unavailable* table, size_t n, WORD item, LONG value) {
  for (size_t i = 0; i < n; ++i) {
    const Unavailable& u = table[i];
    if (u.item != item) continue;
    // Custom media: all sixteen slots.
    if (u.value == value || (u.value == kFirstCustomMedium && value >= u.value && value < u.value + 16))
      return u.reason;
  }
  return nullptr;
}
const char* UnavailableReason(WORD item, LONG value) {
  return Listed(kUnavailable, std::size(kUnavailable), item, value);
}

// "Judge N=Name" of every judge of the file, by its rule link: the image
// holds their codes one after another from the start of the rule region,
// in the order of the file.
std::map<DWORD, std::string> JudgesByLink(const DataImage* image, const std::string& text) {
  std::map<DWORD, std::string> out;
  static const std::regex judge(R"(^\*Judge ([0-9]+)=([A-Za-z0-9_]+):)");
  std::istringstream in(text);
  std::string line;
  std::smatch m;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(image);
  const DWORD total = ImgU32(image, kHdrTotalSize);
  DWORD off = kImgHeaderSize;
  while (std::getline(in, line)) {
    if (!std::regex_search(line, m, judge) || off >= total) continue;
    const auto* code = reinterpret_cast<const JudgePair*>(bytes + off);
    const size_t room = (total - off) / kJudgePairSize;
    if (!RuleCheckCode(code, room)) break;
    out[ImgRuleLink(off)] = "Judge " + std::string(m[1]) + "=" + std::string(m[2]);
    off += RuleCheckedCodeLength(code, room);
  }
  return out;
}

class KeepEveryValueTest : public dmtest::ModelImageTest {
 protected:
  void SetUp() override {
    dmtest::ModelImageTest::SetUp();
    ctx_ = Create();
    ASSERT_NE(ctx_, nullptr);
    judges_ = JudgesByLink(dmtest::ModelImage(),
                           zematest::ReadText(zematest::SourceDir() + "/data/model/ZEMAMODELA.ZPD"));
    ASSERT_GE(judges_.size(), 1000u);
  }
  void TearDown() override {
    if (ctx_ != nullptr) CtxReleaseEx(ctx_, kReleaseDestroy);
    dmtest::ModelImageTest::TearDown();
  }

  // Ticks every hardware check box of the option page and revalidates, as
  // the device sheet's OK does.
  void InstallEveryOption() {
    const PageTable* t = TabGetPageTable();
    for (int i = 0; i < t->count; ++i) {
      const PageRecord& page = t->pages[i];
      if (!IsOptionPage(page.pageId)) continue;
      for (int k = 0; k < page.controlCount; ++k) {
        const ControlRecord& c = page.controls[k];
        if (c.classId != kCtlClassCheck) continue;
        if (ItemRecord* rec = ItemFindByKey(ctx_, c.featureKey)) {
          ItemSetShownById(ctx_, rec->id, 1);
          ++installed_;
        }
      }
    }
    Revalidate();
  }
  // The revalidation of the settings a sheet's OK and the print path run:
  // the public fields brought up to date from the items, then the merge of
  // the context's own devmode with the data file's Transacts over every
  // item.
  void Revalidate() {
    DmSyncPublicFromItems(ctx_->settings, ctx_, 0);
    ASSERT_TRUE(DmMergeInput(ctx_, nullptr, kMergeDeviceSheet | kMergeInBuffer));
  }

  // The user-set features: the items the pages' controls set.
  std::set<WORD> UserSetItems() {
    std::set<WORD> items;
    const PageTable* t = TabGetPageTable();
    for (int i = 0; i < t->count; ++i)
      for (int k = 0; k < t->pages[i].controlCount; ++k)
        if (ItemRecord* rec = ItemFindByKey(ctx_, t->pages[i].controls[k].featureKey)) items.insert(rec->id);
    return items;
  }

  // Sets a value as a list or check box of a page does: the item, then the
  // change rules of its feature.
  void UserSets(WORD item, LONG value) {
    ItemSetShownById(ctx_, item, value);
    const DWORD rec = ImgLookupUiRecord(ctx_->image, item);
    if (rec != 0) RuleApplyTransact(rec, ctx_);
  }

  // Which rule undoes the value: each item's Transact in turn, as the merge
  // runs them; the first whose run changes the value, named by the judge of
  // its first holding row. Empty when no Transact changes it (the merge's
  // own validators do).
  std::string Culprit(WORD item, LONG value) {
    for (int i = 0; i < ctx_->items->count; ++i) {
      const WORD id = ctx_->items->records[i].id;
      const DWORD rec = ImgLookupUiRecord(ctx_->image, id);
      if (rec == 0) continue;
      const DWORD entry = ImgU32(ctx_->image, rec + offsetof(UiRecord, exclusive));
      if (entry == 0) continue;
      std::string holding;
      std::string all;
      for (DWORD link = ImgRec<ExclusiveEntry>(ctx_->image, entry).transact1; link != 0;) {
        const TransactRow row = ImgRec<TransactRow>(ctx_->image, ImgRuleTarget(link));
        link = row.next;
        const std::string name = row.judge == 0 ? "an unconditional row"
                                 : judges_.count(row.judge) ? judges_[row.judge] : "a judge";
        if (all.find(name) == std::string::npos) all += (all.empty() ? "" : ", ") + name;
        if (holding.empty() && (row.judge == 0 || RuleEvaluate(row.judge, ctx_) != 0)) holding = name;
      }
      // A judge over computed conditions may answer once the Transact's
      // earlier work is done: then every judge of the list is named.
      if (holding.empty()) holding = "one of " + all;
      RuleApplyTransact(rec, ctx_);
      if (ItemGetShownById(ctx_, item) != value) {
        const ItemRecord* owner = &ctx_->items->records[i];
        return holding + " (the Transact of item " + std::to_string(owner->id) + ")";
      }
    }
    return "";
  }

  DriverContext* ctx_ = nullptr;
  std::map<DWORD, std::string> judges_;
  int installed_ = 0;
};

TEST_F(KeepEveryValueTest, EveryOfferedValueIsKeptWithEveryOptionInstalled) {
  InstallEveryOption();
  ASSERT_GT(installed_, 10);
  std::vector<BYTE> baseline(ctx_->settings, ctx_->settings + kDmTotalSize);

  const std::set<WORD> items = UserSetItems();
  ASSERT_GT(items.size(), 50u);

  const DataImage* image = ctx_->image;
  std::ostringstream lost;
  int tried = 0;
  for (WORD item : items) {
    const DWORD rec = ImgLookupUiRecord(image, item);
    if (rec == 0) continue;
    const UiRecord ui = ImgRec<UiRecord>(image, rec);
    std::vector<LONG> values;
    if (ui.type & kUiPickOne) {
      SHORT pos = 0;
      for (DWORD opt = ImgGetOptionList(image, item, &pos); opt; opt = ImgRec<OptionNode>(image, opt).next)
        values.push_back(ImgRec<OptionNode>(image, opt).valueId);
    } else if (ui.type & kUiBoolean) {
      values = {0, 1};
    } else {
      continue;  // edits take a range, not a list of values
    }
    for (LONG value : values) {
      std::memcpy(ctx_->settings, baseline.data(), baseline.size());
      // A value the rules grey at defaults is not one the user can choose
      // there; the pages offer it once what it needs is set.
      if (RuleIsValueDisabled(rec, static_cast<WORD>(value), ctx_) || RuleIsValueLocked(rec, static_cast<WORD>(value), ctx_))
        continue;
      ++tried;
      UserSets(item, value);
      Revalidate();
      if (ItemGetShownById(ctx_, item) == value) continue;
      // Some values need another setting first (a landscape staple
      // position needs landscape pages): the user sets that, then the value.
      bool kept = false;
      for (const Enabler& e : kEnablers) {
        std::memcpy(ctx_->settings, baseline.data(), baseline.size());
        UserSets(e.item, e.value);
        Revalidate();
        UserSets(item, value);
        Revalidate();
        kept = kept || ItemGetShownById(ctx_, item) == value;
      }
      if (kept || UnavailableReason(item, value) != nullptr) continue;
      std::memcpy(ctx_->settings, baseline.data(), baseline.size());
      UserSets(item, value);
      const std::string culprit = Culprit(item, value);
      lost << "\n  item " << item << " value " << value << ": "
           << (culprit.empty() ? "undone by the merge's validators" : "undone by " + culprit);
    }
  }
  EXPECT_GT(tried, 200);
  EXPECT_EQ(lost.str(), "") << "values a user chooses that OK does not keep";
}

// No choice of a list makes another value of the same list unreachable:
// after each offered value is chosen and kept, every other value that was
// offered before is still neither disabled nor cautioned (a cautioned radio
// button is greyed), and the list's change rules keep it when it is chosen
// back. A rule that tested
// the list's own value would fail here, naming both values.
TEST_F(KeepEveryValueTest, EveryValueStaysReachableFromEveryOtherValueOfItsList) {
  InstallEveryOption();
  std::vector<BYTE> baseline(ctx_->settings, ctx_->settings + kDmTotalSize);
  const std::set<WORD> items = UserSetItems();

  const DataImage* image = ctx_->image;
  auto offered = [&](DWORD rec, LONG v) {
    const WORD id = static_cast<WORD>(v);
    return RuleIsValueDisabled(rec, id, ctx_) == 0 && RuleIsValueCautioned(rec, id, ctx_) == 0 &&
           RuleIsValueLocked(rec, id, ctx_) == 0;
  };
  std::ostringstream greyed;
  int pairs = 0;
  for (WORD item : items) {
    const DWORD rec = ImgLookupUiRecord(image, item);
    if (rec == 0 || !(ImgRec<UiRecord>(image, rec).type & kUiPickOne)) continue;
    std::memcpy(ctx_->settings, baseline.data(), baseline.size());
    std::vector<LONG> values;
    SHORT pos = 0;
    for (DWORD opt = ImgGetOptionList(image, item, &pos); opt; opt = ImgRec<OptionNode>(image, opt).next) {
      const LONG v = ImgRec<OptionNode>(image, opt).valueId;
      if (!offered(rec, v)) continue;
      // A value that needs another setting first, or that the hardware
      // cannot give, is the test above's: here only the values the user
      // can choose straight away.
      std::memcpy(ctx_->settings, baseline.data(), baseline.size());
      UserSets(item, v);
      Revalidate();
      if (ItemGetShownById(ctx_, item) == v) values.push_back(v);
    }
    for (LONG first : values) {
      std::memcpy(ctx_->settings, baseline.data(), baseline.size());
      UserSets(item, first);
      Revalidate();
      const std::vector<BYTE> chosen(ctx_->settings, ctx_->settings + kDmTotalSize);
      for (LONG then : values) {
        if (then == first) continue;
        ++pairs;
        std::memcpy(ctx_->settings, chosen.data(), chosen.size());
        if (!offered(rec, then)) {
          greyed << "\n  item " << item << ": value " << then << " greyed once " << first << " is chosen";
          continue;
        }
        // The change rules of the list itself; the whole revalidation of
        // each value is the test above's.
        UserSets(item, then);
        if (ItemGetShownById(ctx_, item) != then)
          greyed << "\n  item " << item << ": value " << then << " not kept after " << first;
      }
    }
  }
  EXPECT_GT(pairs, 500);
  EXPECT_EQ(greyed.str(), "") << "values a choice of their own list makes unreachable";
}

// The display unit as the unit dialog and the margins page change it: inches
// are offered and kept again after millimetres, and the other way round.
TEST_F(KeepEveryValueTest, TheDisplayUnitGoesBothWays) {
  constexpr LONG kMillimetres = 3036;
  constexpr LONG kInches = 3037;
  const DWORD rec = ImgLookupUiRecord(ctx_->image, ItemId::zdmDspUnit);
  ASSERT_NE(rec, 0u);
  for (LONG value : {kMillimetres, kInches, kMillimetres, kInches}) {
    EXPECT_EQ(RuleIsValueCautioned(rec, static_cast<WORD>(value), ctx_), 0) << value;
    EXPECT_EQ(RuleIsValueDisabled(rec, static_cast<WORD>(value), ctx_), 0) << value;
    UserSets(ItemId::zdmDspUnit, value);
    Revalidate();
    EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdmDspUnit), value);
  }
}

// The finisher's own functions: staple and punch ticked with every option
// installed survive OK.
TEST_F(KeepEveryValueTest, StapleAndPunchAreKeptWithAFinisher) {
  InstallEveryOption();
  for (WORD item : {ItemId::zdmFuncSelectStaple, ItemId::zdmFuncSelectPunch}) {
    UserSets(item, 1);
    Revalidate();
    EXPECT_EQ(ItemGetShownById(ctx_, item), 1) << item;
  }
}

}  // namespace
