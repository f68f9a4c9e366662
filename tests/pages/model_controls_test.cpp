// What the built-in model's page source gives its controls beyond a
// feature and a class, reached as a user reaches it on the real pages:
// tips, the information button of a greyed control, a change action with
// the resolution page a choice opens, auto-repeat push buttons, and the
// layout rows of a picture's values.
#include <gtest/gtest.h>

#include <string>

#include "pages/controls/control_classes.h"
#include "pages/page_fixture.h"
#include "pages/pages.h"
#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_strings.h"
#include "ui/pictures.h"
#include "ui/res_fixture.h"
#include "win/controls.h"
#include "win/winspool.h"
#include "win/dialogs.h"
#include "win/resources.h"

namespace {

constexpr WORD kPagePaper = 1002, kPageLayout = 1003, kPageFinishing = 1004;
constexpr WORD kPageCustomSize = 1017;
constexpr WORD kScaleType = 2204, kScaleWidth = 2205, kScaleHeight = 2206, kLarger = 2209, kSmaller = 2210;
constexpr LONG kScaleNone = 3066, kScalePercent = 3068;

class ModelControlsTest : public PageTest {
 protected:
  ModelControlsTest() : PageTest(u"Model Controls Printer") {}
  ControlRecord* Control(WORD pageId, WORD controlId) {
    return CtxFindControlById(ctx_, CtxFindPageById(ctx_, pageId), controlId);
  }
  // The information button the refresh placed beside a control: the
  // window after it that carries its record.
  static bool HasInfoButton(const ControlRecord* c) {
    HWND next = GetWindow(c->window, GW_HWNDNEXT);
    return next != nullptr && GetWindowLongPtrW(next, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(c);
  }
  std::u16string Text(WORD id) {
    WCHAR text[kScratchChars] = {};
    ResLoadString(ctx_, id, text, kScratchChars, 1);
    return text;
  }
};

// Check boxes and buttons of the main pages carry tips of their own (a
// combo's tip is its selected entry), and a tip shown for one reads its
// string.
TEST_F(ModelControlsTest, ControlsShowTheirOwnTips) {
  struct Case {
    WORD page, control;
  } cases[] = {{kPageLayout, 2201},     {kPageLayout, kLarger},  {kPageLayout, kSmaller},
               {kPageFinishing, 2301},  {kPageFinishing, 2303}, {kPageFinishing, 2305}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    ControlRecord* control = Control(c.page, c.control);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->tipStringId, 0) << "the page source gives it a tip";
    EXPECT_FALSE(Text(control->tipStringId).empty()) << "its text is in the language library";
  }
  HWND page = Open(kPageLayout);
  ASSERT_NE(page, nullptr);
  ControlRecord* nup = Control(kPageLayout, 2201);
  ASSERT_NE(nup->window, nullptr);
  PageShowTip(ctx_, nup, page, 4, 4, -1);
  HWND tip = CtxWork(ctx_)->pageTips.tipWindow;
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(CtxWork(ctx_)->pageTips.controlId, 2201);
  WCHAR shown[kScratchChars] = {};
  GetWindowTextW(tip, shown, kScratchChars);
  EXPECT_EQ(std::u16string(shown), Text(nup->tipStringId));
  PageHideTip(ctx_, page);
  DestroyWindow(page);
}

// The scale edits are the user's own only while scaling is by percent:
// otherwise they are greyed with an information button that says how to
// make them typeable.
TEST_F(ModelControlsTest, TheScaleEditsAreGreyedWithTheirReasonWhileScalingIsNotByPercent) {
  ItemSetShownById(ctx_, ItemId::zdmScaleType, kScaleNone);
  HWND page = Open(kPageLayout);
  ASSERT_NE(page, nullptr);
  PageRecord* layout = CtxFindPageById(ctx_, kPageLayout);
  for (WORD id : {kScaleWidth, kScaleHeight}) {
    ControlRecord* c = Control(kPageLayout, id);
    ASSERT_NE(c->window, nullptr);
    EXPECT_NE(c->infoStringId, 0);
    EXPECT_FALSE(Text(c->infoStringId).empty());
  }
  struct Case {
    LONG scaleType;
    bool greyed;
  } cases[] = {{kScaleNone, true}, {kScalePercent, false}, {kScaleNone, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scaleType);
    PageSelectComboByData(ctx_, layout, kScaleType, c.scaleType);
    ui_.Pump();
    ASSERT_EQ(ItemGetShownById(ctx_, ItemId::zdmScaleType), c.scaleType);
    PageRefresh(ctx_, layout, 1);
    for (WORD id : {kScaleWidth, kScaleHeight}) {
      ControlRecord* edit = Control(kPageLayout, id);
      EXPECT_EQ(IsWindowEnabled(edit->window) == FALSE, c.greyed) << id;
      EXPECT_EQ(HasInfoButton(edit), c.greyed) << id << ": the information button follows the grey";
    }
  }
  DestroyWindow(page);
}

// Choosing an output paper runs its combo's change action, which derives
// the output paper's size in dots; choosing the custom document size opens
// its resolution page as a dialog of its own over the page.
TEST_F(ModelControlsTest, AnOutputPaperChoiceDerivesThePaperAndTheCustomSizeOpensItsPage) {
  HWND page = Open(kPagePaper);
  ASSERT_NE(page, nullptr);
  PageRecord* paper = CtxFindPageById(ctx_, kPagePaper);
  EXPECT_EQ(Control(kPagePaper, 2053)->changeAction, 1);
  ItemSetById(ctx_, ItemId::zdmDstPaperWidthDot, 0);
  PageSelectComboByData(ctx_, paper, 2053, 8);  // A3
  ui_.Pump();
  ASSERT_EQ(ItemGetShownById(ctx_, ItemId::zdmOutPaperSize), 8);
  // A3 is 297 mm across, A4 210 mm, in the dots of the resolution.
  const DWORD a3 = ItemGetById(ctx_, ItemId::zdmDstPaperWidthDot);
  ASSERT_GT(a3, 0u) << "the change action derived the paper";
  PageSelectComboByData(ctx_, paper, 2053, 9);
  ui_.Pump();
  const DWORD a4 = ItemGetById(ctx_, ItemId::zdmDstPaperWidthDot);
  EXPECT_NEAR(static_cast<double>(a3) / a4, 297.0 / 210.0, 0.01);

  WORD opened = 0;
  LONG style = 0;
  ui_.OnModal([&](HWND dialog) {
    if (const PageRecord* p = CtxFindPageByHwnd(ctx_, dialog)) opened = p->pageId;
    style = GetWindowLongW(dialog, GWL_STYLE);
    SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  PageSelectComboByData(ctx_, paper, 2017, 256);  // custom size
  ui_.Pump();
  EXPECT_EQ(opened, kPageCustomSize);
  EXPECT_TRUE(style & WS_POPUP) << "a dialog of its own";
  EXPECT_FALSE(style & WS_CHILD);
  EXPECT_EQ(ui_.PendingModalScripts(), 0u);
  DestroyWindow(page);
}

// The layout page's two push buttons step both scales by ten, once per
// press and again while held, within the scale's range.
TEST_F(ModelControlsTest, TheScaleButtonsStepBothScales) {
  ItemSetShownById(ctx_, ItemId::zdmScaleType, kScalePercent);
  ItemSetShownById(ctx_, ItemId::zdmScaleH, 100);
  ItemSetShownById(ctx_, ItemId::zdmScaleV, 100);
  HWND page = Open(kPageLayout);
  ASSERT_NE(page, nullptr);
  struct Case {
    WORD button;
    LONG width, height;
  } cases[] = {{kLarger, 110, 110}, {kLarger, 120, 120}, {kSmaller, 110, 110}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    ControlRecord* button = Control(kPageLayout, c.button);
    ASSERT_NE(button->window, nullptr);
    PostMessageW(button->window, WM_KEYDOWN, VK_SPACE, 0);
    PostMessageW(button->window, WM_KEYUP, VK_SPACE, 0);
    ASSERT_TRUE(ui_.Pump());
    EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdmScaleH), c.width);
    EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdmScaleV), c.height);
  }
  DestroyWindow(page);
}

// The scale buttons are greyed with the edits they step, and each at the
// limit it steps towards: held down, Larger goes up to the scale's maximum
// and is greyed there while Smaller stays usable, and the other way round.
TEST_F(ModelControlsTest, TheScaleButtonsAreGreyedWithTheirEditsAndAtTheirLimits) {
  ItemSetShownById(ctx_, ItemId::zdmScaleType, kScaleNone);
  HWND page = Open(kPageLayout);
  ASSERT_NE(page, nullptr);
  PageRecord* layout = CtxFindPageById(ctx_, kPageLayout);
  HWND larger = Control(kPageLayout, kLarger)->window;
  HWND smaller = Control(kPageLayout, kSmaller)->window;
  ASSERT_NE(larger, nullptr);
  ASSERT_NE(smaller, nullptr);
  EXPECT_FALSE(IsWindowEnabled(larger)) << "the scales are not by percent";
  EXPECT_FALSE(IsWindowEnabled(smaller));
  PageSelectComboByData(ctx_, layout, kScaleType, kScalePercent);
  ui_.Pump();
  PageRefresh(ctx_, layout, 1);
  EXPECT_TRUE(IsWindowEnabled(larger));
  EXPECT_TRUE(IsWindowEnabled(smaller));
  struct Case {
    HWND pressed, other;
  } cases[] = {{larger, smaller}, {smaller, larger}};
  for (const Case& c : cases) {
    LONG last = -1;
    for (int i = 0; i < 100 && IsWindowEnabled(c.pressed); ++i) {
      last = ItemGetShownById(ctx_, ItemId::zdmScaleH);
      PostMessageW(c.pressed, WM_KEYDOWN, VK_SPACE, 0);
      PostMessageW(c.pressed, WM_KEYUP, VK_SPACE, 0);
      ASSERT_TRUE(ui_.Pump());
      PageRefresh(ctx_, layout, 0);
    }
    EXPECT_FALSE(IsWindowEnabled(c.pressed)) << "greyed at its limit";
    EXPECT_TRUE(IsWindowEnabled(c.other));
    EXPECT_NE(ItemGetShownById(ctx_, ItemId::zdmScaleH), last) << "the last press still moved the scale";
  }
  DestroyWindow(page);
}

// The N-up preview's pictures have layout rows: the pointer over the sheet
// a picture shows is over a hot spot, beyond the row it is not.
TEST_F(ModelControlsTest, TheNupPreviewIsAHotSpotOverItsPicturesRow) {
  ItemSetById(ctx_, ItemId::zdmFuncSelectNup, 0);
  for (DWORD id : {6530u, 6531u}) EXPECT_NE(ResFindPictureLayout(ctx_, id), nullptr) << id;
  HWND page = Open(kPageLayout);
  ASSERT_NE(page, nullptr);
  ControlRecord* preview = Control(kPageLayout, 2208);
  ASSERT_NE(preview->window, nullptr);
  const PageTipState& tips = CtxWork(ctx_)->pageTips;
  struct Case {
    int x, y;
    bool hot;
  } cases[] = {{30, 30, true}, {49, 59, true}, {55, 30, false}, {30, 62, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    SetCursor(nullptr);
    CtxWork(ctx_)->pageTips.savedCursor = nullptr;
    RECT r{};
    GetWindowRect(preview->window, &r);
    SetCursorPos(r.left + c.x, r.top + c.y);
    SendMessageW(preview->window, WM_NCHITTEST, 0, MAKELPARAM(r.left + c.x, r.top + c.y));
    EXPECT_EQ(GetCursor() == static_cast<HCURSOR>(tips.handCursor), c.hot);
  }
  PageHideTip(ctx_, page);
  DestroyWindow(page);
}

}  // namespace

namespace {

// On the main pages with nothing installed, the rules hide some controls
// (the staple and punch positions, the preset combos' alternatives); each
// label is shown exactly while the control it names is.
TEST_F(ModelControlsTest, ALabelIsShownExactlyWithTheControlItNames) {
  int hiddenLabels = 0, shownLabels = 0;
  for (WORD id : {kPagePaper, kPageLayout, kPageFinishing, WORD{1005}}) {
    SCOPED_TRACE(id);
    HWND page = Open(id);
    ASSERT_NE(page, nullptr);
    PageRecord* record = CtxFindPageById(ctx_, id);
    PageRefresh(ctx_, record, 1);
    for (int i = 0; i < record->controlCount; ++i) {
      const ControlRecord& c = record->controls[i];
      if (c.window == nullptr) continue;
      HWND label = GetWindow(c.window, GW_HWNDPREV);
      if (label == nullptr || static_cast<WORD>(GetDlgCtrlID(label)) != 0xFFFF ||
          GetWindowLongPtrW(label, GWLP_USERDATA) != 0)
        continue;
      EXPECT_EQ(IsWindowVisible(label) != FALSE, IsWindowVisible(c.window) != FALSE) << c.controlId;
      ++(IsWindowVisible(label) ? shownLabels : hiddenLabels);
    }
    DestroyWindow(page);
  }
  EXPECT_GT(hiddenLabels, 0) << "the rules hide some labelled control";
  EXPECT_GT(shownLabels, 10);
}

}  // namespace

namespace {

// With a finisher and a punch unit installed, on A4 from the first tray,
// the finishing page's staple and punch boxes show, and switching each on
// keeps it on: no rule of the data file undoes it.
TEST_F(ModelControlsTest, StapleAndPunchStayOnWithTheirUnitsInstalled) {
  ItemSetById(ctx_, ItemId::zdmOutputOptionTypeFinKD, 1);
  ItemSetById(ctx_, ItemId::zdmOutputOptionTypePunch, 1);
  ItemSetById(ctx_, ItemId::dmPaperSize, DMPAPER_A4);
  ItemSetShownById(ctx_, ItemId::dmDefaultSource, 17001);  // the first tray
  ItemSetById(ctx_, ItemId::zdmFuncSelectStaple, 0);
  ItemSetById(ctx_, ItemId::zdmFuncSelectPunch, 0);
  HWND page = Open(kPageFinishing);
  ASSERT_NE(page, nullptr);
  PageRecord* finishing = CtxFindPageById(ctx_, kPageFinishing);
  PageRefresh(ctx_, finishing, 1);
  struct Case {
    const char* name;
    WORD check, position;
    WORD item;
  } cases[] = {{"staple", 2303, 2100, ItemId::zdmFuncSelectStaple}, {"punch", 2305, 2102, ItemId::zdmFuncSelectPunch}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControlRecord* check = Control(kPageFinishing, c.check);
    ASSERT_NE(check->window, nullptr);
    EXPECT_TRUE(IsWindowVisible(check->window));
    EXPECT_TRUE(IsWindowEnabled(check->window));
    SendMessageW(check->window, BM_CLICK, 0, 0);
    ui_.Pump();
    EXPECT_EQ(ItemGetById(ctx_, c.item), 1u) << "switched on and kept";
    PageRefresh(ctx_, finishing, 1);
    EXPECT_EQ(SendMessageW(check->window, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(IsWindowVisible(Control(kPageFinishing, c.position)->window)) << "its position is offered";
  }
  DestroyWindow(page);
}

}  // namespace

namespace {

// Every numeric edit of the model takes the digits its data-file block
// gives, and that count holds the widest value of its range (a length's in
// millimetres and in inches), so that the limit never has to be widened.
TEST_F(ModelControlsTest, EveryNumericEditsDigitsHoldItsRange) {
  ASSERT_GE(PageBindControls(ctx_), 0);
  int edits = 0;
  for (int p = 0; p < ctx_->pages->count; ++p) {
    PageRecord& page = ctx_->pages->pages[p];
    for (int i = 0; i < page.controlCount; ++i) {
      ControlRecord* c = &page.controls[i];
      CtlNumberOption opt{};
      if (c->classId != kCtlClassNumber || !CtlGetNumberOption(ctx_, c, &opt)) continue;
      ++edits;
      SCOPED_TRACE(testing::Message() << "page " << page.pageId << " control " << c->controlId);
      for (DWORD unit : {0u, 1u}) {
        ItemSetById(ctx_, ItemId::zdmDspUnit, unit);  // 0 millimetres, 1 inches
        const bool mm = unit == 0;
        const bool length = (c->flags & kCtlFlagDots) != 0;
        const LONG scale = length ? (mm ? 10 : 100) : opt.scale;
        for (LONG v : {opt.minimum, opt.maximum}) {
          WCHAR text[32] = {};
          const int n = CtlFormatNumber(ctx_, length ? CtlDotsToDisplay(ctx_, v) : v, scale, text, 32);
          EXPECT_GE(opt.digits, n) << "holds " << v << (length ? (mm ? " in mm" : " in inches") : "");
        }
      }
    }
  }
  EXPECT_GT(edits, 20);
  // On its page the limit is the digit count, and no more.
  HWND page = Open(kPageLayout);
  ASSERT_NE(page, nullptr);
  ControlRecord* width = Control(kPageLayout, kScaleWidth);
  CtlNumberOption opt{};
  ASSERT_TRUE(CtlGetNumberOption(ctx_, width, &opt));
  EXPECT_EQ(opt.digits, 3);
  EXPECT_EQ(SendMessageW(width->window, EM_GETLIMITTEXT, 0, 0), 3);
  DestroyWindow(page);
}

}  // namespace

namespace {

// A length shows its unit after the number, the unit of the display-unit
// setting, a space apart from the number, and typing keeps the unit from
// eating into the digits.
TEST_F(ModelControlsTest, ALengthShowsTheUnitOfTheUnitSetting) {
  HWND page = Open(1005);
  ASSERT_NE(page, nullptr);
  PageRecord* margins = CtxFindPageById(ctx_, 1005);
  ControlRecord* shift = Control(1005, 2402);
  ASSERT_NE(shift->window, nullptr);
  struct Case {
    DWORD unit;
    const char16_t* text;
  } cases[] = {{0, u" mm"}, {1, u" in"}};  // a space apart from the number
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    ItemSetById(ctx_, ItemId::zdmDspUnit, c.unit);
    CtlShowValue(ctx_, margins, shift);
    WCHAR text[64] = {};
    GetWindowTextW(shift->window, text, 64);
    const std::u16string shown(text);
    const std::u16string unit(c.text);
    ASSERT_GT(shown.size(), unit.size());
    EXPECT_EQ(shown.substr(shown.size() - unit.size()), unit);
    EXPECT_TRUE(shown[0] >= u'0' && shown[0] <= u'9') << "the number comes first";
  }
  DestroyWindow(page);
}

}  // namespace
