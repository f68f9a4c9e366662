// Windows and classes: creation and destruction order, refused creations,
// the tree, text, rectangles, visibility, enabling, focus and window words
// with real subclassing.
#include <gtest/gtest.h>

#include "user_test_util.h"
#include "win/kernel.h"

using namespace usertest;
using Strings = std::vector<std::string>;

namespace {

class WindowManager : public testing::Test {
 protected:
  void SetUp() override { RegisterLogClass(); }
  uiharness::Harness ui;
};

TEST_F(WindowManager, DestroyTellsParentsFirstThenFreesChildrenFirst) {
  HWND p = Popup(u"P");
  HWND a = Child(p, u"A", 1);
  Child(a, u"A1", 11);
  HWND b = Child(p, u"B", 2);
  Log().clear();
  ASSERT_TRUE(DestroyWindow(p));
  EXPECT_EQ(Log(), (Strings{"P:destroy", "A:destroy", "A1:destroy", "A1:ncdestroy", "A:ncdestroy", "B:destroy",
                            "B:ncdestroy", "P:ncdestroy"}));
  for (HWND h : {p, a, b}) EXPECT_FALSE(IsWindow(h));
  // A stale handle is refused, and a new window never gets an old handle.
  SetLastError(0);
  EXPECT_EQ(SendMessageW(a, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  HWND n = Popup(u"N");
  for (HWND h : {p, a, b}) EXPECT_NE(n, h);
}

TEST_F(WindowManager, OwnedPopupsGoBeforeTheirOwner) {
  HWND owner = Popup(u"O");
  Popup(u"Q", WS_POPUP, owner);
  Log().clear();
  DestroyWindow(owner);
  EXPECT_EQ(Log(), (Strings{"Q:destroy", "Q:ncdestroy", "O:destroy", "O:ncdestroy"}));
}

// A process that has opened and closed many dialogs finds its open
// windows as before: owned popups, including one made while the owner's
// other popup is going, go before their owner, and windows are painted in
// the order they were made, however many closed ones came between.
HWND g_owner = nullptr;
LRESULT MakeOwnedPopupOnDestroy(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  WCHAR tag[4] = {};
  DefWindowProcW(hwnd, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(tag));
  if (msg == WM_DESTROY && tag[0] == u'Q') Popup(u"R", WS_POPUP, g_owner);
  return -2;
}

TEST_F(WindowManager, ManyClosedWindowsLeaveTheOpenOnesAsTheyWere) {
  HWND owner = Popup(u"O");
  HWND early = Popup(u"E");
  for (int i = 0; i < 300; ++i) {
    HWND d = Popup(u"D");
    Child(d, u"C", 1);
    Child(d, u"C", 2);
    ASSERT_TRUE(DestroyWindow(d));
  }
  Popup(u"Q", WS_POPUP, owner);
  HWND late = Popup(u"L");
  for (HWND h : {owner, early, late}) ValidateRect(h, nullptr);
  InvalidateRect(late, nullptr, TRUE);
  InvalidateRect(early, nullptr, TRUE);
  Log().clear();
  ASSERT_TRUE(ui.Pump());
  EXPECT_EQ(Log(), (Strings{"E:paint", "L:paint"}));

  g_owner = owner;
  Hook() = MakeOwnedPopupOnDestroy;
  Log().clear();
  ASSERT_TRUE(DestroyWindow(owner));
  EXPECT_EQ(Log(), (Strings{"Q:destroy", "R:create", "Q:ncdestroy", "R:destroy", "R:ncdestroy", "O:destroy",
                            "O:ncdestroy"}));
  for (HWND h : {early, late}) EXPECT_TRUE(IsWindow(h));
}

TEST_F(WindowManager, RefusedCreationsSayWhy) {
  HWND p = Popup(u"P");
  HWND gone = Popup(u"G");
  DestroyWindow(gone);
  int refuse = 1;
  struct Case {
    const char* what;
    const char16_t* cls;
    DWORD style;
    HWND parent;
    void* param;
    DWORD error;
  } cases[] = {
      {"unknown class", u"NoSuchClass", WS_POPUP, nullptr, nullptr, ERROR_CANNOT_FIND_WND_CLASS},
      {"child without parent", u"LogWnd", WS_CHILD, nullptr, nullptr, ERROR_TLW_WITH_WSCHILD},
      {"destroyed parent", u"LogWnd", WS_CHILD, gone, nullptr, ERROR_INVALID_WINDOW_HANDLE},
      {"WM_CREATE refuses", u"LogWnd", WS_CHILD, p, &refuse, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_EQ(CreateWindowExW(0, c.cls, u"X", c.style, 0, 0, 1, 1, c.parent, nullptr, nullptr, c.param), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // The window WM_CREATE refused was destroyed, not left behind.
  EXPECT_EQ(GetWindow(p, GW_CHILD), nullptr);

  WNDCLASSW wc{};
  wc.lpfnWndProc = LogProc;
  wc.lpszClassName = u"logwnd";  // class names ignore case
  EXPECT_EQ(RegisterClassW(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  EXPECT_FALSE(UnregisterClassW(u"LogWnd", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
}

TEST_F(WindowManager, TreeTextAndRectangles) {
  HWND p = CreateWindowExW(0, u"LogWnd", u"P", WS_POPUP, 100, 50, 300, 200, nullptr, nullptr, nullptr, nullptr);
  HWND a = Child(p, u"A", 7, 10, 20);
  HWND a1 = Child(a, u"A1", 8, 5, 5);
  EXPECT_EQ(GetParent(a1), a);
  EXPECT_EQ(GetAncestor(a1, GA_ROOT), p);
  EXPECT_TRUE(IsChild(p, a1));
  EXPECT_EQ(GetDlgItem(p, 7), a);
  EXPECT_EQ(GetDlgItem(p, 8), nullptr);  // only direct children
  EXPECT_EQ(GetDlgCtrlID(a1), 8);

  ASSERT_TRUE(SetWindowTextW(a, u"Hello"));
  WCHAR buf[4];
  EXPECT_EQ(GetWindowTextW(a, buf, 4), 3);  // cut to the buffer, terminated
  EXPECT_EQ(std::u16string(buf), u"Hel");
  EXPECT_EQ(GetWindowTextLengthW(a), 5);

  RECT r;
  ASSERT_TRUE(GetWindowRect(a1, &r));
  EXPECT_EQ(r.left, 115);
  EXPECT_EQ(r.top, 75);
  EXPECT_EQ(r.right, 165);
  ASSERT_TRUE(GetClientRect(p, &r));
  EXPECT_EQ(r.right, 300);
  EXPECT_EQ(r.bottom, 200);
}

// SetWindowPos re-orders a child among its siblings (the order GW_HWNDNEXT
// walks), moves and sizes it unless told not to, and refuses a window to
// follow that is not a sibling without touching the order.
TEST_F(WindowManager, SetWindowPosOrdersSiblingsAndMoves) {
  HWND p = Popup(u"P");
  HWND a = Child(p, u"A", 1);
  HWND b = Child(p, u"B", 2);
  HWND c = Child(p, u"C", 3, 10, 20);
  HWND other = Child(Popup(u"Q"), u"X", 9);
  auto order = [&] {
    std::vector<HWND> v;
    for (HWND w = GetWindow(p, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) v.push_back(w);
    return v;
  };
  struct Case {
    const char* name;
    HWND window;
    HWND after;
    UINT flags;
    BOOL ok;
    std::vector<HWND> expected;
  };
  const Case cases[] = {
      {"after a sibling", c, a, SWP_NOMOVE | SWP_NOSIZE, TRUE, {a, c, b}},
      {"to the top", b, HWND_TOP, SWP_NOMOVE | SWP_NOSIZE, TRUE, {b, a, c}},
      {"to the bottom", b, HWND_BOTTOM, SWP_NOMOVE | SWP_NOSIZE, TRUE, {a, c, b}},
      {"after the last", a, b, SWP_NOMOVE | SWP_NOSIZE, TRUE, {c, b, a}},
      {"order kept", a, HWND_TOP, SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE, TRUE, {c, b, a}},
      {"not a sibling", c, other, SWP_NOMOVE | SWP_NOSIZE, FALSE, {c, b, a}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(SetWindowPos(k.window, k.after, 0, 0, 0, 0, k.flags), k.ok);
    EXPECT_EQ(order(), k.expected);
  }
  RECT r{};
  // Moved only: the size stays; sized only: the place stays.
  ASSERT_TRUE(SetWindowPos(c, nullptr, 30, 40, 0, 0, SWP_NOZORDER | SWP_NOSIZE));
  GetWindowRect(c, &r);
  RECT pr{};
  GetWindowRect(p, &pr);
  EXPECT_EQ(r.left - pr.left, 30);
  EXPECT_EQ(r.top - pr.top, 40);
  EXPECT_EQ(r.right - r.left, 50);
  ASSERT_TRUE(SetWindowPos(c, nullptr, 0, 0, 7, 8, SWP_NOZORDER | SWP_NOMOVE));
  GetWindowRect(c, &r);
  EXPECT_EQ(r.left - pr.left, 30);
  EXPECT_EQ(r.right - r.left, 7);
  EXPECT_EQ(r.bottom - r.top, 8);
  EXPECT_EQ(order(), (std::vector<HWND>{c, b, a}));
}

TEST_F(WindowManager, VisibilityEnablingAndFocus) {
  HWND p = Popup(u"P", WS_POPUP);
  HWND a = Child(p, u"A", 1);
  HWND b = Child(p, u"B", 2);
  EXPECT_FALSE(IsWindowVisible(a));  // its parent is hidden
  ShowWindow(p, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(a));

  Log().clear();
  EXPECT_EQ(SetFocus(a), nullptr);
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(GetFocus(), b);
  EXPECT_EQ(Log(), (Strings{"A:setfocus", "A:killfocus", "B:setfocus"}));

  Log().clear();
  EXPECT_FALSE(EnableWindow(b, FALSE));  // was enabled
  EXPECT_TRUE(EnableWindow(b, FALSE));   // was disabled already: nothing sent
  EXPECT_EQ(GetFocus(), nullptr);        // a disabled window loses the focus
  EXPECT_EQ(Log(), (Strings{"B:killfocus", "B:enable"}));
  EXPECT_EQ(SetFocus(b), nullptr);  // and cannot take it
  EXPECT_EQ(GetFocus(), nullptr);
}

// A subclass procedure sees the messages first and passes the rest on.
WNDPROC g_editProc = nullptr;
LRESULT CALLBACK NoDigits(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CHAR && wp >= '0' && wp <= '9') return 0;
  return CallWindowProcW(g_editProc, hwnd, msg, wp, lp);
}

TEST_F(WindowManager, SubclassingFiltersWhatTheUserTypes) {
  HWND p = Popup(u"P");
  HWND edit = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, p,
                              reinterpret_cast<HMENU>(uintptr_t{5}), nullptr, nullptr);
  g_editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NoDigits)));
  ASSERT_NE(g_editProc, nullptr);
  EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(NoDigits));
  ASSERT_TRUE(ui.Type(p, 5, u"a1b2c3"));
  EXPECT_EQ(ui.Snapshot(p)[0].text, "abc");

  // Taking the subclass off restores the class's behaviour.
  SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_editProc));
  ASSERT_TRUE(ui.Type(p, 5, u"4", false));
  EXPECT_EQ(ui.Snapshot(p)[0].text, "abc4");
}

TEST_F(WindowManager, WindowWordsAndTheirBounds) {
  HWND p = Popup(u"P");
  EXPECT_EQ(SetWindowLongPtrW(p, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(p, GWLP_USERDATA), 1234);
  EXPECT_EQ(SetWindowLongPtrW(p, sizeof(LONG_PTR), -5), 0);  // the class has two extra words
  EXPECT_EQ(GetWindowLongPtrW(p, sizeof(LONG_PTR)), -5);
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrW(p, 2 * sizeof(LONG_PTR)), 0);  // past the extra bytes
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  EXPECT_EQ(SetWindowLongPtrW(p, sizeof(LONG_PTR) + 1, 9), 0);  // straddles the end
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  SetWindowLongPtrW(p, GWL_STYLE, WS_POPUP);
  EXPECT_FALSE(IsWindowVisible(p));
}

}  // namespace

namespace {

// A control procedure put on a window of another class must not read that
// window's state as its own: the messages fall to the default.
TEST_F(WindowManager, AControlProcedureOnAnotherClassLeavesItAlone) {
  HWND p = Popup(u"P");
  HWND edit = CreateWindowExW(0, u"EDIT", u"", WS_CHILD, 0, 0, 9, 9, p, nullptr, nullptr, nullptr);
  HWND list = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD, 0, 0, 9, 9, p, nullptr, nullptr, nullptr);
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"item"));
  SetWindowLongPtrW(list, GWLP_WNDPROC, GetWindowLongPtrW(edit, GWLP_WNDPROC));
  SendMessageW(list, WM_CHAR, 'x', 0);
  SendMessageW(list, EM_SETSEL, 0, -1);
  EXPECT_EQ(GetWindowTextLengthW(list), 0);
  EXPECT_EQ(SendMessageW(list, EM_GETLIMITTEXT, 0, 0), 0);
}

}  // namespace
