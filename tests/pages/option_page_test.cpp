// The device sheet's option page of the built-in model used as a user uses
// it: every option of the list toggled by a space and back, a click on a
// row, the tray list the rules leave (a tray without its feed unit is not
// listed and its field bit is cleared), a tray picked in the list loading
// its four controls without writing an item, and those controls writing
// the picked tray's items.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "modules/option_module.h"
#include "pages/page_fixture.h"
#include "plat/ui_harness.h"
#include "settings/devmode_layout.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "win/controls.h"
#include "win/user.h"

namespace {

constexpr WORD kOptionPage = 1011;
constexpr int kOptionList = 2164, kTrayList = 2166, kTrayPaper = 2168, kTrayMedia = 2170;
constexpr int kPortrait = 2173, kLandscape = 2175, kTrayLock = 2551;
// The model's shown tray values.
constexpr WORD kTray1 = 17001, kTray2 = 17003, kTray3 = 17002, kBypass = 17004;

class OptionPageTest : public PageTest {
 protected:
  OptionPageTest() : PageTest(u"Option Page Printer") {}
  std::vector<BYTE> Settings() { return std::vector<BYTE>(ctx_->settings, ctx_->settings + kDmSettingsBufferSize); }
  LONG Get(WORD id) { return static_cast<LONG>(ItemGetById(ctx_, id)); }
  // The trays the list view shows, by their item data.
  std::vector<LPARAM> Trays(HWND page) {
    HWND view = GetDlgItem(page, kTrayList);
    std::vector<LPARAM> trays;
    const LRESULT n = SendMessageW(view, LVM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      LVITEMW item{};
      item.mask = LVIF_PARAM;
      item.iItem = static_cast<int>(i);
      SendMessageW(view, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
      trays.push_back(item.lParam);
    }
    return trays;
  }
  LRESULT ComboData(HWND page, int id) {
    HWND combo = GetDlgItem(page, id);
    const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    return at < 0 ? -1 : SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
  }
  bool Checked(HWND page, int id) { return SendMessageW(GetDlgItem(page, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  // The option list's row of a key selected, then a space typed into it.
  bool Toggle(HWND page, DWORD key) {
    if (!ui_.SelectData(page, kOptionList, static_cast<LPARAM>(key))) return false;
    PostMessageW(GetDlgItem(page, kOptionList), WM_CHAR, u' ', 1);
    return ui_.Pump();
  }
};

}  // namespace

// The list offers the twelve rows of the option table, each drawn and
// toggled as its row says: a space switches it on and again off, and the
// feed-unit rows rebuild the tray list, which then follows the rules.
TEST_F(OptionPageTest, EveryOptionTogglesFromTheList) {
  HWND page = Open(kOptionPage);
  ASSERT_NE(page, nullptr);
  HWND list = GetDlgItem(page, kOptionList);
  ASSERT_NE(list, nullptr);
  int rows = 0;
  for (const OptionRow* r = TabGetOptionRows(); r->key != 0; ++r) ++rows;
  ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), rows);
  for (const OptionRow* r = TabGetOptionRows(); r->key != 0; ++r) {
    SCOPED_TRACE(r->key);
    const int before = OptionRowIsOn(ctx_, r);
    ASSERT_TRUE(Toggle(page, r->key));
    EXPECT_NE(OptionRowIsOn(ctx_, r), before);
    OptionTrayList want{};
    OptionPageBuildTrays(ctx_, kOptionTrayFirst, &want);
    EXPECT_EQ(static_cast<int>(Trays(page).size()), want.count) << "the tray list follows the units";
    ASSERT_TRUE(Toggle(page, r->key));
    if (r->key != 607 && r->key != 609 && r->key != 613 && r->key != 612) {
      // Those memory rows' off lists name their own size: they stay on.
      EXPECT_EQ(OptionRowIsOn(ctx_, r), before);
    }
  }
}

// A click on the list toggles the selected row's option as a space does
// (the press selects a row, the release toggles it; the list stand-in
// selects by its pick): two feed units bring trays 2 and 3 into the tray
// list, and a second click takes them out again.
TEST_F(OptionPageTest, ClickOnARowTogglesItsOption) {
  HWND page = Open(kOptionPage);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(ui_.SelectData(page, kOptionList, 144));
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdm1StepOptionNum), 0) << "selecting a row toggles nothing";
  ASSERT_TRUE(ui_.Click(page, kOptionList));
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdm1StepOptionNum), 2);
  EXPECT_EQ(Trays(page), (std::vector<LPARAM>{kTray1, kTray2, kTray3, kBypass}));
  ASSERT_TRUE(ui_.Click(page, kOptionList));
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdm1StepOptionNum), 0);
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdmSourceOptionType1Step), 0);
  EXPECT_EQ(Trays(page), (std::vector<LPARAM>{kTray1, kBypass}));
}

// A tray whose feed unit is not installed is not listed, and its field bit
// (set before) is cleared; the listed trays' bits are set.
TEST_F(OptionPageTest, TrayWithoutItsUnitIsUnlistedAndItsBitCleared) {
  ItemSetById(ctx_, ItemId::zdmTrayField0 + 2, 1);
  ItemSetById(ctx_, ItemId::zdmTrayField0, 0);
  HWND page = Open(kOptionPage);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Trays(page), (std::vector<LPARAM>{kTray1, kBypass}));
  EXPECT_EQ(Get(ItemId::zdmTrayField0 + 2), 0);
  EXPECT_EQ(Get(ItemId::zdmTrayField0), 1);
}

// Picking a tray in the list shows its paper, media, orientation and lock
// and writes nothing; changing them then writes that tray's items only.
TEST_F(OptionPageTest, PickedTrayLoadsItsControlsWithoutWriting) {
  ItemSetShownById(ctx_, ItemId::zdmSourceOptionType1Step, 1);
  ItemSetShownById(ctx_, ItemId::zdm1StepOptionNum, 1);
  HWND page = Open(kOptionPage);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(Trays(page), (std::vector<LPARAM>{kTray1, kTray2, kBypass}));
  HWND paper = GetDlgItem(page, kTrayPaper);
  HWND media = GetDlgItem(page, kTrayMedia);
  ASSERT_GT(SendMessageW(paper, CB_GETCOUNT, 0, 0), 2);
  ASSERT_GT(SendMessageW(media, CB_GETCOUNT, 0, 0), 2);
  const LONG paper2 = static_cast<LONG>(SendMessageW(paper, CB_GETITEMDATA, 2, 0));
  const LONG media2 = static_cast<LONG>(SendMessageW(media, CB_GETITEMDATA, 2, 0));
  ASSERT_EQ(OptionPageSetTrayValue(ctx_, kTray2, ItemId::zdmTray1Paper, paper2), 1);
  ASSERT_EQ(OptionPageSetTrayValue(ctx_, kTray2, ItemId::zdmTray1Media, media2), 1);
  ASSERT_EQ(OptionPageSetTrayValue(ctx_, kTray2, ItemId::zdmTrayOrient0, 1), 1);
  ASSERT_EQ(OptionPageSetTrayValue(ctx_, kTray2, ItemId::zdmTrayLock0, 1), 1);
  EXPECT_TRUE(Checked(page, kPortrait)) << "tray 1 is bound first";

  const std::vector<BYTE> before = Settings();
  ASSERT_TRUE(ui_.SelectData(page, kTrayList, kTray2));
  EXPECT_EQ(Settings(), before) << "picking a tray writes no item";
  EXPECT_EQ(ComboData(page, kTrayPaper), paper2);
  EXPECT_EQ(ComboData(page, kTrayMedia), media2);
  EXPECT_TRUE(Checked(page, kLandscape));
  EXPECT_FALSE(Checked(page, kPortrait));
  EXPECT_TRUE(Checked(page, kTrayLock));

  // Back to tray 1: its own values, still without a write.
  ASSERT_TRUE(ui_.SelectData(page, kTrayList, kTray1));
  EXPECT_EQ(Settings(), before);
  EXPECT_TRUE(Checked(page, kPortrait));
  EXPECT_FALSE(Checked(page, kTrayLock));

  // Tray 1's controls write tray 1's items, and tray 2 keeps its own.
  const LONG paper3 = static_cast<LONG>(SendMessageW(paper, CB_GETITEMDATA, 3, 0));
  ASSERT_TRUE(ui_.SelectData(page, kTrayPaper, paper3));
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdmTray1Paper), paper3);
  ASSERT_TRUE(ui_.Click(page, kLandscape));
  EXPECT_EQ(Get(ItemId::zdmTrayOrient0), 1);
  ASSERT_TRUE(ui_.Click(page, kTrayLock));
  EXPECT_EQ(Get(ItemId::zdmTrayLock0), 1);
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdmTray1Paper + 1), paper2);
  EXPECT_EQ(Get(ItemId::zdmTrayOrient0 + 1), 1);
}

// What the rows show: each option row's check picture follows its option
// (a box of black edge, ticked when on; a grey edge while the list is
// disabled), and each tray row's orientation picture follows the tray's
// orientation as the machine feeds it (a sheet upright or lying down).
TEST_F(OptionPageTest, RowsShowTheirCheckAndOrientationPictures) {
  HWND page = Open(kOptionPage);
  ASSERT_NE(page, nullptr);
  HWND list = GetDlgItem(page, kOptionList);
  HWND view = GetDlgItem(page, kTrayList);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(view, nullptr);
  // Pixels of one colour inside a rectangle of a window, and their extent.
  struct Ink {
    int count = 0;
    int width = 0;
    int height = 0;
  };
  auto ink = [&](HWND w, const RECT& r, COLORREF colour) {
    InvalidateRect(w, nullptr, TRUE);
    ui_.Pump();
    HDC dc = GetDC(w);
    Ink out;
    int left = r.right, right = r.left - 1, top = r.bottom, bottom = r.top - 1;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (GetPixel(dc, x, y) == colour) {
          ++out.count;
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ReleaseDC(w, dc);
    out.width = right - left + 1;
    out.height = bottom - top + 1;
    return out;
  };

  // The room left of the two feed units' row text: the check picture.
  ASSERT_TRUE(ui_.SelectData(page, kOptionList, 144));
  const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
  RECT row{};
  ASSERT_NE(SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&row)), LB_ERR);
  // Inside the row's edge, where the focus frame of the selected row lies.
  RECT check{row.left + 1, row.top + 1, row.left + (row.bottom - row.top) * 2 - 2, row.bottom - 1};
  const Ink off = ink(list, check, RGB(0, 0, 0));
  EXPECT_EQ(off.count, 40) << "the box's edge, eleven pixels a side";
  EXPECT_EQ(off.width, 11);
  EXPECT_EQ(off.height, 11);
  ASSERT_TRUE(ui_.Click(page, kOptionList));
  ASSERT_EQ(ItemGetShownById(ctx_, ItemId::zdm1StepOptionNum), 2);
  EXPECT_GT(ink(list, check, RGB(0, 0, 0)).count, 40 + 10) << "the tick inside the box";
  EnableWindow(list, FALSE);
  EXPECT_EQ(ink(list, check, RGB(0, 0, 0)).count, 0) << "grey: no black";
  EXPECT_GT(ink(list, check, RGB(0x80, 0x80, 0x80)).count, 40) << "grey edge and tick";
  EnableWindow(list, TRUE);

  // The tray list's third column of tray 1's row.
  RECT cell{};
  cell.left = LVIR_BOUNDS;
  ASSERT_TRUE(SendMessageW(view, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&cell)));
  const int first = static_cast<int>(SendMessageW(view, LVM_GETCOLUMNWIDTH, 0, 0));
  const int second = static_cast<int>(SendMessageW(view, LVM_GETCOLUMNWIDTH, 1, 0));
  const int third = static_cast<int>(SendMessageW(view, LVM_GETCOLUMNWIDTH, 2, 0));
  cell.left += first + second;
  cell.right = cell.left + third;
  ASSERT_TRUE(ui_.SelectData(page, kTrayList, kTray2)) << "tray 1's row unselected: drawn on the window colour";
  const bool feedsLong = ItemGetById(ctx_, ItemId::zdmMachineTypeFeed) == 1;
  ASSERT_EQ(OptionPageSetTrayValue(ctx_, kTray1, ItemId::zdmTrayOrient0, 0), 1);
  const Ink portrait = ink(view, cell, RGB(0x80, 0x80, 0x80));
  ASSERT_EQ(OptionPageSetTrayValue(ctx_, kTray1, ItemId::zdmTrayOrient0, 1), 1);
  const Ink landscape = ink(view, cell, RGB(0x80, 0x80, 0x80));
  ASSERT_GT(portrait.count, 20);
  ASSERT_GT(landscape.count, 20);
  // A landscape tray on a machine feeding the long edge first shows the
  // sheet lying, as a portrait tray does on one feeding the short edge.
  const Ink& lying = feedsLong ? landscape : portrait;
  const Ink& upright = feedsLong ? portrait : landscape;
  EXPECT_GT(lying.width, lying.height);
  EXPECT_GT(upright.height, upright.width);
}
