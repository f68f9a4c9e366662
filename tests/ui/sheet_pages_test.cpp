// Which pages a sheet gets: every page of the sheet's bit in table order,
// except a page whose feature the rules disable.
#include <gtest/gtest.h>

#include <vector>

#include "pages/pages.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/page_records.h"
#include "ui/res_fixture.h"
#include "ui/ui_entry.h"
#include "win/compstui.h"
#include "win/prsht.h"

namespace {

std::vector<HPROPSHEETPAGE> g_added;

LONG_PTR CALLBACK AddingService(HANDLE, WORD function, LPARAM param1, LPARAM) {
  if (function != CPSFUNC_ADD_HPROPSHEETPAGE) return 0;
  g_added.push_back(reinterpret_cast<HPROPSHEETPAGE>(param1));
  return param1;
}

class SheetPagesTest : public ResourcePrinterTest {
 protected:
  SheetPagesTest() : ResourcePrinterTest(u"Sheet Pages Printer") {}
};

// No page of the model is tied to a feature the rules can disable, so the
// finishing page is tied here to one they disable in server mode (the
// text-as-bitmap quality switch): it is then left out, the others stay.
TEST_F(SheetPagesTest, APageTheRulesDisableIsNotAdded) {
  WorkArea* wa = CtxWork(ctx_);
  ASSERT_NE(wa, nullptr);
  wa->sheet.pfnComPropSheet = AddingService;
  wa->sheet.hComPropSheet = reinterpret_cast<HANDLE>(&g_added);
  PageRecord* finishing = CtxFindPageById(ctx_, 1004);
  ASSERT_NE(finishing, nullptr);
  ASSERT_TRUE(finishing->flags & kPageDocumentSheet);
  const ItemRecord* bitmap = ItemFindById(ctx_, ItemId::zdmQualityFuncTextBitmapSupport);
  ASSERT_NE(bitmap, nullptr);
  const WORD ownKey = finishing->featureKey;
  int sheetPages = 0;
  for (int i = 0; i < ctx_->pages->count; ++i) sheetPages += (ctx_->pages->pages[i].flags & kPageDocumentSheet) != 0;
  struct Case {
    bool tied;
    DWORD serverMode;
    int added;
  };
  for (const Case c : {Case{false, 1, sheetPages}, Case{true, 0, sheetPages}, Case{true, 1, sheetPages - 1}}) {
    SCOPED_TRACE(c.tied ? "tied" : "own key");
    SCOPED_TRACE(c.serverMode);
    finishing->featureKey = c.tied ? bitmap->key : ownKey;
    ItemSetById(ctx_, ItemId::zdmServerClientMode, c.serverMode);
    ItemSetById(ctx_, ItemId::zdmTSE, 0);
    ItemSetById(ctx_, ItemId::zdmBatchInst, 0);
    g_added.clear();
    wa->pageFrame.accept = 1;
    EXPECT_EQ(SheetAddPages(ctx_, kPageDocumentSheet), c.added);
    EXPECT_EQ(static_cast<int>(g_added.size()), c.added);
    EXPECT_EQ(wa->pageFrame.accept, 0) << "adding pages starts a sheet not yet accepted";
    for (HPROPSHEETPAGE h : g_added) DestroyPropertySheetPage(h);
  }
  // Without the sheet's service nothing is added.
  wa->sheet.pfnComPropSheet = nullptr;
  EXPECT_EQ(SheetAddPages(ctx_, kPageDocumentSheet), 0);
  finishing->featureKey = ownKey;
  wa->sheet.hComPropSheet = nullptr;
  g_added.clear();
}

}  // namespace
