// The colour-matching module on a printer of the built-in model: the
// profile list in the printer's INI (add at the limit, delete and its
// fallback, reads past the end), the printer-profile header test over
// files, stale references after the list shrank, the rule items and a
// judge of the model over them, event 15, the rebinding of the colour
// dialogs' controls, whose picture items are each context's own, the rows
// of the profile combo, and storing quality sets, new ones included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/color_module.h"
#include "rules/dm_repair.h"
#include "rules/image_query_ctx.h"
#include "rules/rule_eval.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"
#include "support/context_fixture.h"
#include "support/win_files.h"

namespace {

// A header that passes: "NCMS" at 4, "prtr" at 12, "RGB " at 20, "acsp" at
// 36, "NORV" at 48, in a file of 128 bytes.
std::vector<BYTE> PrinterProfile(size_t size = 128) {
  std::vector<BYTE> b(size, 0);
  const struct {
    size_t at;
    const char* text;
  } fields[] = {{4, "NCMS"}, {12, "prtr"}, {20, "RGB "}, {36, "acsp"}, {48, "NORV"}};
  for (const auto& f : fields)
    for (size_t i = 0; i < 4 && f.at + i < size; ++i) b[f.at + i] = static_cast<BYTE>(f.text[i]);
  return b;
}

class ColorModuleTest : public ModelPrinterTest {
 protected:
  ColorModuleTest() : ModelPrinterTest(u"Colour Printer") {}
  void SetUp() override {
    ModelPrinterTest::SetUp();
    ASSERT_NE(DirCreateMachineDataFor(printer_), 0) << "the printer's INI lives in its machine data folder";
  }
  LONG Get(WORD id) { return static_cast<LONG>(ItemGetById(ctx_, id)); }
  void Set(WORD id, LONG v) { ItemSetById(ctx_, id, v); }
  const WCHAR* Ini() { return PathGetPrinterIni(ctx_); }
  const WCHAR* Lang() { return IniGetLanguageCode(ctx_); }
  void SetKey(const WCHAR* key, const WCHAR* value) { IniWriteString(Lang(), key, value, Ini()); }
  // A list of count entries named "P<n>" with files "f<n>.ncm".
  void MakeList(int count, int max = 16, int defaults = 4) {
    SetKey(u"CmmMax", Num(max).c_str());
    SetKey(u"CmmDefault", Num(defaults).c_str());
    SetKey(u"CmmCount", Num(count).c_str());
    for (int n = 0; n < count; ++n)
      ASSERT_EQ(ColorPageWriteProfileEntry(ctx_, n, (u"P" + Num(n)).c_str(), (u"f" + Num(n) + u".ncm").c_str()), 1);
  }
  static std::u16string Num(int n) {
    std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
  }
  std::u16string NameOf(int n) {
    WCHAR name[kColorProfileNameChars], path[kColorProfilePathChars];
    ColorPageReadProfileEntry(ctx_, n, name, path);
    return name;
  }
  // A file beside the printer's INI.
  std::u16string Beside(const WCHAR* file) {
    std::u16string ini = Ini();
    return ini.substr(0, ini.rfind(u'\\') + 1) + file;
  }
};

}  // namespace

// The header test over files: every field checked byte by byte, a file too
// short to hold the last field fails, a missing file fails.
TEST_F(ColorModuleTest, PrinterProfileHeaderTable) {
  struct Case {
    const char* what;
    int wrongByte;  // -1 none
    size_t size;
    int expected;
  } cases[] = {
      {"valid", -1, 128, 1},         {"exactly 52 bytes", -1, 52, 1}, {"51 bytes", -1, 51, 0},
      {"CMM type", 5, 128, 0},       {"device class", 15, 128, 0},    {"colour space", 23, 128, 0},
      {"file signature", 36, 128, 0}, {"maker", 51, 128, 0},          {"empty", -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> bytes = PrinterProfile(c.size);
    if (c.wrongByte >= 0) bytes[static_cast<size_t>(c.wrongByte)] ^= 0x20;
    const std::u16string path = Beside(u"profile.ncm");
    ASSERT_TRUE(imgtest::WriteWin(path.c_str(), bytes.data(), bytes.size()));
    EXPECT_EQ(ColorPageIsPrinterProfile(path.c_str()), c.expected);
    EXPECT_EQ(ColorPageIsPrinterProfileHeader(bytes.data(), bytes.size()), c.expected);
  }
  EXPECT_EQ(ColorPageIsPrinterProfile(Beside(u"missing.ncm").c_str()), 0);
  EXPECT_EQ(ColorPageIsPrinterProfile(u""), 0);
  EXPECT_EQ(ColorPageIsPrinterProfile(nullptr), 0);
}

// The list's counts: defaults without keys, "CmmMax" capped at the 16
// value ids, a count past the maximum read as the maximum.
TEST_F(ColorModuleTest, CountsAndTheirLimits) {
  EXPECT_EQ(ColorPageGetProfileCount(ctx_), 0);
  EXPECT_EQ(ColorPageGetProfileMax(ctx_), 16);
  EXPECT_EQ(ColorPageGetProfileDefault(ctx_), 4);
  SetKey(u"CmmMax", u"40");
  EXPECT_EQ(ColorPageGetProfileMax(ctx_), 16) << "only value ids 565-580 exist";
  SetKey(u"CmmCount", u"30");
  EXPECT_EQ(ColorPageGetProfileCount(ctx_), 16);
  SetKey(u"CmmMax", u"-3");
  EXPECT_EQ(ColorPageGetProfileMax(ctx_), 0);
  WCHAR section[48];
  ColorPageFormatSection(ctx_, 7, section, 48);
  EXPECT_EQ(std::u16string(section), u"ColorMatching7" + std::u16string(Lang()));
}

// Reads past the end give entry 0, a negative index empties; writes
// outside the list change nothing.
TEST_F(ColorModuleTest, EntryReadsAndWrites) {
  MakeList(5);
  const struct {
    int n;
    const char16_t* name;
  } reads[] = {{0, u"P0"}, {4, u"P4"}, {5, u"P0"}, {99, u"P0"}, {-1, u""}};
  for (const auto& r : reads) EXPECT_EQ(NameOf(r.n), r.name) << r.n;
  EXPECT_EQ(ColorPageWriteProfileEntry(ctx_, 5, u"X", u"x"), 0);
  EXPECT_EQ(ColorPageWriteProfileEntry(ctx_, -1, u"X", u"x"), 0);
  EXPECT_EQ(ColorPageGetProfileCount(ctx_), 5);
  EXPECT_EQ(NameOf(0), u"P0");
}

// Adding: at the maximum the list is refused and stays as it was.
TEST_F(ColorModuleTest, AddUpToTheLimit) {
  MakeList(6, 8);
  EXPECT_EQ(ColorPageAddProfileEntry(ctx_, u"New", u"new.ncm"), 1);
  EXPECT_EQ(ColorPageGetProfileCount(ctx_), 7);
  EXPECT_EQ(NameOf(6), u"New");
  EXPECT_EQ(ColorPageJudgeHook(ctx_, ItemId::wdmJudgeHookUcf21), 0);
  EXPECT_EQ(ColorPageAddProfileEntry(ctx_, u"Last", u"last.ncm"), 1);
  EXPECT_EQ(ColorPageJudgeHook(ctx_, ItemId::wdmJudgeHookUcf21), 1) << "the list is full";
  EXPECT_EQ(ColorPageAddProfileEntry(ctx_, u"Over", u"over.ncm"), 0);
  EXPECT_EQ(ColorPageGetProfileCount(ctx_), 8);
  EXPECT_EQ(NameOf(7), u"Last");
}

// Deleting moves later entries down; with nothing selected (-1) nothing is
// removed (a shift from -1 would overwrite the first built-in entry);
// deleting the selected last entry through command 112 selects entry 0.
TEST_F(ColorModuleTest, DeleteAndItsFallback) {
  MakeList(6);
  EXPECT_EQ(ColorPageDeleteProfileEntry(ctx_, 2), 1);
  EXPECT_EQ(ColorPageGetProfileCount(ctx_), 5);
  const char16_t* expected[] = {u"P0", u"P1", u"P3", u"P4", u"P5"};
  for (int n = 0; n < 5; ++n) EXPECT_EQ(NameOf(n), expected[n]) << n;

  EXPECT_EQ(ColorPageDeleteProfileEntry(ctx_, -1), 0);
  EXPECT_EQ(ColorPageDeleteProfileEntry(ctx_, 5), 0);
  EXPECT_EQ(ColorPageGetProfileCount(ctx_), 5);
  EXPECT_EQ(NameOf(0), u"P0");

  // Nothing selected: command 112 keeps every entry.
  Set(ItemId::zdmAdjustMode, 0);
  Set(ItemId::zdmColorMatchingMode, 0);
  EXPECT_EQ(ColorPageCommand(ctx_, 112, nullptr), 1);
  EXPECT_EQ(ColorPageGetProfileCount(ctx_), 5);
  EXPECT_EQ(NameOf(0), u"P0");

  // The selected last entry: it goes and the selection falls back to the
  // combo's first entry, the first option of the item (matching off).
  Set(ItemId::zdmAdjustMode, 1);
  Set(ItemId::zdmAdjustObject, 2);
  Set(ItemId::wdmColorMatchingImage, kColorProfileValueBase + 4);
  EXPECT_EQ(ColorPageSelectedProfile(ctx_), 4);
  EXPECT_EQ(ColorPageCommand(ctx_, 112, nullptr), 1);
  EXPECT_EQ(ColorPageGetProfileCount(ctx_), 4);
  EXPECT_EQ(Get(ItemId::wdmColorMatchingImage), 0);
  EXPECT_EQ(CtxWork(ctx_)->colorRestoreFlag & 8, 8) << "the image value was backed up";
}

// Rule item 1292 answers whether a built-in entry (or none) is selected,
// for the item of the current drawing object; item 1293 whether the list is
// full, and through the model's judge "HookLocked" that locks a value of
// the paper list.
TEST_F(ColorModuleTest, JudgeItemsAndTheModelsJudge) {
  MakeList(6);
  struct Case {
    LONG mode, object;
    WORD item;
    LONG stored;
    LONG expected;
  } cases[] = {
      {0, 0, ItemId::zdmColorMatchingMode, 0, 1},
      {0, 0, ItemId::zdmColorMatchingMode, kColorProfileValueBase + 3, 1},
      {0, 0, ItemId::zdmColorMatchingMode, kColorProfileValueBase + 4, 0},
      {1, 1, ItemId::wdmColorMatchingLine, kColorProfileValueBase + 5, 0},
      {1, 2, ItemId::wdmColorMatchingImage, kColorProfileValueBase + 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " object " << c.object << " value " << c.stored);
    Set(ItemId::zdmAdjustMode, c.mode);
    Set(ItemId::zdmAdjustObject, c.object);
    Set(c.item, c.stored);
    EXPECT_EQ(ColorPageJudgeHook(ctx_, ItemId::wdmJudgeHookUcf20), c.expected);
    EXPECT_EQ(ModJudgeHook(ctx_, ItemId::wdmJudgeHookUcf20), c.expected);
  }
  // Without the profile edits in the context there is no path to test.
  EXPECT_EQ(ColorPageJudgeHook(ctx_, ItemId::wdmJudgeHookUcf22), 0);
  EXPECT_EQ(ColorPageJudgeHook(ctx_, 1300), 0);

  // The model's lock judge over the list-full item changes what the rules
  // allow: A3 is locked while the list is full.
  const DWORD paper = ImgGetUiRecord(ItemId::dmPaperSize, ctx_);
  ASSERT_NE(paper, 0u);
  constexpr LONG kA3 = 8;
  EXPECT_EQ(RuleIsValueLocked(paper, kA3, ctx_), 0);
  SetKey(u"CmmMax", u"6");
  EXPECT_EQ(ColorPageJudgeHook(ctx_, ItemId::wdmJudgeHookUcf21), 1);
  EXPECT_EQ(RuleIsValueLocked(paper, kA3, ctx_), 1) << "the profile list is full";
  ASSERT_EQ(ColorPageDeleteProfileEntry(ctx_, 5), 1);
  EXPECT_EQ(RuleIsValueLocked(paper, kA3, ctx_), 0);
}

// A colour-matching value naming an entry past the shrunken list takes the
// selected quality set's base value at the next settings change (here the
// set has no base file, so the data file's default stands in); values inside
// the list and values that name no entry stay.
TEST_F(ColorModuleTest, StaleReferencesTakeTheBaseValue) {
  MakeList(5);
  Set(ItemId::zdmUseUserMacro, 1);
  ItemSetShownById(ctx_, ItemId::zdmUserPrintMacro, 135);
  if (DmGetUserMacroIndex(ctx_) < 0) GTEST_SKIP() << "the model offers no user quality set";
  Set(ItemId::zdmColorMatchingMode, kColorProfileValueBase + 7);
  Set(ItemId::wdmColorMatchingText, kColorProfileValueBase + 4);
  Set(ItemId::wdmColorMatchingLine, 1);
  Set(ItemId::wdmColorMatchingImage, kColorProfileValueBase + 5);
  ModBroadcast(ctx_, kModEvSettingsChanged, nullptr);
  EXPECT_EQ(Get(ItemId::zdmColorMatchingMode), 1) << "the data file's default: standard";
  EXPECT_EQ(Get(ItemId::wdmColorMatchingText), kColorProfileValueBase + 4);
  EXPECT_EQ(Get(ItemId::wdmColorMatchingLine), 1);
  EXPECT_EQ(Get(ItemId::wdmColorMatchingImage), 0) << "matching off, the data file's default";
}

// Event 15 copies the limits and resets the count to the default count,
// unless the destination keeps its own count.
TEST_F(ColorModuleTest, CopyUserListsResetsTheCount) {
  const std::u16string source = Beside(u"source.ini");
  const std::u16string target = Beside(u"target.ini");
  IniWriteString(Lang(), u"CmmMax", u"12", source.c_str());
  IniWriteString(Lang(), u"CmmDefault", u"3", source.c_str());
  IniWriteString(Lang(), u"CmmCount", u"9", target.c_str());
  for (LONG keep : {1, 0}) {
    ModEvCopyUserListsArgs args{source.c_str(), target.c_str(), keep};
    EXPECT_EQ(ColorPageEvent(ctx_, kModEvCopyUserLists, &args, nullptr), 0);
    EXPECT_EQ(IniGetInt(Lang(), u"CmmMax", 0, target.c_str()), 12u);
    EXPECT_EQ(IniGetInt(Lang(), u"CmmCount", 0, target.c_str()), keep ? 9u : 3u) << keep;
  }
  // A source that names no limit (the driver ships no list) leaves the
  // printer's list its room: written as 0, every add would be refused.
  const std::u16string bare = Beside(u"bare.ini");
  IniWriteString(Lang(), u"Other", u"1", bare.c_str());
  ModEvCopyUserListsArgs args{bare.c_str(), Ini(), 0};
  EXPECT_EQ(ColorPageEvent(ctx_, kModEvCopyUserLists, &args, nullptr), 0);
  EXPECT_EQ(ColorPageGetProfileMax(ctx_), 16);
  EXPECT_EQ(ColorPageGetProfileCount(ctx_), 0);
  EXPECT_EQ(ColorPageAddProfileEntry(ctx_, u"First", u"first.ncm"), 1);
}

// The rebinding table: each row's control is bound per drawing object.
TEST_F(ColorModuleTest, RebindingTable) {
  struct Case {
    WORD page, control;
    WORD items[4];  // text, line, image, common
  } cases[] = {
      {1021, 2256, {961, 962, 963, 133}}, {1021, 2820, {1043, 1059, 1075, 163}},
      {1038, 2263, {970, 971, 972, 138}}, {1038, 2276, {985, 986, 987, 143}},
      {4010, 2574, {958, 959, 960, 132}}, {1038, 2249, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const ColorObjectControlRow* row = kColorObjectControlMap;
    while (row->control != 0 && !(row->page == c.page && row->control == c.control)) ++row;
    ASSERT_NE(row->control, 0) << c.control;
    for (int object = 0; object < 4; ++object) EXPECT_EQ(ColorPageRowItem(*row, object), c.items[object]);
  }
  int rows = 0;
  for (const ColorObjectControlRow* row = kColorObjectControlMap; row->control != 0; ++row) ++rows;
  EXPECT_EQ(rows, 20);
  EXPECT_EQ(ColorPageAdjustItems(kColorObjectLine)[5], 986);
  EXPECT_EQ(ColorPageAdjustItems(4), nullptr);
}

// Two sheets in one process on different objects: each context's colour
// picture keeps its own adjustment items.
TEST_F(ColorModuleTest, PictureItemsArePerContext) {
  DriverContext* other = zematest::NewContext(0, printer_, printer_);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(ColorPageContextAdjustItems(ctx_)[0], 138) << "common before any rebinding";
  ColorPageCommand(ctx_, 101, nullptr);
  ColorPageCommand(other, 103, nullptr);
  EXPECT_EQ(ColorPageContextAdjustItems(ctx_)[0], 970);
  EXPECT_EQ(ColorPageContextAdjustItems(other)[0], 972);
  ColorPageCommand(ctx_, 107, nullptr);
  EXPECT_EQ(ColorPageContextAdjustItems(ctx_)[0], 138);
  EXPECT_EQ(ColorPageContextAdjustItems(other)[0], 972);
  zematest::DestroyContext(other);
}

// Two sheets in one process, each with the balance dialog's colour picture:
// the picture's sub-record is each context's own copy, so rebinding one
// sheet to text and the other to images leaves each picture listing its own
// object's items (a copy shared by the process would show the last
// rebinding in both). The built-in model's balance dialog has no colour
// picture, so each context's page gets one here.
TEST_F(ColorModuleTest, BalancePictureRecordIsPerContext) {
  DriverContext* other = zematest::NewContext(0, printer_, printer_);
  ASSERT_NE(other, nullptr);
  // The page's template sub-record lists controls; binding resolves them.
  const ColorBalanceSubRecord table{{kColorBalanceSubKind, 0, 0}, {0, 0, 0, 0, 0, 0}};
  ControlRecord pictures[2] = {};
  DriverContext* sheets[2] = {ctx_, other};
  ControlRecord* kept[2] = {};
  SHORT keptCount[2] = {};
  for (int s = 0; s < 2; ++s) {
    PageRecord* page = CtxFindPageById(sheets[s], 1038);
    ASSERT_NE(page, nullptr);
    kept[s] = page->controls;
    keptCount[s] = page->controlCount;
    pictures[s].controlId = 2249;
    pictures[s].subRecord = reinterpret_cast<const ControlSubRecord*>(&table);
    page->controls = &pictures[s];
    page->controlCount = 1;
    ASSERT_EQ(ColorPageSetBalanceRecord(sheets[s], &pictures[s], table), 1);
  }
  auto items = [&](int s) {
    return reinterpret_cast<const ColorBalanceSubRecord*>(CtlGetSubRecord(&pictures[s], kColorBalanceSubKind))->items;
  };
  EXPECT_NE(pictures[0].subRecord, pictures[1].subRecord);
  const struct {
    WORD first, second;      // commands sent to the two sheets
    WORD items0[6], items1[6];
  } steps[] = {
      {101, 103, {970, 973, 976, 979, 982, 985}, {972, 975, 978, 981, 984, 987}},
      {102, 107, {971, 974, 977, 980, 983, 986}, {138, 139, 140, 141, 142, 143}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << "commands " << step.first << " and " << step.second);
    ColorPageCommand(ctx_, step.first, nullptr);
    ColorPageCommand(other, step.second, nullptr);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(items(0)[i], step.items0[i]) << i;
      EXPECT_EQ(items(1)[i], step.items1[i]) << i;
    }
    EXPECT_EQ(ColorPageContextAdjustItems(ctx_)[0], step.items0[0]);
    EXPECT_EQ(ColorPageContextAdjustItems(other)[0], step.items1[0]);
  }
  for (int s = 0; s < 2; ++s) {
    PageRecord* page = CtxFindPageById(sheets[s], 1038);
    page->controls = kept[s];
    page->controlCount = keptCount[s];
  }
  zematest::DestroyContext(other);
}

// Value texts 565-580 are the entries' names; ids past the list and other
// ids are not answered, so they keep their resource text.
TEST_F(ColorModuleTest, ValueTextsNameTheEntries) {
  MakeList(3);
  WCHAR text[kScratchChars] = {};
  ModEvValueTextArgs args{kColorProfileValueIdFirst + 2, text};
  EXPECT_EQ(ColorPageEvent(ctx_, kModEvValueText, &args, nullptr), 1);
  EXPECT_EQ(std::u16string(text), u"P2");
  for (LONG id : {581L, kColorProfileValueIdFirst + 3L}) {
    WCHAR kept[kScratchChars] = u"resource text";
    ModEvValueTextArgs other{id, kept};
    EXPECT_EQ(ColorPageEvent(ctx_, kModEvValueText, &other, nullptr), 0) << id;
    EXPECT_EQ(std::u16string(kept), u"resource text") << "an id past the list keeps its text";
  }
  EXPECT_EQ(ColorPageEvent(ctx_, kModEvSettingsChanged, nullptr, nullptr), 1);
  EXPECT_EQ(ColorPageCommand(ctx_, 99, nullptr), 0);
}

// The rule items 1292-1307: the module computes 1292 (a built-in entry or
// none selected), 1293 (the list full) and 1294 (the profile edit names a
// printer profile, 0 without the edit); the other thirteen answer 0 in
// every state of the list.
TEST_F(ColorModuleTest, JudgeItemsTable) {
  struct State {
    const char* what;
    int count, max;
    LONG matching;  // item 133's stored value
    LONG expected[3];
  } states[] = {
      {"empty list, nothing selected", 0, 16, 0, {1, 0, 0}},
      {"built-in entry selected", 6, 16, kColorProfileValueBase + 2, {1, 0, 0}},
      {"user entry selected", 6, 16, kColorProfileValueBase + 5, {0, 0, 0}},
      {"full list, user entry selected", 6, 6, kColorProfileValueBase + 4, {0, 1, 0}},
  };
  for (const State& s : states) {
    SCOPED_TRACE(s.what);
    MakeList(s.count, s.max);
    Set(ItemId::zdmAdjustMode, 0);
    Set(ItemId::zdmColorMatchingMode, s.matching);
    for (WORD id = ItemId::wdmJudgeHookUcf20; id <= ItemId::wdmJudgeHookUcf20 + 15; ++id) {
      const int k = id - ItemId::wdmJudgeHookUcf20;
      const LONG want = k < 3 ? s.expected[k] : 0;
      EXPECT_EQ(ColorPageJudgeHook(ctx_, id), want) << "item " << id;
      EXPECT_EQ(ModJudgeHook(ctx_, id), want) << "item " << id;
    }
  }
}

// The profile combo of the colour-matching dialog over item 133's rule node:
// the model's modes, then one row per entry of the printer's list (the
// built-in entries and the user's), no further; a profile row named by its
// entry. Picking a row's value selects the entry it names.
TEST_F(ColorModuleTest, ProfileComboRowsFollowTheList) {
  const DWORD node = ImgGetUiRecord(ItemId::zdmColorMatchingMode, ctx_);
  ASSERT_NE(node, 0u) << "the model describes the colour-matching mode";
  constexpr WORD kModes[] = {3352, 3353, 3354, 3355};
  for (int count : {0, 4, 6, 16}) {
    SCOPED_TRACE(testing::Message() << count << " entries");
    MakeList(count);
    WORD rows[64] = {};
    const int n = ColorPageProfileComboRows(ctx_, node, rows, 64);
    ASSERT_EQ(n, 4 + count);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rows[i], kModes[i]);
    for (int i = 0; i < count; ++i) EXPECT_EQ(rows[4 + i], kColorProfileValueIdFirst + i);
  }
  // A short buffer takes what fits.
  WORD two[2] = {};
  EXPECT_EQ(ColorPageProfileComboRows(ctx_, node, two, 2), 2);

  MakeList(6);
  WCHAR text[128];
  ColorPageProfileRowText(ctx_, kColorProfileValueIdFirst + 4, text, 128);
  EXPECT_EQ(std::u16string(text), u"P4");

  // The combo's value ids are item 133's shown values: 565 + n stores 200 + n.
  Set(ItemId::zdmAdjustMode, 0);
  ItemSetShownById(ctx_, ItemId::zdmColorMatchingMode, kColorProfileValueIdFirst + 5);
  EXPECT_EQ(Get(ItemId::zdmColorMatchingMode), kColorProfileValueBase + 5);
  EXPECT_EQ(ColorPageSelectedProfile(ctx_), 5);
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdmColorMatchingMode), kColorProfileValueIdFirst + 5);
  ItemSetShownById(ctx_, ItemId::zdmColorMatchingMode, 3354);
  EXPECT_EQ(Get(ItemId::zdmColorMatchingMode), 2) << "a mode is stored as its own number";
  EXPECT_EQ(ColorPageSelectedProfile(ctx_), -1);
}

// Storing quality sets: over a set of the list, and as a new set at the
// list's end with a settings file of its own, which loads back; an index
// past the list, or a ninth set, is refused and the list stays.
TEST_F(ColorModuleTest, QualitySetStoreAddsANewSet) {
  const int before = QualityGetCount(ctx_);
  ASSERT_LT(before, kColorQualitySets);
  EXPECT_EQ(ColorPageQualityStoreDefault(ctx_), before) << "a new set is offered first";
  EXPECT_EQ(ColorPageStoreQualitySet(ctx_, before + 1), -1);
  EXPECT_EQ(QualityGetCount(ctx_), before);

  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmUserSetName), u"Photos");
  Set(ItemId::zdmColorMatchingMode, 2);
  ASSERT_EQ(ColorPageStoreQualitySet(ctx_, before), before);
  EXPECT_EQ(QualityGetCount(ctx_), before + 1);

  Set(ItemId::zdmColorMatchingMode, 0);
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmUserSetName), u"");
  ASSERT_EQ(QualityApply(ctx_, before), 1);
  EXPECT_EQ(Get(ItemId::zdmColorMatchingMode), 2) << "the new set holds the settings stored";
  WCHAR name[64] = {};
  ItemGetString(ctx_, ItemFindById(ctx_, ItemId::wdmUserSetName), name, 64);
  EXPECT_EQ(std::u16string(name), u"Photos");

  // Over the same set again: no new entry.
  Set(ItemId::zdmColorMatchingMode, 3);
  EXPECT_EQ(ColorPageStoreQualitySet(ctx_, before), before);
  EXPECT_EQ(QualityGetCount(ctx_), before + 1);
  Set(ItemId::zdmColorMatchingMode, 0);
  ASSERT_EQ(QualityApply(ctx_, before), 1);
  EXPECT_EQ(Get(ItemId::zdmColorMatchingMode), 3);

  // Filled to eight: no ninth, and the set in use is offered.
  while (QualityGetCount(ctx_) < kColorQualitySets) ASSERT_GE(ColorPageStoreQualitySet(ctx_, QualityGetCount(ctx_)), 0);
  EXPECT_EQ(ColorPageStoreQualitySet(ctx_, kColorQualitySets), -1);
  EXPECT_EQ(QualityGetCount(ctx_), kColorQualitySets);
  ItemSetShownById(ctx_, ItemId::zdmUserPrintMacro, 137);
  EXPECT_EQ(ColorPageQualityStoreDefault(ctx_), 2);
}

namespace {

// A nested colour sheet cancelled: the colour-matching values backed up
// before it opened come back, the quality set in use keeps what was
// restored, and the backup is dropped. A dialog that is not a nested sheet
// restores nothing.
TEST_F(ColorModuleTest, CancelledNestedSheetRestoresTheMatchingIntoTheSetInUse) {
  MakeList(6);
  const int set = QualityGetCount(ctx_);
  ASSERT_LT(set, kColorQualitySets);
  Set(ItemId::zdmAdjustMode, 1);
  Set(ItemId::zdmAdjustObject, 0);
  Set(ItemId::wdmColorMatchingText, kColorProfileValueBase + 1);
  Set(ItemId::wdmColorMatchingLine, 2);
  ASSERT_EQ(ColorPageStoreQualitySet(ctx_, set), set);
  // The set in use: stored values 32-39 name sets 0-7.
  auto use = [&] {
    Set(ItemId::zdmUseUserMacro, 1);
    Set(ItemId::zdmUserPrintMacro, 32 + set);
  };

  struct Case {
    const char* what;
    WORD page;
    LONG backedUp;  // the text value when the sheet opened
    LONG expected;  // the text value after the cancel, and in the set
  } cases[] = {
      {"the user colour sheet", 1021, kColorProfileValueBase + 3, kColorProfileValueBase + 3},
      {"the colour balance sheet", 1038, kColorProfileValueBase + 5, kColorProfileValueBase + 5},
      {"not a nested sheet", 1036, kColorProfileValueBase + 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The set in use and the object edited, whatever the last load left.
    use();
    Set(ItemId::zdmAdjustMode, 1);
    Set(ItemId::zdmAdjustObject, 0);
    Set(ItemId::wdmColorMatchingLine, 2);
    Set(ItemId::wdmColorMatchingText, c.backedUp);
    CtxWork(ctx_)->colorRestoreFlag = 0;
    ColorPageBackupMatching(ctx_);
    ASSERT_EQ(CtxWork(ctx_)->colorRestoreFlag, 2);
    Set(ItemId::wdmColorMatchingText, 3);  // what the cancelled sheet chose
    PageRecord* page = CtxFindPageById(ctx_, c.page);
    ASSERT_NE(page, nullptr);
    ModEvDialogClosedArgs closed{page};
    ModBroadcast(ctx_, kModEvDialogCancelled, &closed);
    EXPECT_EQ(Get(ItemId::wdmColorMatchingText), c.expected);
    const bool nested = (page->flags & kPageNestedSheet) != 0;
    EXPECT_EQ(CtxWork(ctx_)->colorRestoreFlag, nested ? 0 : 2);
    if (!nested) continue;
    Set(ItemId::wdmColorMatchingText, 0);
    ASSERT_EQ(QualityApply(ctx_, set), 1);
    EXPECT_EQ(Get(ItemId::wdmColorMatchingText), c.expected) << "the set in use keeps the restored value";
    EXPECT_EQ(Get(ItemId::wdmColorMatchingLine), 2);
  }
}

}  // namespace
