// Which commands of the preset store press the sheet's OK, where a store
// sheet's Enter goes, and which pages commit the sheet on PSN_APPLY.
#include <gtest/gtest.h>

#include <string>

#include "modules/preset_module.h"
#include "pages/page_fixture.h"
#include "pages/pages.h"
#include "plat/ui_harness.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "storage/data_dirs.h"
#include "storage/user_lists.h"
#include "win/dialogs.h"
#include "win/files.h"
#include "win/prsht.h"

namespace {

constexpr WORD kPresetPage = 1001;
constexpr WORD kPaperPage = 1002;
constexpr DWORD kNoPreset = 118;
constexpr DWORD kStoreSheet = 0x00800000;  // the refresh flag of a preset store sheet

class StoreApplyTest : public PageTest {
 protected:
  StoreApplyTest() : PageTest(u"Store Apply Printer") {}
  void SetUp() override {
    PageTest::SetUp();
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
  }
  // Takes the page's posted WM_COMMAND, if any: its command id, else 0.
  static WORD PostedCommand(HWND page) {
    MSG m{};
    WORD id = 0;
    while (PeekMessageW(&m, page, WM_COMMAND, WM_COMMAND, PM_REMOVE)) id = LOWORD(m.wParam);
    return id;
  }
};

// A new preset stored by push button 11111 presses the sheet's OK (posts
// the press command to the page); a control whose click acts as 11111
// stores the same way and leaves the sheet open.
TEST_F(StoreApplyTest, OnlyTheStoreButtonsThemselvesPressOk) {
  struct Case {
    const char* what;
    WORD id;
    bool asControl;
    WORD posted;
  } cases[] = {
      {"push button 11111", kPageStoreButton, false, static_cast<WORD>(kPageMsgPressOk)},
      {"a control acting as 11111", 2997, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PresetClearList(ctx_);
    HWND page = Open(kPresetPage);
    ASSERT_NE(page, nullptr);
    PageRecord* record = CtxFindPageById(ctx_, kPresetPage);
    ItemSetShownById(ctx_, ItemId::zdmPresetNo, kNoPreset);
    ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmPresetName), u"Stored");
    ControlRecord acting{};
    acting.controlId = c.id;
    acting.flags = kCtlFlagActsAsStore;
    int namePages = 0;
    ui_.OnModal([&](HWND dialog) {
      ++namePages;
      SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    PostedCommand(page);
    EXPECT_EQ(PageStorePreset(ctx_, page, record, c.id, c.asControl ? &acting : nullptr), FALSE);
    EXPECT_EQ(namePages, 1) << "both ask for the new preset's name";
    EXPECT_EQ(PresetGetCount(ctx_), 1) << "both store it";
    EXPECT_EQ(PostedCommand(page), c.posted);
    DestroyWindow(page);
    ui_.Pump();
  }
}

// PSN_APPLY on a store sheet does not commit: the page stays
// (PSNRET_INVALID_NOCHANGEPAGE) and the store button is pressed instead,
// 22222 where the sheet has one, else 11111.
TEST_F(StoreApplyTest, ApplyOnAStoreSheetPressesItsStoreButton) {
  HWND page = Open(kPresetPage);
  ASSERT_NE(page, nullptr);
  for (const bool closeButton : {true, false}) {
    SCOPED_TRACE(closeButton);
    HWND close = nullptr;
    if (closeButton) {
      close = CreateWindowExW(0, u"BUTTON", u"Store", WS_CHILD, 0, 0, 40, 12, owner_,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPageStoreCloseButton)), nullptr, nullptr);
      ASSERT_NE(close, nullptr);
    }
    CtxSetRefreshFlags(ctx_, kStoreSheet);
    PostedCommand(page);
    const LONG appliedBefore = CtxWork(ctx_)->sheetApplied;
    PSHNOTIFY apply{{nullptr, 0, PSN_APPLY}, TRUE};
    SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply));
    EXPECT_EQ(GetWindowLongPtrW(page, DWLP_MSGRESULT), PSNRET_INVALID_NOCHANGEPAGE);
    EXPECT_EQ(PostedCommand(page), closeButton ? kPageStoreCloseButton : kPageStoreButton);
    EXPECT_EQ(CtxWork(ctx_)->sheetApplied, appliedBefore) << "nothing committed";
    CtxClearRefreshFlags(ctx_, kStoreSheet);
    if (close) DestroyWindow(close);
  }
  DestroyWindow(page);
}

// Module event 28 (the document sheet applied), counted by a listener in
// front of the context's first module: the model's modules answer it
// nowhere, so only a listener shows that it is delivered.
int g_pageApplied = 0;
ModEventFn g_firstModuleEvent = nullptr;
LONG ListenApplied(DriverContext* ctx, LONG event, void* args, void* priv) {
  if (event == kModEvPageApplied) {
    EXPECT_EQ(args, nullptr) << "the event carries no record";
    ++g_pageApplied;
  }
  return g_firstModuleEvent ? g_firstModuleEvent(ctx, event, args, priv) : 0;
}

// The apply page commits when it is a tab of a sheet, or a page applied
// once (flag 0x0010) while the user interface is not in its simple mode
// (item 712 = 1); any other page only agrees. The modules learn of a
// committed document tab, once per apply; a page committed only for being
// applied once is no document tab. The model's pages applied once are all
// document tabs as well, so the paper page's flags are changed on the
// context's copy of the page table.
TEST_F(StoreApplyTest, ThePagesThatCommitOnApply) {
  HWND page = Open(kPaperPage);
  ASSERT_NE(page, nullptr);
  PageRecord* record = CtxFindPageById(ctx_, kPaperPage);
  ASSERT_EQ(CtxWork(ctx_)->pageFrame.applyPageId, kPaperPage);
  const WORD flags = record->flags;
  const DWORD mode = ItemGetById(ctx_, ItemId::zdmPresentUIMode);
  ModuleList* modules = ctx_->work->modules;
  ASSERT_TRUE(modules != nullptr && modules->count > 0);
  g_firstModuleEvent = modules->modules[0].fnEvent;
  modules->modules[0].fnEvent = ListenApplied;
  struct Case {
    const char* what;
    WORD flags;
    DWORD uiMode;
    bool commits;
    int applied;  // event 28 broadcasts
  } cases[] = {
      {"a document tab", kPageDocumentSheet, 1, true, 1},
      {"applied once, full mode", kPageApplyOnce, 0, true, 0},
      {"applied once, simple mode", kPageApplyOnce, 1, false, 0},
      {"neither", 0x0004, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    record->flags = c.flags;
    ItemSetById(ctx_, ItemId::zdmPresentUIMode, c.uiMode);
    CtxWork(ctx_)->sheetApplied = 0;
    g_pageApplied = 0;
    PSHNOTIFY apply{{nullptr, 0, PSN_APPLY}, TRUE};
    SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply));
    EXPECT_EQ(GetWindowLongPtrW(page, DWLP_MSGRESULT), PSNRET_NOERROR);
    EXPECT_EQ(CtxWork(ctx_)->sheetApplied != 0, c.commits);
    EXPECT_EQ(g_pageApplied, c.applied);
  }
  modules->modules[0].fnEvent = g_firstModuleEvent;
  record->flags = flags;
  ItemSetById(ctx_, ItemId::zdmPresentUIMode, mode);
  DestroyWindow(page);
}

}  // namespace
