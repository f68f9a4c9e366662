// Default presets and quality sets on a printer of the built-in model: the
// install flags against the resulting list and client copies, the sixteen
// entry cap, the quality list, the refresh against the defaults (what it
// keeps and drops, once per printer), which preset files count as
// acceptable, a settings file's free sizes and stamps applied to the
// printer, and the default list sections copied into the listed files.
#include "storage/default_presets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datafile/image_cache.h"
#include "rules/datafile_steps.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "storage/data_dirs.h"
#include "storage/default_files.h"
#include "storage/prn_names.h"
#include "storage/settings_files.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"
#include "storage/altered_model.h"
#include "support/context_fixture.h"
#include "support/test_printer.h"
#include "support/win_files.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/profile.h"
#include "win/wcrt.h"
#include "win/winspool.h"

namespace {

using namespace DefaultInstallFlag;
using Bytes = std::vector<BYTE>;

std::string Narrow(const WCHAR* w) {
  std::string s;
  for (; w && *w; ++w) s.push_back(static_cast<char>(*w));
  return s;
}
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

const WCHAR kListFile[] = u"C:\\files\\defaults.zst";

class DefaultPresetTest : public ModelPrinterTest {
 protected:
  DefaultPresetTest() : ModelPrinterTest(u"DefPresets") {}
  void SetUp() override {
    ModelPrinterTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
    CreateDirectoryW(u"C:\\files", nullptr);
    ini_ = Wide(Narrow(PathGetPrinterIni(ctx_)));
    lang_ = Narrow(IniGetLanguageCode(ctx_));
    printer_name_ = Narrow(PrnGetName(ctx_));
    ASSERT_FALSE(ini_.empty());
    // Opt_LCT1 holds, Opt_HDD does not.
    ItemSetById(ctx_, ItemId::zdmOutputOptionType15Bin, 0);
    ItemSetById(ctx_, ItemId::zdmOutputOptionTypeHDD, 1);
  }

  void Write(const std::u16string& path, const std::string& text) {
    ASSERT_TRUE(imgtest::WriteWin(path.c_str(), text));
  }
  std::u16string Listed(int u) { return u"C:\\files\\def" + Wide(std::to_string(u)) + u".zst"; }
  std::u16string Client(int u) {
    WCHAR out[kPathChars] = {};
    PathClientSettingsFile(out, Listed(u).c_str(), kPathChars, ctx_);
    return out;
  }
  // A default preset file: its language section with name and settings,
  // and optional extra sections.
  void WriteDefault(int u, const std::string& extra = "") {
    Write(Listed(u), "[" + lang_ + "]\r\nsetname=Default " + std::to_string(u) +
                         "\r\nsetcomment=c\r\nZstVersion=322\r\ndmCopies=" + std::to_string(u) +
                         "\r\n" + extra);
  }
  // The list file naming files 1..n.
  void WriteList(int n, const std::string& extra = "") {
    std::string text = "[" + lang_ + "]\r\nNumDeficonfiles=" + std::to_string(n) + "\r\n";
    for (int u = 1; u <= n; ++u)
      text += "Deficonfiles" + std::to_string(u) + "=" + Narrow(Listed(u).c_str()) + "\r\n";
    Write(kListFile, text + extra);
  }
  // The preset list as "name|name|...".
  std::string Names() {
    std::string out;
    for (int n = 0; n < PresetGetCount(ctx_); ++n) {
      WCHAR key[kListKeyChars], buf[600] = {};
      PresetFormatKey(key, n, 1);
      IniGetString(PrnGetName(ctx_), key, u"", buf, 600, ini_.c_str());
      out += (out.empty() ? "" : "|") + Narrow(buf);
    }
    return out;
  }
  std::string File(int n) {
    WCHAR key[kListKeyChars], buf[300] = {};
    PresetFormatKey(key, n, 0);
    IniGetString(PrnGetName(ctx_), key, u"", buf, 300, ini_.c_str());
    return Narrow(buf);
  }
  void StartList() {
    PresetClearCount(ctx_);
    ASSERT_EQ(PresetAppendToList(ctx_, u"C:\\files\\mine.zst", u"Mine", u""), 1);
  }
  Bytes Settings() { return Bytes(ctx_->settings, ctx_->settings + kDmSettingsBufferSize); }

  std::u16string ini_;
  std::string lang_, printer_name_;
};

// Four defaults: 1 and 4 plain, 2 disabled for this driver, 3 under a
// condition that does not hold.
TEST_F(DefaultPresetTest, InstallFlagTable) {
  const std::string driver = Narrow(PrnGetDriverName(ctx_));
  WriteDefault(1);
  WriteDefault(2, "[disable]\r\n" + driver + "=1\r\n");
  WriteDefault(3, "[condition]\r\nConditionOption0_0=Opt_HDD\r\n");
  WriteDefault(4);
  WriteList(4);
  PresetListEntry old[1] = {};
  WStrCopy(old[0].file, kPathChars, Client(4).c_str());
  const struct {
    DWORD flags;
    bool withOld;
    const char* list;
    const char* done;  // DrvInstPresetDone afterwards
  } cases[] = {
      // Without the checks only the disabled file stays out; the list is
      // cleared first unless kept.
      {kAddToList, false, "Default 1|Default 3|Default 4", ""},
      {kAddToList | kKeepList, false, "Mine|Default 1|Default 3|Default 4", ""},
      // With the checks and without the administrator flag, only a kept
      // list takes files, never the first listed one nor one already there.
      {kAddToList | kChecked, false, "", ""},
      {kAddToList | kChecked | kKeepList, false, "Mine|Default 4", ""},
      {kAddToList | kChecked | kKeepList, true, "Mine", ""},
      // The administrator install keeps the list with the checks, adds
      // without the duplicate test and marks the list file.
      {kAddToList | kChecked | kAdminInstall, false, "Mine|Default 1|Default 4", "1"},
      {kAddToList | kAdminInstall, false, "Default 1|Default 3|Default 4", "1"},
      // Without kAddToList the list stays.
      {kCopyFiles, false, "Mine", ""},
  };
  for (const auto& c : cases) {
    StartList();
    WritePrivateProfileStringW(Wide(lang_).c_str(), u"DrvInstPresetDone", nullptr, kListFile);
    EXPECT_EQ(PresetInstallDefaults(kListFile, Wide(lang_).c_str(), c.flags, ctx_, c.withOld ? 1 : 0,
                                    c.withOld ? old : nullptr),
              1)
        << std::hex << c.flags;
    EXPECT_EQ(Names(), c.list) << std::hex << c.flags;
    WCHAR done[8] = {};
    IniGetString(Wide(lang_).c_str(), u"DrvInstPresetDone", u"", done, 8, kListFile);
    EXPECT_EQ(Narrow(done), c.done) << std::hex << c.flags;
  }
  // The entries point to the client copies in the data folder.
  StartList();
  PresetInstallDefaults(kListFile, Wide(lang_).c_str(), kAddToList, ctx_, 0, nullptr);
  EXPECT_EQ(File(0), Narrow(Client(1).c_str()));
  EXPECT_NE(File(0).find(".zsr"), std::string::npos);
}

TEST_F(DefaultPresetTest, ClientCopiesFollowTheFlags) {
  for (int u = 1; u <= 2; ++u) WriteDefault(u);
  WriteList(2);
  for (int u = 1; u <= 2; ++u) DeleteFileW(Client(u).c_str());
  const std::u16string section = Wide(lang_);
  // Made from the listed file: its settings in the printer section.
  ASSERT_EQ(PresetInstallDefaults(kListFile, section.c_str(), kCopyFiles, ctx_, 0, nullptr), 1);
  for (int u = 1; u <= 2; ++u) {
    ASSERT_TRUE(imgtest::Exists(Client(u).c_str())) << u;
    EXPECT_EQ(IniGetInt(PrnGetName(ctx_), u"dmCopies", 0, Client(u).c_str()), static_cast<UINT>(u));
    EXPECT_EQ(IniGetInt(PrnGetName(ctx_), u"ZstVersion", 0, Client(u).c_str()), 322u);
  }
  // An existing copy is rebuilt, unless kKeepClientCopies.
  WritePrivateProfileStringW(PrnGetName(ctx_), u"dmCopies", u"77", Client(1).c_str());
  PresetInstallDefaults(kListFile, section.c_str(), kCopyFiles | kKeepClientCopies, ctx_, 0, nullptr);
  EXPECT_EQ(IniGetInt(PrnGetName(ctx_), u"dmCopies", 0, Client(1).c_str()), 77u);
  PresetInstallDefaults(kListFile, section.c_str(), kCopyFiles, ctx_, 0, nullptr);
  EXPECT_EQ(IniGetInt(PrnGetName(ctx_), u"dmCopies", 0, Client(1).c_str()), 1u);
  // kDeleteClientCopy removes them.
  PresetInstallDefaults(kListFile, section.c_str(), kDeleteClientCopy, ctx_, 0, nullptr);
  EXPECT_FALSE(imgtest::Exists(Client(1).c_str()));
  EXPECT_FALSE(imgtest::Exists(Client(2).c_str()));
}

// A listed file with a twin in the driver folder takes the twin's text
// when their last-write times differ, and keeps its own when they are the
// same or there is no twin; the client copy is built from what it holds.
TEST_F(DefaultPresetTest, ListedFileFollowsItsDriverFolderTwin) {
  std::u16string twin = PathGetDriverDir(ctx_);
  if (!twin.empty() && twin.back() != u'\\') twin += u'\\';
  twin += u"def1.zst";
  auto setTime = [](const std::u16string& path, DWORD low) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    FILETIME t{low, 0x01D00000};
    SetFileTime(f, nullptr, nullptr, &t);
    CloseHandle(f);
  };
  const struct {
    const char* what;
    bool twin;
    DWORD twinTime;
    UINT copies;  // of the client copy
  } cases[] = {{"another time", true, 300, 9}, {"the same time", true, 200, 1}, {"no twin", false, 0, 1}};
  WriteList(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteDefault(1);
    setTime(Listed(1), 200);
    DeleteFileW(twin.c_str());
    if (c.twin) {
      Write(twin, "[" + lang_ + "]\r\nsetname=Twin\r\nZstVersion=322\r\ndmCopies=9\r\n");
      setTime(twin, c.twinTime);
    }
    ASSERT_EQ(PresetInstallDefaults(kListFile, Wide(lang_).c_str(), kCopyFiles, ctx_, 0, nullptr), 1);
    EXPECT_EQ(IniGetInt(Wide(lang_).c_str(), u"dmCopies", 0, Listed(1).c_str()), c.copies);
    EXPECT_EQ(IniGetInt(PrnGetName(ctx_), u"dmCopies", 0, Client(1).c_str()), c.copies);
  }
  DeleteFileW(twin.c_str());
}

TEST_F(DefaultPresetTest, ListsAndCountsOfAnyShape) {
  WriteDefault(1);
  const std::u16string section = Wide(lang_);
  const struct {
    const char* what;
    std::string list;
    std::string names;
  } cases[] = {
      // kAddToList starts the list afresh even when there is no list.
      {"no count", "[" + lang_ + "]\r\nDeficonfiles1=" + Narrow(Listed(1).c_str()) + "\r\n", ""},
      {"count 0", "[" + lang_ + "]\r\nNumDeficonfiles=0\r\n", ""},
      {"missing and unexpandable values are skipped",
       "[" + lang_ + "]\r\nNumDeficonfiles=4\r\nDeficonfiles2=C:\\files\\noext\r\nDeficonfiles3=" +
           Narrow(Listed(1).c_str()) + "\r\n",
       "Default 1"},
      {"a huge count", "[" + lang_ + "]\r\nNumDeficonfiles=99999999\r\nDeficonfiles1=" +
                           Narrow(Listed(1).c_str()) + "\r\n",
       "Default 1"},
  };
  for (const auto& c : cases) {
    StartList();
    Write(kListFile, c.list);
    EXPECT_EQ(PresetInstallDefaults(kListFile, section.c_str(), kAddToList, ctx_, 0, nullptr), 1)
        << c.what;
    EXPECT_EQ(Names(), c.names) << c.what;
  }
  // A relative list file is not read, and the list stays.
  StartList();
  EXPECT_EQ(PresetInstallDefaults(u"defaults.zst", section.c_str(), kAddToList, ctx_, 0, nullptr), 1);
  EXPECT_EQ(Names(), "Mine");
}

TEST_F(DefaultPresetTest, SixteenPresetsAtMost) {
  for (int u = 1; u <= 20; ++u) WriteDefault(u);
  WriteList(20);
  PresetClearCount(ctx_);
  ASSERT_EQ(PresetInstallDefaults(kListFile, Wide(lang_).c_str(), kAddToList, ctx_, 0, nullptr), 1);
  EXPECT_EQ(PresetGetCount(ctx_), 16);
  WCHAR key[kListKeyChars], buf[64] = {};
  PresetFormatKey(key, 15, 1);
  IniGetString(PrnGetName(ctx_), key, u"", buf, 64, ini_.c_str());
  EXPECT_EQ(Narrow(buf), "Default 16");
}

TEST_F(DefaultPresetTest, QualityListIsAlwaysClearedAndTakesEveryFile) {
  const std::string driver = Narrow(PrnGetDriverName(ctx_));
  for (int u = 1; u <= 18; ++u)
    Write(Listed(u), "[" + lang_ + "]\r\nqualityname=Q" + std::to_string(u) +
                         "\r\nZstVersion=322\r\n[disable]\r\n" + driver + "=1\r\n");
  std::string text = "[" + lang_ + "]\r\nNumDefqualityfiles=18\r\n";
  for (int u = 1; u <= 18; ++u)
    text += "Defqualityfiles" + std::to_string(u) + "=" + Narrow(Listed(u).c_str()) + "\r\n";
  Write(kListFile, text);
  QualityAppendEntry(ctx_, u"C:\\files\\mine.zsq", u"Mine");
  ASSERT_EQ(QualityInstallDefaults(kListFile, Wide(lang_).c_str(),
                                   kAddToList | kKeepList | kAdminInstall, ctx_),
            1);
  EXPECT_EQ(QualityGetCount(ctx_), 18);
  WCHAR key[kListKeyChars], buf[64] = {};
  QualityFormatKey(key, 0, 1);
  IniGetString(PrnGetName(ctx_), key, u"", buf, 64, ini_.c_str());
  EXPECT_EQ(Narrow(buf), "Q1");
  EXPECT_EQ(IniGetInt(Wide(lang_).c_str(), u"DrvInstQualityDone", 0, kListFile), 1u);
}

// An install that rebuilds a list as it stood leaves the printer's INI as
// it was, not rewritten; a list that changes gets its new count; and a
// count the INI lacks stands before the entries, as a cleared list's does.
TEST_F(DefaultPresetTest, RebuiltListsWriteTheirCountOnce) {
  for (int u = 1; u <= 3; ++u) WriteDefault(u, "qualityname=Q" + std::to_string(u) + "\r\n");
  // The list file naming files 1..n as presets and as quality sets.
  auto writeLists = [this](int n) {
    std::string quality = "NumDefqualityfiles=" + std::to_string(n) + "\r\n";
    for (int u = 1; u <= n; ++u)
      quality += "Defqualityfiles" + std::to_string(u) + "=" + Narrow(Listed(u).c_str()) + "\r\n";
    WriteList(n, quality);
  };
  const struct {
    const char* what;
    const WCHAR* countKey;
    void (*format)(WCHAR*, int, int);
    int (*install)(const WCHAR*, const WCHAR*, DriverContext*);
    int (*count)(DriverContext*);
  } kinds[] = {
      {"presets", u"Count", PresetFormatKey,
       [](const WCHAR* list, const WCHAR* section, DriverContext* ctx) {
         return PresetInstallDefaults(list, section, kAddToList, ctx, 0, nullptr);
       },
       PresetGetCount},
      {"quality sets", u"QualityCount", QualityFormatKey,
       [](const WCHAR* list, const WCHAR* section, DriverContext* ctx) {
         return QualityInstallDefaults(list, section, kAddToList, ctx);
       },
       QualityGetCount},
  };
  const std::u16string section = Wide(lang_);
  const ULONGLONG kTime = 0x01D0000000000000ull;
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.what);
    writeLists(3);
    ASSERT_EQ(k.install(kListFile, section.c_str(), ctx_), 1);
    ASSERT_EQ(k.count(ctx_), 3);
    const std::string before = imgtest::ReadWin(ini_.c_str());
    ASSERT_TRUE(imgtest::SetWriteTime(ini_.c_str(), kTime));
    ASSERT_EQ(k.install(kListFile, section.c_str(), ctx_), 1);
    EXPECT_EQ(imgtest::ReadWin(ini_.c_str()), before);
    EXPECT_EQ(imgtest::WriteTime(ini_.c_str()), kTime);

    writeLists(2);
    ASSERT_EQ(k.install(kListFile, section.c_str(), ctx_), 1);
    EXPECT_EQ(k.count(ctx_), 2);

    // The list's keys gone: the count comes back before the first entry.
    WritePrivateProfileStringW(PrnGetName(ctx_), k.countKey, nullptr, ini_.c_str());
    WCHAR first[kListKeyChars];
    k.format(first, 0, 0);
    for (int n = 0; n < 3; ++n) {
      for (int part = 0; part < 3; ++part) {
        WCHAR key[kListKeyChars];
        k.format(key, n, part);
        WritePrivateProfileStringW(PrnGetName(ctx_), key, nullptr, ini_.c_str());
      }
    }
    ASSERT_EQ(k.install(kListFile, section.c_str(), ctx_), 1);
    EXPECT_EQ(k.count(ctx_), 2);
    std::vector<WCHAR> lines(65536, 0);
    const DWORD got = GetPrivateProfileSectionW(PrnGetName(ctx_), lines.data(), 65536, ini_.c_str());
    int countAt = -1, firstAt = -1, at = 0;
    for (const WCHAR* p = lines.data(); p < lines.data() + got && *p; p += WStrLen(p) + 1, ++at) {
      const std::u16string line(p);
      if (line.rfind(std::u16string(k.countKey) + u"=", 0) == 0) countAt = at;
      if (line.rfind(std::u16string(first) + u"=", 0) == 0) firstAt = at;
    }
    EXPECT_GE(countAt, 0);
    EXPECT_LT(countAt, firstAt);
  }
}

// A file counts as acceptable unless it loads and the preset control then
// shows an alert; a file whose load does not apply gives no verdict of its
// own and stays. The settings are the same afterwards either way.
TEST_F(DefaultPresetTest, AcceptableFiles) {
  const std::string header = "ZstVersion=322\r\nZstMachine=90\r\nZstLanguage=" +
                             std::to_string(static_cast<long>(ItemGetById(ctx_, ItemId::zdmLanguageID))) +
                             "\r\n";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"loads", "[" + printer_name_ + "]\r\n" + header + "dmCopies=5\r\n"},
      {"rejected header", "[" + printer_name_ + "]\r\nZstVersion=222\r\ndmCopies=5\r\n"},
      {"no section", "[other]\r\n" + header},
  };
  const std::u16string file = u"C:\\files\\user.zst";
  for (const auto& c : cases) {
    Write(file, c.text);
    const Bytes before = Settings();
    EXPECT_EQ(PresetIsFileAcceptable(file.c_str(), ctx_), 1) << c.what;
    EXPECT_EQ(Settings(), before) << c.what;
  }
  const Bytes before = Settings();
  EXPECT_EQ(PresetIsFileAcceptable(u"C:\\no\\such\\folder\\x.zst", ctx_), 1);
  EXPECT_EQ(Settings(), before);
}

// Which way a load's status decides: only a file that loaded is judged by
// the preset control's alert. The model's preset control has no alert, so
// the case runs on a copy of the model whose preset control takes the N-up
// scale alert (N-up on with a percent scale).
TEST_F(DefaultPresetTest, OnlyAFileThatLoadsIsJudgedByTheAlert) {
  HANDLE printer = storagetest::AddAlteredModelPrinter(
      u"AlertPresets", u"TERVOX ALERT ZEMA", u"ZEMAALERT.ZPD",
      {{"ZPD_zdmPresetNo NULL PropertyLimited NULL NULL",
        "ZPD_zdmPresetNo NULL PropertyLimited NULL ScaleAlert"}});
  ASSERT_NE(printer, nullptr);
  ASSERT_EQ(DirCreateMachineDataFor(printer), 1);
  DriverContext* ctx = zematest::NewContext(0, printer, printer);
  ASSERT_NE(ctx, nullptr);
  const std::string section = Narrow(PrnGetName(ctx));
  const std::string header = "ZstVersion=322\r\nZstMachine=90\r\nZstLanguage=" +
                             std::to_string(static_cast<long>(ItemGetById(ctx, ItemId::zdmLanguageID))) +
                             "\r\n";
  const std::string percent = "2";  // ZDMSCALE_PERCENT
  const std::string alerting = "zdmFuncSelectNup=1\r\nzdmScaleType=" + percent + "\r\n";
  const struct {
    const char* what;
    std::string text;
    bool contextAlerts;  // the context itself shows the alert before the load
    int acceptable;
  } cases[] = {
      {"loads and alerts", "[" + section + "]\r\n" + header + alerting, false, 0},
      {"loads without an alert", "[" + section + "]\r\n" + header + "zdmFuncSelectNup=0\r\n", true, 1},
      // Rejected (status 1): the context's own alert does not count.
      {"rejected header", "[" + section + "]\r\nZstVersion=222\r\n" + alerting, true, 1},
      // Unreadable (status 2) likewise.
      {"unreadable", "", true, 1},
  };
  const std::u16string file = u"C:\\files\\alert.zst";
  for (const auto& c : cases) {
    ItemSetById(ctx, ItemId::zdmFuncSelectNup, c.contextAlerts ? 1 : 0);
    ItemSetById(ctx, ItemId::zdmScaleType, c.contextAlerts ? std::stol(percent) : 0);
    const Bytes before(ctx->settings, ctx->settings + kDmSettingsBufferSize);
    const std::u16string path = c.text.empty() ? u"C:\\no\\such\\folder\\x.zst" : file;
    if (!c.text.empty()) Write(file, c.text);
    EXPECT_EQ(PresetIsFileAcceptable(path.c_str(), ctx), c.acceptable) << c.what;
    EXPECT_EQ(Bytes(ctx->settings, ctx->settings + kDmSettingsBufferSize), before) << c.what;
  }
  zematest::DestroyContext(ctx);
  CloseTestPrinter(printer);
}

// The refresh keeps the user's own presets and the defaults whose condition
// holds, drops a default whose condition no longer holds, and adds defaults
// not yet listed (never the first listed one again).
TEST_F(DefaultPresetTest, RefreshKeepsUserPresetsAndDropsFailedDefaults) {
  WriteDefault(1);
  WriteDefault(2);
  WriteDefault(3, "[condition]\r\nConditionOption0_0=Opt_LCT1\r\n");
  WriteDefault(4);
  WriteList(3);
  WritePrivateProfileStringW(PrnGetName(ctx_), u"DefaultZst", kListFile, ini_.c_str());
  PresetClearCount(ctx_);
  ASSERT_EQ(PresetInstallDefaults(kListFile, Wide(lang_).c_str(), kAddToList | kCopyFiles, ctx_, 0,
                                  nullptr),
            1);
  WCHAR user[kPathChars] = {};
  ASSERT_EQ(PresetMakeUserFileName(ctx_, user), 1);
  ASSERT_EQ(StoreSaveSettingsFile(printer_, user, 0, ctx_), 1);
  PresetAppendToList(ctx_, user, u"Mine", u"");
  PresetAppendToList(ctx_, u"C:\\files\\noext", u"Bare", u"");
  ASSERT_EQ(Names(), "Default 1|Default 2|Default 3|Mine|Bare");

  // Default 3's condition no longer holds; default 4 is new in the list.
  ItemSetById(ctx_, ItemId::zdmOutputOptionType15Bin, 1);
  WriteList(4);
  // Asked and cancelled (the non-window answer): nothing changes.
  EXPECT_EQ(PresetRefreshFromDefaults(ctx_, 1), 0);
  EXPECT_EQ(Names(), "Default 1|Default 2|Default 3|Mine|Bare");
  const Bytes before = Settings();
  EXPECT_EQ(PresetRefreshFromDefaults(ctx_, 0), 1);
  EXPECT_EQ(Names(), "Default 1|Default 2|Mine|Bare|Default 4");
  EXPECT_EQ(Settings(), before);

  // A list file whose entry is missing leaves the list as it is.
  Write(kListFile, "[" + lang_ + "]\r\nNumDeficonfiles=2\r\nDeficonfiles1=" +
                       Narrow(Listed(1).c_str()) + "\r\n");
  EXPECT_EQ(PresetRefreshFromDefaults(ctx_, 0), 0);
  EXPECT_EQ(Names(), "Default 1|Default 2|Mine|Bare|Default 4");
  DeleteFileW(kListFile);
  EXPECT_EQ(PresetRefreshFromDefaults(ctx_, 0), 0);
}

// Once per printer: "PresetRefresh" in the INI and printer data after a
// refresh; set, nothing happens.
TEST_F(DefaultPresetTest, RefreshRunsOncePerPrinter) {
  WriteDefault(1);
  WriteDefault(2);
  WriteList(2);
  WritePrivateProfileStringW(PrnGetName(ctx_), u"DefaultZst", kListFile, ini_.c_str());
  const struct {
    const char* what;
    int mode;
    const char* pack;
    bool refreshed;
  } cases[] = {
      {"forced", 1, nullptr, true},
      {"silent", 2, nullptr, true},
      {"silent after a pack install", 2, "1", false},
      // From the sheets the question page would have to end with OK.
      {"from the sheets", 0, nullptr, false},
      {"from the sheets after a pack install", 0, "1", true},
  };
  for (const auto& c : cases) {
    StartList();
    WritePrivateProfileStringW(PrnGetName(ctx_), u"PresetRefresh", nullptr, ini_.c_str());
    WritePrivateProfileStringW(PrnGetName(ctx_), u"PackInstallDone",
                               c.pack ? Wide(c.pack).c_str() : nullptr, ini_.c_str());
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"PresetRefresh"));
    EXPECT_EQ(PresetRefreshIfNeeded(ctx_, c.mode), 1) << c.what;
    EXPECT_EQ(Names(), c.refreshed ? "Mine|Default 2" : "Mine") << c.what;
    EXPECT_EQ(IniGetInt(PrnGetName(ctx_), u"PresetRefresh", 0, ini_.c_str()), c.refreshed ? 1u : 0u)
        << c.what;
    DWORD value = 0, type = 0, size = 0;
    const DWORD rc = GetPrinterDataW(printer_, const_cast<LPWSTR>(u"PresetRefresh"), &type,
                                     reinterpret_cast<LPBYTE>(&value), sizeof value, &size);
    EXPECT_EQ(rc == ERROR_SUCCESS && value == 1 && size == 4, c.refreshed) << c.what;
  }
  // Done once: a second forced call changes nothing.
  StartList();
  WritePrivateProfileStringW(PrnGetName(ctx_), u"PackInstallDone", nullptr, ini_.c_str());
  EXPECT_EQ(PresetRefreshIfNeeded(ctx_, 1), 1);
  EXPECT_EQ(PresetRefreshIfNeeded(ctx_, 1), 1);
  StartList();
  EXPECT_EQ(PresetRefreshIfNeeded(ctx_, 1), 1);
  EXPECT_EQ(Names(), "Mine");
}

// A batch file's free sizes and stamps become the printer's. The file is
// made by the printer's own list saves, then the printer's INI starts over.
TEST_F(DefaultPresetTest, FileFreeSizesAndStampsAreApplied) {
  const std::u16string file = u"C:\\files\\batch.zst";
  const WCHAR* width = ItemGetName(ctx_, ItemId::wdmFreeSizeWidth);
  const WCHAR* angle = ItemGetName(ctx_, ItemId::wdmWmAngle);
  ASSERT_TRUE(width && angle);
  for (int i = 0; i < ListGetFreeSizeSlots(); ++i) {
    ItemSetById(ctx_, ItemId::wdmFreeSizeWidth, 5000 + i);
    ASSERT_EQ(ListSaveFreeSize(ctx_, i), 1);
  }
  for (int i = 0; i < 2; ++i) {
    ItemSetById(ctx_, ItemId::wdmWmAngle, 30 + i);
    ASSERT_EQ(ListSaveStamp(ctx_, i), 1);
  }
  ASSERT_TRUE(CopyFileW(ini_.c_str(), file.c_str(), FALSE));
  const std::u16string section = Wide(lang_);
  // A count beyond the ten slots takes the ten.
  WritePrivateProfileStringW(section.c_str(), u"FreeSizeCount", u"12", file.c_str());
  Write(ini_, "[" + lang_ + "]\r\nStampCount=1\r\n");
  ItemSetById(ctx_, ItemId::zdmWmID, 0);
  EXPECT_EQ(InstApplyFileFreeSizes(file.c_str(), section.c_str(), ctx_), 1);
  EXPECT_EQ(InstApplyFileStamps(file.c_str(), section.c_str(), ctx_), 1);
  for (int i : {0, 9}) {
    const std::u16string s = u"FreeSize" + Wide(std::to_string(i) + lang_);
    EXPECT_EQ(IniGetInt(s.c_str(), width, 0, ini_.c_str()), static_cast<UINT>(5000 + i)) << i;
  }
  EXPECT_EQ(ListGetStampCount(ctx_), 2);
  const std::u16string s1 = u"Stamp1" + section;
  EXPECT_EQ(IniGetInt(s1.c_str(), angle, 0, ini_.c_str()), 31u);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmWmID), 0u);
  // A file without lists changes nothing.
  const std::string before = imgtest::ReadWin(ini_.c_str());
  Write(file, "[" + lang_ + "]\r\nFreeSizeCount=x\r\nStampCount=-4\r\n");
  InstApplyFileFreeSizes(file.c_str(), section.c_str(), ctx_);
  InstApplyFileStamps(file.c_str(), section.c_str(), ctx_);
  EXPECT_EQ(imgtest::ReadWin(ini_.c_str()), before);
}

TEST_F(DefaultPresetTest, DefaultListSectionsAreCopiedIntoTheListedFiles) {
  const WCHAR* driverIni = PathGetDriverIni(ctx_);
  ASSERT_TRUE(driverIni && driverIni[0]);
  const std::u16string section = Wide(lang_);
  WritePrivateProfileStringW(section.c_str(), u"DefaultZst", kListFile, driverIni);
  WriteDefault(1);
  WriteDefault(2);
  const std::string name1 = Narrow(PathFindFileName(Listed(1).c_str()));
  Write(u"C:\\files\\sections.txt",
        "[condition" + name1 + "]\r\nConditionOption0_0=Opt_HDD\r\n[disable" + name1 +
            "]\r\nX=1\r\n[" + lang_ + name1 + "]\r\nsetname=Renamed\r\n[" + lang_ + "def2.zst" +
            "]\r\nqualityname=QQ\r\n[conditiondef2.zst]\r\nConditionOption0_0=Opt_HDD\r\n");
  Write(kListFile, "[" + lang_ + "]\r\nNumDeficonfiles=1\r\nDeficonfiles0=C:\\files\\sections.txt\r\n"
                   "Deficonfiles1=" + Narrow(Listed(1).c_str()) +
                   "\r\nNumDefqualityfiles=1\r\nDefqualityfiles0=C:\\files\\sections.txt\r\n"
                   "Defqualityfiles1=" + Narrow(Listed(2).c_str()) + "\r\n");
  EXPECT_EQ(InstCopyDefaultListSections(ctx_), 1);
  EXPECT_EQ(PresetCheckCondition(Listed(1).c_str(), ctx_), 0);
  WCHAR buf[64] = {};
  IniGetString(section.c_str(), u"setname", u"", buf, 64, Listed(1).c_str());
  EXPECT_EQ(Narrow(buf), "Renamed");
  EXPECT_EQ(IniGetInt(u"disable", u"X", 0, Listed(1).c_str()), 1u);
  IniGetString(section.c_str(), u"qualityname", u"", buf, 64, Listed(2).c_str());
  EXPECT_EQ(Narrow(buf), "QQ");
  // Quality sets take only the language section.
  EXPECT_EQ(PresetCheckCondition(Listed(2).c_str(), ctx_), 1);

  // A section beyond the 30,720 characters of the first read is copied
  // whole, never cut.
  std::string big = "[" + lang_ + name1 + "]\r\n";
  for (int i = 0; i < 2000; ++i) big += "key" + std::to_string(i) + "=value" + std::to_string(i) + "\r\n";
  Write(u"C:\\files\\sections.txt", big);
  ASSERT_GT(big.size(), 30720u);
  EXPECT_EQ(InstCopyDefaultListSections(ctx_), 1);
  WCHAR last[32] = {};
  IniGetString(section.c_str(), u"key1999", u"", last, 32, Listed(1).c_str());
  EXPECT_EQ(Narrow(last), "value1999");
}

}  // namespace
