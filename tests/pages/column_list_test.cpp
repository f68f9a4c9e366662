// One row of an owner-drawn column list drawn into a bitmap: its
// background by state, a line before each column after the first and
// along the bottom, each text clipped to its own column, and the DC's
// colours left as the lists expect them.
#include <gtest/gtest.h>

#include "pages/column_list.h"
#include "win/gdi.h"
#include "win/user.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 16;
constexpr SHORT kStarts[] = {0, 24, 50, 142, 246};

class ColumnListTest : public testing::Test {
 protected:
  void SetUp() override {
    screen_ = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen_);
    bitmap_ = CreateCompatibleBitmap(screen_, kWidth, kHeight);
    old_ = SelectObject(dc_, bitmap_);
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    ReleaseDC(nullptr, screen_);
  }
  LONG Draw(UINT state, bool greyed, const WCHAR* const* texts, UINT action = ODA_DRAWENTIRE) {
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_LISTBOX;
    d.itemAction = action;
    d.itemState = state;
    d.hDC = dc_;
    d.rcItem = RECT{0, 0, kWidth, kHeight};
    const ColumnListStyle style{kStarts, 5, 320, greyed};
    return PageDrawColumnRow(&d, style, texts);
  }
  // Pixels of the column strip [x0, x1) between the top and the bottom
  // line that differ from the colour.
  int Differing(int x0, int x1, COLORREF colour) {
    int n = 0;
    for (int x = x0; x < x1; ++x)
      for (int y = 0; y < kHeight - 1; ++y) n += GetPixel(dc_, x, y) != colour;
    return n;
  }
  HDC screen_ = nullptr;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

}  // namespace

TEST_F(ColumnListTest, ColumnsStartPerTheirShareOfTheRow) {
  const ColumnListStyle style{kStarts, 5, 320, false};
  const RECT row{0, 0, 640, 16};
  const int expected[] = {0, 48, 100, 284, 492, 640};
  for (int n = 0; n <= 5; ++n) EXPECT_EQ(PageColumnLeft(style, row, n), expected[n]) << n;
}

TEST_F(ColumnListTest, ARowIsFilledLinedAndItsTextsStayInTheirColumns) {
  const COLORREF line = GetSysColor(COLOR_GRAYTEXT);
  struct Case {
    const char* name;
    UINT state;
    bool greyed;
    int background;
  };
  const Case cases[] = {
      {"a plain row", 0, false, COLOR_WINDOW},
      {"the selected row", ODS_SELECTED, false, COLOR_HIGHLIGHT},
      {"a read-only list's selected row", ODS_SELECTED, true, COLOR_BTNFACE},
  };
  // A long first text, an empty second column, a short third.
  const WCHAR* texts[] = {u"WWWWWWWWWWWWWWWWWWWW", u"", u"Copy", nullptr, nullptr};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const COLORREF back = GetSysColor(c.background);
    SetBkColor(dc_, RGB(1, 2, 3));
    EXPECT_EQ(Draw(c.state, c.greyed, texts), 1);
    // The lines before columns 1-4 and along the bottom.
    for (int x : {24, 50, 142, 246}) EXPECT_EQ(GetPixel(dc_, x, kHeight / 2), line) << "line at " << x;
    EXPECT_EQ(GetPixel(dc_, kWidth / 2, kHeight - 1), line);
    // The long text is cut at its column; the empty column is background.
    EXPECT_GT(Differing(0, 24, back), 0) << "the first text is drawn";
    EXPECT_EQ(Differing(25, 50, back), 0) << "nothing spills into the empty column";
    EXPECT_GT(Differing(51, 142, back), 0) << "the third text is drawn";
    EXPECT_EQ(Differing(143, 246, back), 0);
    EXPECT_EQ(SetTextColor(dc_, 0), GetSysColor(COLOR_MENUTEXT)) << "the text colour is the menu text's afterwards";
    EXPECT_EQ(SetBkColor(dc_, 0), RGB(1, 2, 3)) << "the background colour is as it was";
  }
}

TEST_F(ColumnListTest, AFocusActionDrawsNoColumns) {
  const COLORREF marker = RGB(9, 9, 9);
  RECT all{0, 0, kWidth, kHeight};
  HBRUSH brush = CreateSolidBrush(marker);
  FillRect(dc_, &all, brush);
  DeleteObject(brush);
  const WCHAR* texts[] = {u"1", u"5", u"Copy", u"Tray 1", u"Off"};
  EXPECT_EQ(Draw(0, false, texts, ODA_FOCUS), 1);
  // Only the focus rectangle's edge may change; the inside is untouched.
  int changed = 0;
  for (int x = 2; x < kWidth - 2; ++x)
    for (int y = 2; y < kHeight - 2; ++y) changed += GetPixel(dc_, x, y) != marker;
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(PageDrawColumnRow(nullptr, ColumnListStyle{kStarts, 5, 320, false}, texts), 0);
}
