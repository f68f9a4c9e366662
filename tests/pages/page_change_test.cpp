// A user's change on a page of the built-in model: the data file's alerts
// ask, the answer keeps or undoes the change, and the refresh shows what the
// rules allow afterwards.
#include <gtest/gtest.h>

#include "pages/page_fixture.h"
#include "pages/pages.h"
#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "rules/control_rules.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_strings.h"
#include "ui/res_fixture.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/prsht.h"
#include "win/winspool.h"

namespace {

class PageChangeTest : public PageTest {
 protected:
  PageChangeTest() : PageTest(u"Page Change Printer") {}
};

// Shown ids of the built-in model: Envelope #10 (no duplex on it), the
// bypass tray, portrait and landscape.
constexpr LONG kEnvelope10 = 20;
constexpr LONG kPaperA4 = 9;
constexpr LONG kBypassTray = 4;
constexpr LONG kPortrait = 2026;
constexpr LONG kLandscape = 2027;

// The decision table of an alert's answer: the box's buttons and icon come
// from the data file's alert rows; OK of an OK/Cancel box and an
// information box with OK only keep the change, anything else undoes it,
// and the alert's own action for the answer runs either way.
TEST_F(PageChangeTest, AnAlertAnswerKeepsOrUndoesTheChange) {
  struct Case {
    const char* name;
    LONG source;        // tray set first (no alert)
    LONG paper;         // paper set first (no alert)
    WORD pageId;
    WORD controlId;
    LONG value;
    int answer;
    UINT boxType;       // buttons | icon of the box shown
    int refused;
    WORD checkItem;     // the changed control's item afterwards
    DWORD checkValue;
    DWORD paperAfter;   // the alert's action may reset the paper
  };
  const Case cases[] = {
      // Duplex on an envelope: OK keeps the change, and the alert's action
      // for OK turns duplex off again as the paper needs.
      {"duplex on envelope, OK", 0, kEnvelope10, 1004, 2301, 1, IDOK, MB_OKCANCEL | MB_ICONEXCLAMATION, 0,
       ItemId::zdmFuncSelectDuplex, 0, static_cast<DWORD>(kEnvelope10)},
      // Cancel undoes it; the action for Cancel puts the paper back.
      {"duplex on envelope, Cancel", 0, kEnvelope10, 1004, 2301, 1, IDCANCEL, MB_OKCANCEL | MB_ICONEXCLAMATION, 1,
       ItemId::zdmFuncSelectDuplex, 0, static_cast<DWORD>(kPaperA4)},
      // A warning with OK only refuses: the orientation stays portrait.
      {"landscape envelope, warning", 0, kEnvelope10, 1002, static_cast<WORD>(kLandscape), kLandscape, IDOK,
       MB_OK | MB_ICONEXCLAMATION, 1, ItemId::dmOrientation, DMORIENT_PORTRAIT, static_cast<DWORD>(kEnvelope10)},
      // An information box with OK only accepts: landscape stays.
      {"landscape bypass, information", kBypassTray, 0, 1002, static_cast<WORD>(kLandscape), kLandscape, IDOK,
       MB_OK | MB_ICONINFORMATION, 0, ItemId::dmOrientation, DMORIENT_LANDSCAPE, static_cast<DWORD>(kPaperA4)},
  };
  HWND paperPage = Open(1002);
  ASSERT_NE(paperPage, nullptr);
  PageRecord* basic = CtxFindPageById(ctx_, 1002);
  ControlRecord* paper = CtxFindControlById(ctx_, basic, 2017);
  ControlRecord* source = CtxFindControlById(ctx_, basic, 2007);
  ControlRecord* portrait = CtxFindControlById(ctx_, basic, static_cast<WORD>(kPortrait));
  ASSERT_NE(paper, nullptr);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(portrait, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Back to a plain start: A4 from the first tray, portrait, no duplex.
    ItemSetById(ctx_, ItemId::zdmFuncSelectDuplex, 0);
    ASSERT_EQ(PageApplyControlValue(ctx_, basic, paper, kPaperA4), 0);
    ASSERT_EQ(PageApplyControlValue(ctx_, basic, portrait, kPortrait), 0);
    if (c.paper) {
      ASSERT_EQ(PageApplyControlValue(ctx_, basic, paper, c.paper), 0);
    }
    if (c.source) {
      ASSERT_EQ(PageApplyControlValue(ctx_, basic, source, c.source), 0);
    }
    PageRecord* page = CtxFindPageById(ctx_, c.pageId);
    ControlRecord* control = CtxFindControlById(ctx_, page, c.controlId);
    ASSERT_NE(control, nullptr);
    const UINT before = PlatUserMessageBoxCount();
    PlatUserExpectMessageBox(nullptr, c.answer);
    EXPECT_EQ(PageApplyControlValue(ctx_, page, control, c.value), c.refused);
    ASSERT_EQ(PlatUserMessageBoxCount(), before + 1);
    PlatMessageBoxRecord box{};
    ASSERT_TRUE(PlatUserMessageBoxAt(before, &box));
    EXPECT_TRUE(box.expected);
    EXPECT_EQ(box.type, c.boxType);
    EXPECT_NE(box.text[0], 0) << "the message's text is shown";
    EXPECT_EQ(ItemGetById(ctx_, c.checkItem), c.checkValue);
    EXPECT_EQ(ItemGetControlShown(ctx_, paper), static_cast<LONG>(c.paperAfter));
  }
}

// A change no alert objects to asks nothing and keeps the value; a refresh
// afterwards hides the control whose feature the rules switch off (duplex
// on an envelope) and shows it again when the paper allows it.
TEST_F(PageChangeTest, RefreshHidesWhatTheRulesSwitchOff) {
  HWND basicWindow = Open(1002);
  HWND finishWindow = Open(1004);
  ASSERT_NE(basicWindow, nullptr);
  ASSERT_NE(finishWindow, nullptr);
  PageRecord* basic = CtxFindPageById(ctx_, 1002);
  PageRecord* finish = CtxFindPageById(ctx_, 1004);
  ControlRecord* paper = CtxFindControlById(ctx_, basic, 2017);
  ControlRecord* duplex = CtxFindControlById(ctx_, finish, 2301);
  ASSERT_TRUE(IsWindowVisible(duplex->window));
  for (const LONG value : {kEnvelope10, kPaperA4}) {
    const UINT before = PlatUserMessageBoxCount();
    EXPECT_EQ(PageApplyControlValue(ctx_, basic, paper, value), 0);
    EXPECT_EQ(PlatUserMessageBoxCount(), before);
    EXPECT_EQ(ItemGetControlShown(ctx_, paper), value);
    PageRefresh(ctx_, finish, 0);
    const bool envelope = value == kEnvelope10;
    EXPECT_EQ(IsWindowVisible(duplex->window) != FALSE, !envelope);
    EXPECT_EQ(duplex->state & kControlHiddenMask, envelope ? 1 : 0);
    EXPECT_EQ((duplex->state & kControlGreyedMask) >> kControlGreyedShift, envelope ? 1 : 0);
    EXPECT_EQ(PageAnyItemChanged(ctx_), 0) << "the refresh consumes the change marks";
  }
}

// A change of an ordinary setting turns a selected preset into the user's
// own settings; a change of the preset number itself keeps it.
TEST_F(PageChangeTest, AnOrdinaryChangeDropsTheSelectedPreset) {
  constexpr DWORD kSecondPreset = 120;
  constexpr DWORD kNoPreset = 118;
  HWND w = Open(1002);
  ASSERT_NE(w, nullptr);
  PageRecord* basic = CtxFindPageById(ctx_, 1002);
  ControlRecord* paper = CtxFindControlById(ctx_, basic, 2017);
  struct Case {
    const char* name;
    bool changePaper;
    DWORD presetAfter;
  };
  for (const Case c : {Case{"preset chosen", false, kSecondPreset}, Case{"paper changed", true, kNoPreset}}) {
    SCOPED_TRACE(c.name);
    PageClearItemChanges(ctx_);
    ItemSetShownById(ctx_, ItemId::zdmPresetNo, kSecondPreset);
    if (c.changePaper) {
      PageClearItemChanges(ctx_);
      ASSERT_EQ(PageApplyControlValue(ctx_, basic, paper, kEnvelope10), 0);
    }
    PageRefresh(ctx_, basic, 0);
    EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdmPresetNo), static_cast<LONG>(c.presetAfter));
  }
}

// A refresh while another runs is dropped: nothing is shown or hidden.
TEST_F(PageChangeTest, ARefreshInsideARefreshDoesNothing) {
  HWND w = Open(1004);
  ASSERT_NE(w, nullptr);
  PageRecord* finish = CtxFindPageById(ctx_, 1004);
  ControlRecord* duplex = CtxFindControlById(ctx_, finish, 2301);
  ItemSetById(ctx_, ItemId::dmPaperSize, DMPAPER_ENV_10);
  CtxWork(ctx_)->pageFrame.refreshing = 1;
  PageRefresh(ctx_, finish, 1);
  EXPECT_TRUE(IsWindowVisible(duplex->window));
  CtxWork(ctx_)->pageFrame.refreshing = 0;
  PageRefresh(ctx_, finish, 1);
  EXPECT_FALSE(IsWindowVisible(duplex->window));
}

}  // namespace
