// The terminal-server configuration import against the connection-library
// stand-in ("norvatsbidi.dll" in the system directory), on a printer of the
// stand-in spooler with the built-in model, on a machine the platform
// reports as a terminal server: the folder-name stripping, the server types,
// the disconnect called once whenever connected, the binding of all fifteen
// exports, the import state machine, every load freed, and the client's
// untrusted answers (sizes that do not match or change, unterminated names,
// file names that would leave the download folder, a devmode of the wrong
// size) refused without writing anything.
#include "connect/ts_import.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "connect/bidi_device.h"
#include "plat/plat.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_table.h"
#include "settings/sys_version.h"
#include "storage/data_dirs.h"
#include "support/model_image.h"
#include "support/test_printer.h"
#include "win/loader.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/winspool.h"

namespace {

// The name holds an asterisk and a bar on purpose: the download folder must drop both, while the
// service must still receive the name as it stands.
constexpr WCHAR kPrinter[] = u"Office*Floor|2";
constexpr char kServerPrinter[] = "Client Printer";

// Gives the host path of a Windows path, or an empty string when the platform cannot map it.
std::string HostOf(const std::u16string& win) {
  char out[1024] = {};
  return PlatMapPath(win.c_str(), out, sizeof out) ? out : "";
}
// Converts one UTF-16 unit to one byte with no code page, so text must stay ASCII to survive the
// trip to Wide and back.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The client machine: the stand-in in the system directory, its script,
// its call log and the tree of the client's files.
class Client {
 public:
  // Puts the chosen variant at the one path the import loads from. "garbage" writes a text file
  // there instead, which exists but cannot be loaded.
  explicit Client(const std::string& variant = "norvatsbidi") {
    dll_ = HostOf(u"C:\\WINDOWS\\system32\\norvatsbidi.dll");
    std::filesystem::create_directories(std::filesystem::path(dll_).parent_path());
    if (variant == "garbage") {
      zematest::WriteText(dll_, "this is no shared object\n");
    } else {
      // A second Client in the same test finds the first one's library at this path; without the
      // overwrite option copy_file would throw.
      std::filesystem::copy_file(zematest::LibDir() + "/lib" + variant + ".so", dll_,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    tree_ = zematest::Root() + "/client";
    std::filesystem::create_directories(tree_);
  }
  // Takes away the library alone; the script and the log beside it stay.
  void Remove() { std::filesystem::remove(dll_); }
  void Script(const std::string& text) { zematest::WriteText(dll_ + ".script", "tree = " + tree_ + "\n" + text); }
  // A file of the client under its remote path (backslashes as written).
  void File(const std::string& remote, const std::string& text) {
    std::string r = remote;
    // The remote path becomes a host path below the tree: "C:\Users\c\p0.zst" is stored as
    // "C:/Users/c/p0.zst" there, and "%SystemDrive%" stays a folder of that literal name.
    for (char& c : r)
      if (c == '\\') c = '/';
    zematest::WriteText(tree_ + "/" + r, text);
  }
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::istringstream in(zematest::ReadText(dll_ + ".log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The match is anchored at the start of the line. A trailing space in the prefix makes it exact
  // for a call name: "NMGetPrinterData " leaves out "NMGetPrinterDataSize".
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const auto& l : Log()) n += l.rfind(prefix, 0) == 0;
    return n;
  }
  // Returns the first matching line, or an empty string when the call was not made; the tests use
  // that empty answer to show that a call is absent.
  std::string Find(const std::string& prefix) const {
    for (const auto& l : Log())
      if (l.rfind(prefix, 0) == 0) return l;
    return "";
  }
  // Cases of one test share one log file, so counts taken after a case need the lines of the
  // earlier cases gone.
  void ClearLog() { std::filesystem::remove(dll_ + ".log"); }
  // Every load freed, every connection closed exactly once, no uncalled
  // export called.
  void ExpectBalanced() const {
    EXPECT_EQ(Count("load"), Count("free"));
    int opened = 0;
    // A refused connect hands out nothing to close, so just the connects that logged result=0 are
    // weighed against the disconnects.
    for (const auto& l : Log())
      opened += l.rfind("NMPrintConfigConnectEx", 0) == 0 && l.find("result=0") != std::string::npos;
    EXPECT_EQ(Count("NMPrintConfigDisConnect"), opened);
    EXPECT_EQ(Count("unexpected"), 0);
  }

 private:
  std::string dll_, tree_;
};

// A client PrinterIni: the server printer's section with the lists.
std::string ClientIni(const std::vector<std::string>& presets, const std::vector<std::string>& qualities) {
  // Entries are numbered from 0 and the counts are the list sizes: two presets give Count=2,
  // PresetList0 and PresetList1, with the names "Preset 0" and "Preset 1". Empty lists still write
  // both counts, as 0.
  std::string s = std::string("[") + kServerPrinter + "]\nCount=" + std::to_string(presets.size()) + "\n";
  for (size_t i = 0; i < presets.size(); ++i) {
    s += "PresetList" + std::to_string(i) + "=" + presets[i] + "\n";
    s += "PresetList" + std::to_string(i) + "Name=Preset " + std::to_string(i) + "\n";
    s += "PresetList" + std::to_string(i) + "Comment=From the client\n";
  }
  s += "QualityCount=" + std::to_string(qualities.size()) + "\n";
  for (size_t i = 0; i < qualities.size(); ++i) {
    s += "QualityList" + std::to_string(i) + "=" + qualities[i] + "\n";
    s += "QualityList" + std::to_string(i) + "Name=Quality " + std::to_string(i) + "\n";
  }
  return s;
}

// Sets up a terminal server with an open printer, a driver context on it, and the folder and INI
// name the import will use. Tests change the client through its script and judge the import by
// printer data, downloaded files and the call log.
class TsImportTest : public dmtest::ModelImageTest {
 protected:
  void SetUp() override {
    dmtest::ModelImageTest::SetUp();
    // A Windows XP terminal server, and the service's registry flag.
    ASSERT_TRUE(PlatSetConfigValue("os", "major", "5"));
    ASSERT_TRUE(PlatSetConfigValue("os", "minor", "1"));
    ASSERT_TRUE(PlatSetConfigValue("os", "terminal_server", "yes"));
    // System answers may have been cached before the three values above were set. They are dropped
    // before the printer and the context are made, so that both see a terminal server.
    SysResetCachedAnswers();
    Flag(1);
    printer_ = AddAndOpenPrinter(kPrinter, PRINTER_ATTRIBUTE_LOCAL);
    ASSERT_NE(printer_, nullptr);
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
    ctx_ = zematest::NewContext(0, printer_);
    ASSERT_NE(ctx_, nullptr);
    WCHAR ini[kPathChars] = {};
    CtxStepTable().printerIniPath(ctx_, ini);
    // Keeps what follows the last backslash. The same bare name is used for the client's copy of
    // the INI and for the downloaded one.
    iniName_ = std::u16string(ini).substr(std::u16string(ini).find_last_of(u'\\') + 1);
    WCHAR folder[kPathChars] = {};
    // Comes back with a trailing backslash, which lets the helpers below append a file name
    // directly.
    ASSERT_TRUE(TsDownloadFolder(ctx_, folder));
    folder_ = folder;
  }
  // The null checks matter because a failed ASSERT in SetUp leaves early with either member unset.
  // The context goes before the printer handle it was made from, and the cached answers are
  // dropped so that this machine's do not reach the next test.
  void TearDown() override {
    if (ctx_) zematest::DestroyContext(ctx_);
    if (printer_) ClosePrinter(printer_);
    SysResetCachedAnswers();
    dmtest::ModelImageTest::TearDown();
  }
  // Writes the service's flag under the local machine key; with 0 the import state reads 0
  // whatever the printer data says. A failed ASSERT ends this helper, not the test that called it.
  static void Flag(DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kTsRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, kTsRegistryFlag, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }
  // 0xFFFFFFFF stands for "absent", and the case tables use the same marker. A value longer than
  // four bytes gives it too, since the read then fails; the type is not looked at.
  DWORD State(const WCHAR* name) {
    DWORD v = 0, type = 0, needed = 0;
    if (GetPrinterDataW(printer_, const_cast<WCHAR*>(name), &type, reinterpret_cast<BYTE*>(&v), 4, &needed) !=
        ERROR_SUCCESS)
      return 0xFFFFFFFF;
    return v;
  }
  // Stores the number as four raw bytes, which State reads back as the same DWORD.
  void SetState(const WCHAR* name, DWORD v) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<WCHAR*>(name), REG_BINARY, reinterpret_cast<BYTE*>(&v), 4),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  // Puts the printer back to "not yet imported". Without it a case that follows a successful
  // import would find the connection value at 1 and do nothing. Deleting a value that is absent is
  // fine here, so the results are ignored.
  void DropState() {
    DeletePrinterDataW(printer_, const_cast<WCHAR*>(kTsKeyConnection));
    DeletePrinterDataW(printer_, const_cast<WCHAR*>(kTsKeyIni));
  }
  std::string Downloaded(const std::u16string& name) { return zematest::ReadText(HostOf(folder_ + name)); }
  bool DownloadedExists(const std::u16string& name) {
    return std::filesystem::exists(HostOf(folder_ + name));
  }
  // A Windows path, for the profile functions; the two helpers above go on to the host file
  // instead.
  std::u16string DownloadedIni() { return folder_ + iniName_; }
  // The client's files for a full import.
  void ClientFiles(const std::string& ini) {
    // Both INIs lie in the client's _zema folder, and the first has its section under the server
    // printer's name, as the lists built by ClientIni do.
    client_.File("%SystemDrive%\\_zema\\norvadevinfo.ini",
                 std::string("[") + kServerPrinter + "]\nBidiFlag=1\n");
    client_.File("%SystemDrive%\\_zema\\" + Narrow(iniName_), ini);
    // Each file has its own text, so a download stored under the wrong name shows. The files exist
    // even when the given INI does not list them.
    client_.File("C:\\Users\\c\\p0.zst", "[x]\na=0\n");
    client_.File("C:\\Users\\c\\p1.zst", "[x]\na=1\n");
    client_.File("C:\\Users\\c\\q0.zst", "[x]\nq=0\n");
  }

  // As a member it is built with the fixture, so the library is in place before SetUp runs.
  Client client_;
  HANDLE printer_ = nullptr;
  DriverContext* ctx_ = nullptr;
  std::u16string iniName_, folder_;
};

// Characters a folder name cannot hold are removed first and the result is judged afterwards:
// "/../" becomes ".." and "|" becomes nothing, so both are refused, while the dots in "a..b" do no
// harm.
TEST(TsNames, StrippingKeepsOnlyFolderCharacters) {
  const std::u16string long259(259, u'n'), long260(260, u'n');
  struct Case {
    std::u16string name;
    BOOL ok;
    std::u16string stripped;
  } cases[] = {
      {u"Office/Floor|2", TRUE, u"OfficeFloor2"},
      {u"a\"b*c/d<e>f?g\\h|i", TRUE, u"abcdefghi"},
      {u"a..b", TRUE, u"a..b"},
      {long259, TRUE, long259},
      // 260 characters and more would be cut into a 260-character path.
      {long260, FALSE, u""},
      // Names that would name no folder or the folder above.
      {u"..", FALSE, u""},
      {u"/../", FALSE, u""},
      {u"|", FALSE, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name.substr(0, 20)));
    // Left without a value on purpose: the comparison with an empty string then shows that a
    // refusal still writes a terminator.
    WCHAR out[kTsNameChars];
    EXPECT_EQ(TsStripPathChars(c.name.c_str(), out), c.ok);
    EXPECT_EQ(std::u16string(out), c.stripped);
  }
  // File names are judged as they are and not repaired. A separator, a drive prefix or a control
  // character refuses the name, as do "." and ".." alone; two dots inside a longer name pass.
  struct File {
    const WCHAR* name;
    BOOL ok;
  } files[] = {{u"p0.zst", TRUE}, {u"a..b.zst", TRUE}, {u"..", FALSE},     {u".", FALSE},      {u"", FALSE},
               {u"a/b", FALSE},   {u"a\\b", FALSE},    {u"C:x.zst", FALSE}, {u"x\ny", FALSE}};
  for (const File& f : files) EXPECT_EQ(TsIsPlainFileName(f.name), f.ok) << Narrow(f.name);
}

// Besides the stripped name this pins the trailing backslash, on which the fixture's path helpers
// rely.
TEST_F(TsImportTest, DownloadFolderLeavesOutAsteriskAndBar) {
  EXPECT_EQ(Narrow(folder_), "C:\\_zema\\OfficeFloor2\\");
}

// Walks the three answers: 2 with no connection value, 1 once it is set, and 0 when the flag is
// off or the library is gone.
TEST_F(TsImportTest, ImportStateAndTheDeviceQueryThatItSkips) {
  client_.Script("");
  DropState();
  EXPECT_EQ(TsImportState(ctx_), 2);
  SetState(kTsKeyConnection, 1);
  EXPECT_EQ(TsImportState(ctx_), 1);
  // An imported printer is not queried: the device-query library is never
  // loaded.
  bidtest::SimulatedPrinter device;
  // The device is scripted to answer if asked, so its empty log means that the query was skipped
  // and not that it failed.
  device.Script(bidtest::BaseScript());
  EXPECT_TRUE(BidiQueryQuiet(ctx_));
  EXPECT_TRUE(device.Log().empty());
  // The connection value is still 1 here, so the 0 shows that the flag is weighed first.
  Flag(0);
  EXPECT_EQ(TsImportState(ctx_), 0);
  Flag(1);
  // With the flag back on, the missing library alone turns the state to 0, and the import returns
  // 0 too although the printer data still says imported.
  client_.Remove();
  EXPECT_EQ(TsImportState(ctx_), 0);
  EXPECT_EQ(TsImportByConnectEx(ctx_), 0);
}

TEST_F(TsImportTest, NotATerminalServer) {
  client_.Script("");
  ASSERT_TRUE(PlatSetConfigValue("os", "terminal_server", nullptr));
  // SetUp may have left the earlier answer in the cache, which would hide the change just made.
  SysResetCachedAnswers();
  EXPECT_EQ(TsImportState(ctx_), 0);
  EXPECT_EQ(TsImportByConnectEx(ctx_), 0);
  EXPECT_FALSE(TsImportUserDataSets(ctx_));
  EXPECT_TRUE(client_.Log().empty());
}

TEST_F(TsImportTest, FullImportAtInstallation) {
  ClientFiles(ClientIni({"C:\\Users\\c\\p0.zst", "C:\\Users\\c\\p1.zst"}, {"C:\\Users\\c\\q0.zst"}));
  // An item kept in printer data is needed, because its storage key is the value name the import
  // asks the client for.
  ItemRecord* rec = ItemFindById(ctx_, ItemId::zdmSourceOptionTypeDuplex);
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->storage, ItemStorage::kPrinterData);
  const std::string key = Narrow(rec->storageKey);
  // The four bytes are the DWORD 1 in little-endian order. The item is set to 0 below, so the 1
  // read after the import can have come from the client alone.
  client_.Script("type = 18\nservername = Client Printer\ndata." + key + " = 01 00 00 00\n");
  ItemSetById(ctx_, ItemId::zdmSourceOptionTypeDuplex, 0);
  DropState();

  EXPECT_EQ(TsImportByConnectEx(ctx_), 1);
  EXPECT_EQ(State(kTsKeyConnection), 1u);
  EXPECT_EQ(State(kTsKeyIni), 1u);
  EXPECT_EQ(State(u"PresetRefresh"), 1u);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmSourceOptionTypeDuplex), 1);
  EXPECT_EQ(Downloaded(u"p0.zst"), "[x]\na=0\n");
  EXPECT_EQ(Downloaded(u"p1.zst"), "[x]\na=1\n");
  EXPECT_EQ(Downloaded(u"q0.zst"), "[x]\nq=0\n");
  EXPECT_NE(Downloaded(u"norvadevinfo.ini").find("BidiFlag=1"), std::string::npos);
  // The mark 1 says "downloaded, lists not yet taken"; the per-user step later turns it into 2.
  EXPECT_EQ(GetPrivateProfileIntW(u"tslink", u"TslinkFlg", 0, DownloadedIni().c_str()), 1u);

  // The calls in order, the value fetched with the expected size, the
  // client's system 5.1 naming the files under its _zema folder.
  EXPECT_NE(client_.Find("NMSaveInformationClear").find("type=18 result=0"), std::string::npos);
  EXPECT_NE(client_.Find("NMRegFileGetSize").find("remote=%SystemDrive%\\_zema\\norvadevinfo.ini one=1 server=null"),
            std::string::npos)
      << client_.Find("NMRegFileGetSize");
  EXPECT_NE(client_.Find("NMGetPrinterData type=18").find("value=" + key + " size=4 result=0"), std::string::npos);
  // The devmode hand-over gets the local printer's name unstripped, with its asterisk and bar.
  const std::string set = client_.Find("NMSetDevmode");
  EXPECT_NE(set.find("type=18 printer=Office*Floor|2"), std::string::npos) << set;
  EXPECT_NE(set.find("export=DrvConvertDevMode args=0,0 result=0"), std::string::npos) << set;
  // Reduces the log to the order of the main calls. The transfer calls are left out, since their
  // number follows from the files and items, and a run of the same call counts once.
  std::vector<std::string> order;
  for (const auto& l : client_.Log()) {
    const std::string call = l.substr(0, l.find(' '));
    if (call != "NMRegFileGetSize" && call != "NMGetDataFile" && call != "NMGetPrinterDataSize" &&
        call != "NMGetPrinterData" && (order.empty() || order.back() != call))
      order.push_back(call);
  }
  // The connection is closed before the devmode is handed over, and the library is freed last.
  EXPECT_EQ(order, (std::vector<std::string>{"load", "NMGetServerType", "NMSaveInformationClear",
                                             "NMPrintConfigConnectEx", "NMClientOSType", "NMPrintConfigDisConnect",
                                             "NMSetDevmode", "free"}));
  client_.ExpectBalanced();

  // Imported: the next call does nothing.
  client_.ClearLog();
  EXPECT_EQ(TsImportByConnectEx(ctx_), 1);
  EXPECT_TRUE(client_.Log().empty());
}

// Each case gives the client one script and checks the result, the clear's type, and whether a
// disconnect followed. The lists are empty, so the two INIs are the files in play.
TEST_F(TsImportTest, ServerTypesAndDisconnect) {
  ClientFiles(ClientIni({}, {}));
  struct Case {
    const char* name;
    std::string script;
    LONG result;
    const char* clearType;  // null: no clear
    // Whether a connection was opened and so must be closed once. It stays true where the
    // disconnect itself reports an error, because the call was still made.
    bool connected;
  } cases[] = {
      {"type 17 is imported", "type = 17\n", 1, "type=17", true},
      {"type 18 is imported", "type = 18\n", 1, "type=18", true},
      {"type 19 clears as 17 and fails without downloading", "type = 19\n", 0, "type=17", false},
      {"another type ends the import", "type = 20\n", 0, nullptr, false},
      {"a failing clear", "clear = 1\n", 0, "type=18", false},
      {"a failing connect", "connect = 3\n", 0, "type=18", false},
      {"a failing client version still disconnects", "osresult = 1\n", 0, "type=18", true},
      {"a failing transfer still disconnects", "getfileresult = 1\n", 0, "type=18", true},
      {"a non-zero disconnect fails the import", "disconnect = 1\n", 0, "type=18", true},
      {"a failing devmode hand-over", "setdevmode = 1\n", 0, "type=18", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case succeeds and leaves the connection value at 1; without this the second would
    // return 1 without calling the client.
    DropState();
    client_.ClearLog();
    client_.Script(c.script);
    EXPECT_EQ(TsImportByConnectEx(ctx_), c.result);
    // A failed import must leave the value absent, which TsImportState reports as 2, so the
    // printer does not pass for an imported one.
    EXPECT_EQ(State(kTsKeyConnection), c.result ? 1u : 0xFFFFFFFF);
    const std::string clear = client_.Find("NMSaveInformationClear");
    if (c.clearType) {
      EXPECT_NE(clear.find(c.clearType), std::string::npos) << clear;
    } else {
      EXPECT_EQ(clear, "");
    }
    EXPECT_EQ(client_.Count("NMPrintConfigDisConnect"), c.connected ? 1 : 0);
    // Picks the type 19 case by its name, so that name must keep the "19" for this check to run.
    // No size query means that no transfer was begun.
    if (std::string(c.name).find("19") != std::string::npos) {
      EXPECT_EQ(client_.Count("NMRegFileGetSize"), 0);
    }
    client_.ExpectBalanced();
  }
}

// One missing export is enough to refuse the whole binding. The three entry points tried here must
// then fail, with the library freed again if it was loaded.
TEST_F(TsImportTest, BindingNeedsEveryExportAndALoadableLibrary) {
  ClientFiles(ClientIni({}, {}));
  client_.Script("load = fail\n");
  client_.ClearLog();
  EXPECT_EQ(TsImportByConnectEx(ctx_), 0);
  // Compared as a whole, so neither a call nor a "free" may follow a load that was refused.
  EXPECT_EQ(client_.Log(), (std::vector<std::string>{"load refused"}));
  for (const char* variant : {"norvatsbidi_noservertype", "norvatsbidi_noregfiledata", "garbage"}) {
    SCOPED_TRACE(variant);
    // Replaces the fixture's library at the same path and shares its script and log files; the
    // empty script also takes back the "load = fail" above.
    Client client(variant);
    client.Script("");
    client.ClearLog();
    DropState();
    EXPECT_EQ(TsImportByConnectEx(ctx_), 0);
    BYTE type = 0xEE;
    EXPECT_FALSE(TsGetClientDevmode(ctx_, nullptr, &type));
    EXPECT_FALSE(TsClearServerSavedInfo(ctx_));
    // Loaded and freed, nothing called.
    for (const auto& l : client.Log()) EXPECT_TRUE(l == "load" || l == "free") << l;
    client.ExpectBalanced();
  }
}

// An entry without a folder part stops the list quietly and the import still returns 1. The
// quality file is missing because qualities come after the presets.
TEST_F(TsImportTest, PresetEntryWithoutBackslashEndsTheDownloads) {
  ClientFiles(ClientIni({"C:\\Users\\c\\p0.zst", "p1.zst"}, {"C:\\Users\\c\\q0.zst"}));
  client_.Script("");
  DropState();
  EXPECT_EQ(TsImportByConnectEx(ctx_), 1);
  EXPECT_TRUE(DownloadedExists(u"p0.zst"));
  EXPECT_FALSE(DownloadedExists(u"p1.zst"));
  EXPECT_FALSE(DownloadedExists(u"q0.zst"));
  client_.ExpectBalanced();
}

TEST_F(TsImportTest, ClientWithoutDeviceQueryIniGetsAnEmptyLocalFile) {
  ClientFiles(ClientIni({}, {}));
  // A local file from an earlier time, with content, so that the empty one found afterwards must
  // have replaced it.
  zematest::WriteText(HostOf(folder_ + u"norvadevinfo.ini"), "[old]\nBidiFlag=1\n");
  client_.Script("filesize.%SystemDrive%\\_zema\\norvadevinfo.ini = 0\n");
  DropState();
  EXPECT_EQ(TsImportByConnectEx(ctx_), 1);
  // Checked together with the content, because an empty text alone would not tell an empty file
  // from a missing one.
  EXPECT_TRUE(DownloadedExists(u"norvadevinfo.ini"));
  EXPECT_EQ(Downloaded(u"norvadevinfo.ini"), "");
}

// Local file names come from the client's INI: a name with ".." or a
// separator is refused, the import fails and nothing is written outside
// the download folder.
TEST_F(TsImportTest, ClientFileNamesThatLeaveTheFolderAreRefused) {
  // The folder above the download folder, where "..\evil.zst" would land.
  const std::string outside = HostOf(u"C:\\_zema\\evil.zst");
  // The local name is what follows the last backslash: ".." in the first entry, "../evil.zst" in
  // the second, which has a forward slash, and nothing in the third.
  for (const char* entry : {"C:\\Users\\c\\..", "C:\\Users\\c\\../evil.zst", "C:\\Users\\c\\..\\"}) {
    SCOPED_TRACE(entry);
    ClientFiles(ClientIni({"C:\\Users\\c\\p0.zst", entry}, {}));
    // Gives the second entry a real source on the client, so a refusal cannot be put down to a
    // missing file.
    client_.File("C:\\Users\\evil.zst", "evil");
    client_.Script("");
    client_.ClearLog();
    DropState();
    EXPECT_EQ(TsImportByConnectEx(ctx_), 0);
    EXPECT_FALSE(std::filesystem::exists(outside));
    // The bad name is refused before its own fetch, after p0.zst, listed ahead of it, has gone
    // through.
    EXPECT_EQ(client_.Count("NMGetDataFile"), 3);  // the two INIs and p0.zst
    client_.ExpectBalanced();
  }
}

// A server printer name of 260 characters or more arrives unterminated in
// its 260-character block: refused before the service changes anything.
TEST_F(TsImportTest, UnterminatedServerPrinterNameIsRefused) {
  ClientFiles(ClientIni({}, {}));
  client_.Script("servername = " + std::string(300, 'N') + "\n");
  DropState();
  EXPECT_EQ(TsImportByConnectEx(ctx_), 0);
  EXPECT_EQ(client_.Count("NMSaveInformationClear"), 0);
  EXPECT_EQ(client_.Count("NMPrintConfigConnectEx"), 0);
  client_.ExpectBalanced();
}

// The size of a client value is checked before anything is fetched into
// the caller's buffer; a value whose size changes between the size query
// and the read is refused too. Either way the buffer and the local printer
// data stay as they were.
TEST_F(TsImportTest, PrinterDataValueSizeIsCheckedBeforeTheFetch) {
  // The fetches tell the two refusals apart: 0 when the size query already differs from 4, and 1
  // when the query says 4 and the read then brings another size.
  struct Case {
    const char* name;
    std::string script;
    BOOL ok;
    int fetches;
  } cases[] = {
      {"the expected size", "data.Val = 0a 0b 0c 0d\n", TRUE, 1},
      {"a larger value is not fetched", "data.Val = 0a 0b 0c 0d 0e 0f 10 11\n", FALSE, 0},
      {"a size query that lies is not fetched", "data.Val = 0a 0b 0c 0d\ndatasize.Val = 64\n", FALSE, 0},
      {"a value that grows after the size query", "data.Val = 0a 0b 0c 0d\ndatagrow.Val = 60\n", FALSE, 1},
      {"a value the client lacks", "", FALSE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case stores "Val" locally; the later ones expect it absent.
    DeletePrinterDataW(printer_, const_cast<WCHAR*>(u"Val"));
    client_.Script("type = 18\n" + c.script);
    client_.ClearLog();
    TsConnection conn{};
    // The connection is built by hand in the order the service needs: bind the exports, ask for
    // the server type, then connect with that type.
    ASSERT_TRUE(TsBindServiceApi(&conn));
    ASSERT_TRUE(TsQueryServerType(&conn, kPrinter));
    HANDLE h = nullptr;
    ASSERT_EQ(conn.api.connectEx(conn.serverType, &h, conn.connectData, conn.serverBlock, nullptr), 0u);
    conn.conn = h;
    // The caller's 4 bytes sit inside a guard so that any byte written past
    // them shows.
    BYTE guard[12];
    std::memset(guard, 0xEE, sizeof guard);
    DWORD type = 0, got = 0;
    // The connection record travels in the HANDLE parameter. The buffer starts at byte 4 of the
    // 12, which leaves four guard bytes on both sides.
    EXPECT_EQ(TsFetchPrinterDataValue(printer_, u"Val", &type, guard + 4, 4, &got, REG_BINARY,
                                      reinterpret_cast<HANDLE>(&conn)),
              c.ok);
    // The test opened the connection and loaded the library itself, so it gives both back before
    // ExpectBalanced counts them.
    EXPECT_EQ(conn.api.disconnect(conn.conn, conn.connectData, conn.serverType), 0u);
    FreeLibrary(conn.module);
    for (int i : {0, 1, 2, 3, 8, 9, 10, 11}) EXPECT_EQ(guard[i], 0xEE);
    EXPECT_EQ(client_.Count("NMGetPrinterData "), c.fetches);
    DWORD local = 0, localType = 0, needed = 0;
    const DWORD rc = GetPrinterDataW(printer_, const_cast<WCHAR*>(u"Val"), &localType, reinterpret_cast<BYTE*>(&local),
                                     4, &needed);
    if (c.ok) {
      EXPECT_EQ(got, 4u);
      EXPECT_EQ(guard[4], 0x0A);
      EXPECT_EQ(guard[7], 0x0D);
      EXPECT_EQ(rc, static_cast<DWORD>(ERROR_SUCCESS));
      // The bytes 0a 0b 0c 0d read as a little-endian DWORD; a successful fetch also stores the
      // value in the local printer data.
      EXPECT_EQ(local, 0x0D0C0B0Au);
    } else {
      // Holds for the growing value too: one read was made there, yet nothing of it reached the
      // caller.
      for (int i : {4, 5, 6, 7}) EXPECT_EQ(guard[i], 0xEE);
      EXPECT_NE(rc, static_cast<DWORD>(ERROR_SUCCESS));
    }
    client_.ExpectBalanced();
  }
}

// A devmode is accepted from a type 18 server and at exactly kDmTotalSize bytes. In the scripts
// "devmode" gives the size and the fill byte.
TEST_F(TsImportTest, ClientDevmodeOnlyOfTheDriversSizeAndType18) {
  const std::string total = std::to_string(kDmTotalSize);
  struct Case {
    const char* name;
    std::string script;
    BOOL ok;
    BYTE type;
    bool connected;
    int reads;
  } cases[] = {
      {"type 18, the driver's size", "devmode = " + total + ":0x42\n", TRUE, 18, true, 1},
      {"type 17 returns the type and no devmode", "type = 17\ndevmode = " + total + ":0x42\n", FALSE, 17, false, 0},
      {"a devmode of another size is not read", "devmode = 220:0x42\n", FALSE, 18, true, 0},
      {"a devmode that grows after the size query", "devmode = " + total + ":0x42\ndevmodegrow = 8\n", FALSE, 18,
       true, 1},
      {"a failing connect", "connect = 1\ndevmode = " + total + ":0x42\n", FALSE, 18, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    client_.Script(c.script);
    client_.ClearLog();
    // Eight bytes more than the driver's size, filled with 0xEE: a write past the end changes
    // dm[kDmTotalSize], and a refused devmode must leave the first and last bytes at 0xEE.
    std::vector<BYTE> dm(kDmTotalSize + 8, 0xEE);
    BYTE type = 0;
    EXPECT_EQ(TsGetClientDevmode(ctx_, dm.data(), &type), c.ok);
    // The type is reported even when no devmode is, as with 17 and with a failed connect.
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(client_.Count("NMPrintConfigDisConnect"), c.connected ? 1 : 0);
    EXPECT_EQ(client_.Count("NMDevmode "), c.reads);
    EXPECT_EQ(dm[0], c.ok ? 0x42 : 0xEE);
    EXPECT_EQ(dm[kDmTotalSize - 1], c.ok ? 0x42 : 0xEE);
    EXPECT_EQ(dm[kDmTotalSize], 0xEE);
    client_.ExpectBalanced();
  }
}

// Type 19 makes the clear call as 17 and still answers FALSE, while type 5 makes no call. The type
// query succeeds in every case and returns the type unchanged, so 19 is not turned into 17 there.
TEST_F(TsImportTest, ClearAndServerTypeWithoutContext) {
  struct Case {
    const char* script;
    BOOL cleared;
    const char* clearType;
    BYTE type;
  } cases[] = {{"type = 17\n", TRUE, "type=17", 17},
               {"type = 18\n", TRUE, "type=18", 18},
               {"type = 19\n", FALSE, "type=17", 19},
               {"type = 18\nclear = 1\n", FALSE, "type=18", 18},
               {"type = 5\n", FALSE, nullptr, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    client_.Script(c.script);
    client_.ClearLog();
    EXPECT_EQ(TsClearServerSavedInfo(ctx_), c.cleared);
    const std::string clear = client_.Find("NMSaveInformationClear");
    if (c.clearType) {
      EXPECT_NE(clear.find(c.clearType), std::string::npos) << clear;
    } else {
      EXPECT_EQ(clear, "");
    }
    BYTE type = 0;
    EXPECT_TRUE(TsGetServerType(printer_, kPrinter, &type));
    EXPECT_EQ(type, c.type);
    client_.ExpectBalanced();
  }
}

// The per-user step: printer data "TslinkConnection"/"TslinkIni" and the
// downloaded INI's "TslinkFlg" before, and what they are after.
TEST_F(TsImportTest, PerUserImportStateMachine) {
  ClientFiles(ClientIni({"C:\\Users\\c\\p0.zst"}, {}));
  client_.Script("");
  // The user's PrinterIni must differ from the machine one for the copy to
  // run; the terminal server's per-user folder gives that.
  WCHAR userIni[kPathChars] = {}, machineIni[kPathChars] = {};
  CtxStepTable().printerIniPath(ctx_, userIni);
  CtxStepTable().machineDataPath(ctx_, iniName_.c_str(), machineIni);
  ASSERT_NE(std::u16string(userIni), std::u16string(machineIni));
  // The user's data folder, as the per-user set-up at first use makes it.
  std::filesystem::create_directories(std::filesystem::path(HostOf(userIni)).parent_path());
  // One row holds the state before the step and the state expected after it. The lists are copied
  // when TslinkFlg is 1; both marks then go to 2, which keeps a later user from taking them again.
  struct Case {
    const char* name;
    DWORD connection, ini;  // 0xFFFFFFFF: absent
    const WCHAR* flg;       // null: absent
    DWORD connectionAfter, iniAfter;
    UINT flgAfter;
    bool copied;
  } cases[] = {
      {"imported, downloaded: the lists are taken", 1, 1, u"1", 1, 2, 2, true},
      {"flags missing, INI says downloaded: marked and taken", 0xFFFFFFFF, 0xFFFFFFFF, u"1", 1, 2, 2, true},
      {"flags missing, INI says taken: only marked", 0xFFFFFFFF, 0xFFFFFFFF, u"2", 1, 2, 2, false},
      {"already taken by another user", 1, 2, u"2", 1, 2, 2, false},
      {"imported, TslinkIni lost: set from the INI", 1, 0, u"2", 1, 2, 2, false},
      {"never imported", 0xFFFFFFFF, 0xFFFFFFFF, nullptr, 0xFFFFFFFF, 0xFFFFFFFF, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DropState();
    if (c.connection != 0xFFFFFFFF) SetState(kTsKeyConnection, c.connection);
    if (c.ini != 0xFFFFFFFF) SetState(kTsKeyIni, c.ini);
    // The download as the installation left it.
    std::filesystem::create_directories(HostOf(folder_.substr(0, folder_.size() - 1)));
    // Writing the file anew also drops the TslinkFlg of the case before, so a null flg really
    // means absent.
    zematest::WriteText(HostOf(DownloadedIni()), ClientIni({"C:\\Users\\c\\p0.zst"}, {}));
    if (c.flg) WritePrivateProfileStringW(u"tslink", u"TslinkFlg", c.flg, DownloadedIni().c_str());
    // A null key removes the whole section. The client's section and the local printer's are both
    // cleared from the user's INI, so lists copied by an earlier case cannot pass for a copy made
    // by this one.
    WritePrivateProfileStringW(Wide(kServerPrinter).c_str(), nullptr, nullptr, userIni);
    WCHAR section[kNameChars] = {};
    CtxStepTable().printerName(ctx_, section);
    WritePrivateProfileStringW(section, nullptr, nullptr, userIni);
    client_.ClearLog();

    EXPECT_TRUE(TsImportUserDataSets(ctx_));
    EXPECT_EQ(State(kTsKeyConnection), c.connectionAfter);
    EXPECT_EQ(State(kTsKeyIni), c.iniAfter);
    EXPECT_EQ(GetPrivateProfileIntW(u"tslink", u"TslinkFlg", 0, DownloadedIni().c_str()), c.flgAfter);
    WCHAR value[kPathChars] = {};
    // The copy lands under the local printer's name, not under the client's section name.
    GetPrivateProfileStringW(section, u"PresetList0", u"", value, kPathChars, userIni);
    if (c.copied) {
      // The client's folder is replaced by the machine data folder: "C:\Users\c\p0.zst" becomes
      // the machine INI's path with its file name exchanged for "p0.zst".
      const std::u16string expected = std::u16string(machineIni).substr(0, std::u16string(machineIni).size() - iniName_.size()) + u"p0.zst";
      EXPECT_EQ(Narrow(value), Narrow(expected));
      EXPECT_EQ(GetPrivateProfileIntW(section, u"Count", 0, userIni), 1u);
      WCHAR name[64] = {};
      GetPrivateProfileStringW(section, u"PresetList0Name", u"", name, 64, userIni);
      EXPECT_EQ(Narrow(name), "Preset 0");
    } else {
      EXPECT_EQ(value[0], 0);
    }
    client_.ExpectBalanced();
  }
}

// The per-user import when the user's PrinterIni is the machine one: no
// list is copied and the state stays at 1. The fixture's terminal server
// gives each user an INI of their own, so the step is pointed at the
// machine INI here.
TEST_F(TsImportTest, PerUserImportIntoTheMachineIniCopiesNothing) {
  ClientFiles(ClientIni({"C:\\Users\\c\\p0.zst"}, {}));
  client_.Script("");
  DropState();
  SetState(kTsKeyConnection, 1);
  SetState(kTsKeyIni, 1);
  std::filesystem::create_directories(HostOf(folder_.substr(0, folder_.size() - 1)));
  // The lambda captures nothing, so it can stand in the step table as a plain function. It is set
  // after the context was made, so the step under test looks the path up through it.
  CtxStepTable().printerIniPath = [](DriverContext* ctx, WCHAR* path) {
    CtxStepTable().machineDataPath(ctx, u"ZEMA.INI", path);
  };
  WCHAR ini[kPathChars] = {};
  CtxStepTable().printerIniPath(ctx_, ini);
  // SetUp took the INI's name from the earlier path. DownloadedIni uses this name, so it must
  // follow the new one.
  iniName_ = std::u16string(ini).substr(std::u16string(ini).find_last_of(u'\\') + 1);
  zematest::WriteText(HostOf(DownloadedIni()), ClientIni({"C:\\Users\\c\\p0.zst"}, {}) + "[tslink]\nTslinkFlg=1\n");
  EXPECT_TRUE(TsImportUserDataSets(ctx_));
  // Both marks stay at 1, so the lists still count as downloaded but not taken.
  EXPECT_EQ(State(kTsKeyIni), 1u);
  EXPECT_EQ(GetPrivateProfileIntW(u"tslink", u"TslinkFlg", 0, DownloadedIni().c_str()), 1u);
  WCHAR section[kNameChars] = {};
  CtxStepTable().printerName(ctx_, section);
  // A missing Count reads as 0, which shows that no section was written for the local printer.
  EXPECT_EQ(GetPrivateProfileIntW(section, u"Count", 0, ini), 0u);
  client_.ExpectBalanced();
}

}  // namespace
