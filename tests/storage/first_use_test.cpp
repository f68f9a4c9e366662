// Per-user first use and upgrade on a printer of the built-in model: the
// user's state from the install records and "AdminChange", the set-up step
// from the settings versions, two users with their own profiles on one
// root each set up once, the terminal-server list correction, no install
// record off a terminal server, and the DriverMutex held over a
// connection's client-side install.
#include "storage/first_use.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "plat/identity.h"
#include "plat/plat.h"
#include "settings/sys_memory.h"
#include "settings/sys_mutex.h"
#include "settings/sys_printer.h"
#include "settings/sys_version.h"
#include "storage/data_dirs.h"
#include "storage/install_printer.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "support/context_fixture.h"
#include "support/test_printer.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/synch.h"
#include "win/winspool.h"

namespace {

std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string N(const std::u16string& w) { return std::string(w.begin(), w.end()); }

std::string Get(const std::u16string& file, const std::u16string& section, const std::string& key) {
  WCHAR buf[1024] = {};
  IniGetString(section.c_str(), W(key).c_str(), u"<none>", buf, 1024, file.c_str());
  return N(buf);
}
void Put(const std::u16string& file, const std::u16string& section, const std::string& key, const char* value) {
  const std::u16string v = value ? W(value) : u"";
  IniWriteString(section.c_str(), W(key).c_str(), value ? v.c_str() : nullptr, file.c_str());
}

class FirstUseTest : public ModelPrinterTest {
 protected:
  FirstUseTest() : ModelPrinterTest(u"FirstUseA") {}
  void SetUp() override {
    ModelPrinterTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
    info_ = reinterpret_cast<PRINTER_INFO_2W*>(SysGetPrinter(printer_, 2));
    ASSERT_NE(info_, nullptr);
    WCHAR name[kNameChars] = {};
    ASSERT_NE(PrnCopyNameFromInfo(printer_, name, kNameChars, info_), nullptr);
    section_ = name;
    WCHAR path[kPathChars] = {};
    ASSERT_TRUE(PathGetPrinterIniForInfo(path, 0, 0, printer_, info_));
    machine_ = path;
  }
  void TearDown() override {
    SysFree(reinterpret_cast<BYTE*>(info_));
    PlatSetConfigValue("os", "terminal_server", "no");
    PlatSetConfigValue("os", "major", "6");
    PlatSetConfigValue("os", "minor", "1");
    SysResetCachedAnswers();
    ModelPrinterTest::TearDown();
  }
  // Up to Windows XP the system itself answers whether it is a terminal
  // server; later ones ask the driver's terminal-services library.
  void TerminalServer() {
    PlatSetConfigValue("os", "major", "5");
    PlatSetConfigValue("os", "minor", "1");
    PlatSetConfigValue("os", "terminal_server", "yes");
    SysResetCachedAnswers();
  }
  std::u16string UserIni() {
    WCHAR path[kPathChars] = {};
    return PathGetPrinterIniForInfo(path, 0, 1, printer_, info_) ? path : u"";
  }
  void SetAdminChange(DWORD v) {
    SetPrinterDataW(printer_, const_cast<LPWSTR>(u"AdminChange"), REG_DWORD, reinterpret_cast<BYTE*>(&v), sizeof v);
  }
  PRINTER_INFO_2W* info_ = nullptr;
  std::u16string section_, machine_;
};

// ---------------------------------------------------------------------------
// State and step tables.

TEST_F(FirstUseTest, UserStateFromInstallRecordsAndAdminChange) {
  TerminalServer();
  const std::u16string user = UserIni();
  ASSERT_FALSE(user.empty());
  ASSERT_NE(user, machine_);
  WORD state = 9;
  ASSERT_TRUE(UpgradeGetUserInstallState(printer_, &state, info_));
  EXPECT_EQ(state, kUserFirstUse) << "no per-user file";
  CreateDirectoryW(user.substr(0, user.rfind(u'\\')).c_str(), nullptr);
  struct Case {
    const char* u;      // per-user DrvInstTime
    const char* f;      // machine DrvFirstInstTime
    const char* m;      // machine DrvInstTime
    DWORD adminChange;
    WORD want;
  };
  const Case cases[] = {
      {nullptr, nullptr, "20260101120000", 0, kUserFirstUse},            // no user record
      {"20260101120000", "20260102000000", nullptr, 0, kUserFirstUse},   // machine reinstalled since
      {"20260101120000", nullptr, nullptr, 0, kUserCurrent},             // no machine record
      {"20260101120000", nullptr, "20260101120000", 0, kUserCurrent},    // equal times
      {"20260101120000", nullptr, "20260101115959", 1, kUserCurrent},    // machine older
      {"20260101120000", "20260101120000", "20260101120001", 0, kUserUpgrade},
      {"20260101120000", nullptr, "20260101120001", 5, kUserAdminUpgrade},
      {"20260101120000xyz", nullptr, "20260101120000abc", 0, kUserCurrent},  // 14 characters count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.u ? c.u : "-") + " " + (c.f ? c.f : "-") + " " + (c.m ? c.m : "-"));
    Put(user, section_, "Marker", "1");  // the per-user file exists
    Put(user, section_, "DrvInstTime", c.u);
    Put(machine_, section_, "DrvFirstInstTime", c.f);
    Put(machine_, section_, "DrvInstTime", c.m);
    SetAdminChange(c.adminChange);
    ASSERT_TRUE(UpgradeGetUserInstallState(printer_, &state, info_));
    EXPECT_EQ(state, c.want);
  }
}

TEST(FirstUseSteps, SetupStepFromSettingsVersions) {
  struct Case {
    WORD state;
    const WCHAR* user;
    const WCHAR* machine;
    int want;
  };
  const Case cases[] = {
      {kUserUpgrade, u"321", u"322", 1},   // older minor: lists refreshed
      {kUserUpgrade, u"322", u"322", 0},   // same: default files and versions
      {kUserUpgrade, u"222", u"322", 2},   // old major: reinstall
      {kUserUpgrade, nullptr, u"322", -1},  // missing on either side: nothing
      {kUserUpgrade, u"322", nullptr, -1},
      {kUserUpgrade, u"", u"322", 2},       // an empty value is there: version 0
      {kUserUpgrade, u"", u"", 2},
      {kUserFirstUse, u"", u"", 2},        // first use and ordered upgrades reinstall
      {kUserAdminUpgrade, u"322", u"322", 2},
      {4, u"322", u"322", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(UpgradeUserSetupStep(c.state, c.user, c.machine), c.want) << c.state;
}

// ---------------------------------------------------------------------------
// First use on a terminal server.

TEST_F(FirstUseTest, TwoUsersEachSetUpOnceInTheirOwnProfile) {
  TerminalServer();
  PlatSetIdentity(u"alice", FALSE, TRUE);
  const std::u16string alice = UserIni();
  ASSERT_TRUE(UpgradeCheckUserSetup(printer_, 1, info_, nullptr));
  EXPECT_EQ(Get(alice, section_, "DrvInstType"), "1");
  EXPECT_EQ(Get(alice, section_, "DrvInstVersion"), "9.00");
  const std::string aliceTime = Get(alice, section_, "DrvInstTime");
  EXPECT_EQ(aliceTime.size(), 14u);
  WORD state = 9;
  ASSERT_TRUE(UpgradeGetUserInstallState(printer_, &state, info_));
  EXPECT_EQ(state, kUserCurrent);
  // With no preset list to correct, the set-up itself marks the lists
  // corrected; otherwise every later check would take her for a first use.
  EXPECT_EQ(Get(alice, section_, "TSIniCorrectDone"), "1");
  // A second check finds alice current and leaves her file alone.
  Put(alice, section_, "DrvInstType", "77");
  ASSERT_TRUE(UpgradeCheckUserSetup(printer_, 1, info_, nullptr));
  EXPECT_EQ(Get(alice, section_, "DrvInstType"), "77");

  PlatSetIdentity(u"bob", FALSE, TRUE);
  const std::u16string bob = UserIni();
  ASSERT_NE(bob, alice);
  ASSERT_TRUE(UpgradeGetUserInstallState(printer_, &state, info_));
  EXPECT_EQ(state, kUserFirstUse);
  ASSERT_TRUE(UpgradeCheckUserSetup(printer_, 1, info_, nullptr));
  EXPECT_EQ(Get(bob, section_, "DrvInstType"), "1");
  EXPECT_EQ(Get(alice, section_, "DrvInstType"), "77") << "bob's set-up never touches alice's file";
  // A machine install later than bob's record makes him due an upgrade.
  Put(machine_, section_, "DrvInstTime", "99991231235959");
  ASSERT_TRUE(UpgradeGetUserInstallState(printer_, &state, info_));
  EXPECT_EQ(state, kUserUpgrade);
  PlatSetIdentity(nullptr, TRUE, TRUE);
}

// A user whose settings versions were written empty (an install that had
// no version to copy writes the key empty) is upgraded when the machine is
// installed again, and is current afterwards; a missing key leaves the
// user behind the machine.
TEST_F(FirstUseTest, EmptySettingsVersionsAreUpgraded) {
  TerminalServer();
  PlatSetIdentity(u"dora", FALSE, TRUE);
  const std::u16string user = UserIni();
  ASSERT_TRUE(UpgradeCheckUserSetup(printer_, 1, info_, nullptr));
  const std::u16string language = IniGetLanguageSection(ctx_);
  ASSERT_FALSE(language.empty());
  struct Case {
    const char* zst;  // "ZstVersion" of both language sections, null: none
    WORD after;
  };
  for (const Case& c : {Case{"", kUserCurrent}, Case{nullptr, kUserUpgrade}}) {
    SCOPED_TRACE(c.zst ? "empty" : "missing");
    Put(user, language, "ZstVersion", c.zst);
    Put(machine_, language, "ZstVersion", c.zst);
    Put(user, section_, "DrvInstTime", "20260101120000");
    Put(machine_, section_, "DrvInstTime", "20260102120000");
    WORD state = 9;
    ASSERT_TRUE(UpgradeGetUserInstallState(printer_, &state, info_));
    ASSERT_EQ(state, kUserUpgrade);
    ASSERT_TRUE(UpgradeCheckUserSetup(printer_, 1, info_, nullptr));
    ASSERT_TRUE(UpgradeGetUserInstallState(printer_, &state, info_));
    EXPECT_EQ(state, c.after);
  }
  PlatSetIdentity(nullptr, TRUE, TRUE);
}

// A terminal-server user without a profile folder has no per-user data:
// nothing is set up for them, in no folder.
TEST_F(FirstUseTest, UserWithoutProfileIsNotSetUp) {
  TerminalServer();
  PlatSetIdentity(u"erin", FALSE, FALSE);
  const std::u16string user = UserIni();
  // The path builders fall back to a folder under the machine's.
  ASSERT_FALSE(user.empty());
  EXPECT_TRUE(UpgradeCheckUserSetup(printer_, 1, info_, nullptr));
  EXPECT_EQ(GetFileAttributesW(user.c_str()), INVALID_FILE_ATTRIBUTES) << N(user);
  EXPECT_EQ(Get(machine_, section_, "DrvInstTime"), "<none>");
  PlatSetIdentity(nullptr, TRUE, TRUE);
}

// Off a terminal server a connection's client-side install runs once: the
// first check installs it and marks it done, later checks leave it.
TEST_F(FirstUseTest, ConnectionIsInstalledOnce) {
  static int installs = 0;
  installs = 0;
  UpgradeUpperSteps saved = UpgradeUpperStepTable();
  // The storage layer's own install, the connection's installs counted
  // (the user's set-up that follows installs for the user).
  UpgradeUpperStepTable().install = [](HANDLE printer, DWORD type, const PRINTER_INFO_2W* info,
                                       const DRIVER_INFO_3W* driver) -> BOOL {
    if (type == kInstallClientKeepTs) ++installs;
    return InstInitializePrinter(printer, nullptr, type, info, driver);
  };
  PRINTER_INFO_2W connection = *info_;
  connection.pServerName = const_cast<LPWSTR>(u"\\\\server");
  WCHAR path[kPathChars] = {};
  ASSERT_TRUE(PathGetPrinterIniForInfo(path, 0, 0, printer_, &connection));
  WCHAR name[kNameChars] = {};
  PrnCopyNameFromInfo(printer_, name, kNameChars, &connection);
  for (int call = 0; call < 3; ++call) EXPECT_TRUE(UpgradeCheckUserSetup(printer_, 1, &connection, nullptr));
  UpgradeUpperStepTable() = saved;
  EXPECT_EQ(installs, 1);
  EXPECT_EQ(Get(path, name, "BatchInstallDone"), "1");
}

TEST_F(FirstUseTest, InstallRecordOnlyOnTerminalServers) {
  ASSERT_TRUE(UpgradeWriteInstallRecord(printer_, 1, kRecordMachineFirst, info_, nullptr));
  EXPECT_EQ(Get(machine_, section_, "DrvInstTime"), "<none>");
  TerminalServer();
  ASSERT_TRUE(UpgradeWriteInstallRecord(printer_, 0x10003, kRecordMachineFirst, info_, nullptr));
  EXPECT_EQ(Get(machine_, section_, "DrvInstType"), "3") << "low 16 bits";
  EXPECT_EQ(Get(machine_, section_, "DrvFirstInstTime"), Get(machine_, section_, "DrvInstTime"));
}

TEST_F(FirstUseTest, TerminalServerCorrectionRebasesMachineListsOnce) {
  TerminalServer();
  const std::u16string user = UserIni();
  const std::u16string machineFolder = machine_.substr(0, machine_.rfind(u'\\'));
  const std::u16string userFolder = user.substr(0, user.rfind(u'\\'));
  CreateDirectoryW(userFolder.c_str(), nullptr);
  EXPECT_EQ(UpgradeGetTsIniState(printer_, info_), 3) << "no per-user file";
  const std::u16string inMachine = machineFolder + u"\\p0.zsb";
  Put(inMachine, section_, "Item", "42");
  Put(inMachine, u"disable", "X", "0");
  Put(user, section_, "Count", "2");
  Put(user, section_, "PresetList0", N(inMachine).c_str());
  Put(user, section_, "PresetList0Name", "Zero");
  Put(user, section_, "PresetList1", "D:\\elsewhere\\p1.zsb");
  // A missing name stops the correction without its marker.
  EXPECT_EQ(UpgradeGetTsIniState(printer_, info_), 2);
  EXPECT_EQ(UpgradeCorrectTsIni(printer_, info_), 3);
  EXPECT_EQ(Get(user, section_, "TSIniCorrectDone"), "<none>");
  Put(user, section_, "PresetList1Name", "One");
  EXPECT_EQ(UpgradeCorrectTsIni(printer_, info_), 0);
  EXPECT_EQ(Get(user, section_, "TSIniCorrectDone"), "1");
  EXPECT_EQ(Get(user, section_, "PresetList0"), N(userFolder) + "\\p0.zsb");
  EXPECT_EQ(Get(user, section_, "PresetList1"), "D:\\elsewhere\\p1.zsb") << "other folders untouched";
  EXPECT_EQ(Get(userFolder + u"\\p0.zsb", section_, "Item"), "42");
  EXPECT_EQ(Get(userFolder + u"\\p0.zsb", u"disable", "X"), "0");
  EXPECT_EQ(UpgradeGetTsIniState(printer_, info_), 0);
}

// ---------------------------------------------------------------------------
// Connections.

TEST_F(FirstUseTest, ClientRefreshStepsBySettingsVersion) {
  static int installs = 0;
  UpgradeUpperSteps saved = UpgradeUpperStepTable();
  UpgradeUpperStepTable().install = [](HANDLE, DWORD, const PRINTER_INFO_2W*, const DRIVER_INFO_3W*) -> BOOL {
    ++installs;
    return TRUE;
  };
  struct Case {
    const char* zst;      // stored "ZstVersion"
    const char* version;  // stored "DrvInstVersion"
    int installs;         // reinstalled
    const char* wantVersion;
  };
  const Case cases[] = {
      {"322", "9.00", 0, "9.00"},  // current: nothing
      {"322", "8.00", 0, "9.00"},  // same settings, other driver: default files
      {"321", "9.00", 0, "9.00"},  // older minor: lists refreshed
      {"222", "9.00", 1, "9.00"},  // old major: reinstalled
      {nullptr, nullptr, 1, "9.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zst ? c.zst : "-");
    installs = 0;
    Put(machine_, section_, "ZstVersion", c.zst);
    Put(machine_, section_, "DrvInstVersion", c.version);
    EXPECT_TRUE(UpgradeRefreshClientIni(printer_, machine_.c_str(), section_.c_str(), info_, nullptr));
    EXPECT_EQ(installs, c.installs);
    EXPECT_EQ(Get(machine_, section_, "ZstVersion"), "322");
    EXPECT_EQ(Get(machine_, section_, "DrvInstVersion"), c.wantVersion);
  }
  UpgradeUpperStepTable() = saved;
}

TEST_F(FirstUseTest, BatchSettingsCopiedToTheUser) {
  TerminalServer();
  const std::u16string user = UserIni();
  const std::u16string userFolder = user.substr(0, user.rfind(u'\\'));
  const std::u16string machineFolder = machine_.substr(0, machine_.rfind(u'\\'));
  CreateDirectoryW(userFolder.c_str(), nullptr);
  EXPECT_EQ(UpgradeCopyBatchSettings(printer_, info_, nullptr), 0) << "nothing to do";
  EXPECT_EQ(Get(user, section_, "DefaultZst"), "<none>");
  const std::u16string preset = machineFolder + u"\\batch0.zsb";
  Put(preset, section_, "Item", "7");
  Put(preset, u"condition", "C", "1");
  Put(machine_, section_, "DefaultZst", "D:\\x.zsb");
  Put(machine_, section_, "BatchInstZst", "D:\\batch.zsb");
  Put(machine_, section_, "Count", "1");
  Put(machine_, section_, "PresetList0", N(preset).c_str());
  Put(machine_, section_, "PresetList0Name", "Batch");
  Put(machine_, section_, "QualityCount", "0");
  EXPECT_EQ(UpgradeCopyBatchSettings(printer_, info_, nullptr), 0);
  EXPECT_EQ(Get(user, section_, "DefaultZst"), "D:\\x.zsb");
  EXPECT_EQ(Get(user, section_, "BatchInstZst"), "D:\\batch.zsb");
  EXPECT_EQ(Get(user, section_, "Count"), "1");
  EXPECT_EQ(Get(user, section_, "PresetList0"), N(userFolder) + "\\batch0.zsb");
  EXPECT_EQ(Get(user, section_, "PresetList0Name"), "Batch");
  EXPECT_EQ(Get(user, section_, "PresetList0Comment"), "<none>");
  EXPECT_EQ(Get(userFolder + u"\\batch0.zsb", section_, "Item"), "7");
  EXPECT_EQ(Get(userFolder + u"\\batch0.zsb", u"condition", "C"), "1");
}


TEST_F(FirstUseTest, ConnectionInstallHoldsTheDriverMutex) {
  // The connection's first use installs under the DriverMutex: another
  // thread cannot take it meanwhile.
  static std::atomic<int> heldElsewhere{-1};
  heldElsewhere = -1;
  SysCloseDriverMutex();  // the process's handle is made afresh on this test's root
  UpgradeUpperSteps saved = UpgradeUpperStepTable();
  UpgradeUpperStepTable().install = [](HANDLE, DWORD, const PRINTER_INFO_2W*, const DRIVER_INFO_3W*) -> BOOL {
    std::thread other([] {
      HANDLE h = SysCreateGlobalMutex();
      const DWORD r = WaitForSingleObject(h, 0);
      heldElsewhere = r == WAIT_TIMEOUT ? 1 : 0;
      if (r == WAIT_OBJECT_0) ReleaseMutex(h);
      CloseHandle(h);
    });
    other.join();
    return TRUE;
  };
  PRINTER_INFO_2W connection = *info_;
  connection.pServerName = const_cast<LPWSTR>(u"\\\\server");
  EXPECT_TRUE(UpgradeCheckUserSetup(printer_, 1, &connection, nullptr));
  UpgradeUpperStepTable() = saved;
  EXPECT_EQ(heldElsewhere.load(), 1);
  WCHAR path[kPathChars] = {};
  ASSERT_TRUE(PathGetPrinterIniForInfo(path, 0, 0, printer_, &connection));
  WCHAR name[kNameChars] = {};
  PrnCopyNameFromInfo(printer_, name, kNameChars, &connection);
  EXPECT_EQ(Get(path, name, "DrvInstVersion"), "9.00");
}

}  // namespace
