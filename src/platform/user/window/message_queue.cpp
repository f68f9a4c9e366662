// Message queue: sent messages call the procedure at once; posted messages
// wait in one FIFO. When the FIFO is empty the queue reports a quit, then
// synthesises WM_PAINT for a visible window with something to repaint, and
// only then WM_TIMER for a due timer, which is the order code relies on:
// posted work runs before the repaint it causes, and timers come last.
// Timers run on the virtual clock behind GetTickCount.
#include <algorithm>

#include "internal/gdi_internal.h"
#include "internal/user_internal.h"
#include "plat/winsys.h"
#include "win/kernel.h"

namespace winsys {

namespace {
bool InRange(UINT msg, UINT first, UINT last) {
  return (first == 0 && last == 0) || (msg >= first && msg <= last);
}

bool ForWindow(HWND target, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) return target == nullptr;
  return target == filter || IsChild(filter, target);
}

// Depth-first in z-order: a parent paints before its children.
Window* FindPaint(HWND hwnd, HWND filter) {
  Window* w = Get(hwnd);
  if (!w || !(w->style & WS_VISIBLE)) return nullptr;
  if (w->hasInvalid && ForWindow(hwnd, filter)) return w;
  for (HWND k : w->children)
    if (Window* f = FindPaint(k, filter)) return f;
  return nullptr;
}

bool Due(const Timer& t, DWORD now) { return static_cast<int32_t>(now - t.due) >= 0; }
}  // namespace

void DestroyTimersOf(HWND hwnd) {
  auto& ts = S().timers;
  ts.erase(std::remove_if(ts.begin(), ts.end(), [hwnd](const Timer& t) { return t.hwnd == hwnd; }), ts.end());
}

void ForgetQueuedFor(HWND hwnd) {
  auto& q = S().queue;
  q.erase(std::remove_if(q.begin(), q.end(), [hwnd](const MSG& m) { return m.hwnd == hwnd; }), q.end());
}

}  // namespace winsys

using namespace winsys;

WINUSERAPI LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Need(hwnd);
  if (!w) return 0;
  return CallWindowProcW(w->proc, hwnd, msg, wp, lp);
}

WINUSERAPI BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (hwnd && !Need(hwnd)) return FALSE;
  S().queue.push_back(MSG{hwnd, msg, wp, lp, GetTickCount(), POINT{}});
  return TRUE;
}

WINUSERAPI void PostQuitMessage(int code) {
  S().quitPosted = true;
  S().quitCode = code;
}

WINUSERAPI BOOL PeekMessageW(LPMSG out, HWND hwnd, UINT first, UINT last, UINT flags) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  State& s = S();
  bool remove = (flags & PM_REMOVE) != 0;
  for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
    if (!InRange(it->message, first, last) || !ForWindow(it->hwnd, hwnd)) continue;
    *out = *it;
    if (remove) s.queue.erase(it);
    return TRUE;
  }
  DWORD now = GetTickCount();
  if (s.quitPosted && InRange(WM_QUIT, first, last)) {
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, now, POINT{}};
    if (remove) s.quitPosted = false;
    return TRUE;
  }
  if (InRange(WM_PAINT, first, last)) {
    // Top-level windows in creation order, each with its children.
    for (HWND h : s.live) {
      Window* w = Get(h);
      if (!w || (w->style & WS_CHILD)) continue;
      if (Window* p = FindPaint(w->hwnd, hwnd)) {
        // WM_PAINT stays until the window is validated (BeginPaint).
        *out = MSG{p->hwnd, WM_PAINT, 0, 0, now, POINT{}};
        return TRUE;
      }
    }
  }
  if (InRange(WM_TIMER, first, last)) {
    Timer* best = nullptr;
    for (auto& t : s.timers)
      if (Due(t, now) && ForWindow(t.hwnd, hwnd) &&
          (!best || static_cast<int32_t>(t.due - best->due) < 0 || (t.due == best->due && t.order < best->order)))
        best = &t;
    if (best) {
      *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), now, POINT{}};
      // A timer that fell behind fires once, not once per missed period.
      if (remove) best->due = now + best->elapse;
      return TRUE;
    }
  }
  return FALSE;
}

// Nothing here can block: when no message is left, the idle hook acts for
// the user; failing that, the clock moves to the next timer. With neither,
// no message could ever come, so the call fails with ERROR_TIMEOUT (-1)
// rather than hang.
WINUSERAPI BOOL GetMessageW(LPMSG out, HWND hwnd, UINT first, UINT last) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  for (;;) {
    if (PeekMessageW(out, hwnd, first, last, PM_REMOVE)) return out->message == WM_QUIT ? FALSE : TRUE;
    if (RunIdleHook(nullptr)) continue;
    DWORD due;
    if (PlatUserNextTimer(&due)) {
      DWORD now = GetTickCount();
      if (static_cast<int32_t>(due - now) > 0) PlatSetTickCount(due);
      continue;
    }
    SetLastError(ERROR_TIMEOUT);
    return -1;
  }
}

WINUSERAPI BOOL WaitMessage() {
  for (;;) {
    MSG m;
    if (PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) return TRUE;
    if (RunIdleHook(nullptr)) continue;
    DWORD due;
    if (PlatUserNextTimer(&due)) {
      DWORD now = GetTickCount();
      if (static_cast<int32_t>(due - now) > 0) PlatSetTickCount(due);
      continue;
    }
    SetLastError(ERROR_TIMEOUT);
    return FALSE;
  }
}

WINUSERAPI BOOL TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  WPARAM vk = msg->wParam;
  char16_t ch = 0;
  if ((vk >= '0' && vk <= '9') || vk == VK_SPACE)
    ch = static_cast<char16_t>(vk);
  else if (vk >= 'A' && vk <= 'Z')
    ch = static_cast<char16_t>((GetKeyState(VK_SHIFT) < 0) ? vk : vk + 32);
  else if (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE)
    ch = static_cast<char16_t>(vk);
  if (!ch) return FALSE;
  S().queue.push_front(MSG{msg->hwnd, WM_CHAR, ch, msg->lParam, msg->time, msg->pt});
  return TRUE;
}

WINUSERAPI LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  Window* w = Need(msg->hwnd);
  if (!w) return 0;
  return CallWindowProcW(w->proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

WINUSERAPI BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  Window* w = Need(hwnd);
  if (!w) return FALSE;
  RECT r;
  GetClientRect(hwnd, &r);
  if (rect) r = *rect;
  if (r.left >= r.right || r.top >= r.bottom) return TRUE;
  // One invalidation that asks for the erase makes the next paint erase.
  if (erase) w->eraseInvalid = true;
  if (!w->hasInvalid) {
    w->invalid = r;
    w->hasInvalid = true;
  } else {
    w->invalid.left = std::min(w->invalid.left, r.left);
    w->invalid.top = std::min(w->invalid.top, r.top);
    w->invalid.right = std::max(w->invalid.right, r.right);
    w->invalid.bottom = std::max(w->invalid.bottom, r.bottom);
  }
  return TRUE;
}

// The invalid area is kept as one rectangle, so validating part of it
// leaves the whole; validating all of it (or a covering rectangle) clears it.
WINUSERAPI BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  Window* w = Need(hwnd);
  if (!w) return FALSE;
  if (!rect || (rect->left <= w->invalid.left && rect->top <= w->invalid.top &&
                rect->right >= w->invalid.right && rect->bottom >= w->invalid.bottom)) {
    w->hasInvalid = false;
    w->eraseInvalid = false;
  }
  return TRUE;
}

WINUSERAPI BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL) {
  Window* w = Need(hwnd);
  if (!w) return FALSE;
  if (out) *out = w->hasInvalid ? w->invalid : RECT{};
  return w->hasInvalid ? TRUE : FALSE;
}

WINUSERAPI BOOL UpdateWindow(HWND hwnd) {
  Window* w = Need(hwnd);
  if (!w) return FALSE;
  if (w->hasInvalid && IsWindowVisible(hwnd)) SendMessageW(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

// The paint DC draws only on the area to repaint, and the paint validates
// it. The window's erase clears it first only when an invalidation asked
// for it (fErase then tells the procedure the erase did not happen): a
// paint with nothing to erase, such as one an erase step posted, sends no
// erase, and what the erase step itself invalidates inside the area is
// painted by this paint, so erase and paint never chase each other.
WINUSERAPI HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  Window* w = Need(hwnd);
  if (!w || !ps) return nullptr;
  *ps = PAINTSTRUCT{};
  ps->rcPaint = w->hasInvalid ? w->invalid : RECT{};
  const bool erase = w->hasInvalid && w->eraseInvalid;
  w->hasInvalid = false;
  w->eraseInvalid = false;
  ps->hdc = WindowDc(hwnd, &ps->rcPaint);
  if (!erase) return ps->hdc;
  ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) ? FALSE : TRUE;
  if (Window* still = Get(hwnd)) {
    const RECT& a = ps->rcPaint;
    if (still->hasInvalid && still->invalid.left >= a.left && still->invalid.top >= a.top &&
        still->invalid.right <= a.right && still->invalid.bottom <= a.bottom) {
      still->hasInvalid = false;
      still->eraseInvalid = false;
    }
  }
  return ps->hdc;
}

WINUSERAPI BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!Need(hwnd)) return FALSE;
  if (ps && ps->hdc) ReleaseDC(hwnd, ps->hdc);
  return TRUE;
}

WINUSERAPI UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (hwnd && !Need(hwnd)) return 0;
  State& s = S();
  elapse = std::clamp<UINT>(elapse, 10, 0x7FFFFFFF);  // the OS's lower and upper bounds
  if (!hwnd) {
    // Thread timers get an id of their own; an existing id is reset.
    if (!id || std::none_of(s.timers.begin(), s.timers.end(),
                            [id](const Timer& t) { return !t.hwnd && t.id == id; }))
      id = s.nextThreadTimer++;
  }
  DWORD now = GetTickCount();
  for (auto& t : s.timers)
    if (t.hwnd == hwnd && t.id == id) {
      t.elapse = elapse;
      t.due = now + elapse;
      t.proc = proc;
      return hwnd ? (id ? id : 1) : id;
    }
  s.timers.push_back(Timer{hwnd, id, elapse, now + elapse, proc, s.timerOrder++});
  return hwnd ? (id ? id : 1) : id;
}

WINUSERAPI BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  State& s = S();
  auto& ts = s.timers;
  auto it = std::find_if(ts.begin(), ts.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == ts.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ts.erase(it);
  // A WM_TIMER already taken from the queue is not recalled; nothing of it
  // stays queued since timers are synthesised.
  return TRUE;
}

WINUSERAPI SHORT GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  return S().keys[vk] ? static_cast<SHORT>(0x8000) : 0;
}

WINUSERAPI void PlatUserSetKeyDown(int vk, BOOL down) {
  if (vk >= 0 && vk <= 255) S().keys[vk] = down ? 1 : 0;
}

WINUSERAPI void PlatUserAdvanceClock(DWORD ms) { PlatSetTickCount(GetTickCount() + ms); }

WINUSERAPI BOOL PlatUserNextTimer(DWORD* due) {
  State& s = S();
  if (s.timers.empty()) return FALSE;
  DWORD now = GetTickCount();
  DWORD best = s.timers.front().due;
  for (auto& t : s.timers)
    if (static_cast<int32_t>(t.due - best) < 0) best = t.due;
  if (due) *due = static_cast<int32_t>(best - now) < 0 ? now : best;
  return TRUE;
}
