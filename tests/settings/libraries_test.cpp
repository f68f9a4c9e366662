// Services behind libraries loaded at run time: the terminal-services check
// library, the print-notification library and the language resource
// library, each played by a test double of the stand-in loader.
#include <filesystem>
#include <functional>

#include "support/context_fixture.h"
#include "plat/loader.h"
#include "plat/plat.h"
#include "settings/context_services.h"
#include "settings/res_strings.h"
#include "settings/res_text.h"
#include "settings/sys_version.h"
#include "support/test_root.h"
#include "win/files.h"
#include "win/loader.h"
#include "win/winspool.h"
#include "settings/item_ids.h"

namespace {

int g_tseAnswer = 1;
int IsTse() { return g_tseAnswer; }
const PlatExport kTse[] = {{"_IsTSE_WMICOM_ZEMA_Printer_Driver", reinterpret_cast<FARPROC>(IsTse)},
                           {nullptr, nullptr}};

DWORD g_capRc, g_capWord, g_valRc, g_valWord;
int g_valueCalls;
DWORD Capability(const char*, DWORD* w) {
  *w = g_capWord;
  return g_capRc;
}
DWORD Value(DWORD* w) {
  ++g_valueCalls;
  *w = g_valWord;
  return g_valRc;
}
const PlatExport kNotify[] = {
    {"NMGetPrintNotificationCapability", reinterpret_cast<FARPROC>(Capability)},
    {"NMGetPrintNotificationValue", reinterpret_cast<FARPROC>(Value)},
    {nullptr, nullptr}};

void DriverDir(HANDLE, WCHAR* path) { ResWideCopy(path, kPathChars, u"C:\\drivers\\zema"); }

const WCHAR kLangDll[] = u"C:\\drivers\\zema\\zemaresgm.dll";
void LangDllPath(DriverContext*, WCHAR* path) { ResWideCopy(path, kPathChars, kLangDll); }

void Configure(const std::string& ini) {
  ASSERT_TRUE(zematest::WriteText(zematest::Root() + "/config/platform.ini", ini));
  PlatReloadConfig();
  SysResetCachedAnswers();
}

}  // namespace

using LibrariesTest = EngineTest;

TEST_F(LibrariesTest, TerminalServicesFromTheDriverFolderLibrary) {
  Configure("[os]\nmajor=6\nminor=1\n");
  CtxStepTable().driverDirFor = DriverDir;
  HANDLE any = reinterpret_cast<HANDLE>(1);
  EXPECT_EQ(SysTestTerminalServer(any), 0);  // no library
  ASSERT_TRUE(PlatRegisterModule(u"norvatse", kTse));
  g_tseAnswer = 1;
  EXPECT_EQ(SysTestTerminalServer(any), 1);
  g_tseAnswer = 0;
  EXPECT_EQ(SysTestTerminalServer(any), 0);
  DRIVER_INFO_3W di{};
  di.pDriverPath = const_cast<LPWSTR>(u"C:\\drivers\\zema\\libzemagr.dll");
  g_tseAnswer = 1;
  CtxStepTable().driverDirFor = CtxStepDefaults().driverDirFor;
  EXPECT_EQ(SysTestTerminalServerDrv(any, &di), 1);  // the folder of the driver file
  PlatRegisterModule(u"norvatse", nullptr);
  SysResetCachedAnswers();
}

TEST_F(LibrariesTest, PrintNotification) {
  struct Case {
    bool library;
    DWORD capRc, capWord, valRc, valWord, flags;
    LONG s562, s563, s530, s531;
    int valueCalls;
  } cases[] = {
      // Items 530 and 531 start at 1 in every case.
      {false, 0, 3, 0, 3, 0, 0, 0, 1, 1, 0},  // no library: support off, values kept
      {true, 1, 3, 0, 3, 0, 0, 0, 1, 1, 0},   // capability call fails
      {true, 0, 3, 0, 2, 0, 1, 1, 0, 1, 1},
      {true, 0, 1, 0, 3, 2, 1, 0, 1, 1, 0},   // flags bit 1: value not asked
      {true, 0, 2, 5, 0, 0, 0, 1, 1, 1, 1},   // value call fails: unchanged
  };
  for (const Case& c : cases) {
    if (c.library) {
      ASSERT_TRUE(PlatRegisterModule(u"norvanotify", kNotify));
    }
    g_capRc = c.capRc;
    g_capWord = c.capWord;
    g_valRc = c.valRc;
    g_valWord = c.valWord;
    g_valueCalls = 0;
    for (WORD id : {562, 563, 530, 531}) ItemSetById(ctx_, id, 1);
    SysQueryPrintNotification(ctx_, c.flags);
    EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmSupportFunc2SelectJobComplete), c.s562);
    EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmSupportFunc2SelectJobErr), c.s563);
    EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmFunc2SelectJobComplete), c.s530);
    EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmFunc2SelectJobErr), c.s531);
    EXPECT_EQ(g_valueCalls, c.valueCalls);
    PlatRegisterModule(u"norvanotify", nullptr);
  }
}

TEST_F(LibrariesTest, ResourceStringsOfTheLanguageLibrary) {
  WCHAR buf[32];
  buf[0] = u'x';
  EXPECT_EQ(ResLoadString(ctx_, 100, buf, 32, 0), 0);  // no library path
  EXPECT_EQ(buf[0], 0);
  char host[4096];
  ASSERT_TRUE(PlatMapPath(u"C:\\drivers\\zema", host, sizeof host));
  std::filesystem::create_directories(host);
  ASSERT_TRUE(zematest::WriteText(std::string(host) + "/zemaresgm.strings",
                                  "100\tPaper Size\n370\tOn\n"));
  CtxStepTable().resourceDllPath = LangDllPath;
  EXPECT_EQ(ResLoadString(ctx_, 100, buf, 32, 0), 10);
  EXPECT_EQ(std::u16string(buf), u"Paper Size");
  EXPECT_NE(ctx_->langDll, nullptr);
  EXPECT_EQ(ResLoadString(ctx_, 100, buf, 6, 1), 0);  // expand flag: result 0, text cut
  EXPECT_EQ(std::u16string(buf), u"Paper");
  EXPECT_EQ(ResLoadString(ctx_, 555, buf, 32, 0), 0);
  EXPECT_EQ(buf[0], 0);
  ResFreeDlls(ctx_);
  EXPECT_EQ(ctx_->langDll, nullptr);
}

// A language library that failed to load is not found while nothing has
// changed, and is looked for again once something has: installed after
// the failure, by this process or another one, or a library of its name
// loaded meanwhile (which a load by that name takes), it is found at the
// next string.
TEST_F(LibrariesTest, LanguageLibraryInstalledAfterAFailedLoad) {
  char host[4096];
  for (const char16_t* dir : {u"C:\\drivers\\zema", u"C:\\other"}) {
    ASSERT_TRUE(PlatMapPath(dir, host, sizeof host));
    std::filesystem::create_directories(host);
  }
  for (const char16_t* file : {u"C:\\zemaresgm.strings", u"C:\\other\\zemaresgm.strings"}) {
    ASSERT_TRUE(PlatMapPath(file, host, sizeof host));
    ASSERT_TRUE(zematest::WriteText(host, "100\tPaper Size\n"));
  }
  HMODULE other = nullptr;
  CtxStepTable().resourceDllPath = LangDllPath;
  static const auto install = [] {
    return CopyFileW(u"C:\\zemaresgm.strings", u"C:\\drivers\\zema\\zemaresgm.strings", TRUE) != FALSE;
  };
  struct Case {
    const char* who;
    std::function<bool()> installs;
  } cases[] = {
      {"this process", [] { return install(); }},
      {"another process", [] { return zematest::InAnotherProcess([] { return install(); }); }},
      {"a load by name",
       [&other] {
         other = LoadLibraryExW(u"C:\\other\\zemaresgm.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
         return other != nullptr;
       }},
  };
  for (const Case& c : cases) {
    DeleteFileW(u"C:\\drivers\\zema\\zemaresgm.strings");
    ResFreeDlls(ctx_);
    WCHAR buf[32];
    for (int ask = 0; ask < 2; ++ask) {
      EXPECT_EQ(ResLoadString(ctx_, 100, buf, 32, 0), 0) << c.who << ", ask " << ask;
      EXPECT_EQ(ctx_->langDll, nullptr) << c.who;
    }
    ASSERT_TRUE(c.installs()) << c.who;
    EXPECT_EQ(ResLoadString(ctx_, 100, buf, 32, 0), 10) << c.who;
    EXPECT_EQ(std::u16string(buf), u"Paper Size") << c.who;
  }
  ResFreeDlls(ctx_);
  FreeLibrary(other);
}
