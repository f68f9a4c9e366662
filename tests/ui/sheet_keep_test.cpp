// Nothing a user enters on the sheets is lost silently: every control of
// both sheets that holds a setting is given another value the sheet
// allows, the sheet is closed with OK and opened again as a user would
// (the document sheet with the devmode OK gave back, the device sheet from
// the printer's stored settings), and the control shows the value. A
// control the sheet greys, hides or whose value it refuses is counted with
// that reason. The controls come from the page table, so a control added
// to the page source is covered too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "storage/data_dirs.h"
#include "storage/user_lists.h"
#include "ui/sheet_user.h"
#include "win/gdi.h"
#include "win/user.h"

namespace {

constexpr WORD kStampPage = 1003;
// The devmode's word of hidden functions 0-31 (one bit each).
constexpr size_t kHiddenFuncOffset = 856;
constexpr WORD kNewTextStamp = 2091;
constexpr WORD kStampName = 2310;
constexpr WORD kStampText = 2312;

bool Settable(WORD page, WORD control, WORD classId) {
  return classId == kCtlClassCheck || classId == kCtlClassRadio || IsListClass(classId) ||
         classId == kCtlClassEdit || classId == kCtlClassNumber || IsPictureList(page, control, classId);
}

// A control of a tab page that holds a setting.
struct Target {
  int tab;
  WORD page;
  WORD control;
  WORD classId;
  WORD key;
  DWORD flags;  // ControlFlags of the page table
};

// Controls whose value the sheet keeps only while other settings of the
// same tab are on, with the confirmation page their apply opens: the
// network key means something only with authentication and its secure
// mode, and the device sheet's OK empties it otherwise (by design, not a
// loss); with both on, the apply asks for the key again.
struct Need {
  int kind;
  WORD page;
  WORD control;
  WORD boxes[2];     // check boxes of the same page ticked first
  WORD confirmEdit;  // the edit of the confirmation page the key is typed into again
};
constexpr Need kNeeds[] = {
    {2, 4019, 2988, {2985, 2986}, 2999},
};
// Controls the rules grey while another setting of the same tab forces
// their value, with what a user sets first to set them: the margin shift
// is off on N-up pages (N-up unticked).
struct Permit {
  int kind;
  WORD page;
  WORD control;
  WORD other;      // the control of the setting that forces it, on the same page
  LONG otherData;  // a list's entry data, or a check box's state (0 unticked)
};
constexpr Permit kPermits[] = {
    {1, 1003, 5006, 2201, 0},
};
const Permit* PermitOf(int kind, const Target& t) {
  for (const Permit& p : kPermits)
    if (p.kind == kind && p.page == t.page && p.control == t.control) return &p;
  return nullptr;
}

const Need* NeedOf(int kind, const Target& t) {
  for (const Need& n : kNeeds)
    if (n.kind == kind && n.page == t.page && n.control == t.control) return &n;
  return nullptr;
}

// The value a control shows, as text.
std::string Shown(HWND w, WORD classId) {
  if (classId == kCtlClassCheck || classId == kCtlClassRadio)
    return SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED ? "checked" : "unchecked";
  if (IsRowList(classId)) {
    const bool combo = !IsBoxList(classId);
    const LRESULT at = SendMessageW(w, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    if (at < 0) return "no entry";
    return "entry data " + std::to_string(SendMessageW(w, combo ? CB_GETITEMDATA : LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  }
  WCHAR text[256] = {};
  GetWindowTextW(w, text, 256);
  std::string shown = uiharness::Utf8(text);
  if (classId == kCtlClassNumber) {
    // A length shows its decimals and unit once the sheet formats it: the
    // number is the value.
    char* end = nullptr;
    const double v = std::strtod(shown.c_str(), &end);
    if (end != shown.c_str()) {
      std::ostringstream n;
      n << v;
      return n.str();
    }
  }
  return "\"" + shown + "\"";
}

class SheetKeepTest : public SheetUserTest {
 protected:
  SheetKeepTest() : SheetUserTest(u"Keep Printer") {}

  // Gives the control another value the way a user would; false when the
  // control offers none.
  bool Change(HWND page, const Target& t, HWND w) {
    if (t.classId == kCtlClassCheck) return ui_.Click(page, t.control);
    if (t.classId == kCtlClassRadio) return ui_.Click(page, t.control);
    if (IsRowList(t.classId)) {
      const bool combo = !IsBoxList(t.classId);
      const LRESULT count = SendMessageW(w, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
      const LRESULT at = SendMessageW(w, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
      if (count < 2) return false;
      const LRESULT next = (at + 1) % count;
      return ui_.SelectData(page, t.control, SendMessageW(w, combo ? CB_GETITEMDATA : LB_GETITEMDATA, static_cast<WPARAM>(next), 0));
    }
    WCHAR text[256] = {};
    GetWindowTextW(w, text, 256);
    std::u16string now(text);
    if (t.classId == kCtlClassNumber) {
      // One more, or one less where one more is refused.
      // (its whole part, where a length shows decimals and its unit).
      long n = 0;
      for (char16_t ch : now) {
        if (ch < u'0' || ch > u'9') break;
        n = n * 10 + (ch - u'0');
      }
      const std::string was = Shown(w, t.classId);
      for (long v : {n + 1, n - 1}) {
        if (v < 0) continue;
        const std::string digits = std::to_string(v);
        ui_.Type(page, t.control, std::u16string(digits.begin(), digits.end()));
        Leave(page);
        if (Shown(w, t.classId) != was) return true;
      }
      return false;
    }
    const bool typed = ui_.Type(page, t.control, now == u"1234" ? u"4321" : u"1234");
    Leave(page);
    return typed;
  }
  // The user moves on to the next control, so an edit shows its value as
  // the sheet took it.
  void Leave(HWND page) {
    (void)page;
    ui_.Key(VK_TAB);
  }

  // A new printer's stamp list is empty, and the sheet switches the stamp
  // function off while the stamp it names is not in the list: the user
  // first makes a text stamp with the layout page's button and accepts the
  // sheet, so that ticking "Print a stamp" has a stamp to print.
  // The list is kept in the printer's data folder, which installing the
  // printer makes (the stand-in spooler's AddPrinter runs no installation).
  void MakeStamp(const std::vector<Target>& targets) {
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
    int tab = -1;
    for (const Target& t : targets)
      if (t.page == kStampPage) tab = t.tab;
    ASSERT_GE(tab, 0) << "no tab shows the stamp list";
    Open(1, [&](HWND sheet) {
      ASSERT_TRUE(ui_.SelectTab(sheet, tab));
      HWND page = ui_.CurrentPage(sheet);
      ui_.OnModal([&](HWND dialog) {
        EXPECT_TRUE(ui_.Type(dialog, kStampName, u"Draft"));
        EXPECT_TRUE(ui_.Type(dialog, kStampText, u"DRAFT"));
        EXPECT_TRUE(ui_.Click(dialog, IDOK));
      });
      EXPECT_TRUE(ui_.Click(page, kNewTextStamp));
      EXPECT_EQ(ui_.PendingModalScripts(), 0u) << "the text stamp dialog did not open";
      ASSERT_TRUE(ui_.Click(sheet, IDOK));
    });
    EXPECT_EQ(ListGetStampCount(ctx_), 1);
  }

  // Every settable control of the sheet's tabs, given values over as few
  // OKs as the items allow, each checked on the next opening.
  void KeepEveryValue(int kind) {
    SCOPED_TRACE(kind == 1 ? "document sheet" : "device sheet");
    std::vector<BYTE> devmode;
    std::vector<Target> pending;
    std::map<std::string, int> skipped;
    std::ostringstream skippedList;
    std::ostringstream lost;
    int kept = 0;

    // What the sheet holds as it opens, and what it greys or hides there.
    Open(kind, [&](HWND sheet) {
      for (int tab = 0; ui_.SelectTab(sheet, tab); ++tab) {
        HWND page = ui_.CurrentPage(sheet);
        const PageRecord* rec = IdentifyPage(ui_, page);
        if (rec == nullptr) continue;
        for (int k = 0; k < rec->controlCount; ++k) {
          const ControlRecord& c = rec->controls[k];
          if (!Settable(rec->pageId, c.controlId, c.classId)) continue;
          pending.push_back({tab, rec->pageId, c.controlId, c.classId, c.featureKey, c.flags});
        }
      }
      ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
    });
    ASSERT_FALSE(pending.empty());
    if (kind == 1) MakeStamp(pending);

    struct Set {
      Target t;
      std::string value;
    };
    std::vector<Set> set;  // given at the last OK
    auto skip = [&](const Target& t, const std::string& why) {
      ++skipped[why];
      skippedList << " " << t.page << "/" << t.control << "(" << why << ")";
    };
    for (int round = 0; (!pending.empty() || !set.empty()) && round < 300; ++round) {
      std::vector<Target> later;
      Open(kind, [&](HWND sheet) {
        // The values the last OK took, as the sheet shows them now.
        for (const Set& s : set) {
          ASSERT_TRUE(ui_.SelectTab(sheet, s.t.tab));
          HWND w = ui_.Find(ui_.CurrentPage(sheet), s.t.control);
          const std::string found = w ? Shown(w, s.t.classId) : "no control";
          if (found == s.value) {
            ++kept;
          } else {
            lost << "\n  page " << s.t.page << " control " << s.t.control << ": set " << s.value << ", found " << found;
          }
        }
        set.clear();
        // The next values: one control per item, the first pending control
        // of a round always tried, so every round makes progress.
        std::set<WORD> keys;
        bool alone = false;
        for (const Target& t : pending) {
          const bool first = set.empty();
          // A length is given its value alone: a unit chosen in the same
          // round would convert it. Other edits share the round.
          const bool length = (t.flags & kCtlFlagDots) != 0;
          if (!keys.insert(t.key).second || (!set.empty() && (length || alone || set.size() >= 40))) {
            later.push_back(t);
            continue;
          }
          ASSERT_TRUE(ui_.SelectTab(sheet, t.tab));
          HWND page = ui_.CurrentPage(sheet);
          HWND w = ui_.Find(page, t.control);
          const char* why = !w || !IsWindowVisible(w) ? "hidden" : !IsWindowEnabled(w) ? "greyed" : nullptr;
          const Permit* permit = PermitOf(kind, t);
          if (why != nullptr && permit != nullptr) {
            // The setting that forces it is undone first; a value of it set
            // in this round is tried again in a later one.
            HWND other = ui_.Find(page, permit->other);
            if (other != nullptr && SendMessageW(other, CB_GETCOUNT, 0, 0) > 0) {
              ui_.SelectData(page, permit->other, permit->otherData);
            } else if (other != nullptr &&
                       (SendMessageW(other, BM_GETCHECK, 0, 0) == BST_CHECKED) != (permit->otherData != 0)) {
              ui_.Click(page, permit->other);
            }
            why = !IsWindowVisible(w) ? "hidden" : !IsWindowEnabled(w) ? "greyed" : nullptr;
          }
          if (why == nullptr && t.classId == kCtlClassRadio && SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED) {
            // Chosen already: tried once another radio of its group is
            // chosen, unless it is the group's last one left.
            bool other = false;
            for (const Target& o : pending) other |= o.key == t.key && o.control != t.control;
            if (other) {
              // Its group stays open to the other radios of the round.
              keys.erase(t.key);
              later.push_back(t);
              continue;
            }
            why = "already chosen";
          }
          const Need* need = NeedOf(kind, t);
          if (why == nullptr && need != nullptr) {
            for (WORD box : need->boxes) {
              HWND b = ui_.Find(page, box);
              if (b != nullptr && SendMessageW(b, BM_GETCHECK, 0, 0) != BST_CHECKED) ui_.Click(page, box);
            }
          }
          if (why == nullptr) {
            const std::string was = Shown(w, t.classId);
            Change(page, t, w);
            const std::string now = Shown(w, t.classId);
            if (now != was) {
              set.push_back({t, now});
              alone = length;
              continue;
            }
            why = "refused";
          }
          // A control greyed, hidden or refused after other changes of the
          // round is tried again first in a later round.
          if (first) {
            skip(t, why);
          } else {
            later.push_back(t);
          }
        }
        // What the controls show as OK is pressed: a later change of the
        // round may have moved an earlier one (a rule), or greyed it (the
        // setting that forces it changed); such a one is tried again.
        std::vector<Set> shownAtOk;
        for (const Set& s : set) {
          ASSERT_TRUE(ui_.SelectTab(sheet, s.t.tab));
          HWND w = ui_.Find(ui_.CurrentPage(sheet), s.t.control);
          const std::string now = w && IsWindowVisible(w) && IsWindowEnabled(w) ? Shown(w, s.t.classId) : "";
          if (now.empty() || (set.size() > 1 && now != s.value)) {
            later.push_back(s.t);
          } else {
            shownAtOk.push_back({s.t, now});
          }
        }
        set = shownAtOk;
        // A value that needs confirming is typed again when OK asks for it.
        for (const Set& s : set) {
          const Need* need = NeedOf(kind, s.t);
          if (need == nullptr) continue;
          ASSERT_TRUE(ui_.SelectTab(sheet, s.t.tab));
          WCHAR typed[256] = {};
          GetWindowTextW(ui_.Find(ui_.CurrentPage(sheet), s.t.control), typed, 256);
          ui_.OnModal([this, need, again = std::u16string(typed)](HWND dialog) {
            EXPECT_TRUE(ui_.Type(dialog, need->confirmEdit, again));
            EXPECT_TRUE(ui_.Click(dialog, IDOK));
          });
        }
        ASSERT_TRUE(ui_.Click(sheet, IDOK));
        EXPECT_EQ(ui_.PendingModalScripts(), 0u) << "a confirmation asked for was not opened";
      }, &devmode);
      pending = later;
      if (HasFatalFailure()) return;
    }
    std::ostringstream left;
    for (const Target& t : pending) left << " " << t.page << "/" << t.control;
    EXPECT_EQ(left.str(), "") << "controls never given a value";
    EXPECT_GT(kept, 0);
    EXPECT_EQ(lost.str(), "") << "values accepted with OK and lost on reopening";
    std::ostringstream counts;
    for (const auto& [why, n] : skipped) counts << " " << why << " " << n;
    std::cout << (kind == 1 ? "document" : "device") << " sheet: kept " << kept << ", skipped" << counts.str()
              << "\n  " << skippedList.str() << "\n";
  }
};

TEST_F(SheetKeepTest, EveryValueOfTheDocumentSheetSurvivesOkAndReopening) { KeepEveryValue(1); }

// The colour matching of text, line art and images is kept only in a
// quality set: while the settings use none (or one that was never stored)
// its lists are greyed, with the information button that says so; once the
// user stores a set and uses it, a value chosen is stored into that set and
// comes back with it when the sheet is opened again.
TEST_F(SheetKeepTest, ObjectColourMatchingIsKeptInTheQualitySetInUse) {
  constexpr WORD kMarginsPage = 1005, kQualityPage = 1006;
  constexpr WORD kObjectLists[] = {5042, 5043, 5044};
  constexpr WORD kUseSets = 2133, kStoreSet = 2136, kSetName = 2455;
  ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
  auto select = [&](HWND sheet, WORD pageId) { return SelectPageTab(ui_, sheet, pageId); };
  auto entry = [&](HWND w) { return SendMessageW(w, CB_GETCURSEL, 0, 0); };
  std::vector<BYTE> devmode;
  std::vector<LRESULT> chosen;
  Open(1, [&](HWND sheet) {
    HWND page = select(sheet, kMarginsPage);
    ASSERT_NE(page, nullptr);
    for (WORD id : kObjectLists) {
      HWND w = ui_.Find(page, id);
      ASSERT_NE(w, nullptr);
      EXPECT_FALSE(IsWindowEnabled(w)) << id << " settable with no quality set to keep it";
    }
    // A set stored from the quality tab, and used.
    page = select(sheet, kQualityPage);
    ASSERT_NE(page, nullptr);
    ui_.OnModal([&](HWND dialog) {
      EXPECT_TRUE(ui_.Type(dialog, kSetName, u"Colour"));
      EXPECT_TRUE(ui_.Click(dialog, IDOK));
    });
    ASSERT_TRUE(ui_.Click(page, kStoreSet));
    if (SendMessageW(ui_.Find(page, kUseSets), BM_GETCHECK, 0, 0) != BST_CHECKED) ASSERT_TRUE(ui_.Click(page, kUseSets));
    page = select(sheet, kMarginsPage);
    for (WORD id : kObjectLists) {
      HWND w = ui_.Find(page, id);
      ASSERT_TRUE(IsWindowEnabled(w)) << id << " greyed while a stored set is in use";
      const LRESULT next = (entry(w) + 1) % SendMessageW(w, CB_GETCOUNT, 0, 0);
      ASSERT_TRUE(ui_.SelectData(page, id, SendMessageW(w, CB_GETITEMDATA, static_cast<WPARAM>(next), 0)));
      chosen.push_back(entry(w));
      EXPECT_EQ(chosen.back(), next);
    }
    ASSERT_TRUE(ui_.Click(sheet, IDOK));
  }, &devmode);
  ASSERT_EQ(QualityGetCount(ctx_), 1);
  Open(1, [&](HWND sheet) {
    HWND page = select(sheet, kMarginsPage);
    ASSERT_NE(page, nullptr);
    for (size_t i = 0; i < std::size(kObjectLists); ++i) {
      HWND w = ui_.Find(page, kObjectLists[i]);
      EXPECT_TRUE(IsWindowEnabled(w));
      EXPECT_EQ(entry(w), chosen.at(i)) << kObjectLists[i] << " lost over OK and reopening";
    }
    ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
  }, &devmode);
}

// The settings of a dialog that a tab's button opens are kept like the
// tab's own: each control of the table is given another value in the
// dialog, the dialog and the sheet are closed with OK, and the dialog
// opened again from the reopened sheet shows every value.
TEST_F(SheetKeepTest, DialogSettingsSurviveOkAndReopening) {
  struct DialogControl {
    WORD tabPage;
    WORD button;
    WORD control;
    WORD classId;
    const char* what;
  };
  const DialogControl kControls[] = {
      {1003, 2929, 5277, kCtlClassCheck, "edge and corner"},
      {1003, 2929, 5286, kCtlClassCombo, "corner position"},
      {1003, 2929, 5278, kCtlClassCheck, "page separation"},
      {1003, 2929, 5282, kCtlClassEdit, "tracking ID"},
      // The picture overlay dialog of the utility tab.
      {4023, 3014, 3118, kCtlClassCheck, "overlay job"},
      {4023, 3014, 3120, kCtlClassEdit, "form name"},
      {4023, 3014, 3122, kCtlClassNumber, "form number"},
      {4023, 3014, 3948, kCtlClassRadio, "form orientation"},
      // The margin dialog of the margins tab.
      {1005, 2408, 2352, kCtlClassNumber, "odd-page margin"},
      {1005, 2408, 2355, kCtlClassNumber, "even-page margin"},
      {1005, 2408, 2396, kCtlClassNumber, "shift across"},
      {1005, 2408, 2605, kCtlClassNumber, "shift down"},
  };
  // Each dialog once: the first control of each tab and button.
  std::vector<const DialogControl*> dialogs;
  for (const DialogControl& c : kControls) {
    bool seen = false;
    for (const DialogControl* d : dialogs) seen = seen || (d->tabPage == c.tabPage && d->button == c.button);
    if (!seen) dialogs.push_back(&c);
  }
  auto select = [&](HWND sheet, WORD pageId) { return SelectPageTab(ui_, sheet, pageId); };
  // The controls of one dialog, in one opening of it.
  auto inDialog = [&](HWND sheet, const DialogControl& first, std::function<void(HWND, const DialogControl&)> each,
                      WORD close) {
    HWND page = select(sheet, first.tabPage);
    ASSERT_NE(page, nullptr);
    ui_.OnModal([&](HWND dialog) {
      for (const DialogControl& c : kControls) {
        if (c.tabPage != first.tabPage || c.button != first.button) continue;
        SCOPED_TRACE(c.what);
        each(dialog, c);
      }
      EXPECT_TRUE(ui_.Click(dialog, close));
    });
    ASSERT_TRUE(ui_.Click(page, first.button));
    EXPECT_EQ(ui_.PendingModalScripts(), 0u) << "dialog of button " << first.button << " did not open";
  };
  // The picture overlay form is kept in the printer's INI, in its data
  // folder, which installing the printer makes.
  ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
  std::vector<BYTE> devmode;
  std::map<WORD, std::string> given;
  Open(1, [&](HWND sheet) {
    for (const DialogControl* first : dialogs) {
      inDialog(sheet, *first, [&](HWND dialog, const DialogControl& c) {
        HWND w = ui_.Find(dialog, c.control);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(IsWindowVisible(w) && IsWindowEnabled(w)) << "not settable";
        const std::string was = Shown(w, c.classId);
        Change(dialog, {0, 0, c.control, c.classId, 0, 0}, w);
        given[c.control] = Shown(w, c.classId);
        EXPECT_NE(given[c.control], was) << "refused another value";
      }, IDOK);
    }
    ASSERT_TRUE(ui_.Click(sheet, IDOK));
  }, &devmode);
  Open(1, [&](HWND sheet) {
    for (const DialogControl* first : dialogs) {
      inDialog(sheet, *first, [&](HWND dialog, const DialogControl& c) {
        HWND w = ui_.Find(dialog, c.control);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(Shown(w, c.classId), given[c.control]) << "lost over OK and reopening";
      }, IDCANCEL);
    }
    ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
  }, &devmode);
}

TEST_F(SheetKeepTest, EveryValueOfTheDeviceSheetSurvivesOkAndReopening) { KeepEveryValue(2); }

// The colour sheet that the quality tab's button opens (its quality,
// balance and other-settings pages as tabs): what the user sets there is kept over the sheet's
// OK, the document sheet's OK and reopening. Settings for each object are
// kept only in a quality set: while the settings use none the adjustment
// mode list is greyed on the common settings; with a stored set in use,
// choosing settings for each object shows the chosen object's own values in
// the same controls, going back to common settings shows the common ones
// again, and each object's values come back after reopening.
TEST_F(SheetKeepTest, TheColourSheetKeepsItsSettingsAndShowsEachObjectsOwn) {
  constexpr WORD kQualityPage = 1006, kColourButton = 2630;
  constexpr int kQualityTab = 0, kBalanceTab = 1, kOthersTab = 2;
  constexpr WORD kDither = 2258, kCorrection = 2820, kMode = 2633, kObject = 2635, kBrightness = 2263,
                 kContrast = 2266, kSmoothing = 5213, kFineLines = 5198;
  constexpr WORD kUseSets = 2133, kStoreSet = 2136, kSetName = 2455;
  constexpr LPARAM kDitherChosen = 3403, kCommon = 3340, kEachObject = 3341, kLineArt = 3343;
  ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
  LRESULT lineArtDither = -1, smoothingChosen = -1;
  // The colour sheet opened from the quality tab; `script` acts in it and
  // closes it.
  auto colourSheet = [&](HWND sheet, std::function<void(HWND)> script) {
    HWND page = SelectPageTab(ui_, sheet, kQualityPage);
    ASSERT_NE(page, nullptr);
    bool opened = false;
    ui_.OnModal([&](HWND nested) {
      opened = true;
      ASSERT_NE(ui_.CurrentPage(nested), nullptr) << "no sheet";
      script(nested);
    });
    ASSERT_TRUE(ui_.Click(page, kColourButton));
    EXPECT_TRUE(opened) << "the colour sheet did not open";
  };
  auto tab = [&](HWND nested, int index) {
    EXPECT_TRUE(ui_.SelectTab(nested, index));
    return ui_.CurrentPage(nested);
  };
  auto text = [&](HWND page, WORD id) {
    WCHAR t[64] = {};
    GetWindowTextW(ui_.Find(page, id), t, 64);
    return uiharness::Utf8(t);
  };
  auto entry = [&](HWND page, WORD id) {
    HWND w = ui_.Find(page, id);
    const LRESULT at = SendMessageW(w, CB_GETCURSEL, 0, 0);
    return at < 0 ? LRESULT{-1} : SendMessageW(w, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
  };
  std::vector<BYTE> devmode;
  Open(1, [&](HWND sheet) {
    colourSheet(sheet, [&](HWND nested) {
      HWND balance = tab(nested, kBalanceTab);
      HWND mode = ui_.Find(balance, kMode);
      ASSERT_NE(mode, nullptr);
      EXPECT_FALSE(IsWindowEnabled(mode)) << "settings for each object with no quality set to keep them";
      EXPECT_FALSE(ui_.SelectData(balance, kMode, kEachObject));
      EXPECT_EQ(entry(balance, kMode), kCommon);
      ASSERT_TRUE(ui_.Click(nested, IDCANCEL));
    });
    // A set stored from the quality tab, and used.
    HWND page = SelectPageTab(ui_, sheet, kQualityPage);
    ASSERT_NE(page, nullptr);
    ui_.OnModal([&](HWND dialog) {
      EXPECT_TRUE(ui_.Type(dialog, kSetName, u"Colour"));
      EXPECT_TRUE(ui_.Click(dialog, IDOK));
    });
    ASSERT_TRUE(ui_.Click(page, kStoreSet));
    if (SendMessageW(ui_.Find(page, kUseSets), BM_GETCHECK, 0, 0) != BST_CHECKED) ASSERT_TRUE(ui_.Click(page, kUseSets));
    colourSheet(sheet, [&](HWND nested) {
      HWND balance = tab(nested, kBalanceTab);
      EXPECT_TRUE(IsWindowEnabled(ui_.Find(balance, kMode))) << "greyed while a stored set is in use";
      ASSERT_TRUE(ui_.Type(balance, kBrightness, u"20"));
      ASSERT_TRUE(ui_.Type(balance, kContrast, u"15"));
      Leave(balance);
      // Each object's own values: the text's brightness is not the common one.
      ASSERT_TRUE(ui_.SelectData(balance, kMode, kEachObject));
      EXPECT_EQ(text(balance, kBrightness), "0") << "the text's brightness";
      ASSERT_TRUE(ui_.SelectData(balance, kObject, kLineArt));
      ASSERT_TRUE(ui_.Type(balance, kBrightness, u"7"));
      Leave(balance);
      // The line art's own dithering: the entry after the one it shows.
      HWND lineArt = tab(nested, kQualityTab);
      HWND dither = ui_.Find(lineArt, kDither);
      const LRESULT next = (SendMessageW(dither, CB_GETCURSEL, 0, 0) + 1) % SendMessageW(dither, CB_GETCOUNT, 0, 0);
      lineArtDither = SendMessageW(dither, CB_GETITEMDATA, static_cast<WPARAM>(next), 0);
      ASSERT_TRUE(ui_.SelectData(lineArt, kDither, lineArtDither));
      balance = tab(nested, kBalanceTab);
      ASSERT_TRUE(ui_.SelectData(balance, kMode, kCommon));
      EXPECT_EQ(text(balance, kBrightness), "20") << "the common brightness again";
      ASSERT_TRUE(ui_.SelectData(balance, kMode, kEachObject));
      EXPECT_EQ(text(balance, kBrightness), "7") << "the line art's brightness";
      ASSERT_TRUE(ui_.SelectData(balance, kMode, kCommon));
      HWND quality = tab(nested, kQualityTab);
      ASSERT_TRUE(ui_.SelectData(quality, kDither, kDitherChosen));
      ASSERT_TRUE(ui_.Click(quality, kCorrection));
      // The quality set's other settings: the smoothing after the one shown,
      // and fine lines.
      HWND others = tab(nested, kOthersTab);
      HWND smoothing = ui_.Find(others, kSmoothing);
      ASSERT_NE(smoothing, nullptr);
      ASSERT_TRUE(IsWindowEnabled(smoothing));
      const LRESULT after = (SendMessageW(smoothing, CB_GETCURSEL, 0, 0) + 1) % SendMessageW(smoothing, CB_GETCOUNT, 0, 0);
      smoothingChosen = SendMessageW(smoothing, CB_GETITEMDATA, static_cast<WPARAM>(after), 0);
      ASSERT_TRUE(ui_.SelectData(others, kSmoothing, smoothingChosen));
      ASSERT_EQ(SendMessageW(ui_.Find(others, kFineLines), BM_GETCHECK, 0, 0), BST_UNCHECKED);
      ASSERT_TRUE(ui_.Click(others, kFineLines));
      ASSERT_TRUE(ui_.Click(nested, IDOK));
    });
    ASSERT_TRUE(ui_.Click(sheet, IDOK));
  }, &devmode);
  Open(1, [&](HWND sheet) {
    colourSheet(sheet, [&](HWND nested) {
      HWND balance = tab(nested, kBalanceTab);
      EXPECT_EQ(text(balance, kBrightness), "20");
      EXPECT_EQ(text(balance, kContrast), "15");
      EXPECT_EQ(entry(balance, kMode), kCommon);
      EXPECT_EQ(entry(balance, kObject), kLineArt);
      HWND quality = tab(nested, kQualityTab);
      EXPECT_EQ(entry(quality, kDither), kDitherChosen);
      EXPECT_EQ(SendMessageW(ui_.Find(quality, kCorrection), BM_GETCHECK, 0, 0), BST_CHECKED);
      HWND others = tab(nested, kOthersTab);
      EXPECT_EQ(entry(others, kSmoothing), smoothingChosen) << "the smoothing lost over OK and reopening";
      EXPECT_EQ(SendMessageW(ui_.Find(others, kFineLines), BM_GETCHECK, 0, 0), BST_CHECKED) << "fine lines";
      // The line art's own values, kept in the set in use.
      balance = tab(nested, kBalanceTab);
      ASSERT_TRUE(ui_.SelectData(balance, kMode, kEachObject));
      EXPECT_EQ(text(balance, kBrightness), "7") << "the line art's brightness lost over OK and reopening";
      EXPECT_EQ(text(balance, kContrast), "0") << "the line art's contrast";
      quality = tab(nested, kQualityTab);
      EXPECT_EQ(entry(quality, kDither), lineArtDither) << "the line art's dithering lost over OK and reopening";
      ASSERT_TRUE(ui_.Click(nested, IDCANCEL));
    });
    ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
  }, &devmode);
}

// A custom document size typed in inches comes back as typed, to the
// hundredth, though the devmode carries it in tenths of a millimetre; the
// size input shows the inch edits then, not the millimetre ones.
TEST_F(SheetKeepTest, ACustomSizeTypedInInchesComesBackAsTyped) {
  constexpr WORD kPaperPage = 1002, kPaperSize = 2017, kCustomSizeButton = 2107, kSizeButton = 3104;
  constexpr WORD kDocumentSize = 3103;
  constexpr WORD kLengthMm = 2682, kLengthInch = 2683, kWidthMm = 2689, kWidthInch = 2690;
  constexpr LPARAM kCustomPaper = 256;
  std::vector<BYTE> devmode = DevmodeInInches();
  // The size input of the custom size dialog, for the document size.
  auto sizeInput = [&](HWND sheet, std::function<void(HWND)> script, bool pickCustom) {
    HWND page = SelectPageTab(ui_, sheet, kPaperPage);
    ASSERT_NE(page, nullptr);
    if (pickCustom) ASSERT_TRUE(ui_.SelectData(page, kPaperSize, kCustomPaper));
    ui_.OnModal([&](HWND custom) {
      ui_.OnModal([&](HWND input) {
        EXPECT_EQ(SendMessageW(ui_.Find(input, kDocumentSize), BM_GETCHECK, 0, 0), BST_CHECKED)
            << "the size input opens on the document size";
        for (WORD mm : {kLengthMm, kWidthMm}) {
          HWND w = ui_.Find(input, mm);
          EXPECT_TRUE(w != nullptr && !IsWindowVisible(w)) << mm << " shown with inches chosen";
        }
        script(input);
      });
      EXPECT_TRUE(ui_.Click(custom, kSizeButton));
      EXPECT_TRUE(ui_.Click(custom, IDOK));
    });
    ASSERT_TRUE(ui_.Click(page, kCustomSizeButton));
    EXPECT_EQ(ui_.PendingModalScripts(), 0u) << "the custom size dialogs did not open";
  };
  Open(1, [&](HWND sheet) {
    sizeInput(sheet, [&](HWND input) {
      EXPECT_TRUE(ui_.Type(input, kLengthInch, u"11.69"));
      EXPECT_TRUE(ui_.Type(input, kWidthInch, u"8.27"));
      EXPECT_TRUE(ui_.Click(input, IDOK));
    }, true);
    ASSERT_TRUE(ui_.Click(sheet, IDOK));
  }, &devmode);
  Open(1, [&](HWND sheet) {
    sizeInput(sheet, [&](HWND input) {
      WCHAR length[32] = {}, width[32] = {};
      GetWindowTextW(ui_.Find(input, kLengthInch), length, 32);
      GetWindowTextW(ui_.Find(input, kWidthInch), width, 32);
      EXPECT_EQ(uiharness::Utf8(length), "11.69");
      EXPECT_EQ(uiharness::Utf8(width), "8.27");
      EXPECT_TRUE(ui_.Click(input, IDCANCEL));
    }, false);
    ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
  }, &devmode);
}

// The custom size input edits the size its user chooses there: the
// document's custom paper size, which it opens on, or the custom output
// paper size. After the output size is chosen the length and width edits
// show and change the output size, and the document size typed before is
// kept; both come back after OK and reopening, each under its own choice.
// A choice cancelled with the dialog is undone: the input edits the
// document size again.
TEST_F(SheetKeepTest, TheCustomSizeInputEditsTheSizeItsUserChooses) {
  constexpr WORD kPaperPage = 1002, kPaperSize = 2017, kCustomSizeButton = 2107, kSizeButton = 3104;
  constexpr WORD kDocumentSize = 3103, kOutputSize = 3106, kLength = 2682, kWidth = 2689;
  constexpr LPARAM kCustomPaper = 256;
  auto text = [&](HWND dialog, WORD id) {
    WCHAR t[32] = {};
    GetWindowTextW(ui_.Find(dialog, id), t, 32);
    return uiharness::Utf8(t);
  };
  auto checked = [&](HWND dialog, WORD id) {
    return SendMessageW(ui_.Find(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
  };
  // The size input opened from the custom size dialog of the paper tab;
  // `script` acts in it and closes it, `close` closes the custom size dialog.
  auto sizeInput = [&](HWND sheet, std::function<void(HWND)> script, WORD close) {
    HWND page = SelectPageTab(ui_, sheet, kPaperPage);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(ui_.SelectData(page, kPaperSize, kCustomPaper));
    ui_.OnModal([&](HWND custom) {
      ui_.OnModal(script);
      EXPECT_TRUE(ui_.Click(custom, kSizeButton));
      EXPECT_TRUE(ui_.Click(custom, close));
    });
    ASSERT_TRUE(ui_.Click(page, kCustomSizeButton));
    EXPECT_EQ(ui_.PendingModalScripts(), 0u) << "the custom size dialogs did not open";
  };
  std::vector<BYTE> devmode;
  Open(1, [&](HWND sheet) {
    sizeInput(sheet, [&](HWND input) {
      ASSERT_TRUE(checked(input, kDocumentSize));
      ASSERT_TRUE(ui_.Type(input, kLength, u"250.0"));
      ASSERT_TRUE(ui_.Type(input, kWidth, u"180.0"));
      ASSERT_TRUE(ui_.Click(input, kOutputSize));
      EXPECT_TRUE(checked(input, kOutputSize));
      EXPECT_NE(text(input, kLength), "250.0") << "the document's length shown as the output size's";
      ASSERT_TRUE(ui_.Type(input, kLength, u"300.0"));
      ASSERT_TRUE(ui_.Type(input, kWidth, u"200.0"));
      // Back on the document size: its own values.
      ASSERT_TRUE(ui_.Click(input, kDocumentSize));
      EXPECT_EQ(text(input, kLength), "250.0");
      EXPECT_EQ(text(input, kWidth), "180.0");
      ASSERT_TRUE(ui_.Click(input, kOutputSize));
      EXPECT_EQ(text(input, kLength), "300.0");
      EXPECT_EQ(text(input, kWidth), "200.0");
      EXPECT_TRUE(ui_.Click(input, IDOK));
    }, IDOK);
    ASSERT_TRUE(ui_.Click(sheet, IDOK));
  }, &devmode);
  const DEVMODEW* dm = Dm(devmode);
  EXPECT_EQ(dm->dmPaperSize, kCustomPaper);
  EXPECT_EQ(dm->dmPaperLength, 2500) << "the document size";
  EXPECT_EQ(dm->dmPaperWidth, 1800);
  Open(1, [&](HWND sheet) {
    sizeInput(sheet, [&](HWND input) {
      EXPECT_TRUE(checked(input, kDocumentSize)) << "a new sheet's size input opens on the document size";
      EXPECT_EQ(text(input, kLength), "250.0");
      EXPECT_EQ(text(input, kWidth), "180.0");
      ASSERT_TRUE(ui_.Click(input, kOutputSize));
      EXPECT_EQ(text(input, kLength), "300.0") << "the output size lost over OK and reopening";
      EXPECT_EQ(text(input, kWidth), "200.0");
      // Cancelled with the output size chosen: the choice goes too.
      EXPECT_TRUE(ui_.Click(input, IDCANCEL));
    }, IDOK);
    sizeInput(sheet, [&](HWND input) {
      EXPECT_TRUE(checked(input, kDocumentSize));
      EXPECT_FALSE(checked(input, kOutputSize));
      EXPECT_EQ(text(input, kLength), "250.0") << "the output size shown under the document size's choice";
      EXPECT_TRUE(ui_.Click(input, IDCANCEL));
    }, IDCANCEL);
    ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
  }, &devmode);
}

// The service dialog's check list, as its user meets it: while the
// printer's default settings are edited (the printing preferences), the
// hidden-function gesture on the version dialog opens the service
// functions; a row picked and the space bar turn that row's function on,
// another row the same way that one, and OK keeps both in the defaults the
// next opening starts from. The list is drawn with a check mark per row.
TEST_F(SheetKeepTest, TheServiceFunctionsCheckListKeepsWhatItsRowsTurnOn) {
  constexpr WORD kPresetPage = 1001, kVersionButton = 3016, kVersionText = 2361, kChecks = 2817;
  constexpr int kRows[] = {2, 5};  // hidden functions 2 and 5
  // The service dialog opened through the printing preferences; `inList`
  // acts on its check list, `close` ends it and the sheet.
  // The print system keeps the defaults the preferences give back and
  // opens them with those the next time.
  auto service = [&](const std::vector<BYTE>& in, std::function<void(HWND dialog, HWND list)> inList,
                     int close) -> std::vector<BYTE> {
    bool reached = false;
    std::vector<BYTE> out = OpenPreferences(in, [&](HWND sheet) {
      HWND page = SelectPageTab(ui_, sheet, kPresetPage);
      ASSERT_NE(page, nullptr);
      ui_.OnModal([&](HWND version) {
        ui_.OnModal([&](HWND dialog) {
          reached = true;
          HWND list = ui_.Find(dialog, kChecks);
          ASSERT_NE(list, nullptr);
          ASSERT_TRUE(IsWindowVisible(list) && IsWindowEnabled(list));
          EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 16) << "a row per hidden function 0-15";
          inList(dialog, list);
          EXPECT_TRUE(ui_.Click(dialog, close));
        });
        HWND text = ui_.Find(version, kVersionText);
        ASSERT_NE(text, nullptr);
        HiddenGesture(ui_, version, text);
        EXPECT_TRUE(ui_.Click(version, IDOK));
      });
      ASSERT_TRUE(ui_.Click(page, kVersionButton));
      ASSERT_TRUE(ui_.Click(sheet, close));
    });
    EXPECT_TRUE(reached) << "the service dialog did not open";
    return out;
  };
  // The pixels of the square at a row's left, where its check mark is.
  auto square = [&](HWND list, int row) {
    RECT r{};
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    HDC dc = GetDC(list);
    std::vector<COLORREF> px;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.left + 2 * (r.bottom - r.top); ++x) px.push_back(GetPixel(dc, x, y));
    ReleaseDC(list, dc);
    return px;
  };
  // Row 7 is never turned on here: its square is the unchecked look. The
  // rows are read with the list scrolled to its top, where all of them
  // show, no row selected and the focus elsewhere, so that the rows differ
  // only in their marks.
  constexpr int kPlainRow = 7;
  auto ticked = [&](HWND list, int row) {
    SendMessageW(list, LB_SETTOPINDEX, 0, 0);
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetFocus(GetDlgItem(GetParent(list), IDCANCEL));
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
    return square(list, row) != square(list, kPlainRow);
  };
  // The user picks the row and presses the space bar on the list.
  auto toggleRow = [&](HWND dialog, HWND list, int row) {
    ASSERT_TRUE(ui_.SelectData(dialog, kChecks, SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0)));
    SetFocus(list);
    EXPECT_TRUE(ui_.Key(VK_SPACE));
  };
  auto bits = [&](const std::vector<BYTE>& dm) {
    DWORD word = 0;
    std::memcpy(&word, dm.data() + kHiddenFuncOffset, sizeof(word));
    return word;
  };
  const std::vector<BYTE> defaults = Defaults();
  const DWORD before = bits(defaults);
  for (int row : {kRows[0], kRows[1], kPlainRow}) ASSERT_EQ(before & (1u << row), 0u) << "function " << row << " on";
  const std::vector<BYTE> given = service(defaults, [&](HWND dialog, HWND list) {
    for (int row : kRows) {
      toggleRow(dialog, list, row);
      EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), row);
    }
    for (int row : kRows) EXPECT_TRUE(ticked(list, row)) << "row " << row << " shows no check mark";
    EXPECT_FALSE(ticked(list, 0)) << "a row not clicked shows a check mark";
  }, IDOK);
  const DWORD after = bits(given);
  for (int row : kRows) EXPECT_NE(after & (1u << row), 0u) << "function " << row << " lost over OK";
  EXPECT_EQ(after & ~((1u << kRows[0]) | (1u << kRows[1])), before) << "other functions changed";
  // Opened again from them, the list shows both, and the space bar on a
  // ticked row turns it off again.
  const std::vector<BYTE> again = service(given, [&](HWND dialog, HWND list) {
    for (int row : kRows) EXPECT_TRUE(ticked(list, row)) << "row " << row << " lost its check mark";
    toggleRow(dialog, list, kRows[0]);
    EXPECT_FALSE(ticked(list, kRows[0])) << "the space bar left the row ticked";
  }, IDOK);
  EXPECT_EQ(bits(again), after & ~(1u << kRows[0]));
}

// The finishing page's default button puts the page's finishing settings
// back, and nothing else: a change made on another tab stays.
TEST_F(SheetKeepTest, TheFinishingDefaultButtonResetsOnlyTheFinishingPage) {
  constexpr WORD kFinishPage = 1004, kDuplex = 2301, kBinding = 2302, kDefaults = 2107;
  constexpr WORD kPaperPage = 1002, kCopies = 2018;
  Open(1, [&](HWND sheet) {
    HWND paper = SelectPageTab(ui_, sheet, kPaperPage);
    ASSERT_NE(paper, nullptr);
    ASSERT_TRUE(ui_.Type(paper, kCopies, u"3"));
    HWND finish = SelectPageTab(ui_, sheet, kFinishPage);
    ASSERT_NE(finish, nullptr);
    HWND duplex = ui_.Find(finish, kDuplex), binding = ui_.Find(finish, kBinding);
    ASSERT_TRUE(duplex != nullptr && binding != nullptr);
    const std::string bindingWas = Shown(binding, kCtlClassCombo);
    ASSERT_TRUE(ui_.Click(finish, kDuplex));
    ASSERT_TRUE(Change(finish, {0, kFinishPage, kBinding, kCtlClassCombo, 0, 0}, binding));
    ASSERT_EQ(Shown(duplex, kCtlClassCheck), "checked");
    ASSERT_NE(Shown(binding, kCtlClassCombo), bindingWas);
    ASSERT_TRUE(ui_.Click(finish, kDefaults));
    EXPECT_EQ(Shown(duplex, kCtlClassCheck), "unchecked") << "duplex not put back";
    EXPECT_EQ(Shown(binding, kCtlClassCombo), bindingWas) << "binding not put back";
    paper = SelectPageTab(ui_, sheet, kPaperPage);
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(Shown(ui_.Find(paper, kCopies), kCtlClassNumber), "3") << "the copies were reset too";
    ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
  });
}

}  // namespace
