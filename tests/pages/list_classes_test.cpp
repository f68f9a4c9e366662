// The list and combo classes on pages of the built-in model: what the
// lists offer and select, what a user's pick commits, and the owner-drawn
// rows' bounds.
#include <gtest/gtest.h>

#include <string>

#include "pages/page_fixture.h"
#include "pages/pages.h"
#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_strings.h"
#include "storage/user_lists.h"
#include "ui/res_fixture.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/gdi.h"
#include "win/prsht.h"

namespace {

class ListClassesTest : public PageTest {
 protected:
  ListClassesTest() : PageTest(u"List Classes Printer") {}
  std::u16string ComboText(HWND combo, LRESULT row) {
    const LRESULT len = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(row), 0);
    std::u16string text(static_cast<size_t>(len > 0 ? len : 0) + 1, u'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(len > 0 ? len : 0));
    return text;
  }
};

constexpr LONG kPaperA4 = 9;
constexpr LONG kPaperLetter = 1;

// Every combo of the paper page lists the available options by their
// names, one row per option with its value id as item data, and selects
// the row of the item's value.
TEST_F(ListClassesTest, CombosListReadableOptionsAndSelectTheValue) {
  ASSERT_NE(Open(1002), nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1002);
  ASSERT_NE(page, nullptr);
  const WORD combos[] = {2101, 2103, 2104};
  for (WORD id : combos) {
    SCOPED_TRACE(id);
    ControlRecord* c = CtxFindControlById(ctx_, page, id);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->window, nullptr);
    const LRESULT rows = SendMessageW(c->window, CB_GETCOUNT, 0, 0);
    ASSERT_GT(rows, 0);
    for (LRESULT r = 0; r < rows; ++r) {
      const std::u16string text = ComboText(c->window, r);
      ASSERT_FALSE(text.empty()) << "row " << r;
      const bool digitsOnly = text.find_first_not_of(u"0123456789") == std::u16string::npos;
      EXPECT_FALSE(digitsOnly) << "row " << r << " shows a number, not a name";
    }
    const LRESULT sel = SendMessageW(c->window, CB_GETCURSEL, 0, 0);
    ASSERT_GE(sel, 0);
    EXPECT_EQ(SendMessageW(c->window, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0),
              ItemGetControlShown(ctx_, c));
  }
  ControlRecord* paper = CtxFindControlById(ctx_, page, 2101);
  const LRESULT a4 = SendMessageW(paper->window, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(u"A4"));
  EXPECT_GE(a4, 0) << "the A4 paper reads \"A4\"";
}

// A pick commits through the rules on the current page only; picking the
// value already shown stores nothing; no selection does nothing; and a value
// that no row holds clears the selection.
TEST_F(ListClassesTest, ComboPickCommitsOnTheCurrentPageOnly) {
  ASSERT_NE(Open(1002), nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1002);
  ControlRecord* paper = CtxFindControlById(ctx_, page, 2101);
  ASSERT_NE(paper, nullptr);
  ASSERT_EQ(PageApplyControlValue(ctx_, page, paper, kPaperA4), 0);
  CtlShowValue(ctx_, page, paper);
  auto pick = [&](LONG value) {
    const LRESULT row = [&] {
      const LRESULT n = SendMessageW(paper->window, CB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < n; ++i)
        if (SendMessageW(paper->window, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == value) return i;
      return LRESULT{-1};
    }();
    SendMessageW(paper->window, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    return CtlNotify(ctx_, page, paper, MAKEWPARAM(paper->controlId, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(paper->window));
  };
  struct Case {
    const char* name;
    WORD currentPage;
    LONG pick;
    int handled;
    LONG after;
  };
  const Case cases[] = {
      {"another page is current: nothing", 1004, kPaperLetter, 0, kPaperA4},
      {"letter on the paper page", 1002, kPaperLetter, 1, kPaperLetter},
      {"the same value again", 1002, kPaperLetter, 1, kPaperLetter},
      {"no row selected", 1002, -12345, 0, kPaperLetter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctx_->pageId = c.currentPage;
    ItemRecord* item = paper->item;
    item->state &= static_cast<uint16_t>(~kItemChangeMarkMask);
    EXPECT_EQ(pick(c.pick), c.handled);
    EXPECT_EQ(ItemGetControlShown(ctx_, paper), c.after);
    if (std::string(c.name) == "the same value again") {
      EXPECT_EQ(item->state & kItemChangeMarkMask, 0) << "the same value is not stored again";
    }
  }
  // A value no row holds: no selection.
  ItemSetControlShown(ctx_, paper, 0x7FFF);
  CtlShowValue(ctx_, page, paper);
  EXPECT_EQ(SendMessageW(paper->window, CB_GETCURSEL, 0, 0), CB_ERR);
}

// The preset list never shows more rows than the stored preset count,
// whatever the data file offers.
TEST_F(ListClassesTest, PresetListRowsAreBoundedByTheStoredCount) {
  ASSERT_NE(Open(1001), nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1001);
  ControlRecord* list = CtxFindControlById(ctx_, page, 2001);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->window, nullptr);
  const LRESULT rows = SendMessageW(list->window, LB_GETCOUNT, 0, 0);
  EXPECT_LE(rows, PresetGetCount(ctx_));
}

// Owner-drawn rows: a row index past the list, or a row whose text is
// longer than the scratch text, is drawn without reading or writing past
// a buffer (the sanitizers watch), and a row of another control is not
// taken.
TEST_F(ListClassesTest, DrawnRowsStayWithinTheirBuffers) {
  ASSERT_NE(Open(1002), nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1002);
  ControlRecord* paper = CtxFindControlById(ctx_, page, 2101);
  ASSERT_NE(paper, nullptr);
  // The model draws no combo itself: the paper combo is taken as an
  // owner-drawn one (class 48) to reach the row painter.
  ControlRecord drawn = *paper;
  drawn.classId = 48;
  const std::u16string longText(3000, u'x');
  const LRESULT longRow =
      SendMessageW(drawn.window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(longText.c_str()));
  ASSERT_GE(longRow, 0);
  SendMessageW(drawn.window, CB_SETITEMDATA, static_cast<WPARAM>(longRow), kPaperA4);
  HDC dc = GetDC(drawn.window);
  struct Case {
    const char* name;
    UINT ctlId;
    UINT row;
    int handled;
  };
  const Case cases[] = {
      {"first row", drawn.controlId, 0, 1},
      {"row longer than the scratch text", drawn.controlId, static_cast<UINT>(longRow), 1},
      {"row past the list", drawn.controlId, static_cast<UINT>(longRow + 5), 0},
      {"no row", drawn.controlId, static_cast<UINT>(-1), 0},
      {"another control's item", 2103, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DRAWITEMSTRUCT d{};
    d.CtlID = c.ctlId;
    d.itemID = c.row;
    d.itemAction = ODA_DRAWENTIRE;
    d.hwndItem = drawn.window;
    d.hDC = dc;
    d.rcItem = RECT{0, 0, 120, 16};
    d.itemData = static_cast<ULONG_PTR>(kPaperA4);
    EXPECT_EQ(CtlMessage(ctx_, page, &drawn, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&d)), c.handled);
  }
  ReleaseDC(drawn.window, dc);
}

}  // namespace
