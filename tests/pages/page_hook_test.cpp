// The fixed-id set-up of the page framework on the built-in model: controls
// that share one setting, items that alias another's value, the refresh
// groups of items and controls, the preset-number map, the framework's
// own page hook, the preset refresh, the tray labels and the hit test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "pages/page_fixture.h"
#include "pages/page_hook.h"
#include "pages/pages.h"
#include "plat/ui_harness.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_strings.h"
#include "settings/ui_services.h"
#include "storage/user_lists.h"
#include "ui/res_fixture.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/gdi.h"
#include "win/prsht.h"

namespace {

class PageHookTest : public PageTest {
 protected:
  PageHookTest() : PageTest(u"Page Hook Printer") {}
  // A page as the property sheet makes one, shown.
  ControlRecord* Control(WORD pageId, WORD controlId) {
    return CtxFindControlById(ctx_, CtxFindPageById(ctx_, pageId), controlId);
  }
};

TEST_F(PageHookTest, ThePresetCombosOfEveryPageShowAndChangeThePresetNumber) {
  ASSERT_EQ(PageBindControls(ctx_), 1);
  const ControlRecord* paper = Control(1002, 2036);
  ASSERT_NE(paper, nullptr);
  ASSERT_NE(paper->item, nullptr);
  ASSERT_EQ(paper->item->id, ItemId::zdmPresetNo);
  // The others carry no setting of their own: they take the paper page's.
  const struct {
    WORD page, control;
  } combos[] = {{1003, 2078}, {1004, 2095}, {1005, 2109}};
  for (const auto& c : combos) {
    SCOPED_TRACE(c.page);
    ControlRecord* combo = Control(c.page, c.control);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->featureKey, paper->featureKey);
    ASSERT_NE(combo->item, nullptr);
    EXPECT_EQ(combo->item->id, ItemId::zdmPresetNo);
    EXPECT_EQ(combo->uiRecord, paper->uiRecord);
    EXPECT_TRUE(combo->flags & kCtlFlagNoListReinit);
    // A change through one combo is what every other shows.
    ItemSetControlShown(ctx_, combo, 121);
    EXPECT_EQ(ItemGetControlShown(ctx_, paper), 121);
    EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmPresetNo), 2);
  }
}

TEST_F(PageHookTest, ThePresetNumberSpeaksInShownIds118To134) {
  ASSERT_EQ(PageBindControls(ctx_), 1);
  ItemRecord* preset = ItemFindById(ctx_, ItemId::zdmPresetNo);
  const struct {
    LONG stored, shown;
  } rows[] = {{-1, 118}, {0, 119}, {7, 126}, {15, 134}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.stored);
    EXPECT_EQ(ItemStoredToShown(ctx_, preset, r.stored), r.shown);
    EXPECT_EQ(ItemShownToStored(ctx_, preset, r.shown), r.stored);
  }
}

TEST_F(PageHookTest, AliasedItemsReadAndWriteOneValueBothWays) {
  ASSERT_EQ(PageBindControls(ctx_), 1);
  const struct {
    WORD alias, of;
  } pairs[] = {
      {ItemId::wdmNUPType, ItemId::zdmNUPType},
      {ItemId::wdmDuplexType, ItemId::zdmDuplexType},
      {ItemId::wdmPunchType, ItemId::zdmPunchType},
      {ItemId::wdmStapleType, ItemId::zdmStapleType},
      {ItemId::wdmFoldType, ItemId::zdmFoldType},
      {ItemId::wdmCopyProtectTileMask, ItemId::zdmCopyProtectTileMask},
      {ItemId::wdmPaperFreeSizeOrient2, ItemId::zdmPaperFreeSizeOrient},
      {ItemId::wdmPaperFreeSizeOrient3, ItemId::zdmPaperFreeSizeOrient},
      {ItemId::wdmPrintFreeSizeOrient2, ItemId::zdmPrintFreeSizeOrient},
      {ItemId::wdmPrintFreeSizeOrient3, ItemId::zdmPrintFreeSizeOrient},
      {ItemId::wdmFreeSizeOrient2, ItemId::wdmFreeSizeOrient},
      {ItemId::wdmFreeSizeOrient3, ItemId::wdmFreeSizeOrient},
  };
  auto marked = [this](WORD id) { return (ItemFindById(ctx_, id)->state & kItemChangeMarkMask) != 0; };
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.alias);
    ItemSetById(ctx_, p.alias, 1);
    EXPECT_EQ(ItemGetById(ctx_, p.of), 1);
    ItemSetById(ctx_, p.of, 0);
    EXPECT_EQ(ItemGetById(ctx_, p.alias), 0);
    // A write through either name marks changed every item of that value
    // (so the controls of each show it), and no item of another value.
    for (WORD writer : {p.alias, p.of}) {
      for (const auto& q : pairs) {
        for (WORD id : {q.alias, q.of}) ItemFindById(ctx_, id)->state &= static_cast<WORD>(~kItemChangeMarkMask);
      }
      ItemSetById(ctx_, writer, 1);
      for (const auto& q : pairs) {
        SCOPED_TRACE(q.alias);
        EXPECT_EQ(marked(q.alias), q.of == p.of);
        EXPECT_EQ(marked(q.of), q.of == p.of);
      }
    }
  }
}

TEST_F(PageHookTest, ItemsRaiseTheRefreshGroupsOfTheirControls) {
  ASSERT_EQ(PageBindControls(ctx_), 1);
  const struct {
    WORD item;
    DWORD flags;
  } rows[] = {
      {ItemId::dmPaperSize, 0x01030000},        {ItemId::zdmPrnMethod, 0x01030000},
      {ItemId::zdmTray1Paper, 0x01030000},      {ItemId::zdmTray32PaperExt3, 0x01030000},
      {ItemId::zdmOutputOptionTypeHDD, 0x01130000}, {ItemId::zdmShiftMarginX, kItemRtLengthInDots},
      {ItemId::zdmCreepMarginOutside, kItemRtLengthInDots}, {ItemId::zdmPresetNo, 0},
      {ItemId::zdmTray1Media, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.item);
    EXPECT_EQ(ItemFindById(ctx_, r.item)->runtimeFlags, r.flags);
  }
  // A write raises the groups, and the controls of those groups refill.
  CtxSetRefreshFlags(ctx_, 0);
  ItemSetById(ctx_, ItemId::dmPaperSize, ItemGetById(ctx_, ItemId::dmPaperSize));
  EXPECT_EQ(CtxGetRefreshFlags(ctx_) & kItemRtRefreshMask, 0x01030000u);
  // The output paper size (2053) is no control the id rows name: it takes
  // no group flag, and refills through the fixed paper-control group.
  EXPECT_EQ(Control(1002, 2053)->flags, 0u);
  // The finishing page's staple and punch positions are the controls the
  // id rows name: they refill with the paper and the source groups.
  EXPECT_EQ(Control(1004, 2100)->flags, 0x00010000u);
  EXPECT_EQ(Control(1004, 2102)->flags, 0x00020000u);
  EXPECT_TRUE(Control(1038, 2263)->flags & kCtlFlagNoArrowStep);
  // The network key, the job type's owner and document name keep their
  // spaces (the user ID does not).
  EXPECT_EQ(Control(4019, 2988)->flags & 0x00800000u, 0x00800000u);
  EXPECT_EQ(Control(1019, 2423)->flags & 0x00800000u, 0x00800000u);
  EXPECT_EQ(Control(1019, 2532)->flags & 0x00800000u, 0x00800000u);
  EXPECT_EQ(Control(1019, 2241)->flags & 0x00800000u, 0u);
  // A control no rule names keeps what its page gave it.
  EXPECT_EQ(Control(1005, 2402)->flags, kCtlFlagDots);
}

TEST_F(PageHookTest, ThePresetRefreshFallsBackToTheFirstPresetPastTheStoredOnes) {
  ASSERT_EQ(PageBindControls(ctx_), 1);
  const LONG presets = PresetGetCount(ctx_);
  ControlRecord* list = Control(1001, 2001);
  ASSERT_NE(list, nullptr);
  const struct {
    LONG shown, after;
  } rows[] = {{119 + presets, 119}, {131 + presets, 119}, {118, 118}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.shown);
    ItemSetControlShown(ctx_, list, r.shown);
    PageRefreshPresetControls(ctx_);
    EXPECT_EQ(ItemGetControlShown(ctx_, list), r.after);
  }
  if (presets > 0) {
    ItemSetControlShown(ctx_, list, 119 + presets - 1);
    PageRefreshPresetControls(ctx_);
    EXPECT_EQ(ItemGetControlShown(ctx_, list), 119 + presets - 1) << "a stored preset stays";
  }
}

TEST_F(PageHookTest, TheFrameworksHookNeverAnswersSoEveryModuleSeesTheMessage) {
  const WORD pages[] = {1001, 1002, 1003, 1004, 1005, 1006, 1011};
  const UINT messages[] = {WM_INITDIALOG, WM_PAINT, WM_ERASEBKGND, WM_COMMAND, WM_NOTIFY, kPageMsgFitLayout};
  for (WORD id : pages) {
    SCOPED_TRACE(id);
    ASSERT_NE(Open(id), nullptr);
    PageRecord* page = CtxFindPageById(ctx_, id);
    for (UINT m : messages) {
      EXPECT_EQ(PageBuiltinHook(ctx_, page, nullptr, m, 0, 0), 0) << m;
      EXPECT_EQ(PageBuiltinHook(ctx_, page, &page->controls[0], m, 0, 0), 0) << m;
    }
  }
  EXPECT_EQ(PageBuiltinHook(ctx_, nullptr, nullptr, WM_INITDIALOG, 0, 0), 0);
}

TEST_F(PageHookTest, TheControlUnderAPointIsTheLastShownOneHoldingIt) {
  ASSERT_NE(Open(1002), nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1002);
  ControlRecord* paper = Control(1002, 2017);
  RECT r{};
  ASSERT_TRUE(GetWindowRect(paper->window, &r));
  EXPECT_EQ(PageFindControlAt(page, r.left, r.top), paper) << "left and top belong to it";
  EXPECT_NE(PageFindControlAt(page, r.right, r.top), paper) << "the right edge does not";
  EXPECT_NE(PageFindControlAt(page, r.left, r.bottom), paper) << "nor the bottom one";
  const WORD saved = paper->state;
  paper->state = static_cast<WORD>(saved | 1);
  EXPECT_NE(PageFindControlAt(page, r.left, r.top), paper) << "a hidden control is not found";
  paper->state = saved;
  EXPECT_EQ(PageFindControlAt(page, -5000, -5000), nullptr);
  EXPECT_EQ(PageFindControlAt(nullptr, r.left, r.top), nullptr);
}

TEST_F(PageHookTest, TrayLabelsKnowTheirTraysAndPaintOnlyThemselves) {
  const struct {
    WORD control;
    int tray;
  } rows[] = {{2410, 0}, {2411, 28}, {2539, 25}, {2770, 4}, {2809, 29}, {2811, 29}, {2017, -1}, {0, -1}};
  for (const auto& r : rows) EXPECT_EQ(PageTrayIndexOf(r.control), r.tray) << r.control;

  ASSERT_NE(Open(1002), nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1002);
  // The model's pages have no tray label: a page's background and a control
  // that is none are left alone.
  EXPECT_EQ(PagePaintTrayLabels(ctx_, page, nullptr, WM_ERASEBKGND), 0);
  EXPECT_EQ(PagePaintTrayLabels(ctx_, page, Control(1002, 2017), WM_PAINT), 0);
  // A label the model has no control for, made on the paper page, to see
  // the painter's answers: erasing posts the paint, painting answers 1,
  // anything else is not the painter's.
  HWND label = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 0, 0, 120, 16, page->window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(2809)), nullptr, nullptr);
  ASSERT_NE(label, nullptr);
  ControlRecord tray{};
  tray.controlId = 2809;
  tray.window = label;
  EXPECT_EQ(PagePaintTrayLabels(ctx_, page, &tray, WM_ERASEBKGND), 1);
  EXPECT_EQ(PagePaintTrayLabels(ctx_, page, &tray, WM_PAINT), 1);
  EXPECT_EQ(PagePaintTrayLabels(ctx_, page, &tray, WM_COMMAND), 0);
  tray.state = 1;
  EXPECT_EQ(PagePaintTrayLabels(ctx_, page, &tray, WM_PAINT), 0) << "a hidden label is not painted";
  for (int mode : {kTrayLabelFull, kTrayLabelNoMedia, kTrayLabelNameOnly}) {
    EXPECT_EQ(PagePaintTrayLabel(ctx_, page, &tray, WM_PAINT, 3, mode), 1) << mode;
  }
  EXPECT_EQ(PagePaintTrayLabel(ctx_, page, &tray, WM_PAINT, 30, kTrayLabelFull), 0) << "no such tray";
  ui_.Pump();
  DestroyWindow(label);
}

// A tray label on the initial-settings page shows the label's own text as
// the tray's name, drawn from the left edge over the face colour, in the
// menu text colour or, disabled, the grey text colour; with tray index 29
// nothing follows the name and its separator.
TEST_F(PageHookTest, ATrayLabelDrawsItsNameAtTheLeftInTheColourOfItsState) {
  ASSERT_NE(Open(1010), nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1010);
  ASSERT_NE(page->window, nullptr);
  HWND label = CreateWindowExW(0, u"STATIC", u"Tray 1", WS_CHILD | WS_VISIBLE, 0, 0, 160, 16, page->window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(2809)), nullptr, nullptr);
  ASSERT_NE(label, nullptr);
  // The model's pages have no tray label: a record made for this window.
  ControlRecord tray{};
  tray.controlId = 2809;
  tray.window = label;
  // The name is followed by the separator (string 854).
  WCHAR separator[64] = {};
  ResLoadString(ctx_, 854, separator, 64, 0);
  const std::u16string named = std::u16string(u"Tray 1") + separator;
  HDC probe = GetDC(label);
  SIZE name{};
  GetTextExtentPoint32W(probe, named.c_str(), static_cast<int>(named.size()), &name);
  ReleaseDC(label, probe);
  ASSERT_GT(name.cx, 0);
  const struct {
    BOOL enabled;
    int colour;
  } cases[] = {{TRUE, COLOR_MENUTEXT}, {FALSE, COLOR_GRAYTEXT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.enabled);
    EnableWindow(label, c.enabled);
    ASSERT_EQ(PagePaintTrayLabels(ctx_, page, &tray, WM_PAINT), 1);
    HDC dc = GetDC(label);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF ink = GetSysColor(c.colour);
    int inked = 0, darkest = 255 * 3, past = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 160; ++x) {
        const COLORREF p = GetPixel(dc, x, y);
        if (p == face) continue;
        if (x > name.cx + 1) ++past;
        if (x <= name.cx + 1) ++inked;
        darkest = std::min(darkest, GetRValue(p) + GetGValue(p) + GetBValue(p));
      }
    }
    ReleaseDC(label, dc);
    EXPECT_GT(inked, 10) << "the name is drawn";
    EXPECT_EQ(past, 0) << "nothing after the name: no paper, icon or media";
    EXPECT_EQ(darkest, GetRValue(ink) + GetGValue(ink) + GetBValue(ink)) << "the text colour";
  }
  DestroyWindow(label);
}

}  // namespace
