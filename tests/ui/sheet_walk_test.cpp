// The built-in model's sheets as a user meets them, through the print
// system's entry points: a user who walks every tab, presses every button,
// chooses every value of every list, check box and radio button, and walks
// every dialog that opens the same way sees every control of the page table
// on some path, and every page and dialog is drawn. The walk is driven by
// the page table, so a control added to the page source is walked too.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "plat/identity.h"
#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "settings/page_records.h"
#include "support/test_root.h"
#include "support/win_files.h"
#include "ui/sheet_user.h"
#include "ui/sheet_walk.h"
#include "ui/ui_entry.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/prsht.h"
#include "win/winspool.h"

namespace {

constexpr WORD kAdvancedPage = 4019;
constexpr WORD kSecureAuthenticationCheck = 2986;
constexpr WORD kNetworkKeyEdit = 2988;
constexpr WORD kPresetPage = 1001;
constexpr WORD kVersionButton = 3016;
constexpr WORD kPaperPage = 1002;
constexpr WORD kCustomSizeButton = 2107;

class SheetWalkTest : public SheetUserTest {
 protected:
  SheetWalkTest() : SheetUserTest(u"Walk Printer") {}
  // Both sheets walked and cancelled.
  void WalkBoth(SheetWalk& walk) {
    for (int kind : {1, 2}) {
      Open(kind, [&](HWND sheet) {
        walk.Sheet(sheet);
        ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
      });
    }
  }
  // The tab of the sheet that shows the page, selected.
  HWND SelectPage(HWND sheet, WORD id) { return SelectPageTab(ui_, sheet, id); }
  // A printer profile of the maker (the header fields the colour dialog's
  // add checks) in a file the user can name.
  std::u16string WritePrinterProfile() {
    std::vector<BYTE> bytes(128, 0);
    const struct {
      size_t offset;
      const char* text;
    } fields[] = {{4, "NCMS"}, {12, "prtr"}, {20, "RGB "}, {36, "acsp"}, {48, "NORV"}};
    for (const auto& f : fields) std::memcpy(bytes.data() + f.offset, f.text, 4);
    const std::u16string path = u"C:\\walk.ncm";
    EXPECT_TRUE(imgtest::WriteWin(path.c_str(), bytes.data(), bytes.size()));
    return path;
  }
  // The device sheet's advanced tab: both authentication modes ticked and
  // a network key typed; its apply asks to confirm the key.
  void ApplyNetworkKey(SheetWalk& walk) {
    Open(2, [&](HWND sheet) {
      HWND page = SelectPage(sheet, kAdvancedPage);
      ASSERT_NE(page, nullptr);
      for (WORD box : {kAuthenticationCheck, kSecureAuthenticationCheck}) {
        HWND w = ui_.Find(page, box);
        ASSERT_NE(w, nullptr) << box;
        if (SendMessageW(w, BM_GETCHECK, 0, 0) != BST_CHECKED) ASSERT_TRUE(ui_.Click(page, box));
      }
      ASSERT_TRUE(ui_.Type(page, kNetworkKeyEdit, u"1234"));
      walk.Press(sheet, IDOK);
      if (IsWindow(sheet)) ui_.Click(sheet, IDCANCEL);
    });
  }
  // The printer's default settings edited as a user's printing
  // preferences: the preset page's version dialog, where the hidden-function
  // gesture opens the service functions.
  void WalkPrintingPreferences(SheetWalk& walk) {
    bool ran = false;
    OpenPreferences(Defaults(), [&](HWND sheet) {
      ran = true;
      HWND page = SelectPage(sheet, kPresetPage);
      ASSERT_NE(page, nullptr);
      walk.Press(page, kVersionButton);
      ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
    });
    EXPECT_TRUE(ran);
  }
};

// Every control of the page table is shown on some path from the tabs of
// the two sheets, on the plain printer or on the printer with every option
// installed, in the user's printing preferences (the service functions of
// the hidden-function gesture), through the device sheet's apply of a
// network key and in the custom size dialogs once inches are chosen; every
// page and dialog with controls is drawn on the way.
TEST_F(SheetWalkTest, EveryControlIsShownOnSomePathFromTheTabs) {
  const std::string dir = zematest::Root() + "/walk";
  std::filesystem::create_directories(dir);
  SheetWalk walk(ui_, dir);
  walk.Fill(4011, 2825, WritePrinterProfile());  // the colour dialog's profile file
  // The preferences first, so that the plain sheets after them take a
  // context that a sheet of the other mode bound.
  WalkPrintingPreferences(walk);
  WalkBoth(walk);
  InstallEveryOption();
  WalkBoth(walk);
  ApplyNetworkKey(walk);
  // With inches chosen, the custom size dialogs show their inch edits.
  std::vector<BYTE> inches = DevmodeInInches();
  Open(1, [&](HWND sheet) {
    HWND page = SelectPage(sheet, kPaperPage);
    ASSERT_NE(page, nullptr);
    walk.PressAfresh(page, kCustomSizeButton);
    ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
  }, &inches);

  const PageTable* t = TabGetPageTable();
  std::ostringstream unseen;
  std::ostringstream undrawn;
  int controls = 0;
  for (int i = 0; i < t->count; ++i) {
    const PageRecord& page = t->pages[i];
    if (page.controlCount == 0) continue;
    if (!walk.pictured.count(page.pageId)) undrawn << " " << page.pageId;
    const std::set<WORD>& seen = walk.shown[page.pageId];
    std::ostringstream ids;
    for (int k = 0; k < page.controlCount; ++k) {
      ++controls;
      if (!seen.count(page.controls[k].controlId)) ids << " " << page.controls[k].controlId;
    }
    if (!ids.str().empty()) unseen << "\n  page " << page.pageId << ":" << ids.str();
  }
  EXPECT_GT(controls, 0);
  EXPECT_EQ(unseen.str(), "") << "controls no path from the tabs shows";
  EXPECT_EQ(undrawn.str(), "") << "pages no path from the tabs opens";
  for (WORD id : walk.pictured) {
    const std::string bytes = zematest::ReadText(dir + "/" + std::to_string(id) + ".png");
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << id;
  }
}

}  // namespace

namespace {

// A user without the right to change the printer: the device sheet opens
// with every control a user sets greyed, so OK saves nothing and no change
// is reported as accepted.
TEST_F(SheetWalkTest, ADeviceSheetWithoutTheRightToChangeThePrinterGreysItsControls) {
  PlatSetIdentity(u"walker", FALSE, TRUE);
  HANDLE user = nullptr;
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(Name(), &user, &use));
  int settable = 0;
  std::ostringstream open;
  ui_.OnModal([&](HWND sheet) {
    for (int tab = 0; ui_.SelectTab(sheet, tab); ++tab) {
      HWND page = ui_.CurrentPage(sheet);
      const PageRecord* rec = SheetWalk::Identify(ui_, page);
      if (rec == nullptr) continue;
      for (int k = 0; k < rec->controlCount; ++k) {
        const ControlRecord& c = rec->controls[k];
        const bool sets = c.classId == kCtlClassCheck || c.classId == kCtlClassRadio || IsListClass(c.classId) ||
                          c.classId == kCtlClassEdit || c.classId == kCtlClassNumber ||
                          IsPictureList(rec->pageId, c.controlId, c.classId);
        HWND w = ui_.Find(page, c.controlId);
        if (!sets || !w || !IsWindowVisible(w)) continue;
        ++settable;
        if (IsWindowEnabled(w)) open << " " << rec->pageId << "/" << c.controlId;
      }
    }
    ASSERT_TRUE(ui_.Click(sheet, IDOK));
  });
  PrinterProperties(nullptr, user);
  ClosePrinter(user);
  PlatSetIdentity(nullptr, FALSE, FALSE);
  EXPECT_GT(settable, 0);
  EXPECT_EQ(open.str(), "") << "controls a user without the right can change";
}

}  // namespace
