// The labels of the built-in model's sheets as a user meets them, in each
// language of the language libraries: both sheets walked with every dialog
// their buttons open, and every visible label of each page measured after
// the page's layout step, which may place the page's windows otherwise
// than its template does.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "plat/ui_harness.h"
#include "settings/page_records.h"
#include "support/label_fit.h"
#include "ui/sheet_user.h"
#include "ui/sheet_walk.h"
#include "win/dialogs.h"

namespace {

struct Language {
  const char* code;
  const char16_t* helpFile;  // the driver's help file, which names the language
  const char16_t* mergeLabel;  // the margins page's label of the merge file
};

void PrintTo(const Language& l, std::ostream* os) { *os << l.code; }

class SheetLabelsTest : public SheetUserTest, public ::testing::WithParamInterface<Language> {
 protected:
  SheetLabelsTest() : SheetUserTest(u"Label Printer") {}
  void SetUp() override {
    SheetUserTest::SetUp();
    SpeakLanguageOf(GetParam().helpFile);
  }
};

TEST_P(SheetLabelsTest, EveryVisibleLabelOfBothSheetsFitsItsWindow) {
  constexpr WORD kMarginsPage = 1005;
  SheetWalk walk(ui_, "");
  zematest::LabelFit fit;
  bool spoken = false;  // the sheet speaks the printer's language
  walk.onVisit = [&](HWND dialog, const PageRecord* page) {
    zematest::MeasureLabels(dialog, std::to_string(page->pageId), true, &fit);
    if (page->pageId != kMarginsPage) return;
    for (HWND w = GetWindow(dialog, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
      WCHAR text[64] = {};
      GetWindowTextW(w, text, 64);
      spoken = spoken || std::u16string(text) == GetParam().mergeLabel;
    }
  };
  for (int kind : {1, 2}) {
    Open(kind, [&](HWND sheet) {
      walk.Sheet(sheet);
      ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
    });
  }
  EXPECT_TRUE(spoken) << "the sheets do not speak " << GetParam().code;
  EXPECT_GT(fit.labels, 100);
  EXPECT_EQ(fit.Cut(), "") << "labels cut to their first line";
}

INSTANTIATE_TEST_SUITE_P(Languages, SheetLabelsTest,
                         ::testing::Values(Language{"us", u"libzemaui.hlp", u"Merge file:"},
                                           Language{"gm", u"libzema_GM.hlp", u"Zusammenführungsdatei:"},
                                           Language{"jp", u"libzema_JP.hlp", u"合成ファイル:"}),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.code); });

}  // namespace
