// The page dialog procedure on the built-in model's pages: a page is bound
// and filled at WM_INITDIALOG but shown only after its layout step; the
// first page initialised is the sheet's apply page, and only it commits.
#include <gtest/gtest.h>

#include "pages/page_fixture.h"
#include "pages/pages.h"
#include "plat/ui_harness.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/res_strings.h"
#include "ui/res_fixture.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/prsht.h"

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
  ControlRecord* paper = CtxFindControlById(ctx_, rec, 2101);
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

}  // namespace
