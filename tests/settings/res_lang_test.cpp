// Language codes and indexes from item 169, help-file names and the user's
// locale.
#include "support/context_fixture.h"
#include "plat/plat.h"
#include "support/test_printer.h"
#include "win/winspool.h"
#include "settings/res_lang.h"
#include "settings/res_text.h"
#include "support/test_root.h"
#include "win/registry.h"
#include "settings/item_ids.h"

using ResLangTest = EngineTest;

// The item's value is an index that selects the code. 99 has no code of its own and gives "us",
// the same answer as index 1.
TEST_F(ResLangTest, DisplayCodeOfItem169) {
  struct Case {
    LONG value;
    std::u16string code;
  } cases[] = {{0, u"jp"}, {1, u"us"}, {4, u"gm"}, {15, u"ru"}, {17, u"ct"}, {99, u"us"}};
  for (const Case& c : cases) {
    ItemSetById(ctx_, ItemId::zdmLanguageID, c.value);
    EXPECT_EQ(std::u16string(ResDisplayLangCode(ctx_)), c.code) << c.value;
  }
}

// The letters are the two characters just before the extension, in the case they were written. A
// one-letter name has too few, and the dot in the folder "drv.x" does not count as an extension.
TEST(ResLang, HelpFileLetters) {
  struct Case {
    const char16_t* path;
    const char16_t* letters;  // null: none
  } cases[] = {
      {u"C:\\drv\\zemajp.chm", u"jp"}, {u"zemaUS.hlp", u"US"}, {u"a.hlp", nullptr},
      {u"C:\\drv.x\\zemagm", nullptr}, {u"ab.c", u"ab"},       {nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // Room for two letters and the terminator. It starts uninitialised, so it is compared only
    // after a true result.
    WCHAR l[3];
    bool got = ResHelpFileLetters(c.path, l);
    EXPECT_EQ(got, c.letters != nullptr);
    if (got) {
      EXPECT_EQ(std::u16string(l), c.letters);
    }
  }
}

// The printer's HelpFileName value and the driver record name different languages, gm (4) and fr
// (6), so an answer taken from the wrong source fails.
TEST(ResLang, HelpDataAndDriverHelp) {
  HANDLE h = AddAndOpenPrinter(u"Help Printer");
  EXPECT_EQ(std::u16string(ResLangCodeOfPrinter(h)), u"us");  // absent
  std::u16string name = u"C:\\help\\zemaGM.chm";
  // The size is in bytes and includes the terminator: 18 characters give (18 + 1) * 2 = 38.
  SetPrinterDataW(h, const_cast<LPWSTR>(u"HelpFileName"), REG_SZ,
                  reinterpret_cast<BYTE*>(name.data()), static_cast<DWORD>((name.size() + 1) * 2));
  // "GM" in the file name comes back in lower case, unlike the letters from ResHelpFileLetters.
  EXPECT_EQ(std::u16string(ResLangCodeOfPrinter(h)), u"gm");
  DRIVER_INFO_3W di{};
  di.pHelpFile = const_cast<LPWSTR>(u"C:\\drv\\zemafr.hlp");
  DriverContext* ctx = CtxCreate(h, nullptr, 0, 4, kCtxKindUi, 0, nullptr, &di);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ResLangIndexOfHelpData(ctx), 4);
  EXPECT_EQ(std::u16string(ResLangCodeOfHelpData(ctx)), u"gm");
  EXPECT_EQ(std::u16string(ResLangCodeOfDriverHelp(ctx)), u"fr");
  EXPECT_EQ(ResLangIndexOfDriverHelp(ctx), 6);
  CtxReleaseEx(ctx, kReleaseDestroy);
  ClosePrinter(h);
}

// 0x0409 and 0x0809 differ only in sublanguage and share index 1, while 0x0804, 0x0404 and 0x0C04
// give 16, 17 and 0xFFFF (no index), so there the sublanguage decides.
TEST(ResLang, UserLanguageIndex) {
  struct Case {
    const char* lcid;
    WORD index;
  } cases[] = {{"0x0411", 0}, {"0x0409", 1}, {"0x0809", 1}, {"0x0804", 16},
               {"0x0404", 17}, {"0x0C04", 0xFFFF}, {"0x0401", 0xFFFF}};
  for (const Case& c : cases) {
    ASSERT_TRUE(zematest::WriteText(zematest::Root() + "/config/platform.ini",
                                    std::string("[locale]\nlcid=") + c.lcid + "\n"));
    // Each pass rewrites the same file, and the reload makes the new lcid take effect before the
    // query.
    PlatReloadConfig();
    EXPECT_EQ(ResUserLangIndex(), c.index) << c.lcid;
  }
  EXPECT_EQ(ResIsLangIndex(15), 1);
  EXPECT_EQ(ResIsLangIndex(19), 0);
}
