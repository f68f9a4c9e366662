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
// A combo box's closed face. An owner-drawn one passes its field's height
// and gets the field's rectangle in *ownerField, left for its parent.
void PaintCombo(HWND hwnd, HDC hdc, const ItemList& list, int fieldHeight = 0, RECT* ownerField = nullptr);

// Where the parts of a scroll bar are, in pixels along it: an arrow of
// `arrow` pixels at each end, the thumb between.
struct ScrollGeometry {
  bool vertical = false;
  int length = 0;
  int arrow = 0;
  int thumbStart = 0;
  int thumbSize = 0;
  bool showThumb = false;
};
void PaintScrollBar(HWND hwnd, HDC hdc, const ScrollGeometry& g);

// A trackbar's channel runs from `first` to `last` pixels along it; the
// thumb, kTrackThumb pixels wide, is centred on the position.
constexpr int kTrackMargin = 8;
constexpr int kTrackThumb = 11;
struct TrackGeometry {
  bool vertical = false;
  int first = 0;
  int last = 0;
  int thumbCentre = 0;
};
void PaintTrackbar(HWND hwnd, HDC hdc, const TrackGeometry& g);

// An up-down control: two raised halves with an arrowhead each, the one
// held down (`pressed`: +1 the upper or right half, -1 the other) sunken.
void PaintUpDown(HWND hwnd, HDC hdc, bool horizontal, int pressed);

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
