// The data-file vocabulary: feature, value and message names resolve both
// ways, keys and ids are unique, the fixed ids other components rely on are
// where they belong, and every value map shows only ids that have names.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "settings/item_names.h"
#include "settings/item_table.h"

namespace {

// Keys run from 1, are unique and in order; the ranges of keys handed out
// may leave gaps, which a lookup by key answers with no feature.
TEST(Vocabulary, FeatureKeysAreUniqueOrderedAndResolve) {
  const auto features = ItemFeatureNames();
  ASSERT_GT(features.size(), 1553u);
  std::set<uint16_t> keys;
  std::set<std::string> names;
  std::set<uint16_t> items;
  for (const FeatureNameEntry& f : features) {
    EXPECT_TRUE(keys.insert(f.key).second) << f.key;
    EXPECT_TRUE(names.insert(FeatureEntryName(f)).second) << FeatureEntryName(f);
    EXPECT_EQ(ItemFindFeatureNameByKey(f.key), &f);
    EXPECT_EQ(ItemFindFeatureName(FeatureEntryName(f)), &f);
    if (f.itemId != 0) {
      EXPECT_TRUE(items.insert(f.itemId).second) << "item " << f.itemId << " named twice";
      const ItemStaticRecord* r = ItemFindStaticById(f.itemId);
      ASSERT_NE(r, nullptr) << FeatureEntryName(f);
      EXPECT_EQ(r->key, f.key) << FeatureEntryName(f);  // the record carries its feature's key
    }
  }
  EXPECT_EQ(*keys.begin(), 1);
  // The table is in key order; a key past the end of the table's own count
  // is found like any other, and a gap finds nothing.
  for (size_t i = 1; i < features.size(); ++i) EXPECT_LT(features[i - 1].key, features[i].key) << i;
  EXPECT_GE(*keys.rbegin(), features.size());
  for (uint16_t key = 1; key < *keys.rbegin(); ++key) {
    if (!keys.count(key)) EXPECT_EQ(ItemFindFeatureNameByKey(key), nullptr) << "gap " << key;
  }
  EXPECT_EQ(ItemFindFeatureNameByKey(static_cast<uint16_t>(*keys.rbegin() + 1)), nullptr);
  // Records with a key point back at a feature of that item.
  for (const ItemStaticRecord& r : ItemStaticRecords()) {
    if (r.key == 0) continue;
    const FeatureNameEntry* f = ItemFindFeatureNameByKey(r.key);
    ASSERT_NE(f, nullptr) << r.id;
    EXPECT_EQ(f->itemId, r.id);
  }
}

TEST(Vocabulary, FixedFeatureKeys) {
  struct Case { uint16_t key; uint16_t item; const char* name; };
  const Case cases[] = {
      {1, 0, "IDOKBUTTON"},     {2, 0, "IDCANCELBUTTON"}, {3, 0, "IDABORTBUTTON"},
      {4, 0, "IDRETRYBUTTON"},  {5, 0, "IDIGNOREBUTTON"}, {6, 0, "IDYESBUTTON"},
      {7, 0, "IDNOBUTTON"},     {8, 0, "IDCLOSEBUTTON"},  {9, 0, "IDHELPBUTTON"},
      {96, 169, "ZPD_zdmLanguageID"},
      {539, 0, "ZPD_IDD_PRESET"}, {540, 0, "ZPD_IDD_BASIC"}, {546, 0, "ZPD_IDD_DIALOG_OPTION"}, {547, 0, "ZPD_IDD_TTF"},
      {616, 0, "ZPD_IDD_DIALOG_EXTENSIONS"}, {617, 0, "ZPD_IDD_DIALOG_FOLDING"},
      {1546, 0, "ZPD_IDC_OPTION_LIST"}, {1547, 0, "ZPD_IDC_OPTION_TRAY_LIST"},
  };
  for (const Case& c : cases) {
    const FeatureNameEntry* f = ItemFindFeatureNameByKey(c.key);
    ASSERT_NE(f, nullptr) << c.key;
    EXPECT_EQ(f->itemId, c.item) << c.key;
    EXPECT_STREQ(FeatureEntryName(*f), c.name) << c.key;
  }
  // Pages 539-617 are all page symbols; the 18 environment flags and the
  // job-binder word are named although their records carry no name.
  for (uint16_t key = 539; key <= 617; ++key) {
    EXPECT_EQ(std::string(FeatureEntryName(*ItemFindFeatureNameByKey(key))).rfind("ZPD_", 0), 0u);
    EXPECT_EQ(ItemFindFeatureNameByKey(key)->itemId, 0);
  }
  struct Named { const char* name; uint16_t item; };
  const Named named[] = {{"ZPD_zdmKavelo", 704}, {"ZPD_zdmOMInstalled", 705},
                         {"ZPD_zdmTSE", 720},    {"ZPD_zdmBidiFunc", 722},
                         {"ZPD_FinKCLandSet", 731}, {"ZPD_CustomMedia16QuotCheck", 866},
                         {"ZPD_ConvertDevmode", 1020}, {"ZPD_dmOrientation", 7}};
  for (const Named& n : named) {
    const FeatureNameEntry* f = ItemFindFeatureName(n.name);
    ASSERT_NE(f, nullptr) << n.name;
    EXPECT_EQ(f->itemId, n.item) << n.name;
  }
  EXPECT_EQ(ItemFindFeatureName(nullptr), nullptr);
  EXPECT_EQ(ItemFindFeatureName("ZPD_NoSuchFeature"), nullptr);
  EXPECT_EQ(ItemFindFeatureNameByKey(0), nullptr);
}

TEST(Vocabulary, ValueNamesResolveAndKeepOneShownId) {
  std::map<std::string, int32_t> shownOf;
  // A repeated name or (item, shown id) pair finds its first entry, first
  // table first, as a scan of the tables would.
  std::map<std::string, const ValueNameEntry*> firstByName;
  std::map<std::pair<uint16_t, int32_t>, const ValueNameEntry*> firstByPair;
  for (auto table : {ItemValueNamesFirst(), ItemValueNamesSecond()}) {
    for (const ValueNameEntry& v : table) {
      auto [it, fresh] = shownOf.emplace(ValueEntryName(v), v.shownId);
      EXPECT_EQ(it->second, v.shownId) << ValueEntryName(v);
      firstByName.emplace(ValueEntryName(v), &v);
      firstByPair.emplace(std::pair{v.itemId, v.shownId}, &v);
      const ValueNameEntry* byName = ItemFindValueByName(ValueEntryName(v));
      ASSERT_NE(byName, nullptr) << ValueEntryName(v);
      EXPECT_EQ(byName, firstByName[ValueEntryName(v)]) << ValueEntryName(v);
      if (v.key != 0) {
        EXPECT_NE(ItemFindFeatureNameByKey(v.key), nullptr) << ValueEntryName(v);
      }
      if (v.itemId != 0) {
        EXPECT_NE(ItemFindStaticById(v.itemId), nullptr) << ValueEntryName(v);
      }
    }
  }
  for (const auto& [pair, first] : firstByPair) EXPECT_EQ(ItemFindValueName(pair.first, pair.second), first);
  EXPECT_EQ(ItemFindValueByName(nullptr), nullptr);
  EXPECT_EQ(ItemFindValueByName("NO_SUCH_VALUE"), nullptr);
}

TEST(Vocabulary, FixedValueIds) {
  struct Case { uint16_t item; int32_t shown; int32_t stored; const char* name; };
  const Case cases[] = {
      {7, 2026, 1, "ZDMORIENT_PORTRAIT"},   {7, 2027, 2, "ZDMORIENT_LANDSCAPE"},
      {169, 1, 1, "ZDMLANG_ENGLISH"},       {54, 13708, 13708, "IDS_MEDIATYPE_CUSTOM1"},
      {54, 13723, 13723, "IDS_MEDIATYPE_CUSTOM16"}, {8, 512, 512, "IDS_PAPERSIZE_A3WIDE"},
      // Trays and media show ids of their own (a tray never reads as the
      // paper of the same number); their value maps keep the bin and media
      // codes as the stored values.
      {13, 17005, 7, "IDS_SOURCE_AUTO"},    {13, 17007, 256, "IDS_SOURCE_TRAY4"},
      {37, 118, -1, "IDS_PRESET_NONE"},     {37, 134, 15, "IDS_PRESET_16"},
      {130, 565, 200, "ZDMICMPROFILE_01"},  {227, 2674, 18, "ZDMLOADSHARE_ALWAYS_REMOTE"},
      {10012, 604, 96, "IDS_OPTION_RAM96"}, {10012, 613, 384, "IDS_OPTION_RAM384"},
      {29, 17211, 264, "DMMEDIA_COLOR"},    {8, 17409, 37, "IDS_PAPERSIZE_ENV_MONARCH"},
      // The page forms: the byte holds 0-2, the options and the document
      // strings of the job header name them 731, 733 and 735.
      {111, 731, 0, "IDS_PAGEFORM_HEADER"}, {111, 733, 1, "IDS_PAGEFORM_BODY"},
      {111, 735, 2, "IDS_PAGEFORM_FOOTER"},
  };
  for (const Case& c : cases) {
    const ValueNameEntry* v = ItemFindValueName(c.item, c.shown);
    ASSERT_NE(v, nullptr) << c.item << "/" << c.shown;
    EXPECT_EQ(v->stored, c.stored) << c.name;
    EXPECT_STREQ(ValueEntryName(*v), c.name);
    EXPECT_EQ(v->isValue, 1u);
  }
  // The preset page's radio list names the same orientation ids.
  const ValueNameEntry* radio = ItemFindValueByName("IDC_PRESET_RADIO_PORTRAIT");
  ASSERT_NE(radio, nullptr);
  EXPECT_EQ(radio->itemId, 7);
  EXPECT_EQ(radio->key, 637);
  EXPECT_EQ(radio->shownId, 2026);
  // Symbols that are not values of an item.
  for (int32_t id : {143, 144, 145, 146, 273, 365}) {
    bool found = false;
    for (const ValueNameEntry& v : ItemValueNamesSecond()) {
      if (v.shownId == id && v.isValue == 0) found = true;
    }
    EXPECT_TRUE(found) << id;
  }
  EXPECT_NE(ItemFindValueByName("Opt_Duplex"), nullptr);
}

TEST(Vocabulary, ValueMapsShowNamedIds) {
  int maps = 0;
  for (const ItemStaticRecord& r : ItemStaticRecords()) {
    if (ItemStaticValueMap(r) == nullptr) continue;
    ++maps;
    const bool landscape = r.id == 92 || r.id == 94 || r.id == 120 || r.id == 121;
    const ValueMapRow* row = ItemStaticValueMap(r);
    for (int block = 0; block < (landscape ? 2 : 1); ++block) {
      int rows = 0;
      for (; row->shown != kValueMapEnd; ++row, ++rows) {
        if (row->shown == kValueMapNotOffered) continue;
        EXPECT_NE(ItemFindValueName(r.id, row->shown), nullptr)
            << "item " << r.id << " shows " << row->shown;
      }
      EXPECT_GT(rows, 0) << r.id << " block " << block;
      ++row;  // past the end row
    }
  }
  EXPECT_GT(maps, 50);
  // Orientation stores 1 and 2 and shows 2026 and 2027.
  const ValueMapRow* orient = ItemStaticValueMap(*ItemFindStaticById(7));
  ASSERT_NE(orient, nullptr);
  EXPECT_EQ(orient[0].stored, 1);
  EXPECT_EQ(orient[0].shown, 2026);
  EXPECT_EQ(orient[1].stored, 2);
  EXPECT_EQ(orient[1].shown, 2027);
  EXPECT_EQ(orient[2].shown, kValueMapEnd);
  // The staple map's landscape block shows the landscape pictures.
  const ValueMapRow* staple = ItemStaticValueMap(*ItemFindStaticById(121));
  while (staple->shown != kValueMapEnd) ++staple;
  ++staple;
  bool sawLandscape = false;
  for (; staple->shown != kValueMapEnd; ++staple) {
    if (staple->stored == 33) {
      EXPECT_STREQ(ValueEntryName(*ItemFindValueName(121, staple->shown)), "IDB_E_STP_1SR_L");
      sawLandscape = true;
    }
  }
  EXPECT_TRUE(sawLandscape);
}

TEST(Vocabulary, MessagesResolve) {
  const auto messages = ItemMessageNames();
  ASSERT_GT(messages.size(), 0u);
  EXPECT_LE(messages.size(), 65u);
  for (const MessageNameEntry& m : messages) {
    EXPECT_EQ(ItemFindMessageByKey(m.key), &m);
    EXPECT_EQ(ItemFindMessageByName(MessageEntryName(m)), &m);
    const FeatureNameEntry* f = ItemFindFeatureNameByKey(m.key);
    ASSERT_NE(f, nullptr) << MessageEntryName(m);
    EXPECT_STREQ(FeatureEntryName(*f), MessageEntryName(m));
    EXPECT_EQ(m.reserved1, 0u);
    EXPECT_EQ(m.reserved2, 0u);
  }
  struct Case { const char* name; uint16_t stringId; };
  const Case cases[] = {{"ZPD_ProofUserIDNullMessage", 10003}, {"ZPD_SecurityUserIDNullMessage", 10004},
                        {"ZPD_HoldUserIDNullMessage", 12025},  {"ZPD_SaveUserIDNullMessage", 12026},
                        {"ZPD_PrnSaveUserIDNullMessage", 12031},
                        {"ZPD_AuthenticationUserNullMessage", 12015},
                        {"ZPD_AuthenticationPasswordNullMessage", 12016}};
  for (const Case& c : cases) {
    const MessageNameEntry* m = ItemFindMessageByName(c.name);
    ASSERT_NE(m, nullptr) << c.name;
    EXPECT_EQ(m->stringId, c.stringId);
  }
  EXPECT_NE(ItemFindMessageByName("ZPD_ScaleIllegalMessage"), nullptr);
  EXPECT_EQ(ItemFindMessageByName(nullptr), nullptr);
  EXPECT_EQ(ItemFindMessageByKey(1), nullptr);  // a button, not a message
}

}  // namespace
