// The custom-paper module's pages of the built-in model, run as a user runs
// them: the user paper list of the custom size dialog with its orientation
// radios and its spins, each change kept in the selected slot.
#include <gtest/gtest.h>

#include "modules/paper_module.h"
#include "pages/page_fixture.h"
#include "pages/pages.h"
#include "plat/ui_harness.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "win/controls.h"

namespace {

constexpr WORD kCustomSizePage = 1017;
constexpr WORD kSlotList = 2364;
constexpr WORD kPortrait = 2679, kLandscape = 2680;
constexpr WORD kWidthEdit = 2224, kWidthSpin = 2225;

class PaperPagesTest : public PageTest {
 protected:
  PaperPagesTest() : PageTest(u"Paper Pages Printer") {}
  LONG Get(WORD id) { return static_cast<LONG>(ItemGetById(ctx_, id)); }
  static bool Checked(HWND page, WORD id) { return SendMessageW(GetDlgItem(page, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  // Another row of the slot list chosen, as a click on it tells the page.
  static void ChooseSlot(HWND page, int row) {
    HWND list = GetDlgItem(page, kSlotList);
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(kSlotList, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  }
};

}  // namespace

// The orientation radios show the slot's orientation; landscape is greyed
// while the model offers none and, once offered, a click on it is kept in
// the slot. A step of the width's spin moves the width by one display step,
// shown in its edit and kept in the slot too.
TEST_F(PaperPagesTest, TheUserPaperListKeepsItsRadiosAndSpinsInTheSlot) {
  ItemSetById(ctx_, ItemId::zdmDspUnit, 0);
  ItemSetById(ctx_, ItemId::zdmInOptionSupportMulti, 0);
  HWND page = Open(kCustomSizePage);
  ASSERT_NE(page, nullptr);
  PageRecord* rec = CtxFindPageById(ctx_, kCustomSizePage);
  ItemSetById(ctx_, ItemId::wdmFreeSizeOrient, 1);
  ItemSetById(ctx_, ItemId::wdmFreeSizeTray, 1);
  ItemSetById(ctx_, ItemId::wdmFreeSizeWidth, ItemDisplayToDots(ctx_, 0, 2100));
  ItemSetById(ctx_, ItemId::wdmFreeSizeLength, ItemDisplayToDots(ctx_, 0, 2970));
  PaperPageListCapture(ctx_);
  PageRefresh(ctx_, rec, 1);
  EXPECT_TRUE(Checked(page, kPortrait));
  EXPECT_FALSE(Checked(page, kLandscape));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, kLandscape))) << "greyed, not hidden";
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, kLandscape))) << "no landscape without the multi-purpose feed";

  ItemSetById(ctx_, ItemId::zdmInOptionSupportMulti, 1);
  PageRefresh(ctx_, rec, 1);
  ASSERT_TRUE(IsWindowEnabled(GetDlgItem(page, kLandscape)));
  ASSERT_TRUE(ui_.Click(page, kLandscape));
  EXPECT_EQ(Get(ItemId::wdmFreeSizeOrient), 2);
  EXPECT_EQ(ctx_->work->freeSizes[0].orient, 2) << "the slot took it at once";

  SendMessageW(page, WM_VSCROLL, SB_LINEUP, reinterpret_cast<LPARAM>(GetDlgItem(page, kWidthSpin)));
  EXPECT_EQ(ItemDotsToDisplay(ctx_, 0, Get(ItemId::wdmFreeSizeWidth)), 2101);
  WCHAR text[32] = {};
  GetDlgItemTextW(page, kWidthEdit, text, 32);
  EXPECT_EQ(std::u16string(text).substr(0, 5), u"210.1");
  EXPECT_EQ(ctx_->work->freeSizes[0].width, Get(ItemId::wdmFreeSizeWidth)) << "the slot took it at once";

  // Another slot and back: the first slot kept both.
  ChooseSlot(page, 1);
  ChooseSlot(page, 0);
  EXPECT_EQ(Get(ItemId::wdmFreeSizeOrient), 2);
  EXPECT_EQ(ItemDotsToDisplay(ctx_, 0, Get(ItemId::wdmFreeSizeWidth)), 2101);
  EXPECT_TRUE(Checked(page, kLandscape));
  EXPECT_FALSE(Checked(page, kPortrait));
  DestroyWindow(page);
}
