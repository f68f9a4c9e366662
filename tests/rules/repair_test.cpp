// The value checks and the repair pass: values tested against a small data
// image built by hand (a Numeric scale, a preset list, a pick item whose
// values the rules disable or caution), the fixed rules of the items the
// data file does not describe (on the real catalogue), and the N-up post
// kinds.
#include <gtest/gtest.h>

#include "repair_fixture.h"
#include "rules/dm_repair.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/lookup_tables.h"
#include "settings/res_lang.h"
#include "settings/res_text.h"
#include "settings/item_ids.h"

using dmtest::RepairTest;

namespace {

// ---------------------------------------------------------------------------
// One value against its feature.

struct CheckCase {
  WORD item;
  LONG value;
  int byUiRecord;  // DmCheckValueByUiRecord
  int check;       // DmCheckItem
  int selectable;  // DmIsValueSelectable
};

TEST_F(RepairTest, CheckAnswers) {
  const CheckCase cases[] = {
      {.item = 404, .value = 2, .byUiRecord = 1, .check = 1, .selectable = 1},
      {.item = 404, .value = 3, .byUiRecord = 4, .check = 0, .selectable = 0},
      {.item = 404, .value = 4, .byUiRecord = 5, .check = 1, .selectable = 1},
      {.item = 404, .value = 10, .byUiRecord = 0, .check = 0, .selectable = 0},
      {.item = 404, .value = -1, .byUiRecord = 0, .check = 0, .selectable = 0},
      {.item = 404, .value = 0x10005, .byUiRecord = 0, .check = 0, .selectable = 0},
      {.item = 89, .value = 25, .byUiRecord = 1, .check = 1, .selectable = 1},
      {.item = 89, .value = 400, .byUiRecord = 1, .check = 1, .selectable = 1},
      {.item = 89, .value = 24, .byUiRecord = 0, .check = 0, .selectable = 0},
      {.item = 89, .value = 401, .byUiRecord = 0, .check = 0, .selectable = 0},
      {.item = 37, .value = 0, .byUiRecord = 1, .check = 1, .selectable = 1},
      {.item = 37, .value = 1, .byUiRecord = 1, .check = 1, .selectable = 1},
      {.item = 37, .value = 2, .byUiRecord = 0, .check = 0, .selectable = 0},
      {.item = 37, .value = -2, .byUiRecord = 0, .check = 0, .selectable = 0},
  };
  for (const CheckCase& c : cases) {
    ItemRecord* rec = ItemFindById(ctx_, c.item);
    EXPECT_EQ(DmCheckValueByUiRecord(rec, c.item, c.value, ctx_, ImgGetUiRecord(c.item, ctx_)),
              c.byUiRecord) << c.item << " = " << c.value;
    EXPECT_EQ(DmCheckItem(c.item, c.value, ctx_), c.check) << c.item << " = " << c.value;
    EXPECT_EQ(DmIsValueSelectable(rec, c.item, c.value, ctx_), c.selectable)
        << c.item << " = " << c.value;
  }
}

TEST_F(RepairTest, ItemsWithoutKeyOrFeature) {
  // Item 405 has a key but the image has no feature for it.
  EXPECT_EQ(DmValidateItem(405, 77, ctx_), kDmItemNoFeature);
  EXPECT_EQ(DmCheckItem(405, 77, ctx_), kDmItemNoFeature);
  // Item 399 is one the data file does not describe: the catalogue gives it
  // no key.
  ASSERT_EQ(ItemFindById(ctx_, ItemId::zdmGammaC)->key, 0);
  ItemSetById(ctx_, ItemId::zdmGammaC, 3);
  EXPECT_EQ(DmValidateItem(399, 3, ctx_), kDmItemNoKey);
  EXPECT_EQ(Get(399), 3) << "nothing written without a key";
  EXPECT_EQ(DmValidateItem(0, 1, ctx_), kDmItemNoKey);
  EXPECT_EQ(DmValidateItem(1600, 1, ctx_), kDmItemNoKey);
}

struct RepairCase {
  const char* what;
  WORD item;
  LONG value;
  DWORD mergeFlags;
  LONG want;
};

TEST_F(RepairTest, ValidateRepairs) {
  const RepairCase cases[] = {
      {"valid stays", 404, 2, 0, 2},
      {"cautioned stays", 404, 4, 0, 4},
      {"disabled goes to the default", 404, 3, 0, 6},
      {"disabled stays under 0x80000", 404, 3, kMergeKeepDisabled, 3},
      {"unlisted goes to the default even under 0x80000", 404, 10, kMergeKeepDisabled, 6},
      {"scale below range reset", 89, 5, 0, 100},
      {"scale below range clamped", 89, 5, kMergeClampScale, 25},
      {"scale above range clamped", 89, 1000, kMergeClampScale, 400},
      {"in-range scale stays", 89, 250, kMergeClampScale, 250},
      {"other item under the clamp flag is reset", 404, 10, kMergeClampScale, 6},
      {"preset -1 survives", 37, -1, 0, -1},
      {"preset 100 survives", 37, 100, 0, 100},
      {"preset -2 becomes shown 0", 37, -2, 0, 0},
      {"preset -128 becomes shown 0", 37, -128, 0, 0},
  };
  for (const RepairCase& c : cases) {
    SetMergeFlags(c.mergeFlags);
    ItemSetById(ctx_, c.item, c.value);
    EXPECT_EQ(DmValidateItem(c.item, c.value, ctx_), kDmItemHandled) << c.what;
    EXPECT_EQ(Get(c.item), c.want) << c.what;
  }
}

TEST_F(RepairTest, ListedAnswers) {
  ItemSetById(ctx_, ItemId::zdmCoverMediaType, 3);
  EXPECT_EQ(DmCheckItemValue(404, 3, ctx_), 0);
  EXPECT_EQ(DmValidateItemListed(404, 3, ctx_), 1);
  EXPECT_EQ(Get(404), 6) << "no value map: reset";
  // Item 37 has a value map: the answer is whether the map lists the value.
  ItemSetById(ctx_, ItemId::zdmPresetNo, 5);
  EXPECT_EQ(DmValidateItemListed(37, 5, ctx_), 1);
  EXPECT_EQ(DmValidateItemListed(37, -2, ctx_), 0);
  EXPECT_EQ(Get(37), 5);
}

// ---------------------------------------------------------------------------
// The pass and its fixed rules, on the items of the catalogue that carry no
// data-file key.

struct PassCase {
  WORD item;
  int mode;
  LONG input;
  LONG want;  // kShown169: the shown value of item 169
};
constexpr LONG kShown169 = -100000;

TEST_F(RepairTest, PassFixedRules) {
  const PassCase cases[] = {
      {399, kDmPassMerge, 0, 5},     {399, kDmPassMerge, 7, 7},   {399, kDmPassMerge, 1, 1},
      {399, kDmPassMerge, 9, 9},     {399, kDmPassMerge, 10, 5},  {399, kDmPassMerge, -3, 5},
      {399, kDmPassDefaults, 7, 5},  {399, kDmPassDefaults, 0, 5},
      {35, kDmPassMerge, 90, 90},    {35, kDmPassMerge, 12, 90},  {35, kDmPassDefaults, 0, 90},
      {140, kDmPassMerge, -50, -50}, {140, kDmPassMerge, 50, 50}, {140, kDmPassMerge, 51, 0},
      {140, kDmPassDefaults, 20, 0},
      {411, kDmPassMerge, 99, 99},   {411, kDmPassMerge, 0, 1},
      {233, kDmPassMerge, 3, 16},    {611, kDmPassMerge, 0, 1027},
      {172, kDmPassMerge, 9, 9},     {172, kDmPassDefaults, 9, 9},
      {170, kDmPassMerge, 1, 1},     {170, kDmPassMerge, 250, 0},
      {170, kDmPassDefaults, 1, kShown169},
      {36, kDmPassMerge, 3, 3},  // no fixed rule
  };
  ItemSetById(ctx_, ItemId::zdmLanguageID, 2);
  for (const PassCase& c : cases) {
    ItemSetById(ctx_, c.item, c.input);
    DmRunRepairPass(CtxGetDevmode(ctx_), ctx_, c.mode);
    const LONG want = c.want == kShown169 ? ItemGetShownById(ctx_, ItemId::zdmLanguageID) : c.want;
    EXPECT_EQ(Get(c.item), want) << "item " << c.item << " mode " << c.mode << " in " << c.input;
  }
}

// Every item with a fixed rule carries no data-file key in the catalogue,
// so its rule runs; the items without one keep theirs. The colour-matching
// mode is the exception: the model's data file describes it, so its feature
// holds it and the fixed rule gives way.
TEST_F(RepairTest, FixedRuleItemsCarryNoKey) {
  const DmFixupRow* t = DmGetFixupTable();
  for (int n = 0; n < kDmFixupRows; ++n) {
    const ItemRecord* rec = ItemFindById(ctx_, static_cast<WORD>(t[n].itemId));
    ASSERT_NE(rec, nullptr) << t[n].itemId;
    if (DmFixupRowHandler(t[n]) && t[n].itemId != ItemId::zdmColorMatchingMode) {
      EXPECT_EQ(rec->key, 0) << "item " << t[n].itemId;
    }
  }
  EXPECT_NE(ItemFindById(ctx_, ItemId::zdmScaleH)->key, 0);
  EXPECT_NE(ItemFindById(ctx_, ItemId::zdmCoverMediaType)->key, 0);
  EXPECT_NE(ItemFindById(ctx_, ItemId::zdmColorMatchingMode)->key, 0);
}

TEST_F(RepairTest, PassLanguageRowKept) {
  ASSERT_TRUE(ResIsLangIndex(1));
  ItemSetById(ctx_, ItemId::zdmDspLanguageID, 1);
  DmRunRepairPass(CtxGetDevmode(ctx_), ctx_, kDmPassMerge);
  EXPECT_EQ(Get(170), 1);
}

TEST_F(RepairTest, PassValidValueList) {
  // Items kept when their valid-value row lists the value, else set to the
  // row's parameter; an item without a row never keeps its value.
  const struct {
    WORD item;
    LONG param;
  } cases[] = {{130, 0}, {131, 0}, {132, 1}, {134, 0},
               {136, 0}, {199, 0}, {228, 0}, {232, 1}, {398, 0}};
  int withRow = 0;
  for (const auto& c : cases) {
    const ValidValueEntry* row = ItemFindValidValues(c.item);
    if (row && row->count > 0) {
      ++withRow;
      const LONG valid = row->values[row->count - 1];
      ItemSetById(ctx_, c.item, valid);
      DmRunRepairPass(CtxGetDevmode(ctx_), ctx_, kDmPassMerge);
      EXPECT_EQ(Get(c.item), valid) << c.item;
      DmRunRepairPass(CtxGetDevmode(ctx_), ctx_, kDmPassDefaults);
      EXPECT_EQ(Get(c.item), c.param) << c.item << " after defaults";
    }
    LONG invalid = 100;
    while (ItemIsValidValue(c.item, invalid) || invalid == c.param) ++invalid;
    ItemSetById(ctx_, c.item, invalid);
    DmRunRepairPass(CtxGetDevmode(ctx_), ctx_, kDmPassMerge);
    EXPECT_EQ(Get(c.item), c.param) << c.item;
  }
  EXPECT_GT(withRow, 0) << "no item of the table has a valid-value row";
}

// The pass repairs items the data file describes through their features.
TEST_F(RepairTest, PassValidatesDescribedItems) {
  ItemSetById(ctx_, ItemId::zdmCoverMediaType, 3);
  ItemSetById(ctx_, ItemId::zdmScaleH, 5);
  SetMergeFlags(kMergeClampScale);
  DmRunRepairPass(CtxGetDevmode(ctx_), ctx_, kDmPassMerge);
  EXPECT_EQ(Get(404), 6);
  EXPECT_EQ(Get(89), 25);
  DmRunRepairPass(nullptr, ctx_, kDmPassMerge);  // nothing to do
}

TEST(FixupTable, ShapeAndActingRows) {
  const DmFixupRow* t = DmGetFixupTable();
  int acting = 0;
  for (int n = 0; n < kDmFixupRows; ++n) {
    EXPECT_EQ(t[n].itemId, static_cast<uint32_t>(35 + n));
    if (DmFixupRowHandler(t[n])) ++acting;
  }
  EXPECT_EQ(acting, 41);
  EXPECT_EQ(t[kDmFixupRows].itemId, 0u);
  EXPECT_EQ(DmFixupRowHandler(t[kDmFixupRows]), nullptr);
  EXPECT_EQ(t[611 - 35].param, 1027);
  EXPECT_EQ(t[214 - 35].param, 8);
}

// ---------------------------------------------------------------------------

TEST(NupPostKind, Table) {
  const struct {
    LONG type;
    int kind;
  } cases[] = {
      {1, 1},     {2, 1},     {3, 1},     {4, 0},      {33, 2},     {34, 2},    {35, 0},
      {37, 2},    {38, 2},    {65, 3},    {66, 3},     {69, 3},     {70, 3},    {67, 0},
      {97, 4},    {98, 4},    {101, 4},   {102, 4},    {99, 0},     {161, 10},  {162, 10},
      {163, 10},  {164, 10},  {165, 0},   {129, 11},   {130, 11},   {131, 0},   {32769, 9},
      {32770, 9}, {32771, 9}, {32772, 0}, {0, 0},      {-1, 0},     {-32767, 0}, {65537, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DmNupPostKindOfType(c.type), c.kind) << c.type;
}

TEST_F(RepairTest, WatermarkAndUserMacro) {
  ItemSetById(ctx_, ItemId::zdmWmID, 7);
  ItemSetById(ctx_, ItemId::zdmFuncSelectWaterMark, 0);
  EXPECT_EQ(DmGetWatermarkId(ctx_), -1);
  ItemSetById(ctx_, ItemId::zdmFuncSelectWaterMark, 1);
  EXPECT_EQ(DmGetWatermarkId(ctx_), 7);
  ItemSetById(ctx_, ItemId::zdmUseUserMacro, 0);
  EXPECT_EQ(DmGetUserMacroIndex(ctx_), -1);
  // The model's user quality sets, stored 32-39, are sets 0-7: the same
  // set that applying the stored value (value - 32) loads.
  ItemSetById(ctx_, ItemId::zdmUseUserMacro, 1);
  for (const LONG stored : {32, 35, 39}) {
    ItemSetById(ctx_, ItemId::zdmUserPrintMacro, static_cast<DWORD>(stored));
    EXPECT_EQ(DmGetUserMacroIndex(ctx_), stored - 32) << stored;
  }
}

}  // namespace
