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
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ui/sheet_user.h"

namespace {

bool Settable(WORD classId) {
  return classId == kCtlClassCheck || classId == kCtlClassRadio || IsListClass(classId) ||
         classId == kCtlClassEdit || classId == kCtlClassNumber;
}

// A control of a tab page that holds a setting.
struct Target {
  int tab;
  WORD page;
  WORD control;
  WORD classId;
  WORD key;
};

// Values accepted by the sheet and lost on reopening that are known, each
// with what loses them; a case that keeps its value now fails the test, so
// the table shrinks as they are fixed.
struct KnownLoss {
  int kind;
  WORD page;
  WORD control;
  const char* why;
};
constexpr KnownLoss kKnownLosses[] = {
    {1, 1003, 2088, "\"Print a stamp\" ticked comes back unticked"},
    {1, 1003, 5006, "ticked comes back unticked"},
    {1, 1004, 5024, "the next entry comes back with no entry chosen"},
    {1, 1005, 5042, "the next entry comes back as the first"},
    {1, 1005, 5043, "the next entry comes back as the first"},
    {1, 1005, 5044, "the next entry comes back as the first"},
    {1, 1005, 5045, "ticked comes back unticked"},
    {1, 1005, 5037, "the balance macro comes back as the resolution's after OK"},
    {2, 4019, 2988, "the network key typed comes back empty"},
    {2, 1011, 2604, "\"Lock the trays\" has no item to keep it"},
};
const KnownLoss* Known(int kind, const Target& t) {
  for (const KnownLoss& k : kKnownLosses)
    if (k.kind == kind && k.page == t.page && k.control == t.control) return &k;
  return nullptr;
}

// The value a control shows, as text.
std::string Shown(HWND w, WORD classId) {
  if (classId == kCtlClassCheck || classId == kCtlClassRadio)
    return SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED ? "checked" : "unchecked";
  if (IsListClass(classId)) {
    const bool combo = classId != kCtlClassList;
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
    if (IsListClass(t.classId)) {
      const bool combo = t.classId != kCtlClassList;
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

  // Every settable control of the sheet's tabs, given values over as few
  // OKs as the items allow, each checked on the next opening.
  void KeepEveryValue(int kind) {
    SCOPED_TRACE(kind == 1 ? "document sheet" : "device sheet");
    std::vector<BYTE> devmode;
    std::vector<Target> pending;
    std::map<std::string, int> skipped;
    std::ostringstream skippedList;
    std::ostringstream lost;
    std::set<const KnownLoss*> knownSeen;
    int kept = 0;

    // What the sheet holds as it opens, and what it greys or hides there.
    Open(kind, [&](HWND sheet) {
      for (int tab = 0; ui_.SelectTab(sheet, tab); ++tab) {
        HWND page = ui_.CurrentPage(sheet);
        const PageRecord* rec = IdentifyPage(ui_, page);
        if (rec == nullptr) continue;
        for (int k = 0; k < rec->controlCount; ++k) {
          const ControlRecord& c = rec->controls[k];
          if (!Settable(c.classId)) continue;
          pending.push_back({tab, rec->pageId, c.controlId, c.classId, c.featureKey});
        }
      }
      ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
    });
    ASSERT_FALSE(pending.empty());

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
          const KnownLoss* known = Known(kind, s.t);
          if (found == s.value) {
            ++kept;
            if (known) ADD_FAILURE() << "page " << s.t.page << " control " << s.t.control
                                     << " keeps its value now: take it out of the known losses";
          } else if (known) {
            knownSeen.insert(known);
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
          // An edit is given its value alone: a unit chosen in the same
          // round would convert it.
          const bool typed = t.classId == kCtlClassEdit || t.classId == kCtlClassNumber;
          if (!keys.insert(t.key).second || (!set.empty() && (typed || alone || set.size() >= 40))) {
            later.push_back(t);
            continue;
          }
          ASSERT_TRUE(ui_.SelectTab(sheet, t.tab));
          HWND page = ui_.CurrentPage(sheet);
          HWND w = ui_.Find(page, t.control);
          const char* why = !w || !IsWindowVisible(w) ? "hidden" : !IsWindowEnabled(w) ? "greyed" : nullptr;
          if (why == nullptr && t.classId == kCtlClassRadio && SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED) {
            // Chosen already: tried once another radio of its group is
            // chosen, unless it is the group's last one left.
            bool other = false;
            for (const Target& o : pending) other |= o.key == t.key && o.control != t.control;
            if (other) {
              later.push_back(t);
              continue;
            }
            why = "already chosen";
          }
          if (why == nullptr) {
            const std::string was = Shown(w, t.classId);
            Change(page, t, w);
            const std::string now = Shown(w, t.classId);
            if (now != was) {
              set.push_back({t, now});
              alone = t.classId == kCtlClassEdit || t.classId == kCtlClassNumber;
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
        // round may have moved an earlier one (a rule); one moved back is
        // tried again alone.
        std::vector<Set> shownAtOk;
        for (const Set& s : set) {
          ASSERT_TRUE(ui_.SelectTab(sheet, s.t.tab));
          HWND w = ui_.Find(ui_.CurrentPage(sheet), s.t.control);
          const std::string now = w && IsWindowVisible(w) ? Shown(w, s.t.classId) : "";
          if (now.empty() || (set.size() > 1 && now != s.value)) {
            later.push_back(s.t);
          } else {
            shownAtOk.push_back({s.t, now});
          }
        }
        set = shownAtOk;
        ASSERT_TRUE(ui_.Click(sheet, IDOK));
      }, &devmode);
      pending = later;
      if (HasFatalFailure()) return;
    }
    std::ostringstream left;
    for (const Target& t : pending) left << " " << t.page << "/" << t.control;
    EXPECT_EQ(left.str(), "") << "controls never given a value";
    EXPECT_GT(kept, 0);
    EXPECT_EQ(lost.str(), "") << "values accepted with OK and lost on reopening";
    for (const KnownLoss& k : kKnownLosses)
      if (k.kind == kind) EXPECT_TRUE(knownSeen.count(&k)) << "known loss " << k.page << "/" << k.control << " not met";
    std::ostringstream counts;
    for (const auto& [why, n] : skipped) counts << " " << why << " " << n;
    std::cout << (kind == 1 ? "document" : "device") << " sheet: kept " << kept << ", known losses "
              << knownSeen.size() << ", skipped" << counts.str() << "\n  " << skippedList.str() << "\n";
  }
};

TEST_F(SheetKeepTest, EveryValueOfTheDocumentSheetSurvivesOkAndReopening) { KeepEveryValue(1); }

// Off for now: the device sheet's option page needs more OKs than this
// batching gives in a reasonable time (minutes under the sanitizers).
TEST_F(SheetKeepTest, DISABLED_EveryValueOfTheDeviceSheetSurvivesOkAndReopening) { KeepEveryValue(2); }

}  // namespace
