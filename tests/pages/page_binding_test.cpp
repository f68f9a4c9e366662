// Binding the context's copy of the page table, for what the built-in
// model's pages do not show by themselves: a scroll bar beside a numeric
// edit shows the edit's setting, and a page that names one control id twice
// answers with the first. The model has neither a spin bar nor a repeated
// id, so each case changes the context's own copy of its page table (a copy
// made per context: the static table and other contexts keep theirs) before
// the binding runs.
#include <gtest/gtest.h>

#include <vector>

#include "pages/pages.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "ui/res_fixture.h"

namespace {

constexpr WORD kLayoutPage = 1003;
constexpr WORD kWidthEdit = 2205;   // numeric edit of the horizontal scale
constexpr WORD kHeightEdit = 2206;  // numeric edit of the vertical scale
constexpr WORD kPaperPage = 1002;
constexpr WORD kPaperSize = 2017;

class PageBindingTest : public ResourcePrinterTest {
 protected:
  PageBindingTest() : ResourcePrinterTest(u"Page Binding Printer") {}
  ControlRecord* Control(WORD page, WORD id) { return CtxFindControlById(ctx_, CtxFindPageById(ctx_, page), id); }
};

// A scroll bar has no setting of its own: bound, it takes the rule node of
// the control it is linked to, or none when that control is not on its page.
TEST_F(PageBindingTest, AScrollBarTakesTheRuleNodeOfItsLinkedControl) {
  struct Case {
    const char* what;
    WORD linked;        // the bar's linked control
    bool takesLinked;   // the bar's rule node is the linked control's
  } cases[] = {
      {"linked to the width edit", kWidthEdit, true},
      {"linked to a control of another page", kPaperSize, false},
      {"linked to no control", 0, false},
  };
  PageRecord* layout = CtxFindPageById(ctx_, kLayoutPage);
  ASSERT_NE(layout, nullptr);
  ASSERT_GE(layout->controlCount, static_cast<int>(std::size(cases)) + 2);
  // The bars are the page's last controls made over into scroll bars: their
  // own settings must not be what they bind.
  std::vector<ControlRecord*> bars;
  for (size_t i = 0; i < std::size(cases); ++i) {
    ControlRecord* bar = &layout->controls[layout->controlCount - 1 - static_cast<int>(i)];
    ASSERT_NE(bar->controlId, kWidthEdit);
    bar->classId = kCtlClassSpin;
    bar->featureKey = 0;
    bar->linkedControl = cases[i].linked;
    bars.push_back(bar);
  }
  ASSERT_EQ(PageBindControls(ctx_), 1);
  const DWORD widthNode = Control(kLayoutPage, kWidthEdit)->uiRecord;
  ASSERT_NE(widthNode, 0u);
  ASSERT_NE(widthNode, Control(kLayoutPage, kHeightEdit)->uiRecord) << "the two scales have their own nodes";
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(bars[i]->uiRecord, cases[i].takesLinked ? widthNode : 0u);
    EXPECT_EQ(bars[i]->item, nullptr) << "a bar without a feature binds no item";
  }
}

// Two records of one page with the same control id: every look-up by id (and
// so the binding of a bar linked to it) finds the first, on its page or
// across the sheet.
TEST_F(PageBindingTest, TheFirstOfTwoControlsWithOneIdWins) {
  // Two combos only the paper page has (the preset page shows its paper
  // size and source too).
  constexpr WORD kPaperType = 2064;
  constexpr WORD kOutputTray = 2066;
  PageRecord* paper = CtxFindPageById(ctx_, kPaperPage);
  ASSERT_NE(paper, nullptr);
  ControlRecord* size = Control(kPaperPage, kPaperType);
  ControlRecord* source = Control(kPaperPage, kOutputTray);
  ASSERT_NE(size, nullptr);
  ASSERT_NE(source, nullptr);
  ASSERT_LT(size, source) << "paper type comes before the output tray on the page";
  source->controlId = kPaperType;  // the later record now repeats the id
  ASSERT_EQ(PageBindControls(ctx_), 1);
  struct Case {
    const char* what;
    PageRecord* page;
  } cases[] = {{"on its page", paper}, {"across the sheet", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ControlRecord* found = CtxFindControlById(ctx_, c.page, kPaperType);
    EXPECT_EQ(found, size);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->item, ItemFindByKey(ctx_, size->featureKey));
  }
  // Both keep the binding of their own setting.
  EXPECT_NE(size->uiRecord, source->uiRecord);
  EXPECT_NE(source->item, nullptr);
}

}  // namespace

namespace {

// The hidden-function gesture's hot spots (the version texts of the two
// version dialogs) are hot spots except while the sheet edits the printer's
// defaults. A context that one sheet bound is bound again by the next sheet
// that takes it from the cache, which may be of the other mode: the hot
// spots follow the sheet, not the first binding.
TEST_F(PageBindingTest, TheGesturesHotSpotsFollowEachSheetThatBindsTheContext) {
  constexpr WORD kHotSpots[][2] = {{1025, 2361}, {4027, 3085}};
  struct Case {
    const char* what;
    LONG firstSheet;   // zdmPropertyType of the sheet that bound the context first
    LONG secondSheet;  // ... and of the next sheet on the same context
  } cases[] = {
      {"printer defaults, then a document", 1, 0},
      {"a document, then printer defaults", 0, 1},
      {"a document twice", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DriverContext* ctx = zematest::NewContext(0, printer_, printer_);
    ASSERT_NE(ctx, nullptr);
    for (LONG type : {c.firstSheet, c.secondSheet}) {
      ItemSetById(ctx, ItemId::zdmPropertyType, type);
      PageBindControls(ctx);
      for (const auto& spot : kHotSpots) {
        ControlRecord* control = CtxFindControlById(ctx, CtxFindPageById(ctx, spot[0]), spot[1]);
        ASSERT_NE(control, nullptr) << spot[0] << "/" << spot[1];
        EXPECT_EQ((control->flags & kCtlFlagHiddenGesture) != 0, type == 0) << spot[0] << "/" << spot[1];
      }
    }
    zematest::DestroyContext(ctx);
  }
}

}  // namespace
