// Scenario export: the time code of the 372-day calendar and its base-36
// form, the code steps with their carry, a whole export of a printer of the
// built-in model with eleven presets and two quality sets (companion digits
// 0-9 and A, the next code for quality sets, the list file), its deletion,
// and list files edited to name folders outside the export folders.
#include "storage/scenario_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/plat.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/settings_files.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"
#include "support/context_fixture.h"
#include "support/test_printer.h"
#include "support/win_files.h"
#include "win/files.h"
#include "win/profile.h"

namespace {

using imgtest::Exists;
using imgtest::ReadWin;
using imgtest::WriteWin;

// Checks scenario export from both ends: the arithmetic behind export names on its own, then whole
// exports and deletions on disk. The fixture pins the clock, so every folder and file name can be
// spelled out in advance. An export test first makes the folder and gets the scenario path, then
// saves settings to that path, and only then exports the lists into it. Deletion runs the other
// way, from the saved file to the list beside it and on to the scenario folder named there.
// Because that list is an editable file, the last test feeds it hostile paths and checks that
// files elsewhere survive.
std::string Narrow(const std::u16string& w) { return std::string(w.begin(), w.end()); }

// Each month counts as 31 days and each year as 12 such months, so codes rise with the date
// without any leap-year rule. For the first row, 43 years * 372 + 3 months * 31 + 1 day = 16090
// days; times 86400, plus 37230 seconds for 10:20:30, gives 1390213230.
TEST(ScenarioCodeTest, TimeCodeCountsA372DayCalendar) {
  struct Row {
    // SYSTEMTIME puts the day of the week third, before the day of the month, so {2013, 4, 2, 2,
    // ...} is 2 April. The rows with 0 there show that the weekday does not enter the code.
    SYSTEMTIME time;
    DWORD code;
    // Null skips the text check for that row.
    const char16_t* text;
  };
  const Row rows[] = {
      {{2013, 4, 2, 2, 10, 20, 30, 0}, 1390213230u, u"MZP3E6"},
      {{1970, 1, 4, 1, 0, 0, 0, 0}, 0u, u"000000"},
      {{1970, 1, 4, 1, 0, 0, 35, 0}, 35u, u"00000Z"},
      {{1970, 2, 0, 1, 0, 1, 0, 0}, 31u * 86400u + 60u, u"01LEPO"},
      // Past 2106 of this calendar the count wraps in 32 bits.
      {{2107, 12, 0, 31, 23, 59, 59, 0}, static_cast<DWORD>(((137ull * 372 + 11 * 31 + 30) * 86400 + 86399) & 0xFFFFFFFFu),
       nullptr},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(InstTimeCode(&r.time), r.code) << r.time.wYear;
    if (r.text) {
      WCHAR text[kExportCodeChars + 1];
      InstFormatBase36(r.code, text);
      EXPECT_EQ(std::u16string(text), r.text);
    }
  }
}

TEST(ScenarioCodeTest, NextCodeCarriesAndPreviousBorrows) {
  // A digit runs 0-9 and then A-Z, so 9 steps to A without a carry while Z returns to 0 and
  // carries left: 0AZZZZ becomes 0B0000. The last pair wraps round, keeping the code at six
  // characters.
  const std::pair<const char16_t*, const char16_t*> steps[] = {
      {u"MZP3E6", u"MZP3E7"}, {u"000009", u"00000A"}, {u"00000Z", u"000010"},
      {u"0AZZZZ", u"0B0000"}, {u"ZZZZZZ", u"000000"},
  };
  for (const auto& [from, to] : steps) {
    std::u16string code(from);
    // Both steps edit the buffer in place. The backward step starts from the result of the forward
    // one, so each pair is tested in both directions.
    InstNextExportCode(code.data());
    EXPECT_EQ(code, to) << Narrow(from);
    InstPrevExportCode(code.data());
    EXPECT_EQ(code, from) << Narrow(to);
  }
}

// Adds to the base fixture a machine data folder, a folder for the user's files and a fixed local
// time.
class ScenarioExportTest : public ModelPrinterTest {
 protected:
  ScenarioExportTest() : ModelPrinterTest(u"ScnA") {}
  void SetUp() override {
    ModelPrinterTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be tested
    // here before printer_ is used.
    if (HasFatalFailure()) return;
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
    CreateDirectoryW(u"C:\\files", nullptr);
    WCHAR buf[kPathChars] = {};
    ASSERT_GT(DirGetMachineData(ctx_, buf, kPathChars), 0u);
    machine_ = buf;
    ini_ = PathGetPrinterIni(ctx_);
    section_ = PrnGetName(ctx_);
    language_ = IniGetLanguageCode(ctx_);
    ASSERT_FALSE(language_.empty());
    // This time yields both parts of the export names: 20130402102030 starts the folder name, and
    // its code MZP3E6 goes into the file names.
    const SYSTEMTIME at{2013, 4, 2, 2, 10, 20, 30, 0};
    PlatSetLocalTime(&at);
  }
  void TearDown() override {
    PlatSetLocalTime(nullptr);
    ModelPrinterTest::TearDown();
  }

  // A failed ASSERT leaves only this helper; the calling test runs on with the failure recorded.
  void Key(const std::u16string& key, const std::u16string& value) {
    ASSERT_TRUE(IniWriteString(section_.c_str(), key.c_str(), value.c_str(), ini_.c_str()));
  }
  std::u16string Read(const std::u16string& file, const std::u16string& section, const std::u16string& key) {
    WCHAR buf[kNameChars] = {};
    GetPrivateProfileStringW(section.c_str(), key.c_str(), u"<none>", buf, kNameChars, file.c_str());
    return buf;
  }

  // Eleven presets and two quality sets in the printer's INI, each with a
  // small settings file, and the ten free sizes saved.
  void FillLists() {
    Key(u"Count", u"11");
    // Eleven is the smallest count that goes past the decimal digits: index 10 has the letter k
    // and ends up in the companion whose name ends in A.
    for (int i = 0; i < 11; ++i) {
      const std::u16string n = std::u16string(1, static_cast<char16_t>(u'a' + i));
      const std::u16string file = u"C:\\files\\preset_" + n + u".zst";
      // The marker is written under the printer's name but later read under the language code,
      // which proves that the export renames the section.
      ASSERT_TRUE(IniWriteString(section_.c_str(), u"Marker", n.c_str(), file.c_str()));
      Key(u"PresetList" + Wide(i), file);
      Key(u"PresetList" + Wide(i) + u"Name", u"Preset " + n);
      Key(u"PresetList" + Wide(i) + u"Comment", u"Comment " + n);
    }
    // Only the first preset has conditions, so they are expected in companion 0.
    ASSERT_TRUE(IniWriteString(u"condition", u"c1", u"x", u"C:\\files\\preset_a.zst"));
    Key(u"QualityCount", u"2");
    for (int i = 0; i < 2; ++i) {
      const std::u16string file = u"C:\\files\\quality_" + Wide(i) + u".zst";
      ASSERT_TRUE(IniWriteString(section_.c_str(), u"Q", Wide(i).c_str(), file.c_str()));
      Key(u"QualityList" + Wide(i), file);
      Key(u"QualityList" + Wide(i) + u"Name", u"Quality " + Wide(i));
    }
    for (int n = 0; n < ListGetFreeSizeSlots(); ++n) ASSERT_EQ(ListSaveFreeSize(ctx_, n), 1);
  }
  static std::u16string Wide(int n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
  }

  // Set once in SetUp: the machine data folder, the printer's INI file, the printer's section in
  // it, and the language code that names the section in exported files.
  std::u16string machine_, ini_, section_, language_;
};

TEST_F(ScenarioExportTest, ExportWritesScenarioCompanionsAndList) {
  FillLists();
  const std::u16string saved = u"C:\\files\\office.zst";
  WCHAR scenario[kPathChars] = {};
  ASSERT_TRUE(InstMakeExportFolder(saved.c_str(), scenario, ctx_));
  const std::u16string folder = machine_ + u"\\zema\\20130402102030office";
  // The name is Z, the six-character code and a closing digit, here 1 for the scenario itself.
  // Preset 1 shares that stem and differs only in its extension.
  ASSERT_EQ(std::u16string(scenario), folder + u"\\ZMZP3E61.zsb");
  ASSERT_EQ(StoreSaveSettingsFile(printer_, saved.c_str(), 0, ctx_), 1);
  StoreSaveSettingsFile(printer_, scenario, SettingsFileFlag::kSaveToLanguage, ctx_);
  const std::u16string before = Read(scenario, language_, u"ZstVersion");
  ASSERT_TRUE(InstExportScenario(saved.c_str(), scenario, ctx_));

  // The language section keeps the saved settings and gains the lists.
  EXPECT_EQ(Read(scenario, language_, u"ZstVersion"), before);
  EXPECT_EQ(Read(scenario, language_, u"NumDeficonfiles"), u"11");
  // List keys count from 1 but companion digits from 0, so Deficonfiles1 names the file ending in
  // 0 and Deficonfiles11 the one ending in A.
  EXPECT_EQ(Read(scenario, language_, u"Deficonfiles1"), u"%sysdir%ZMZP3E60.zsd");
  EXPECT_EQ(Read(scenario, language_, u"Deficonfiles10"), u"%sysdir%ZMZP3E69.zsd");
  EXPECT_EQ(Read(scenario, language_, u"Deficonfiles11"), u"%sysdir%ZMZP3E6A.zsd");
  EXPECT_EQ(Read(scenario, language_, u"NumDefqualityfiles"), u"2");
  EXPECT_EQ(Read(scenario, language_, u"Defqualityfiles2"), u"%sysdir%ZMZP3E71.zsq");
  EXPECT_EQ(Read(scenario, language_, u"FreeSizeCount"), u"10");
  EXPECT_EQ(Read(scenario, language_, u"StampCount"), u"0");
  // The work section must not remain in the finished scenario.
  EXPECT_EQ(Read(scenario, u"ZEMAScenarioWork", u"ZstVersion"), u"<none>");
  WCHAR freeSize[kListKeyChars];
  // Index 9 is the last of the ten free sizes; a non-zero length shows that its section was
  // written with content.
  ListFormatFreeSizeSection(freeSize, 9, language_.c_str());
  WCHAR lines[512] = {};
  EXPECT_GT(GetPrivateProfileSectionW(freeSize, lines, 512, scenario), 0u);
  EXPECT_EQ(Read(scenario, u"ScenarioInstallData", u"DriverType"), u"ZEMA");
  EXPECT_EQ(Read(scenario, u"ScenarioInstallData", u"DefaultZstName"), saved);
  EXPECT_EQ(Read(saved, u"ScenarioInstallData", u"ZstFileOSVersion"), u"1");

  // Companions: the preset's own section with its name and comment, its
  // conditions; the quality sets under the next code.
  const std::u16string presetA = folder + u"\\ZMZP3E6A.zsd";
  EXPECT_EQ(Read(presetA, language_, u"Marker"), u"k");
  EXPECT_EQ(Read(presetA, language_, u"setname"), u"Preset k");
  EXPECT_EQ(Read(presetA, language_, u"setcomment"), u"Comment k");
  EXPECT_EQ(Read(folder + u"\\ZMZP3E60.zsd", u"condition", u"c1"), u"x");
  EXPECT_EQ(Read(folder + u"\\ZMZP3E71.zsq", language_, u"qualityname"), u"Quality 1");
  EXPECT_EQ(Read(folder + u"\\ZMZP3E71.zsq", u"ScenarioInstallData", u"DriverType"), u"ZEMA");
  EXPECT_FALSE(Exists((folder + u"\\ZMZP3E72.zsq").c_str()));

  // The list lies beside the saved file under the same base name, which is how deletion finds it
  // from the saved path alone.
  const std::u16string list = u"C:\\files\\office.lst";
  EXPECT_EQ(Read(list, u"ScenarioInstallData", u"NORVAZEMADriverFileList"), u"1");
  EXPECT_EQ(Read(list, u"ScenarioInstallData", u"DefaultZst"), scenario);
  EXPECT_EQ(Read(list, u"ScenarioInstallData", u"OtherFiles11"), presetA);
  // Presets take OtherFiles1 to 11 and quality sets follow as 12 and 13, so 14 must be absent.
  EXPECT_EQ(Read(list, u"ScenarioInstallData", u"OtherFiles13"), folder + u"\\ZMZP3E71.zsq");
  EXPECT_EQ(Read(list, u"ScenarioInstallData", u"OtherFiles14"), u"<none>");

  // Deleting the saved file's scenario removes the folder and the list.
  ASSERT_TRUE(InstDeleteExportFiles(saved.c_str(), ctx_));
  EXPECT_FALSE(Exists(folder.c_str()));
  EXPECT_FALSE(Exists(list.c_str()));
  EXPECT_TRUE(Exists(saved.c_str()));
  // Without a list file there is nothing to delete.
  EXPECT_FALSE(InstDeleteExportFiles(saved.c_str(), ctx_));
}

TEST_F(ScenarioExportTest, ExportFolderLeavesRoomForTheFileName) {
  const std::u16string saved = u"C:\\files\\" + std::u16string(200, u'n') + u".zst";
  WCHAR scenario[kPathChars] = {};
  ASSERT_TRUE(InstMakeExportFolder(saved.c_str(), scenario, ctx_));
  const std::u16string path(scenario);
  const size_t folder = path.rfind(u'\\');
  // The index of the last backslash equals the folder's length. What remains of kPathChars is 34
  // characters, that is 33 plus the terminator, while the backslash and name used here need 13.
  EXPECT_EQ(folder + 34, static_cast<size_t>(kPathChars));
  EXPECT_EQ(path.substr(folder), u"\\ZMZP3E61.zsb");
  EXPECT_TRUE(Exists(path.substr(0, folder).c_str()));
  // Takes the scenario path, not the folder, and succeeds even though no scenario file was ever
  // written there.
  EXPECT_TRUE(InstRemoveExportFolder(scenario, ctx_));
  EXPECT_FALSE(Exists(path.substr(0, folder).c_str()));
}

TEST_F(ScenarioExportTest, EditedListCannotDeleteOutsideExportFolders) {
  CreateDirectoryW(u"C:\\victim", nullptr);
  ASSERT_TRUE(WriteWin(u"C:\\victim\\a.txt", "keep"));
  // The export root may already exist, which is as good as creating it.
  ASSERT_TRUE(CreateDirectoryW((machine_ + u"\\zema").c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  const std::u16string rootFile = machine_ + u"\\zema\\root.zsb";
  ASSERT_TRUE(WriteWin(rootFile.c_str(), "keep"));
  const std::u16string deep = machine_ + u"\\zema\\one\\two";
  CreateDirectoryW((machine_ + u"\\zema\\one").c_str(), nullptr);
  CreateDirectoryW(deep.c_str(), nullptr);
  ASSERT_TRUE(WriteWin((deep + u"\\d.zsb").c_str(), "keep"));
  // The second entry begins like a valid export path, but its three parent steps leave x, zema and
  // then the machine folder. The third spells the root in capitals, so a case-sensitive comparison
  // would not recognise it.
  const std::u16string named[] = {
      u"C:\\victim\\a.txt",                                  // another folder
      machine_ + u"\\zema\\x\\..\\..\\..\\victim\\a.txt",  // climbs out
      machine_ + u"\\ZEMA\\root.zsb",                        // the export root itself
      deep + u"\\d.zsb",                                    // below an export folder
      machine_ + u"\\zema\\",                                // no file
      u"victim\\a.txt",                                      // relative
  };
  const std::u16string list = u"C:\\files\\edited.lst";
  for (const std::u16string& n : named) {
    SCOPED_TRACE(Narrow(n));
    ASSERT_TRUE(IniWriteString(u"ScenarioInstallData", u"DefaultZst", n.c_str(), list.c_str()));
    // Cleared so that the error code checked below can only come from this deletion.
    SetLastError(0);
    EXPECT_FALSE(InstDeleteExportFiles(u"C:\\files\\edited.zst", ctx_));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadWin(u"C:\\victim\\a.txt"), "keep");
    EXPECT_EQ(ReadWin(rootFile.c_str()), "keep");
    EXPECT_EQ(ReadWin((deep + u"\\d.zsb").c_str()), "keep");
    EXPECT_TRUE(Exists(list.c_str()));  // the list stays with its owner
    // The folder removal must refuse the same paths when called directly, not just through a list.
    EXPECT_FALSE(InstRemoveExportFolder(n.c_str(), ctx_));
  }
  // Any bytes as a list: nothing outside is touched either.
  std::string junk;
  // As 37 is odd, the low byte runs through all 256 values before repeating (11, 48, 85, ...), so
  // 600 bytes include zeros and line breaks, and are the same on every run.
  for (int i = 0; i < 600; ++i) junk.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
  ASSERT_TRUE(WriteWin(list.c_str(), "[ScenarioInstallData]\r\nDefaultZst=" + junk + "\r\n"));
  // The result is left unchecked, since only the files outside matter here.
  InstDeleteExportFiles(u"C:\\files\\edited.zst", ctx_);
  EXPECT_EQ(ReadWin(u"C:\\victim\\a.txt"), "keep");
  EXPECT_EQ(ReadWin(rootFile.c_str()), "keep");
  // A list that names no scenario is just removed.
  ASSERT_TRUE(WriteWin(list.c_str(), "[ScenarioInstallData]\r\nNORVAZEMADriverFileList=1\r\n"));
  EXPECT_TRUE(InstDeleteExportFiles(u"C:\\files\\edited.zst", ctx_));
  EXPECT_FALSE(Exists(list.c_str()));
}

}  // namespace
