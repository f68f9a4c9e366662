// Tab controls: the tabs and current tab their messages leave, what a click
// on a tab asks and tells the parent (and the parent refusing), and one
// made from a dialog template.
#include <gtest/gtest.h>

#include "user_test_util.h"

using namespace usertest;
using Strings = std::vector<std::string>;

namespace {

// A parent that logs TCN_SELCHANGING and TCN_SELCHANGE with the current tab
// at that moment, as "changing <cur>" and "change <cur>"; g_refuse is its
// answer to TCN_SELCHANGING.
Strings g_notes;
// What the parent answers to TCN_SELCHANGING: TRUE keeps the old tab current. ParentProc has no
// link to the fixture, so this is a global that SetUp puts back to false.
bool g_refuse = false;
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NOTIFY) {
    auto* nm = reinterpret_cast<NMHDR*>(lp);
    EXPECT_EQ(static_cast<UINT_PTR>(wp), nm->idFrom);
    // Asks the control while it is still inside its own notification, so the number shows whether
    // the change has happened yet: the old tab at TCN_SELCHANGING, the new one at TCN_SELCHANGE.
    LRESULT cur = SendMessageW(nm->hwndFrom, TCM_GETCURSEL, 0, 0);
    if (nm->code == TCN_SELCHANGING) {
      g_notes.push_back("changing " + std::to_string(cur));
      return g_refuse ? TRUE : FALSE;
    }
    if (nm->code == TCN_SELCHANGE) g_notes.push_back("change " + std::to_string(cur));
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Answers the new tab's index, or -1 when the control refuses. The const_cast is needed because
// TCITEMW serves for reading and writing alike; an insert only reads the text.
LRESULT Insert(HWND tab, int at, const char16_t* text, LPARAM data = 0) {
  TCITEMW item{};
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = const_cast<LPWSTR>(text);
  item.lParam = data;
  return SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
}

// "?" means the control refused the index, which keeps a missing tab apart from one with empty
// text. The caller's data is written only on success.
std::string TextOf(HWND tab, int i, LPARAM* data = nullptr) {
  WCHAR buf[32] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = buf;
  item.cchTextMax = 32;
  if (!SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item))) return "?";
  if (data) *data = item.lParam;
  return uiharness::Utf8(buf);
}

class TabControl : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = u"TabParent";
    RegisterClassW(&wc);
    parent = CreateWindowExW(0, u"TabParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                             nullptr);
    tab = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, parent,
                          reinterpret_cast<HMENU>(static_cast<uintptr_t>(9)), nullptr, nullptr);
    g_notes.clear();
    g_refuse = false;
  }
  // A click in the middle of tab i.
  bool ClickTab(int i) {
    // The tab's rectangle is in the control's own coordinates, which is also how ClickAt counts
    // its point, so nothing needs mapping to the parent.
    RECT r{};
    if (!SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r))) return false;
    return ui.ClickAt(parent, 9, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  Strings Tabs() {
    Strings out;
    int n = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) out.push_back(TextOf(tab, i));
    return out;
  }
  int Cur() { return static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0)); }
  uiharness::Harness ui;
  HWND parent = nullptr;
  HWND tab = nullptr;
};

// The current index follows its tab: inserting "Main" at 0 moves "Paper" from 0 to 1, and deleting
// "Main" moves it back to 0. Deleting "Paper" itself leaves -1, and "Finish" does not take its
// place.
TEST_F(TabControl, InsertingAndDeletingKeepsTheSameTabCurrent) {
  EXPECT_EQ(Cur(), -1);
  EXPECT_EQ(Insert(tab, 0, u"Paper"), 0);
  EXPECT_EQ(Cur(), 0);  // the first tab becomes current
  EXPECT_EQ(Insert(tab, 5, u"Finish"), 1);  // past the end: appended
  EXPECT_EQ(Insert(tab, 0, u"Main"), 0);    // before the current tab
  EXPECT_EQ(Tabs(), (Strings{"Main", "Paper", "Finish"}));
  EXPECT_EQ(Cur(), 1);  // still "Paper"
  EXPECT_EQ(Insert(tab, -1, u"Bad"), -1);
  EXPECT_EQ(SendMessageW(tab, TCM_INSERTITEMW, 0, 0), -1);
  EXPECT_EQ(SendMessageW(tab, TCM_DELETEITEM, 0, 0), TRUE);
  EXPECT_EQ(Cur(), 0);  // still "Paper"
  EXPECT_EQ(SendMessageW(tab, TCM_DELETEITEM, 7, 0), FALSE);
  EXPECT_EQ(SendMessageW(tab, TCM_DELETEITEM, 0, 0), TRUE);
  EXPECT_EQ(Cur(), -1);  // the current tab went
  EXPECT_EQ(Tabs(), (Strings{"Finish"}));
  EXPECT_EQ(SendMessageW(tab, TCM_DELETEALLITEMS, 0, 0), TRUE);
  EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(g_notes, Strings{});  // the program's own changes tell nobody
}

TEST_F(TabControl, ItemsKeepTheirTextAndDataAndShortBuffersAreCut) {
  Insert(tab, 0, u"Layout", 0x1234);
  LPARAM data = 0;
  EXPECT_EQ(TextOf(tab, 0, &data), "Layout");
  EXPECT_EQ(data, 0x1234);
  // Filled with letters, so the null that ends the result must come from the control. The size of
  // 4 counts that null, so "Layout" is cut to "Lay".
  WCHAR small[4] = {u'x', u'x', u'x', u'x'};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = small;
  item.cchTextMax = 4;
  EXPECT_TRUE(SendMessageW(tab, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(std::u16string(small), u"Lay");
  EXPECT_EQ(TextOf(tab, 1), "?");
}

// The rows form a chain on one control, so their order matters: each starts from the tab the row
// before left current. Setting 2 answers 0, then setting 1 answers 2. The refused indexes 3 and -1
// leave tab 1 current, which is why the last row answers 1.
TEST_F(TabControl, SetCurSelAnswersThePreviousTabAndRefusesOthers) {
  // Index 9 lies past the end, so each tab is appended and the order is A, B, C.
  for (const char16_t* t : {u"A", u"B", u"C"}) Insert(tab, 9, t);
  struct Case {
    int set;
    LRESULT answer;
    int cur;
  } cases[] = {{2, 0, 2}, {1, 2, 1}, {3, -1, 1}, {-1, -1, 1}, {0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, static_cast<WPARAM>(c.set), 0), c.answer);
    EXPECT_EQ(Cur(), c.cur);
  }
  EXPECT_EQ(g_notes, Strings{});
}

// A refusal ends the exchange after the question, so no "change" note follows. A click on the tab
// that is already current neither asks nor tells.
TEST_F(TabControl, AClickAsksTheParentThenChangesAndTells) {
  struct Case {
    const char* what;
    int start, click;
    bool refuse;
    int cur;
    Strings notes;
  } cases[] = {
      {"another tab", 0, 2, false, 2, {"changing 0", "change 2"}},
      {"the parent refuses", 0, 2, true, 0, {"changing 0"}},
      {"the current tab again", 1, 1, false, 1, {}},
      {"back to the first", 2, 0, false, 0, {"changing 2", "change 0"}},
  };
  for (const char16_t* t : {u"Main", u"Paper/Quality", u"Finish"}) Insert(tab, 9, t);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Setting the tab by message does not ask the parent, so it works even while g_refuse still
    // holds the answer of the row before.
    SendMessageW(tab, TCM_SETCURSEL, static_cast<WPARAM>(c.start), 0);
    g_notes.clear();
    g_refuse = c.refuse;
    ASSERT_TRUE(ClickTab(c.click));
    EXPECT_EQ(g_notes, c.notes);
    EXPECT_EQ(Cur(), c.cur);
  }
  // Past the last tab, and in the display area below the tabs: nothing.
  RECT last{};
  SendMessageW(tab, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&last));
  g_notes.clear();
  ASSERT_TRUE(ui.ClickAt(parent, 9, last.right + 10, (last.top + last.bottom) / 2));
  ASSERT_TRUE(ui.ClickAt(parent, 9, 20, 150));
  EXPECT_EQ(g_notes, Strings{});
  // Still the tab that the last row of the table left current.
  EXPECT_EQ(Cur(), 0);
}

TEST_F(TabControl, TabsLieSideBySideAndTheDisplayAreaBelowThem) {
  for (const char16_t* t : {u"Main", u"Paper/Quality"}) Insert(tab, 9, t);
  RECT a{}, b{};
  ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&a)));
  ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&b)));
  EXPECT_EQ(a.right, b.left);
  EXPECT_GT(b.right - b.left, a.right - a.left);  // the longer text, the wider tab
  RECT area{0, 0, 300, 200};
  SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  EXPECT_GE(area.top, a.bottom);
  // FALSE turned the control's rectangle into the display area; TRUE goes the other way and must
  // give back exactly the 300 x 200 it came from.
  RECT back = area;
  SendMessageW(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&back));
  EXPECT_EQ(back.left, 0);
  EXPECT_EQ(back.top, 0);
  EXPECT_EQ(back.right, 300);
  EXPECT_EQ(back.bottom, 200);
}

TEST_F(TabControl, FromATemplateAndInTheSnapshot) {
  const char* source = R"(
DIALOG 320 0 0 160 100
CAPTION "Tabs"
{
  CONTROL 1 "SysTabControl32" "" 5 5 150 90 WS_TABSTOP
}
)";
  HINSTANCE mod = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x5E00));
  ASSERT_TRUE(PlatUserAddDialogTemplates(mod, source)) << PlatUserTemplateError();
  // The dialog procedure handles nothing, so TCN_SELCHANGING is answered with 0 and the click
  // below may change the tab.
  HWND dlg = CreateDialogParamW(mod, MAKEINTRESOURCEW(320), nullptr,
                                [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);  // a user reaches only what is shown
  HWND t = GetDlgItem(dlg, 1);
  Insert(t, 0, u"One");
  Insert(t, 1, u"Two");
  RECT r{};
  SendMessageW(t, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  ASSERT_TRUE(ui.ClickAt(dlg, 1, r.left + 3, r.top + 3));
  // The first insert made tab 0 current, so the 1 in the last column is the work of the click.
  std::vector<uiharness::ControlRow> want = {{1, "SysTabControl32", true, true, "", -1, 1}};
  EXPECT_EQ(ui.Snapshot(dlg), want);
  UpdateWindow(dlg);  // paints the tabs without complaint
}

}  // namespace
