// Data folders, per-printer paths and printer names: the machine folder's
// precedence, where the per-printer INI lies for each kind of printer and
// system, builders that refuse to truncate, and connection names.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/context_fixture.h"
#include "plat/identity.h"
#include "plat/loader.h"
#include "plat/plat.h"
#include "support/test_printer.h"
#include "settings/build_constants.h"
#include "settings/sys_version.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "support/test_root.h"
#include "win/files.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/security.h"
#include "win/wcrt.h"
#include "win/winspool.h"

namespace {

std::u16string Str(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(); }
// ASCII view of a wide text for failure messages.
std::string N(const std::u16string& s) { return std::string(s.begin(), s.end()); }
[[maybe_unused]] std::string N(const WCHAR* s) { return N(Str(s)); }

class DataDirsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SysResetCachedAnswers();
    printer_ = AddAndOpenPrinter(u"Office Printer");
    ctx_->printer = printer_;
  }
  void TearDown() override {
    ctx_->printer = nullptr;
    ClosePrinter(printer_);
    SysResetCachedAnswers();
    EngineTest::TearDown();
  }
  std::u16string Machine() {
    WCHAR out[kPathChars] = {};
    DirGetMachineData(ctx_, out, kPathChars);
    return out;
  }
  HANDLE printer_ = nullptr;
};

}  // namespace

TEST_F(DataDirsTest, MachineFolderPrecedence) {
  EXPECT_EQ(Machine(), u"C:\\_zema");  // the system drive's folder
  const WCHAR reg[] = u"D:\\Data\\Zema";
  ASSERT_EQ(RegWriteDriverValue(u"_ZEMADirectory", reg, sizeof reg), 1);
  EXPECT_EQ(Machine(), u"D:\\Data\\Zema");  // used unchanged
  WCHAR drive[kPathChars] = {};
  DirGetSystemDriveData(drive, kPathChars);
  EXPECT_EQ(Str(drive), u"C:\\_zema");  // whatever the registry says
  // A connection's client folder wins when it exists.
  CreateDirectoryW(u"C:\\Client", nullptr);
  const WCHAR client[] = u"C:\\Client";
  PrnSetString(printer_, client, sizeof client, u"_ZEMADirectoryClient");
  PRINTER_INFO_2W info{};
  info.pServerName = const_cast<LPWSTR>(u"\\\\server");
  info.pPrinterName = const_cast<LPWSTR>(u"\\\\server\\Office Printer");
  WCHAR out[kPathChars] = {};
  DirGetMachineDataFromInfo(ctx_, &info, out, kPathChars);
  EXPECT_EQ(Str(out), u"C:\\Client\\_zema");
  EXPECT_EQ(Machine(), u"D:\\Data\\Zema");  // the local printer still takes the registry's
}

// The machine folder follows every change of the driver key's value, made
// through the registry itself rather than the driver's own write: a value
// of the same length, then none.
TEST_F(DataDirsTest, MachineFolderFollowsTheRegistry) {
  const WCHAR first[] = u"D:\\Data\\Zem1";
  ASSERT_EQ(RegWriteDriverValue(u"_ZEMADirectory", first, sizeof first), 1);
  EXPECT_EQ(Machine(), u"D:\\Data\\Zem1");
  EXPECT_EQ(Machine(), u"D:\\Data\\Zem1");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, kRegDriverKey, &key), ERROR_SUCCESS);
  const WCHAR second[] = u"D:\\Data\\Zem2";
  ASSERT_EQ(RegSetValueExW(key, u"_ZEMADirectory", 0, REG_SZ, reinterpret_cast<const BYTE*>(second), sizeof second),
            ERROR_SUCCESS);
  EXPECT_EQ(Machine(), u"D:\\Data\\Zem2");
  ASSERT_EQ(RegDeleteValueW(key, u"_ZEMADirectory"), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(Machine(), u"C:\\_zema");  // the system drive's folder again
  EXPECT_EQ(Machine(), u"C:\\_zema");
}

// The machine folder follows the driver key's value whoever changes it:
// this process or another process of the machine, read by the process or
// by a thread that impersonates a user (the machine's key reads alike for
// every user). Between the change and the read this process writes a file
// of its own, as an install does between its reads.
TEST_F(DataDirsTest, MachineFolderFollowsEveryWriterOfTheValue) {
  const auto set = [](const WCHAR* value) {
    return RegWriteDriverValue(u"_ZEMADirectory", value, static_cast<DWORD>((WStrLen(value) + 1) * sizeof(WCHAR))) == 1;
  };
  const auto deleteValue = [] {
    HKEY key = nullptr;
    const bool ok = RegOpenKeyW(HKEY_LOCAL_MACHINE, kRegDriverKey, &key) == ERROR_SUCCESS &&
                    RegDeleteValueW(key, u"_ZEMADirectory") == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
  };
  struct Case {
    const char* what;
    std::function<bool()> change;
    bool impersonating;  // the reads after the change
    std::u16string want;
  };
  const Case cases[] = {
      {"set here", [&] { return set(u"D:\\One"); }, false, u"D:\\One"},
      {"set by another process", [&] { return zematest::InAnotherProcess([&] { return set(u"D:\\Two"); }); },
       false, u"D:\\Two"},
      {"set by another process, read impersonating",
       [&] { return zematest::InAnotherProcess([&] { return set(u"D:\\Six"); }); }, true, u"D:\\Six"},
      {"set here, read impersonating", [&] { return set(u"D:\\Ten"); }, true, u"D:\\Ten"},
      {"deleted by another process", [&] { return zematest::InAnotherProcess(deleteValue); }, false, u"C:\\_zema"},
      {"set here again", [&] { return set(u"D:\\One"); }, true, u"D:\\One"},
      {"deleted here", deleteValue, false, u"C:\\_zema"},
  };
  for (const Case& c : cases) {
    const std::u16string before = Machine();
    ASSERT_TRUE(c.change()) << c.what;
    ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"v", u"C:\\own.ini")) << c.what;
    if (c.impersonating) ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
    EXPECT_EQ(Machine(), c.want) << c.what << " (before: " << N(before) << ")";
    EXPECT_EQ(Machine(), c.want) << c.what << ", read again";
    if (c.impersonating) ASSERT_TRUE(RevertToSelf());
  }
}

// Securing the machine folder gives the folder and each file directly in
// it the Administrators as owner and the Everyone DACL, replacing those
// parts of a descriptor a file had and keeping its other parts; a
// subfolder's files are left alone.
TEST_F(DataDirsTest, SecuredMachineFolderOwnedByAdministratorsOpenToEveryone) {
  ASSERT_EQ(DirCreateMachineData(ctx_), 1);
  const std::u16string folder = Machine();
  const std::u16string file = folder + u"\\a.ini", inner = folder + u"\\sub\\b.ini";
  ASSERT_TRUE(CreateDirectoryW((folder + u"\\sub").c_str(), nullptr));
  for (const std::u16string& f : {file, inner}) ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"v", f.c_str()));
  // Before: Everyone as owner and group, and a DACL of the Administrators.
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY, nt = SECURITY_NT_AUTHORITY;
  PSID everyone = nullptr, admins = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                       0, &admins));
  BYTE aclBytes[64] = {};
  ACL* acl = reinterpret_cast<ACL*>(aclBytes);
  SECURITY_DESCRIPTOR before{};
  ASSERT_TRUE(InitializeAcl(acl, sizeof aclBytes, ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAceEx(acl, ACL_REVISION, 0, 0x120089, admins));
  ASSERT_TRUE(InitializeSecurityDescriptor(&before, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorOwner(&before, everyone, FALSE));
  ASSERT_TRUE(SetSecurityDescriptorGroup(&before, everyone, FALSE));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&before, TRUE, acl, FALSE));
  const DWORD all = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  for (const std::u16string& f : {file, inner}) ASSERT_TRUE(SetFileSecurityW(f.c_str(), all, &before));
  char untouched[256] = {};
  ASSERT_TRUE(PlatGetFileSecurity(inner.c_str(), untouched, sizeof untouched));
  FreeSid(everyone);
  FreeSid(admins);

  DirSecureMachineData(ctx_);
  const std::string secured = "owner=S-1-5-32-544\ndacl=A;0x1f01ff;S-1-1-0\n";
  char text[256] = {};
  ASSERT_TRUE(PlatGetFileSecurity(file.c_str(), text, sizeof text));
  EXPECT_EQ(std::string(text), "group=S-1-1-0\n" + secured);
  ASSERT_TRUE(PlatGetFileSecurity(folder.c_str(), text, sizeof text));
  EXPECT_EQ(std::string(text), secured);
  ASSERT_TRUE(PlatGetFileSecurity(inner.c_str(), text, sizeof text));
  EXPECT_EQ(std::string(text), std::string(untouched));
}

TEST_F(DataDirsTest, PrinterIniLiesWhereTheSystemWantsIt) {
  const std::u16string ini = Str(ctx_->model->printerIniName);
  EXPECT_EQ(Str(PathGetPrinterIni(ctx_)), u"C:\\_zema\\" + ini);
  // A connection keeps it in the client folder its printer data names, when
  // that folder exists; else in the machine folder.
  const WCHAR client[] = u"C:\\Client";
  PrnSetString(printer_, client, sizeof client, u"_ZEMADirectoryClient");
  PRINTER_INFO_2W info{};
  info.pServerName = const_cast<LPWSTR>(u"\\\\server");
  info.pPrinterName = const_cast<LPWSTR>(u"\\\\server\\Office Printer");
  EXPECT_EQ(Str(PathGetPrinterIniFromInfo(ctx_, &info, nullptr)), u"C:\\_zema\\" + ini);
  CreateDirectoryW(client, nullptr);
  EXPECT_EQ(Str(PathGetPrinterIniFromInfo(ctx_, &info, nullptr)), u"C:\\Client\\_zema\\" + ini);
  EXPECT_EQ(Str(PathGetPrinterIni(ctx_)), u"C:\\_zema\\" + ini);  // the local printer
  // A terminal server keeps it in the per-user folder, except while installing.
  PlatSetConfigValue("os", "major", "5");
  PlatSetConfigValue("os", "minor", "1");
  PlatSetConfigValue("os", "terminal_server", "yes");
  SysResetCachedAnswers();
  std::u16string user = Str(PathGetPrinterIni(ctx_));
  EXPECT_EQ(user.rfind(u"C:\\Users\\", 0), 0u) << N(user);
  EXPECT_NE(user.find(u"\\_zema\\" + ini), std::u16string::npos) << N(user);
  ctx_->work->kind |= kCtxKindInstall;
  ctx_->work->printerIniPath[0] = 0;
  EXPECT_EQ(Str(PathGetPrinterIni(ctx_)), u"C:\\_zema\\" + ini);
  ctx_->work->kind &= ~kCtxKindInstall;
  // Without a profile the machine folder stands in for it.
  PlatSetIdentity(u"nobody", FALSE, FALSE);
  ctx_->work->printerIniPath[0] = 0;
  EXPECT_EQ(Str(PathGetPrinterIni(ctx_)), u"C:\\_zema\\_zema\\" + ini);
  // An absolute INI name is used as it stands.
  ctx_->model->printerIniName = u"E:\\fixed\\zema.ini";
  EXPECT_EQ(Str(PathGetPrinterIni(ctx_)), u"E:\\fixed\\zema.ini");
}

TEST(Builders, NeverTruncate) {
  WCHAR out[kPathChars];
  std::u16string name(260 - 11, u'n');  // "C:\WINDOWS\" is 11 characters: one too many
  EXPECT_EQ(Str(PathInWindowsDir(out, kPathChars, name.c_str())), u"");
  name.pop_back();
  EXPECT_EQ(Str(PathInWindowsDir(out, kPathChars, name.c_str())).size(), 259u);
  struct Case {
    const WCHAR* name;
    std::u16string want;
  } cases[] = {
      {u"..\\..\\x.ini", u"C:\\x.ini"},  // system folder C:\WINDOWS\system32: two levels up
      {u"..\\x.ini", u"C:\\WINDOWS\\x.ini"},
      {u"x.ini", u""},                    // no prefix
      {u"..\\..\\..\\x.ini", u""},        // above the drive
  };
  for (const Case& c : cases) EXPECT_EQ(Str(PathAboveSystemDir(out, kPathChars, c.name)), c.want);
  WCHAR small[6];
  EXPECT_EQ(Str(PathInSystemDir(small, 6, u"a")), u"");
}

TEST_F(DataDirsTest, DriverFolderFiles) {
  EXPECT_EQ(Str(PathGetDriverDir(ctx_)), u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\");
  DRIVER_INFO_3W di{};
  di.pDriverPath = const_cast<LPWSTR>(u"C:\\drv\\3\\libzemagr.dll");
  EXPECT_EQ(Str(PathGetDriverDirWithInfo(ctx_, &di)), u"C:\\drv\\3\\");
  EXPECT_EQ(Str(PathGetDriverIniFromInfo(ctx_, &di)), u"C:\\drv\\3\\" + Str(ctx_->model->driverIniName));
  WCHAR buf[kPathChars] = u"untouched";
  PathGetDriverDirFromInfo(nullptr, buf, nullptr);
  EXPECT_EQ(Str(buf), u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\2\\");  // no information
}

// The driver folder a handle's printer gives follows the printer: two
// printers on drivers in two folders, asked in turn, and a printer moved
// to the other driver.
TEST_F(DataDirsTest, DriverFolderFollowsThePrintersDriver) {
  HANDLE older = AddPrinterWithDataFile(u"Older Printer", u"Older Driver", u"ZEMAMODELA.ZPD",
                                        u"C:\\Older\\libzemagr.dll", /*administer=*/true);
  ASSERT_NE(older, nullptr) << GetLastError();
  const std::u16string v3 = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\";
  const std::u16string v2 = u"C:\\Older\\";
  const auto dir = [](HANDLE h) {
    WCHAR out[kPathChars] = {};
    return Str(PathGetDriverDirFor(h, out));
  };
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(dir(printer_), v3) << round;
    EXPECT_EQ(dir(older), v2) << round;
  }
  // The older printer moves to the first printer's driver.
  DWORD needed = 0;
  GetPrinterW(printer_, 2, nullptr, 0, &needed);
  std::vector<BYTE> first(needed);
  ASSERT_TRUE(GetPrinterW(printer_, 2, first.data(), needed, &needed));
  GetPrinterW(older, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(older, 2, info.data(), needed, &needed));
  reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDriverName =
      reinterpret_cast<PRINTER_INFO_2W*>(first.data())->pDriverName;
  ASSERT_TRUE(SetPrinterW(older, 2, info.data(), 0)) << GetLastError();
  EXPECT_EQ(dir(older), v3);
  ClosePrinter(older);
}

TEST_F(DataDirsTest, ConnectionNamesNormaliseOnlyWithBothValues) {
  auto setDs = [&](const WCHAR* name, const WCHAR* value) {
    SetPrinterDataExW(printer_, const_cast<LPWSTR>(u"DsSpooler"), const_cast<LPWSTR>(name), REG_SZ,
                      reinterpret_cast<LPBYTE>(const_cast<WCHAR*>(value)),
                      static_cast<DWORD>((WStrLen(value) + 1) * 2));
  };
  WCHAR name[kNameChars] = u"\\\\long.server.example\\Office Printer";
  PrnNormalizeConnectionName(printer_, name, kNameChars);
  EXPECT_EQ(Str(name), u"\\\\long.server.example\\Office Printer");  // values missing
  setDs(u"shortServerName", u"srv");
  setDs(u"printerName", u"Office");
  PrnNormalizeConnectionName(printer_, name, kNameChars);
  EXPECT_EQ(Str(name), u"\\\\srv\\Office");
  WCHAR local[kNameChars] = u"Office Printer";
  PrnNormalizeConnectionName(printer_, local, kNameChars);
  EXPECT_EQ(Str(local), u"Office Printer");
  WCHAR tiny[8] = u"\\\\a\\b";
  PrnNormalizeConnectionName(printer_, tiny, 8);  // "\\srv\Office" does not fit
  EXPECT_EQ(Str(tiny), u"\\\\a\\b");
  // A client-side-rendering connection's server-side name.
  PRINTER_INFO_2W info{};
  info.pServerName = const_cast<LPWSTR>(u"\\\\host");
  info.pPrinterName = const_cast<LPWSTR>(u"\\\\CSR|host\\Office Printer");
  WCHAR out[kNameChars] = {};
  PrnGetServerSideNameFromInfo(printer_, out, kNameChars, &info);
  EXPECT_EQ(Str(out), u"\\\\host\\Office");
}

TEST_F(DataDirsTest, LocalPrinterNamesAndDriverName) {
  ctx_->work->driverName[0] = 0;  // filled for no printer when the fixture was built
  EXPECT_EQ(Str(PrnGetName(ctx_)), u"Office Printer");
  EXPECT_EQ(Str(PrnGetServerSideName(ctx_)), u"Office Printer");
  EXPECT_EQ(Str(PrnGetDriverName(ctx_)), Str(kTestDriver));
  WCHAR buf[kPathChars];
  EXPECT_EQ(Str(PrnGetDriverNameFor(printer_, buf)), Str(kTestDriver));
  WCHAR small[5] = u"keep";
  PrnGetNameFor(printer_, small, 5);  // not shorter than the buffer: nothing copied
  EXPECT_EQ(Str(small), u"keep");

  // A driver name the 260-character buffer cannot hold is refused, and the
  // build's fallback name stands in; nothing is written past the buffer.
  const std::string record = zematest::Root() + "/spooler/printers/office%20printer/printer.ini";
  std::string text = zematest::ReadText(record);
  const size_t at = text.find("DriverName=");
  ASSERT_NE(at, std::string::npos);
  const size_t end = text.find('\n', at);
  text.replace(at, end - at, "DriverName=" + std::string(300, 'D'));
  ASSERT_TRUE(zematest::WriteText(record, text));
  DWORD needed = 0;
  GetPrinterW(printer_, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(printer_, 2, info.data(), needed, &needed));
  ASSERT_EQ(Str(reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDriverName).size(), 300u);
  struct Guarded {
    WCHAR name[kPathChars];
    WCHAR guard[8];
  } out{};
  std::fill(std::begin(out.guard), std::end(out.guard), u'#');
  PrnGetDriverNameFor(printer_, out.name);
  EXPECT_EQ(Str(out.name), Str(TabGetModelRecord()->fallbackDriverName));
  EXPECT_EQ(std::u16string(out.guard, 8), u"########");
}

TEST(IniKeepTime, WritesAndPutsTheTimeBack) {
  const WCHAR* file = u"C:\\data\\keep.ini";
  CreateDirectoryW(u"C:\\data", nullptr);
  EXPECT_FALSE(IniWriteKeepTime(u"S", u"k", u"v", u"Q:\\no\\such\\dir\\x.ini", 1));
  ASSERT_TRUE(IniWriteKeepTime(u"S", u"k", u"v", file, 1));  // a missing file is created
  HANDLE f = CreateFileW(file, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME old{1234, 0x01D00000};
  SetFileTime(f, nullptr, nullptr, &old);
  CloseHandle(f);
  ASSERT_TRUE(IniWriteKeepTime(u"S", u"k", u"w", file, 0));
  FILETIME now{};
  f = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  GetFileTime(f, nullptr, nullptr, &now);
  CloseHandle(f);
  EXPECT_EQ(now.dwLowDateTime, old.dwLowDateTime);
  EXPECT_EQ(now.dwHighDateTime, old.dwHighDateTime);
  EXPECT_EQ(IniGetInt(u"S", u"k", 0, file), 0u);
  WCHAR v[4];
  IniGetString(u"S", u"k", u"", v, 4, file);
  EXPECT_EQ(Str(v), u"w");
}
