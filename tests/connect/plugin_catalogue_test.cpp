// The plug-in clients on a printer of the built-in model: the catalogue
// merged from the registry and "ZEMAPLUG.ini", read by a user without
// administrator rights too; the toolbar plug-in's listing in printer data
// and its path; and the UI-control plug-ins (copies of the stand-in
// "zemauictrl" driven by their scripts) claiming the copy guard and the
// watermark, each one unloaded whatever step fails, as their logs show.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "connect/connect.h"
#include "connect/plugin_api.h"
#include "devmode/dm_merge.h"
#include "plat/identity.h"
#include "plat/plat.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "support/context_fixture.h"
#include "support/test_root.h"
#include "win/files.h"
#include "win/nls.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/winspool.h"

namespace {

std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string N(const std::u16string& s) { return std::string(s.begin(), s.end()); }

class PluginTest : public ModelPrinterTest {
 protected:
  PluginTest() : ModelPrinterTest(u"Plugin Printer") {}
  void TearDown() override {
    PlatSetIdentity(nullptr, FALSE, FALSE);
    ModelPrinterTest::TearDown();
  }
  // The driver folder as the catalogue is given it (no trailing backslash).
  std::string Folder() {
    WCHAR dir[kPathChars] = {};
    CtxStepTable().driverDirFor(ctx_->printer, dir);
    std::string s = N(dir);
    if (!s.empty() && s.back() == '\\') s.pop_back();
    return s;
  }
  std::u16string Ini() { return W(Folder() + "\\ZEMAPLUG.ini"); }
  void IniSet(const std::string& section, const std::string& key, const std::string& value) {
    ASSERT_TRUE(WritePrivateProfileStringW(W(section).c_str(), W(key).c_str(), W(value).c_str(), Ini().c_str()));
  }
  // A registry plug-in of a category with its values ("" leaves one out).
  void RegAdd(const std::string& category, const std::string& id, const std::string& path,
              const std::string& name = "", DWORD forceRaw = 0) {
    HKEY key = nullptr;
    const std::u16string sub = W("Software\\NORVA\\ZemaPlugins\\" + category + "\\" + id);
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    auto str = [&](const char16_t* value, const std::string& text) {
      const std::u16string w = W(text);
      RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(w.c_str()),
                     static_cast<DWORD>((w.size() + 1) * sizeof(WCHAR)));
    };
    if (!path.empty()) str(u"InstallPath", path);
    if (!name.empty()) str(u"Name", name);
    if (forceRaw) RegSetValueExW(key, u"ForceRAW", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&forceRaw), 4);
    RegCloseKey(key);
  }
  // What a catalogue holds, one line per record: id|name|path|forceRaw|perPrinter.
  std::vector<std::string> Records(const std::string& category) {
    std::vector<std::string> out;
    PluginCatalogue* c = PluginLoadCatalogue(category.c_str(), Folder().c_str());
    if (c == nullptr) return out;
    for (DWORD i = 0; i < c->count; ++i) {
      const PluginRecord* r = c->records[i];
      out.push_back(std::string(r->id) + "|" + (r->name ? r->name : "-") + "|" +
                    (r->installPath ? r->installPath : "-") + "|" + std::to_string(r->forceRaw) + "|" +
                    std::to_string(r->perPrinter));
    }
    PluginFreeCatalogue(c);
    return out;
  }
  void SetPrinterString(const std::string& name, const std::u16string& value, DWORD bytes) {
    std::u16string n = W(name);
    ASSERT_EQ(SetPrinterDataW(ctx_->printer, n.data(), REG_SZ, reinterpret_cast<BYTE*>(const_cast<char16_t*>(value.data())), bytes),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  void SetPrinterDword(const std::string& name, DWORD value) {
    std::u16string n = W(name);
    ASSERT_EQ(SetPrinterDataW(ctx_->printer, n.data(), REG_DWORD, reinterpret_cast<BYTE*>(&value), 4),
              static_cast<DWORD>(ERROR_SUCCESS));
  }

  // A copy of a UI-control stand-in under a Windows path, with its script.
  std::string InstallPlugin(const std::string& winPath, const std::string& script,
                            const std::string& variant = "zemauictrl") {
    char host[4096] = {};
    PlatMapPath(W(winPath).c_str(), host, sizeof host);
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    if (variant == "garbage") {
      zematest::WriteText(host, "no shared object\n");
    } else if (variant != "none") {
      std::filesystem::copy_file(zematest::LibDir() + "/lib" + variant + ".so", host,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    zematest::WriteText(std::string(host) + ".script", script);
    std::filesystem::remove(std::string(host) + ".log");
    return host;
  }
  static std::vector<std::string> Log(const std::string& host) {
    std::vector<std::string> lines;
    std::istringstream in(zematest::ReadText(host + ".log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static int Count(const std::vector<std::string>& log, const std::string& part) {
    int n = 0;
    for (const std::string& l : log) n += l.find(part) != std::string::npos ? 1 : 0;
    return n;
  }
  static int Exact(const std::vector<std::string>& log, const std::string& line) {
    int n = 0;
    for (const std::string& l : log) n += l == line ? 1 : 0;
    return n;
  }
  LONG Get(WORD id) { return static_cast<LONG>(ItemGetById(ctx_, id)); }
};

}  // namespace

// Registry records first, in enumeration order, then the INI's ids the
// registry does not list (compared without regard to case): the same id in
// both gives the registry's record with its absolute path; an INI path is
// relative to the driver folder; an empty "PluginID1" of three gives no
// record; a registry string of 252 bytes or more is not taken.
TEST_F(PluginTest, CatalogueMergesRegistryAndIni) {
  EXPECT_TRUE(Records("UIControl").empty());
  RegAdd("UIControl", "Alpha", "C:\\plug\\alpha.dll", "Alpha plug-in", 1);
  RegAdd("UIControl", "Beta", "", std::string(126, 'n'));
  IniSet("UIControl", "Count", "3");
  IniSet("UIControl", "PluginID0", "ALPHA");
  IniSet("UIControl", "PluginID1", "");
  IniSet("UIControl", "PluginID2", "Gamma");
  IniSet("ALPHA", "InstallPath", "other\\alpha.dll");
  IniSet("Gamma", "Name", "Gamma plug-in");
  IniSet("Gamma", "InstallPath", "plug\\gamma.dll");
  IniSet("Gamma", "PerPrinter", "1");
  const std::vector<std::string> want = {
      "Alpha|Alpha plug-in|C:\\plug\\alpha.dll|1|0",
      "Beta|-|-|0|0",
      "Gamma|Gamma plug-in|" + Folder() + "\\plug\\gamma.dll|0|1",
  };
  EXPECT_EQ(Records("UIControl"), want);
  // Another category lists nothing of these.
  EXPECT_TRUE(Records("iZEMAFilter").empty());
  // An id longer than 250 characters in the INI is not taken.
  IniSet("TolvaUI", "Count", "2");
  IniSet("TolvaUI", "PluginID0", std::string(251, 'x'));
  IniSet("TolvaUI", "PluginID1", "short");
  EXPECT_EQ(Records("TolvaUI"), std::vector<std::string>{"short|-|-|0|0"});
  // A count of two billion is read as far as the catalogue's limit only.
  IniSet("iZEMAFilter", "Count", "2000000000");
  IniSet("iZEMAFilter", "PluginID0", "filter");
  IniSet("iZEMAFilter", "PluginID255", "last");
  IniSet("iZEMAFilter", "PluginID256", "beyond");
  EXPECT_EQ(Records("iZEMAFilter"), (std::vector<std::string>{"filter|-|-|0|0", "last|-|-|0|0"}));
}

// A registry id the code page cannot spell ("a" with a macron, in neither
// the Western nor the Japanese code page) converts with a "?", and no key of
// that name opens again: it yields no record, and a catalogue of no records
// is no catalogue (callers take one as holding at least one record).
TEST_F(PluginTest, AnIdTheCodePageCannotSpellYieldsNoRecord) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\NORVA\\ZemaPlugins\\UIControl\\odd\u0101", 0, nullptr,
                            0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(PluginLoadCatalogue("UIControl", Folder().c_str()), nullptr);
  RegAdd("UIControl", "Alpha", "C:\\plug\\alpha.dll");
  EXPECT_EQ(Records("UIControl"), std::vector<std::string>{"Alpha|-|C:\\plug\\alpha.dll|0|0"});
}

// An INI id whose value begins with a NUL byte (the file is anyone's bytes)
// is as empty as a missing one: it is not listed as a plug-in without an id.
TEST_F(PluginTest, AnIniIdBeginningWithANulIsNoId) {
  const std::string text = std::string("[UIControl]\r\nCount=2\r\nPluginID0=") + '\0' +
                           "Alpha\r\nPluginID1=Beta\r\n";
  HANDLE h = CreateFileW(Ini().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
  CloseHandle(h);
  EXPECT_EQ(Records("UIControl"), std::vector<std::string>{"Beta|-|-|0|0"});
}

// The registry's plug-ins are read with read rights only: a user without
// administrator rights gets the same catalogue.
TEST_F(PluginTest, AUserWithoutAdministratorRightsSeesRegistryPlugins) {
  RegAdd("UIControl", "Alpha", "C:\\plug\\alpha.dll");
  PlatSetIdentity(u"guest", FALSE, TRUE);
  EXPECT_EQ(Records("UIControl"), std::vector<std::string>{"Alpha|-|C:\\plug\\alpha.dll|0|0"});
}

// The toolbar plug-in is listed when a "PluginID%d" below "PluginIDCount"
// holds its id, read in order until one is missing; a value that fills the
// read's buffer without a terminator is no id (and is read no further).
TEST_F(PluginTest, ToolbarListingRule) {
  const std::u16string id = u"com.norva.tolvaUI";
  const DWORD bytes = static_cast<DWORD>((id.size() + 1) * sizeof(WCHAR));
  EXPECT_FALSE(PluginTbuiListed(ctx_));
  SetPrinterDword("PluginIDCount", 2);
  SetPrinterString("PluginID1", id, bytes);
  EXPECT_FALSE(PluginTbuiListed(ctx_)) << "index 0 is missing";
  SetPrinterString("PluginID0", u"com.other.plugin", 34);
  EXPECT_TRUE(PluginTbuiListed(ctx_));
  // 130 characters with no terminator: exactly the 260-byte buffer.
  std::u16string full = id + std::u16string(130 - id.size(), u'x');
  SetPrinterString("PluginID0", full, 260);
  SetPrinterDword("PluginIDCount", 1);
  EXPECT_FALSE(PluginTbuiListed(ctx_));
}

// The toolbar plug-in's path is its first catalogue record's: a registry
// record without "InstallPath" gives none, even though the INI names one
// for the same id.
TEST_F(PluginTest, ToolbarRecordWithoutInstallPath) {
  IniSet("TolvaUI", "Count", "1");
  IniSet("TolvaUI", "PluginID0", "com.norva.tolvaUI");
  IniSet("com.norva.tolvaUI", "InstallPath", "tolva\\tolvaui.dll");
  char path[kPluginPathBytes] = {};
  ASSERT_TRUE(PluginFindTbuiPath(ctx_, path));
  EXPECT_EQ(std::string(path), Folder() + "\\tolva\\tolvaui.dll");
  RegAdd("TolvaUI", "COM.NORVA.TOLVAUI", "", "Toolbar");
  EXPECT_FALSE(PluginFindTbuiPath(ctx_, nullptr));
}

// Two UI-control plug-ins: the first (registry) claims the watermark, the
// second (INI) the copy guard. Both items are set and the functions they
// take over are switched off; the second is not asked about the watermark
// the first already took, and each library is loaded and freed once.
TEST_F(PluginTest, TwoUiControlPluginsSplitTheClaims) {
  const std::string first = InstallPlugin("C:\\plug\\first.dll", "watermark = 1\n");
  const std::string second = InstallPlugin(Folder() + "\\plug\\second.dll", "copyguard = 1\n");
  RegAdd("UIControl", "first", "C:\\plug\\first.dll");
  IniSet("UIControl", "Count", "1");
  IniSet("UIControl", "PluginID0", "second");
  IniSet("second", "InstallPath", "plug\\second.dll");
  ItemSetById(ctx_, ItemId::zdmFuncSelectCopyProtect, 1);
  ItemSetById(ctx_, ItemId::zdmFuncSelectWaterMark, 1);
  PluginQueryUiControls(ctx_);
  EXPECT_EQ(Get(ItemId::zdmFunc2SelectUICtrlCopyGuard), 1);
  EXPECT_EQ(Get(ItemId::zdmFunc2SelectUICtrlWaterMark), 1);
  EXPECT_EQ(Get(ItemId::zdmFuncSelectCopyProtect), 0);
  EXPECT_EQ(Get(ItemId::zdmFuncSelectWaterMark), 0);
  const std::vector<std::string> one = Log(first), two = Log(second);
  EXPECT_EQ(Count(one, "Query kind=1"), 1);
  EXPECT_EQ(Count(one, "Query kind=2"), 1);
  EXPECT_EQ(Count(two, "Query kind=1"), 1);
  EXPECT_EQ(Count(two, "Query kind=2"), 0);
  for (const auto* log : {&one, &two}) {
    EXPECT_EQ(Exact(*log, "load"), 1);
    EXPECT_EQ(Exact(*log, "unload"), 1);
    EXPECT_EQ(Count(*log, "Close"), 1);
    EXPECT_EQ(Count(*log, "Dispose"), 1);
  }
}

// Every step that can fail skips the plug-in: nothing is claimed, and what
// was loaded, handed out or opened is given back (the log's loads, tables
// and handles balance).
TEST_F(PluginTest, EveryFailureStepUnloadsThePlugin) {
  struct Case {
    const char* what;
    const char* variant;
    const char* script;
  };
  const Case cases[] = {
      {"interface refused", "zemauictrl", "interface = fail\ncopyguard = 1\n"},
      {"no table", "zemauictrl", "interface = null\ncopyguard = 1\n"},
      {"open refused", "zemauictrl", "open = fail\ncopyguard = 1\n"},
      {"no handle", "zemauictrl", "open = nohandle\ncopyguard = 1\n"},
      {"query refused", "zemauictrl", "query = fail\ncopyguard = 1\nwatermark = 1\n"},
      {"dispose missing", "zemauictrl_nodispose", "copyguard = 1\n"},
      {"no library", "garbage", ""},
      {"file missing", "none", ""},
  };
  RegAdd("UIControl", "only", "C:\\plug\\only.dll");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string host = InstallPlugin("C:\\plug\\only.dll", c.script, c.variant);
    ItemSetById(ctx_, ItemId::zdmFuncSelectCopyProtect, 1);
    PluginQueryUiControls(ctx_);
    EXPECT_EQ(Get(ItemId::zdmFunc2SelectUICtrlCopyGuard), 0);
    EXPECT_EQ(Get(ItemId::zdmFunc2SelectUICtrlWaterMark), 0);
    EXPECT_EQ(Get(ItemId::zdmFuncSelectCopyProtect), 1);
    const std::vector<std::string> log = Log(host);
    EXPECT_EQ(Exact(log, "load"), Exact(log, "unload"));
    EXPECT_EQ(Count(log, " table"), Count(log, "Dispose"));
    EXPECT_EQ(Count(log, "-> 1 handle"), Count(log, "Close"));
    std::filesystem::remove(host);
  }
}

// The merge of an interactive entry asks the plug-ins: a claim reaches the
// merged devmode (the watermark switched off, item 542 on).
TEST_F(PluginTest, AClaimChangesTheMergedDevmode) {
  InstallPlugin("C:\\plug\\mark.dll", "watermark = 1\n");
  RegAdd("UIControl", "mark", "C:\\plug\\mark.dll");
  ItemSetById(ctx_, ItemId::zdmFuncSelectWaterMark, 1);
  std::vector<BYTE> input(ctx_->settings, ctx_->settings + kDmTotalSize);
  ASSERT_TRUE(DmMergeInput(ctx_, input.data(), kMergeInBuffer | kMergeInteractive));
  EXPECT_EQ(Get(ItemId::zdmFunc2SelectUICtrlWaterMark), 1);
  EXPECT_EQ(Get(ItemId::zdmFuncSelectWaterMark), 0);
}

// Installation's capability value for the toolbar plug-in.
TEST_F(PluginTest, CapabilityWrite) {
  ASSERT_TRUE(PluginWriteCapability(ctx_, 1));
  DWORD value = 0, type = 0, needed = 0;
  std::u16string name = u"NCapability";
  ASSERT_EQ(GetPrinterDataW(ctx_->printer, name.data(), &type, reinterpret_cast<BYTE*>(&value), 4, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(value, 1u);
}
