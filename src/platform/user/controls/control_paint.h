// How the standard controls look: each draws its whole client area on
// WM_PAINT with the fixed system colours, asking its parent for colours as
// WM_CTLCOLOR* lets it.
#pragma once

#include <string>

#include "controls/item_list.h"
#include "internal/gdi_internal.h"

namespace winsys {

void PaintButton(HWND hwnd, HDC hdc, UINT check, bool pushed);
void PaintStatic(HWND hwnd, HDC hdc);
void PaintEdit(HWND hwnd, HDC hdc, size_t selStart, size_t selEnd);
void PaintList(HWND hwnd, HDC hdc, const ItemList& list);
void PaintCombo(HWND hwnd, HDC hdc, const ItemList& list);

// Runs paint(hdc) between BeginPaint and EndPaint.
template <class F>
LRESULT Paint(HWND hwnd, F paint) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (hdc) paint(hdc);
  EndPaint(hwnd, &ps);
  return 0;
}

}  // namespace winsys
