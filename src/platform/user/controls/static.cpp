// "STATIC": text and pictures. Statics take no focus; with SS_NOTIFY a click
// tells the parent STN_CLICKED.
#include "controls/control_paint.h"
#include "internal/user_internal.h"

namespace winsys {

namespace {
struct StaticState : ControlState {
  LPARAM image = 0;
};
}  // namespace

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Get(hwnd);
  if (!w) return 0;
  auto* state = StateOf<StaticState>(w);
  if (!state) return DefWindowProcW(hwnd, msg, wp, lp);
  StaticState& st = *state;
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    case STM_SETIMAGE: {
      LPARAM old = st.image;
      st.image = lp;
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case WM_PAINT: return Paint(hwnd, [hwnd](HDC dc) { PaintStatic(hwnd, dc); });
    case STM_GETIMAGE: return st.image;
    case WM_LBUTTONUP:
      if (w->style & SS_NOTIFY) NotifyParent(hwnd, STN_CLICKED);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace winsys
