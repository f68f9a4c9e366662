// The job-control client against the job-control stand-in on a printer of
// the stand-in spooler with the built-in model: which kinds each interface
// version and authentication answer lets through, what a pull stores
// (numbers, cut and unterminated texts, empty values), reset against
// clear, one session per bracket, the printer set-up and the StartDoc
// exchange, a bracket broken by a nested release, and every load freed,
// every table disposed of and every session closed on every path (the
// stand-in's call log).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "connect/connect.h"
#include "connect/jc_api.h"
#include "connect/jc_library.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/lookup_tables.h"
#include "storage/data_dirs.h"
#include "support/model_image.h"
#include "support/test_printer.h"
#include "win/winspool.h"

namespace {

constexpr WCHAR kPrinter[] = u"Job Office";

// Every kind the client exchanges: kinds 1-8, 256-258 and 9-11.
constexpr DWORD kAllKinds = 0x3FFF;

class JobControlTest : public dmtest::ModelImageTest {
 protected:
  void SetUp() override {
    dmtest::ModelImageTest::SetUp();
    printer_ = AddAndOpenPrinter(kPrinter, PRINTER_ATTRIBUTE_LOCAL);
    ASSERT_NE(printer_, nullptr);
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
    ctx_ = zematest::NewContext(0, printer_);
    ASSERT_NE(ctx_, nullptr);
  }
  void TearDown() override {
    if (ctx_) zematest::DestroyContext(ctx_);
    if (printer_) ClosePrinter(printer_);
    dmtest::ModelImageTest::TearDown();
  }
  std::string Text(WORD id) {
    WCHAR buffer[300] = {};
    ItemGetString(ctx_, ItemFindById(ctx_, id), buffer, 300);
    return std::string(buffer, buffer + std::char_traits<char16_t>::length(buffer));
  }
  void SetText(WORD id, const char16_t* text) { ItemSetString(ctx_, ItemFindById(ctx_, id), text); }
  LONG Get(WORD id) { return static_cast<LONG>(ItemGetById(ctx_, id)); }
  // Every load freed with no table handed out, no session and no transform
  // left open; no slot called that the client never calls.
  void ExpectBalanced() {
    int loads = 0;
    for (const auto& l : lib_.Lines("load")) loads += l == "load";
    EXPECT_EQ(lib_.Count("free"), loads);
    for (const auto& l : lib_.Lines("free")) EXPECT_EQ(l, "free tables=0 sessions=0 transforms=0");
    EXPECT_EQ(lib_.Count("unexpected"), 0);
  }

  jctest::JobControlLibrary lib_;
  HANDLE printer_ = nullptr;
  DriverContext* ctx_ = nullptr;
};

// The kind table's items hold what the exchange buffers carry.
TEST_F(JobControlTest, KindTableMatchesTheItems) {
  DWORD masks = 0;
  for (const JcKindRow& row : kJcKinds) {
    SCOPED_TRACE(row.kind);
    EXPECT_EQ(masks & row.mask, 0u);
    masks |= row.mask;
    if (row.itemChars == 0) continue;
    ItemRecord* rec = ItemFindById(ctx_, row.item);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(ItemStringCapacity(rec), row.itemChars);
  }
  EXPECT_EQ(masks, kAllKinds);
  EXPECT_EQ(JcFindKind(12), nullptr);
}

// Mask x version x authentication answer -> the kinds sent, in table order.
TEST_F(JobControlTest, PushSendsWhatTheVersionAndAuthenticationAllow) {
  struct Case {
    const char* name;
    std::string script;
    DWORD mask;
    std::vector<unsigned> sent;
  } cases[] = {
      {"0x101: kinds 1-8 only", "versions = 0x101\n", kAllKinds, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"0x102: and the identity", "versions = 0x102\n", kAllKinds, {1, 2, 3, 4, 5, 6, 7, 8, 256, 257, 258}},
      {"0x104: and authentication", "versions = 0x104\n", kAllKinds,
       {1, 2, 3, 4, 5, 6, 7, 8, 256, 257, 258, 9, 10, 11}},
      {"0x104 answers 0x100: not asked below 0x105", "versions = 0x104\nauthcaps = 0x100\n", 14494,
       {2, 3, 4, 5, 8, 9, 10, 11}},
      {"0x105 answers 0x100: 9 and 10 kept back", "authcaps = 0x100\n", 14494, {2, 3, 4, 5, 8, 11}},
      {"0x105 answers 0", "authcaps = 0\n", 14494, {2, 3, 4, 5, 8, 9, 10, 11}},
      {"the newest accepted version is taken", "versions = 0x101,0x103\n", 0x700 | 0x800 | 1, {1, 256, 257, 258}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lib_.Script(c.script);
    lib_.ClearLog();
    ASSERT_EQ(JcConnect(ctx_), 0);
    JcPushSettings(ctx_, c.mask);
    JcDisconnect(ctx_);
    EXPECT_EQ(jctest::KindsSent(lib_), c.sent);
    ExpectBalanced();
  }
}

// What the identity kinds and the number kind carry.
TEST_F(JobControlTest, PushedValues) {
  lib_.Script("");
  ItemSetById(ctx_, ItemId::zdmTelLine, 42);
  SetText(ItemId::zdmUserCode, u"U1");
  JcPushSettingsOnce(ctx_, 0x700 | 0x40 | 0x1);
  const std::vector<std::string> sent = lib_.Lines("SetValue");
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[0], "SetValue kind=1 format=1 size=18 value=\"U1\" result=0");
  EXPECT_EQ(sent[1], "SetValue kind=7 format=1 size=32 value=\"42\" result=0");
  EXPECT_EQ(sent[2], "SetValue kind=256 format=1 size=32 value=\"ZEMA\" result=0");
  EXPECT_NE(sent[3].find("SetValue kind=257 format=1 size=32"), std::string::npos) << sent[3];
  // The display language as (sub-language << 10) | primary, format 4.
  const LONG index = ItemGetShownById(ctx_, ItemId::zdmLanguageID);
  const LanguageRow* row = TabGetLanguages();
  while (row && row->code && row->index != index) ++row;
  ASSERT_TRUE(row && row->code);
  char expected[64];
  std::snprintf(expected, sizeof expected, "SetValue kind=258 format=4 size=4 value=0x%X result=0",
                static_cast<unsigned>((row->sub << 10) | row->primary));
  EXPECT_EQ(sent[4], expected);
  ExpectBalanced();
}

// A pull stores numbers as numbers, cuts long texts to the item, leaves the
// item alone for an empty or missing value, and terminates a value that
// fills the buffer exactly.
TEST_F(JobControlTest, PullStoresWithinTheItems) {
  struct Case {
    const char* name;
    std::string script;
    DWORD mask;
    WORD item;
    std::string expected;  // text items
    LONG number;           // zdmTelLine
  } cases[] = {
      {"telLine \"3\" is the number 3", "value.7 = 3\n", 0x40, ItemId::zdmTelLine, "", 3},
      {"telLine \"\" leaves it", "value.7 =\n", 0x40, ItemId::zdmTelLine, "", 5},
      {"no value leaves the item", "", 0x2, ItemId::zdmOwnerName, "before", 0},
      {"a 40-character owner is cut to 16", "value.2 = *40*o\n", 0x2, ItemId::zdmOwnerName, std::string(16, 'o'), 0},
      {"the size answer 0x20000001 is taken", "value.2 = Ann\nsizeanswer = 0x20000001\n", 0x2,
       ItemId::zdmOwnerName, "Ann", 0},
      {"a user code filling its buffer unterminated is cut", "value.1 = *9*7\nunterminated = 1\n", 0x1,
       ItemId::zdmUserCode, std::string(8, '7'), 0},
      {"an 8-character user code is kept whole", "value.1 = 12345678\n", 0x1, ItemId::zdmUserCode, "12345678", 0},
      {"a failed kind query leaves the item", "value.2 = Ann\nquerykind = fail\n", 0x2, ItemId::zdmOwnerName,
       "before", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lib_.Script(c.script);
    lib_.ClearLog();
    ItemSetById(ctx_, ItemId::zdmTelLine, 5);
    SetText(ItemId::zdmOwnerName, u"before");
    SetText(ItemId::zdmUserCode, u"before");
    ASSERT_EQ(JcConnect(ctx_), 0);
    JcPullSettings(ctx_, c.mask);
    JcDisconnect(ctx_);
    if (c.item == ItemId::zdmTelLine) {
      EXPECT_EQ(Get(c.item), c.number);
    } else {
      EXPECT_EQ(Text(c.item), c.expected);
    }
    ExpectBalanced();
  }
}

// Clearing resets the telephone line to the data file's default and sends
// it; resetting the items sets 0 and sends nothing.
TEST_F(JobControlTest, ClearAgainstReset) {
  lib_.Script("");
  const LONG def = CtxStepTable().itemDefault(ctx_, ItemId::zdmTelLine);
  ItemSetById(ctx_, ItemId::zdmTelLine, 7);
  SetText(ItemId::zdmJOBPassword, u"pw");
  ASSERT_EQ(JcConnect(ctx_), 0);
  JcClearSettings(ctx_, 0x40 | 0x4);
  JcDisconnect(ctx_);
  EXPECT_EQ(Get(ItemId::zdmTelLine), def);
  EXPECT_EQ(Text(ItemId::zdmJOBPassword), "");
  const std::vector<std::string> sent = lib_.Lines("SetValue");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], "SetValue kind=3 format=1 size=18 value=\"\" result=0");
  EXPECT_EQ(sent[1], "SetValue kind=7 format=1 size=32 value=\"" + std::to_string(def) + "\" result=0");

  lib_.ClearLog();
  ItemSetById(ctx_, ItemId::zdmTelLine, 7);
  SetText(ItemId::wdmAuthenticationUserName, u"someone");
  JcResetItems(ctx_, 0x40 | 0x800);
  EXPECT_EQ(Get(ItemId::zdmTelLine), 0);
  EXPECT_EQ(Text(ItemId::wdmAuthenticationUserName), "");
  EXPECT_TRUE(lib_.Log().empty());
  EXPECT_EQ(JcResetItem(ctx_, 256), kJcNotAccepted);
  EXPECT_EQ(JcResetItem(ctx_, 99), kJcNotAccepted);
}

// One session per bracket; nothing is sent outside one.
TEST_F(JobControlTest, SessionsAndBrackets) {
  lib_.Script("value.1 = 111\n");
  JcPushSettings(ctx_, kAllKinds);
  JcPullSettings(ctx_, kAllKinds);
  EXPECT_EQ(JcDispatchEvent(ctx_, 512, kAllKinds), 0u);
  EXPECT_EQ(JcClearValue(ctx_, 9), 0u);
  EXPECT_EQ(JcSendLanguage(ctx_), 0u);
  EXPECT_TRUE(lib_.Log().empty()) << "nothing without a connection";

  ASSERT_EQ(JcConnect(ctx_), 0);
  ASSERT_EQ(JcConnect(ctx_), 0);
  EXPECT_EQ(lib_.Count("OpenSession"), 1) << "a second connect reuses the session";
  // The identity kinds are only sent; kinds outside the table are refused.
  EXPECT_EQ(JcPullKind(ctx_, 256), kJcNotAccepted);
  EXPECT_EQ(JcPushKind(ctx_, 99, 512), kJcNotAccepted);
  EXPECT_EQ(JcPullKind(ctx_, 1), 0u);
  EXPECT_EQ(Text(ItemId::zdmUserCode), "111");
  EXPECT_EQ(lib_.Count("JCGetInterface"), 1) << "and the table";
  EXPECT_EQ(JcClearValue(ctx_, 9), 0u);
  EXPECT_EQ(lib_.Count("ClearValue kind=9 result=0"), 1);
  JcDisconnect(ctx_);
  JcDisconnect(ctx_);
  EXPECT_EQ(lib_.Count("CloseSession"), 1);
  ExpectBalanced();
}

// A bracket loads the library and frees it at its end, and the loader may
// keep the freed image for the next load: each load still starts afresh,
// with the script's values and the first session handle.
TEST_F(JobControlTest, EachLoadStartsAfresh) {
  lib_.Script("value.1 = 111\n");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(JcConnect(ctx_), 0);
    JcPullSettings(ctx_, 1);
    EXPECT_EQ(Text(ItemId::zdmUserCode), "111") << "the script's value, not the one pushed before";
    SetText(ItemId::zdmUserCode, u"mine");
    JcPushSettings(ctx_, 1);
    JcDisconnect(ctx_);
  }
  const std::vector<std::string> opened = lib_.Lines("OpenSession");
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], opened[1]);
  EXPECT_EQ(lib_.Count("free"), 2);
  ExpectBalanced();
}

// A release inside a bracket (a nested Once event, a registration or a
// probe) unbinds the library while the session field stays: the calls of
// the bracket that follow must not go through the released table.
TEST_F(JobControlTest, NestedReleaseEndsTheBracketSafely) {
  struct Case {
    const char* name;
    void (*nested)(DriverContext*);
  } cases[] = {
      {"pull once", [](DriverContext* c) { JcPullSettingsOnce(c, 1); }},
      {"push once", [](DriverContext* c) { JcPushSettingsOnce(c, 1); }},
      {"register", [](DriverContext* c) { JcRegisterPrinter(c); }},
      {"probe", [](DriverContext* c) { JcProbeSession(c); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lib_.Script("value.1 = 111\n");
    lib_.ClearLog();
    ASSERT_EQ(JcConnect(ctx_), 0);
    c.nested(ctx_);
    const size_t calls = lib_.Log().size();
    SetText(ItemId::zdmUserCode, u"mine");
    JcPullSettings(ctx_, 1);
    JcPushSettings(ctx_, kAllKinds);
    JcClearSettings(ctx_, 0x2);
    EXPECT_EQ(JcClearValue(ctx_, 9), 0u);
    EXPECT_EQ(JcSendLanguage(ctx_), 0u);
    JcDisconnect(ctx_);
    EXPECT_EQ(lib_.Log().size(), calls) << "no call after the release";
    EXPECT_EQ(Text(ItemId::zdmUserCode), "mine");
    // The next bracket starts afresh.
    ASSERT_EQ(JcConnect(ctx_), 0);
    JcPullSettings(ctx_, 1);
    JcDisconnect(ctx_);
    EXPECT_EQ(Text(ItemId::zdmUserCode), "111");
  }
}

// Missing library, missing exports, a library that does not load, no
// version accepted, a session refused: nothing changes, and every load is
// freed.
TEST_F(JobControlTest, AbsentOrRefusingLibraryChangesNothing) {
  struct Case {
    const char* name;
    const char* variant;
    std::string script;
    bool loaded;  // the library's own code ran
  } cases[] = {
      {"no library", "none", "", false},
      {"no shared object", "garbage", "", false},
      {"no JCGetInterface", "norvajc_noget", "value.1 = 111\n", true},
      {"no JCDisposeInterface", "norvajc_nodispose", "value.1 = 111\n", true},
      {"the load fails", "norvajc", "attach = 0\nvalue.1 = 111\n", false},
      {"no version accepted", "norvajc", "versions = 0x100\nvalue.1 = 111\n", true},
      {"the session is refused", "norvajc", "session = fail\nvalue.1 = 111\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jctest::JobControlLibrary lib(c.variant);
    lib.Script(c.script);
    SetText(ItemId::zdmUserCode, u"mine");
    ItemSetById(ctx_, ItemId::zdmUserCodeGet, 1);
    EXPECT_NE(JcConnect(ctx_), 0) << "the load's or the session's failure";
    JcPullSettings(ctx_, 1);
    JcPushSettings(ctx_, kAllKinds);
    JcDisconnect(ctx_);
    JcPullSettingsOnce(ctx_, 1);
    JcPushSettingsOnce(ctx_, kAllKinds);
    EXPECT_EQ(JcHasAuthSupport(ctx_), 0);
    JcAuthAtStartDoc(printer_);
    EXPECT_EQ(Text(ItemId::zdmUserCode), "mine");
    EXPECT_EQ(lib.Count("SetValue"), 0);
    EXPECT_EQ(lib.Count("GetValue"), 0);
    int loads = 0;
    for (const auto& l : lib.Lines("load")) loads += l == "load";
    EXPECT_EQ(loads > 0, c.loaded);
    const bool opened = lib.Count("OpenSession") > 0;
    // The provider flags are cleared only once the service answered.
    EXPECT_EQ(Get(ItemId::zdmUserCodeGet), opened ? 0 : 1);
    EXPECT_EQ(lib.Count("free"), loads);
    for (const auto& l : lib.Lines("free")) EXPECT_EQ(l.rfind("free tables=0 sessions=0", 0), 0u) << l;
  }
}

// The stand-in's call log is the tests' instrument: without
// ZEMA_STANDIN_LOG (a user's command) the library keeps no log growing in
// its folder, with it every call is logged. Each round loads, opens a
// session and frees the library.
TEST_F(JobControlTest, CallLogOnlyWhenAsked) {
  const char* set = getenv("ZEMA_STANDIN_LOG");
  const std::string before = set ? set : "";
  for (const char* asked : {static_cast<const char*>(""), "1", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(asked ? asked : "unset");
    if (asked)
      setenv("ZEMA_STANDIN_LOG", asked, 1);
    else
      unsetenv("ZEMA_STANDIN_LOG");
    lib_.ClearLog();
    lib_.Script("value.1 = 111\n");
    ASSERT_EQ(JcConnect(ctx_), 0);
    JcDisconnect(ctx_);
    const bool logged = asked && *asked;
    EXPECT_EQ(lib_.Count("load"), logged ? 1 : 0);
    EXPECT_EQ(lib_.Count("OpenSession"), logged ? 1 : 0);
    EXPECT_EQ(lib_.Log().empty(), !logged);
  }
  if (set)
    setenv("ZEMA_STANDIN_LOG", before.c_str(), 1);
  else
    unsetenv("ZEMA_STANDIN_LOG");
}

// The printer set-up: a printer the library already knows only gets its
// identity; an unknown one is registered and seeded with the server's user
// code first.
TEST_F(JobControlTest, InitPrinterRegistersAndSeedsUnknownPrinters) {
  lib_.Script("");
  JcInitPrinter(ctx_);
  EXPECT_EQ(lib_.Count("NotifyPrinter"), 0);
  EXPECT_EQ(jctest::KindsSent(lib_), (std::vector<unsigned>{256, 257, 258}));
  ExpectBalanced();

  // The server's user code for the printer.
  BYTE one = 1;
  const char code[] = "4321";
  SetPrinterDataW(printer_, const_cast<WCHAR*>(u"ServerUse"), REG_BINARY, &one, 1);
  SetPrinterDataW(printer_, const_cast<WCHAR*>(u"UserCodeUse"), REG_BINARY, &one, 1);
  SetPrinterDataW(printer_, const_cast<WCHAR*>(u"UserCode"), REG_BINARY,
                  reinterpret_cast<BYTE*>(const_cast<char*>(code)), sizeof code);
  lib_.Script("session = fail\n");
  lib_.ClearLog();
  JcInitPrinter(ctx_);
  EXPECT_EQ(lib_.Count("NotifyPrinter name=Job Office"), 1);
  EXPECT_EQ(Text(ItemId::zdmUserCode), "4321");
  EXPECT_EQ(Get(ItemId::zdmLogCodeUse), 1);
  ExpectBalanced();
}

// Authentication support is asked for at 0x105 only; the StartDoc
// exchange asks for kind 9 in mode 3 when the library takes it over.
TEST_F(JobControlTest, AuthenticationQueries) {
  struct Case {
    const char* name;
    std::string script;
    int support;
    bool startDocAsks;
  } cases[] = {
      {"0x105 taking over", "authcaps = 0x100\n", 1, true},
      {"0x105 not taking over", "authcaps = 0x1\n", 0, false},
      {"0x104 is not asked", "versions = 0x104\nauthcaps = 0x100\n", 0, false},
      {"a failed query is 0", "authcaps = 0x100\nquerydword = fail\n", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lib_.Script(c.script);
    lib_.ClearLog();
    EXPECT_EQ(JcHasAuthSupport(ctx_), c.support);
    JcAuthAtStartDoc(printer_);
    if (c.startDocAsks) {
      EXPECT_EQ(lib_.Count("SwitchMode mode=3 previous=0"), 1);
      EXPECT_EQ(lib_.Count("GetValue kind=9 format=1 needed=0"), 1);
      EXPECT_EQ(lib_.Count("SwitchMode mode=0 previous=3"), 1);
    } else {
      EXPECT_EQ(lib_.Count("SwitchMode mode=3"), 0);
    }
    ExpectBalanced();
  }
}

TEST_F(JobControlTest, LanguageRecord) {
  lib_.Script("");
  ASSERT_EQ(JcConnect(ctx_), 0);
  EXPECT_EQ(JcSendLanguage(ctx_), 0u);
  JcDisconnect(ctx_);
  ASSERT_EQ(lib_.Count("SetLanguage code=1 size=8"), 1);
}

// Job values kept as printer data under the items' own names.
TEST_F(JobControlTest, ItemsThroughPrinterData) {
  SetText(ItemId::zdmUserCode, u"77");
  SetText(ItemId::zdmOwnerName, u"Owner");
  JcSaveItemsToPrinterData(ctx_, 0x3 | 0x100);
  WCHAR value[32] = {};
  DWORD type = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataW(printer_, const_cast<WCHAR*>(u"zdmOwnerName"), &type, reinterpret_cast<BYTE*>(value),
                            sizeof value, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  SetText(ItemId::zdmUserCode, u"");
  SetText(ItemId::zdmOwnerName, u"");
  EXPECT_EQ(JcLoadItemsFromPrinterData(ctx_, 0x1), 0);
  EXPECT_EQ(Text(ItemId::zdmUserCode), "77");
  EXPECT_EQ(Text(ItemId::zdmOwnerName), "") << "only the masked kinds";
}

}  // namespace
