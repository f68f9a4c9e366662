// The slider classes and the rules: a spin bar stores its value without
// running the rules (they run when its edit loses the focus), a horizontal
// bar commits through them at once; a drawn bar that a module reverses
// shows and takes its value mirrored in its range. The model's pages have
// no bars, so each bar is put beside the horizontal-scale edit of page
// 1003, bound as that edit is (same item, same rule node).
#include <vector>

#include "pages/controls/page_fixture.h"
#include "settings/item_ids.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "win/controls.h"

namespace {

constexpr WORD kLayoutPage = 1003;
constexpr WORD kScaleEdit = 2205;

// In front of the first module: counts the value-changed events of a rule
// node and answers the reverse question for one control.
struct Listener {
  DWORD node = 0;
  int changed = 0;
  const ControlRecord* reversed = nullptr;
};
Listener g_listen;
ModEventFn g_next = nullptr;

LONG Listen(DriverContext* ctx, LONG event, void* args, void* priv) {
  if (event == kModEvValueChanged && static_cast<ModEvValueChangedArgs*>(args)->uiRecord == g_listen.node)
    ++g_listen.changed;
  if (event == kModEvScrollReverse && g_listen.reversed != nullptr) {
    auto* a = static_cast<ModEvScrollReverseArgs*>(args);
    if (a->control == g_listen.reversed) {
      a->reverse = 1;
      return 1;
    }
  }
  return g_next ? g_next(ctx, event, args, priv) : 0;
}

class ClassScrollRulesTest : public ControlPageTest {
 protected:
  void SetUp() override {
    ControlPageTest::SetUp();
    ModuleList* modules = ctx_->work->modules;
    ASSERT_TRUE(modules != nullptr && modules->count > 0);
    g_next = modules->modules[0].fnEvent;
    modules->modules[0].fnEvent = Listen;
    g_listen = {};
  }
  void TearDown() override {
    if (ctx_ && ctx_->work && ctx_->work->modules) ctx_->work->modules->modules[0].fnEvent = g_next;
    g_listen = {};
    ControlPageTest::TearDown();
  }
  // A bar of classId beside the scale edit, bound as the edit is.
  ControlRecord Bar(PageRecord* page, WORD classId) {
    ControlRecord* edit = CtxFindControlById(ctx_, page, kScaleEdit);
    EXPECT_NE(edit, nullptr);
    ControlRecord bar = *edit;
    bar.controlId = 9001;
    bar.classId = classId;
    bar.linkedControl = kScaleEdit;
    bar.subRecord = nullptr;
    bar.prevWndProc = 0;
    bar.state = 0;
    const bool vertical = classId == kCtlClassSpin;
    bar.window = CreateWindowExW(0, u"SCROLLBAR", u"", WS_CHILD | WS_VISIBLE | (vertical ? SBS_VERT : SBS_HORZ), 0,
                                 0, vertical ? 16 : 200, vertical ? 40 : 20, page->window,
                                 reinterpret_cast<HMENU>(static_cast<LONG_PTR>(bar.controlId)), nullptr, nullptr);
    EXPECT_NE(bar.window, nullptr);
    return bar;
  }
  static LONG Pos(const ControlRecord& bar) { return static_cast<LONG>(SendMessageW(bar.window, SBM_GETPOS, 0, 0)); }
  int Scroll(PageRecord* page, ControlRecord* bar, UINT msg, WORD code) {
    return CtlMessage(ctx_, page, bar, msg, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(bar->window));
  }
};

// One step of each bar from 100: the spin stores 101 and runs no rule; the
// horizontal and the drawn bar store 101 through the rules (one
// value-changed event of the edit's rule node).
TEST_F(ClassScrollRulesTest, ASpinStoresWithoutTheRulesABarCommitsThroughThem) {
  PageRecord* page = Open(kLayoutPage);
  ASSERT_NE(page, nullptr);
  struct Case {
    const char* name;
    WORD classId;
    UINT message;
    WORD code;
    int ruleRuns;
  } cases[] = {
      {"spin", kCtlClassSpin, WM_VSCROLL, SB_LINEUP, 0},
      {"horizontal bar", kCtlClassHorzBar, WM_HSCROLL, SB_LINERIGHT, 1},
      {"drawn bar", kCtlClassDrawnBar, WM_HSCROLL, SB_LINERIGHT, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControlRecord bar = Bar(page, c.classId);
    ASSERT_NE(bar.uiRecord, 0u);
    CtlInit(ctx_, page, &bar);
    ItemSetShown(ctx_, bar.item, 100);
    CtlShowValue(ctx_, page, &bar);
    ASSERT_EQ(Pos(bar), 100);
    g_listen.node = bar.uiRecord;
    g_listen.changed = 0;
    EXPECT_EQ(Scroll(page, &bar, c.message, c.code), 1);
    EXPECT_EQ(ItemGetShown(ctx_, bar.item), 101);
    EXPECT_EQ(g_listen.changed, c.ruleRuns);
    DestroyWindow(bar.window);
  }
}

// A drawn bar a module reverses shows the maximum less its value, and a
// step it takes is mirrored back: a step right from the shown position
// lowers the value. Unreversed, the position is the value.
TEST_F(ClassScrollRulesTest, AReversedDrawnBarMirrorsItsValueInItsRange) {
  PageRecord* page = Open(kLayoutPage);
  ASSERT_NE(page, nullptr);
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    ControlRecord bar = Bar(page, kCtlClassDrawnBar);
    CtlInit(ctx_, page, &bar);
    int lo = 0, hi = 0;
    SendMessageW(bar.window, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
    ASSERT_LT(lo, 100);
    ASSERT_GT(hi, 101);
    g_listen.reversed = reversed ? &bar : nullptr;
    ItemSetShown(ctx_, bar.item, 100);
    CtlShowValue(ctx_, page, &bar);
    EXPECT_EQ(Pos(bar), reversed ? hi - 100 : 100);
    EXPECT_EQ(Scroll(page, &bar, WM_HSCROLL, SB_LINERIGHT), 1);
    EXPECT_EQ(ItemGetShown(ctx_, bar.item), reversed ? 99 : 101);
    g_listen.reversed = nullptr;
    DestroyWindow(bar.window);
  }
}

}  // namespace
