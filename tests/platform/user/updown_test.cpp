// Up-down controls: the range and position their messages leave, what a
// click on either half asks and tells the parent (and the parent refusing
// or changing the step), a buddy edit that shows and feeds the position,
// and one made from a dialog template.
#include <gtest/gtest.h>

#include "user_test_util.h"

using namespace usertest;
using Strings = std::vector<std::string>;

namespace {

// A parent that logs UDN_DELTAPOS as "delta <pos> <delta>" and the scroll
// messages as "h|v <code>:<pos>"; g_answer is its answer to UDN_DELTAPOS
// and, when g_newDelta is not 0, it changes the step to that.
Strings g_notes;
// Any answer but 0 refuses the step. ParentProc reads both settings during the click, so a test
// sets them before it; SetUp puts them back to 0.
LRESULT g_answer = 0;
int g_newDelta = 0;
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NOTIFY) {
    // NMHDR is the first member of NMUPDOWN, so the code can be read through this pointer for any
    // notification; iPos and iDelta count only once the code is known to be UDN_DELTAPOS.
    auto* nm = reinterpret_cast<NMUPDOWN*>(lp);
    if (nm->hdr.code != UDN_DELTAPOS) return 0;
    EXPECT_EQ(static_cast<UINT_PTR>(wp), nm->hdr.idFrom);
    g_notes.push_back("delta " + std::to_string(nm->iPos) + " " + std::to_string(nm->iDelta));
    // Writes into the structure the control passed, where it finds the new step after this
    // returns. The note was made first, so the log shows the step as asked, not as changed.
    if (g_newDelta) nm->iDelta = g_newDelta;
    return g_answer;
  }
  if (msg == WM_HSCROLL || msg == WM_VSCROLL) {
    // The position is a 16-bit half and is read signed, so -4 is logged as -4 and not as 65532.
    g_notes.push_back(std::string(msg == WM_HSCROLL ? "h " : "v ") + std::to_string(LOWORD(wp)) + ":" +
                      std::to_string(static_cast<short>(HIWORD(wp))));
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

std::string V(int code, int pos) { return "v " + std::to_string(code) + ":" + std::to_string(pos); }

class UpDown : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = u"UpDownParent";
    RegisterClassW(&wc);
    parent = CreateWindowExW(0, u"UpDownParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr,
                             nullptr, nullptr);
    g_notes.clear();
    g_answer = 0;
    g_newDelta = 0;
  }
  // Up-down controls are 16 x 20 (vertical) or 20 x 16 (UDS_HORZ).
  HWND Make(DWORD style, int id = 5) {
    bool horz = style & UDS_HORZ;
    return CreateWindowExW(0, UPDOWN_CLASSW, u"", WS_CHILD | WS_VISIBLE | style, 50, 0, horz ? 20 : 16,
                           horz ? 16 : 20, parent, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr,
                           nullptr);
  }
  // The buddy tests create this before the up-down and read its text from row 0 of the snapshot.
  HWND Edit(int id = 6) {
    return CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 50, 20, parent,
                           reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
  }
  // A click on the half that steps towards the upper end (+1) or the other.
  bool ClickHalf(int id, int half, bool horz = false) {
    // The points lie well inside each half: a vertical control's upper half (y = 4 of 20) and a
    // horizontal one's right half (x = 15 of 20) step towards the upper end.
    int x = horz ? (half > 0 ? 15 : 4) : 8, y = horz ? 8 : (half > 0 ? 4 : 15);
    return ui.ClickAt(parent, id, x, y);
  }
  // The error flag, when asked for, becomes TRUE if the buddy's text gives no valid position.
  static int Pos(HWND ud, BOOL* error = nullptr) {
    return static_cast<int>(SendMessageW(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(error)));
  }
  uiharness::Harness ui;
  HWND parent = nullptr;
};

// A position outside the range goes to the nearer end, whichever way round the range was given:
// with lower 10 and upper 0, 3 stays and -4 becomes 0. The ends are read back in the order they
// were set, not sorted.
TEST_F(UpDown, MessagesKeepThePositionInsideTheRange) {
  struct Case {
    const char* what;
    bool wide;  // the 32-bit messages, else the 16-bit forms
    int lower, upper, setPos;
    int pos;
  } cases[] = {
      {"inside the range", true, 0, 10, 4, 4},
      {"past the upper end", true, 0, 10, 15, 10},
      {"before the lower end", true, 5, 10, 1, 5},
      {"a range given upper end first", true, 10, 0, 3, 3},
      {"outside a backwards range", true, 10, 0, -4, 0},
      {"beyond 16 bits", true, 0, 100000, 70000, 70000},
      {"negative, 16-bit", false, -20, -10, -15, -15},
      {"16-bit, past the end", false, 1, 99, 300, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND ud = Make(0);
    if (c.wide) {
      SendMessageW(ud, UDM_SETRANGE32, static_cast<WPARAM>(c.lower), c.upper);
      SendMessageW(ud, UDM_SETPOS32, 0, c.setPos);
      int lo = 0, hi = 0;
      SendMessageW(ud, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
      EXPECT_EQ(lo, c.lower);
      EXPECT_EQ(hi, c.upper);
      BOOL error = TRUE;
      EXPECT_EQ(Pos(ud, &error), c.pos);
      EXPECT_FALSE(error);
    } else {
      // The 16-bit form packs the upper end in the low word and the lower end in the high word,
      // while UDM_SETRANGE32 takes the lower end first.
      SendMessageW(ud, UDM_SETRANGE, 0, MAKELONG(static_cast<WORD>(c.upper), static_cast<WORD>(c.lower)));
      SendMessageW(ud, UDM_SETPOS, 0, MAKELONG(static_cast<WORD>(c.setPos), 0));
      LRESULT range = SendMessageW(ud, UDM_GETRANGE, 0, 0);
      EXPECT_EQ(static_cast<short>(LOWORD(range)), c.upper);
      EXPECT_EQ(static_cast<short>(HIWORD(range)), c.lower);
      LRESULT pos = SendMessageW(ud, UDM_GETPOS, 0, 0);
      EXPECT_EQ(static_cast<short>(LOWORD(pos)), c.pos);
      EXPECT_EQ(HIWORD(pos), 0);
    }
    EXPECT_EQ(g_notes, Strings{});  // the program's own changes tell nobody
    DestroyWindow(ud);
  }
}

TEST_F(UpDown, SetPosAnswersThePreviousPositionAndANewRangeTakesThePositionAlong) {
  HWND ud = Make(0);
  SendMessageW(ud, UDM_SETRANGE32, 0, 50);
  EXPECT_EQ(SendMessageW(ud, UDM_SETPOS32, 0, 30), 0);
  EXPECT_EQ(SendMessageW(ud, UDM_SETPOS32, 0, 40), 30);
  SendMessageW(ud, UDM_SETRANGE32, 0, 20);
  EXPECT_EQ(Pos(ud), 20);
}

// A step sends UDN_DELTAPOS, SB_THUMBPOSITION and SB_ENDSCROLL. A refusal drops the middle one,
// and at an end without UDS_WRAP the question is left out too. A step changed by the parent is
// still held to the range: 9 + 5 stops at 10. In the range 10 to 0 the upper half heads for 0, so
// the delta is -1.
TEST_F(UpDown, ClicksAskTheParentThenStepAndTell) {
  const int end = SB_ENDSCROLL, pos = SB_THUMBPOSITION;
  struct Case {
    const char* what;
    DWORD style;
    int lower, upper, start;
    int half;
    LRESULT answer;
    int newDelta;
    int after;
    Strings notes;
  } cases[] = {
      {"up steps towards the upper end", 0, 0, 10, 5, +1, 0, 0, 6, {"delta 5 1", V(pos, 6), V(end, 6)}},
      {"down steps towards the lower end", 0, 0, 10, 5, -1, 0, 0, 4, {"delta 5 -1", V(pos, 4), V(end, 4)}},
      {"at the upper end nothing is asked", 0, 0, 10, 10, +1, 0, 0, 10, {V(end, 10)}},
      {"at the lower end nothing is asked", 0, 0, 10, 0, -1, 0, 0, 0, {V(end, 0)}},
      {"wrapping past the upper end", UDS_WRAP, 0, 10, 10, +1, 0, 0, 0, {"delta 10 1", V(pos, 0), V(end, 0)}},
      {"wrapping past the lower end", UDS_WRAP, 0, 10, 0, -1, 0, 0, 10,
       {"delta 0 -1", V(pos, 10), V(end, 10)}},
      {"the parent refuses", 0, 0, 10, 5, +1, 1, 0, 5, {"delta 5 1", V(end, 5)}},
      {"the parent makes the step larger", 0, 0, 10, 5, +1, 0, 3, 8, {"delta 5 1", V(pos, 8), V(end, 8)}},
      {"a larger step stops at the end", 0, 0, 10, 9, +1, 0, 5, 10, {"delta 9 1", V(pos, 10), V(end, 10)}},
      {"up in a backwards range counts down", 0, 10, 0, 5, +1, 0, 0, 4, {"delta 5 -1", V(pos, 4), V(end, 4)}},
      {"negative positions", 0, -10, 10, -3, -1, 0, 0, -4, {"delta -3 -1", V(pos, -4), V(end, -4)}},
      {"horizontal: the right half", UDS_HORZ, 0, 10, 5, +1, 0, 0, 6,
       {"delta 5 1", "h 4:6", "h 8:6"}},
      {"horizontal: the left half", UDS_HORZ, 0, 10, 5, -1, 0, 0, 4, {"delta 5 -1", "h 4:4", "h 8:4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND ud = Make(c.style);
    SendMessageW(ud, UDM_SETRANGE32, static_cast<WPARAM>(c.lower), c.upper);
    // Comes after the range, because a position is held to the range in force when it is set; -3
    // needs -10 to 10 in place.
    SendMessageW(ud, UDM_SETPOS32, 0, c.start);
    g_notes.clear();
    g_answer = c.answer;
    g_newDelta = c.newDelta;
    ASSERT_TRUE(ClickHalf(5, c.half, c.style & UDS_HORZ));
    EXPECT_EQ(g_notes, c.notes);
    EXPECT_EQ(Pos(ud), c.after);
    DestroyWindow(ud);
  }
}

// UDS_SETBUDDYINT works both ways: setting a position writes the edit's text, and reading the
// position parses that text. Text that is no number, or a number outside -50 to 50, raises the
// error flag and leaves the last good position, 5, so a click steps from there to 6.
TEST_F(UpDown, ABuddyEditShowsThePositionAndFeedsItBack) {
  HWND edit = Edit();
  HWND ud = Make(UDS_SETBUDDYINT);
  SendMessageW(ud, UDM_SETRANGE32, static_cast<WPARAM>(-50), 50);
  EXPECT_EQ(SendMessageW(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0), 0);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(ud, UDM_GETBUDDY, 0, 0)), edit);
  SendMessageW(ud, UDM_SETPOS32, 0, -7);
  EXPECT_EQ(ui.Snapshot(parent)[0].text, "-7");

  struct Case {
    const char* what;
    std::u16string typed;
    bool error;
    int pos;       // UDM_GETPOS32 after typing
    int afterUp;   // after a click on the upper half
    std::string shown;
  } cases[] = {
      {"a number", u"12", false, 12, 13, "13"},
      {"spaces round a number", u" 30 ", false, 30, 31, "31"},
      {"a negative number", u"-50", false, -50, -49, "-49"},
      {"not a number", u"1x", true, 5, 6, "6"},
      {"empty", u"", true, 5, 6, "6"},
      {"outside the range", u"51", true, 5, 6, "6"},
      {"too long to be a number", u"99999999999999", true, 5, 6, "6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Gives each row the same last good position. It also overwrites the edit's text, so the typed
    // text has to be set after it.
    SendMessageW(ud, UDM_SETPOS32, 0, 5);
    SetWindowTextW(edit, c.typed.c_str());
    // Starts as the opposite of the expected answer, so a flag the control leaves untouched fails
    // the check.
    BOOL error = !c.error;
    EXPECT_EQ(Pos(ud, &error), c.pos);
    EXPECT_EQ(error != FALSE, c.error);
    LRESULT p16 = SendMessageW(ud, UDM_GETPOS, 0, 0);
    EXPECT_EQ(HIWORD(p16) != 0, c.error);
    if (c.error) SetWindowTextW(edit, c.typed.c_str());  // a click reads the text again
    ASSERT_TRUE(ClickHalf(5, +1));
    EXPECT_EQ(Pos(ud), c.afterUp);
    EXPECT_EQ(ui.Snapshot(parent)[0].text, c.shown);
  }
}

// "abc" would raise the error flag if it were read as a position, so FALSE shows that without
// UDS_SETBUDDYINT the text is not read; the last check shows that it is not written.
TEST_F(UpDown, WithoutSetBuddyIntTheBuddyTextIsLeftAlone) {
  HWND edit = Edit();
  SetWindowTextW(edit, u"abc");
  HWND ud = Make(0);
  SendMessageW(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
  SendMessageW(ud, UDM_SETPOS32, 0, 9);
  BOOL error = TRUE;
  EXPECT_EQ(Pos(ud, &error), 9);
  EXPECT_FALSE(error);
  EXPECT_EQ(ui.Snapshot(parent)[0].text, "abc");
}

// UDS_AUTOBUDDY takes the control just before the up-down as its buddy, so the order of the two
// CONTROL lines matters.
TEST_F(UpDown, FromATemplateWithItsBuddyBeforeIt) {
  const char* source = R"(
DIALOG 310 0 0 120 40
CAPTION "Copies"
{
  CONTROL 1 "EDIT" "" 10 10 40 12 WS_BORDER | WS_TABSTOP
  CONTROL 2 "msctls_updown32" "" 50 10 10 12 UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS
}
)";
  HINSTANCE mod = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x5D00));
  ASSERT_TRUE(PlatUserAddDialogTemplates(mod, source)) << PlatUserTemplateError();
  HWND dlg = CreateDialogParamW(mod, MAKEINTRESOURCEW(310), nullptr,
                                [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);  // a user reaches only what is shown
  HWND ud = GetDlgItem(dlg, 2);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(ud, UDM_GETBUDDY, 0, 0)), GetDlgItem(dlg, 1));
  SendMessageW(ud, UDM_SETRANGE32, 1, 999);
  SendMessageW(ud, UDM_SETPOS32, 0, 3);
  // The template's sizes are in dialog units, so the click points come from the real client size:
  // a quarter down is the upper half, three quarters down the lower. Two clicks up and one down
  // take 3 to 5 and back to 4.
  RECT rc{};
  GetClientRect(ud, &rc);
  ASSERT_TRUE(ui.ClickAt(dlg, 2, rc.right / 2, rc.bottom / 4));
  ASSERT_TRUE(ui.ClickAt(dlg, 2, rc.right / 2, rc.bottom / 4));
  ASSERT_TRUE(ui.ClickAt(dlg, 2, rc.right / 2, rc.bottom * 3 / 4));
  std::vector<uiharness::ControlRow> want = {
      {1, "EDIT", true, true, "4", -1, -1},
      {2, "msctls_updown32", true, true, "", -1, 4},
  };
  EXPECT_EQ(ui.Snapshot(dlg), want);
  UpdateWindow(dlg);  // paints both halves without complaint
}

}  // namespace
