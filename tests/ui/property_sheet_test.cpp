// The document and device property sheets end to end: DrvDocumentProperties
// with a prompt and PrinterProperties open the sheets through the common
// property-sheet service, with the pages of the language library; a
// scripted user changes controls and presses OK or Cancel.
#include <gtest/gtest.h>

#include <vector>

#include "pages/pages.h"
#include "plat/loader.h"
#include "plat/plat.h"
#include "plat/ui_harness.h"
#include "settings/context_cache.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "support/test_root.h"
#include "ui/res_fixture.h"
#include "ui/ui_entry.h"
#include "win/controls.h"
#include "win/prsht.h"

namespace {

constexpr BYTE kUntouched = 0xAB;
constexpr DWORD kPromptMode = DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER;
// Controls of the paper page 1002 and the installed-options page 1011.
constexpr int kPaperPageTab = 1;
constexpr int kPaperSizeCombo = 2101;
constexpr int kOrientationLandscape = 2027;
constexpr int kFinisherKdCheck = 2605;
// Shown value id of A3 (its public paper number is DMPAPER_A3, 8).
constexpr LPARAM kShownA3 = 8;
constexpr SHORT kDmPaperA3 = 8;
constexpr SHORT kDmPaperA4 = 9;

class PropertySheetTest : public ResourcePrinterTest {
 protected:
  PropertySheetTest() : ResourcePrinterTest(u"Sheet Printer") {}
  void SetUp() override {
    ResourcePrinterTest::SetUp();
    PlatSetLibraryPath(zematest::LibDir().c_str());
  }
  void TearDown() override {
    PlatSetLibraryPath(nullptr);
    ResourcePrinterTest::TearDown();
  }
  LPWSTR Name() { return const_cast<LPWSTR>(name_); }
  static DEVMODEW* Dm(std::vector<BYTE>& b) { return reinterpret_cast<DEVMODEW*>(b.data()); }
  std::vector<BYTE> Defaults() {
    std::vector<BYTE> dm(kUiDevmodeBytes, 0);
    EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, Name(), Dm(dm), nullptr, DM_OUT_BUFFER), 1);
    return dm;
  }
  uiharness::Harness ui_;
};

// OK keeps the paper chosen on the paper page; Cancel leaves the caller's
// output devmode as it was.
TEST_F(PropertySheetTest, DocumentSheetOkWritesThePaperCancelWritesNothing) {
  std::vector<BYTE> in = Defaults();
  ASSERT_EQ(Dm(in)->dmPaperSize, kDmPaperA4);
  struct Case {
    bool ok;
    LONG answer;
  };
  for (const Case c : {Case{true, 1}, Case{false, 2}}) {
    SCOPED_TRACE(c.ok ? "OK" : "Cancel");
    std::vector<BYTE> out(kUiDevmodeBytes, kUntouched);
    bool ran = false;
    ui_.OnModal([&](HWND sheet) {
      ran = true;
      ASSERT_TRUE(ui_.SelectTab(sheet, kPaperPageTab));
      HWND page = ui_.CurrentPage(sheet);
      ASSERT_NE(page, nullptr);
      ASSERT_TRUE(ui_.SelectData(page, kPaperSizeCombo, kShownA3));
      ASSERT_TRUE(ui_.Click(page, kOrientationLandscape));
      ASSERT_TRUE(ui_.Click(sheet, c.ok ? IDOK : IDCANCEL));
    });
    EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, Name(), Dm(out), Dm(in), kPromptMode), c.answer);
    EXPECT_TRUE(ran);
    if (c.ok) {
      EXPECT_EQ(Dm(out)->dmPaperSize, kDmPaperA3);
      EXPECT_EQ(Dm(out)->dmOrientation, DMORIENT_LANDSCAPE);
    } else {
      EXPECT_EQ(out, std::vector<BYTE>(kUiDevmodeBytes, kUntouched));
    }
  }
}

// The paper page shows the input devmode's settings when it opens.
TEST_F(PropertySheetTest, PaperPageShowsTheInputSettings) {
  std::vector<BYTE> in = Defaults();
  Dm(in)->dmPaperSize = kDmPaperA3;
  std::vector<BYTE> out(kUiDevmodeBytes, 0);
  ui_.OnModal([&](HWND sheet) {
    ASSERT_TRUE(ui_.SelectTab(sheet, kPaperPageTab));
    HWND combo = ui_.Find(ui_.CurrentPage(sheet), kPaperSizeCombo);
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(IsWindowVisible(combo));
    const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    ASSERT_GE(at, 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0), kShownA3);
    ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
  });
  EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, Name(), Dm(out), Dm(in), kPromptMode), 2);
}

// A device-sheet OK stores the installed option for the printer: a context
// made afresh (none parked) reads it from the store.
TEST_F(PropertySheetTest, DeviceSheetOkStoresAnInstalledOption) {
  CtxCacheExpire(1);
  ui_.OnModal([&](HWND sheet) {
    HWND page = ui_.CurrentPage(sheet);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(ui_.Click(page, kFinisherKdCheck));
    ASSERT_TRUE(ui_.Click(sheet, IDOK));
  });
  EXPECT_TRUE(PrinterProperties(nullptr, printer_));
  CtxCacheExpire(1);
  DriverContext* fresh = CtxCreateBasic(printer_, printer_, 0, kCtxKindUi);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(ItemGetById(fresh, ItemId::zdmOutputOptionTypeFinKD), 1u);
  CtxReleaseEx(fresh, kReleaseDestroy);
}

// Without the sheet service the device sheet reports a failure, not an
// accepted sheet.
TEST_F(PropertySheetTest, PrinterPropertiesWithoutTheServiceFails) {
  PlatSetLibraryPath((zematest::LibDir() + "/no-such-folder").c_str());
  EXPECT_FALSE(PrinterProperties(nullptr, printer_));
}

}  // namespace
