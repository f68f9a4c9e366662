// The chapter dialog of the built-in model used as a user uses it: pages
// typed into its edit and added with its button fill the chapter list and
// its owner-drawn rows; a malformed text is refused with its warning and
// leaves the list as it was; delete all empties it after its question. The
// cover, mark, back cover, reverse cover and chapter dialogs mark the
// default trays in their tray combos and paint their tray labels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/chapter_module.h"
#include "pages/page_fixture.h"
#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/env_flags.h"
#include "settings/item_values.h"
#include "storage/data_dirs.h"
#include "storage/item_storage.h"
#include "storage/prn_names.h"
#include "win/profile.h"
#include "win/controls.h"

namespace {

constexpr WORD kChapterPage = 1044;

class ChapterPageTest : public PageTest {
 protected:
  ChapterPageTest() : PageTest(u"Chapter Page Printer") {}
  void SetUp() override {
    PageTest::SetUp();
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
  }
  std::vector<int> Pages() {
    std::vector<int> pages;
    for (int n = 0; n < ChapterPageGetCount(ctx_); ++n) pages.push_back(ChapterPageGetEntry(ctx_, n)->page);
    return pages;
  }
  std::u16string Text(UINT id) {
    WCHAR text[512] = {};
    ResLoadString(ctx_, id, text, 512, 1);
    return text;
  }
  // Which of the five columns of a chapter row (number, pages, kind, tray,
  // print mode) the page draws.
  static std::vector<bool> DrawnColumns(HWND page, WORD listId, UINT row) {
    return PageTest::DrawnColumns(page, listId, row, {0, 24, 50, 142, 246});
  }
};

}  // namespace

TEST_F(ChapterPageTest, TypedPagesAreAddedOrRefused) {
  // The list's capacity comes from the printer's INI (the model's when the
  // INI names none): the printer here holds 20 chapters on 3 trays.
  ASSERT_TRUE(WritePrivateProfileStringW(PrnGetName(ctx_), u"ChapterMax", u"20", PathGetPrinterIni(ctx_)));
  ASSERT_TRUE(WritePrivateProfileStringW(PrnGetName(ctx_), u"ChapterTrayMax", u"3", PathGetPrinterIni(ctx_)));
  ItemLoadChapterLimits(ctx_);
  ItemSetById(ctx_, ItemId::wdmChapterKind, 0);
  HWND page = Open(kChapterPage);
  ASSERT_NE(page, nullptr);
  HWND list = GetDlgItem(page, 2800);
  ASSERT_NE(list, nullptr);
  // A row for every place of the list, drawn by the page in columns.
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 20);
  EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & LBS_OWNERDRAWFIXED, LBS_OWNERDRAWFIXED);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 16) << "the list-cell-size table's row height";
  ASSERT_TRUE(ui_.Type(page, 2776, u"5,1-3"));
  ASSERT_TRUE(ui_.Click(page, 2792));
  EXPECT_EQ(Pages(), (std::vector<int>{1, 2, 3, 5}));
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 20);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3) << "the last row is selected";
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 2802))) << "the selected chapter can be deleted";
  // The user picks a row: the list tells its page.
  const auto pick = [&](int row) {
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(2800, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    ui_.Pump();
  };
  pick(5);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 2802))) << "an empty place of the list has nothing to delete";
  pick(3);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 2802)));
  // Row 4 (page 5, a copy): number, pages, kind, tray and print mode; the
  // place after the chapters shows its number only.
  EXPECT_EQ(DrawnColumns(page, 2800, 3), (std::vector<bool>{true, true, true, true, true}));
  EXPECT_EQ(DrawnColumns(page, 2800, 4), (std::vector<bool>{true, false, false, false, false}));

  // "1-2-3" is malformed: its warning, and the list stays as it was.
  const std::u16string syntax = Text(kChapterErrSyntax);
  ASSERT_FALSE(syntax.empty());
  PlatUserExpectMessageBox(syntax.c_str(), IDOK);
  ASSERT_TRUE(ui_.Type(page, 2776, u"1-2-3"));
  ASSERT_TRUE(ui_.Click(page, 2792));
  EXPECT_EQ(PlatUserPendingMessageBoxes(), 0u);
  EXPECT_EQ(Pages(), (std::vector<int>{1, 2, 3, 5}));
  EXPECT_EQ(DrawnColumns(page, 2800, 4), (std::vector<bool>{true, false, false, false, false}));

  // Delete all asks first.
  PlatUserExpectMessageBox(nullptr, IDOK);
  ASSERT_TRUE(ui_.Click(page, 2803));
  EXPECT_TRUE(Pages().empty());
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 20);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(DrawnColumns(page, 2800, 0), (std::vector<bool>{true, false, false, false, false}));
  DestroyWindow(page);
}

// The tray combos of the cover-like dialogs and the chapter dialog: the
// tray the device query found as the default for that kind of sheet (or,
// for chapters, a tray it marked as a chapter tray) carries its mark after
// three blanks; the others read as their trays; choosing a marked entry
// keeps the tray.
TEST_F(ChapterPageTest, TrayCombosMarkTheDefaultTrays) {
  constexpr LONG kTray1 = 17001, kTray2 = 17003, kTray3 = 17002;
  ItemRecord* cover = ItemFindById(ctx_, ItemId::zdmCoverInputTray);
  ASSERT_NE(cover, nullptr);
  const auto stored = [&](LONG shown) { return static_cast<DWORD>(ItemShownToStored(ctx_, cover, shown)); };
  ItemSetById(ctx_, ItemId::zdmCoverDefTray, stored(kTray2));
  ItemSetById(ctx_, ItemId::zdmMPDefTray, stored(kTray3));
  ItemSetById(ctx_, ItemId::zdmReverseCoverDefTray, stored(kTray1));
  ItemSetById(ctx_, ItemId::zdmChapterDefTray1, stored(kTray1));
  // The second chapter tray is tray 3 by the device's mask (tray number 2).
  ItemSetById(ctx_, ItemId::zdmTrayChapterSep2, 1u << 2);
  struct Case {
    WORD page;
    WORD combo;
    BYTE bidi;       // the device query's bits in the environment
    LONG marked;     // the tray whose entry carries the mark, 0: none
    UINT mark;
  };
  const Case cases[] = {
      {1030, 2440, 0x01, kTray2, 916},
      {1030, 2440, 0x00, 0, 0},        // no default found: no mark
      {1043, 2752, 0x01, kTray2, 916},
      {1031, 2443, 0x02, kTray3, 911},
      {4014, 2846, 0x40, kTray1, 919},
      {4014, 2846, 0x01, 0, 0},        // the cover's bit marks no reverse cover
      {1044, 2771, 0x04, kTray1, 912},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " bidi " << int(c.bidi));
    CtxSetEnvBidiFunc(ctx_, c.bidi);
    HWND page = Open(c.page);
    ASSERT_NE(page, nullptr);
    HWND combo = GetDlgItem(page, c.combo);
    ASSERT_NE(combo, nullptr);
    const LRESULT rows = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    ASSERT_GT(rows, 2);
    int marks = 0;
    for (LRESULT row = 0; row < rows; ++row) {
      const auto value = static_cast<LONG>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(row), 0));
      std::u16string want = Text(static_cast<UINT>(value));
      if (value == c.marked) want += u"   " + Text(c.mark);
      // The chapter combo also marks tray 3, the device's second chapter tray.
      if (c.page == 1044 && value == kTray3) want += u"   " + Text(913);
      EXPECT_EQ(uiharness::Utf8(ComboText(combo, row)), uiharness::Utf8(want));
      marks += ComboText(combo, row) != Text(static_cast<UINT>(value));
    }
    EXPECT_EQ(marks, (c.marked != 0 ? 1 : 0) + (c.page == 1044 ? 1 : 0));
    // The marked entry chosen: the tray is kept, its entry shown selected.
    if (c.marked != 0) {
      ASSERT_TRUE(ui_.SelectData(page, c.combo, c.marked));
      PageRecord* rec = CtxFindPageById(ctx_, c.page);
      EXPECT_EQ(ItemGetControlShown(ctx_, CtxFindControlById(ctx_, rec, c.combo)), c.marked);
      const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
      EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0), c.marked);
    }
    DestroyWindow(page);
  }
  CtxSetEnvBidiFunc(ctx_, 0);
}

// The tray labels paint the tray their setting names: a label of the
// chosen tray shows more (its paper, orientation and media) than the
// name-only label of the same tray, and a label follows its setting.
TEST_F(ChapterPageTest, TrayLabelsPaintTheTrayTheirSettingNames) {
  HWND page = Open(1030);
  ASSERT_NE(page, nullptr);
  // Pixels of the label's own rectangle in the dialog's picture that
  // differ from its top-left one (the face colour).
  const auto inked = [&](WORD id) {
    const DWORD* pixels = nullptr;
    int w = 0, h = 0;
    EXPECT_TRUE(PlatUserPaintPicture(page, &pixels, &w, &h)) << id;
    RECT dialog{}, label{};
    GetWindowRect(page, &dialog);
    GetWindowRect(GetDlgItem(page, id), &label);
    label = RECT{label.left - dialog.left, label.top - dialog.top, label.right - dialog.left, label.bottom - dialog.top};
    int n = 0;
    const DWORD face = pixels != nullptr ? pixels[label.top * w + label.left] & 0xFFFFFF : 0;
    for (int y = label.top; pixels != nullptr && y < label.bottom && y < h; ++y)
      for (int x = label.left; x < label.right && x < w; ++x) n += (pixels[y * w + x] & 0xFFFFFF) != face;
    return n;
  };
  ItemSetShownById(ctx_, ItemId::zdmCoverInputTray, 17001);
  ItemSetShownById(ctx_, ItemId::zdmMPInputTray, 17001);
  const int full = inked(2458);
  const int nameOnly = inked(2463);
  EXPECT_GT(nameOnly, 0) << "the name-only label names its tray";
  EXPECT_GT(full, nameOnly) << "the full label shows the tray's paper and media too";
  ItemSetShownById(ctx_, ItemId::zdmCoverInputTray, 17004);
  EXPECT_NE(inked(2458), full) << "the label follows its setting (the bypass tray)";
  DestroyWindow(page);
}
