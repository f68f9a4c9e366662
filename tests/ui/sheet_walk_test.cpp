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

class SheetWalkTest : public SheetWalkPaths {
 protected:
  SheetWalkTest() : SheetWalkPaths(u"Walk Printer") {}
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
  WalkEveryPath(walk);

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
