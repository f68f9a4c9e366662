// The presets and quality sets a printer of the built-in model starts with:
// the driver's files installed as setup installs them (the libraries of
// the build with the default list files made beside them), a printer of
// each display language set up by the spooler's initialise event, and its
// preset and quality-set lists read back and used on the document sheet.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fixture/model_fixture.h"
#include "plat/plat.h"
#include "settings/page_records.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"
#include "support/context_fixture.h"
#include "support/test_root.h"
#include "ui/events.h"
#include "ui/sheet_user.h"
#include "ui/ui_entry.h"
#include "win/profile.h"
#include "win/user.h"
#include "win/winspool.h"

namespace {

constexpr WORD kPresetsPage = 1001, kPresetList = 2001;
constexpr WORD kLayoutPage = 1003, kNupCheck = 2201, kNupCombo = 2202;
constexpr WORD kFinishingPage = 1004, kDuplexCheck = 2301, kBindingCombo = 2302;
constexpr WORD kQualityPage = 1006, kQualityMode = 2503, kTonerSaveCheck = 5007, kTonerSaving = 5214;
constexpr WORD kUseQualitySet = 2133, kQualitySets = 2134;

class DefaultListsTest : public SheetTest {
 protected:
  DefaultListsTest() : SheetTest(u"Defaults Base") {}
  void SetUp() override {
    SheetTest::SetUp();
    if (HasFatalFailure()) return;
    // The driver's files as setup leaves them: the build's libraries with
    // the default list files made beside them.
    std::string error;
    ASSERT_TRUE(FixInstallModelDriver(zematest::LibDir(), zematest::SourceDir() + "/data", &error)) << error;
  }
  void TearDown() override {
    for (DriverContext* c : contexts_) zematest::DestroyContext(c);
    for (HANDLE h : printers_) ClosePrinter(h);
    SheetTest::TearDown();
  }
  // The model's driver under the name `driver` with a help file that names
  // the display language, and the printer `name` on it, set up by the
  // spooler's initialise event on a machine of the ANSI code page the
  // language's names need. Null on failure.
  HANDLE Install(const char16_t* name, const char16_t* help, const char* codePage) {
    PlatSetConfigValue("locale", "acp", codePage);
    PlatReloadConfig();
    const std::u16string driver = std::u16string(name) + u" driver";
    std::string error;
    if (!FixRegisterModelDriver(driver.c_str(), help, &error) || !FixAddPrinter(name, driver.c_str(), &error)) {
      ADD_FAILURE() << error;
      return nullptr;
    }
    std::u16string n = name;
    if (!DrvPrinterEvent(n.data(), kPrinterEventInitialize, 0, 0)) return nullptr;
    HANDLE h = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(name), &h, nullptr)) return nullptr;
    printers_.push_back(h);
    return h;
  }
  DriverContext* Open(HANDLE printer) {
    DriverContext* c = zematest::NewContext(0, printer, printer);
    if (c != nullptr) contexts_.push_back(c);
    return c;
  }
  // The names of a list ("PresetList<n>Name" or "QualityList<n>Name" of
  // the printer's section) in their order.
  static std::vector<std::u16string> Names(DriverContext* c, bool quality) {
    std::vector<std::u16string> out;
    const int count = quality ? QualityGetCount(c) : PresetGetCount(c);
    for (int n = 0; n < count; ++n) {
      WCHAR key[kListKeyChars] = {};
      if (quality)
        QualityFormatKey(key, n, 1);
      else
        PresetFormatKey(key, n, 1);
      WCHAR name[600] = {};
      IniGetString(PrnGetName(c), key, u"", name, 600, PathGetPrinterIni(c));
      out.push_back(name);
    }
    return out;
  }
  // The index of the entry named name in the list of the presets or the
  // quality sets.
  static int IndexOf(DriverContext* c, bool quality, const std::u16string& name) {
    const std::vector<std::u16string> names = Names(c, quality);
    for (size_t n = 0; n < names.size(); ++n)
      if (names[n] == name) return static_cast<int>(n);
    ADD_FAILURE() << "no entry " << uiharness::Utf8(name);
    return -1;
  }
  // The sheet's row of a preset: the rows hold the entries' keys and draw
  // their names.
  static std::u16string PresetRow(DriverContext* c, const std::u16string& name) {
    WCHAR key[kListKeyChars] = {};
    PresetFormatKey(key, IndexOf(c, false, name), 0);
    return key;
  }
  // The document sheet of the printer for the script, which ends it.
  void OpenSheet(HANDLE printer, const char16_t* name, std::function<void(HWND)> script) {
    bool ran = false;
    ui_.OnModal([&](HWND sheet) {
      ran = true;
      script(sheet);
    });
    std::u16string n = name;
    std::vector<BYTE> in(kUiDevmodeBytes, 0), out(kUiDevmodeBytes, 0);
    auto* dmIn = reinterpret_cast<DEVMODEW*>(in.data());
    auto* dmOut = reinterpret_cast<DEVMODEW*>(out.data());
    ASSERT_EQ(DrvDocumentProperties(nullptr, printer, n.data(), dmIn, nullptr, DM_OUT_BUFFER), 1);
    DrvDocumentProperties(nullptr, printer, n.data(), dmOut, dmIn, DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
    ui_.ClearModalScripts();
    EXPECT_TRUE(ran);
  }
  std::u16string Text(HWND page, WORD id) {
    WCHAR buf[200] = {};
    GetWindowTextW(ui_.Find(page, id), buf, 200);
    return buf;
  }
  bool Checked(HWND page, WORD id) { return SendMessageW(ui_.Find(page, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

  std::vector<HANDLE> printers_;
  std::vector<DriverContext*> contexts_;
};

// A new printer of each display language lists the shipped presets and
// quality sets by their names in its language, each entry on a file of its
// own that it can load, whatever other languages' printers the machine has.
TEST_F(DefaultListsTest, NewPrinterListsTheShippedEntriesInItsLanguage) {
  struct Case {
    const char16_t* printer;
    const char16_t* help;
    const char* codePage;
    std::vector<std::u16string> presets, qualitySets;
  };
  const Case cases[] = {
      {u"Defaults US", u"libzemaui.hlp", "1252",
       {u"Standard", u"2 pages per sheet", u"Duplex, long edge", u"Booklet", u"Toner save"},
       {u"Text", u"Graphics", u"Photo", u"Draft"}},
      {u"Defaults GM", u"libzema_GM.hlp", "1252",
       {u"Standard", u"2 Seiten pro Blatt", u"Duplex, lange Kante", u"Broschüre", u"Tonersparen"},
       {u"Text", u"Grafik", u"Foto", u"Entwurf"}},
      {u"Defaults JP", u"libzema_JP.hlp", "932",
       {u"標準", u"2ページ/枚", u"両面 長辺とじ", u"小冊子", u"トナー節約"},
       {u"文字", u"グラフィックス", u"写真", u"ドラフト"}},
  };
  // All three on one machine: each language's files are its own.
  std::vector<HANDLE> installed;
  for (const Case& c : cases) {
    installed.push_back(Install(c.printer, c.help, c.codePage));
    ASSERT_NE(installed.back(), nullptr);
  }
  std::set<std::u16string> files;
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(std::string(c.help, c.help + std::char_traits<char16_t>::length(c.help)));
    PlatSetConfigValue("locale", "acp", c.codePage);
    PlatReloadConfig();
    DriverContext* ctx = Open(installed[k]);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(Names(ctx, false), c.presets);
    EXPECT_EQ(Names(ctx, true), c.qualitySets);
    for (const bool quality : {false, true}) {
      for (int n = 0; n < (quality ? QualityGetCount(ctx) : PresetGetCount(ctx)); ++n) {
        EXPECT_EQ(quality ? QualityApply(ctx, n) : PresetApply(ctx, n), 1) << quality << " " << n;
        WCHAR key[kListKeyChars] = {}, file[300] = {};
        if (quality)
          QualityFormatKey(key, n, 0);
        else
          PresetFormatKey(key, n, 0);
        IniGetString(PrnGetName(ctx), key, u"", file, 300, PathGetPrinterIni(ctx));
        EXPECT_TRUE(files.insert(file).second) << "listed twice: " << uiharness::Utf8(file);
      }
    }
  }
}

// Choosing a shipped preset on the presets tab sets what it stores, as the
// tabs that show those settings then show them.
TEST_F(DefaultListsTest, ChoosingAPresetSetsItsSettings) {
  HANDLE h = Install(u"Defaults Presets", u"libzemaui.hlp", "1252");
  ASSERT_NE(h, nullptr);
  DriverContext* ctx = Open(h);
  ASSERT_NE(ctx, nullptr);
  struct Shown {
    WORD page, control;
    const char16_t* text;  // a check box: "1" or "0"
  };
  const struct {
    const char16_t* preset;
    std::vector<Shown> shown;
  } cases[] = {
      {u"2 pages per sheet", {{kLayoutPage, kNupCheck, u"1"}, {kLayoutPage, kNupCombo, u"2 pages"}}},
      {u"Duplex, long edge", {{kFinishingPage, kDuplexCheck, u"1"}, {kFinishingPage, kBindingCombo, u"Long edge"}}},
      {u"Booklet", {{kFinishingPage, kDuplexCheck, u"1"}, {kFinishingPage, kBindingCombo, u"Booklet, left"}}},
      {u"Toner save", {{kQualityPage, kTonerSaveCheck, u"1"}}},
      // The model's defaults after another preset: nothing of it stays.
      {u"Standard", {{kLayoutPage, kNupCheck, u"0"}, {kFinishingPage, kDuplexCheck, u"0"}, {kQualityPage, kTonerSaveCheck, u"0"}}},
  };
  OpenSheet(h, u"Defaults Presets", [&](HWND sheet) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.preset, c.preset + std::char_traits<char16_t>::length(c.preset)));
      HWND presets = SelectPageTab(ui_, sheet, kPresetsPage);
      ASSERT_NE(presets, nullptr);
      ASSERT_TRUE(ui_.Select(presets, kPresetList, PresetRow(ctx, c.preset)));
      for (const Shown& s : c.shown) {
        HWND page = SelectPageTab(ui_, sheet, s.page);
        ASSERT_NE(page, nullptr);
        const std::u16string text = s.text;
        if (text == u"1" || text == u"0")
          EXPECT_EQ(Checked(page, s.control), text == u"1") << s.control;
        else
          EXPECT_EQ(Text(page, s.control), text) << s.control;
      }
    }
    ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
  });
}

// The quality tab lists the shipped quality sets; using one sets its
// quality mode and toner saving.
TEST_F(DefaultListsTest, QualityTabUsesTheShippedSets) {
  HANDLE h = Install(u"Defaults Quality", u"libzemaui.hlp", "1252");
  ASSERT_NE(h, nullptr);
  DriverContext* ctx = Open(h);
  ASSERT_NE(ctx, nullptr);
  OpenSheet(h, u"Defaults Quality", [&](HWND sheet) {
    HWND page = SelectPageTab(ui_, sheet, kQualityPage);
    ASSERT_NE(page, nullptr);
    HWND list = ui_.Find(page, kQualitySets);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 4);
    const struct {
      const char16_t* set;
      const char16_t* mode;
      const char16_t* tonerSaving;
    } cases[] = {{u"Photo", u"600 dpi (photo)", u"Off"},
                 {u"Draft", u"300 dpi", u"Light saving"},
                 {u"Graphics", u"1200 dpi", u"Off"},
                 {u"Text", u"600 dpi (fine)", u"Off"}};
    if (!Checked(page, kUseQualitySet)) ASSERT_TRUE(ui_.Click(page, kUseQualitySet));
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.set, c.set + std::char_traits<char16_t>::length(c.set)));
      // The rows of the quality sets hold their indexes and draw their names.
      ASSERT_TRUE(ui_.SelectData(page, kQualitySets, IndexOf(ctx, true, c.set)));
      EXPECT_EQ(Text(page, kQualityMode), c.mode);
      EXPECT_EQ(Text(page, kTonerSaving), c.tonerSaving);
    }
    ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
  });
}

}  // namespace
