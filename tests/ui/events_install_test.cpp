// The install steps of the printer events: the initialise event runs the
// real installation (regional defaults, model registration, the INI key
// table), leaves a printer the administrator prepared to its later set-up,
// and the install flag belongs to the thread that raised it.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "settings/context.h"
#include "settings/sys_memory.h"
#include "storage/data_dirs.h"
#include "storage/install_admin.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "support/context_fixture.h"
#include "support/test_printer.h"
#include "ui/events.h"
#include "ui/events_install.h"
#include "win/files.h"
#include "win/sysinfo.h"
#include "win/winspool.h"

namespace {

// Sends the initialise event to a printer the fixture adds, then reads INI files and printer data
// back to see which install steps took place. SetUp resolves the driver and administrator INI
// paths first, because the tests plant their input there before they call Initialize. The
// printer's name doubles as the section name in the per-printer INI lookups. The flag test sends
// no event: it raises and lowers the flag itself and observes it both directly and through the
// kind of the contexts it makes.
constexpr WCHAR kPrinter[] = u"Install Event Printer";

// Keeps the low byte of each UTF-16 unit, so it suits ASCII values; a null pointer gives an empty
// string.
std::string N(const WCHAR* w) {
  std::string s;
  for (; w && *w; ++w) s.push_back(static_cast<char>(*w));
  return s;
}

std::string Get(const std::u16string& file, const WCHAR* section, const WCHAR* key) {
  WCHAR buf[512] = {};
  IniGetString(section, key, u"<none>", buf, 512, file.c_str());
  return N(buf);
}

bool HasData(HANDLE printer, const WCHAR* name) {
  BYTE buf[512];
  DWORD type = 0, needed = 0;
  return GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, buf, sizeof buf, &needed) == ERROR_SUCCESS;
}

class InstallEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    printer_ = AddTestPrinter(kPrinter);
    ASSERT_NE(printer_, nullptr);
    WCHAR ini[kPathChars] = {};
    ASSERT_TRUE(PathGetDriverIniFor(printer_, ini) && ini[0]);
    driverIni_ = ini;
    WCHAR admin[kPathChars] = {};
    ASSERT_TRUE(PathGetAdminIniInto(admin, kPathChars));
    adminIni_ = admin;
  }
  void TearDown() override { CloseTestPrinter(printer_); }
  BOOL Initialize() {
    // The event takes a writable name, so the constant is copied first.
    std::u16string name = kPrinter;
    return DrvPrinterEvent(name.data(), kPrinterEventInitialize, 0, 0);
  }
  HANDLE printer_ = nullptr;
  std::u16string driverIni_, adminIni_;
};

TEST_F(InstallEventTest, InitializeRunsTheInstallation) {
  // The model named here is the section expected in norvadb.ini below, so the entry has to stand
  // before the event runs.
  IniWriteString(u"Models", kTestDriver, u"ModelE", driverIni_.c_str());
  ASSERT_TRUE(Initialize());
  WCHAR windows[kPathChars] = {};
  GetWindowsDirectoryW(windows, kPathChars);
  EXPECT_EQ(Get(std::u16string(windows) + u"\\norvadb.ini", u"ModelE", u"ResDll"), "zemamodelres.dll");
  WCHAR init[kPathChars] = {}, printerIni[kPathChars] = {};
  ASSERT_TRUE(DirGetMachineDataFor(printer_, init, kPathChars));
  EXPECT_EQ(Get(std::u16string(init) + u"\\norvauser.ini", kPrinter, u"DefPaper"), "9");
  ASSERT_TRUE(PathGetPrinterIniFor(printerIni, 0, 0, printer_));
  EXPECT_EQ(Get(printerIni, kPrinter, u"PresetRefresh"), "0") << "the key table was seeded";
  EXPECT_TRUE(HasData(printer_, u"DriverName"));
}

TEST_F(InstallEventTest, PrinterTheAdministratorPreparedWaitsForItsSetUp) {
  IniWriteString(kPrinter, u"SetUserID", u"admin1", adminIni_.c_str());
  ASSERT_TRUE(Initialize());
  // The event answered TRUE, so the missing DriverName is what shows that the set-up was put off.
  EXPECT_FALSE(HasData(printer_, u"DriverName"));
  EXPECT_EQ(Get(adminIni_, kPrinter, u"SetUserID"), "admin1") << "nothing consumed yet";
}

// A context made on another thread while this one installs is not an
// install context, and the flag is down again once the install is over.
TEST_F(InstallEventTest, InstallFlagIsPerThread) {
  // Asks for a plain UI context on the calling thread; the install bit can therefore only come
  // from the flag, not from the request. A failed creation reads as false.
  auto installKind = [&] {
    DriverContext* ctx = CtxCreateBasic(printer_, printer_, 0, kCtxKindUi);
    const bool install = ctx && (ctx->work->kind & kCtxKindInstall) != 0;
    CtxReleaseEx(ctx, kReleaseDestroy);
    return install;
  };
  uievents::InstallFlagRaise();
  EXPECT_TRUE(uievents::InstallInProgress());
  EXPECT_TRUE(installKind());
  // Both start as true, so the checks after the join pass only if the thread really ran and stored
  // false.
  bool otherInProgress = true, otherInstall = true;
  std::thread other([&] {
    otherInProgress = uievents::InstallInProgress() != FALSE;
    otherInstall = installKind();
  });
  other.join();
  EXPECT_FALSE(otherInProgress);
  EXPECT_FALSE(otherInstall);
  // The first raise still stands, so the count goes to 2 here, then to 1 with the flag still up,
  // and to 0 at the second lowering.
  uievents::InstallFlagRaise();
  uievents::InstallFlagLower();
  EXPECT_TRUE(uievents::InstallInProgress()) << "nested raises count";
  uievents::InstallFlagLower();
  EXPECT_FALSE(uievents::InstallInProgress());
  EXPECT_FALSE(installKind());
  zematest::ResetEngine();
}

}  // namespace
