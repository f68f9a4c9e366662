// The device query against the device-query stand-in on a printer of the
// stand-in spooler with the built-in model: the switches and model lists,
// the request flags, a request failing with 102, the stored state in
// printer data or the BidiIni, the device region restored byte for byte
// after a failing step, and every printer open closed and every library
// load freed on every path (the stand-in's call log).
#include "connect/bidi_query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "connect/bidi_device.h"
#include "connect/connect.h"
#include "plat/identity.h"
#include "settings/devmode_layout.h"
#include "settings/env_flags.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "storage/data_dirs.h"
#include "support/model_image.h"
#include "support/test_printer.h"
#include "win/profile.h"
#include "win/winspool.h"

namespace {

constexpr WCHAR kPrinter[] = u"Bidi Office";
constexpr WCHAR kModel[] = u"NORVA MODELA ZEMA";

class BidiQueryTest : public dmtest::ModelImageTest {
 protected:
  void SetUp() override {
    dmtest::ModelImageTest::SetUp();
    Printer(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
  }
  void TearDown() override {
    Drop();
    dmtest::ModelImageTest::TearDown();
  }
  void Printer(DWORD attributes, const WCHAR* name = kPrinter) {
    printer_ = AddAndOpenPrinter(name, attributes);
    ASSERT_NE(printer_, nullptr);
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
    ctx_ = zematest::NewContext(0, printer_);
    ASSERT_NE(ctx_, nullptr);
    CtxStepTable().printerIniPath(ctx_, printerIni_);
    CtxStepTable().driverIniPath(ctx_, driverIni_);
    section_ = CtxStepTable().languageSection(ctx_);
    driver_ = CtxWork(ctx_)->driverName;
    ASSERT_EQ(printerIni_[1], u':');
    ASSERT_NE(driverIni_[0], 0);
    ASSERT_FALSE(driver_.empty());
    Ini(u"Models", driver_.c_str(), kModel, driverIni_);
  }
  void Drop() {
    if (ctx_) zematest::DestroyContext(ctx_);
    ctx_ = nullptr;
    if (printer_) ClosePrinter(printer_);
    printer_ = nullptr;
  }
  static void Ini(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file) {
    ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, file));
  }
  void Switches(const WCHAR* support, const WCHAR* model) {
    Ini(section_.c_str(), u"bIsBIDISupportForZEMA", support, printerIni_);
    Ini(section_.c_str(), u"bIsBIDISupportForZEMAModel", model, printerIni_);
  }
  std::string Text(WORD id) {
    ItemRecord* rec = nullptr;
    ItemGetById(ctx_, id, &rec);
    WCHAR buffer[64] = {};
    ItemGetString(ctx_, rec, buffer, 64);
    return std::string(buffer, buffer + std::char_traits<char16_t>::length(buffer));
  }
  LONG Get(WORD id) { return static_cast<LONG>(ItemGetById(ctx_, id)); }
  void Set(WORD id, LONG v) { ItemSetById(ctx_, id, v); }
  // Every open closed, every load freed.
  void ExpectBalanced() {
    EXPECT_EQ(device_.Count("load"), device_.Count("free"));
    int opened = 0;
    for (const auto& l : device_.Log()) opened += l.rfind("OpenPrinter", 0) == 0 && l.find("result=1") != std::string::npos;
    EXPECT_EQ(device_.Count("ClosePrinter result=1"), opened);
    EXPECT_EQ(device_.Count("unexpected"), 0);
  }
  std::vector<std::string> Requests() {
    std::vector<std::string> out;
    for (const auto& l : device_.Log())
      if (l.rfind("OpenRequest", 0) == 0) out.push_back(l);
    return out;
  }

  bidtest::SimulatedPrinter device_;
  HANDLE printer_ = nullptr;
  DriverContext* ctx_ = nullptr;
  WCHAR printerIni_[kPathChars] = {};
  WCHAR driverIni_[kPathChars] = {};
  std::u16string section_, driver_;
};

TEST_F(BidiQueryTest, SwitchesAndModelLists) {
  struct Case {
    const char* name;
    const WCHAR* support;
    const WCHAR* modelCheck;
    std::string script;          // the device
    std::vector<const WCHAR*> lists;  // Models1, Models2 ...
    BOOL result;
    bool contacted;  // the library was loaded
    int valid;       // item 710 afterwards
  };
  const std::string absent = "model = SOMETHING ELSE\n";
  const std::vector<Case> cases = {
      {"support switch off: 1 without a device call", u"0", u"1", bidtest::BaseScript(), {}, TRUE, false, 0},
      {"model matches the Models entry", u"1", u"1", bidtest::BaseScript(), {}, TRUE, true, 1},
      {"a model absent from the driver INI stops", u"1", u"1", bidtest::BaseScript(absent), {}, FALSE, true, 0},
      {"model check off: any model runs", u"1", u"0", bidtest::BaseScript(absent), {}, TRUE, true, 1},
      {"a list without the device's model stops", u"1", u"1", bidtest::BaseScript(), {u"OTHER A"}, FALSE, true, 0},
      {"a list naming the device's model in its second entry", u"1", u"1",
       bidtest::BaseScript("model = MODEL B\n"), {u"OTHER A", u"MODEL B"}, TRUE, true, 1},
      {"a list, model check off", u"1", u"0", bidtest::BaseScript(), {u"OTHER A"}, TRUE, true, 1},
      {"an exactly 33-character name is compared whole", u"1", u"1",
       bidtest::BaseScript("model = ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456\n"), {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456"},
       TRUE, true, 1},
      {"the printer does not open", u"1", u"1", bidtest::BaseScript("open = fail\n"), {}, FALSE, true, 0},
      {"the printer is not ready", u"1", u"1", bidtest::BaseScript("open = notready\n"), {}, FALSE, true, 0},
      {"a request failing with 102 goes on", u"1", u"1", bidtest::BaseScript("request = fail102\n"), {}, TRUE, true, 1},
      {"a request failing otherwise stops", u"1", u"1", bidtest::BaseScript("request = fail\n"), {}, FALSE, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Switches(c.support, c.modelCheck);
    for (int n = 1; n <= 3; ++n) {
      const std::string s = "Models" + std::to_string(n);
      const std::u16string sec(s.begin(), s.end());
      const WCHAR* v = n <= static_cast<int>(c.lists.size()) ? c.lists[n - 1] : nullptr;
      WritePrivateProfileStringW(sec.c_str(), driver_.c_str(), v, driverIni_);
    }
    device_.Script(c.script);
    device_.ClearLog();
    CtxSetEnvBidiValidOff(ctx_);
    EXPECT_EQ(BidiQueryQuiet(ctx_), c.result);
    EXPECT_EQ(device_.Count("load") > 0, c.contacted);
    EXPECT_EQ(CtxGetEnvBidiValid(ctx_), c.valid);
    if (!c.result) {
      EXPECT_EQ(Text(ItemId::zdmSystemVersion), "");
    }
    ExpectBalanced();
  }
}

TEST_F(BidiQueryTest, NoDriveLetterMeansBothSwitchesOff) {
  Switches(u"1", u"1");
  device_.Script(bidtest::BaseScript());
  CtxStepTable().printerIniPath = [](DriverContext*, WCHAR* path) {
    // A per-user INI path without a drive letter, as a connection may have.
    std::memcpy(path, u"\\\\server\\x.ini", sizeof u"\\\\server\\x.ini");
  };
  EXPECT_FALSE(BidiReadSupportFlag(ctx_));
  EXPECT_FALSE(BidiReadModelCheckFlag(ctx_));
  EXPECT_TRUE(BidiQueryQuiet(ctx_));
  EXPECT_TRUE(BidiQueryVersions(ctx_, nullptr));
  EXPECT_EQ(CtxGetEnvBidiValid(ctx_), 0);
  EXPECT_TRUE(device_.Log().empty());
}

TEST_F(BidiQueryTest, RequestFlagsAndStepOrder) {
  Switches(u"1", u"1");
  device_.Script(bidtest::BaseScript());
  ASSERT_TRUE(BidiQueryQuiet(ctx_));
  ASSERT_EQ(Requests().size(), 1u);
  // The built-in model supports custom media: the full request asks for
  // the table (0x2011C | 0x2000000) and id 80 is read last.
  ASSERT_TRUE(BidiWantsCustomMedia(ctx_));
  EXPECT_NE(Requests()[0].find("flags=0x202011C"), std::string::npos) << Requests()[0];
  EXPECT_EQ(Text(ItemId::zdmSystemVersion), "SYS 1.20");
  EXPECT_EQ(Text(ItemId::zdmEmulationVersion), "EMU 2.0");
  EXPECT_EQ(Get(ItemId::zdmSourceOptionTypeDuplex), 1);
  EXPECT_EQ(Get(ItemId::zdmTrayField0 + 29), 1);
  // The data ids in the full query's order, then the channel. The job-type
  // module asks for the trays' paper, media and attributes (ids 20, 21, 23)
  // with the tray codes.
  std::vector<std::string> reads;
  for (const auto& l : device_.Log())
    if (l.rfind("GetData", 0) == 0 && l.find("query") == std::string::npos) reads.push_back(l.substr(8, l.find(' ', 8) - 8));
  EXPECT_EQ(reads, (std::vector<std::string>{"id=1", "id=20", "id=21", "id=23", "id=2", "id=11", "id=8", "id=80"}));
  EXPECT_EQ(device_.Count("OpenChannel"), 1);
  ExpectBalanced();

  device_.ClearLog();
  ItemRecord* rec = nullptr;
  ItemGetById(ctx_, ItemId::zdmSystemVersion, &rec);
  ItemSetString(ctx_, rec, u"old");
  EXPECT_TRUE(BidiQueryVersions(ctx_, nullptr));
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_NE(Requests()[0].find("flags=0x104"), std::string::npos) << Requests()[0];
  EXPECT_EQ(Text(ItemId::zdmSystemVersion), "SYS 1.20");
  ExpectBalanced();
}

TEST_F(BidiQueryTest, ResultsGoToPrinterDataOrToTheBidiIni) {
  Switches(u"1", u"1");
  device_.Script(bidtest::BaseScript("attributes = 4,4,0\n"));
  ASSERT_TRUE(BidiQueryQuiet(ctx_));
  EXPECT_EQ(BidiPrnGetFlag(ctx_), 1u);
  EXPECT_EQ(BidiIniHasFlag(ctx_), 0);
  EXPECT_EQ(BidiPrnDataWritable(ctx_), 1);

  // A user who cannot write printer data: the results go to the BidiIni
  // with "BidiFlag" and "BidiExFlag" 1, and the trays count as applied.
  Drop();
  PlatSetIdentity(u"visitor", FALSE, TRUE);
  PRINTER_DEFAULTSW use = {nullptr, nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(kPrinter), &printer_, &use));
  ctx_ = zematest::NewContext(0, printer_);
  ASSERT_NE(ctx_, nullptr);
  EXPECT_EQ(BidiPrnDataWritable(ctx_), 0);
  device_.Script(bidtest::BaseScript("version = SYS 9.9\n"));
  ASSERT_TRUE(BidiQueryQuiet(ctx_));
  EXPECT_EQ(BidiIniFlagIsSet(ctx_), 1);
  EXPECT_EQ(BidiIniExFlagIsSet(ctx_), 1);
  EXPECT_TRUE(BidiTraysApplied(ctx_));
  Set(ItemId::zdmCoverInputTray, 5);
  BidiApplyTrays(ctx_);
  EXPECT_EQ(Get(ItemId::zdmCoverInputTray), 5) << "trays already count as applied";
  // The stored results come back into a fresh context.
  DriverContext* other = zematest::NewContext(0, printer_);
  ASSERT_NE(other, nullptr);
  ItemRecord* rec = nullptr;
  ItemGetById(other, ItemId::zdmSystemVersion, &rec);
  ItemSetString(other, rec, u"");
  EXPECT_EQ(BidiIniLoadResults(other), 1);
  WCHAR text[32] = {};
  ItemGetString(other, rec, text, 32);
  EXPECT_EQ(std::u16string(text), u"SYS 9.9");
  zematest::DestroyContext(other);
  PlatSetIdentity(nullptr, TRUE, TRUE);
}

TEST_F(BidiQueryTest, AFailingStepRestoresTheDeviceRegion) {
  Switches(u"1", u"1");
  device_.Script(bidtest::BaseScript());
  ASSERT_TRUE(BidiQueryQuiet(ctx_));
  const std::vector<BYTE> before(ctx_->settings + kDmTotalSize, ctx_->settings + kDmTotalSize + kDmDeviceRegionSize);
  // The trays step fails (a size no real answer has): nothing of the
  // cleared groups or of the new answers stays.
  device_.Script(bidtest::BaseScript("trays = 4,6\noptions = 16\nsize.1 = 0x7FFFFFFF\n"));
  device_.ClearLog();
  EXPECT_FALSE(BidiQueryQuiet(ctx_));
  std::vector<BYTE> after(ctx_->settings + kDmTotalSize, ctx_->settings + kDmTotalSize + kDmDeviceRegionSize);
  // The failed query empties the version texts; all else is as before.
  ItemRecord* sys = nullptr;
  ItemRecord* emu = nullptr;
  ItemGetById(ctx_, ItemId::zdmSystemVersion, &sys);
  ItemGetById(ctx_, ItemId::zdmEmulationVersion, &emu);
  for (ItemRecord* r : {sys, emu}) {
    ASSERT_EQ(ItemDescSize(r->desc), 16u);
    EXPECT_EQ(after[r->offset], 0);
    std::memcpy(after.data() + r->offset, before.data() + r->offset, 16);
  }
  EXPECT_TRUE(after == before);
  EXPECT_EQ(CtxGetEnvBidiValid(ctx_), 0);
  ExpectBalanced();
}

TEST_F(BidiQueryTest, MissingLibraryExportOrBrokenFile) {
  Switches(u"1", u"1");
  for (const char* variant : {"norvabidi_nov2", "garbage"}) {
    SCOPED_TRACE(variant);
    bidtest::SimulatedPrinter broken(variant);
    broken.Script(bidtest::BaseScript());
    broken.ClearLog();
    EXPECT_FALSE(BidiQueryQuiet(ctx_));
    EXPECT_EQ(broken.Count("OpenPrinter"), 0);
    EXPECT_EQ(broken.Count("load"), broken.Count("free"));
  }
}

TEST_F(BidiQueryTest, WithoutTheBidiAttribute) {
  Drop();
  Printer(PRINTER_ATTRIBUTE_LOCAL, u"Plain Office");
  Switches(u"1", u"1");
  device_.Script(bidtest::BaseScript());
  EXPECT_FALSE(BidiQueryQuiet(ctx_));
  EXPECT_EQ(CtxGetEnvBidiValid(ctx_), 0);
  EXPECT_EQ(Text(ItemId::zdmSystemVersion), "");
  EXPECT_EQ(device_.Count("OpenRequest"), 0);
}

// A module that records the device-query events and says a query is
// pending (event 65) when asked to.
std::vector<LONG> g_heard;
LONG g_pending = 0;
LONG Recorder(DriverContext*, LONG event, void* args, void*) {
  g_heard.push_back(event);
  if (event == kModEvDeviceQueryPending) static_cast<ModEvResultArgs*>(args)->result = g_pending;
  if (event == kModEvDeviceQuery) static_cast<ModEvDeviceQueryArgs*>(args)->result = 5;
  return 0;
}
const FeatureModule kRecorder[1] = {{0, nullptr, nullptr, nullptr, Recorder}};

TEST_F(BidiQueryTest, RestoreStateAndTheOnceOnlyTrays) {
  Switches(u"1", u"1");
  device_.Script(bidtest::BaseScript());
  // The context hears the modules it was made with.
  ModSetTable(kRecorder, 1);
  zematest::DestroyContext(ctx_);
  ctx_ = zematest::NewContext(0, printer_);
  ASSERT_NE(ctx_, nullptr);
  // No stored results: the modules are asked to query.
  g_heard.clear();
  EXPECT_EQ(BidiRestoreState(ctx_, nullptr), 5);
  EXPECT_NE(std::find(g_heard.begin(), g_heard.end(), kModEvDeviceQuery), g_heard.end());
  ASSERT_TRUE(BidiQueryQuiet(ctx_));
  EXPECT_NE(std::find(g_heard.begin(), g_heard.end(), kModEvDeviceConfigDone), g_heard.end());
  // Stored results and nothing pending: taken as valid, BidiFunc from
  // printer data.
  ASSERT_TRUE(BidiPrnSetFunc(ctx_, 0x41));
  CtxSetEnvBidiValidOff(ctx_);
  g_heard.clear();
  EXPECT_EQ(BidiRestoreState(ctx_, nullptr), 1);
  EXPECT_EQ(CtxGetEnvBidiValid(ctx_), 1);
  EXPECT_EQ(CtxGetEnvBidiFunc(ctx_), 0x41);
  EXPECT_EQ(std::find(g_heard.begin(), g_heard.end(), kModEvDeviceQuery), g_heard.end());
  g_pending = 1;
  EXPECT_EQ(BidiRestoreState(ctx_, nullptr), 5) << "a pending query is run by the modules";
  g_pending = 0;

  // The suggested trays go into the document settings once.
  Set(ItemId::zdmCoverDefTray, 263);
  Set(ItemId::zdmMPDefTray, 3);
  Set(ItemId::zdmReverseCoverDefTray, 2);
  Set(ItemId::zdmChapterDefTray1, 5);
  EXPECT_FALSE(BidiTraysApplied(ctx_));
  BidiApplyTrays(ctx_);
  EXPECT_EQ(Get(ItemId::zdmCoverInputTray), 263);
  EXPECT_EQ(Get(ItemId::zdmBackCoverInputTray), 263);
  EXPECT_EQ(Get(ItemId::zdmMPInputTray), 3);
  EXPECT_EQ(Get(ItemId::zdmReverseCoverInputTray), 2);
  EXPECT_EQ(Get(ItemId::wdmChapterTray), 5);
  WCHAR section[kNameChars] = {};
  CtxStepTable().printerName(ctx_, section);
  EXPECT_EQ(GetPrivateProfileIntW(section, u"wdmChapterTray", 0, printerIni_), 5u);
  BidiMarkTraysApplied(ctx_);
  EXPECT_EQ(BidiPrnGetExFlag(ctx_), 1u);
  EXPECT_TRUE(BidiTraysApplied(ctx_));
  Set(ItemId::zdmCoverInputTray, 1);
  BidiApplyTrays(ctx_);
  EXPECT_EQ(Get(ItemId::zdmCoverInputTray), 1);
  // A later successful query keeps the applied flag.
  ASSERT_TRUE(BidiQueryQuiet(ctx_));
  EXPECT_EQ(BidiPrnGetExFlag(ctx_), 1u);
  zematest::DestroyContext(ctx_);
  ctx_ = nullptr;
  ModSetTable(nullptr, 0);
}

}  // namespace
