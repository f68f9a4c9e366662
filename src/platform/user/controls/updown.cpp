// "msctls_updown32": two arrows that step a position through a range. A
// click on the upper half (the right half with UDS_HORZ) steps towards the
// upper end of the range, the other half towards the lower end. Each step
// is first offered to the parent (UDN_DELTAPOS, which it may refuse or
// change), then made, then told (WM_VSCROLL or WM_HSCROLL, SB_THUMBPOSITION);
// letting go of the button ends the gesture with SB_ENDSCROLL. A step past
// an end wraps round with UDS_WRAP and is not made without it. The
// program's own UDM_SETPOS* move it silently.
//
// With UDS_SETBUDDYINT the buddy window (given by UDM_SETBUDDY, or the
// previous sibling with UDS_AUTOBUDDY) shows the position as a plain decimal
// number, and the position is read back from the buddy's text before a step
// and on UDM_GETPOS*, so what the user typed there counts. Text that is not
// a whole number in the range is reported as an error and leaves the
// position as it was.
#include <algorithm>
#include <string>

#include "controls/control_paint.h"
#include "internal/user_internal.h"

namespace winsys {

namespace {
struct UpDownState : ControlState {
  int lower = 0, upper = 100;
  int pos = 0;
  HWND buddy = nullptr;
  int pressed = 0;  // the half held down: +1 towards upper, -1 towards lower
};

UpDownState& St(HWND hwnd) { return *StateOf<UpDownState>(Get(hwnd)); }
DWORD Style(HWND hwnd) { return Get(hwnd)->style; }
int Lo(const UpDownState& st) { return std::min(st.lower, st.upper); }
int Hi(const UpDownState& st) { return std::max(st.lower, st.upper); }

// Shows the position in the buddy when the control keeps its buddy's text.
void ShowInBuddy(HWND hwnd) {
  UpDownState& st = St(hwnd);
  if (!(Style(hwnd) & UDS_SETBUDDYINT) || !st.buddy || !IsWindow(st.buddy)) return;
  std::string digits = std::to_string(st.pos);
  std::u16string text(digits.begin(), digits.end());
  SetWindowTextW(st.buddy, text.c_str());
}

// Reads the position back from the buddy's text (UDS_SETBUDDYINT only).
// False when the text is not a whole number inside the range; the position
// is then left as it was.
bool ReadBuddy(HWND hwnd) {
  UpDownState& st = St(hwnd);
  if (!(Style(hwnd) & UDS_SETBUDDYINT) || !st.buddy || !IsWindow(st.buddy)) return true;
  WCHAR buf[64] = {};
  int n = GetWindowTextW(st.buddy, buf, 64);
  std::u16string text(buf, static_cast<size_t>(std::max(n, 0)));
  size_t b = text.find_first_not_of(u' '), e = text.find_last_not_of(u' ');
  if (b == std::u16string::npos) return false;
  text = text.substr(b, e - b + 1);
  bool negative = text[0] == u'-';
  size_t i = negative ? 1 : 0;
  if (i == text.size() || text.size() - i > 10) return false;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    value = value * 10 + (text[i] - u'0');
  }
  if (negative) value = -value;
  if (value < Lo(st) || value > Hi(st)) return false;
  st.pos = static_cast<int>(value);
  return true;
}

void SetPos(HWND hwnd, int pos) {
  UpDownState& st = St(hwnd);
  st.pos = std::clamp(pos, Lo(st), Hi(st));
  ShowInBuddy(hwnd);
}

void SetRange(HWND hwnd, int lower, int upper) {
  UpDownState& st = St(hwnd);
  st.lower = lower;
  st.upper = upper;
  int kept = std::clamp(st.pos, Lo(st), Hi(st));
  if (kept != st.pos) SetPos(hwnd, kept);
}

// One step in direction `towardsUpper` (+1 or -1), as a click makes it.
void Step(HWND hwnd, int towardsUpper) {
  Window* w = Get(hwnd);
  if (!w) return;
  ReadBuddy(hwnd);
  UpDownState& st = St(hwnd);
  int delta = st.upper >= st.lower ? towardsUpper : -towardsUpper;
  long long target = static_cast<long long>(st.pos) + delta;
  if ((target < Lo(st) || target > Hi(st)) && !(w->style & UDS_WRAP)) return;  // at an end
  NMUPDOWN nm{};
  nm.hdr.hwndFrom = hwnd;
  nm.hdr.idFrom = static_cast<UINT_PTR>(w->id);
  nm.hdr.code = UDN_DELTAPOS;
  nm.iPos = st.pos;
  nm.iDelta = delta;
  HWND parent = w->parent;
  if (parent && SendMessageW(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)) != 0) return;
  if (!IsWindow(hwnd)) return;
  UpDownState& now = St(hwnd);
  target = static_cast<long long>(now.pos) + nm.iDelta;
  if (target < Lo(now) || target > Hi(now)) {
    if (!(Style(hwnd) & UDS_WRAP)) {
      target = std::clamp<long long>(target, Lo(now), Hi(now));
    } else {
      target = target < Lo(now) ? Hi(now) : Lo(now);
    }
  }
  SetPos(hwnd, static_cast<int>(target));
  InvalidateRect(hwnd, nullptr, TRUE);
  if (!IsWindow(hwnd) || !parent) return;
  SendMessageW(parent, (Style(hwnd) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
               MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(St(hwnd).pos)), reinterpret_cast<LPARAM>(hwnd));
}

// The half of the control under a client point: +1 the half that steps
// towards the upper end (top, or right with UDS_HORZ), -1 the other.
int HalfAt(HWND hwnd, LPARAM lp) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  int x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
  if (Style(hwnd) & UDS_HORZ) return x >= rc.right / 2 ? 1 : -1;
  return y < rc.bottom / 2 ? 1 : -1;
}
}  // namespace

LRESULT UpDownProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Get(hwnd);
  if (!w) return 0;
  if (!StateOf<UpDownState>(w)) return DefWindowProcW(hwnd, msg, wp, lp);
  UpDownState& st = St(hwnd);
  switch (msg) {
    case WM_CREATE:
      if (w->style & UDS_AUTOBUDDY) {
        st.buddy = GetWindow(hwnd, GW_HWNDPREV);
        ShowInBuddy(hwnd);
      }
      return 0;
    case UDM_SETRANGE:
      SetRange(hwnd, static_cast<short>(HIWORD(lp)), static_cast<short>(LOWORD(lp)));
      return 0;
    case UDM_GETRANGE:
      return MAKELONG(static_cast<WORD>(st.upper), static_cast<WORD>(st.lower));
    case UDM_SETRANGE32: SetRange(hwnd, static_cast<int>(wp), static_cast<int>(lp)); return 0;
    case UDM_GETRANGE32:
      if (wp) *reinterpret_cast<int*>(wp) = st.lower;
      if (lp) *reinterpret_cast<int*>(lp) = st.upper;
      return 0;
    case UDM_SETPOS: {
      int old = st.pos;
      SetPos(hwnd, static_cast<short>(LOWORD(lp)));
      return static_cast<WORD>(old);
    }
    case UDM_SETPOS32: {
      int old = st.pos;
      SetPos(hwnd, static_cast<int>(lp));
      return old;
    }
    case UDM_GETPOS: {
      bool ok = ReadBuddy(hwnd);
      return MAKELONG(static_cast<WORD>(St(hwnd).pos), ok ? 0 : 1);
    }
    case UDM_GETPOS32: {
      bool ok = ReadBuddy(hwnd);
      if (lp) *reinterpret_cast<BOOL*>(lp) = ok ? FALSE : TRUE;
      return St(hwnd).pos;
    }
    case UDM_SETBUDDY: {
      HWND old = st.buddy;
      st.buddy = reinterpret_cast<HWND>(wp);
      ShowInBuddy(hwnd);
      return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(st.buddy);
    case WM_LBUTTONDOWN: {
      int half = HalfAt(hwnd, lp);
      st.pressed = half;
      InvalidateRect(hwnd, nullptr, TRUE);
      Step(hwnd, half);
      return 0;
    }
    case WM_LBUTTONUP:
      if (st.pressed) {
        st.pressed = 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        if (w->parent)
          SendMessageW(w->parent, (w->style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                       MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(st.pos)), reinterpret_cast<LPARAM>(hwnd));
      }
      return 0;
    case WM_PAINT: {
      bool horz = (w->style & UDS_HORZ) != 0;
      int pressed = st.pressed;
      return Paint(hwnd, [hwnd, horz, pressed](HDC dc) { PaintUpDown(hwnd, dc, horz, pressed); });
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace winsys
