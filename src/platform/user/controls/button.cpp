// "BUTTON": push buttons, check boxes (two- and three-state), radio buttons
// with automatic groups, group boxes and owner-drawn buttons. A click (mouse
// up over a pressed button, Space released, or BM_CLICK) changes the check
// state of the automatic kinds and then tells the parent BN_CLICKED.
#include "controls/control_paint.h"
#include "controls/owner_draw.h"
#include "internal/user_internal.h"

namespace winsys {

namespace {
struct ButtonState : ControlState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
};

// Only called once ButtonProc has made sure the window holds a button's state.
ButtonState& St(HWND hwnd) { return *StateOf<ButtonState>(Get(hwnd)); }

DWORD Kind(HWND hwnd) { return Get(hwnd)->style & BS_TYPEMASK; }

bool IsRadio(DWORD kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }
bool IsCheck(DWORD kind) {
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
}

// Unchecks the other radio buttons of this one's group: the siblings from
// the nearest WS_GROUP at or before it up to the next WS_GROUP.
void UncheckGroupOthers(HWND hwnd) {
  Window* w = Get(hwnd);
  Window* p = Get(w->parent);
  if (!p) return;
  auto& sib = p->children;
  size_t me = 0;
  while (me < sib.size() && sib[me] != hwnd) ++me;
  size_t start = me;
  while (start > 0 && !(Get(sib[start])->style & WS_GROUP)) --start;
  for (size_t i = start; i < sib.size(); ++i) {
    if (i != start && (Get(sib[i])->style & WS_GROUP)) break;
    if (sib[i] == hwnd) continue;
    if (SendMessageW(sib[i], WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
      SendMessageW(sib[i], BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// An owner-drawn button's look, asked of its parent.
UINT OwnerState(HWND hwnd) {
  return (St(hwnd).pushed ? ODS_SELECTED : 0) | (GetFocus() == hwnd ? ODS_FOCUS : 0) |
         (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
}

void OwnerDrawNow(HWND hwnd, UINT action) {
  if (Kind(hwnd) != BS_OWNERDRAW) return;
  RECT rc{};
  GetClientRect(hwnd, &rc);
  DrawItemNow(hwnd, ODT_BUTTON, 0, action, OwnerState(hwnd), rc, rc, 0);
}

// Pressed or let go: an owner-drawn button is drawn again at once.
void SetPushed(HWND hwnd, bool pushed) {
  if (St(hwnd).pushed == pushed) return;
  St(hwnd).pushed = pushed;
  OwnerDrawNow(hwnd, ODA_SELECT);
}

void Click(HWND hwnd) {
  DWORD kind = Kind(hwnd);
  ButtonState& st = St(hwnd);
  switch (kind) {
    case BS_AUTOCHECKBOX: SendMessageW(hwnd, BM_SETCHECK, st.check ? BST_UNCHECKED : BST_CHECKED, 0); break;
    case BS_AUTO3STATE: SendMessageW(hwnd, BM_SETCHECK, (st.check + 1) % 3, 0); break;
    case BS_AUTORADIOBUTTON:
      SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0);
      if (IsWindow(hwnd)) UncheckGroupOthers(hwnd);
      break;
  }
  if (IsWindow(hwnd)) NotifyParent(hwnd, BN_CLICKED);
}
}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Get(hwnd);
  if (!w) return 0;
  if (!StateOf<ButtonState>(w)) return DefWindowProcW(hwnd, msg, wp, lp);
  DWORD kind = Kind(hwnd);
  switch (msg) {
    case WM_GETDLGCODE:
      if (kind == BS_GROUPBOX) return DLGC_STATIC;
      if (IsRadio(kind)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (kind == BS_PUSHBUTTON || kind == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      return DLGC_BUTTON;
    case BM_GETCHECK: return (IsCheck(kind) || IsRadio(kind)) ? St(hwnd).check : BST_UNCHECKED;
    case BM_SETCHECK: {
      if (!IsCheck(kind) && !IsRadio(kind)) return 0;
      UINT v = static_cast<UINT>(wp);
      if (v == BST_INDETERMINATE && kind != BS_3STATE && kind != BS_AUTO3STATE) v = BST_CHECKED;
      if (v > BST_INDETERMINATE) v = BST_CHECKED;
      if (St(hwnd).check != v) InvalidateRect(hwnd, nullptr, TRUE);
      St(hwnd).check = v;
      // A checked radio button is a tab stop, the others of its group not.
      if (IsRadio(kind)) w->style = v ? (w->style | WS_TABSTOP) : (w->style & ~WS_TABSTOP);
      return 0;
    }
    case BM_GETSTATE: return St(hwnd).check | (St(hwnd).pushed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
    case BM_SETSTATE: SetPushed(hwnd, wp != 0); return 0;
    case BM_SETSTYLE:
      // The dialog manager moves the default between push buttons; an
      // owner-drawn button stays owner-drawn.
      if (kind == BS_OWNERDRAW && ((wp & BS_TYPEMASK) == BS_PUSHBUTTON || (wp & BS_TYPEMASK) == BS_DEFPUSHBUTTON))
        wp = (wp & ~static_cast<WPARAM>(BS_TYPEMASK)) | BS_OWNERDRAW;
      w->style = (w->style & ~static_cast<DWORD>(0xFFFF)) | (static_cast<DWORD>(wp) & 0xFFFF);
      if (lp) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case BM_CLICK:
      if (!IsWindowEnabled(hwnd)) return 0;
      SendMessageW(hwnd, WM_LBUTTONDOWN, 0, 0);
      if (IsWindow(hwnd)) SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
      return 0;
    case WM_LBUTTONDOWN:
      if (kind == BS_GROUPBOX) return 0;
      SetFocus(hwnd);
      if (IsWindow(hwnd)) SetPushed(hwnd, true);
      return 0;
    case WM_LBUTTONUP:
      if (!St(hwnd).pushed) return 0;
      SetPushed(hwnd, false);
      if (IsWindow(hwnd)) Click(hwnd);
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_SPACE && kind != BS_GROUPBOX) SetPushed(hwnd, true);
      return 0;
    case WM_KEYUP:
      if (wp == VK_SPACE && St(hwnd).pushed) {
        SetPushed(hwnd, false);
        if (IsWindow(hwnd)) Click(hwnd);
      }
      return 0;
    case WM_PAINT:
      if (kind == BS_OWNERDRAW)
        return Paint(hwnd, [hwnd](HDC dc) {
          RECT rc{};
          GetClientRect(hwnd, &rc);
          DrawItem(hwnd, ODT_BUTTON, 0, ODA_DRAWENTIRE, OwnerState(hwnd), dc, rc, 0);
        });
      return Paint(hwnd, [hwnd](HDC dc) { PaintButton(hwnd, dc, St(hwnd).check, St(hwnd).pushed); });
    case WM_CHAR: return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (msg == WM_KILLFOCUS) SetPushed(hwnd, false);
      if (!IsWindow(hwnd)) return 0;
      // An owner-drawn button shows the focus change at once; the others
      // paint again.
      if (kind == BS_OWNERDRAW) OwnerDrawNow(hwnd, ODA_FOCUS);
      else InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace winsys
