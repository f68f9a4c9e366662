// Scroll bars and trackbars: their messages and the state they leave, what
// they tell the parent when the user clicks, drags and presses keys, and
// both made from a dialog template.
#include <gtest/gtest.h>

#include "user_test_util.h"
#include "win/kernel.h"

using namespace usertest;
using Strings = std::vector<std::string>;

namespace {

// A parent that logs WM_HSCROLL and WM_VSCROLL as "h|v <code>:<pos>" and,
// when g_follow is set, moves a scroll bar to where it was asked.
Strings g_notes;
// ParentProc has no link to the fixture, so this switch and the log are globals that outlive a
// test, and SetUp resets both. While it is false the parent only logs.
bool g_follow = false;
// The position is logged from the unsigned high word of wParam, so a negative one would appear as
// a large number up to 65535. The lParam of these messages is the window of the control that sent
// them.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_HSCROLL || msg == WM_VSCROLL) {
    g_notes.push_back(std::string(msg == WM_HSCROLL ? "h " : "v ") + std::to_string(LOWORD(wp)) + ":" +
                      std::to_string(HIWORD(wp)));
    HWND bar = reinterpret_cast<HWND>(lp);
    // Answers the release of a drag, not the SB_THUMBTRACK before it.
    if (g_follow && LOWORD(wp) == SB_THUMBPOSITION) SendMessageW(bar, SBM_SETPOS, HIWORD(wp), TRUE);
    if (g_follow && LOWORD(wp) == SB_LINEDOWN)
      SendMessageW(bar, SBM_SETPOS, static_cast<WPARAM>(SendMessageW(bar, SBM_GETPOS, 0, 0) + 1), TRUE);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

class ScrollControls : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = u"ScrollParent";
    RegisterClassW(&wc);
    parent = CreateWindowExW(0, u"ScrollParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr,
                             nullptr, nullptr);
    g_notes.clear();
    g_follow = false;
  }
  // Horizontal bars are 100 x 20: arrows of 20 pixels at 0-19 and 80-99.
  // Trackbars are 117 x 30: position p of 0..100 is at x = 8 + p.
  HWND Make(const char16_t* cls, DWORD style, int id, int cx, int cy) {
    // For a child window the menu argument carries the control id, which the harness calls take
    // together with the parent to find their target. The cast through uintptr_t widens the int to
    // pointer size.
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, cx, cy, parent,
                           reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
  }
  uiharness::Harness ui;
  HWND parent = nullptr;
};

// Builds a note in the format ParentProc logs: N("h", SB_THUMBTRACK, 50) gives "h 5:50". The
// default of 0 suits the codes that carry no position, such as arrows and pages.
std::string N(const char* bar, int code, int pos = 0) {
  return std::string(bar) + " " + std::to_string(code) + ":" + std::to_string(pos);
}

// Once a page is set the largest position is max - page + 1: 99 - 10 + 1 = 90, so 95 comes back as
// 90. A page of 50 over the ten values 0 to 9 leaves no room to scroll, and the position stays at
// 0. With max below min the position is min.
TEST_F(ScrollControls, ScrollBarKeepsItsPositionInsideRangeAndPage) {
  struct Case {
    const char* what;
    int min, max;
    UINT page;  // 0: none set
    int setPos;
    int pos;
  } cases[] = {
      {"inside the range", 0, 10, 0, 4, 4},
      {"past the end", 0, 10, 0, 15, 10},
      {"before the start", 5, 10, 0, 1, 5},
      {"the page keeps the last line in view", 0, 99, 10, 95, 90},
      {"a page larger than the range", 0, 9, 50, 5, 0},
      {"a range given backwards holds its minimum", 10, 3, 0, 7, 10},
      {"negative ranges", -20, -10, 0, -15, -15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND sb = Make(u"SCROLLBAR", SBS_HORZ, 1, 100, 20);
    SendMessageW(sb, SBM_SETRANGE, static_cast<WPARAM>(c.min), c.max);
    if (c.page) {
      SCROLLINFO si{sizeof si, SIF_PAGE, 0, 0, c.page, 0, 0};
      SetScrollInfo(sb, SB_CTL, &si, TRUE);
    }
    SendMessageW(sb, SBM_SETPOS, static_cast<WPARAM>(c.setPos), TRUE);
    EXPECT_EQ(SendMessageW(sb, SBM_GETPOS, 0, 0), c.pos);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(sb, SB_CTL, &si));
    EXPECT_EQ(si.nPos, c.pos);
    EXPECT_EQ(si.nTrackPos, c.pos);
    int lo = 0, hi = 0;
    SendMessageW(sb, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
    // Compared with what GetScrollInfo gave, not with the case's numbers: the two ways of reading
    // the range must agree, also for the backwards one.
    EXPECT_EQ(lo, si.nMin);
    EXPECT_EQ(hi, si.nMax);
    EXPECT_EQ(g_notes, Strings{});  // the program's own changes tell nobody
    DestroyWindow(sb);
  }
}

TEST_F(ScrollControls, ScrollInfoRefusesWhatItCannotKeep) {
  HWND sb = Make(u"SCROLLBAR", SBS_HORZ, 1, 100, 20);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 50, 5, 20, 0};
  EXPECT_EQ(SetScrollInfo(sb, SB_CTL, &si, FALSE), 20);
  SetLastError(0);
  EXPECT_FALSE(GetScrollInfo(sb, SB_VERT, &si));  // a window's own bars are not kept
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SCROLLINFO small = si;
  // A size of 8 bytes is too short for the structure's seven 4-byte fields, so the call must fail
  // without changing the bar; the end of the test finds the position still at 20.
  small.cbSize = 8;
  SetLastError(0);
  EXPECT_EQ(SetScrollInfo(sb, SB_CTL, &small, FALSE), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  HWND edit = Make(u"EDIT", 0, 2, 100, 20);
  EXPECT_FALSE(GetScrollInfo(edit, SB_CTL, &si));
  EXPECT_EQ(SendMessageW(sb, SBM_GETPOS, 0, 0), 20);
}

// At position 0 the thumb covers 20-39 of the track 20-79, which leaves 40 pixels of travel for
// 100 positions. A drag from 30 to 50 is 20 pixels, so it asks for 20 * 100 / 40 = 50; a drag to
// 250 is held at 100.
TEST_F(ScrollControls, ScrollBarTellsItsParentWhatTheUserDid) {
  const int end = SB_ENDSCROLL;
  struct Case {
    const char* what;
    DWORD style;
    int x0, y0, x1, y1;  // x1 < 0: a key (x0) instead
    Strings notes;
  } cases[] = {
      {"left arrow", SBS_HORZ, 5, 10, 5, 10, {N("h", SB_LINELEFT), N("h", end)}},
      {"right arrow", SBS_HORZ, 95, 10, 95, 10, {N("h", SB_LINERIGHT), N("h", end)}},
      {"track after the thumb", SBS_HORZ, 60, 10, 60, 10, {N("h", SB_PAGERIGHT), N("h", end)}},
      {"thumb dragged to the middle", SBS_HORZ, 30, 10, 50, 10,
       {N("h", SB_THUMBTRACK, 50), N("h", SB_THUMBPOSITION, 50), N("h", end)}},
      {"thumb dragged past the end", SBS_HORZ, 30, 10, 250, 10,
       {N("h", SB_THUMBTRACK, 100), N("h", SB_THUMBPOSITION, 100), N("h", end)}},
      {"a vertical bar's lower arrow", SBS_VERT, 10, 95, 10, 95, {N("v", SB_LINEDOWN), N("v", end)}},
      {"page down key", SBS_HORZ, VK_NEXT, 0, -1, 0, {N("h", SB_PAGEDOWN), N("h", end)}},
      {"home key", SBS_HORZ, VK_HOME, 0, -1, 0, {N("h", SB_TOP), N("h", end)}},
      {"up key", SBS_VERT, VK_UP, 0, -1, 0, {N("v", SB_LINEUP), N("v", end)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool vert = c.style & SBS_VERT;
    HWND sb = Make(u"SCROLLBAR", c.style, 7, vert ? 20 : 100, vert ? 100 : 20);
    SendMessageW(sb, SBM_SETRANGE, 0, 100);
    g_notes.clear();
    if (c.x1 < 0) {
      SetFocus(sb);
      ASSERT_TRUE(ui.Key(c.x0));
    } else {
      ASSERT_TRUE(ui.Drag(parent, 7, c.x0, c.y0, c.x1, c.y1));
    }
    EXPECT_EQ(g_notes, c.notes);
    EXPECT_EQ(SendMessageW(sb, SBM_GETPOS, 0, 0), 0);  // it waits for its parent
    DestroyWindow(sb);
  }
}

// SB_LINERIGHT has the same value as SB_LINEDOWN, so the right arrow makes ParentProc read
// position 0 and set 1. One position is less than half a pixel of thumb travel, so the drag starts
// from the same place as before and 20 pixels again ask for 50.
TEST_F(ScrollControls, ScrollBarMovesWhenItsParentAnswers) {
  HWND sb = Make(u"SCROLLBAR", SBS_HORZ, 7, 100, 20);
  SendMessageW(sb, SBM_SETRANGE, 0, 100);
  g_follow = true;
  ASSERT_TRUE(ui.ClickAt(parent, 7, 95, 10));
  EXPECT_EQ(SendMessageW(sb, SBM_GETPOS, 0, 0), 1);
  ASSERT_TRUE(ui.Drag(parent, 7, 30, 10, 50, 10));  // position 1 still leaves the thumb at 20-39
  EXPECT_EQ(SendMessageW(sb, SBM_GETPOS, 0, 0), 50);
}

// A page is 20 positions but does not pass the point clicked. From 50, x = 98 stands for 90, so
// the thumb stops at 70; x = 50 stands for 42, so it stops there and not at 30. A key that cannot
// move the thumb still sends its code and TB_ENDTRACK.
TEST_F(ScrollControls, TrackbarMovesItselfAndTellsItsParent) {
  struct Case {
    const char* what;
    int start;
    int x0, x1;  // x1 < 0: the key x0
    int pos;
    Strings notes;
  } cases[] = {
      {"right key", 50, VK_RIGHT, -1, 51, {N("h", TB_LINEDOWN), N("h", TB_ENDTRACK)}},
      {"left key at the minimum", 0, VK_LEFT, -1, 0, {N("h", TB_LINEUP), N("h", TB_ENDTRACK)}},
      {"page up key", 50, VK_PRIOR, -1, 30, {N("h", TB_PAGEUP), N("h", TB_ENDTRACK)}},
      {"end key", 50, VK_END, -1, 100, {N("h", TB_BOTTOM), N("h", TB_ENDTRACK)}},
      {"channel far right pages", 50, 98, 98, 70, {N("h", TB_PAGEDOWN), N("h", TB_ENDTRACK)}},
      {"channel near left stops at the point", 50, 50, 50, 42, {N("h", TB_PAGEUP), N("h", TB_ENDTRACK)}},
      {"thumb dragged", 50, 58, 88, 80,
       {N("h", TB_THUMBTRACK, 80), N("h", TB_THUMBPOSITION, 80), N("h", TB_ENDTRACK)}},
      {"thumb dragged off the end", 50, 60, 400, 100,
       {N("h", TB_THUMBTRACK, 100), N("h", TB_THUMBPOSITION, 100), N("h", TB_ENDTRACK)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND tb = Make(TRACKBAR_CLASSW, TBS_HORZ, 9, 117, 30);
    // Trackbar messages take the redraw flag in wParam and the position in lParam, the reverse of
    // SBM_SETPOS. The range is the default 0 to 100.
    SendMessageW(tb, TBM_SETPOS, TRUE, c.start);
    g_notes.clear();
    if (c.x1 < 0) {
      SetFocus(tb);
      ASSERT_TRUE(ui.Key(c.x0));
    } else {
      ASSERT_TRUE(ui.Drag(parent, 9, c.x0, 15, c.x1, 15));
    }
    EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), c.pos);
    EXPECT_EQ(g_notes, c.notes);
    DestroyWindow(tb);
  }
}

TEST_F(ScrollControls, TrackbarRangeAndSizesFromMessages) {
  HWND tb = Make(TRACKBAR_CLASSW, TBS_VERT, 9, 30, 117);
  EXPECT_EQ(SendMessageW(tb, TBM_GETRANGEMAX, 0, 0), 100);
  SendMessageW(tb, TBM_SETPOS, TRUE, 150);
  EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 100);
  // Both ends travel as 16-bit halves and must be read back signed, as the -10 and -2 below check.
  // A position outside the new range goes to its nearer end: 100 becomes 20, and later 20 becomes
  // -2.
  SendMessageW(tb, TBM_SETRANGE, TRUE, MAKELPARAM(10, 20));
  EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 20);
  SendMessageW(tb, TBM_SETRANGEMIN, TRUE, -5);
  EXPECT_EQ(SendMessageW(tb, TBM_GETRANGEMIN, 0, 0), -5);
  SendMessageW(tb, TBM_SETRANGE, TRUE, MAKELPARAM(-10, -2));
  EXPECT_EQ(SendMessageW(tb, TBM_GETRANGEMIN, 0, 0), -10);
  EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), -2);
  // Both size messages answer the previous size, here the defaults 1 and 20.
  EXPECT_EQ(SendMessageW(tb, TBM_SETLINESIZE, 0, 3), 1);
  EXPECT_EQ(SendMessageW(tb, TBM_SETPAGESIZE, 0, 4), 20);
  EXPECT_EQ(g_notes, Strings{});
  SetFocus(tb);
  ASSERT_TRUE(ui.Key(VK_UP));  // a vertical trackbar says so
  // Up goes towards the minimum by the new line size: -2 - 3 = -5.
  EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), -5);
  EXPECT_EQ(g_notes, (Strings{N("v", TB_LINEUP), N("v", TB_ENDTRACK)}));
}

TEST_F(ScrollControls, BothComeFromATemplateAndShowInTheSnapshot) {
  const char* source = R"(
DIALOG 300 0 0 160 60
CAPTION "Scroll"
{
  CONTROL 1 "SCROLLBAR" "" 10 10 100 10 SBS_HORZ
  CONTROL 2 "msctls_trackbar32" "" 10 30 100 15 WS_TABSTOP | TBS_HORZ
}
)";
  // A made-up module handle: the templates are added under it, so CreateDialogParamW must be given
  // the same one.
  HINSTANCE mod = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x5C00));
  ASSERT_TRUE(PlatUserAddDialogTemplates(mod, source)) << PlatUserTemplateError();
  HWND dlg = CreateDialogParamW(mod, MAKEINTRESOURCEW(300), nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(dlg, nullptr);
  // The template sets no ranges, so 30 and 40 must fit the controls' defaults; they return in the
  // last column of the rows.
  SendDlgItemMessageW(dlg, 1, SBM_SETPOS, 30, TRUE);
  SendDlgItemMessageW(dlg, 2, TBM_SETPOS, TRUE, 40);
  std::vector<uiharness::ControlRow> want = {
      {1, "SCROLLBAR", true, true, "", -1, 30},
      {2, "msctls_trackbar32", true, true, "", -1, 40},
  };
  EXPECT_EQ(ui.Snapshot(dlg), want);
  ShowWindow(dlg, SW_SHOW);
  UpdateWindow(dlg);
}

}  // namespace
