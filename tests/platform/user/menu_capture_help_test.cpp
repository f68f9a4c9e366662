// Menus built in code and shown by script, mouse capture with its
// notifications, and help calls recorded.
#include <gtest/gtest.h>

#include "user_test_util.h"
#include "win/kernel.h"
#include "win/menus.h"

using usertest::Log;
using Strings = std::vector<std::string>;

namespace {

class MenuCaptureHelpTest : public ::testing::Test {
 protected:
  // The window class has to exist before a test creates its first window.
  void SetUp() override { usertest::RegisterLogClass(); }
  uiharness::Harness ui_;
};

TEST_F(MenuCaptureHelpTest, PopupMenuTakesTheScriptedPick) {
  HWND owner = usertest::Popup(u"owner");
  // Gets the paint out of the way so that it cannot turn up in the logs compared below.
  ui_.Pump();  // its first paint
  HMENU menu = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 11, u"Store"));
  ASSERT_TRUE(AppendMenuW(menu, MF_STRING | MF_GRAYED, 12, u"Delete"));
  HMENU sub = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuW(sub, MF_STRING, 21, u"Details"));
  // Once attached, the submenu belongs to the parent: destroying menu destroys sub too, as the
  // IsMenu check near the end shows.
  ASSERT_TRUE(AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"More"));

  struct Case {
    UINT pick;
    UINT flags;
    BOOL result;
    bool command;  // WM_COMMAND posted to the owner
  };
  const Case cases[] = {
      {11, TPM_RETURNCMD, 11, false},  // the id comes back, nothing is posted
      {21, TPM_RETURNCMD, 21, false},  // an item of a popup
      {12, TPM_RETURNCMD, 0, false},   // a grayed item cannot be chosen
      {99, TPM_RETURNCMD, 0, false},   // no such item: dismissed
      {11, 0, TRUE, true},             // posted as a command
      {0, 0, TRUE, false},             // dismissed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pick);
    Log().clear();
    PlatUserExpectMenuPick(c.pick);
    EXPECT_EQ(TrackPopupMenu(menu, c.flags, 10, 20, 0, owner, nullptr), c.result);
    // The command is posted, not sent, so it reaches the owner's log only when the queue is
    // pumped.
    ui_.Pump();
    EXPECT_EQ(Log(), c.command ? Strings{"owner:command"} : Strings{});
  }
  // With no pick scripted the menu is dismissed; every menu is recorded.
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 0);
  // Six cases and the unscripted call make seven; dismissed menus count as well.
  ASSERT_EQ(PlatUserMenuCount(), 7u);
  PlatMenuRecord r{};
  ASSERT_TRUE(PlatUserMenuAt(0, &r));
  EXPECT_EQ(r.menu, menu);
  EXPECT_EQ(r.owner, owner);
  EXPECT_EQ(r.x, 10);
  EXPECT_EQ(r.chosen, 11u);

  // Enabling and checking report the old state.
  EXPECT_EQ(EnableMenuItem(menu, 12, MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(GetMenuState(menu, 12, MF_BYCOMMAND), 0u);
  // Item 21 sits in the submenu, yet a search by command from the parent finds it. The next check
  // reads it directly, at position 0 of sub.
  EXPECT_EQ(CheckMenuItem(menu, 21, MF_CHECKED), 0u);
  EXPECT_EQ(GetMenuState(sub, 0, MF_BYPOSITION), static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(EnableMenuItem(menu, 77, MF_GRAYED), -1);
  // Positions start at 0: Store, Delete, then More at 2.
  EXPECT_EQ(GetMenuItemID(menu, 2), static_cast<UINT>(-1)) << "a popup has no id";
  EXPECT_EQ(GetSubMenu(menu, 2), sub);
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_FALSE(IsMenu(sub));
  EXPECT_FALSE(DestroyMenu(menu));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
}

TEST_F(MenuCaptureHelpTest, CaptureMovesAndIsLostWithItsWindow) {
  std::vector<std::pair<std::string, LPARAM>> changes;
  // The hook lambda captures nothing, so it reaches this test's local vector through a static
  // pointer, set anew on each run.
  static std::vector<std::pair<std::string, LPARAM>>* seen;
  seen = &changes;
  usertest::Hook() = [](HWND hwnd, UINT msg, WPARAM, LPARAM lp) -> LRESULT {
    if (msg == WM_CAPTURECHANGED) {
      WCHAR buf[16];
      // Asks the default procedure directly for the window's text, so the request does not pass
      // through the window procedure and this hook again.
      DefWindowProcW(hwnd, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(buf));
      // For WM_CAPTURECHANGED lParam is the window gaining the capture, or 0 when none does.
      seen->emplace_back(uiharness::Utf8(buf), lp);
    }
    return -2;
  };
  HWND a = usertest::Popup(u"a");
  HWND b = usertest::Popup(u"b");
  EXPECT_EQ(SetCapture(a), nullptr);
  EXPECT_EQ(GetCapture(), a);
  EXPECT_EQ(SetCapture(b), a);
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  SetCapture(a);
  DestroyWindow(a);
  EXPECT_EQ(GetCapture(), nullptr);
  using Change = std::pair<std::string, LPARAM>;
  // Capturing b tells a, naming b; the release tells b with 0; destroying a while it holds the
  // capture tells a with 0.
  EXPECT_EQ(changes, (std::vector<Change>{{"a", reinterpret_cast<LPARAM>(b)}, {"b", 0}, {"a", 0}}));
  EXPECT_EQ(SetCapture(a), nullptr) << "a destroyed window cannot capture";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(MenuCaptureHelpTest, HelpCallsAreRecorded) {
  HWND owner = usertest::Popup(u"owner");
  EXPECT_TRUE(WinHelpW(owner, u"C:\\Drivers\\ZEMAUIUS.hlp", HELP_CONTEXT, 2017));
  EXPECT_TRUE(WinHelpW(nullptr, nullptr, HELP_QUIT, 0));
  HWND gone = usertest::Popup(u"gone");
  DestroyWindow(gone);
  EXPECT_FALSE(WinHelpW(gone, u"x.hlp", HELP_CONTEXT, 1));
  // Three calls were made, but the one with the destroyed owner failed and left no record.
  ASSERT_EQ(PlatUserHelpCount(), 2u);
  PlatHelpRecord r{};
  ASSERT_TRUE(PlatUserHelpAt(0, &r));
  EXPECT_EQ(r.owner, owner);
  EXPECT_EQ(std::u16string(r.file), u"C:\\Drivers\\ZEMAUIUS.hlp");
  EXPECT_EQ(r.command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(r.data, 2017u);
  ASSERT_TRUE(PlatUserHelpAt(1, &r));
  // The null file name of the HELP_QUIT call is recorded as an empty string.
  EXPECT_EQ(std::u16string(r.file), u"");
  EXPECT_FALSE(PlatUserHelpAt(2, &r));
}

}  // namespace
