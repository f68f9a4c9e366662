// Document properties on a terminal server whose printer stands for a
// client machine's printer: the first call takes the client's lists, as
// the installation downloaded them, into the user's data through the
// connection-library stand-in ("norvatsbidi.dll" in the system directory),
// once for the printer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "connect/ts_import.h"
#include "entry_fixture.h"
#include "plat/plat.h"
#include "settings/context_steps.h"
#include "storage/data_dirs.h"
#include "support/test_root.h"
#include "win/profile.h"
#include "win/registry.h"

namespace {

std::string HostOf(const std::u16string& win) {
  char out[1024] = {};
  return PlatMapPath(win.c_str(), out, sizeof out) ? out : "";
}

class DocPropertiesTsTest : public EntryTest {
 protected:
  void SetUp() override {
    EntryTest::SetUp();
    // An ASSERT in the base SetUp only leaves that function, so its failure has to be checked
    // here.
    if (HasFatalFailure()) return;
    dll_ = HostOf(u"C:\\WINDOWS\\system32\\norvatsbidi.dll");
    std::filesystem::create_directories(std::filesystem::path(dll_).parent_path());
    std::filesystem::copy_file(zematest::LibDir() + "/libnorvatsbidi.so", dll_,
                               std::filesystem::copy_options::overwrite_existing);
    zematest::WriteText(dll_ + ".script", "");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kTsRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    RegSetValueExW(key, kTsRegistryFlag, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(key);
    ASSERT_TRUE(PlatSetConfigValue("os", "terminal_server", "yes"));
    // Comes after the terminal_server change because UseOs also drops the cached system answers.
    UseOs("5", "1", "");
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
  }
  void TearDown() override {
    // The base TearDown clears only the version values, so this one is put back here, before the
    // base resets the cached answers.
    PlatSetConfigValue("os", "terminal_server", "no");
    EntryTest::TearDown();
  }
  DWORD State(const WCHAR* name) {
    DWORD v = 0, type = 0, needed = 0;
    if (GetPrinterDataW(printer_, const_cast<WCHAR*>(name), &type, reinterpret_cast<BYTE*>(&v), 4, &needed) !=
        ERROR_SUCCESS)
      return 0xFFFFFFFF;
    return v;
  }
  void SetState(const WCHAR* name, DWORD v) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<WCHAR*>(name), REG_BINARY, reinterpret_cast<BYTE*>(&v), 4),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  int Logged(const std::string& prefix) {
    const std::string log = zematest::ReadText(dll_ + ".log");
    int n = 0;
    // Counts matches anywhere in the log, not just at line starts.
    for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1)) ++n;
    return n;
  }
  std::string dll_;
};

TEST_F(DocPropertiesTsTest, FirstCallTakesTheClientsListsOnce) {
  // The installation's download: the client's PrinterIni in the printer's
  // download folder, marked downloaded.
  WCHAR folder[kPathChars] = {}, ini[kPathChars] = {};
  ASSERT_TRUE(TsDownloadFolder(ctx_, folder));
  CtxStepTable().printerIniPath(ctx_, ini);
  const std::u16string iniName = std::u16string(ini).substr(std::u16string(ini).find_last_of(u'\\') + 1);
  // The folder ends in a backslash: the name is appended directly, and the next line cuts that
  // last character off.
  const std::u16string downloaded = std::u16string(folder) + iniName;
  std::filesystem::create_directories(HostOf(std::u16string(folder).substr(0, std::u16string(folder).size() - 1)));
  zematest::WriteText(HostOf(downloaded), "[Client Printer]\nCount=0\nQualityCount=0\n[tslink]\nTslinkFlg=1\n");
  SetState(kTsKeyConnection, 1);
  SetState(kTsKeyIni, 1);

  std::vector<BYTE> out(kDmTotalSize, 0);
  // The log count is cumulative, so still finding 1 after the second call shows that it asked
  // nothing more.
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    ASSERT_EQ(DrvDocumentProperties(nullptr, printer_, Name(), Dm(out), nullptr, DM_OUT_BUFFER), 1);
    EXPECT_EQ(State(kTsKeyIni), 2u) << "taken into the user's data";
    EXPECT_EQ(GetPrivateProfileIntW(kTsSectionTslink, kTsKeyFlg, 0, downloaded.c_str()), 2u);
    EXPECT_EQ(Logged("NMGetServerType"), 1) << "the client is asked once";
  }
  EXPECT_EQ(Logged("load"), Logged("free"));
}

}  // namespace
