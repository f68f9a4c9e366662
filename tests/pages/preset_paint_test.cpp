// Painting a row of the preset list loads the row's preset and runs the
// rules on it, but leaves out the list's change action: a module command
// (which may write a file) run for every repaint would act on settings the
// painter puts back at once. A user's change of the same list runs it.
#include <gtest/gtest.h>

#include <vector>

#include "pages/page_fixture.h"
#include "pages/pages.h"
#include "pages/stored_presets.h"
#include "settings/item_ids.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "win/controls.h"
#include "win/gdi.h"

namespace {

constexpr WORD kPresetPage = 1001;
constexpr WORD kPresetList = 2001;
constexpr LONG kEnvelope10 = 20;
constexpr WORD kSaveCommand = 327;  // a module command that stores a file

struct Heard {
  std::vector<WORD> commands;
  DWORD node = 0;
  int valueChanged = 0;
};
Heard g_heard;
ModCommandFn g_nextCommand = nullptr;
ModEventFn g_nextEvent = nullptr;

// The save command is heard and taken here: no module stores anything.
LONG HearCommand(DriverContext* ctx, WORD command, void* priv) {
  g_heard.commands.push_back(command);
  if (command == kSaveCommand) return 1;
  return g_nextCommand ? g_nextCommand(ctx, command, priv) : 0;
}

LONG HearEvent(DriverContext* ctx, LONG event, void* args, void* priv) {
  if (event == kModEvValueChanged && static_cast<ModEvValueChangedArgs*>(args)->uiRecord == g_heard.node)
    ++g_heard.valueChanged;
  return g_nextEvent ? g_nextEvent(ctx, event, args, priv) : 0;
}

class PresetPaintTest : public PageTest {
 protected:
  PresetPaintTest() : PageTest(u"Preset Paint Printer") {}
  void SetUp() override {
    PageTest::SetUp();
    StorePresets(ctx_, printer_,
                 {{u"Plain", u"", nullptr},
                  {u"Envelope", u"", [](DriverContext* c) { ItemSetShownById(c, ItemId::dmPaperSize, kEnvelope10); }}});
    if (HasFatalFailure()) return;
    ASSERT_NE(Open(kPresetPage), nullptr);
    page_ = CtxFindPageById(ctx_, kPresetPage);
    list_ = CtxFindControlById(ctx_, page_, kPresetList);
    ASSERT_NE(list_, nullptr);
    ASSERT_NE(list_->window, nullptr);
    ModuleList* modules = ctx_->work->modules;
    ASSERT_TRUE(modules != nullptr && modules->count > 0);
    g_nextCommand = modules->modules[0].fnCommand;
    g_nextEvent = modules->modules[0].fnEvent;
    modules->modules[0].fnCommand = HearCommand;
    modules->modules[0].fnEvent = HearEvent;
    g_heard = {};
  }
  void TearDown() override {
    if (ctx_ && ctx_->work && ctx_->work->modules) {
      ctx_->work->modules->modules[0].fnCommand = g_nextCommand;
      ctx_->work->modules->modules[0].fnEvent = g_nextEvent;
    }
    g_heard = {};
    PageTest::TearDown();
  }
  PageRecord* page_ = nullptr;
  ControlRecord* list_ = nullptr;
};

// The model's preset list has no change action of its own, so the list's
// record is given a file-storing command for this test.
TEST_F(PresetPaintTest, PaintingARowRunsTheRulesButNotTheListsChangeAction) {
  const LONG savedAction = list_->changeAction;
  list_->changeAction = kSaveCommand;
  g_heard.node = list_->uiRecord;
  ASSERT_NE(g_heard.node, 0u);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 120, 48);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const std::vector<BYTE> before = SettingsContent(ctx_);
  for (UINT row : {0u, 1u}) {
    SCOPED_TRACE(row);
    g_heard.commands.clear();
    g_heard.valueChanged = 0;
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_LISTBOX;
    d.CtlID = kPresetList;
    d.itemID = row;
    d.itemAction = ODA_DRAWENTIRE;
    d.hwndItem = list_->window;
    d.hDC = dc;
    d.rcItem = RECT{0, 0, 120, 48};
    d.itemData = SendMessageW(list_->window, LB_GETITEMDATA, row, 0);
    EXPECT_EQ(CtlMessage(ctx_, page_, list_, WM_DRAWITEM, kPresetList, reinterpret_cast<LPARAM>(&d)), 1);
    EXPECT_EQ(g_heard.valueChanged, 1) << "the rules ran on the row's preset";
    EXPECT_TRUE(g_heard.commands.empty()) << "no command while painting";
  }
  EXPECT_EQ(SettingsContent(ctx_), before) << "the painter puts the settings back";
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  // The same list's change runs its action once.
  g_heard.commands.clear();
  PageAfterValueChange(ctx_, page_, list_->uiRecord, list_->changeAction);
  EXPECT_EQ(g_heard.commands, std::vector<WORD>{kSaveCommand});
  list_->changeAction = savedAction;
}

}  // namespace
