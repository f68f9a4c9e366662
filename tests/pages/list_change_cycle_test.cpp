// What a user's pick in a combo of the built-in model sets off: the rules
// re-run for the value already shown, and the combo-changed event only for
// a pick the rules kept.
#include <gtest/gtest.h>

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
#include "win/gdi.h"
#include "win/prsht.h"

namespace {

constexpr LONG kPaperA4 = 9;
constexpr LONG kPaperLetter = 1;
constexpr LONG kEnvelope10 = 20;

// A listener put in front of the first module's events: it records the
// value-changed and combo-changed events and, when asked, acts as a module
// that answers a value change by writing an item (which the model's own
// rules never do for these cases), then passes every event on.
struct Listener {
  std::vector<DWORD> valueChangedNodes;
  std::vector<WORD> comboChanged;
  WORD writeItem = 0;  // 0: write nothing
  DWORD writeValue = 0;
  bool once = true;
};
Listener g_listen;
ModEventFn g_firstEvent = nullptr;

LONG Listen(DriverContext* ctx, LONG event, void* args, void* priv) {
  if (event == kModEvValueChanged) {
    g_listen.valueChangedNodes.push_back(static_cast<ModEvValueChangedArgs*>(args)->uiRecord);
    if (g_listen.writeItem != 0) {
      ItemSetById(ctx, g_listen.writeItem, g_listen.writeValue);
      if (g_listen.once) g_listen.writeItem = 0;
    }
  }
  if (event == kModEvComboChanged) {
    g_listen.comboChanged.push_back(static_cast<ModEvComboChangedArgs*>(args)->control->controlId);
  }
  return g_firstEvent ? g_firstEvent(ctx, event, args, priv) : 0;
}

class ListChangeTest : public PageTest {
 protected:
  ListChangeTest() : PageTest(u"List Change Printer") {}
  void SetUp() override {
    PageTest::SetUp();
    ModuleList* modules = ctx_->work->modules;
    ASSERT_TRUE(modules != nullptr && modules->count > 0);
    g_firstEvent = modules->modules[0].fnEvent;
    modules->modules[0].fnEvent = Listen;
    g_listen = {};
  }
  void TearDown() override {
    if (ctx_ && ctx_->work && ctx_->work->modules) ctx_->work->modules->modules[0].fnEvent = g_firstEvent;
    g_listen = {};
    PageTest::TearDown();
  }
  static LRESULT RowOf(HWND w, UINT count, UINT data, LONG value) {
    const LRESULT n = SendMessageW(w, count, 0, 0);
    for (LRESULT i = 0; i < n; ++i)
      if (SendMessageW(w, data, static_cast<WPARAM>(i), 0) == value) return i;
    return -1;
  }
};

// A combo pick: a new value is stored and, when it stays, announced once;
// the value already shown stores nothing but runs the rules again (the
// value-changed event of its rule node); a pick that a module undoes in
// answer to the change is not announced. The model has no combo whose pick
// its rules undo in the default settings, so the undoing is the listener's.
TEST_F(ListChangeTest, ComboPickRerunsTheRulesAndAnnouncesOnlyAKeptValue) {
  ASSERT_NE(Open(1002), nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1002);
  ControlRecord* paper = CtxFindControlById(ctx_, page, 2017);
  ASSERT_NE(paper, nullptr);
  ctx_->pageId = 1002;
  struct Case {
    const char* name;
    LONG start;
    LONG pick;
    bool undo;  // a module puts the start value back
    LONG after;
    bool stored;        // the item carries a change mark
    size_t valueEvents;  // value-changed events of the paper's node
    size_t announced;    // combo-changed events
  };
  const Case cases[] = {
      {"a new value", kPaperA4, kPaperLetter, false, kPaperLetter, true, 1, 1},
      {"the value already shown", kPaperLetter, kPaperLetter, false, kPaperLetter, false, 1, 0},
      {"a new value undone", kPaperA4, kEnvelope10, true, kPaperA4, true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(PageApplyControlValue(ctx_, page, paper, c.start), 0);
    CtlShowValue(ctx_, page, paper);
    PageClearItemChanges(ctx_);
    g_listen = {};
    if (c.undo) {
      g_listen.writeItem = ItemId::dmPaperSize;
      g_listen.writeValue = ItemGetById(ctx_, ItemId::dmPaperSize);
    }
    const LRESULT row = RowOf(paper->window, CB_GETCOUNT, CB_GETITEMDATA, c.pick);
    ASSERT_GE(row, 0);
    SendMessageW(paper->window, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    EXPECT_EQ(CtlNotify(ctx_, page, paper, MAKEWPARAM(paper->controlId, CBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(paper->window)),
              1);
    EXPECT_EQ(ItemGetControlShown(ctx_, paper), c.after);
    EXPECT_EQ((paper->item->state & kItemChangeMarkMask) != 0, c.stored);
    size_t ofPaper = 0;
    for (DWORD node : g_listen.valueChangedNodes) ofPaper += node == paper->uiRecord ? 1 : 0;
    EXPECT_EQ(ofPaper, c.valueEvents);
    EXPECT_EQ(g_listen.comboChanged.size(), c.announced);
    for (WORD id : g_listen.comboChanged) EXPECT_EQ(id, paper->controlId);
  }
}


}  // namespace
