// "LISTBOX": a single-selection list of texts with item data. The program's
// LB_SETCURSEL does not notify; a selection the user makes (a pick with the
// mouse, the arrow keys) tells the parent LBN_SELCHANGE when LBS_NOTIFY is
// set and the selection changed. LBS_OWNERDRAWFIXED has the parent draw
// the rows (see win/controls.h for when it is asked).
#include <algorithm>
#include <cstring>

#include "controls/item_list.h"
#include "controls/control_paint.h"
#include "controls/owner_draw.h"
#include "internal/user_internal.h"
#include "plat/winsys.h"

namespace winsys {

namespace {
struct ListState : ControlState {
  ItemList list;
  int itemHeight = 0;  // an owner-drawn list's row height, once measured
};

bool OwnerDrawn(const Window* w) { return (w->style & LBS_OWNERDRAWFIXED) != 0; }
// An owner-drawn list without LBS_HASSTRINGS keeps item data, not texts.
bool DataOnly(const Window* w) { return OwnerDrawn(w) && !(w->style & LBS_HASSTRINGS); }

ListState* St(HWND hwnd) {
  Window* w = Get(hwnd);
  return w ? StateOf<ListState>(w) : nullptr;
}

// Where the rows are: the client area inside the border.
RECT RowsArea(HWND hwnd) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  Window* w = Get(hwnd);
  if (w->style & WS_BORDER || w->exStyle & WS_EX_CLIENTEDGE) rc = RECT{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
  return rc;
}

int RowHeight(const ListState& st) { return st.itemHeight > 0 ? st.itemHeight : std::max(1, LineHeight()); }

RECT RowRect(HWND hwnd, const ListState& st, int index) {
  RECT a = RowsArea(hwnd);
  LONG top = a.top + static_cast<LONG>(index - st.list.top) * RowHeight(st);
  return RECT{a.left, top, a.right, top + RowHeight(st)};
}

// The row with the focus: the selected one, else the first.
int Caret(const ItemList& list) { return list.Valid(list.sel) ? list.sel : (list.Count() ? 0 : -1); }

UINT RowState(HWND hwnd, const ItemList& list, int index) {
  return (index >= 0 && index == list.sel ? ODS_SELECTED : 0) |
         (GetFocus() == hwnd && index == Caret(list) ? ODS_FOCUS : 0) | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
}

// Has the parent draw one row of a visible owner-drawn list now.
void DrawRowNow(HWND hwnd, int index, UINT action) {
  ListState* st = St(hwnd);
  if (!st || !OwnerDrawn(Get(hwnd))) return;
  const ItemList& list = st->list;
  if (index != -1 && (!list.Valid(index) || index < list.top)) return;
  RECT row = RowRect(hwnd, *st, std::max(index, list.top));
  const Item* it = list.At(index);
  DrawItemNow(hwnd, ODT_LISTBOX, index, action, RowState(hwnd, list, index), RowsArea(hwnd), row,
              it ? it->data : 0);
}

// A new selection: an owner-drawn list has the rows that change drawn at
// once (the one losing it, then the one gaining it), the others paint again.
// Makes the row at index one of the rows the list shows, moving the top row
// no further than it must; true when the top row moved.
bool ScrollIntoView(HWND hwnd, ItemList& list, int index) {
  ListState* st = St(hwnd);
  if (!st || !list.Valid(index)) return false;
  const RECT area = RowsArea(hwnd);
  const int shown = std::max(1, static_cast<int>(area.bottom - area.top) / RowHeight(*st));
  int top = std::max(0, list.top);
  if (index < top) top = index;
  else if (index >= top + shown) top = index - shown + 1;
  if (top == list.top) return false;
  list.top = top;
  return true;
}

void MoveSelection(HWND hwnd, ItemList& list, int index) {
  int old = list.sel;
  list.sel = index;
  // A row chosen below or above the shown ones scrolls the list to it; the
  // whole list paints again then.
  if (ScrollIntoView(hwnd, list, index)) {
    InvalidateRect(hwnd, nullptr, TRUE);
    return;
  }
  if (!OwnerDrawn(Get(hwnd))) {
    InvalidateRect(hwnd, nullptr, TRUE);
    return;
  }
  if (old != index && old >= 0) DrawRowNow(hwnd, old, ODA_SELECT);
  if (IsWindow(hwnd) && index >= 0) DrawRowNow(hwnd, index, ODA_SELECT);
}

void UserSelect(HWND hwnd, ItemList& list, int index) {
  if (!list.Valid(index)) return;
  bool changed = list.sel != index;
  if (!changed) return;
  MoveSelection(hwnd, list, index);
  if (IsWindow(hwnd) && (Get(hwnd)->style & LBS_NOTIFY)) NotifyParent(hwnd, LBN_SELCHANGE);
}

void PaintOwnerRows(HWND hwnd, HDC hdc) {
  PaintList(hwnd, hdc, ItemList());  // the background and the border
  RECT area = RowsArea(hwnd);
  HDC rows = WindowDc(hwnd, &area);
  if (!rows) return;
  for (int i = std::max(0, St(hwnd)->list.top);; ++i) {
    // The parent may change the list while it draws a row.
    ListState* st = St(hwnd);
    if (!st || !st->list.Valid(i)) break;
    RECT row = RowRect(hwnd, *st, i);
    if (row.top >= area.bottom) break;
    DrawItem(hwnd, ODT_LISTBOX, i, ODA_DRAWENTIRE, RowState(hwnd, st->list, i), rows, row, st->list.At(i)->data);
  }
  // An empty list with the focus still shows where the caret is.
  ListState* st = St(hwnd);
  if (st && !st->list.Count() && GetFocus() == hwnd)
    DrawItem(hwnd, ODT_LISTBOX, -1, ODA_FOCUS, RowState(hwnd, st->list, -1) | ODS_FOCUS, rows, RowRect(hwnd, *st, 0),
             0);
  ReleaseDC(hwnd, rows);
}

// Adds or inserts a row: a data-only list takes lParam as the item data.
int AddRow(HWND hwnd, ItemList& list, int at, bool insert, LPARAM lp) {
  Window* w = Get(hwnd);
  InvalidateRect(hwnd, nullptr, TRUE);
  if (!DataOnly(w)) {
    auto text = reinterpret_cast<const char16_t*>(lp);
    return insert ? list.Insert(at, text) : list.Add(text, (w->style & LBS_SORT) != 0);
  }
  int index = insert ? list.Insert(at, u"") : list.Add(u"", false);
  if (index >= 0) list.SetData(index, lp);
  return index;
}

int FindData(const ItemList& list, int start, LPARAM data) {
  int n = list.Count();
  for (int k = 1; k <= n; ++k) {
    int i = ((start < 0 ? -1 : start) + k) % n;
    if (list.At(i)->data == data) return i;
  }
  return LB_ERR;
}
}  // namespace

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Get(hwnd);
  if (!w) return 0;
  auto* state = StateOf<ListState>(w);
  if (!state) return DefWindowProcW(hwnd, msg, wp, lp);
  ListState& st = *state;
  ItemList& list = state->list;
  int index = static_cast<int>(static_cast<LONG_PTR>(wp));
  auto text = reinterpret_cast<const char16_t*>(lp);
  switch (msg) {
    case WM_CREATE:
      if (OwnerDrawn(w)) {
        int h = MeasureItem(hwnd, ODT_LISTBOX, 0, std::max(1, LineHeight()));
        if (ListState* now = St(hwnd)) now->itemHeight = h;
      }
      return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_PAINT:
      if (OwnerDrawn(w)) return Paint(hwnd, [&](HDC dc) { PaintOwnerRows(hwnd, dc); });
      return Paint(hwnd, [&](HDC dc) { PaintList(hwnd, dc, list); });
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING: return AddRow(hwnd, list, -1, false, lp);
    case LB_INSERTSTRING: return AddRow(hwnd, list, index, true, lp);
    case LB_DELETESTRING: InvalidateRect(hwnd, nullptr, TRUE); return list.Remove(index);
    case LB_RESETCONTENT: list.Clear(); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case LB_GETCOUNT: return list.Count();
    case LB_SETCURSEL:
      // Out of range clears the selection and reports LB_ERR.
      MoveSelection(hwnd, list, list.Valid(index) ? index : -1);
      return (list.Valid(index) || index == -1) ? index : LB_ERR;
    case LB_GETCURSEL: return list.sel;
    case LB_GETTEXT:
      if (DataOnly(w)) {
        if (!list.Valid(index)) return LB_ERR;
        if (lp) std::memcpy(reinterpret_cast<void*>(lp), &list.At(index)->data, sizeof(LPARAM));
        return sizeof(LPARAM);
      }
      return list.CopyText(index, reinterpret_cast<char16_t*>(lp));
    case LB_GETTEXTLEN:
      if (DataOnly(w)) return list.Valid(index) ? static_cast<LRESULT>(sizeof(LPARAM)) : LB_ERR;
      return list.CopyText(index, nullptr);
    case LB_GETITEMHEIGHT: return RowHeight(st);
    case LB_SETITEMHEIGHT:
      if (LOWORD(lp) == 0 || LOWORD(lp) > 255) return LB_ERR;
      st.itemHeight = LOWORD(lp);
      InvalidateRect(hwnd, nullptr, TRUE);
      return LB_OKAY;
    case LB_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r || !list.Valid(index)) return LB_ERR;
      *r = RowRect(hwnd, st, index);
      return LB_OKAY;
    }
    case LB_GETITEMDATA: return list.Valid(index) ? list.At(index)->data : LB_ERR;
    case LB_SETITEMDATA: return list.SetData(index, lp) ? LB_OKAY : LB_ERR;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      if (DataOnly(w)) return FindData(list, index, lp);
      return list.Find(index, text, msg == LB_FINDSTRINGEXACT);
    case LB_GETTOPINDEX: return list.top;
    case LB_SETTOPINDEX:
      if (!list.Valid(index)) return LB_ERR;
      list.top = index;
      return LB_OKAY;
    case PLAT_WM_PICKITEM:
      SetFocus(hwnd);
      if (IsWindow(hwnd)) UserSelect(hwnd, list, index);
      return 0;
    case WM_KEYDOWN: {
      int n = list.Count();
      if (!n) return 0;
      int cur = list.sel;
      switch (wp) {
        case VK_UP: UserSelect(hwnd, list, cur <= 0 ? 0 : cur - 1); break;
        case VK_DOWN: UserSelect(hwnd, list, std::min(cur + 1, n - 1)); break;
        case VK_HOME: UserSelect(hwnd, list, 0); break;
        case VK_END: UserSelect(hwnd, list, n - 1); break;
      }
      return 0;
    }
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // An owner-drawn list shows the caret's focus change at once.
      if (OwnerDrawn(w)) DrawRowNow(hwnd, Caret(list), ODA_FOCUS);
      if (IsWindow(hwnd) && (Get(hwnd)->style & LBS_NOTIFY))
        NotifyParent(hwnd, msg == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace winsys
