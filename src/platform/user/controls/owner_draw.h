// Owner drawing for the controls whose parent draws them: the
// WM_MEASUREITEM question and the WM_DRAWITEM request.
#pragma once

#include "internal/gdi_internal.h"
#include "win/controls.h"

namespace winsys {

// Asks the control's parent for the height of item `item` (-1: a combo
// box's field), starting from `height`; the answer is kept within 1..255.
int MeasureItem(HWND control, UINT type, int item, int height);

// Asks the control's parent to draw item `item` into hdc within rc.
void DrawItem(HWND control, UINT type, int item, UINT action, UINT state, HDC hdc, const RECT& rc, LPARAM data);

// Draws one item now, outside WM_PAINT, through a DC of the control
// clipped to `area` (client coordinates); nothing while the control is
// not visible, as it will be drawn whole when it shows.
void DrawItemNow(HWND control, UINT type, int item, UINT action, UINT state, const RECT& area, const RECT& rc,
                 LPARAM data);

}  // namespace winsys
