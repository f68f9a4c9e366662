// How the page procedure routes a message on the built-in model's pages:
// the page hooks first, then the message's own handling or the control
// loop; what it answers and whether the page was refreshed. Also the
// layout step that scales children reaching beyond the page.
#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

#include "pages/page_fixture.h"
#include "pages/pages.h"
#include "plat/ui_harness.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/kernel.h"
#include "win/prsht.h"

namespace {

constexpr WORD kPresetPage = 1001;
constexpr WORD kPaperPage = 1002;
constexpr WORD kPresetList = 2001;
constexpr WORD kPortrait = 2026;
constexpr WORD kLandscape = 2027;
constexpr UINT kNoEntry = WM_USER + 0x50;  // a message the page has no entry for

// The model's modules answer only for their own controls and messages, so
// a listening hook is put in front of the first module's: it records what
// the page offers and answers as the case asks, else passes on.
struct HookScript {
  LONG pageAnswer = 0;     // to the page-level offer (no control)
  LONG controlAnswer = 0;  // to every control-level offer
  UINT message = 0;        // the message the answers are for
  std::vector<WORD> offeredControls;
};
HookScript g_hook;
ModPageHookFn g_firstHook = nullptr;

LONG ListeningHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                   LPARAM lParam, void* priv) {
  if (message == g_hook.message) {
    if (control == nullptr && g_hook.pageAnswer) return g_hook.pageAnswer;
    if (control != nullptr) {
      g_hook.offeredControls.push_back(control->controlId);
      if (g_hook.controlAnswer) return g_hook.controlAnswer;
    }
  }
  return g_firstHook ? g_firstHook(ctx, page, control, message, wParam, lParam, priv) : 0;
}

class PageRoutingTest : public PageTest {
 protected:
  PageRoutingTest() : PageTest(u"Page Routing Printer") {}
  void InstallHook() {
    ModuleList* modules = ctx_->work->modules;
    ASSERT_TRUE(modules != nullptr && modules->count > 0);
    g_firstHook = modules->modules[0].fnPageHook;
    modules->modules[0].fnPageHook = ListeningHook;
    g_hook = {};
  }
  void RemoveHook() {
    ctx_->work->modules->modules[0].fnPageHook = g_firstHook;
    g_hook = {};
  }
};

// The routing table: the message, what the hooks answer, whether a control
// takes it → the handler's answer and whether the page was refreshed at
// once. The refresh is seen on the orientation radios: the item is changed
// behind the page's back, and only a refresh shows it.
TEST_F(PageRoutingTest, MessagesRouteThroughHooksHandlersAndTheControlLoop) {
  struct Case {
    const char* name;
    WORD page;
    UINT message;
    WPARAM wParam;
    LONG pageAnswer, controlAnswer;
    INT_PTR result;
    int refreshed;  // -1: the page has no radios to see it by
    int controlOffered;  // -1: not looked at (a repaint reaches the controls)
  };
  const Case cases[] = {
      // A hook that takes WM_PAINT leaves the painting to the default
      // processing (FALSE), but the page is refreshed all the same.
      {"paint taken by a hook", kPaperPage, WM_PAINT, 0, 1, 0, FALSE, 1, -1},
      {"paint, items changed", kPaperPage, WM_PAINT, 0, 0, 0, FALSE, 1, -1},
      {"command taken by a hook", kPaperPage, WM_COMMAND, 0x7777, 1, 0, TRUE, 1, 0},
      {"command nobody takes", kPaperPage, WM_COMMAND, 0x7777, 0, 0, FALSE, 0, 0},
      {"erase background", kPaperPage, WM_ERASEBKGND, 0, 0, 0, FALSE, 1, 0},
      {"frame paint", kPaperPage, WM_NCPAINT, 0, 0, 0, FALSE, 0, 0},
      {"left double click", kPaperPage, WM_LBUTTONDBLCLK, 0, 0, 0, FALSE, 0, 0},
      {"no entry, a control takes it", kPaperPage, kNoEntry, 0, 0, 1, TRUE, 0, 1},
      {"no entry, no taker", kPaperPage, kNoEntry, 0, 0, 0, FALSE, 0, 1},
      {"no entry, a hook takes it", kPaperPage, kNoEntry, 0, 1, 1, TRUE, 1, 0},
      // The preset list takes other messages, but a right-click on it is
      // never passed on, neither to the hooks nor to its class.
      {"preset list, no entry", kPresetPage, kNoEntry, 0, 0, 1, TRUE, -1, 1},
      {"preset list, right button", kPresetPage, WM_RBUTTONDOWN, 0, 0, 0, FALSE, -1, -1},
  };
  // The preset list shows once the printer's options are known.
  ItemSetById(ctx_, ItemId::zdmOMInstalled, 1);
  HWND presets = Open(kPresetPage);
  HWND paper = Open(kPaperPage);
  ASSERT_NE(presets, nullptr);
  ASSERT_NE(paper, nullptr);
  ASSERT_TRUE(IsWindowVisible(GetDlgItem(presets, kPresetList)));
  InstallHook();
  HWND landscape = GetDlgItem(paper, kLandscape);
  ASSERT_NE(landscape, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The page shows portrait; then landscape is set without it knowing.
    ItemSetShownById(ctx_, ItemId::dmOrientation, kPortrait);
    PageRefresh(ctx_, CtxFindPageById(ctx_, kPaperPage), 1);
    ui_.Pump();
    ASSERT_EQ(SendMessageW(landscape, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    ItemSetShownById(ctx_, ItemId::dmOrientation, kLandscape);
    g_hook.message = c.message;
    g_hook.pageAnswer = c.pageAnswer;
    g_hook.controlAnswer = c.controlAnswer;
    g_hook.offeredControls.clear();
    HWND page = c.page == kPresetPage ? presets : paper;
    // The handler's own answer (a dialog's caller sees DWLP_MSGRESULT).
    EXPECT_EQ(PageMessageHandler(page, c.message, c.wParam, 0), c.result);
    if (c.refreshed >= 0) {
      EXPECT_EQ(SendMessageW(landscape, BM_GETCHECK, 0, 0), c.refreshed ? BST_CHECKED : BST_UNCHECKED);
    }
    if (c.controlOffered >= 0) {
      EXPECT_EQ(!g_hook.offeredControls.empty(), c.controlOffered != 0);
    }
    if (c.page == kPresetPage && c.controlOffered == 1 && !g_hook.offeredControls.empty()) {
      EXPECT_EQ(g_hook.offeredControls.front(), kPresetList);
    }
    if (c.page == kPresetPage && c.message == WM_RBUTTONDOWN) {
      // The page's buttons are offered it; the list never is.
      EXPECT_EQ(std::count(g_hook.offeredControls.begin(), g_hook.offeredControls.end(), kPresetList), 0);
    }
    g_hook.message = 0;
    ui_.Pump();
  }
  RemoveHook();
  DestroyWindow(paper);
  DestroyWindow(presets);
}

// The layout step scales every child in when one reaches beyond the page,
// each axis on its own; children that fit are left where they are. The
// model's templates all fit their pages, so a child is added that does not.
TEST_F(PageRoutingTest, TheLayoutStepScalesChildrenThatOverflowThePage) {
  HWND page = Open(kPaperPage);
  ASSERT_NE(page, nullptr);
  RECT client{};
  ASSERT_TRUE(GetClientRect(page, &client));
  const int availW = client.right - 3, availH = client.bottom - 3;
  ASSERT_GT(availW, 100);
  ASSERT_GT(availH, 100);
  HWND combo = GetDlgItem(page, 2017);
  ASSERT_NE(combo, nullptr);
  auto placeOf = [&](HWND w) {
    RECT r{}, p{};
    GetWindowRect(w, &r);
    GetWindowRect(page, &p);
    return RECT{r.left - p.left, r.top - p.top, r.right - p.left, r.bottom - p.top};
  };
  struct Case {
    const char* name;
    int right, bottom;  // the added child's far edges
    bool scaleX, scaleY;
  };
  const Case cases[] = {
      {"fits", availW - 10, availH - 10, false, 0},
      {"too wide", 2 * availW, availH - 10, true, 0},
      {"too tall", availW - 10, 2 * availH, false, 1},
      {"both", 2 * availW, 2 * availH, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND wide = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, c.right, c.bottom, page,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(0x7F00)), nullptr, nullptr);
    ASSERT_NE(wide, nullptr);
    const RECT before = placeOf(combo);
    SendMessageW(page, kPageMsgFitLayout, 0, 0);
    const RECT after = placeOf(combo);
    const RECT grown = placeOf(wide);
    if (c.scaleX) {
      EXPECT_EQ(after.left, MulDiv(before.left, availW, c.right));
      EXPECT_EQ(after.right, MulDiv(before.right, availW, c.right));
      EXPECT_EQ(grown.right, availW) << "the widest child ends at the page's edge";
    } else {
      EXPECT_EQ(after.left, before.left);
      EXPECT_EQ(after.right, before.right);
    }
    if (c.scaleY) {
      EXPECT_EQ(after.top, MulDiv(before.top, availH, c.bottom));
      EXPECT_EQ(after.bottom, MulDiv(before.bottom, availH, c.bottom));
      EXPECT_EQ(grown.bottom, availH);
    } else {
      EXPECT_EQ(after.top, before.top);
      EXPECT_EQ(after.bottom, before.bottom);
    }
    // A child without a control record is shown by the layout step.
    EXPECT_TRUE(IsWindowVisible(wide));
    DestroyWindow(wide);
    ui_.Pump();
  }
  DestroyWindow(page);
}

}  // namespace
