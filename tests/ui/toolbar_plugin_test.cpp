// The toolbar plug-in on the device sheet, opened through PrinterProperties
// and the common property-sheet service: a copy of the stand-in "zematbui"
// named by the catalogue and listed in the printer's data adds its own page
// (made from the template it builds in memory) after the driver's pages,
// is given the page record, and stays loaded until the sheet closes; every
// step that fails adds no page and gives back what the plug-in handed out,
// as its call log shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "connect/connect.h"
#include "plat/plat.h"
#include "plat/ui_harness.h"
#include "settings/context_cache.h"
#include "support/test_root.h"
#include "ui/sheet_fixture.h"
#include "ui/ui_entry.h"
#include "win/registry.h"
#include "win/winspool.h"

namespace {

constexpr char kTbuiId[] = "com.norva.tolvaUI";
constexpr char kPluginPath[] = "C:\\plug\\tolva\\tbui.dll";
// Controls of the stand-in's page.
constexpr int kPrinterText = 100;
constexpr int kShowToolbarCheck = 102;

std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class ToolbarPluginTest : public SheetTest {
 protected:
  ToolbarPluginTest() : SheetTest(u"Toolbar Printer") {}

  // The plug-in as its installer leaves it: the library under the path
  // the catalogue names, and the printer's data listing its id.
  std::string Install(const std::string& script, const std::string& variant = "zematbui") {
    char host[4096] = {};
    PlatMapPath(W(kPluginPath).c_str(), host, sizeof host);
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::filesystem::copy_file(zematest::LibDir() + "/lib" + variant + ".so", host,
                               std::filesystem::copy_options::overwrite_existing);
    zematest::WriteText(std::string(host) + ".script", script);
    std::filesystem::remove(std::string(host) + ".log");
    HKEY key = nullptr;
    const std::u16string sub = W(std::string("Software\\NORVA\\ZemaPlugins\\TolvaUI\\") + kTbuiId);
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string path = W(kPluginPath);
    RegSetValueExW(key, u"InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>((path.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
    DWORD count = 1;
    std::u16string name = u"PluginIDCount";
    EXPECT_EQ(SetPrinterDataW(printer_, name.data(), REG_DWORD, reinterpret_cast<BYTE*>(&count), 4),
              static_cast<DWORD>(ERROR_SUCCESS));
    std::u16string id = W(kTbuiId);
    name = u"PluginID0";
    EXPECT_EQ(SetPrinterDataW(printer_, name.data(), REG_SZ, reinterpret_cast<BYTE*>(id.data()),
                              static_cast<DWORD>((id.size() + 1) * sizeof(WCHAR))),
              static_cast<DWORD>(ERROR_SUCCESS));
    return host;
  }
  static std::vector<std::string> Log(const std::string& host) {
    std::vector<std::string> lines;
    std::istringstream in(zematest::ReadText(host + ".log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Opens the device sheet and notes its tabs' count and the last tab's
  // page; Cancel closes it.
  int OpenDeviceSheet(HWND* lastPage = nullptr, std::string* printerText = nullptr, bool* checkEnabled = nullptr) {
    int tabs = 0;
    CtxCacheExpire(1);
    ui_.OnModal([&](HWND sheet) {
      while (ui_.SelectTab(sheet, tabs)) ++tabs;
      ASSERT_GT(tabs, 0);
      ASSERT_TRUE(ui_.SelectTab(sheet, tabs - 1));
      HWND page = ui_.CurrentPage(sheet);
      if (lastPage) *lastPage = page;
      for (const uiharness::ControlRow& row : ui_.Snapshot(page)) {
        if (row.id == kPrinterText && printerText) *printerText = row.text;
        if (row.id == kShowToolbarCheck && checkEnabled) *checkEnabled = row.enabled;
      }
      ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
    });
    PrinterProperties(nullptr, printer_);
    return tabs;
  }
};

// The plug-in's page is the sheet's last tab, made from its in-memory
// template, and the plug-in was told the printer, the sheet's rights, the
// model and the record's version; it was closed, given back and unloaded
// only when the sheet closed.
TEST_F(ToolbarPluginTest, ItsPageFollowsTheDriversPages) {
  const int driverTabs = OpenDeviceSheet();
  const std::string host = Install("");
  HWND page = nullptr;
  std::string printerText;
  bool checkEnabled = false;
  EXPECT_EQ(OpenDeviceSheet(&page, &printerText, &checkEnabled), driverTabs + 1);
  EXPECT_EQ(printerText, "Printer: Toolbar Printer");
  EXPECT_TRUE(checkEnabled);
  const std::vector<std::string> expected = {
      "load",
      "GetInterface version=256 -> 0 table",
      "Open -> 0 handle",
      "CreatePage size=40 printer=Toolbar Printer maychange=1 color=0 auth=0 model=3,5,1 version=17.1 -> 0 page",
      "Close",
      "Dispose",
      "unload"};
  EXPECT_EQ(Log(host), expected);
}

// Every step that fails adds no page, and the plug-in gets back what it
// handed out: the table when it gave one, the handle when it opened.
TEST_F(ToolbarPluginTest, EveryFailedStepUnloadsThePlugin) {
  const int driverTabs = OpenDeviceSheet();
  struct Case {
    const char* name;
    const char* script;
    const char* variant;
    std::vector<std::string> log;
  } cases[] = {
      {"no dispose export", "", "zematbui_nodispose", {"load", "unload"}},
      {"interface refused", "interface = fail", "zematbui",
       {"load", "GetInterface version=256 -> 1 notable", "unload"}},
      {"no table", "interface = null", "zematbui", {"load", "GetInterface version=256 -> 0 notable", "unload"}},
      {"no handle", "open = nohandle", "zematbui",
       {"load", "GetInterface version=256 -> 0 table", "Open -> 0 nohandle", "Dispose", "unload"}},
      {"page refused", "page = fail", "zematbui",
       {"load", "GetInterface version=256 -> 0 table", "Open -> 0 handle",
        "CreatePage size=40 printer=Toolbar Printer maychange=1 color=0 auth=0 model=3,5,1 version=17.1 -> 1",
        "Close", "Dispose", "unload"}},
      {"no page", "page = nopage", "zematbui",
       {"load", "GetInterface version=256 -> 0 table", "Open -> 0 handle",
        "CreatePage size=40 printer=Toolbar Printer maychange=1 color=0 auth=0 model=3,5,1 version=17.1 -> 0 nopage",
        "Close", "Dispose", "unload"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string host = Install(c.script, c.variant);
    EXPECT_EQ(OpenDeviceSheet(), driverTabs);
    EXPECT_EQ(Log(host), c.log);
  }
}

// Listed in the printer's data but not in the catalogue, or named by the
// catalogue but not listed: the library is never loaded.
TEST_F(ToolbarPluginTest, NotListedOrNotInstalledLoadsNothing) {
  const int driverTabs = OpenDeviceSheet();
  const std::string host = Install("");
  DWORD none = 0;
  std::u16string name = u"PluginIDCount";
  ASSERT_EQ(SetPrinterDataW(printer_, name.data(), REG_DWORD, reinterpret_cast<BYTE*>(&none), 4),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(OpenDeviceSheet(), driverTabs);
  EXPECT_TRUE(Log(host).empty());
  Install("");
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, W(std::string("Software\\NORVA\\ZemaPlugins\\TolvaUI\\") + kTbuiId).c_str()),
            ERROR_SUCCESS);
  EXPECT_EQ(OpenDeviceSheet(), driverTabs);
  EXPECT_TRUE(Log(host).empty());
}

}  // namespace
