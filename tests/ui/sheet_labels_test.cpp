// The labels of the built-in model's sheets as a user meets them, in each
// language of the language libraries: both sheets walked with every dialog
// their buttons open, on every path that shows the controls of the page
// table (ui/sheet_walk.h), and every visible label of each page measured as it
// stands after the page's layout step (which may place the page's windows
// otherwise than its template does) and after each thing the user does on
// the page (which may show other controls and their labels, and the
// information buttons of the controls the rules grey). The texts of the
// buttons, check boxes and radio buttons, and the column titles of the
// list views, are measured the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "plat/ui_harness.h"
#include "settings/page_records.h"
#include "support/label_fit.h"
#include "support/test_root.h"
#include "ui/sheet_user.h"
#include "ui/sheet_walk.h"
#include "win/dialogs.h"
#include "win/prsht.h"

namespace {

struct Language {
  const char* code;
  const char16_t* helpFile;  // the driver's help file, which names the language
  const char16_t* mergeLabel;  // the margins page's label of the merge file
};

void PrintTo(const Language& l, std::ostream* os) { *os << l.code; }

class SheetLabelsTest : public SheetWalkPaths, public ::testing::WithParamInterface<Language> {
 protected:
  SheetLabelsTest() : SheetWalkPaths(u"Label Printer") {}
  void SetUp() override {
    SheetWalkPaths::SetUp();
    SpeakLanguageOf(GetParam().helpFile);
  }
};

TEST_P(SheetLabelsTest, EveryVisibleLabelOfBothSheetsFitsItsWindow) {
  constexpr WORD kMarginsPage = 1005;
  // Every page and dialog is drawn as the language shows it, for a person
  // to read (the test root is kept with ZEMA_KEEP_ROOT=1).
  const std::string dir = zematest::Root() + "/labels-" + GetParam().code;
  std::filesystem::create_directories(dir);
  SheetWalk walk(ui_, dir);
  zematest::LabelFit fit;
  zematest::LabelFit buttons;
  zematest::LabelFit titles;
  bool spoken = false;  // the sheet speaks the printer's language
  walk.onShown = [&](HWND dialog, const PageRecord* page) {
    const std::string where = std::to_string(page->pageId);
    zematest::MeasureLabels(dialog, where, true, &fit);
    zematest::MeasureButtons(dialog, where, &buttons);
    zematest::MeasureColumnTitles(dialog, where, &titles);
    // A tab's page: the sheet's own buttons too (the store button of a
    // preset sheet takes the OK's place with the page's text).
    HWND frame = GetParent(dialog);
    if (frame != nullptr && GetDlgItem(frame, IDC_PS_TABCONTROL) != nullptr)
      zematest::MeasureButtons(frame, where + " sheet", &buttons);
    // A control that the rules may grey or lock has its information button
    // shown left of it while they do, 20 pixels square, level with its top
    // (its bottom when it is no taller): its label, the label before it,
    // ends before the button, whether the button stands now or not.
    for (int k = 0; k < page->controlCount; ++k) {
      const ControlRecord& c = page->controls[k];
      HWND control = ui_.Find(dialog, c.controlId);
      if ((c.infoStringId == 0 && c.lockInfoStringId == 0) || control == nullptr || !IsWindowVisible(control)) continue;
      HWND label = GetWindow(control, GW_HWNDPREV);
      if (label == nullptr || !zematest::IsLabel(label) || !IsWindowVisible(label)) continue;
      RECT l{}, r{};
      GetWindowRect(label, &l);
      GetWindowRect(control, &r);
      const LONG top = r.bottom - r.top <= 20 ? r.bottom - 20 : r.top;
      if (top >= l.bottom || top + 20 <= l.top) continue;
      zematest::MeasureLabel(label, r.left - 20 - l.left, where,
                             " (up to the information button of " + std::to_string(c.controlId) + ")", &fit);
    }
    if (page->pageId != kMarginsPage) return;
    for (HWND w = GetWindow(dialog, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
      WCHAR text[64] = {};
      GetWindowTextW(w, text, 64);
      spoken = spoken || std::u16string(text) == GetParam().mergeLabel;
    }
  };
  WalkEveryPath(walk);
  EXPECT_TRUE(spoken) << "the sheets do not speak " << GetParam().code;
  EXPECT_GT(fit.labels, 100);
  EXPECT_EQ(fit.Cut(), "") << "labels cut to their first line";
  EXPECT_GT(buttons.labels, 100);
  EXPECT_EQ(buttons.Cut(), "") << "button texts wider than their buttons";
  // The installed options' tray list, and the lists of the dialogs.
  EXPECT_GT(titles.labels, 3);
  EXPECT_EQ(titles.Cut(), "") << "column titles wider than their columns";
}

INSTANTIATE_TEST_SUITE_P(Languages, SheetLabelsTest,
                         ::testing::Values(Language{"us", u"libzemaui.hlp", u"Merge file:"},
                                           Language{"gm", u"libzema_GM.hlp", u"Zusammenführungsdatei:"},
                                           Language{"jp", u"libzema_JP.hlp", u"合成ファイル:"}),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.code); });

}  // namespace
