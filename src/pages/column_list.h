// Owner-drawn column lists: list boxes whose rows a page hook draws as
// columns of texts (the chapter list, the covers and chapters overview, the
// user paper list), each column after a one-pixel line, with a line along
// the row's bottom. The hook answers WM_DRAWITEM with the row's texts; the
// drawing, colours and column positions are the same for every such list.
#pragma once

#include "win/controls.h"
#include "win/gdi.h"
#include "win/types.h"

// The most columns a row has.
constexpr int kColumnListMaxColumns = 8;

// How a list's rows are laid out and coloured.
struct ColumnListStyle {
  // Where each column starts, in parts of `scale` of the sum of the row
  // rectangle's left and right edges; the first is normally 0.
  const SHORT* starts;
  int columns;
  SHORT scale;
  // A read-only or disabled list: the face colour behind grey text, the
  // selected row included.
  bool greyed;
};

// The left edge of column n of a row rectangle (n == columns: the right
// edge of the row).
int PageColumnLeft(const ColumnListStyle& style, const RECT& row, int n);

// Draws one row of a WM_DRAWITEM: on the draw and select actions the
// background (the highlight for a selected row), the texts of the columns
// (texts[n] for column n; null or empty draws nothing there), vertically
// centred, clipped to their column and opaque, the column lines and the
// bottom line; a focus rectangle when the row has the focus. The DC's text
// colour is the menu text's afterwards and its background colour is as it
// was. Returns 1 (the message is taken); 0 for a null record.
LONG PageDrawColumnRow(const DRAWITEMSTRUCT* draw, const ColumnListStyle& style, const WCHAR* const* texts);
