// The message queue: sent messages run at once, posted ones in order, then
// a quit, then WM_PAINT, and WM_TIMER last; timers run on the virtual clock
// that GetTickCount reads.
#include <gtest/gtest.h>

#include <algorithm>

#include "user_test_util.h"
#include "win/kernel.h"

using namespace usertest;
using Strings = std::vector<std::string>;

namespace {

class MessageQueue : public testing::Test {
 protected:
  void SetUp() override { RegisterLogClass(); }
  uiharness::Harness ui;
};

HWND g_other = nullptr;
LRESULT PostsMore(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_USER) {
    PostMessageW(hwnd, WM_USER + 2, 0, 0);   // runs after everything queued now
    SendMessageW(g_other, WM_USER + 1, 0, 0);  // runs inside this one
  }
  return msg == WM_PAINT ? -2 : 0;
}

TEST_F(MessageQueue, PostedWorkRunsInOrderAfterTheCurrentMessage) {
  HWND a = Popup(u"A", WS_POPUP);
  HWND b = Popup(u"B", WS_POPUP);
  g_other = b;
  Hook() = PostsMore;
  Log().clear();
  PostMessageW(a, WM_USER, 0, 0);
  PostMessageW(b, WM_USER + 1, 0, 0);
  PostMessageW(a, WM_USER + 1, 0, 0);
  ASSERT_TRUE(ui.Pump());
  EXPECT_EQ(Log(), (Strings{"A:user", "B:user1", "B:user1", "A:user1", "A:user2"}));
}

TEST_F(MessageQueue, PaintComesOnlyWhenThePostedWorkIsDone) {
  HWND a = Popup(u"A");  // visible: it needs painting
  HWND c = Child(a, u"C", 3);
  MSG m;
  ASSERT_TRUE(ValidateRect(a, nullptr));
  ASSERT_TRUE(ValidateRect(c, nullptr));
  PostMessageW(a, WM_USER, 0, 0);
  RECT part{10, 10, 20, 20};
  InvalidateRect(a, &part, TRUE);
  RECT more{30, 5, 40, 15};
  InvalidateRect(a, &more, TRUE);

  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  // WM_PAINT is not taken out of the queue by PM_REMOVE; painting validates.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
    EXPECT_EQ(m.hwnd, a);
  }
  PAINTSTRUCT ps;
  BeginPaint(a, &ps);
  EXPECT_EQ(ps.rcPaint.left, 10);  // the union of what was invalidated
  EXPECT_EQ(ps.rcPaint.top, 5);
  EXPECT_EQ(ps.rcPaint.right, 40);
  EXPECT_EQ(ps.rcPaint.bottom, 20);
  EndPaint(a, &ps);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));

  // A hidden window is not painted; shown again it is, parent before child.
  ShowWindow(a, SW_HIDE);
  InvalidateRect(c, nullptr, TRUE);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  ShowWindow(a, SW_SHOW);
  Log().clear();
  ASSERT_TRUE(ui.Pump());
  EXPECT_EQ(Log(), (Strings{"A:paint", "C:paint"}));
}

// BeginPaint erases only when an invalidation asked for it, and validates
// the area: an erase step that posts the paint again (a label painted by
// its page) or invalidates its own window is followed by one more paint at
// most, never by paints without end.
int g_erases = 0;
int g_eraseMode = 0;  // 1 the erase posts WM_PAINT, 2 it invalidates the window
LRESULT ErasesThenPaints(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  if (msg != WM_ERASEBKGND) return -2;
  ++g_erases;
  if (g_eraseMode == 1) PostMessageW(hwnd, WM_PAINT, 0, 0);
  if (g_eraseMode == 2) InvalidateRect(hwnd, nullptr, TRUE);
  return 1;
}

TEST_F(MessageQueue, AnEraseStepThatAsksForPaintDoesNotLoop) {
  struct Case {
    const char* what;
    int mode;
    BOOL erase;
    int paints;
    int erases;
  } cases[] = {
      {"erase posts the paint", 1, TRUE, 2, 1},
      {"erase invalidates", 2, TRUE, 1, 1},
      {"no erase asked", 1, FALSE, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND a = Popup(u"A");
    ASSERT_TRUE(ui.Pump());
    Hook() = ErasesThenPaints;
    g_eraseMode = c.mode;
    g_erases = 0;
    Log().clear();
    InvalidateRect(a, nullptr, c.erase);
    EXPECT_TRUE(ui.Pump()) << "paints without end";
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "A:paint"), c.paints);
    EXPECT_EQ(g_erases, c.erases);
    RECT left{};
    EXPECT_FALSE(GetUpdateRect(a, &left, FALSE));
    Hook() = nullptr;
    DestroyWindow(a);
  }
}

TEST_F(MessageQueue, QuitComesAfterPostedMessagesAndBeforePaint) {
  HWND a = Popup(u"A");
  PostMessageW(a, WM_USER, 0, 0);
  PostQuitMessage(3);
  MSG m;
  ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), TRUE);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 3u);
  ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), TRUE);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
}

TEST_F(MessageQueue, FiltersPickByWindowAndRange) {
  HWND a = Popup(u"A", WS_POPUP);
  HWND b = Popup(u"B", WS_POPUP);
  HWND c = Child(a, u"C", 1);
  PostMessageW(b, WM_USER, 0, 0);
  PostMessageW(c, WM_USER + 1, 0, 0);
  PostMessageW(a, WM_USER + 2, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, a, 0, 0, PM_REMOVE));  // a's children count as a's
  EXPECT_EQ(m.hwnd, c);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_USER + 2, WM_USER + 2, PM_NOREMOVE));
  EXPECT_EQ(m.hwnd, a);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, b);
}

TEST_F(MessageQueue, TimersFireOnTheVirtualClockInTimeOrder) {
  EXPECT_EQ(GetTickCount(), kPlatUserClockStart);
  HWND a = Popup(u"A", WS_POPUP);
  std::vector<std::pair<UINT_PTR, DWORD>> fired;
  static std::vector<std::pair<UINT_PTR, DWORD>>* sink;
  sink = &fired;
  Hook() = [](HWND, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
    if (msg == WM_TIMER) sink->push_back({wp, GetTickCount() - kPlatUserClockStart});
    return -2;
  };
  SetTimer(a, 1, 30, nullptr);
  SetTimer(a, 2, 50, nullptr);
  ASSERT_TRUE(ui.Advance(29));
  EXPECT_TRUE(fired.empty());
  ASSERT_TRUE(ui.Advance(121));
  using F = std::vector<std::pair<UINT_PTR, DWORD>>;
  // At 150 both are due: the older timer goes first.
  EXPECT_EQ(fired, (F{{1, 30}, {2, 50}, {1, 60}, {1, 90}, {2, 100}, {1, 120}, {1, 150}, {2, 150}}));
  EXPECT_EQ(GetTickCount() - kPlatUserClockStart, 150u);

  fired.clear();
  ASSERT_TRUE(KillTimer(a, 1));
  EXPECT_FALSE(KillTimer(a, 1));
  // A timer that fell behind fires once, not once per missed period.
  PlatUserAdvanceClock(500);
  ASSERT_TRUE(ui.Pump());
  EXPECT_EQ(fired, (F{{2, 650}}));

  // A destroyed window's timers go with it.
  DestroyWindow(a);
  EXPECT_FALSE(PlatUserNextTimer(nullptr));
}

TEST_F(MessageQueue, TimerMessagesWaitForPaint) {
  HWND a = Popup(u"A");
  SetTimer(a, 9, 10, nullptr);
  PlatUserAdvanceClock(10);
  Log().clear();
  PostMessageW(a, WM_USER, 0, 0);
  ASSERT_TRUE(ui.Pump());
  EXPECT_EQ(Log(), (Strings{"A:user", "A:paint", "A:timer"}));
}

TEST_F(MessageQueue, GetMessageWaitsForTheNextTimerAndNeverHangs) {
  static int calls;
  calls = 0;
  UINT_PTR id = SetTimer(nullptr, 0, 250, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
  ASSERT_NE(id, 0u);
  MSG m;
  ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), TRUE);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(GetTickCount() - kPlatUserClockStart, 250u);  // the wait moved the clock
  DispatchMessageW(&m);
  EXPECT_EQ(calls, 1);

  // With no timer and nothing posted, no message could ever come.
  KillTimer(nullptr, id);
  SetLastError(0);
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
}

TEST_F(MessageQueue, AMessageStormEndsThePumpInsteadOfHangingIt) {
  HWND a = Popup(u"A", WS_POPUP);
  ValidateRect(a, nullptr);
  Hook() = [](HWND hwnd, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == WM_USER) PostMessageW(hwnd, WM_USER, 0, 0);  // always one more
    return -2;
  };
  PostMessageW(a, WM_USER, 0, 0);
  EXPECT_FALSE(ui.Pump());
  EXPECT_FALSE(ui.Advance(10));
  Hook() = nullptr;
}

TEST_F(MessageQueue, TranslateTurnsKeysIntoCharacters) {
  struct Case {
    WPARAM vk;
    bool shift;
    WPARAM ch;
  } cases[] = {{'A', false, 'a'}, {'A', true, 'A'}, {'7', false, '7'}, {VK_BACK, false, VK_BACK}, {VK_LEFT, false, 0}};
  HWND a = Popup(u"A", WS_POPUP);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vk);
    PlatUserSetKeyDown(VK_SHIFT, c.shift);
    MSG down{a, WM_KEYDOWN, c.vk, 1, 0, {}};
    EXPECT_EQ(TranslateMessage(&down), c.ch ? TRUE : FALSE);
    MSG m;
    BOOL got = PeekMessageW(&m, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE);
    EXPECT_EQ(got, c.ch ? TRUE : FALSE);
    if (got) {
      EXPECT_EQ(m.wParam, c.ch);
    }
  }
  PlatUserSetKeyDown(VK_SHIFT, FALSE);
}

}  // namespace
