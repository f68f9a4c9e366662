// The standard controls on their own: edit typing rules, the item lists of
// list and combo boxes, and the check states of buttons and radio groups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "user_test_util.h"
#include "win/kernel.h"

using namespace usertest;
using Strings = std::vector<std::string>;

namespace {

// A parent that logs the WM_COMMAND notifications of its controls as
// "<id>:<code>".
Strings g_notes;
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND) g_notes.push_back(std::to_string(LOWORD(wp)) + ":" + std::to_string(HIWORD(wp)));
  return DefWindowProcW(hwnd, msg, wp, lp);
}

class Controls : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = u"NoteParent";
    RegisterClassW(&wc);
    parent = CreateWindowExW(0, u"NoteParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr, nullptr,
                             nullptr);
    g_notes.clear();
  }
  HWND Make(const char16_t* cls, DWORD style, int id, const char16_t* text = u"") {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 20, parent,
                           reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
  }
  std::string Text(HWND hwnd) {
    WCHAR buf[64];
    GetWindowTextW(hwnd, buf, 64);
    return uiharness::Utf8(buf);
  }
  uiharness::Harness ui;
  HWND parent = nullptr;
};

TEST_F(Controls, EditTypingFollowsSelectionLimitAndStyle) {
  const std::string upd = "1:" + std::to_string(EN_UPDATE), chg = "1:" + std::to_string(EN_CHANGE),
                    max = "1:" + std::to_string(EN_MAXTEXT);
  struct Case {
    const char* what;
    DWORD style;
    const char16_t* initial;
    int selStart, selEnd;
    int limit;  // 0: none set
    std::u16string typed;
    std::string text;
    Strings notes;
  } cases[] = {
      {"insert at the caret", 0, u"ac", 1, 1, 0, u"b", "abc", {upd, chg}},
      {"replace the selection", 0, u"hello", 1, 4, 0, u"E", "hEo", {upd, chg}},
      {"backspace", 0, u"abc", 3, 3, 0, u"\b\b", "a", {upd, chg, upd, chg}},
      {"backspace deletes the selection", 0, u"abcd", 1, 3, 0, u"\b", "ad", {upd, chg}},
      {"backspace at the start", 0, u"abc", 0, 0, 0, u"\b", "abc", {}},
      {"the limit refuses", 0, u"abc", 3, 3, 4, u"de", "abcd", {upd, chg, max}},
      {"replacing within the limit", 0, u"abcd", 0, 4, 4, u"x", "x", {upd, chg}},
      {"digits only", ES_NUMBER, u"1", 1, 1, 0, u"a2-", "12", {upd, chg}},
      {"read-only", ES_READONLY, u"abc", 3, 3, 0, u"d\b", "abc", {}},
      {"upper case", ES_UPPERCASE, u"", 0, 0, 0, u"aB", "AB", {upd, chg, upd, chg}},
      {"control characters stay out", 0, u"", 0, 0, 0, u"\t\r\x01", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND e = Make(u"EDIT", c.style, 1, c.initial);
    SendMessageW(e, EM_SETSEL, static_cast<WPARAM>(c.selStart), c.selEnd);
    if (c.limit) SendMessageW(e, EM_LIMITTEXT, static_cast<WPARAM>(c.limit), 0);
    g_notes.clear();
    for (char16_t ch : c.typed) SendMessageW(e, WM_CHAR, ch, 1);
    EXPECT_EQ(Text(e), c.text);
    EXPECT_EQ(g_notes, c.notes);
    DestroyWindow(e);
  }
}

TEST_F(Controls, EditSelectionKeysAndProgramText) {
  HWND e = Make(u"EDIT", 0, 1, u"abcdef");
  DWORD s = 0, t = 0;
  SendMessageW(e, EM_SETSEL, 4, 2);  // reversed: reported low to high
  EXPECT_EQ(SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&t)), MAKELONG(2, 4));
  EXPECT_EQ(s, 2u);
  EXPECT_EQ(t, 4u);
  SendMessageW(e, EM_SETSEL, 0, -1);  // all
  EXPECT_EQ(SendMessageW(e, EM_GETSEL, 0, 0), MAKELONG(0, 6));
  SendMessageW(e, WM_KEYDOWN, VK_RIGHT, 0);  // collapses to the end of the selection
  SendMessageW(e, WM_KEYDOWN, VK_LEFT, 0);
  SendMessageW(e, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(Text(e), "abcde");
  SendMessageW(e, EM_SETSEL, 1, 3);
  SendMessageW(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"XYZ"));
  EXPECT_EQ(Text(e), "aXYZde");
  // The program's text ignores the limit; the user's typing does not.
  SendMessageW(e, EM_LIMITTEXT, 3, 0);
  g_notes.clear();
  SetWindowTextW(e, u"longer");
  EXPECT_EQ(Text(e), "longer");
  EXPECT_EQ(g_notes, (Strings{"1:" + std::to_string(EN_UPDATE), "1:" + std::to_string(EN_CHANGE)}));
  EXPECT_EQ(SendMessageW(e, EM_GETSEL, 0, 0), 0);  // caret back at the start
}

// List boxes and combo boxes share the item rules; each case runs on both.
TEST_F(Controls, ItemListsKeepTextDataAndSelection) {
  struct Kind {
    const char16_t* cls;
    DWORD sortStyle;
    UINT add, insert, del, reset, count, setSel, getSel, getText, getLen, getData, setData, find, findExact;
  } kinds[] = {
      {u"LISTBOX", LBS_SORT, LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_GETCOUNT,
       LB_SETCURSEL, LB_GETCURSEL, LB_GETTEXT, LB_GETTEXTLEN, LB_GETITEMDATA, LB_SETITEMDATA, LB_FINDSTRING,
       LB_FINDSTRINGEXACT},
      {u"COMBOBOX", CBS_SORT | CBS_DROPDOWNLIST, CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT,
       CB_GETCOUNT, CB_SETCURSEL, CB_GETCURSEL, CB_GETLBTEXT, CB_GETLBTEXTLEN, CB_GETITEMDATA, CB_SETITEMDATA,
       CB_FINDSTRING, CB_FINDSTRINGEXACT},
  };
  auto text = [](const char16_t* s) { return reinterpret_cast<LPARAM>(s); };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(uiharness::Utf8(k.cls));
    HWND l = Make(k.cls, k.sortStyle, 1);
    EXPECT_EQ(SendMessageW(l, k.add, 0, text(u"pear")), 0);
    EXPECT_EQ(SendMessageW(l, k.add, 0, text(u"Apple")), 0);  // sorted, ignoring case
    EXPECT_EQ(SendMessageW(l, k.add, 0, text(u"fig")), 1);
    EXPECT_EQ(SendMessageW(l, k.insert, static_cast<WPARAM>(-1), text(u"zz")), 3);  // insert does not sort
    EXPECT_EQ(SendMessageW(l, k.insert, 9, text(u"x")), -1);
    EXPECT_EQ(SendMessageW(l, k.setData, 1, 700), 0);
    EXPECT_EQ(SendMessageW(l, k.getData, 1, 0), 700);
    EXPECT_EQ(SendMessageW(l, k.getData, 7, 0), -1);
    WCHAR buf[16];
    EXPECT_EQ(SendMessageW(l, k.getText, 2, reinterpret_cast<LPARAM>(buf)), 4);
    EXPECT_EQ(std::u16string(buf), u"pear");
    EXPECT_EQ(SendMessageW(l, k.getLen, 5, 0), -1);
    EXPECT_EQ(SendMessageW(l, k.find, static_cast<WPARAM>(-1), text(u"P")), 2);  // prefix
    EXPECT_EQ(SendMessageW(l, k.find, 2, text(u"a")), 0);                        // wraps after the start
    EXPECT_EQ(SendMessageW(l, k.findExact, static_cast<WPARAM>(-1), text(u"FIG")), 1);
    EXPECT_EQ(SendMessageW(l, k.findExact, static_cast<WPARAM>(-1), text(u"fi")), -1);
    // The selection follows its item when others go; the program's choice
    // is not announced.
    g_notes.clear();
    EXPECT_EQ(SendMessageW(l, k.setSel, 2, 0), 2);
    EXPECT_EQ(SendMessageW(l, k.del, 0, 0), 3);
    EXPECT_EQ(SendMessageW(l, k.getSel, 0, 0), 1);
    EXPECT_EQ(SendMessageW(l, k.getData, 0, 0), 700);  // fig moved up with its data
    EXPECT_EQ(SendMessageW(l, k.del, 1, 0), 2);
    EXPECT_EQ(SendMessageW(l, k.getSel, 0, 0), -1);
    EXPECT_EQ(SendMessageW(l, k.setSel, 5, 0), -1);  // out of range: nothing selected
    EXPECT_EQ(SendMessageW(l, k.getSel, 0, 0), -1);
    EXPECT_TRUE(g_notes.empty());
    SendMessageW(l, k.reset, 0, 0);
    EXPECT_EQ(SendMessageW(l, k.count, 0, 0), 0);
    DestroyWindow(l);
  }
}

// A list taller in rows than its box scrolls to the row that is chosen,
// by the program or by the keys, moving its top row no further than it
// must, so the chosen row is always one the user sees.
TEST_F(Controls, AListScrollsToTheRowItSelects) {
  HWND l = Make(u"LISTBOX", WS_BORDER | LBS_NOTIFY, 1);
  const int rowHeight = static_cast<int>(SendMessageW(l, LB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(rowHeight, 0);
  ASSERT_TRUE(SetWindowPos(l, nullptr, 0, 0, 100, 3 * rowHeight + 2, SWP_NOMOVE | SWP_NOZORDER));  // 3 rows
  for (const char16_t* row : {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"})
    SendMessageW(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
  struct Case {
    const char* what;
    UINT msg;
    WPARAM wp;
    LRESULT sel, top;
  } cases[] = {
      {"a shown row", LB_SETCURSEL, 2, 2, 0},
      {"below the shown rows", LB_SETCURSEL, 8, 8, 6},
      {"shown after the scroll", LB_SETCURSEL, 7, 7, 6},
      {"above the shown rows", LB_SETCURSEL, 1, 1, 1},
      {"the last row by its key", WM_KEYDOWN, VK_END, 9, 7},
      {"up past the top by its key", WM_KEYDOWN, VK_HOME, 0, 0},
      {"down past the bottom by its key", WM_KEYDOWN, VK_DOWN, 1, 0},
  };
  SendMessageW(l, WM_KEYDOWN, VK_HOME, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.msg == LB_SETCURSEL) SendMessageW(l, LB_SETCURSEL, c.wp, 0);
    else SendMessageW(l, WM_KEYDOWN, c.wp, 0);
    EXPECT_EQ(SendMessageW(l, LB_GETCURSEL, 0, 0), c.sel);
    EXPECT_EQ(SendMessageW(l, LB_GETTOPINDEX, 0, 0), c.top);
  }
  for (int i = 0; i < 2; ++i) SendMessageW(l, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(SendMessageW(l, LB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(SendMessageW(l, LB_GETTOPINDEX, 0, 0), 1) << "one row down past the bottom scrolls one row";
  DestroyWindow(l);
}

TEST_F(Controls, ComboTextFollowsTheSelectionAndKeysNotify) {
  HWND c = Make(u"COMBOBOX", CBS_DROPDOWNLIST, 4);
  for (const char16_t* s : {u"A4", u"Letter", u"Legal"}) SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessageW(c, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(Text(c), "Letter");
  SetFocus(c);
  g_notes.clear();
  SendMessageW(c, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageW(c, WM_KEYDOWN, VK_DOWN, 0);  // at the end: no change, no note
  EXPECT_EQ(Text(c), "Legal");
  EXPECT_EQ(g_notes, (Strings{"4:" + std::to_string(CBN_SELCHANGE)}));
  EXPECT_EQ(SendMessageW(c, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"a")), 0);
  EXPECT_EQ(Text(c), "A4");
  SendMessageW(c, CB_DELETESTRING, 0, 0);
  EXPECT_EQ(Text(c), "");
}

TEST_F(Controls, ButtonsCheckAsTheirKindSays) {
  HWND check = Make(u"BUTTON", BS_AUTOCHECKBOX, 1);
  HWND three = Make(u"BUTTON", BS_AUTO3STATE, 2);
  HWND plain = Make(u"BUTTON", BS_CHECKBOX, 3);
  HWND push = Make(u"BUTTON", BS_PUSHBUTTON, 4);
  // Two radio groups: 10-12 and 20-21.
  HWND r10 = Make(u"BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 10);
  Make(u"BUTTON", BS_AUTORADIOBUTTON, 11);
  HWND r12 = Make(u"BUTTON", BS_AUTORADIOBUTTON, 12);
  HWND r20 = Make(u"BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 20);
  Make(u"BUTTON", BS_AUTORADIOBUTTON, 21);
  SendMessageW(r10, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(r20, BM_SETCHECK, BST_CHECKED, 0);

  for (int i = 0; i < 3; ++i) SendMessageW(three, BM_CLICK, 0, 0);  // checked, indeterminate, unchecked
  SendMessageW(check, BM_CLICK, 0, 0);
  SendMessageW(plain, BM_CLICK, 0, 0);  // not automatic: the parent decides
  SendMessageW(push, BM_SETCHECK, BST_CHECKED, 0);  // push buttons have no check
  SendMessageW(r12, BM_CLICK, 0, 0);
  EnableWindow(r10, FALSE);
  SendMessageW(r10, BM_CLICK, 0, 0);  // a disabled button does not click
  auto checks = [&] {
    std::vector<int> v;
    for (const auto& row : ui.Snapshot(parent)) v.push_back(row.check);
    return v;
  };
  EXPECT_EQ(checks(), (std::vector<int>{1, 0, 0, -1, 0, 0, 1, 1, 0}));
  EXPECT_EQ(g_notes, (Strings{"2:0", "2:0", "2:0", "1:0", "3:0", "12:0"}));
  // Space pressed and released on the focused button clicks it.
  SetFocus(check);
  SendMessageW(check, WM_KEYDOWN, VK_SPACE, 0);
  SendMessageW(check, WM_KEYUP, VK_SPACE, 0);
  EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // An indeterminate state asked of a two-state box is a check.
  SendMessageW(check, BM_SETCHECK, BST_INDETERMINATE, 0);
  EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(Controls, HarnessRefusesWhatAUserCannotReach) {
  HWND b = Make(u"BUTTON", BS_AUTOCHECKBOX, 1);
  Make(u"LISTBOX", 0, 2);
  EnableWindow(b, FALSE);
  EXPECT_FALSE(ui.Click(parent, 1));
  EnableWindow(b, TRUE);
  ShowWindow(b, SW_HIDE);
  EXPECT_FALSE(ui.Click(parent, 1));
  EXPECT_FALSE(ui.Click(parent, 99));
  EXPECT_FALSE(ui.Select(parent, 2, u"missing"));
  EXPECT_TRUE(g_notes.empty());
}

}  // namespace

// The clipboard: CF_TEXT set is offered as CF_UNICODETEXT in the ANSI code
// page and the other way round; only an open clipboard answers or changes;
// a paste into an edit replaces the selection within its limit, and a
// read-only edit takes none.
TEST_F(Controls, ClipboardTextAndPasteIntoAnEdit) {
  auto setText = [](const char* bytes) {
    const size_t n = std::strlen(bytes) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, n);
    std::memcpy(GlobalLock(block), bytes, n);
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr)) << "opened twice";
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), block);
    EXPECT_TRUE(CloseClipboard());
  };
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr) << "closed";
  HGLOBAL refused = GlobalAlloc(GMEM_MOVEABLE, 1);
  EXPECT_EQ(SetClipboardData(CF_TEXT, refused), nullptr) << "closed";
  GlobalFree(refused);
  setText("caf\xe9");
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  ASSERT_TRUE(OpenClipboard(nullptr));
  auto wide = static_cast<HGLOBAL>(GetClipboardData(CF_UNICODETEXT));
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(wide))), u"café");
  GlobalUnlock(wide);
  auto ansi = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT));
  EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(ansi))), "caf\xe9");
  GlobalUnlock(ansi);
  EXPECT_TRUE(CloseClipboard());

  HWND e = Make(u"EDIT", 0, 1, u"abcdef");
  SendMessageW(e, EM_SETSEL, 1, 3);
  SendMessageW(e, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(e), "acafédef");
  SendMessageW(e, EM_LIMITTEXT, 10, 0);
  SendMessageW(e, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(e), "acafécadef") << "cut to the limit";
  HWND r = Make(u"EDIT", ES_READONLY, 2, u"ro");
  SendMessageW(r, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(r), "ro");
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}
