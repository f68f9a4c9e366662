// "SCROLLBAR": a range, a page and a position. The bar never moves itself:
// arrows, the track on either side of the thumb, a dragged thumb and the
// keys tell the parent WM_HSCROLL (SBS_HORZ) or WM_VSCROLL (SBS_VERT), and
// the parent sets the position it wants. Each gesture ends with
// SB_ENDSCROLL.
#include <algorithm>

#include "controls/control_paint.h"
#include "internal/user_internal.h"
#include "win/kernel.h"

namespace winsys {

namespace {
// The range, page and position change through messages from the program; the mouse only sets the
// fields below them. While the thumb is held, trackPos follows the pointer and pos stays where the
// parent last put it, so the two can differ until the parent answers.
struct ScrollState : ControlState {
  int min = 0, max = 100;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  bool tracking = false;  // the thumb is held
  int grab = 0;           // where in the thumb it was taken, in pixels
  bool pressed = false;   // an arrow or the track is held
};

// Nothing is checked here: the window must exist and hold a ScrollState. After a message to the
// parent, callers test IsWindow before they use this again.
ScrollState& St(HWND hwnd) { return *StateOf<ScrollState>(Get(hwnd)); }
bool Vertical(HWND hwnd) { return (Get(hwnd)->style & SBS_VERT) != 0; }

// The highest position the thumb can take: the page's last line shows the
// range's last value.
int TopPos(const ScrollState& st) {
  // For a range of 0..100 and a page of 10 the span is 9, so the top position is 91 and shows 91
  // to 100. A page of 0 counts as one line, and the top is max itself.
  int span = st.page ? static_cast<int>(st.page) - 1 : 0;
  // The range can shrink under an older, larger page. With page 50 and a new range of 0..10 the
  // difference is -39, and this lifts it back to min.
  return std::max(st.min, st.max - span);
}
int Clamp(const ScrollState& st, int pos) { return std::clamp(pos, st.min, TopPos(st)); }

// Pixel coordinate along the bar of a point given as lParam.
int Along(HWND hwnd, LPARAM lp) {
  // The cast to short keeps the sign, so a point left of or above the control stays negative.
  return Vertical(hwnd) ? static_cast<short>(HIWORD(lp)) : static_cast<short>(LOWORD(lp));
}

// Both painting and hit testing use this, so what is drawn and what is clicked agree. A bar 200
// long and 16 thick has arrows of 16 and a track of 168. With range 0..99, page 10 and pos 45 the
// thumb is 168 * 10 / 100 = 16 pixels, and it starts at 16 + 152 * 45 / 90 = 92.
ScrollGeometry Geometry(HWND hwnd) {
  const ScrollState& st = St(hwnd);
  RECT rc{};
  GetClientRect(hwnd, &rc);
  ScrollGeometry g;
  g.vertical = Vertical(hwnd);
  g.length = g.vertical ? rc.bottom : rc.right;
  int thick = g.vertical ? rc.right : rc.bottom;
  // On a bar too short for two square arrows, each gets half the length, and the track shrinks to
  // one pixel or none.
  g.arrow = std::min(thick, g.length / 2);
  int track = g.length - 2 * g.arrow;
  long long range = static_cast<long long>(st.max) - st.min + 1;
  // The thumb's share of the track is the page's share of the range; without a page it is as long
  // as the bar is thick.
  int thumb = st.page ? static_cast<int>(std::min<long long>(track, track * static_cast<long long>(st.page) / range))
                      : thick;
  // The thumb is at least 8 pixels so it can be grabbed, but the track's length has the last word.
  thumb = std::min(track, std::max(thumb, 8));
  g.thumbSize = thumb;
  // The divisor is the reachable span, not the whole range, so the thumb touches the far arrow
  // exactly at TopPos. The span is 0 when the page covers the range, hence the test before
  // dividing.
  int spanPos = TopPos(st) - st.min;
  g.thumbStart = g.arrow + (spanPos > 0 ? static_cast<int>(static_cast<long long>(track - thumb) *
                                                              (st.pos - st.min) / spanPos)
                                        : 0);
  g.showThumb = track >= 8 && st.max > st.min;
  return g;
}

// The position travels in 16 bits; a parent with a larger range can read the full value through
// SIF_TRACKPOS. The call returns after the parent has handled the message, and the parent may have
// destroyed the bar by then.
void Tell(HWND hwnd, int code, int pos = 0) {
  Window* w = Get(hwnd);
  if (!w || !w->parent) return;
  SendMessageW(w->parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL,
               MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(hwnd));
}

// The position for a thumb whose leading edge is at `edge` pixels.
int PosAt(HWND hwnd, int edge) {
  const ScrollState& st = St(hwnd);
  ScrollGeometry g = Geometry(hwnd);
  // These are the pixels the thumb can travel. The current thumb start plays no part, so a drag
  // works even if the parent never moves the bar.
  int free = g.length - 2 * g.arrow - g.thumbSize;
  if (free <= 0) return st.min;
  long long off = std::clamp(edge - g.arrow, 0, free);
  long long span = TopPos(st) - st.min;
  // Adding half the divisor rounds to the nearest position. This undoes Geometry: with 152 free
  // pixels and a span of 90, an edge 76 pixels into the track gives 6916 / 152 = 45.
  return st.min + static_cast<int>((off * span + free / 2) / free);
}

// The order matters: the page is limited by the new range, and the position by both. The result is
// the position after clamping, which may differ from the one asked for.
int SetInfo(HWND hwnd, const SCROLLINFO& si, bool redraw) {
  ScrollState& st = St(hwnd);
  if (si.fMask & SIF_RANGE) {
    st.min = si.nMin;
    // A reversed range collapses to one value: 5..3 becomes 5..5.
    st.max = std::max(si.nMin, si.nMax);
  }
  if (si.fMask & SIF_PAGE) {
    // Widened so that a range across most of the int values does not overflow.
    long long range = static_cast<long long>(st.max) - st.min + 1;
    st.page = static_cast<UINT>(std::min<long long>(si.nPage, range));
  }
  if (si.fMask & SIF_POS) st.pos = si.nPos;
  // This runs even without SIF_POS, since a smaller range or larger page can leave the old
  // position out of reach.
  st.pos = Clamp(st, st.pos);
  if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
  return st.pos;
}

void GetInfo(HWND hwnd, SCROLLINFO* si) {
  const ScrollState& st = St(hwnd);
  if (si->fMask & SIF_RANGE) {
    si->nMin = st.min;
    si->nMax = st.max;
  }
  if (si->fMask & SIF_PAGE) si->nPage = st.page;
  if (si->fMask & SIF_POS) si->nPos = st.pos;
  // Outside a drag trackPos is stale, so the settled position is given instead.
  if (si->fMask & SIF_TRACKPOS) si->nTrackPos = st.tracking ? st.trackPos : st.pos;
}
}  // namespace

LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Get(hwnd);
  if (!w) return 0;
  if (!StateOf<ScrollState>(w)) return DefWindowProcW(hwnd, msg, wp, lp);
  ScrollState& st = St(hwnd);
  switch (msg) {
    // In a dialog the arrow keys would otherwise move the focus between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case SBM_GETPOS: return st.pos;
    case SBM_SETPOS: {
      int old = st.pos;
      st.pos = Clamp(st, static_cast<int>(wp));
      if (lp && old != st.pos) InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = st.pos;
      // Only the range is named, so the page stays; SetInfo still pulls the position into the new
      // range.
      SCROLLINFO si{sizeof si, SIF_RANGE, static_cast<int>(wp), static_cast<int>(lp), 0, 0, 0};
      SetInfo(hwnd, si, msg == SBM_SETRANGEREDRAW);
      return old;
    }
    case SBM_GETRANGE:
      if (wp) *reinterpret_cast<int*>(wp) = st.min;
      if (lp) *reinterpret_cast<int*>(lp) = st.max;
      return 0;
    case SBM_SETSCROLLINFO: {
      auto* si = reinterpret_cast<const SCROLLINFO*>(lp);
      if (!si || si->cbSize != sizeof(SCROLLINFO)) return st.pos;
      return SetInfo(hwnd, *si, wp != 0);
    }
    case SBM_GETSCROLLINFO: {
      auto* si = reinterpret_cast<SCROLLINFO*>(lp);
      if (!si || si->cbSize != sizeof(SCROLLINFO)) return FALSE;
      GetInfo(hwnd, si);
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      ScrollGeometry g = Geometry(hwnd);
      int at = Along(hwnd, lp);
      // The arrows are tested first and the thumb last. A track click without a thumb returns
      // early and leaves pressed unset, so no SB_ENDSCROLL follows it.
      if (at < g.arrow) Tell(hwnd, SB_LINEUP);
      else if (at >= g.length - g.arrow) Tell(hwnd, SB_LINEDOWN);
      else if (!g.showThumb) return 0;
      else if (at < g.thumbStart) Tell(hwnd, SB_PAGEUP);
      else if (at >= g.thumbStart + g.thumbSize) Tell(hwnd, SB_PAGEDOWN);
      else {
        if (!IsWindow(hwnd)) return 0;
        st.tracking = true;
        // Remembering the offset keeps the thumb from jumping when it is taken off its leading
        // edge.
        st.grab = at - g.thumbStart;
        st.trackPos = st.pos;
        return 0;
      }
      // The parent may have destroyed the bar while it was told, so the state is fetched anew.
      if (IsWindow(hwnd)) St(hwnd).pressed = true;
      return 0;
    }
    case WM_MOUSEMOVE:
      if (st.tracking) {
        int pos = PosAt(hwnd, Along(hwnd, lp) - st.grab);
        // Moves that stay within the same position are not reported again.
        if (pos != st.trackPos) {
          st.trackPos = pos;
          Tell(hwnd, SB_THUMBTRACK, pos);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (st.tracking) {
        // The button may come up at a point no move reported, so the position is worked out once
        // more.
        st.trackPos = PosAt(hwnd, Along(hwnd, lp) - st.grab);
        int pos = st.trackPos;
        Tell(hwnd, SB_THUMBPOSITION, pos);
        if (!IsWindow(hwnd)) return 0;
        // Cleared only after SB_THUMBPOSITION, so a parent that asks for SIF_TRACKPOS while
        // handling it still gets the dragged position.
        St(hwnd).tracking = false;
        Tell(hwnd, SB_ENDSCROLL);
      } else if (st.pressed) {
        st.pressed = false;
        Tell(hwnd, SB_ENDSCROLL);
      }
      return 0;
    case WM_KEYDOWN: {
      // -1 marks a key without a meaning here, because SB_LINEUP is 0.
      int code = -1;
      switch (wp) {
        case VK_UP: case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN: case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
      }
      if (code < 0) return 0;
      Tell(hwnd, code);
      if (IsWindow(hwnd)) Tell(hwnd, SB_ENDSCROLL);
      return 0;
    }
    case WM_PAINT: return Paint(hwnd, [hwnd](HDC dc) { PaintScrollBar(hwnd, dc, Geometry(hwnd)); });
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace winsys

using namespace winsys;

namespace {
// The scroll bar control behind SetScrollInfo/GetScrollInfo, or null with
// the last error set.
Window* ScrollControl(HWND hwnd, int bar) {
  Window* w = Need(hwnd);
  if (!w) return nullptr;
  // Only a scroll bar control is served; SB_HORZ and SB_VERT are refused.
  if (bar != SB_CTL || !SameName(w->cls->name, u"SCROLLBAR")) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return w;
}
}  // namespace

WINUSERAPI int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
  if (!ScrollControl(hwnd, bar)) return 0;
  // The window procedure makes the same check but sets no last error, so it is made here first.
  if (!info || info->cbSize != sizeof(SCROLLINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The result is the clamped position. It can be 0 on success as well, so 0 alone does not mean
  // failure.
  return static_cast<int>(SendMessageW(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
}

WINUSERAPI BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
  if (!ScrollControl(hwnd, bar)) return FALSE;
  if (!info || info->cbSize != sizeof(SCROLLINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return static_cast<BOOL>(SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
}
