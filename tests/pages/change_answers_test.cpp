// What a user's change on a page of the built-in model tells the others,
// and what a list's own checks ask before a change: a change an alert
// refuses is undone and announced (the modules hear the recalculation, the
// page hears the refusal naming the control), a kept one is announced by
// neither; a combo whose caution switch is on asks before it takes a
// cautioned value; a combo of a 16-bit item finds a negative value; an
// owner-drawn combo follows its item only once the item was written.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "pages/controls/control_classes.h"
#include "pages/page_fixture.h"
#include "pages/pages.h"
#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "rules/rule_eval.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/winspool.h"

namespace {

constexpr LONG kEnvelope10 = 20;
constexpr LONG kPaperA4 = 9;
constexpr LONG kBypassTray = 4;
constexpr LONG kPortrait = 2026;
constexpr LONG kLandscape = 2027;
constexpr WORD kPaperPage = 1002;
constexpr WORD kFinishingPage = 1004;
constexpr WORD kPaperCombo = 2017;
constexpr WORD kSourceCombo = 2007;
constexpr WORD kDuplexCheck = 2301;

// What the first module hears, in front of its own handlers: the
// recalculation event and the page's refusal message.
struct Heard {
  int recalculated = 0;
  std::vector<std::pair<WPARAM, LPARAM>> refused;
  std::vector<std::array<LONG, 4>> previews;  // size, value and row of each stamp preview asked for
};
Heard g_heard;
ModEventFn g_nextEvent = nullptr;
ModPageHookFn g_nextHook = nullptr;

LONG HearEvent(DriverContext* ctx, LONG event, void* args, void* priv) {
  if (event == kModEvRecalculate) ++g_heard.recalculated;
  if (event == kModEvDrawValueImage && args != nullptr) {
    const auto* image = static_cast<const ModEvDrawValueImageArgs*>(args);
    g_heard.previews.push_back({image->x, image->y, image->valueId, image->index});
  }
  return g_nextEvent ? g_nextEvent(ctx, event, args, priv) : 0;
}

LONG HearPage(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
              LPARAM lParam, void* priv) {
  // The page's own offer (no control): each control is offered it as well.
  if (message == kPageMsgChangeRefused && control == nullptr) g_heard.refused.emplace_back(wParam, lParam);
  return g_nextHook ? g_nextHook(ctx, page, control, message, wParam, lParam, priv) : 0;
}

class ChangeAnswersTest : public PageTest {
 protected:
  ChangeAnswersTest() : PageTest(u"Change Answers Printer") {}
  void SetUp() override {
    PageTest::SetUp();
    ModuleList* modules = ctx_->work->modules;
    ASSERT_TRUE(modules != nullptr && modules->count > 0);
    g_nextEvent = modules->modules[0].fnEvent;
    g_nextHook = modules->modules[0].fnPageHook;
    modules->modules[0].fnEvent = HearEvent;
    modules->modules[0].fnPageHook = HearPage;
    g_heard = {};
  }
  void TearDown() override {
    if (ctx_ && ctx_->work && ctx_->work->modules) {
      ctx_->work->modules->modules[0].fnEvent = g_nextEvent;
      ctx_->work->modules->modules[0].fnPageHook = g_nextHook;
    }
    g_heard = {};
    PageTest::TearDown();
  }
  static LRESULT RowOf(HWND w, LONG value) {
    const LRESULT n = SendMessageW(w, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i)
      if (SendMessageW(w, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == value) return i;
    return -1;
  }
  static LONG Selected(HWND w) {
    const LRESULT at = SendMessageW(w, CB_GETCURSEL, 0, 0);
    return at < 0 ? -1 : static_cast<LONG>(SendMessageW(w, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  }
};

// A refused change (the box's answer undoes it) broadcasts the
// recalculation event once and sends the page the refusal with the
// control's id and the alert's message; a kept change sends neither.
TEST_F(ChangeAnswersTest, ARefusedChangeIsAnnouncedToTheModulesAndThePage) {
  struct Case {
    const char* name;
    LONG paper;   // set first, without alerts
    LONG source;  // set first, without alerts (0: none)
    WORD pageId;
    WORD controlId;
    LONG value;
    int answer;
    bool refused;
  };
  const Case cases[] = {
      {"duplex on an envelope, OK", kEnvelope10, 0, kFinishingPage, kDuplexCheck, 1, IDOK, false},
      {"duplex on an envelope, Cancel", kEnvelope10, 0, kFinishingPage, kDuplexCheck, 1, IDCANCEL, true},
      {"landscape envelope: a warning refuses", kEnvelope10, 0, kPaperPage, static_cast<WORD>(kLandscape),
       kLandscape, IDOK, true},
      {"landscape from the bypass tray: information keeps", kPaperA4, kBypassTray, kPaperPage,
       static_cast<WORD>(kLandscape), kLandscape, IDOK, false},
  };
  ASSERT_NE(Open(kPaperPage), nullptr);
  ASSERT_NE(Open(kFinishingPage), nullptr);
  PageRecord* basic = CtxFindPageById(ctx_, kPaperPage);
  ControlRecord* paper = CtxFindControlById(ctx_, basic, kPaperCombo);
  ControlRecord* source = CtxFindControlById(ctx_, basic, kSourceCombo);
  ControlRecord* portrait = CtxFindControlById(ctx_, basic, static_cast<WORD>(kPortrait));
  ASSERT_TRUE(paper != nullptr && source != nullptr && portrait != nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemSetById(ctx_, ItemId::zdmFuncSelectDuplex, 0);
    ASSERT_EQ(PageApplyControlValue(ctx_, basic, paper, kPaperA4), 0);
    ASSERT_EQ(PageApplyControlValue(ctx_, basic, portrait, kPortrait), 0);
    ASSERT_EQ(PageApplyControlValue(ctx_, basic, paper, c.paper), 0);
    if (c.source) {
      ASSERT_EQ(PageApplyControlValue(ctx_, basic, source, c.source), 0);
    }
    PageRecord* page = CtxFindPageById(ctx_, c.pageId);
    ControlRecord* control = CtxFindControlById(ctx_, page, c.controlId);
    ASSERT_NE(control, nullptr);
    g_heard = {};
    const UINT before = PlatUserMessageBoxCount();
    PlatUserExpectMessageBox(nullptr, c.answer);
    EXPECT_EQ(PageApplyControlValue(ctx_, page, control, c.value), c.refused ? 1 : 0);
    ASSERT_EQ(PlatUserMessageBoxCount(), before + 1) << "the alert asked";
    EXPECT_EQ(g_heard.recalculated, c.refused ? 1 : 0);
    ASSERT_EQ(g_heard.refused.size(), c.refused ? 1u : 0u);
    if (c.refused) {
      EXPECT_EQ(g_heard.refused[0].first, c.controlId) << "the refusal names the control";
      EXPECT_NE(g_heard.refused[0].second, 0) << "and the alert's message";
    }
  }
}

// A combo pick of a value the rules caution: with the control's caution
// switch on and an information text, a box tells why, the value stays and
// the combo shows the old value again; with the switch off, or without the
// text, the pick is taken like any other. The model's controls carry
// neither a caution switch nor an information text, so the combo found is
// given both here; the cautioned value is the model's own.
TEST_F(ChangeAnswersTest, ACautionedChoiceAsksOnlyWhereTheSwitchIsOn) {
  struct CautionBlock {
    WORD kind;
    WORD unused;
    DWORD cautionSwitch;
    DWORD cautionPicture;
  };
  // The first combo of the document sheet's pages that offers a value the
  // rules caution under the current settings.
  PageRecord* page = nullptr;
  ControlRecord* combo = nullptr;
  LONG cautioned = 0;
  for (WORD id : {WORD{1002}, WORD{1003}, WORD{1004}, WORD{1005}}) {
    ASSERT_NE(Open(id), nullptr);
    PageRecord* p = CtxFindPageById(ctx_, id);
    for (int i = 0; combo == nullptr && i < p->controlCount; ++i) {
      ControlRecord& c = p->controls[i];
      if (c.classId != kCtlClassCombo || c.uiRecord == 0 || c.window == nullptr || c.item == nullptr) continue;
      const LONG now = ItemGetControlShown(ctx_, &c);
      const LRESULT rows = SendMessageW(c.window, CB_GETCOUNT, 0, 0);
      for (LRESULT r = 0; r < rows; ++r) {
        const LONG v = static_cast<LONG>(SendMessageW(c.window, CB_GETITEMDATA, static_cast<WPARAM>(r), 0));
        if (v == now || RuleIsValueCautioned(c.uiRecord, static_cast<WORD>(v), ctx_) == 0) continue;
        if (RuleGetAlertMessage(c.uiRecord, ctx_) >= 1) continue;
        page = p;
        combo = &c;
        cautioned = v;
        break;
      }
    }
    if (combo != nullptr) break;
  }
  ASSERT_NE(combo, nullptr) << "the model cautions some value of a combo";
  ctx_->pageId = page->pageId;
  const ControlRecord saved = *combo;
  const LONG old = ItemGetControlShown(ctx_, combo);
  static constexpr WORD kSomeText = 29;  // a text the language library has
  struct Case {
    const char* name;
    DWORD cautionSwitch;
    WORD infoText;
    bool asks;
  };
  const Case cases[] = {
      {"switch on, with a text", 1, kSomeText, true},
      {"switch off", 0, kSomeText, false},
      {"switch on, no text", 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CautionBlock block{4, 0, c.cautionSwitch, 0};
    combo->subRecord = reinterpret_cast<const ControlSubRecord*>(&block);
    combo->infoStringId = c.infoText;
    ItemSetControlShown(ctx_, combo, old);
    CtlShowValue(ctx_, page, combo);
    ASSERT_EQ(RuleIsValueCautioned(combo->uiRecord, static_cast<WORD>(cautioned), ctx_), 1);
    const LRESULT row = RowOf(combo->window, cautioned);
    ASSERT_GE(row, 0);
    SendMessageW(combo->window, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    const UINT before = PlatUserMessageBoxCount();
    if (c.asks) PlatUserExpectMessageBox(nullptr, IDOK);
    EXPECT_EQ(CtlNotify(ctx_, page, combo, MAKEWPARAM(combo->controlId, CBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(combo->window)),
              1);
    ASSERT_EQ(PlatUserMessageBoxCount(), before + (c.asks ? 1u : 0u));
    if (c.asks) {
      PlatMessageBoxRecord box{};
      ASSERT_TRUE(PlatUserMessageBoxAt(before, &box));
      EXPECT_EQ(std::u16string(box.caption), u"Information");
      EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONINFORMATION));
      EXPECT_NE(box.text[0], 0);
    }
    const LONG after = c.asks ? old : cautioned;
    EXPECT_EQ(ItemGetControlShown(ctx_, combo), after);
    EXPECT_EQ(Selected(combo->window), after) << "the combo shows the value kept";
  }
  *combo = saved;
  ItemSetControlShown(ctx_, combo, old);
}

// A combo of a 16-bit item compares the low 16 bits of its rows' data, so
// a negative value finds the row made of its value id; a value without a
// row leaves the combo without a selection. The model's combos hold no
// negative value, so a combo bound to a signed 16-bit item of the model
// (the horizontal margin shift, which has no value map) is made on the paper page.
TEST_F(ChangeAnswersTest, ASixteenBitComboFindsANegativeValue) {
  ASSERT_NE(Open(kPaperPage), nullptr);
  PageRecord* page = CtxFindPageById(ctx_, kPaperPage);
  ControlRecord combo = *CtxFindControlById(ctx_, page, kPaperCombo);
  combo.controlId = 2998;
  combo.item = ItemFindById(ctx_, ItemId::zdmShiftMarginX);
  ASSERT_NE(combo.item, nullptr);
  combo.window = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 100, 120,
                                 page->window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(combo.controlId)),
                                 nullptr, nullptr);
  ASSERT_NE(combo.window, nullptr);
  for (LONG data : {3L, 0xFFFFL, 7L}) {
    const LRESULT at = SendMessageW(combo.window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Row"));
    SendMessageW(combo.window, CB_SETITEMDATA, static_cast<WPARAM>(at), data);
  }
  struct Case {
    const char* name;
    DWORD stored;
    LRESULT row;
  } cases[] = {
      {"a positive value", 3, 0},
      {"minus one finds 0xFFFF", static_cast<DWORD>(-1), 1},
      {"another positive value", 7, 2},
      {"no row for it", 5, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemSetById(ctx_, ItemId::zdmShiftMarginX, c.stored);
    CtlComboShowValue(ctx_, page, &combo);
    EXPECT_EQ(SendMessageW(combo.window, CB_GETCURSEL, 0, 0), c.row);
  }
  DestroyWindow(combo.window);
}

// A plain combo shows its item's value at every refresh; the owner-drawn
// combo re-selects only when its item was written since the last refresh,
// so a row the user is on stays until then. The model has no owner-drawn
// combo, so the paper combo's record is copied as one.
TEST_F(ChangeAnswersTest, AnOwnerDrawnComboFollowsOnlyAWrittenItem) {
  ASSERT_NE(Open(kPaperPage), nullptr);
  PageRecord* page = CtxFindPageById(ctx_, kPaperPage);
  ControlRecord* paper = CtxFindControlById(ctx_, page, kPaperCombo);
  ASSERT_NE(paper, nullptr);
  ASSERT_EQ(PageApplyControlValue(ctx_, page, paper, kPaperA4), 0);
  const LRESULT a4 = RowOf(paper->window, kPaperA4);
  const LRESULT envelope = RowOf(paper->window, kEnvelope10);
  ASSERT_GE(a4, 0);
  ASSERT_GE(envelope, 0);
  struct Case {
    WORD classId;
    LONG unwritten;  // shown after a refresh with the item unwritten
  } cases[] = {{kCtlClassCombo, kPaperA4}, {48, kEnvelope10}};
  constexpr LONG kPaperLetter = 1;
  ASSERT_GE(RowOf(paper->window, kPaperLetter), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.classId);
    ControlRecord combo = *paper;
    combo.classId = c.classId;
    ItemSetControlShown(ctx_, &combo, kPaperA4);
    PageClearItemChanges(ctx_);
    SendMessageW(paper->window, CB_SETCURSEL, static_cast<WPARAM>(envelope), 0);
    CtlShowValue(ctx_, page, &combo);
    EXPECT_EQ(Selected(paper->window), c.unwritten);
    ItemSetControlShown(ctx_, &combo, kPaperLetter);  // written: marked as changed
    CtlShowValue(ctx_, page, &combo);
    EXPECT_EQ(Selected(paper->window), kPaperLetter);
  }
}

// A picture that is a page preview asks the modules for the stamp drawn over
// it, in a box of the preview's shape: 50 x 69 for a portrait page, 68 x 50
// for a landscape one, once per paint, at row -1. The paper page's
// orientation preview draws the portrait and landscape previews.
TEST_F(ChangeAnswersTest, APagePreviewAsksForTheStampInABoxOfItsShape) {
  ASSERT_NE(Open(kPaperPage), nullptr);
  PageRecord* page = CtxFindPageById(ctx_, kPaperPage);
  ControlRecord* preview = CtxFindControlById(ctx_, page, 2116);
  ASSERT_NE(preview, nullptr);
  struct Case {
    const char* name;
    DWORD orientation;
    std::array<LONG, 4> asked;
  } cases[] = {
      {"portrait", DMORIENT_PORTRAIT, {50, 69, 6004, -1}},
      {"landscape", DMORIENT_LANDSCAPE, {68, 50, 6003, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemSetById(ctx_, ItemId::dmOrientation, c.orientation);
    g_heard.previews.clear();
    CtlPaintPictureValues(ctx_, page, preview, nullptr, nullptr);
    ASSERT_EQ(g_heard.previews.size(), 1u);
    EXPECT_EQ(g_heard.previews[0], c.asked);
  }
}

}  // namespace
