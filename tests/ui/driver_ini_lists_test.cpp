// The user lists a printer starts with, from the driver INI shipped with the
// built-in model: a printer set up by the spooler's initialise event holds
// the ten user paper sizes and the text stamps of its display language;
// what its user changed in those lists stays when printers are set up
// again; and a driver INI whose free-size count is not ten refills nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture/model_fixture.h"
#include "plat/plat.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "storage/data_dirs.h"
#include "storage/install_printer.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"
#include "support/context_fixture.h"
#include "support/test_root.h"
#include "ui/events.h"
#include "ui/ui_entry.h"
#include "win/profile.h"
#include "win/winspool.h"

namespace {

// The bypass tray and portrait: the only tray and direction the model's
// rules leave a free size while no other tray is installed.
constexpr ItemValue kBypass = 4;
constexpr ItemValue kPortrait = 1;

struct FreeSize {
  std::u16string name;
  ItemValue width, length, tray, orient;
};

class ShippedListsTest : public ModelPrinterTest {
 protected:
  ShippedListsTest() : ModelPrinterTest(u"Lists Base") {}
  void SetUp() override {
    ModelPrinterTest::SetUp();
    if (HasFatalFailure()) return;
    // The driver's files as the driver's installation leaves them.
    std::string error;
    ASSERT_TRUE(FixInstallModelDriver("", zematest::SourceDir() + "/data", &error)) << error;
  }
  void TearDown() override {
    for (DriverContext* c : contexts_) zematest::DestroyContext(c);
    for (HANDLE h : printers_) ClosePrinter(h);
    ModelPrinterTest::TearDown();
  }
  // The model's driver under the name `driver` with a help file that names
  // the display language, and the printer `name` on it, set up by the
  // spooler's initialise event. Null on failure.
  HANDLE Install(const char16_t* name, const char16_t* driver, const char16_t* help) {
    std::string error;
    if (!FixRegisterModelDriver(driver, help, &error) || !FixAddPrinter(name, driver, &error)) {
      ADD_FAILURE() << error;
      return nullptr;
    }
    if (!SetUpAgain(name)) return nullptr;
    HANDLE h = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(name), &h, nullptr)) return nullptr;
    printers_.push_back(h);
    return h;
  }
  // The initialise event on a printer that is already there.
  bool SetUpAgain(const char16_t* name) {
    std::u16string n = name;
    return DrvPrinterEvent(n.data(), kPrinterEventInitialize, 0, 0) != FALSE;
  }
  DriverContext* Open(HANDLE printer) {
    DriverContext* c = zematest::NewContext(0, printer, printer);
    if (c != nullptr) contexts_.push_back(c);
    return c;
  }
  // Install, then a context on the new printer (its handle in *printer
  // when asked for). Null on failure.
  DriverContext* InstallAndOpen(const char16_t* name, const char16_t* driver, const char16_t* help,
                                HANDLE* printer = nullptr) {
    HANDLE h = Install(name, driver, help);
    if (printer != nullptr) *printer = h;
    return h != nullptr ? Open(h) : nullptr;
  }
  static std::u16string Text(DriverContext* c, WORD id) {
    WCHAR buf[600] = {};
    ItemGetString(c, ItemFindById(c, id), buf, 600);
    return buf;
  }
  // Free size n as the list holds it (what a missing key leaves empty).
  static FreeSize LoadFreeSize(DriverContext* c, int n) {
    ListLoadFreeSize(c, n);
    return {Text(c, ItemId::wdmFreeSizeName), ItemGetById(c, ItemId::wdmFreeSizeWidth),
            ItemGetById(c, ItemId::wdmFreeSizeLength), ItemGetById(c, ItemId::wdmFreeSizeTray),
            ItemGetById(c, ItemId::wdmFreeSizeOrient)};
  }
  // Each stamp's name and text, "name/text".
  static std::vector<std::u16string> Stamps(DriverContext* c) {
    std::vector<std::u16string> out;
    for (int i = 0; i < ListGetStampCount(c); ++i) {
      EXPECT_TRUE(ListLoadStamp(c, i)) << i;
      EXPECT_EQ(ItemGetById(c, ItemId::zdmWmKind), 1u) << "a text stamp";
      out.push_back(Text(c, ItemId::wdmWmCharName) + u"/" + Text(c, ItemId::wdmWmChar));
    }
    return out;
  }
  static std::u16string PrinterIniValue(DriverContext* c, const std::u16string& section, const WCHAR* key) {
    WCHAR buf[300] = {};
    IniGetString(section.c_str(), key, u"<none>", buf, 300, PathGetPrinterIni(c));
    return buf;
  }

  std::vector<HANDLE> printers_;
  std::vector<DriverContext*> contexts_;
};

TEST_F(ShippedListsTest, NewPrinterHoldsTheDefaultsOfItsLanguage) {
  struct Case {
    const char16_t* help;
    const char* codePage;  // the machine's ANSI code page: the list items keep ANSI text
    const char16_t* firstSize;
    ItemValue firstWidth, firstLength;  // 1/1200 inch
    std::vector<std::u16string> stamps;
  };
  const Case cases[] = {
      {u"libzemaui.hlp", "1252", u"Card 4x6", 4800, 7200,
       {u"Confidential/CONFIDENTIAL", u"Draft/DRAFT", u"Copy/COPY", u"Urgent/URGENT"}},
      {u"libzema_GM.hlp", "1252", u"Karte 4x6", 4800, 7200,
       {u"Vertraulich/VERTRAULICH", u"Entwurf/ENTWURF", u"Kopie/KOPIE", u"Dringend/DRINGEND"}},
      {u"libzema_JP.hlp", "932", u"カード4x6", 4800, 7200,
       {u"社外秘/社外秘", u"下書き/下書き", u"コピー/コピー", u"至急/至急"}},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.help, c.help + std::char_traits<char16_t>::length(c.help)));
    PlatSetConfigValue("locale", "acp", c.codePage);
    PlatReloadConfig();
    const std::u16string name = u"Lists " + std::u16string(1, static_cast<char16_t>(u'A' + k++));
    DriverContext* ctx = InstallAndOpen(name.c_str(), (name + u" driver").c_str(), c.help);
    ASSERT_NE(ctx, nullptr);
    // Every one of the ten sizes is usable as it stands: named, sized
    // within the bypass tray's limits, on a tray and direction offered.
    std::vector<std::u16string> names;
    for (int n = 0; n < ListGetFreeSizeSlots(); ++n) {
      const FreeSize s = LoadFreeSize(ctx, n);
      EXPECT_FALSE(s.name.empty()) << n;
      for (const std::u16string& other : names) EXPECT_NE(s.name, other) << n;
      names.push_back(s.name);
      EXPECT_GE(s.width, 3024u) << n;
      EXPECT_LE(s.width, 14400u) << n;
      EXPECT_GE(s.length, 6996u) << n;
      EXPECT_LE(s.length, 21260u) << n;  // the largest custom sheet the data file describes: 450 mm
      EXPECT_EQ(s.tray, kBypass) << n;
      EXPECT_EQ(s.orient, kPortrait) << n;
    }
    const FreeSize first = LoadFreeSize(ctx, 0);
    EXPECT_EQ(first.name, c.firstSize);
    EXPECT_EQ(first.width, c.firstWidth);
    EXPECT_EQ(first.length, c.firstLength);
    EXPECT_EQ(Stamps(ctx), c.stamps);
  }
}

// The lists belong to the user once set up: another printer of the same
// language set up on the machine, the same printer set up again and a
// document's defaults asked for leave the user's sizes and stamps alone.
TEST_F(ShippedListsTest, UsersChangesStayOverLaterSetUps) {
  HANDLE h = nullptr;
  DriverContext* ctx = InstallAndOpen(u"Lists Mine", u"Lists driver", u"libzemaui.hlp", &h);
  ASSERT_NE(ctx, nullptr);
  ASSERT_TRUE(ListLoadFreeSize(ctx, 2));
  ItemSetString(ctx, ItemFindById(ctx, ItemId::wdmFreeSizeName), u"Mine");
  ItemSetById(ctx, ItemId::wdmFreeSizeWidth, 5000);
  ASSERT_TRUE(ListSaveFreeSize(ctx, 2));
  ASSERT_TRUE(ListLoadStamp(ctx, 1));
  ItemSetString(ctx, ItemFindById(ctx, ItemId::wdmWmChar), u"MINE");
  ASSERT_TRUE(ListSaveStamp(ctx, 1));
  ASSERT_TRUE(ListDeleteStamp(ctx, 0));
  const std::vector<std::u16string> stamps = {u"Draft/MINE", u"Copy/COPY", u"Urgent/URGENT"};
  ASSERT_EQ(Stamps(ctx), stamps);

  ASSERT_NE(Install(u"Lists Other", u"Lists driver 2", u"libzemaui.hlp"), nullptr);
  ASSERT_TRUE(SetUpAgain(u"Lists Mine"));
  std::vector<BYTE> dm(kUiDevmodeBytes);
  std::u16string name = u"Lists Mine";
  EXPECT_GT(DrvDocumentProperties(nullptr, h, name.data(), reinterpret_cast<DEVMODEW*>(dm.data()), nullptr,
                                  DM_OUT_BUFFER),
            0);

  DriverContext* again = Open(h);
  ASSERT_NE(again, nullptr);
  const FreeSize mine = LoadFreeSize(again, 2);
  EXPECT_EQ(mine.name, u"Mine");
  EXPECT_EQ(mine.width, 5000u);
  EXPECT_EQ(LoadFreeSize(again, 3).name, u"Env. C6") << "the sizes around it as shipped";
  EXPECT_EQ(Stamps(again), stamps);
}

// A driver INI is taken for its free sizes only when it says it has ten:
// the repair of a printer whose list is broken refills it from one that
// does, and from one that says 9 or 11 it takes none. (The repair runs on
// a context of its own here, as the first use of a printer runs it.)
TEST_F(ShippedListsTest, FreeSizesOnlyFromACountOfTen) {
  HANDLE h = nullptr;
  DriverContext* ctx = InstallAndOpen(u"Lists Count", u"Lists driver", u"libzemaui.hlp", &h);
  ASSERT_NE(ctx, nullptr);
  const std::u16string language = IniGetLanguageCode(ctx);
  WCHAR section[kListKeyChars] = {};
  ListFormatFreeSizeSection(section, 4, language.c_str());
  const std::u16string driverIni = PathGetDriverIni(ctx);
  const struct {
    const char16_t* count;
    bool refilled;
  } cases[] = {{u"9", false}, {u"11", false}, {u"10", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.count, c.count + std::char_traits<char16_t>::length(c.count)));
    ASSERT_TRUE(IniWriteString(language.c_str(), u"FreeSizeCount", c.count, driverIni.c_str()));
    EXPECT_EQ(ListGetDriverFreeSizeCount(ctx), c.refilled ? 10 : 0);
    // A size without its width: the printer's list is broken.
    ASSERT_TRUE(IniWriteString(section, ItemGetName(ctx, ItemId::wdmFreeSizeWidth), nullptr,
                               PathGetPrinterIni(ctx)));
    DriverContext* repair = Open(h);
    ASSERT_NE(repair, nullptr);
    ASSERT_TRUE(InstRepairUserLists(repair));
    EXPECT_EQ(PrinterIniValue(ctx, language, u"FreeSizeCount"), c.refilled ? u"10" : u"0");
    EXPECT_EQ(LoadFreeSize(ctx, 4).width, c.refilled ? 8314u : 0u);
  }
}

// A printer set up while the machine's stamp list is broken: the repair
// inside the initialise event refills the list through settings-file saves
// that copy the printers' INI, while the event still holds its own writes
// to that file. The copy must carry them: the new printer's section and
// the repaired count are both there afterwards.
TEST_F(ShippedListsTest, RepairDuringSetUpKeepsTheSetUpsOwnWrites) {
  DriverContext* ctx = InstallAndOpen(u"Lists First", u"Lists driver", u"libzemaui.hlp");
  ASSERT_NE(ctx, nullptr);
  const std::u16string language = IniGetLanguageCode(ctx);
  const std::vector<std::u16string> shipped = Stamps(ctx);
  ASSERT_EQ(shipped.size(), 4u);
  // The count says none while the stamps' sections are still there.
  ASSERT_TRUE(IniWriteString(language.c_str(), u"StampCount", u"0", PathGetPrinterIni(ctx)));

  ASSERT_NE(Install(u"Lists Second", u"Lists driver", u"libzemaui.hlp"), nullptr);
  EXPECT_NE(PrinterIniValue(ctx, u"Lists Second", u"MergeKey"), u"<none>") << "the new printer's section";
  EXPECT_NE(PrinterIniValue(ctx, u"Lists First", u"MergeKey"), u"<none>");
  EXPECT_EQ(PrinterIniValue(ctx, language, u"StampCount"), u"4");
  EXPECT_EQ(Stamps(ctx), shipped);
}

}  // namespace
