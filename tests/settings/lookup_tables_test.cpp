// Static lookup tables: valid values, printer codes, finisher trays, limits,
// lock codes, languages and id groups, checked against the rows the
// documents give and at the boundaries of their runs.
#include <gtest/gtest.h>

#include <set>

#include "settings/item_ids.h"
#include "settings/item_names.h"
#include "settings/item_table.h"
#include "settings/lookup_tables.h"

namespace {

// The table carries no length: a row with itemId 0 ends it, so a real row with id 0 would cut the
// walk short and fail the count. Each row must name an item of the static table and hold at least
// one value.
TEST(ValidValues, RowCountAndSpotChecks) {
  int rows = 0;
  for (const ValidValueEntry* r = TabGetValidValues(); r->itemId != 0; ++r) {
    ++rows;
    EXPECT_NE(ItemFindStaticById(static_cast<uint16_t>(r->itemId)), nullptr) << r->itemId;
    EXPECT_GT(r->count, 0);
  }
  EXPECT_EQ(rows, 259);
  struct Case { uint16_t item; int32_t value; BOOL valid; };
  // Validity is membership in a list, not a range: for item 8 both 256 and 267 are listed, yet 266
  // between them is not. An item without a row accepts nothing, so even value 1 fails for item 12.
  const Case cases[] = {
      {14, 600, 1}, {14, 500, 0}, {14, 2400, 1}, {12, 1, 0},   // dmCopies has no row
      {8, 256, 1},  {8, 266, 0},  {8, 267, 1},   {8, 271, 1},  {8, 516, 0}, {8, 562, 1},
      {92, 32769, 1}, {92, 32773, 0}, {53, 49, 1}, {53, 50, 0}, {53, 129, 1},
      {1511, 1040, 1}, {1511, 1041, 0}, {36, 1, 1}, {36, 2, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ItemIsValidValue(c.item, c.value), c.valid) << c.item << "/" << c.value;
  const ValidValueEntry* quality = ItemFindValidValues(14);
  ASSERT_NE(quality, nullptr);
  EXPECT_EQ(quality->count, 7);
  // A null list counts as empty, so the result of a failed ItemFindValidValues can be passed on
  // without a check.
  EXPECT_EQ(ItemListHasValue(nullptr, 600), FALSE);
}

// Several codes may share one value, as 4 and 12 both give 10112 in the tray field table. One code
// may also stand in two rows, and then the earlier row wins, so reordering rows can change an
// answer.
TEST(PrinterCodes, FirstMatchAndSharedCodes) {
  struct Case { const PrinterCodeRow* table; int32_t code; int32_t value; };
  const Case cases[] = {
      {TabGetTrayFieldCodes(), 4, 10112},   {TabGetTrayFieldCodes(), 12, 10112},
      {TabGetTrayFieldCodes(), 7, 10136},   {TabGetTrayFieldCodes(), 11, 10136},
      {TabGetTrayOrientCodes(), 70, 10156}, {TabGetTrayPaperCodes(), 101, 10204},
      {TabGetTrayMediaCodes(), 12, 10208},  {TabGetTrayLockCodes(), 9, 10245},
      {TabGetTraySourceCodes(), 12, 5},     {TabGetTraySourceCodes(), 6, 256},
      {TabGetPaperCodes(), 0, 2048},        {TabGetPaperCodes(), 9, 9},
      {TabGetPaperCodes(), 284, 562},       {TabGetPaperCodesRotated(), 8, 9},
      {TabGetMediaCodes(), 0, 2048},        {TabGetMediaCodes(), 6, 257},  // 6 -> 292 is shadowed
      {TabGetMediaCodes(), 4, 263},         {TabGetMediaCodes(), 115, 1040},
  };
  for (const Case& c : cases) {
    const PrinterCodeRow* row = TabFindPrinterCode(c.table, c.code);
    ASSERT_NE(row, nullptr) << c.code;
    EXPECT_EQ(row->value, c.value) << c.code;
  }
  // An unlisted code gives null, not the end row, so callers have to test the pointer before
  // reading value.
  EXPECT_EQ(TabFindPrinterCode(TabGetTrayFieldCodes(), 99), nullptr);
  EXPECT_EQ(TabFindPrinterCode(TabGetPaperCodesRotated(), 23), nullptr);
  // Each of these tables starts with the all-zero end row, which means it holds no codes at all.
  for (auto table : {TabGetTrayFieldCodesOverride(), TabGetTrayOrientCodesOverride(),
                     TabGetTrayPaperCodesOverride(), TabGetTrayMediaCodesOverride(),
                     TabGetTrayLockCodesOverride(), TabGetTraySourceCodesOverride()}) {
    EXPECT_EQ(table[0].value, 0);
    EXPECT_EQ(table[0].code, 0);
  }
  int media = 0;
  // The end row needs both fields zero, because code 0 is a real code here and maps to 2048. A
  // walk that tested code alone would stop at that row.
  for (const PrinterCodeRow* r = TabGetMediaCodes(); r->value != 0 || r->code != 0; ++r) ++media;
  EXPECT_EQ(media, 63);
  EXPECT_TRUE(TabIsListedOptionCode(145));
  EXPECT_FALSE(TabIsListedOptionCode(146));
  EXPECT_EQ(TabGetOptionCodeMap()[3].itemId, 10023);
}

// The set travels through the untyped arg, so the caller has to pass exactly a
// std::set<uint16_t>*. The lookup asks about one item at a time, which keeps the order inside the
// set from affecting the result.
uint32_t InstalledSet(void* arg, uint16_t item) {
  return static_cast<std::set<uint16_t>*>(arg)->count(item) ? 1 : 0;
}

TEST(FinisherTrays, FirstInstalledRowOrEnd) {
  std::set<uint16_t> installed;
  // With nothing installed the search returns the end row, marked by optionItem -1, rather than
  // null. Callers recognise "none" by that value.
  const FinisherTrayRow* end = TabFindFinisherTraysWith(InstalledSet, &installed);
  EXPECT_EQ(end->optionItem, -1);
  installed = {10090, 10084};  // 10084 comes first in table order
  const FinisherTrayRow* row = TabFindFinisherTraysWith(InstalledSet, &installed);
  EXPECT_EQ(row->optionItem, 10084);
  EXPECT_EQ(row->trayA, 44);
  EXPECT_EQ(row->trayB, 45);
  // The second argument takes part in the answer: 5 is a finisher tray with a blank but not with
  // 'A', while 37 is one with 'A'.
  EXPECT_TRUE(TabIsFinisherTray(5, ' '));
  EXPECT_FALSE(TabIsFinisherTray(5, 'A'));
  EXPECT_TRUE(TabIsFinisherTray(37, 'A'));
  EXPECT_FALSE(TabIsFinisherTray(0xFFFF, 'A'));  // "none" is no tray
}

TEST(SmallTables, NupLimitsControlsMediaResolutions) {
  int count = 0;
  const NupRow* nup = TabGetNupTable(&count);
  ASSERT_EQ(count, 5);
  EXPECT_EQ(nup[3].kind, 3);
  EXPECT_EQ(nup[3].pagesPerSheet, 9);

  const SizeLimitRow* limits = TabGetSizeLimits();
  int rows = 0;
  for (const SizeLimitRow* r = limits; r->source != 0; ++r, ++rows) EXPECT_EQ(r->platform, 3);
  EXPECT_EQ(rows, 10);
  EXPECT_EQ(limits[8].source, 4);
  // The mm and inch figures of a row differ only slightly, 59528 against 59520 and 3022 against
  // 3024, so exact values are needed to notice the two arrays being swapped.
  EXPECT_EQ(limits[8].mm[0], 59528);
  EXPECT_EQ(limits[8].mm[3], 3022);
  EXPECT_EQ(limits[8].inch[0], 59520);
  EXPECT_EQ(limits[8].inch[3], 3024);
  EXPECT_EQ(TabGetModelSizeLimits()[0].limits, nullptr);

  for (int32_t paper : {1, 9, 8, 3, 512}) {
    EXPECT_FALSE(TabIsInStandardSizeListFor(9, paper));
    EXPECT_FALSE(TabIsInStandardSizeListFor(8, paper));
  }

  // The count is asserted, not just expected, because the next lines read index 10, the last of
  // the 11 rows.
  ASSERT_EQ(TabGetItemControlMapCount(), 11);
  EXPECT_EQ(TabGetItemControlMap()[10].itemId, 37);
  EXPECT_EQ(TabGetItemControlMap()[10].controlId, 2001);
  // An item's row by id; an item without a control has none.
  const ItemControlMapRow* paper = ItemFindPageControl(ItemId::dmPaperSize);
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(paper->pageId, 1002);
  EXPECT_EQ(paper->controlId, 2017);
  // Comparing addresses shows that the lookup hands out the table's own row and not a copy.
  EXPECT_EQ(ItemFindPageControl(ItemId::zdmPresetNo), &TabGetItemControlMap()[10]);
  EXPECT_EQ(ItemFindPageControl(ItemId::dmOrientation), nullptr);
  EXPECT_EQ(ItemFindPageControl(0), nullptr);

  // Sixteen slots are followed by a row with mediaValue 0. Slots count from 1, so index 15 is slot
  // 16, and its value is 13708 + 15 = 13723.
  const CustomMediaRow* media = TabGetCustomMediaItems();
  EXPECT_EQ(media[0].mediaValue, 13708);
  EXPECT_EQ(media[15].slot, 16);
  EXPECT_EQ(media[15].mediaValue, 13723);
  EXPECT_EQ(media[15].quotItem, 1511);
  EXPECT_EQ(media[15].nameItem, 1527);
  EXPECT_EQ(media[15].charsetItem, 1543);
  EXPECT_EQ(media[16].mediaValue, 0);

  int res = 0;
  for (const ResolutionEntry* r = TabGetResolutions(); r->id != 0; ++r) ++res;
  EXPECT_EQ(res, 15);
  EXPECT_EQ(TabGetResolutions()[0].id, 6);
  EXPECT_EQ(TabGetResolutions()[0].xDpi, 200);
}

// Codes map to items in runs with a fixed offset, and the cases sit on the edges of runs. From
// 10000 to 10651 the offset is 9965 (10651 - 9965 = 686), but 10652 gives 697, so the offset
// changes there. Item 0 means no item, as for 11922, a hole between 11921 and 11923.
TEST(LockCodes, RunsAndBoundaries) {
  int rows = 0;
  for (const LockCodeRow* r = TabGetLockCodeItems(); r->code != 0; ++r) ++rows;
  EXPECT_EQ(rows, kLockCodeRowCount);
  struct Case { uint16_t code; uint16_t item; };
  const Case cases[] = {{10000, 35},    {10651, 686},   {10652, 697},   {10894, 939},
                        {10895, 941},   {11413, 1493},  {11414, 10001}, {11847, 10434},
                        {11880, 1},     {11911, 32},    {11912, 31},    {11915, 34},
                        {11921, 692},   {11922, 0},     {11923, 693},   {11976, 1543},
                        {11977, 0},     {9999, 0},      {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(TabFindLockCodeItem(c.code), c.item) << c.code;
}

TEST(Languages, CodesCaseInsensitive) {
  struct Case { const WCHAR* code; int index; };
  // Case is ignored but the whole code has to match: a prefix such as "u" and a longer text such
  // as "usa" both find nothing. Index -1 marks the cases that expect null, since 0 is a valid
  // index.
  const Case cases[] = {{u"us", 1}, {u"US", 1}, {u"Jp", 0}, {u"ru", 15}, {u"ct", 17},
                        {u"xx", -1}, {u"u", -1}, {u"usa", -1}, {u"", -1}};
  for (const Case& c : cases) {
    const LanguageRow* row = TabFindLanguageByCode(c.code);
    if (c.index < 0) {
      EXPECT_EQ(row, nullptr) << c.index;
    } else {
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->index, c.index);
    }
  }
  EXPECT_EQ(TabFindLanguageByCode(nullptr), nullptr);
  EXPECT_EQ(TabFindLanguageByCode(u"cs")->sub, 2);
}

TEST(IdGroups, MembershipAndEnd) {
  int count = 0;
  const ItemIdGroup* groups = TabGetIdGroups(&count);
  ASSERT_EQ(count, 14);
  // The last group is empty, and ItemGetIdGroup answers null for it just as for a negative index.
  // Membership in it is therefore false, not an error.
  EXPECT_EQ(groups[13].count, 0);
  EXPECT_EQ(ItemGetIdGroup(13), nullptr);
  EXPECT_EQ(ItemGetIdGroup(-1), nullptr);
  struct Case { int index; int32_t id; BOOL in; };
  // Groups may overlap: id 5 is in groups 3 and 4, and id 20 in groups 0 and 12. For group 7,
  // 10353 is inside and 10354 is just past the edge.
  const Case cases[] = {{13, 1, 0},      {7, 10200, 0},  {7, 10300, 1}, {7, 10046, 1},
                        {7, 10109, 1},   {7, 10353, 1},  {7, 10354, 0}, {5, 10355, 1},
                        {5, 10012, 0},   {0, 20, 1},     {3, 5, 1},     {4, 5, 1},
                        {8, 10174, 1},   {12, 20, 1},    {12, 17, 0}};
  for (const Case& c : cases) EXPECT_EQ(ItemIsInIdGroup(c.index, c.id), c.in) << c.index << "/" << c.id;
}

// Both lookups are checked with members and non-members, so an implementation that gave one fixed
// answer would fail.
TEST(SmallLookups, EmptyStringsAndDialogs) {
  EXPECT_TRUE(ItemKeepsEmptyString(524));
  EXPECT_TRUE(ItemKeepsEmptyString(1112));
  EXPECT_FALSE(ItemKeepsEmptyString(114));
  EXPECT_FALSE(TabIsSettingsDialog(1020));
  EXPECT_FALSE(TabIsSettingsDialog(1025));
  EXPECT_TRUE(TabIsSettingsDialog(1001));
}

}  // namespace
