// The walker of the built-in model's sheets: a user who walks every tab,
// presses every button, chooses every value of every list, check box and
// radio button, and walks every dialog that opens the same way. The walk
// is driven by the page table, so a control added to the page source is
// walked too.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "settings/page_records.h"
#include "support/win_files.h"
#include "ui/sheet_user.h"
#include "win/controls.h"
#include "win/dialogs.h"

// The check box of the device sheet's sign-in dialog that makes its OK ask
// to confirm the password.
inline constexpr WORD kAuthenticationCheck = 2985;
// The store button a nested preset sheet shows in place of its OK.
inline constexpr WORD kStorePresetButton = 11111;

// What a user sets on a page before pressing one of its buttons, because
// the dialog the button opens shows what it holds only then; the setting is
// given back afterwards while the page is still open.
struct BeforePress {
  WORD page;
  WORD button;             // IDOK: the OK of the modal page
  WORD control;
  const char16_t* typed;   // typed into the control; nullptr: the check box ticked
  const char* why;
};
inline constexpr BeforePress kBeforePress[] = {
    {1019, 2111, kAuthenticationCheck, nullptr,
     "with user authentication on, the sign-in's OK asks to confirm the password"},
    {1065, IDOK, 3113, nullptr, "with the disk limit ticked, the OK of the service functions asks for the limit"},
};

// Controls a user reaches with the hidden-function gesture: a right double
// click with Ctrl and Shift held, which opens the service functions while
// the printer's default settings are edited.
struct Gesture {
  WORD page;
  WORD control;
};
inline constexpr Gesture kGestures[] = {{1025, 2361}};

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

  // A button pressed by the user outside the walk, with the walker waiting
  // for the dialog it opens.
  void Press(HWND dialog, int id) {
    Act([&] { ui_.Click(dialog, id); });
  }
  // A button pressed as in a sheet of its own: the dialogs it opens are
  // explored again, though the walk met them before.
  void PressAfresh(HWND dialog, int id) {
    explored_.clear();
    Press(dialog, id);
  }
  // The text the user types into an empty edit of a dialog in place of the
  // walk's "1234" (a file name must name a file of the right kind).
  void Fill(WORD page, WORD control, std::u16string text) { fills_[{page, control}] = std::move(text); }

  std::map<WORD, std::set<WORD>> shown;
  std::set<WORD> pictured;
  // Called at each page and dialog as the walk comes to it (a tab's page
  // after its layout step, a dialog once it is open) and after each thing
  // the user did on it: whatever the page shows at that moment.
  std::function<void(HWND dialog, const PageRecord* page)> onShown;

 private:
  void Record(HWND dialog, const PageRecord* page) {
    for (int k = 0; k < page->controlCount; ++k) {
      HWND w = ui_.Find(dialog, page->controls[k].controlId);
      if (w && IsWindowVisible(w)) shown[page->pageId].insert(page->controls[k].controlId);
    }
    if (onShown) onShown(dialog, page);
  }

  // One user action, with a walker waiting for a dialog it opens.
  template <class F>
  void Act(F action) {
    ui_.OnModal([this](HWND d) { Modal(d); });
    action();
    ui_.ClearModalScripts();
  }

  // Controls of the page that the window holds.
  int Holds(HWND dialog, const PageRecord* page) const {
    int n = 0;
    for (int k = 0; k < page->controlCount; ++k) n += ui_.Find(dialog, page->controls[k].controlId) != nullptr;
    return n;
  }

  void Visit(HWND dialog, HWND pictureOf) {
    const PageRecord* page = Identify(ui_, dialog);
    if (page == nullptr) return;
    // Two dialogs of the same controls (adding and changing a profile) are
    // told apart by the button that opened the dialog: its feature is the
    // page's.
    if (opening_ != nullptr && opening_ != page && Holds(dialog, opening_) == Holds(dialog, page)) page = opening_;
    opening_ = nullptr;
    Record(dialog, page);
    if (!pictureDir_.empty() && pictured.insert(page->pageId).second) {
      const std::string path = pictureDir_ + "/" + std::to_string(page->pageId) + ".png";
      EXPECT_TRUE(PlatUserWritePicture(pictureOf, path.c_str())) << path;
    }
    for (const Gesture& g : kGestures) {
      HWND w = g.page == page->pageId ? ui_.Find(dialog, g.control) : nullptr;
      if (w && IsWindowVisible(w)) Act([&] { HiddenGesture(ui_, dialog, w); });
    }
    if (!explored_.insert(page->pageId).second) return;
    for (int k = 0; k < page->controlCount; ++k) Explore(dialog, page, page->controls[k]);
  }

  // Presses a button of the page, after what the user sets first for it.
  void PressOnPage(HWND dialog, const PageRecord* page, int id) {
    const BeforePress* before = nullptr;
    for (const BeforePress& b : kBeforePress)
      if (b.page == page->pageId && b.button == id) before = &b;
    HWND w = before ? ui_.Find(dialog, before->control) : nullptr;
    WCHAR was[64] = {};
    bool ticked = false;
    if (w && before->typed) {
      GetWindowTextW(w, was, 64);
      ui_.Type(dialog, before->control, before->typed);
    } else if (w && SendMessageW(w, BM_GETCHECK, 0, 0) != BST_CHECKED) {
      ticked = ui_.Click(dialog, before->control);
    }
    Record(dialog, page);
    opening_ = nullptr;
    for (int k = 0; k < page->controlCount; ++k) {
      if (page->controls[k].controlId != id || page->controls[k].featureKey == 0) continue;
      const PageTable* t = TabGetPageTable();
      for (int i = 0; i < t->count; ++i)
        if (t->pages[i].featureKey == page->controls[k].featureKey) opening_ = &t->pages[i];
    }
    Act([&] { ui_.Click(dialog, id); });
    opening_ = nullptr;
    if (!w || !IsWindow(dialog) || !IsWindow(w)) return;
    if (before->typed) {
      ui_.Type(dialog, before->control, was);
    } else if (ticked) {
      ui_.Click(dialog, before->control);
    }
  }

  // Presses the button, or chooses each value of the control in turn and
  // gives the first back.
  void Explore(HWND dialog, const PageRecord* page, const ControlRecord& c) {
    HWND w = ui_.Find(dialog, c.controlId);
    if (!w || !IsWindowVisible(w) || !IsWindowEnabled(w)) return;
    const int id = c.controlId;
    if (c.classId == kCtlClassPushButton) {
      // A modal page's OK record is pressed once the page is explored and
      // its edits filled (see Modal), not in the middle of the walk.
      if (id == IDOK || id == IDCANCEL) return;
      PressOnPage(dialog, page, id);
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
    } else if (IsListClass(c.classId) || IsPictureList(page->pageId, c.controlId, c.classId)) {
      const bool combo = !IsBoxList(c.classId);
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
      // A nested preset sheet stores its settings as a new preset: the
      // store button asks for the name.
      HWND store = ui_.Find(dialog, kStorePresetButton);
      if (store && IsWindowVisible(store) && IsWindowEnabled(store)) Press(dialog, kStorePresetButton);
    } else {
      const PageRecord* page = Identify(ui_, dialog);
      const bool first = page != nullptr && !explored_.count(page->pageId);
      Visit(dialog, dialog);
      // The first time, the user also fills its empty text edits and
      // presses OK: the OK steps open the pages that confirm what was typed.
      if (first) {
        for (int k = 0; k < page->controlCount; ++k) {
          const WORD id = page->controls[k].controlId;
          HWND w = ui_.Find(dialog, id);
          if (page->controls[k].classId != kCtlClassEdit || !w || GetWindowTextLengthW(w) != 0) continue;
          const auto fill = fills_.find({page->pageId, id});
          ui_.Type(dialog, id, fill != fills_.end() ? fill->second : u"1234");
        }
        PressOnPage(dialog, page, IDOK);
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
  std::map<std::pair<WORD, WORD>, std::u16string> fills_;
  const PageRecord* opening_ = nullptr;  // the page the button being pressed opens
};

inline constexpr WORD kAdvancedPage = 4019;
inline constexpr WORD kSecureAuthenticationCheck = 2986;
inline constexpr WORD kNetworkKeyEdit = 2988;
inline constexpr WORD kPresetPage = 1001;
inline constexpr WORD kVersionButton = 3016;
inline constexpr WORD kPaperPage = 1002;
inline constexpr WORD kCustomSizeButton = 2107;

// A printer whose sheets a walker walks on every path that shows the
// controls of the page table.
class SheetWalkPaths : public SheetUserTest {
 protected:
  explicit SheetWalkPaths(const char16_t* printer) : SheetUserTest(printer) {}
  // Both sheets walked on every path: the user's printing preferences (the
  // service functions of the hidden-function gesture), the plain printer,
  // the printer with every option installed, the device sheet's apply of a
  // network key and the custom size dialogs once inches are chosen.
  void WalkEveryPath(SheetWalk& walk) {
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
  }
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
