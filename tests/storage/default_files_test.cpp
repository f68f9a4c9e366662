// Default sections and default-file checks on a printer of the built-in
// model: the condition texts against the model's "ZPD_ConditionOption"
// values, the condition and "disable" sections of a default file, the
// tint-block rule, the expansion of listed paths, the quality list, a file
// rebuilt from its base, and the two copies of the locked defaults.
#include "storage/default_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datafile/image_cache.h"
#include "rules/datafile_steps.h"
#include "rules/image_query_ctx.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/env_flags.h"
#include "settings/font_tables.h"
#include "settings/handle_table.h"
#include "settings/item_ids.h"
#include "settings/item_names.h"
#include "settings/item_store.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/settings_files.h"
#include "storage/store_access.h"
#include "storage/stored_tables.h"
#include "support/context_fixture.h"
#include "support/test_printer.h"
#include "support/win_files.h"
#include "win/files.h"
#include "win/profile.h"
#include "win/winspool.h"

namespace {

// Narrows by cutting each 16-bit unit to a char, so only ASCII text comes through intact. A null
// pointer gives an empty string, because the loop tests the pointer before it reads.
std::string Narrow(const WCHAR* w) {
  std::string s;
  for (; w && *w; ++w) s.push_back(static_cast<char>(*w));
  return s;
}

// Fixture that gives each test a fresh engine, one printer named "Defaults" with its machine data
// folder, and a context with the model's image loaded. The tests write their INI-style files into
// C:\files and reach the settings through Get and Set by item id, so changes made through Set stay
// within one test.
class DefaultFilesTest : public ::testing::Test {
 protected:
  // The order matters. The reset comes first, then the two image steps go into the step table, and
  // only then is the context made, since it must come out with its image loaded. The machine data
  // folder is created before the context as well.
  void SetUp() override {
    zematest::ResetEngine();
    CtxStepTable().loadImage = ImgStepLoadImage;
    CtxStepTable().freeImageUse = ImgStepFreeImageUse;
    printer_ = AddTestPrinter(u"Defaults");
    ASSERT_NE(printer_, nullptr);
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
    ctx_ = zematest::NewContext(0, printer_, printer_);
    ASSERT_NE(ctx_, nullptr);
    ASSERT_NE(ctx_->image, nullptr);
    CreateDirectoryW(u"C:\\files", nullptr);
  }
  // Undoes SetUp from the inside out: the context, which uses the image, goes before the process's
  // image cache is freed, and the printer is closed only once no context refers to it.
  void TearDown() override {
    zematest::DestroyContext(ctx_);
    ImgFreeProcessCache();
    CloseTestPrinter(printer_);
    zematest::ResetEngine();
  }
  LONG Get(WORD id) { return static_cast<LONG>(ItemGetById(ctx_, id)); }
  void Set(WORD id, LONG v) { ItemSetById(ctx_, id, v); }
  void Write(const WCHAR* path, const std::string& text) { ASSERT_TRUE(imgtest::WriteWin(path, text)); }
  // Two lookups: the feature's name gives its key, and the key gives the UI record whose values
  // the condition texts name. 0 stands for an unknown feature, so callers must check for it before
  // they evaluate anything.
  DWORD ConditionRecord() {
    const FeatureNameEntry* feature = ItemFindFeatureName("ZPD_ConditionOption");
    return feature ? ImgGetUiRecordByKey(feature->key, ctx_) : 0;
  }
  // A, B and C are the values Opt_LCT1, Opt_HDD and Opt_FinKA; each is
  // "true" (disabled) while its option is not installed.
  void Options(bool a, bool b, bool c) {
    // The items hold the opposite of the values: Options(true, false, false) stores 0, 1, 1, after
    // which Opt_LCT1 reads true and the other two read false.
    Set(ItemId::zdmOutputOptionType15Bin, a ? 0 : 1);
    Set(ItemId::zdmOutputOptionTypeHDD, b ? 0 : 1);
    Set(ItemId::zdmOutputOption2TypeFinKA, c ? 0 : 1);
  }

  HANDLE printer_ = nullptr;
  DriverContext* ctx_ = nullptr;
};

// The extension is part of the test data: the tint-block rule picks the section it reads by
// extension, and for .zsr that is the section named after the printer.
const WCHAR kFile[] = u"C:\\files\\default.zsr";

// The expected values group alternatives before conjunctions, so "|" binds tighter than "&". With
// a, b, c = 1, 0, 0 the text "A|B&C" gives 0, where C's precedence would give 1; with 0, 0, 1 the
// text "A&B|C" gives 0, where (a && b) || c would give 1. An unknown value counts as false, hence
// true when negated, and an empty text is false.
TEST_F(DefaultFilesTest, ConditionsReadLeftToRightWithoutPrecedence) {
  const DWORD record = ConditionRecord();
  ASSERT_NE(record, 0u);
  struct Case {
    const char* text;
    bool (*expected)(bool a, bool b, bool c);
  };
  // The lambdas capture nothing, which lets them convert to the plain function pointer in Case.
  // Blanks and tabs around a name or an operator must not change the result.
  const Case cases[] = {
      {"Opt_LCT1", [](bool a, bool, bool) { return a; }},
      {"!Opt_LCT1", [](bool a, bool, bool) { return !a; }},
      {"Opt_LCT1|Opt_HDD&Opt_FinKA", [](bool a, bool b, bool c) { return (a || b) && c; }},
      {"Opt_LCT1&Opt_HDD|Opt_FinKA", [](bool a, bool b, bool c) { return a && (b || c); }},
      {" Opt_LCT1 |\t!Opt_HDD ", [](bool a, bool b, bool) { return a || !b; }},
      {"NoSuchValue", [](bool, bool, bool) { return false; }},
      {"!NoSuchValue", [](bool, bool, bool) { return true; }},
      {"NoSuchValue|Opt_HDD", [](bool, bool b, bool) { return b; }},
      {"", [](bool, bool, bool) { return false; }},
  };
  // Runs through the eight combinations, one bit per value: bits = 5 gives a and c true and b
  // false.
  for (int bits = 0; bits < 8; ++bits) {
    const bool a = bits & 1, b = bits & 2, c = bits & 4;
    Options(a, b, c);
    for (const Case& k : cases)
      EXPECT_EQ(PresetEvalCondition(k.text, record, ctx_), k.expected(a, b, c) ? 1 : 0)
          << k.text << " with " << a << b << c;
  }
}

// Keys read ConditionOption<group>_<alternative>. One true alternative satisfies its group, and
// the file passes when no group fails. Alternatives are read from 0 up to the first missing
// number: with 0_0 and 0_2 present, 0_2 is not reached, and with only 0_1 present the group is
// empty and passes. A key that is present with an empty text is different: it is a false
// alternative, so its group fails.
TEST_F(DefaultFilesTest, ConditionSectionGroups) {
  Options(true, false, false);  // Opt_LCT1 holds, Opt_HDD and Opt_FinKA do not
  const struct {
    const char* what;
    std::string section;
    int expected;
  } cases[] = {
      {"no condition section", "", 1},
      {"one holding alternative", "ConditionOption0_0=Opt_LCT1\r\n", 1},
      {"the second alternative holds", "ConditionOption0_0=Opt_HDD\r\nConditionOption0_1=Opt_LCT1\r\n", 1},
      {"no alternative holds", "ConditionOption0_0=Opt_HDD\r\nConditionOption0_1=Opt_FinKA\r\n", 0},
      {"a missing key ends the group", "ConditionOption0_0=Opt_HDD\r\nConditionOption0_2=Opt_LCT1\r\n", 0},
      {"a group without its first key is empty", "ConditionOption0_1=Opt_HDD\r\n", 1},
      {"every group must hold", "ConditionOption0_0=Opt_LCT1\r\nConditionOption1_0=Opt_HDD\r\n", 0},
      {"an empty group in between", "ConditionOption0_0=Opt_LCT1\r\nConditionOption2_0=!Opt_HDD\r\n", 1},
      {"an empty text", "ConditionOption0_0=\r\n", 0},
  };
  for (const auto& c : cases) {
    // The [x] section keeps the file non-empty in the first case, which must lack the [condition]
    // section altogether and not merely have an empty one.
    Write(kFile, "[x]\r\ny=1\r\n" + (c.section.empty() ? std::string() : "[condition]\r\n" + c.section));
    EXPECT_EQ(PresetCheckCondition(kFile, ctx_), c.expected) << c.what;
  }
}

// The answer is in the negative sense: 1 means the file may be used. Only a nonzero value under
// the current driver's own name gives 0; a value of 0, another driver's key or a missing section
// leaves the file usable.
TEST_F(DefaultFilesTest, DisableKeyOfTheDriver) {
  const std::string driver = Narrow(PrnGetDriverName(ctx_));
  const struct {
    std::string text;
    int expected;
  } cases[] = {
      {"[disable]\r\n" + driver + "=1\r\n", 0},
      {"[disable]\r\n" + driver + "=0\r\n", 1},
      {"[disable]\r\nAnotherDriver=1\r\n", 1},
      {"[other]\r\nx=1\r\n", 1},
  };
  for (const auto& c : cases) {
    Write(kFile, c.text);
    EXPECT_EQ(PresetIsNotDisabled(kFile, ctx_), c.expected) << c.text;
  }
}

TEST_F(DefaultFilesTest, TintBlockRule) {
  const std::string section = Narrow(PrnGetName(ctx_));
  const std::string language = Narrow(IniGetLanguageCode(ctx_));
  // With the item at 0 this file passes, although the first row below has the same text and
  // extension and is refused with the item at 1. The item alone switches the rule on.
  Set(ItemId::zdmFunc2SelectTintBlockUI, 0);
  Write(kFile, "[" + section + "]\r\nzdmFuncSelectWaterMark=1\r\n");
  EXPECT_EQ(PresetAllowedWithTbui(kFile, ctx_), 1);  // rule off: every file passes
  Set(ItemId::zdmFunc2SelectTintBlockUI, 1);
  // The extension decides where the watermark key is looked up: .zsr in the printer's section,
  // .zsd in the language section. That is why a .zsd file with the key set under the printer's
  // name still passes. The .zst file is refused even though its key is 0.
  const struct {
    const WCHAR* file;
    std::string text;
    int expected;
  } cases[] = {
      {u"C:\\files\\a.zsr", "[" + section + "]\r\nzdmFuncSelectWaterMark=1\r\n", 0},
      {u"C:\\files\\a.zsr", "[" + section + "]\r\nzdmFuncSelectWaterMark=0\r\n", 1},
      {u"C:\\files\\a.zsd", "[" + language + "]\r\nzdmFuncSelectWaterMark=1\r\n", 0},
      {u"C:\\files\\a.zsd", "[" + section + "]\r\nzdmFuncSelectWaterMark=1\r\n", 1},
      {u"C:\\files\\a.zst", "[" + section + "]\r\nzdmFuncSelectWaterMark=0\r\n", 0},
  };
  for (const auto& c : cases) {
    Write(c.file, c.text);
    EXPECT_EQ(PresetAllowedWithTbui(c.file, ctx_), c.expected) << Narrow(c.file) << c.text;
  }
}

TEST_F(DefaultFilesTest, ListedPathExpansion) {
  const std::string driver = Narrow(PathGetDriverDir(ctx_));  // ends in '\'
  WCHAR machineDir[kPathChars] = {};
  DirGetMachineData(ctx_, machineDir, kPathChars);
  const std::string machine = Narrow(machineDir);
  const std::string windows = "C:\\WINDOWS\\";
  const std::string system = "C:\\WINDOWS\\system32\\";
  // A 260-character name would fit the 400-unit buffer used below even with a folder in front, so
  // it is the path's own length that gets it refused, and the text must come back unchanged.
  const std::u16string tooLong(260, u'n');
  struct Case {
    std::u16string path;
    int mode, osLevel;
    int result;
    std::string want;
  };
  const Case cases[] = {
      {u"D:\\lists\\x.zst", 1, 2, 1, "D:\\lists\\x.zst"},
      {u"%windir%\\x.zst", 1, 2, 1, driver + "x.zst"},
      {u"%WINDIR%\\x.zst", 0, 2, 1, windows + "x.zst"},
      {u"%windir%\\x.zst", 1, 1, 1, windows + "x.zst"},
      {u"%sysdir%\\x.zst", 1, 2, 1, machine + "\\x.zst"},
      {u"%sysdir%\\x.zst", 0, 2, 1, system + "x.zst"},
      {u".\\x.zst", 1, 2, 1, driver + "x.zst"},
      {u".\\x.zst", 0, 2, 1, system + "x.zst"},
      {u"x.zst", 1, 2, 1, driver + "x.zst"},
      {u"x.zst", 1, 1, 1, system + "x.zst"},
      {u"..\\x.zst", 1, 2, 1, windows + "x.zst"},
      {u"..\\..\\x.zst", 0, 2, 1, "C:\\x.zst"},
      {tooLong, 1, 2, 0, Narrow(tooLong.c_str())},
  };
  for (const Case& c : cases) {
    if (c.osLevel == 1) CtxSetEnvOsLevel1(ctx_);
    else CtxSetEnvOsLevel2(ctx_);
    // Expansion works in place, so each case gets a new buffer. Its zero fill also ends the copied
    // text, since std::copy brings no terminator along.
    std::vector<WCHAR> path(400, 0);
    std::copy(c.path.begin(), c.path.end(), path.begin());
    EXPECT_EQ(PathExpandListed(path.data(), 400, c.mode, ctx_), c.result) << Narrow(c.path.c_str());
    EXPECT_EQ(Narrow(path.data()), c.want) << Narrow(c.path.c_str()) << " mode " << c.mode;
  }
  // Fixes the level for the checks that follow, so they do not depend on which row the loop ended
  // with.
  CtxSetEnvOsLevel2(ctx_);
  WCHAR file[kPathChars] = u"x.toolong";
  EXPECT_EQ(PathExpandListedFile(file, kPathChars, ctx_), 0);
  WCHAR ok[kPathChars] = u"%windir%\\x.zst";
  EXPECT_EQ(PathExpandListedFile(ok, kPathChars, ctx_), 1);
  // The name and its terminator take 6 of the 12 units, but mode 1 at level 2 puts the driver
  // folder in front, and that no longer fits.
  WCHAR small[12] = u"x.zst";
  EXPECT_EQ(PathExpandListed(small, 12, 1, ctx_), 0);  // does not fit: unchanged
  EXPECT_EQ(Narrow(small), "x.zst");
}

// Entries are numbered from 0 in the order they are appended, with the file under "QualityList<n>"
// and its title under "QualityList<n>Name". Clearing the count first makes the first append entry
// 0. An empty title is stored as "NoName".
TEST_F(DefaultFilesTest, QualityListEntries) {
  const WCHAR* ini = PathGetPrinterIni(ctx_);
  ASSERT_EQ(QualityClearCount(ctx_), 1);
  ASSERT_EQ(QualityAppendEntry(ctx_, u"C:\\files\\q1.zst", u"Fine"), 1);
  ASSERT_EQ(QualityAppendEntry(ctx_, u"C:\\files\\q2.zst", u""), 1);
  const WCHAR* section = PrnGetName(ctx_);
  EXPECT_EQ(IniGetInt(section, u"QualityCount", 0, ini), 2u);
  WCHAR text[kPathChars] = {};
  IniGetString(section, u"QualityList1", u"", text, kPathChars, ini);
  EXPECT_EQ(Narrow(text), "C:\\files\\q2.zst");
  IniGetString(section, u"QualityList1Name", u"", text, kPathChars, ini);
  EXPECT_EQ(Narrow(text), "NoName");
  IniGetString(section, u"QualityList0Name", u"", text, kPathChars, ini);
  EXPECT_EQ(Narrow(text), "Fine");
}

// The file takes the base's install sections, settings (from the base's
// language section into the file's printer section) and "Readonly" key;
// the context's settings are the same afterwards, their font tables alive.
TEST_F(DefaultFilesTest, CopyFromBase) {
  const std::string language = Narrow(IniGetLanguageCode(ctx_));
  const std::string section = Narrow(PrnGetName(ctx_));
  const WCHAR base[] = u"C:\\files\\q.zsq";
  Write(base, "[condition]\r\nConditionOption0_0=Opt_LCT1\r\n[" + language +
                  "]\r\nZstVersion=322\r\ndmCopies=4\r\nReadonly=1\r\n");
  // The target starts with a [disable] section the base lacks and with another dmCopies. The
  // section must vanish, since install sections are replaced and not merged, and dmCopies must go
  // from 2 to the base's 4.
  Write(kFile, "[disable]\r\nX=1\r\n[" + section + "]\r\ndmCopies=2\r\n");
  // The context's table of the model's device fonts: the settings still
  // name it afterwards, so it must be alive and as it was (the undo level's
  // copy is what goes).
  const DWORD fonts = static_cast<DWORD>(ItemGetById(ctx_, ItemId::zdmDeviceFont));
  const LONG fontCount = static_cast<LONG>(ItemGetById(ctx_, ItemId::zdmDeviceFontNum));
  // Entry 1 is written just below, so the table must have at least two entries. The 77 is a
  // marker: a table that was freed and built anew would not carry it.
  ASSERT_GT(FontTableEntries(fonts, fontCount, sizeof(FontListEntry)), 1);
  static_cast<FontListEntry*>(HandleTableGet(fonts))[1].fontId = 77;
  // The snapshot covers the settings buffer, which holds the font table's handle but not its
  // entries. Equal bytes therefore do not prove the table survived, and it is checked separately
  // after the copy.
  const std::vector<BYTE> before(ctx_->settings, ctx_->settings + kDmSettingsBufferSize);
  EXPECT_EQ(SettingsFileCopyFromBase(kFile, base, 0, ctx_), 1);
  EXPECT_EQ(std::vector<BYTE>(ctx_->settings, ctx_->settings + kDmSettingsBufferSize), before);
  ASSERT_EQ(FontTableEntries(fonts, fontCount, sizeof(FontListEntry)), fontCount);
  EXPECT_EQ(static_cast<const FontListEntry*>(HandleTableGet(fonts))[1].fontId, 77);
  const std::string text = imgtest::ReadWin(kFile);
  EXPECT_NE(text.find("ConditionOption0_0=Opt_LCT1"), std::string::npos) << text;
  EXPECT_EQ(text.find("[disable]"), std::string::npos) << text;
  EXPECT_EQ(IniGetInt(PrnGetName(ctx_), u"Readonly", 0, kFile), 1u);
  EXPECT_EQ(IniGetInt(PrnGetName(ctx_), u"dmCopies", 0, kFile), 4u);
  EXPECT_EQ(IniGetInt(PrnGetName(ctx_), u"ZstVersion", 0, kFile), 322u);
  EXPECT_EQ(SettingsFileCopyFromBase(kFile, u"C:\\files\\missing.zsq", 0, ctx_), 0);
}

// After a sync, "LockDefaultData" and the default section hold the same
// settings, and the live settings are as they were.
TEST_F(DefaultFilesTest, SyncMakesBothLockedDefaultCopiesEqual) {
  BYTE* lockDefault = ctx_->work->lockDefault;
  ASSERT_NE(lockDefault, nullptr);
  // The administrator's locked defaults, so far in printer data only.
  std::memcpy(lockDefault, ctx_->settings, kDmSettingsBufferSize);
  // Only the locked copy gets 3 copies, so reading 3 from the default section later shows that the
  // section was filled from it. The same item record serves for either buffer.
  ItemWriteIn(lockDefault, ItemFindById(ctx_, ItemId::dmCopies), 3);
  ASSERT_EQ(PrnSaveLockDefaultData(printer_, ctx_), 1);
  // Taken after the save and right before the sync, so a difference found below can only come from
  // the sync.
  const std::vector<BYTE> live(ctx_->settings, ctx_->settings + kDmSettingsBufferSize);
  StoreSyncLockedDefaults(ctx_);
  EXPECT_EQ(std::vector<BYTE>(ctx_->settings, ctx_->settings + kDmSettingsBufferSize), live);

  std::vector<BYTE> stored(kDmSettingsBufferSize, 0);
  DWORD type = 0, got = 0;
  ASSERT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"LockDefaultData"), &type, stored.data(),
                            kDmSettingsBufferSize, &got),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(stored, std::vector<BYTE>(lockDefault, lockDefault + kDmSettingsBufferSize));

  // The default section read back gives the locked defaults' items.
  ASSERT_EQ(StoreLoadDefaultSection(ctx_), 1);
  // Loading the default section overwrites the live settings, so their comparison with the
  // snapshot had to come before it.
  EXPECT_EQ(Get(ItemId::dmCopies), 3);
  int compared = 0;
  // Walks records by position, which is not the item's id; the exclusions below go by id. The
  // bound on the count keeps the walk inside a shorter record table.
  for (int pos = 5; pos <= 1248 && pos < ctx_->items->count; ++pos) {
    ItemRecord* rec = &ctx_->items->records[pos];
    const WORD id = rec->id;
    const unsigned type2 = ItemDescType(rec->desc);
    // Bit items are kept whatever their type number. Other types from kAnsi up are left out, as
    // the comparison below is between single values, and so are items without a name, which have
    // no key to be stored under.
    if ((!ItemIsBitType(type2) && type2 >= ItemValueType::kAnsi) || ItemGetName(ctx_, id) == nullptr)
      continue;
    if ((id >= 697 && id <= 914) || (id >= 1113 && id <= 1116) || (id >= 1201 && id <= 1216) ||
        id == 207 || id == 208 || (id >= 608 && id <= 610) || (id >= 681 && id <= 683) ||
        id == 562 || id == 563 || (id >= 1022 && id <= 1032) || id == ItemId::zdmPresetNo)
      continue;
    ++compared;
    // Reads one record from two buffers: the live settings, just filled from the default section,
    // and the locked defaults.
    EXPECT_EQ(ItemRead(ctx_, rec), ItemReadIn(lockDefault, rec)) << Narrow(ItemGetName(ctx_, id));
  }
  // Keeps the loop from passing emptily: if the filters came to skip nearly everything, the
  // comparisons would succeed without having tested much.
  EXPECT_GT(compared, 300);
}

}  // namespace
