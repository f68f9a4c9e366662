// The built-in model's sheets as a user meets them, through the print
// system's entry points: a user who walks every tab, presses every button,
// chooses every value of every list, check box and radio button, and walks
// every dialog that opens the same way sees every control of the page table
// on some path, and every page and dialog is drawn. The walk is driven by
// the page table, so a control added to the page source is walked too.
#include <gtest/gtest.h>

#include <filesystem>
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
#include "ui/sheet_user.h"
#include "ui/ui_entry.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/prsht.h"
#include "win/winspool.h"

namespace {

constexpr WORD kOptionPage = 1011;
constexpr WORD kTrayLockCheck = 2604;

bool IsList(WORD classId) { return IsListClass(classId); }

// The walker. What it saw is kept by page: the control ids shown at some
// time, and the pages it drew.
class SheetWalk {
 public:
  SheetWalk(uiharness::Harness& ui, std::string pictureDir) : ui_(ui), pictureDir_(std::move(pictureDir)) {}

  // Every tab of the sheet, each page explored once per sheet.
  void Sheet(HWND sheet) {
    explored_.clear();
    for (int tab = 0; ui_.SelectTab(sheet, tab); ++tab) Visit(ui_.CurrentPage(sheet), sheet);
  }

  // The page of the table whose controls the window holds most of.
  static const PageRecord* Identify(uiharness::Harness& ui, HWND dialog) { return IdentifyPage(ui, dialog); }

  std::map<WORD, std::set<WORD>> shown;
  std::set<WORD> pictured;

 private:
  void Record(HWND dialog, const PageRecord* page) {
    for (int k = 0; k < page->controlCount; ++k) {
      HWND w = ui_.Find(dialog, page->controls[k].controlId);
      if (w && IsWindowVisible(w)) shown[page->pageId].insert(page->controls[k].controlId);
    }
  }

  // One user action, with a walker waiting for a dialog it opens.
  template <class F>
  void Act(F action) {
    ui_.OnModal([this](HWND d) { Modal(d); });
    action();
    ui_.ClearModalScripts();
  }

  void Visit(HWND dialog, HWND pictureOf) {
    const PageRecord* page = Identify(ui_, dialog);
    if (page == nullptr) return;
    Record(dialog, page);
    if (!pictureDir_.empty() && pictured.insert(page->pageId).second) {
      const std::string path = pictureDir_ + "/" + std::to_string(page->pageId) + ".png";
      EXPECT_TRUE(PlatUserWritePicture(pictureOf, path.c_str())) << path;
    }
    if (!explored_.insert(page->pageId).second) return;
    for (int k = 0; k < page->controlCount; ++k) Explore(dialog, page, page->controls[k]);
  }

  // Presses the button, or chooses each value of the control in turn and
  // gives the first back.
  void Explore(HWND dialog, const PageRecord* page, const ControlRecord& c) {
    HWND w = ui_.Find(dialog, c.controlId);
    if (!w || !IsWindowVisible(w) || !IsWindowEnabled(w)) return;
    const int id = c.controlId;
    if (c.classId == kCtlClassPushButton) {
      Act([&] { ui_.Click(dialog, id); });
    } else if (c.classId == kCtlClassCheck) {
      Act([&] { ui_.Click(dialog, id); });
      Record(dialog, page);
      Act([&] { ui_.Click(dialog, id); });
    } else if (c.classId == kCtlClassRadio) {
      if (SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED) return;
      int was = 0;
      for (int k = 0; k < page->controlCount; ++k) {
        const ControlRecord& r = page->controls[k];
        HWND rw = r.classId == kCtlClassRadio && r.featureKey == c.featureKey ? ui_.Find(dialog, r.controlId) : nullptr;
        if (rw && SendMessageW(rw, BM_GETCHECK, 0, 0) == BST_CHECKED) was = r.controlId;
      }
      Act([&] { ui_.Click(dialog, id); });
      Record(dialog, page);
      if (was) Act([&] { ui_.Click(dialog, was); });
    } else if (IsList(c.classId)) {
      const bool combo = c.classId != kCtlClassList;
      const LRESULT count = SendMessageW(w, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
      const LRESULT at = SendMessageW(w, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
      std::vector<LPARAM> data;
      for (LRESULT i = 0; i < count; ++i)
        data.push_back(SendMessageW(w, combo ? CB_GETITEMDATA : LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
      for (LRESULT i = 0; i < count; ++i) {
        if (i == at) continue;
        Act([&] { ui_.SelectData(dialog, id, data[static_cast<size_t>(i)]); });
        Record(dialog, page);
      }
      if (at >= 0 && at < count) Act([&] { ui_.SelectData(dialog, id, data[static_cast<size_t>(at)]); });
    } else if (c.classId == kCtlClassNumber) {
      // A number that selects a kind (a feed, a type) shows the controls of
      // that kind: the first kinds are typed, then the number given back.
      WCHAR was[64] = {};
      GetWindowTextW(w, was, 64);
      for (const char16_t* n : {u"0", u"1", u"2"}) {
        Act([&] { ui_.Type(dialog, id, n); });
        Record(dialog, page);
      }
      Act([&] { ui_.Type(dialog, id, was); });
    }
    Record(dialog, page);
  }

  // A dialog that an action opened: a nested sheet is walked by its tabs,
  // a dialog as a page; then it is cancelled.
  void Modal(HWND dialog) {
    if (ui_.CurrentPage(dialog) != nullptr) {
      for (int tab = 0; ui_.SelectTab(dialog, tab); ++tab) Visit(ui_.CurrentPage(dialog), dialog);
    } else {
      const PageRecord* page = Identify(ui_, dialog);
      const bool first = page != nullptr && !explored_.count(page->pageId);
      Visit(dialog, dialog);
      // The first time, the user also fills its empty text edits and
      // presses OK: the OK steps open the pages that confirm what was typed.
      if (first) {
        for (int k = 0; k < page->controlCount; ++k) {
          HWND w = ui_.Find(dialog, page->controls[k].controlId);
          if (page->controls[k].classId == kCtlClassEdit && w && GetWindowTextLengthW(w) == 0)
            ui_.Type(dialog, page->controls[k].controlId, u"1234");
        }
        Act([&] { ui_.Click(dialog, IDOK); });
      }
    }
    if (IsWindow(dialog) && !ui_.Click(dialog, IDCANCEL)) {
      EndDialog(dialog, IDCANCEL);
      ui_.Pump();
    }
  }

  uiharness::Harness& ui_;
  std::string pictureDir_;
  std::set<WORD> explored_;
};

// Pages that no button, value or OK of the sheets opens yet, each with what
// would open it; their controls are left out of the walk's count. A page
// that gets its opener leaves this table.
struct NotYetReached {
  WORD page;
  const char* openedBy;
  bool pageOpens = false;  // the page opens, but some of its controls stay hidden
};
constexpr NotYetReached kNotYetReached[] = {
    {4004, "no control of the document sheet opens the font store page"},
    {4012, "the change dialog opens for a stored user profile; the add dialog takes only a printer profile file, which the walk has none of"},
    {1033, "the quality tab's store button opens it only with a stored quality set selected, and the walk's printer has none"},
    {1065, "the hidden-function gesture while the default settings are edited"},
    {4029, "the OK of page 1065 with the disk limit ticked"},
    {1032, "the store button 11111 of the nested preset store sheet"},
    {4020, "the OK of the sign-in page with authentication on"},
    {4021, "the advanced tab's apply with both authentication modes on"},
    {1041, "its length and width edits stay hidden under the custom-size rules", true},
};
bool Exempt(WORD page) {
  for (const NotYetReached& n : kNotYetReached)
    if (n.page == page) return true;
  return false;
}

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
  // The user installs every option of the device sheet's option page and
  // presses OK.
  void InstallEveryOption() {
    Open(2, [&](HWND sheet) {
      HWND page = nullptr;
      for (int tab = 0; ui_.SelectTab(sheet, tab); ++tab) {
        const PageRecord* rec = SheetWalk::Identify(ui_, ui_.CurrentPage(sheet));
        if (rec && rec->pageId == kOptionPage) {
          page = ui_.CurrentPage(sheet);
          break;
        }
      }
      ASSERT_NE(page, nullptr);
      const PageRecord* rec = SheetWalk::Identify(ui_, page);
      for (int k = 0; k < rec->controlCount; ++k) {
        const ControlRecord& c = rec->controls[k];
        HWND w = ui_.Find(page, c.controlId);
        if (c.classId != kCtlClassCheck || c.controlId == kTrayLockCheck || !w) continue;
        if (SendMessageW(w, BM_GETCHECK, 0, 0) != BST_CHECKED) ui_.Click(page, c.controlId);
      }
      // The other units are on the dialogs of the page's unit buttons.
      for (const WORD button : {2618, 2619, 2620}) {
        ui_.OnModal([&](HWND dialog) {
          ui_.Pump();
          const PageRecord* d = SheetWalk::Identify(ui_, dialog);
          ASSERT_NE(d, nullptr);
          for (int k = 0; k < d->controlCount; ++k) {
            const ControlRecord& c = d->controls[k];
            HWND w = ui_.Find(dialog, c.controlId);
            if (c.classId != kCtlClassCheck || !w) continue;
            if (SendMessageW(w, BM_GETCHECK, 0, 0) != BST_CHECKED) ui_.Click(dialog, c.controlId);
          }
          ASSERT_TRUE(ui_.Click(dialog, IDOK));
        });
        ASSERT_TRUE(ui_.Click(page, button));
      }
      ASSERT_TRUE(ui_.Click(sheet, IDOK));
    });
  }
};

// Every control of the page table is shown on some path from the tabs of
// the two sheets, on the plain printer or on the printer with every option
// installed; every page and dialog with controls is drawn on the way.
TEST_F(SheetWalkTest, EveryControlIsShownOnSomePathFromTheTabs) {
  const std::string dir = zematest::Root() + "/walk";
  std::filesystem::create_directories(dir);
  SheetWalk walk(ui_, dir);
  WalkBoth(walk);
  InstallEveryOption();
  WalkBoth(walk);

  const PageTable* t = TabGetPageTable();
  std::ostringstream unseen;
  std::ostringstream undrawn;
  int controls = 0;
  for (int i = 0; i < t->count; ++i) {
    const PageRecord& page = t->pages[i];
    if (page.controlCount == 0 || Exempt(page.pageId)) continue;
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
  for (const NotYetReached& n : kNotYetReached)
    EXPECT_TRUE(n.pageOpens || !walk.pictured.count(n.page)) << "page " << n.page << " is reached now: take it out of the table";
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
        const bool sets = c.classId == kCtlClassCheck || c.classId == kCtlClassRadio || IsList(c.classId) ||
                          c.classId == kCtlClassEdit || c.classId == kCtlClassNumber;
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
