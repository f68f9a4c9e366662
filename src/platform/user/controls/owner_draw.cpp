// Owner drawing (see owner_draw.h).
#include "controls/owner_draw.h"

#include <algorithm>

#include "internal/user_internal.h"

namespace winsys {

// The control's client width and the proposed height go to the parent in one struct. A parent that
// leaves itemHeight alone, or a control without a parent, gives back that proposal after clamping.
int MeasureItem(HWND control, UINT type, int item, int height) {
  Window* w = Get(control);
  // With no window there is nobody to ask, but the 1 to 255 rule still holds: a height of 0 gives
  // 1, and 300 gives 255.
  if (!w) return std::clamp(height, 1, 255);
  RECT rc{};
  GetClientRect(control, &rc);
  MEASUREITEMSTRUCT m{type, static_cast<UINT>(w->id), static_cast<UINT>(item), static_cast<UINT>(rc.right - rc.left),
                      static_cast<UINT>(height), 0};
  if (HWND parent = w->parent) SendMessageW(parent, WM_MEASUREITEM, static_cast<WPARAM>(w->id),
                                            reinterpret_cast<LPARAM>(&m));
  // A parent may answer nonsense; a row is at least one and at most 255 pixels.
  return static_cast<int>(std::clamp<UINT>(m.itemHeight, 1, 255));
}

void DrawItem(HWND control, UINT type, int item, UINT action, UINT state, HDC hdc, const RECT& rc, LPARAM data) {
  Window* w = Get(control);
  // Without a parent nobody can draw the item, so the call does nothing.
  if (!w || !w->parent) return;
  DRAWITEMSTRUCT d{};
  d.CtlType = type;
  d.CtlID = static_cast<UINT>(w->id);
  // An item of -1 reaches the parent as the largest UINT, 0xFFFFFFFF.
  d.itemID = static_cast<UINT>(item);
  d.itemAction = action;
  d.itemState = state;
  d.hwndItem = control;
  d.hDC = hdc;
  d.rcItem = rc;
  d.itemData = static_cast<ULONG_PTR>(data);
  SendMessageW(w->parent, WM_DRAWITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&d));
}

void DrawItemNow(HWND control, UINT type, int item, UINT action, UINT state, const RECT& area, const RECT& rc,
                 LPARAM data) {
  if (!IsWindowVisible(control)) return;
  HDC dc = WindowDc(control, &area);
  if (!dc) return;
  DrawItem(control, type, item, action, state, dc, rc, data);
  ReleaseDC(control, dc);
}

}  // namespace winsys
