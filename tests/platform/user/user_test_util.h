// Helpers of the window-system tests: a window class whose procedure logs
// what it receives, and short names for the message log.
#pragma once

#include <string>
#include <vector>

#include "plat/ui_harness.h"

namespace usertest {

// Messages received by windows of the "LogWnd" class, as "<tag>:<name>"
// (the tag is the window's text), for the messages named in Name().
inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

inline const char* Name(UINT msg) {
  switch (msg) {
    case WM_CREATE: return "create";
    case WM_DESTROY: return "destroy";
    case WM_NCDESTROY: return "ncdestroy";
    case WM_SETFOCUS: return "setfocus";
    case WM_KILLFOCUS: return "killfocus";
    case WM_ENABLE: return "enable";
    case WM_PAINT: return "paint";
    case WM_TIMER: return "timer";
    case WM_USER: return "user";
    case WM_USER + 1: return "user1";
    case WM_USER + 2: return "user2";
    case WM_COMMAND: return "command";
  }
  return nullptr;
}

// What a LogWnd does besides logging, per test.
inline LRESULT (*&Hook())(HWND, UINT, WPARAM, LPARAM) {
  static LRESULT (*hook)(HWND, UINT, WPARAM, LPARAM) = nullptr;
  return hook;
}

inline LRESULT CALLBACK LogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (const char* n = Name(msg)) {
    WCHAR buf[32] = {};
    // The tag is read straight from the window manager's copy: a
    // WM_GETTEXT here would log itself.
    DefWindowProcW(hwnd, WM_GETTEXT, 32, reinterpret_cast<LPARAM>(buf));
    Log().push_back(uiharness::Utf8(buf) + ":" + n);
  }
  if (Hook()) {
    LRESULT r = Hook()(hwnd, msg, wp, lp);
    if (r != -2) return r;  // -2: the hook leaves the message to the default
  }
  if (msg == WM_CREATE && reinterpret_cast<const CREATESTRUCTW*>(lp)->lpCreateParams) return -1;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

inline void RegisterLogClass() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = LogProc;
  wc.lpszClassName = u"LogWnd";
  wc.cbWndExtra = 2 * sizeof(LONG_PTR);
  RegisterClassW(&wc);
  Log().clear();
  Hook() = nullptr;
}

inline HWND Popup(const char16_t* tag, DWORD style = WS_POPUP | WS_VISIBLE, HWND owner = nullptr) {
  return CreateWindowExW(0, u"LogWnd", tag, style, 0, 0, 100, 100, owner, nullptr, nullptr, nullptr);
}

inline HWND Child(HWND parent, const char16_t* tag, int id, int x = 0, int y = 0) {
  return CreateWindowExW(0, u"LogWnd", tag, WS_CHILD | WS_VISIBLE, x, y, 50, 20, parent,
                         reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
}

}  // namespace usertest
