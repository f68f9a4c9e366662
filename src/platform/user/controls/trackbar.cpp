// "msctls_trackbar32": a thumb on a channel between a minimum and a
// maximum. Unlike a scroll bar it moves itself (a line or a page per key or
// click on the channel, the thumb where it is dragged), then tells its
// parent WM_HSCROLL (TBS_HORZ) or WM_VSCROLL (TBS_VERT); every gesture ends
// with TB_ENDTRACK. TBM_SETPOS moves it silently.
#include <algorithm>

#include "controls/control_paint.h"
#include "internal/user_internal.h"

namespace winsys {

namespace {
// MoveTo and SetRange are the ways to change pos, and both keep it within min..max. The two flags
// remember which gesture a button press began, the thumb or the channel, so that the release knows
// which messages to send.
struct TrackState : ControlState {
  int min = 0, max = 100;
  int pos = 0;
  int line = 1;
  int page = 20;
  bool tracking = false;
  bool pressed = false;
};

// Valid only while the window exists and holds a TrackState; nothing is checked.
TrackState& St(HWND hwnd) { return *StateOf<TrackState>(Get(hwnd)); }
bool Vertical(HWND hwnd) { return (Get(hwnd)->style & TBS_VERT) != 0; }

int Along(HWND hwnd, LPARAM lp) {
  return Vertical(hwnd) ? static_cast<short>(HIWORD(lp)) : static_cast<short>(LOWORD(lp));
}

TrackGeometry Geometry(HWND hwnd) {
  const TrackState& st = St(hwnd);
  RECT rc{};
  GetClientRect(hwnd, &rc);
  TrackGeometry g;
  g.vertical = Vertical(hwnd);
  int length = g.vertical ? rc.bottom : rc.right;
  g.first = kTrackMargin;
  // On a control shorter than its margins, last falls back to first, so the channel has no length
  // but is never reversed.
  g.last = std::max(g.first, length - 1 - kTrackMargin);
  long long span = static_cast<long long>(st.max) - st.min;
  // With 100 pixels between first and last and a range of 0..50, position 25 puts the centre 50
  // pixels after first. An empty range keeps the thumb at first and avoids a division by zero.
  g.thumbCentre = g.first + (span > 0 ? static_cast<int>((g.last - g.first) * (st.pos - st.min) / span) : 0);
  return g;
}

// The position nearest a point on the channel.
int PosAt(HWND hwnd, int at) {
  const TrackState& st = St(hwnd);
  TrackGeometry g = Geometry(hwnd);
  int width = g.last - g.first;
  if (width <= 0) return st.min;
  // Points beyond either end count as that end, so a drag past the control stops at min or max.
  long long off = std::clamp(at, g.first, g.last) - g.first;
  long long span = static_cast<long long>(st.max) - st.min;
  // Half the width is added to round to the nearest position: 33 pixels into 100, over a span of
  // 50, gives 1700 / 100 = 17.
  return st.min + static_cast<int>((off * span + width / 2) / width);
}

// The position is cut to 16 bits, and the page, line and end codes are sent with 0; the parent
// reads the real value with TBM_GETPOS.
void Tell(HWND hwnd, int code, int pos = 0) {
  Window* w = Get(hwnd);
  if (!w || !w->parent) return;
  SendMessageW(w->parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL,
               MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(hwnd));
}

// Moves to pos (kept in the range) and says so when it moved.
void MoveTo(HWND hwnd, int pos, bool redraw = true) {
  TrackState& st = St(hwnd);
  pos = std::clamp(pos, st.min, st.max);
  // An unchanged position causes no repaint. The message to the parent is left to the callers,
  // which is how TBM_SETPOS stays silent.
  if (pos == st.pos) return;
  st.pos = pos;
  if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
}

void SetRange(HWND hwnd, int lo, int hi, bool redraw) {
  TrackState& st = St(hwnd);
  st.min = lo;
  // A maximum below the minimum is raised to it: 10..5 becomes 10..10. A TBM_SETRANGEMIN above the
  // old maximum lifts the maximum the same way.
  st.max = std::max(lo, hi);
  // A position the new range leaves out moves to the nearer end, and the parent is not told.
  st.pos = std::clamp(st.pos, st.min, st.max);
  if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
}
}  // namespace

LRESULT TrackbarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Get(hwnd);
  if (!w) return 0;
  if (!StateOf<TrackState>(w)) return DefWindowProcW(hwnd, msg, wp, lp);
  TrackState& st = St(hwnd);
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case TBM_GETPOS: return st.pos;
    case TBM_GETRANGEMIN: return st.min;
    case TBM_GETRANGEMAX: return st.max;
    case TBM_SETPOS: MoveTo(hwnd, static_cast<int>(lp), wp != 0); return 0;
    case TBM_SETRANGE:
      // Both ends are signed 16-bit halves of lp, so -10..10 works. Wider ranges need
      // TBM_SETRANGEMIN and TBM_SETRANGEMAX.
      SetRange(hwnd, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)), wp != 0);
      return 0;
    case TBM_SETRANGEMIN: SetRange(hwnd, static_cast<int>(lp), st.max, wp != 0); return 0;
    case TBM_SETRANGEMAX: SetRange(hwnd, st.min, static_cast<int>(lp), wp != 0); return 0;
    case TBM_SETPAGESIZE: {
      int old = st.page;
      st.page = static_cast<int>(lp);
      return old;
    }
    case TBM_GETPAGESIZE: return st.page;
    case TBM_SETLINESIZE: {
      int old = st.line;
      st.line = static_cast<int>(lp);
      return old;
    }
    case TBM_GETLINESIZE: return st.line;
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      // Changing the focus runs other message handlers, which may destroy this control.
      if (!IsWindow(hwnd)) return 0;
      TrackGeometry g = Geometry(hwnd);
      int at = Along(hwnd, lp);
      // The press counts as a hold on the thumb within half its size on either side of the centre;
      // nothing moves until the pointer does or the button is released.
      if (std::abs(at - g.thumbCentre) <= kTrackThumb / 2) {
        St(hwnd).tracking = true;
        return 0;
      }
      // A click on the channel pages towards the point, never past it.
      int target = PosAt(hwnd, at);
      bool up = at < g.thumbCentre;
      // From position 50 with a page of 20, a click at 95 goes to 70, while a click at 60 stops at
      // 60.
      int pos = up ? std::max(target, st.pos - st.page) : std::min(target, st.pos + st.page);
      MoveTo(hwnd, pos);
      // Set before the parent is told, as the control may be gone afterwards.
      St(hwnd).pressed = true;
      Tell(hwnd, up ? TB_PAGEUP : TB_PAGEDOWN);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (st.tracking) {
        // No grab offset is kept: the thumb's centre goes to the pointer.
        int pos = PosAt(hwnd, Along(hwnd, lp));
        if (pos != st.pos) {
          // The move comes first, so a parent that asks for the position while it is told gets the
          // new one.
          MoveTo(hwnd, pos);
          Tell(hwnd, TB_THUMBTRACK, pos);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (st.tracking) {
        MoveTo(hwnd, PosAt(hwnd, Along(hwnd, lp)));
        // The drag is over before the parent hears of it; only the second message needs the test
        // that the window still exists.
        St(hwnd).tracking = false;
        Tell(hwnd, TB_THUMBPOSITION, St(hwnd).pos);
        if (IsWindow(hwnd)) Tell(hwnd, TB_ENDTRACK);
      } else if (st.pressed) {
        st.pressed = false;
        Tell(hwnd, TB_ENDTRACK);
      }
      return 0;
    case WM_KEYDOWN: {
      // -1 marks a key without a meaning here, because TB_LINEUP is 0.
      int code = -1, pos = st.pos;
      switch (wp) {
        case VK_UP: case VK_LEFT: code = TB_LINEUP; pos -= st.line; break;
        case VK_DOWN: case VK_RIGHT: code = TB_LINEDOWN; pos += st.line; break;
        case VK_PRIOR: code = TB_PAGEUP; pos -= st.page; break;
        case VK_NEXT: code = TB_PAGEDOWN; pos += st.page; break;
        case VK_HOME: code = TB_TOP; pos = st.min; break;
        case VK_END: code = TB_BOTTOM; pos = st.max; break;
      }
      if (code < 0) return 0;
      // MoveTo clamps, so a step past an end stops there. The parent is told of the key even when
      // the position did not change.
      MoveTo(hwnd, pos);
      Tell(hwnd, code);
      if (IsWindow(hwnd)) Tell(hwnd, TB_ENDTRACK);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_PAINT: return Paint(hwnd, [hwnd](HDC dc) { PaintTrackbar(hwnd, dc, Geometry(hwnd)); });
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace winsys
