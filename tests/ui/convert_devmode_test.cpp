// Devmode conversion as the spooler asks for it (the size protocol per
// mode, the driver's default devmode, the conversion of older devmodes by
// version verdict with the printer's stored settings), the bounds of the
// caller's output, driver upgrade, and the install flag per thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "devmode/dm_defaults.h"
#include "settings/dm_convert.h"
#include "settings/env_flags.h"
#include "storage/data_dirs.h"
#include "storage/store_access.h"
#include "modules/preset_module.h"
#include "storage/user_lists.h"
#include "entry_fixture.h"
#include "win/files.h"
#include "win/profile.h"

namespace {

constexpr BYTE kGuard = 0xCD;

class ConvertDevmodeTest : public EntryTest {
 protected:
  // The administrator's install settings file in the system folder.
  const WCHAR* AdminIni() {
    CreateDirectoryW(u"C:\\WINDOWS", nullptr);
    CreateDirectoryW(u"C:\\WINDOWS\\system32", nullptr);
    return u"C:\\WINDOWS\\system32\\ZEMA.ini";
  }
};

// (fMode, *pcbNeeded, output) -> result, last error, size reported.
TEST_F(ConvertDevmodeTest, ModeAndSizeTable) {
  const std::vector<BYTE> current = Defaults();
  std::vector<BYTE> in351(kDmConvert351Size, 0);
  {
    // A 3.51-form devmode made from the current one by the conversion itself.
    LONG size = kDmConvert351Size;
    ASSERT_TRUE(DrvConvertDevMode(Name(), reinterpret_cast<DEVMODEW*>(const_cast<BYTE*>(current.data())),
                                  Dm(in351), &size, CDM_CONVERT351));
    ASSERT_EQ(Dm(in351)->dmSize, kDmPublicSize351);
  }
  struct Case {
    const char* what;
    DWORD mode;
    const std::vector<BYTE>* in;
    LONG capacity;
    bool output;
    BOOL result;
    DWORD error;  // 0: not checked
    LONG size;
  };
  const Case cases[] = {
      {"default, buffer too small", CDM_DRIVER_DEFAULT, nullptr, 100, true, FALSE, ERROR_INSUFFICIENT_BUFFER, 1236},
      {"default, no buffer", CDM_DRIVER_DEFAULT, nullptr, 0, false, FALSE, ERROR_INSUFFICIENT_BUFFER, 1236},
      {"default", CDM_DRIVER_DEFAULT, nullptr, 1236, true, TRUE, 0, 1236},
      {"3.51, too small", CDM_CONVERT351, &current, 1000, true, FALSE, ERROR_INSUFFICIENT_BUFFER, 1204},
      {"3.51", CDM_CONVERT351, &current, 1204, true, TRUE, 0, 1204},
      {"convert 3.51 to current", CDM_CONVERT, &in351, 1236, true, TRUE, 0, 1236},
      {"convert, output smaller than it says", CDM_CONVERT, &in351, 500, true, FALSE, ERROR_INVALID_PARAMETER, 500},
      {"unknown mode", 8, &current, 1236, true, FALSE, 0, 1236},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> out(kDmTotalSize + 32, kGuard);
    if (c.mode == CDM_CONVERT) {
      // The caller's output names the form it wants.
      std::copy(current.begin(), current.end(), out.begin());
    }
    LONG size = c.capacity;
    SetLastError(0);
    const BOOL result = DrvConvertDevMode(Name(), c.in ? Dm(const_cast<std::vector<BYTE>&>(*c.in)) : nullptr,
                                          c.output ? Dm(out) : nullptr, &size, c.mode);
    EXPECT_EQ(result, c.result);
    if (c.error) { EXPECT_EQ(GetLastError(), c.error); }
    if (c.mode == 8) { EXPECT_EQ(GetLastError(), 0u) << "an unknown mode sets no error"; }
    EXPECT_EQ(size, c.size);
    if (result && c.mode != CDM_CONVERT351) { EXPECT_TRUE(DmPrivateIsCurrent(out.data())); }
    const size_t end = result ? static_cast<size_t>(size) : 0;
    for (size_t i = std::max<size_t>(end, kDmTotalSize); i < out.size(); ++i) ASSERT_EQ(out[i], kGuard);
  }
  LONG size = 1236;
  EXPECT_FALSE(DrvConvertDevMode(Name(), nullptr, nullptr, nullptr, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // An input devmode whose size no form has is refused unread.
  std::vector<BYTE> bad(kDmHeaderBytes, 0);
  DmStoreU16(bad.data(), kDmOffSize, 60);
  std::vector<BYTE> out = current;
  EXPECT_FALSE(DrvConvertDevMode(Name(), Dm(bad), Dm(out), &size, CDM_CONVERT));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// CDM_CONVERT by the version verdict of the input, on a printer whose
// settings live in the machine folder: an older minor version is stepped
// up, an older major version gives the driver's defaults; a printer
// without its settings file converts and does nothing else.
TEST_F(ConvertDevmodeTest, ConvertByVerdict) {
  const std::vector<BYTE> current = Defaults();
  const DWORD version = DmGetPrivVersion(current.data());
  // The machine data folder and the printer's settings file, as
  // installation leaves them.
  ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
  WCHAR ini[kNameChars] = {};
  ASSERT_TRUE(PathGetPrinterIniFor(ini, 0, 0, printer_));
  if (!FileExists(ini)) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"Installed", u"Type", u"1", ini));
  }
  struct Case {
    const char* what;
    DWORD inVersion;
    SHORT orientOut;  // orientation the output carries
  };
  const Case cases[] = {
      {"current", version, 2},
      {"older minor: converted", version - 1, 2},
      {"older major: defaults", version - 100, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> in = current;
    Dm(in)->dmOrientation = 2;
    DmStoreU32(in.data(), kDmOffPrivVersion, c.inVersion);
    std::vector<BYTE> out = current;
    LONG size = kDmTotalSize;
    ASSERT_TRUE(DrvConvertDevMode(Name(), Dm(in), Dm(out), &size, CDM_CONVERT));
    EXPECT_EQ(size, static_cast<LONG>(kDmTotalSize));
    EXPECT_EQ(DmGetPrivVersion(out.data()), version);
    EXPECT_EQ(Dm(out)->dmOrientation, c.orientOut);
  }
  // Without the settings file nothing but the conversion happens.
  ASSERT_TRUE(DeleteFileW(ini));
  std::vector<BYTE> in = current;
  std::vector<BYTE> out = current;
  LONG size = kDmTotalSize;
  PlatTraceStart();
  EXPECT_TRUE(DrvConvertDevMode(Name(), Dm(in), Dm(out), &size, CDM_CONVERT));
  std::string trace(PlatTraceRead(nullptr, 0), '\0');
  PlatTraceRead(trace.data(), static_cast<DWORD>(trace.size()));
  PlatTraceStop();
  EXPECT_EQ(trace.find("ini.set"), std::string::npos) << trace;
  EXPECT_FALSE(FileExists(ini));
}

// On a terminal server the install record says what a conversion did: an
// older minor version or the same version upgrades the printer's data
// (type 2; older lists are rewritten in the current version), an older
// major version installs it afresh (type 1), and an administrator's
// settings for the printer install it from them (type 3, the settings
// consumed, the identities left for the job-control service).
TEST_F(ConvertDevmodeTest, ConversionInstallsOrUpgradesAndRecordsIt) {
  const std::vector<BYTE> current = Defaults();
  const DWORD version = DmGetPrivVersion(current.data());
  ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
  WCHAR ini[kNameChars] = {};
  ASSERT_TRUE(PathGetPrinterIniFor(ini, 0, 0, printer_));
  // A preset of the printer, its file written by an older driver.
  WCHAR preset[kPathChars] = {};
  ASSERT_EQ(PresetMakeUserFileName(ctx_, preset), 1);
  ASSERT_EQ(PresetAppendEntry(ctx_, preset, u"Old", u""), 1);
  ASSERT_EQ(PresetSave(ctx_, 0), 1);
  // A preset file keeps its settings in the printer's section.
  const WCHAR* section = Name();
  auto presetVersion = [&] {
    WCHAR text[16] = {};
    IniGetString(section, u"ZstVersion", u"", text, 16, preset);
    return std::u16string(text);
  };
  ASSERT_EQ(presetVersion(), u"322");
  const WCHAR* admin = AdminIni();
  PlatSetConfigValue("os", "terminal_server", "yes");
  UseOs("5", "1", "");
  struct Case {
    const char* what;
    DWORD inVersion;
    bool adminSettings;
    const char16_t* type;  // "DrvInstType" afterwards
  };
  const Case cases[] = {
      {"same version", version, false, u"2"},
      {"older minor", version - 1, false, u"2"},
      {"older major", version - 100, false, u"1"},
      {"administrator's settings", version, true, u"3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IniWriteString(section, u"ZstVersion", u"321", preset);
    IniWriteString(section, u"DrvInstType", nullptr, ini);
    if (c.adminSettings) {
      ASSERT_TRUE(IniWriteString(Name(), u"SetOwnerID", u"Owner B", admin));
    }
    std::vector<BYTE> in = current;
    DmStoreU32(in.data(), kDmOffPrivVersion, c.inVersion);
    std::vector<BYTE> out = current;
    LONG size = kDmTotalSize;
    ASSERT_TRUE(DrvConvertDevMode(Name(), Dm(in), Dm(out), &size, CDM_CONVERT));
    EXPECT_EQ(DmGetPrivVersion(out.data()), version);
    WCHAR type[16] = {};
    IniGetString(Name(), u"DrvInstType", u"", type, 16, ini);
    EXPECT_EQ(std::u16string(type), c.type);
    if (c.inVersion == version - 1) {
      EXPECT_EQ(presetVersion(), u"322") << "the list rewritten";
    }
    if (c.adminSettings) {
      WCHAR owner[32] = {};
      IniGetString(Name(), u"SetOwnerID", u"", owner, 32, admin);
      EXPECT_EQ(owner[0], 0) << "the administrator's key is consumed";
      IniGetString(Name(), u"DrvInstSet", u"", owner, 32, admin);
      EXPECT_EQ(std::u16string(owner), u"1");
    }
  }
  PlatSetConfigValue("os", "terminal_server", "no");
}

// The driver's default devmode for a printer that was never installed
// installs it, from an administrator's settings when there are some; one
// whose installation is done gets the defaults and installs nothing.
TEST_F(ConvertDevmodeTest, DriverDefaultInstallsAPrinterWithAdministratorSettings) {
  const WCHAR* admin = AdminIni();
  ASSERT_TRUE(IniWriteString(Name(), u"SetUserID", u"BOB01", admin));
  ASSERT_TRUE(IniWriteString(Name(), u"SetUserCode", u"1234", admin));
  DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"BatchInstallDone"));
  std::vector<BYTE> out(kDmTotalSize, 0);
  LONG size = kDmTotalSize;
  ASSERT_TRUE(DrvConvertDevMode(Name(), nullptr, Dm(out), &size, CDM_DRIVER_DEFAULT));
  EXPECT_TRUE(DmPrivateIsCurrent(out.data()));
  WCHAR value[32] = {};
  IniGetString(Name(), u"SetUserID", u"", value, 32, admin);
  EXPECT_EQ(value[0], 0) << "consumed";
  IniGetString(Name(), u"DrvInstSet", u"", value, 32, admin);
  EXPECT_EQ(std::u16string(value), u"1") << "the identities wait for the job-control service";
  DWORD done = 0, type = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"BatchInstallDone"), &type,
                            reinterpret_cast<BYTE*>(&done), sizeof done, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_NE(done, 0u);
  WCHAR ini[kNameChars] = {};
  ASSERT_TRUE(PathGetPrinterIniFor(ini, 0, 0, printer_));
  IniGetString(Name(), u"BatchInstallDone", u"", value, 32, ini);
  EXPECT_EQ(std::u16string(value), u"1") << "the printer's own INI section";
  // Installed, with a default devmode kept by the spooler: defaults only,
  // the administrator's new keys left for no one.
  SetPrinterDevmode(out);
  IniWriteString(Name(), u"SetOwnerID", u"Late", admin);
  ASSERT_TRUE(DrvConvertDevMode(Name(), nullptr, Dm(out), &size, CDM_DRIVER_DEFAULT));
  IniGetString(Name(), u"SetOwnerID", u"", value, 32, admin);
  EXPECT_EQ(std::u16string(value), u"Late");
}

// An output devmode that claims more private bytes than this driver's
// gets at most its own sizes: nothing spills past the whole devmode into
// the context or past the caller's buffer.
TEST_F(ConvertDevmodeTest, OversizedOutputIsBounded) {
  const std::vector<BYTE> current = Defaults();
  std::vector<BYTE> in = current;
  DmStoreU32(in.data(), kDmOffPrivVersion, DmGetPrivVersion(current.data()) - 1);
  std::vector<BYTE> out(kDmPublicSize + 2000, kGuard);
  std::copy(current.begin(), current.end(), out.begin());
  Dm(out)->dmDriverExtra = 2000;
  std::fill(out.begin() + kDmTotalSize, out.end(), kGuard);
  LONG size = static_cast<LONG>(out.size());
  DrvConvertDevMode(Name(), Dm(in), Dm(out), &size, CDM_CONVERT);
  for (size_t i = kDmTotalSize; i < out.size(); ++i) ASSERT_EQ(out[i], kGuard) << "byte " << i;
}

// Driver upgrade: level 1 with a printer that opens writes the driver's
// file names; anything else is an invalid parameter.
TEST_F(ConvertDevmodeTest, UpgradePrinter) {
  DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"DriverIniFileName"));
  DRIVER_UPGRADE_INFO_1 info{Name(), nullptr};
  DRIVER_UPGRADE_INFO_1 unknown{const_cast<LPWSTR>(u"No Such Printer"), nullptr};
  DRIVER_UPGRADE_INFO_1 unnamed{nullptr, nullptr};
  struct Case {
    DWORD level;
    void* info;
  };
  for (Case c : {Case{2, &info}, Case{1, nullptr}, Case{1, &unknown}, Case{1, &unnamed}}) {
    SetLastError(0);
    EXPECT_FALSE(DrvUpgradePrinter(c.level, static_cast<LPBYTE>(c.info)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_TRUE(DrvUpgradePrinter(1, reinterpret_cast<LPBYTE>(&info)));
  DWORD type = 0, needed = 0;
  WCHAR value[kNameChars] = {};
  EXPECT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"DriverIniFileName"), &type,
                            reinterpret_cast<BYTE*>(value), sizeof value - 2, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_GT(needed, 0u);
}

// The install flag counts per thread: a call on another thread neither
// sees it nor lowers it; contexts made while it is up carry the install
// kind.
TEST_F(ConvertDevmodeTest, InstallFlagPerThread) {
  UiRaiseInstallFlag();
  DriverContext* during = CtxCreateBasic(printer_, printer_, 0, kCtxKindUi);
  ASSERT_NE(during, nullptr);
  EXPECT_TRUE(CtxWork(during)->kind & kCtxKindInstall);
  CtxDestroy(during, kReleaseDestroy);
  UiRaiseInstallFlag();
  int other = -1;
  std::thread t([&] {
    other = UiInstallFlag();
    UiLowerInstallFlag();
  });
  t.join();
  EXPECT_EQ(other, 0);
  UiLowerInstallFlag();
  EXPECT_EQ(UiInstallFlag(), 1);
  UiLowerInstallFlag();
  EXPECT_EQ(UiInstallFlag(), 0);
  UiLowerInstallFlag();
  EXPECT_EQ(UiInstallFlag(), 0) << "never below zero";
  DriverContext* after = CtxCreateBasic(printer_, printer_, 0, kCtxKindUi);
  ASSERT_NE(after, nullptr);
  EXPECT_FALSE(CtxWork(after)->kind & kCtxKindInstall);
  CtxDestroy(after, kReleaseDestroy);
}

}  // namespace
