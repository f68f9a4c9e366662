// Owner-drawn column lists: one row of a list box drawn as columns of
// texts with lines between them, for the page hooks whose lists show
// records (chapters, user paper sizes) rather than the values of a setting.
#include "pages/column_list.h"

#include "win/user.h"

namespace {

// Room between a column's line and its text, in pixels.
constexpr int kTextInset = 2;

int Length(const WCHAR* text) {
  int n = 0;
  while (text != nullptr && text[n] != 0) ++n;
  return n;
}

void Line(HDC dc, HPEN pen, int x0, int y0, int x1, int y1) {
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  SelectObject(dc, old);
}

}  // namespace

int PageColumnLeft(const ColumnListStyle& style, const RECT& row, int n) {
  if (n >= style.columns || style.scale <= 0) return row.right;
  const long base = static_cast<long>(row.left) + static_cast<long>(row.right);
  return static_cast<int>(static_cast<long>(style.starts[n]) * base / style.scale);
}

LONG PageDrawColumnRow(const DRAWITEMSTRUCT* d, const ColumnListStyle& style, const WCHAR* const* texts) {
  if (d == nullptr) return 0;
  HDC dc = d->hDC;
  const RECT& r = d->rcItem;
  if ((d->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) != 0) {
    const bool selected = (d->itemState & ODS_SELECTED) != 0;
    const int back = style.greyed ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
    const int fore = style.greyed ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
    const COLORREF oldBack = SetBkColor(dc, GetSysColor(back));
    SetTextColor(dc, GetSysColor(fore));
    FillRect(dc, &r, GetSysColorBrush(back));
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_GRAYTEXT));
    SIZE probe{};
    GetTextExtentPoint32W(dc, u"X", 1, &probe);
    const int top = r.top + (r.bottom - r.top - probe.cy) / 2;
    const int columns = style.columns < kColumnListMaxColumns ? style.columns : kColumnListMaxColumns;
    for (int n = 0; n < columns; ++n) {
      const int left = PageColumnLeft(style, r, n);
      const int right = PageColumnLeft(style, r, n + 1);
      // Each column after its line; the first line is the row's left edge.
      if (n > 0) Line(dc, pen, left, r.top, left, r.bottom);
      const WCHAR* text = texts != nullptr ? texts[n] : nullptr;
      const int chars = Length(text);
      if (chars == 0 || right <= left + 1) continue;
      RECT cell{left + 1, r.top, right, r.bottom - 1};
      ExtTextOutW(dc, left + 1 + kTextInset, top, ETO_CLIPPED | ETO_OPAQUE, &cell, text, static_cast<UINT>(chars),
                  nullptr);
    }
    Line(dc, pen, r.left, r.bottom - 1, r.right, r.bottom - 1);
    DeleteObject(pen);
    SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
    SetBkColor(dc, oldBack);
  }
  if ((d->itemAction & ODA_FOCUS) != 0 || (d->itemState & ODS_FOCUS) != 0) DrawFocusRect(dc, &r);
  return 1;
}
