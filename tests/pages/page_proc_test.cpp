// The page dialog procedure on the built-in model's pages: a page is bound
// and filled at WM_INITDIALOG but shown only after its layout step; the
// first page initialised is the sheet's apply page, and only it commits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/page_fixture.h"
#include "pages/pages.h"
#include "pages/stored_presets.h"
#include "plat/ui_harness.h"
#include "settings/devmode_layout.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "settings/res_strings.h"
#include "ui/res_fixture.h"
#include "ui/sheet_fixture.h"
#include "ui/ui_entry.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/prsht.h"
#include "win/winspool.h"

namespace {

// The pages are opened without their layout step, which the tests run.
class PageProcTest : public PageTest {
 protected:
  PageProcTest() : PageTest(u"Page Proc Printer") {}
  HWND Open(WORD pageId) { return PageTest::Open(pageId, false); }
};

TEST_F(PageProcTest, APageIsShownOnlyAfterItsLayoutStep) {
  HWND page = Open(1002);
  ASSERT_NE(page, nullptr);
  PageRecord* rec = CtxFindPageById(ctx_, 1002);
  ASSERT_EQ(rec->window, page);
  ControlRecord* paper = CtxFindControlById(ctx_, rec, 2017);
  ASSERT_NE(paper->window, nullptr);
  ASSERT_NE(paper->uiRecord, 0u) << "bound at the first page";
  // Filled at once, but nothing shows before the layout step: a refresh
  // asked for now does nothing.
  EXPECT_GT(SendMessageW(paper->window, CB_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(CtxWork(ctx_)->pageFrame.initialising, 1);
  PageRefresh(ctx_, rec, 1);
  EXPECT_FALSE(IsWindowVisible(paper->window));
  ASSERT_TRUE(ui_.Pump());  // the posted layout step
  EXPECT_EQ(CtxWork(ctx_)->pageFrame.initialising, 0);
  EXPECT_TRUE(IsWindowEnabled(page));
  EXPECT_TRUE(IsWindowVisible(paper->window));
  const LRESULT at = SendMessageW(paper->window, CB_GETCURSEL, 0, 0);
  ASSERT_GE(at, 0);
  EXPECT_EQ(SendMessageW(paper->window, CB_GETITEMDATA, static_cast<WPARAM>(at), 0),
            ItemGetShownById(ctx_, ItemId::dmPaperSize));
  // A user's choice reaches the item and the radio buttons follow the item.
  ASSERT_TRUE(ui_.Click(page, 2027));
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::dmOrientation), 2027);
  EXPECT_EQ(SendMessageW(GetDlgItem(page, 2026), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  DestroyWindow(page);
  EXPECT_EQ(rec->window, nullptr);
  EXPECT_EQ(paper->window, nullptr);
}

TEST_F(PageProcTest, OnlyTheFirstPageInitialisedCommits) {
  HWND first = Open(1002);
  HWND second = Open(1004);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(ui_.Pump());
  EXPECT_EQ(CtxWork(ctx_)->pageFrame.applyPageId, 1002);
  PSHNOTIFY apply{{nullptr, 0, PSN_APPLY}, TRUE};
  SendMessageW(second, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply));
  EXPECT_EQ(GetWindowLongPtrW(second, DWLP_MSGRESULT), PSNRET_NOERROR);
  EXPECT_EQ(CtxWork(ctx_)->sheetApplied, 0) << "not the apply page";
  // Every page whose own check passes accepts; only the apply page commits.
  EXPECT_EQ(CtxWork(ctx_)->pageFrame.accept, 1);
  SendMessageW(first, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply));
  EXPECT_EQ(CtxWork(ctx_)->sheetApplied, 1);
  EXPECT_EQ(CtxWork(ctx_)->pageFrame.accept, 1);
  // Cancel takes the acceptance back.
  PSHNOTIFY reset{{nullptr, 0, PSN_RESET}, 0};
  SendMessageW(second, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&reset));
  EXPECT_EQ(CtxWork(ctx_)->pageFrame.accept, 0);
  DestroyWindow(second);
  DestroyWindow(first);
}

// ---------------------------------------------------------------------------
// The sheet's data, set up at its first page: the document sheet is opened
// through the print system's entry point over presets stored as the sheets
// store them.

// The modules' data loads, counted in front of the first module's events
// (the module table of the build, with that one entry wrapped).
std::vector<FeatureModule> g_modules;
ModEventFn g_firstEvent = nullptr;
int g_dataLoads = 0;
LONG CountDataLoads(DriverContext* ctx, LONG event, void* args, void* priv) {
  if (event == kModEvLoadData) ++g_dataLoads;
  return g_firstEvent ? g_firstEvent(ctx, event, args, priv) : 0;
}

class SheetDataTest : public SheetTest {
 protected:
  SheetDataTest() : SheetTest(u"Sheet Data Printer") {}
  void SetUp() override {
    SheetTest::SetUp();
    ModuleTableHeader header{};
    const FeatureModule* table = ModGetTable(&header);
    ASSERT_GT(header.count, 0);
    g_modules.assign(table, table + header.count);
    g_firstEvent = g_modules[0].fnEvent;
    g_modules[0].fnEvent = CountDataLoads;
    ModSetTable(g_modules.data(), header.count);
    g_dataLoads = 0;
  }
  void TearDown() override {
    ModSetTable(nullptr, 0);
    SheetTest::TearDown();
  }
  // The printer's default devmode with item 37 holding the preset number
  // (its shown value is 119 + the number; -1 is no preset).
  std::vector<BYTE> InputSelecting(LONG preset) {
    std::vector<BYTE> in(kUiDevmodeBytes, 0);
    EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, const_cast<LPWSTR>(name_),
                                    reinterpret_cast<DEVMODEW*>(in.data()), nullptr, DM_OUT_BUFFER),
              1);
    std::vector<BYTE> kept(ctx_->settings, ctx_->settings + kDmTotalSize);
    std::copy(in.begin(), in.end(), ctx_->settings);
    ItemSetById(ctx_, ItemId::zdmPresetNo, static_cast<DWORD>(preset));
    std::copy(ctx_->settings, ctx_->settings + kDmTotalSize, in.begin());
    std::copy(kept.begin(), kept.end(), ctx_->settings);
    return in;
  }
  static std::u16string Text(DriverContext* ctx, WORD item) {
    WCHAR text[1025] = {};
    ItemGetString(ctx, ItemFindById(ctx, item), text, 1025);
    return text;
  }
};

// At the sheet's first page the selected preset's name and comment are read
// from the preset list (cut to their fields: 37 ANSI bytes of name, 513 of
// comment), nothing when no preset or a value past the sixteen presets is
// selected; the chapter list is made and the modules load their data once,
// not again for the next page.
TEST_F(SheetDataTest, TheFirstPageLoadsThePresetsTextsAndTheChapterListOnce) {
  const std::u16string longName(60, u'n');
  const std::u16string longComment(700, u'c');
  StorePresets(ctx_, printer_,
               {{u"Plain", u"Everyday printing"},
                {u"Report", u"Two-sided\\nstapled"},
                {longName, longComment}});
  if (HasFatalFailure()) return;
  struct Case {
    const char* what;
    LONG preset;
    std::u16string name, comment;
  } cases[] = {
      {"preset 1", 1, u"Report", u"Two-sided\\nstapled"},
      {"preset 0", 0, u"Plain", u"Everyday printing"},
      {"long texts", 2, longName.substr(0, 37), longComment.substr(0, 513)},
      {"no preset", -1, u"", u""},
      {"past the sixteen", 16, u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> in = InputSelecting(c.preset);
    std::vector<BYTE> out(kUiDevmodeBytes, 0);
    g_dataLoads = 0;
    bool ran = false;
    ui_.OnModal([&](HWND sheet) {
      ran = true;
      HWND window = ui_.CurrentPage(sheet);
      ASSERT_NE(window, nullptr);
      auto* ctx = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(window, DWLP_USER));
      ASSERT_NE(ctx, nullptr);
      EXPECT_EQ(Text(ctx, ItemId::wdmPresetName), c.name);
      EXPECT_EQ(Text(ctx, ItemId::wdmPresetComment), c.comment);
      EXPECT_NE(CtxWork(ctx)->chapterList, nullptr);
      // (Saving a preset loads the modules' data too: the sheet's start may.)
      const int loads = g_dataLoads;
      EXPECT_GE(loads, 1);
      void* chapters = CtxWork(ctx)->chapterList;
      ASSERT_TRUE(ui_.SelectTab(sheet, 1));
      EXPECT_EQ(CtxWork(ctx)->chapterList, chapters);
      EXPECT_EQ(g_dataLoads, loads) << "the next page loads nothing again";
      ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
    });
    EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, const_cast<LPWSTR>(name_),
                                    reinterpret_cast<DEVMODEW*>(out.data()),
                                    reinterpret_cast<DEVMODEW*>(in.data()),
                                    DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER),
              2);
    EXPECT_TRUE(ran);
  }
}

}  // namespace
