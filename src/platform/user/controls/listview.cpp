// "SysListView32", always shown as a report: a header of columns over
// rows of items. Each item has a text per column (column n shows sub-item
// n), item data and a state of LVIS_SELECTED and LVIS_FOCUSED. Every state
// change asks the parent (LVN_ITEMCHANGING) and tells it (LVN_ITEMCHANGED);
// the parent may change the list or destroy it meanwhile, so every step
// looks the list up again. At most one item has the focus; with
// LVS_SINGLESEL at most one is selected. The top index is a row number, as
// a list box's is: inserting or deleting rows above it moves what is shown. With LVS_OWNERDRAWFIXED the parent
// paints the rows (WM_DRAWITEM) through a DC clipped to the rows' area.
#include <algorithm>
#include <string>
#include <vector>

#include "controls/control_paint.h"
#include "internal/user_internal.h"
#include "plat/winsys.h"

namespace winsys {

namespace {
constexpr int kPad = 6;              // left of a cell's text
constexpr int kMaxRowHeight = 1024;  // a parent's WM_MEASUREITEM answer is kept within this
// The only state bits a row ever stores. Change masks with this, so other bits a program passes in
// are dropped without an error.
constexpr UINT kStates = LVIS_SELECTED | LVIS_FOCUSED;

struct Column {
  std::u16string title;
  int width = 0;
  // Holds just the low two bits of what the program gave (see InsertColumn), so PaintRow can
  // compare it for equality.
  int fmt = LVCFMT_LEFT;
};
struct Row {
  std::vector<std::u16string> cells;  // cell n is sub-item n; missing cells are empty
  LPARAM data = 0;
  UINT state = 0;
};
// Whatever sends the parent a message can end with rows moved or this object gone. A reference or
// pointer to it, or to one of its rows, must not be used after such a send; fetch it again with
// St.
struct ListViewState : ControlState {
  std::vector<Column> columns;
  std::vector<Row> rows;
  // Row number of the first row shown. ScrollTo keeps it between 0 and the last row, and it is 0
  // for an empty list.
  int top = 0;
  // Stays 0 unless Measure stored the parent's answer; RowHeight then computes the height from the
  // font line each time.
  int rowHeight = 0;
  DWORD exStyle = 0;
};

// Null when the window is gone or its state is not a list view's. Code that has just called out to
// the parent relies on this to learn whether the list still exists.
ListViewState* St(HWND hwnd) {
  Window* w = Get(hwnd);
  return w ? dynamic_cast<ListViewState*>(w->state.get()) : nullptr;
}

int Count(const ListViewState& st) { return static_cast<int>(st.rows.size()); }
bool Valid(const ListViewState& st, int i) { return i >= 0 && i < Count(st); }

// Folds a to z only: 'a' (97) becomes 'A' (65). Other letters, accented ones included, have to
// match exactly.
char16_t Fold(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }
// Walks b, which must not be null. As a prefix, "rep" matches "Report"; as a whole text it does
// not, because n stops at 3 while a has 6 characters. An empty b is a prefix of every text but
// equals only an empty one.
bool SameText(const std::u16string& a, const char16_t* b, bool prefix) {
  size_t n = 0;
  for (; b[n]; ++n)
    if (n >= a.size() || Fold(a[n]) != Fold(b[n])) return false;
  return prefix || n == a.size();
}

// cap counts the terminator: "Hello" with cap 4 writes "Hel" and a zero, and returns 3. With a
// null buffer or a cap of 0 or less nothing is written and the result is 0.
size_t CopyOut(const std::u16string& s, LPWSTR out, int cap) {
  if (!out || cap <= 0) return 0;
  size_t n = std::min(s.size(), static_cast<size_t>(cap - 1));
  std::copy_n(s.begin(), n, out);
  out[n] = 0;
  return n;
}

const std::u16string& Cell(const Row& r, int sub) {
  // Static so that a reference can be returned for a cell the row does not hold. Rows grow cells
  // only when a text is set, so short rows are normal.
  static const std::u16string kEmpty;
  return sub >= 0 && sub < static_cast<int>(r.cells.size()) ? r.cells[static_cast<size_t>(sub)] : kEmpty;
}

RECT Inner(HWND hwnd) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  Window* w = Get(hwnd);
  if (w && (w->style & WS_BORDER || w->exStyle & WS_EX_CLIENTEDGE))
    rc = RECT{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
  return rc;
}

int DefaultRowHeight() { return std::max(LineHeight() + 4, 16); }
int HeaderHeight(HWND hwnd) { return (Get(hwnd)->style & LVS_NOCOLUMNHEADER) ? 0 : LineHeight() + 6; }
int RowHeight(const ListViewState& st) { return st.rowHeight > 0 ? st.rowHeight : DefaultRowHeight(); }

// Where the rows lie: the inner area below the header.
RECT RowsArea(HWND hwnd) {
  RECT in = Inner(hwnd);
  // In a window lower than its header the top stops at the bottom edge, which leaves an empty area
  // rather than one turned upside down.
  in.top = std::min<LONG>(in.bottom, in.top + HeaderHeight(hwnd));
  return in;
}

// Counts whole rows only: an area 100 high with rows of 18 gives 5, and the 10 pixels left over
// show part of a sixth. It is at least 1, so paging and scrolling still move in a tiny window.
int PerPage(HWND hwnd, const ListViewState& st) {
  RECT a = RowsArea(hwnd);
  return std::max(1, static_cast<int>(a.bottom - a.top) / RowHeight(st));
}

int TotalWidth(const ListViewState& st) {
  int w = 0;
  for (const Column& c : st.columns) w += c.width;
  return w;
}

// An item's row in client coordinates, whether shown or scrolled away.
RECT RowRect(HWND hwnd, const ListViewState& st, int i) {
  RECT a = RowsArea(hwnd);
  int h = RowHeight(st);
  // With the area's top at 20, rows of 18 and top row 2, item 5 starts at 20 + 3 * 18 = 74, and
  // item 0 at -16, above the area. The width is that of the columns, not of the window.
  int y = static_cast<int>(a.top) + (i - st.top) * h;
  return RECT{a.left, y, a.left + TotalWidth(st), y + h};
}

// Any row may become the top one, even the last, so blank space can follow the rows. For an empty
// list the upper bound is 0, which keeps the clamp's range valid.
void ScrollTo(HWND hwnd, ListViewState& st, int top) {
  top = std::clamp(top, 0, std::max(0, Count(st) - 1));
  if (top != st.top) InvalidateRect(hwnd, nullptr, TRUE);
  st.top = top;
}

// Moves no further than needed. With top 3 and 5 rows to a page, item 9 lies past row 7, so the
// top becomes 5 and rows 5 to 9 show; item 1 would become the top row itself.
void EnsureVisible(HWND hwnd, ListViewState& st, int i) {
  if (!Valid(st, i)) return;
  int page = PerPage(hwnd, st);
  if (i < st.top) ScrollTo(hwnd, st, i);
  else if (i >= st.top + page) ScrollTo(hwnd, st, i - page + 1);
}

// Returns the parent's answer, which Change reads as a refusal when it is not 0. A list without a
// parent gets 0, so its changes go ahead. The structure lives on the stack and is valid only
// during the send.
LRESULT Notify(HWND hwnd, UINT code, int item, UINT newState, UINT oldState, LPARAM data) {
  Window* w = Get(hwnd);
  if (!w || !w->parent) return 0;
  NMLISTVIEW nm{};
  nm.hdr = NMHDR{hwnd, static_cast<UINT_PTR>(w->id), code};
  nm.iItem = item;
  nm.uNewState = newState;
  nm.uOldState = oldState;
  nm.uChanged = LVIF_STATE;
  nm.lParam = data;
  return SendMessageW(w->parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// Changes the state bits of item i under mask, asking and then telling the
// parent. False when the parent refused or the item went meanwhile.
bool Change(HWND hwnd, int i, UINT state, UINT mask) {
  ListViewState* st = St(hwnd);
  if (!st || !Valid(*st, i)) return false;
  mask &= kStates;
  UINT old = st->rows[static_cast<size_t>(i)].state;
  UINT now = (old & ~mask) | (state & mask);
  // Nothing to change counts as success, and the parent hears nothing.
  if (now == old) return true;
  if (Notify(hwnd, LVN_ITEMCHANGING, i, now, old, st->rows[static_cast<size_t>(i)].data) != 0) return false;
  st = St(hwnd);
  if (!st || !Valid(*st, i)) return false;
  Row& r = st->rows[static_cast<size_t>(i)];
  // The parent may have changed this very item while it was asked, so the old and new states are
  // worked out again from what the row holds now. If that leaves no difference, LVN_ITEMCHANGED is
  // not sent.
  old = r.state;
  now = (old & ~mask) | (state & mask);
  r.state = now;
  InvalidateRect(hwnd, nullptr, TRUE);
  if (now != old) Notify(hwnd, LVN_ITEMCHANGED, i, now, old, r.data);
  return true;
}

// Takes `bits` from every item but `keep`; false when one was refused.
bool TakeFromOthers(HWND hwnd, int keep, UINT bits) {
  // The row count is read anew on each pass because Change lets the parent add or delete rows.
  // Reaching the end is a success; a list that has gone is a failure, so callers stop there.
  for (int j = 0;; ++j) {
    ListViewState* st = St(hwnd);
    if (!st || j >= Count(*st)) return st != nullptr;
    if (j != keep && (st->rows[static_cast<size_t>(j)].state & bits) && !Change(hwnd, j, 0, bits)) return false;
  }
}

// The program sets an item's state: the focus is taken from another item
// first, and with LVS_SINGLESEL the selection too.
bool SetState(HWND hwnd, int i, UINT state, UINT mask) {
  Window* w = Get(hwnd);
  if (!w) return false;
  UINT gain = state & mask & kStates;
  // The bits that one item at most may hold. Only those being gained are taken from the others:
  // clearing a state, or selecting in a multiple-selection list, leaves the other items alone.
  UINT unique = LVIS_FOCUSED | ((w->style & LVS_SINGLESEL) ? LVIS_SELECTED : 0);
  if ((gain & unique) && !TakeFromOthers(hwnd, i, gain & unique)) return false;
  return Change(hwnd, i, state, mask);
}

// The user picks item i (a click, a key): it alone is selected and has the
// focus, and it is scrolled into view.
void UserSelect(HWND hwnd, int i) {
  ListViewState* st = St(hwnd);
  if (!st || !Valid(*st, i)) return;
  // The others lose their bits before this item gains them, so two items never hold the focus at
  // once. If the parent refuses to let one go, the pick ends here.
  if (!TakeFromOthers(hwnd, i, kStates)) return;
  Change(hwnd, i, kStates, kStates);
  // Runs even when the parent refused the change to item i: the row is still brought into view if
  // the list exists.
  if ((st = St(hwnd))) EnsureVisible(hwnd, *st, i);
}

// Looks strictly after start, so -1 begins at row 0. An item needs every state asked for; with
// neither flag, want is 0 and the next row matches whatever its state.
int NextItem(const ListViewState& st, int start, UINT flags) {
  UINT want = ((flags & LVNI_SELECTED) ? LVIS_SELECTED : 0) | ((flags & LVNI_FOCUSED) ? LVIS_FOCUSED : 0);
  for (int i = std::max(-1, start) + 1; i < Count(st); ++i)
    if ((st.rows[static_cast<size_t>(i)].state & want) == want) return i;
  return -1;
}

int FindItem(const ListViewState& st, int start, const LVFINDINFOW* f) {
  // A search needs at least one criterion, and a text search needs a text, since SameText reads it
  // unchecked.
  if (!f || !(f->flags & (LVFI_PARAM | LVFI_STRING | LVFI_PARTIAL)) ||
      ((f->flags & (LVFI_STRING | LVFI_PARTIAL)) && !f->psz))
    return -1;
  int n = Count(st);
  int first = std::max(-1, start) + 1;
  // With 5 rows and start 3, first is 4. Wrapping visits 4, 0, 1, 2, 3, so the start row comes
  // last; without it only row 4 is visited. When first is already past the end, the span is 0 or
  // less and nothing is searched.
  int span = (f->flags & LVFI_WRAP) ? n : n - first;
  for (int k = 0; k < span; ++k) {
    int i = (first + k) % std::max(1, n);
    const Row& r = st.rows[static_cast<size_t>(i)];
    // LVFI_PARAM wins over the text flags when both are given. Texts are compared with the first
    // column's cell only.
    bool hit =
        (f->flags & LVFI_PARAM) ? r.data == f->lParam : SameText(Cell(r, 0), f->psz, (f->flags & LVFI_PARTIAL) != 0);
    if (hit) return i;
  }
  return -1;
}

int InsertItem(HWND hwnd, const LVITEMW* item) {
  ListViewState* st = St(hwnd);
  if (!item || item->iSubItem != 0 || item->iItem < 0) return -1;
  // An index past the end appends, and the result tells the caller where the row really went.
  int at = std::min(item->iItem, Count(*st));
  Row r;
  r.cells.resize(1);
  if ((item->mask & LVIF_TEXT) && item->pszText) r.cells[0] = item->pszText;
  if (item->mask & LVIF_PARAM) r.data = item->lParam;
  st->rows.insert(st->rows.begin() + at, std::move(r));
  InvalidateRect(hwnd, nullptr, TRUE);
  // The row goes in with no state and gains it through SetState, so the parent is asked and told
  // as for any other change, and the focus leaves its former holder.
  if ((item->mask & LVIF_STATE) && (item->state & item->stateMask & kStates))
    SetState(hwnd, at, item->state, item->stateMask);
  return at;
}

BOOL DeleteItem(HWND hwnd, ListViewState& st, int i) {
  if (!Valid(st, i)) return FALSE;
  st.rows.erase(st.rows.begin() + i);
  // Clamps the top again now that there is one row less: with top 4 of 5 rows, deleting one makes
  // it 3. ScrollTo repaints only if the top moved, hence the separate invalidation below.
  ScrollTo(hwnd, st, st.top);
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

// Fills only the fields the mask names and leaves the rest of the caller's structure as it was.
// The state is cut down to the bits in stateMask.
BOOL GetItem(const ListViewState& st, LVITEMW* item) {
  if (!item || !Valid(st, item->iItem) || item->iSubItem < 0) return FALSE;
  const Row& r = st.rows[static_cast<size_t>(item->iItem)];
  if (item->mask & LVIF_TEXT) CopyOut(Cell(r, item->iSubItem), item->pszText, item->cchTextMax);
  if (item->mask & LVIF_PARAM) item->lParam = r.data;
  if (item->mask & LVIF_STATE) item->state = r.state & item->stateMask;
  return TRUE;
}

BOOL SetText(HWND hwnd, ListViewState& st, int i, int sub, LPCWSTR text) {
  // Sub-item 0 is accepted even before there are columns, because every row has that cell. Higher
  // ones need their column.
  if (!Valid(st, i) || sub < 0 || sub > std::max<int>(0, static_cast<int>(st.columns.size()) - 1)) return FALSE;
  Row& r = st.rows[static_cast<size_t>(i)];
  if (static_cast<int>(r.cells.size()) <= sub) r.cells.resize(static_cast<size_t>(sub) + 1);
  r.cells[static_cast<size_t>(sub)] = text ? text : u"";
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

BOOL SetItem(HWND hwnd, const LVITEMW* item) {
  ListViewState* st = St(hwnd);
  if (!item || !Valid(*st, item->iItem)) return FALSE;
  // Item data and state belong to the whole row, so asking for them on a sub-item fails before
  // anything is changed.
  if (item->iSubItem != 0 && (item->mask & (LVIF_PARAM | LVIF_STATE))) return FALSE;
  if ((item->mask & LVIF_TEXT) && !SetText(hwnd, *st, item->iItem, item->iSubItem, item->pszText)) return FALSE;
  if (item->mask & LVIF_PARAM) st->rows[static_cast<size_t>(item->iItem)].data = item->lParam;
  // Comes last because SetState calls the parent, which may delete the row or the list; st must
  // not be used after it.
  if (item->mask & LVIF_STATE) return SetState(hwnd, item->iItem, item->state, item->stateMask);
  return TRUE;
}

int InsertColumn(HWND hwnd, ListViewState& st, int at, const LVCOLUMNW* col) {
  if (!col || at < 0) return -1;
  at = std::min(at, static_cast<int>(st.columns.size()));
  Column c;
  if ((col->mask & LVCF_TEXT) && col->pszText) c.title = col->pszText;
  if (col->mask & LVCF_WIDTH) c.width = std::max(0, col->cx);
  // Masking drops the flags above the alignment. PaintRow tests for equality, so a leftover flag
  // would make a right-aligned column draw as left-aligned.
  if (col->mask & LVCF_FMT) c.fmt = col->fmt & 0x3;
  st.columns.insert(st.columns.begin() + at, std::move(c));
  // The cells move with their columns.
  for (Row& r : st.rows)
    if (static_cast<int>(r.cells.size()) > at) r.cells.insert(r.cells.begin() + at, std::u16string());
  InvalidateRect(hwnd, nullptr, TRUE);
  return at;
}

void Measure(HWND hwnd) {
  Window* w = Get(hwnd);
  if (!(w->style & LVS_OWNERDRAWFIXED) || !w->parent) return;
  // The default height is filled in beforehand, so a parent that does not answer leaves the rows
  // at that height.
  MEASUREITEMSTRUCT m{ODT_LISTVIEW, static_cast<UINT>(w->id), 0, 0, static_cast<UINT>(DefaultRowHeight()), 0};
  SendMessageW(w->parent, WM_MEASUREITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&m));
  // The parent ran in between, so the state is looked up again. The lower limit of 1 matters
  // because RowHeight is a divisor and treats 0 as not measured.
  if (ListViewState* now = St(hwnd)) now->rowHeight = std::clamp(static_cast<int>(m.itemHeight), 1, kMaxRowHeight);
}

void Click(HWND hwnd, int x, int y) {
  SetFocus(hwnd);
  // Looked up only after SetFocus, which can run other windows' handlers.
  ListViewState* st = St(hwnd);
  if (!st) return;
  RECT a = RowsArea(hwnd);
  if (y < a.top || y >= a.bottom || x < a.left) return;  // the header, the border
  // With the area's top at 20, rows of 18 and top row 3, a click at y 60 gives 3 + 40 / 18 = row
  // 5. Below the last row the index is not valid, and that counts as a click on no row, as does a
  // click right of the last column.
  int i = st->top + (y - static_cast<int>(a.top)) / RowHeight(*st);
  if (Valid(*st, i) && x < a.left + TotalWidth(*st)) UserSelect(hwnd, i);
  else TakeFromOthers(hwnd, -1, LVIS_SELECTED);  // a click on no row takes the selection away
}

void KeyDown(HWND hwnd, WPARAM vk) {
  ListViewState* st = St(hwnd);
  if (!st || !Count(*st)) return;
  int n = Count(*st);
  // Is -1 when no item has the focus. VK_DOWN then goes to row 0, and VK_NEXT with 5 rows to a
  // page goes to row 4. On the last row VK_DOWN asks for row n, which the clamp below turns back
  // into n - 1.
  int cur = NextItem(*st, -1, LVNI_FOCUSED);
  int page = PerPage(hwnd, *st);
  int to = -2;
  switch (vk) {
    case VK_UP: to = cur < 0 ? 0 : cur - 1; break;
    case VK_DOWN: to = cur + 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_PRIOR: to = cur - page; break;
    case VK_NEXT: to = cur + page; break;
  }
  if (to != -2) UserSelect(hwnd, std::clamp(to, 0, n - 1));
}

void PaintHeader(HWND hwnd, HDC hdc, const ListViewState& st) {
  RECT in = Inner(hwnd);
  int hh = HeaderHeight(hwnd);
  if (!hh) return;
  SetTextColor(hdc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  int x = static_cast<int>(in.left);
  // Runs one step past the last column to draw the filler, so the header spans the window even
  // without columns. If the columns already reach past the right edge the filler has no width and
  // is skipped.
  for (size_t c = 0; c <= st.columns.size(); ++c) {
    bool filler = c == st.columns.size();  // the rest of the header, right of the columns
    int right = filler ? std::max<int>(x, in.right) : x + st.columns[c].width;
    RECT cell{x, in.top, right, in.top + hh};
    if (cell.right > cell.left) {
      FillRect(hdc, &cell, GetSysColorBrush(COLOR_BTNFACE));
      Frame3D(hdc, cell, false);
      if (!filler)
        DrawText16(hdc, st.columns[c].title, RECT{cell.left + kPad, cell.top, cell.right - 2, cell.bottom},
                   DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    x = right;
  }
}

void PaintRow(HWND hwnd, HDC hdc, const ListViewState& st, int i, RECT row) {
  Window* w = Get(hwnd);
  const Row& r = st.rows[static_cast<size_t>(i)];
  bool enabled = IsWindowEnabled(hwnd) != FALSE, focused = GetFocus() == hwnd;
  // Without the keyboard focus the selection is hidden unless LVS_SHOWSELALWAYS is set; then it
  // shows in the button colour with ordinary text.
  bool selected = (r.state & LVIS_SELECTED) && (focused || (w->style & LVS_SHOWSELALWAYS));
  int x = static_cast<int>(row.left);
  for (size_t c = 0; c < st.columns.size(); ++c) {
    RECT cell{x, row.top, x + st.columns[c].width, row.bottom};
    x = cell.right;
    // Only the first column is lit unless LVS_EX_FULLROWSELECT extends the bar over the others.
    bool lit = selected && (c == 0 || (st.exStyle & LVS_EX_FULLROWSELECT));
    COLORREF ink = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    if (lit) {
      FillRect(hdc, &cell, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
      if (focused) ink = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    // Set for each cell, as lit and unlit cells of one row can need different colours.
    SetTextColor(hdc, ink);
    UINT align = st.columns[c].fmt == LVCFMT_RIGHT    ? DT_RIGHT
                 : st.columns[c].fmt == LVCFMT_CENTER ? DT_CENTER
                                                      : DT_LEFT;
    DrawText16(hdc, Cell(r, static_cast<int>(c)), RECT{cell.left + kPad, cell.top, cell.right - kPad / 2, cell.bottom},
               align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
}

void PaintListView(HWND hwnd, HDC hdc) {
  Window* w = Get(hwnd);
  bool enabled = IsWindowEnabled(hwnd) != FALSE;
  RECT rc{};
  GetClientRect(hwnd, &rc);
  FillRect(hdc, &rc, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  if (w->style & WS_BORDER || w->exStyle & WS_EX_CLIENTEDGE) FrameSys(hdc, rc, COLOR_BTNSHADOW);
  SetBkMode(hdc, TRANSPARENT);
  PaintHeader(hwnd, hdc, *St(hwnd));
  RECT area = RowsArea(hwnd);
  bool owner = (w->style & LVS_OWNERDRAWFIXED) != 0;
  HDC rowsDc = owner ? WindowDc(hwnd, &area) : nullptr;
  // The id and the parent are copied before the loop, since the parent may destroy this window
  // while drawing a row and w would then be stale.
  UINT id = static_cast<UINT>(w->id);
  HWND parent = w->parent;
  for (int i = St(hwnd)->top;; ++i) {
    // The parent may change the list while it draws a row.
    ListViewState* st = St(hwnd);
    if (!st || !Valid(*st, i)) break;
    RECT row = RowRect(hwnd, *st, i);
    // Tests the row's top edge, so a last row that fits only in part is still drawn.
    if (row.top >= area.bottom) break;
    if (!owner) {
      PaintRow(hwnd, hdc, *st, i, row);
      continue;
    }
    // With no DC or nobody to draw them, the rows stay as plain background.
    if (!rowsDc || !parent) break;
    const Row& r = st->rows[static_cast<size_t>(i)];
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_LISTVIEW;
    d.CtlID = id;
    d.itemID = static_cast<UINT>(i);
    d.itemAction = ODA_DRAWENTIRE;
    // The selection is reported whether or not the list has the keyboard focus, unlike PaintRow,
    // which may hide it; ODS_FOCUS needs both the item's focus state and the list's.
    d.itemState = ((r.state & LVIS_SELECTED) ? ODS_SELECTED : 0) |
                  ((r.state & LVIS_FOCUSED) && GetFocus() == hwnd ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    d.hwndItem = hwnd;
    d.hDC = rowsDc;
    d.rcItem = row;
    d.itemData = static_cast<ULONG_PTR>(r.data);
    SendMessageW(parent, WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&d));
  }
  if (rowsDc) ReleaseDC(hwnd, rowsDc);
}
}  // namespace

// The reference st holds only until the parent is called. Operations that notify it therefore take
// the window and look the state up themselves, while those that merely edit the data take st.
LRESULT ListViewProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Get(hwnd);
  if (!w) return 0;
  ListViewState* state = StateOf<ListViewState>(w);
  if (!state) return DefWindowProcW(hwnd, msg, wp, lp);
  ListViewState& st = *state;
  // Goes through a signed type so that -1 survives: it means every item for LVM_SETITEMSTATE and
  // "from the top" for the searches.
  int index = static_cast<int>(static_cast<LONG_PTR>(wp));
  auto* item = reinterpret_cast<LVITEMW*>(lp);
  switch (msg) {
    case WM_CREATE: Measure(hwnd); return DefWindowProcW(hwnd, msg, wp, lp);
    case LVM_GETITEMCOUNT: return Count(st);
    case LVM_INSERTITEMW: return InsertItem(hwnd, item);
    case LVM_DELETEITEM: return DeleteItem(hwnd, st, index);
    case LVM_DELETEALLITEMS:
      st.rows.clear();
      st.top = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_GETITEMW: return GetItem(st, item);
    case LVM_SETITEMW: return SetItem(hwnd, item);
    case LVM_GETITEMTEXTW: {
      if (!item) return 0;
      // A bad index still writes an empty string, so the caller's buffer never keeps old text.
      if (!Valid(st, index) || item->iSubItem < 0)
        return static_cast<LRESULT>(CopyOut(u"", item->pszText, item->cchTextMax));
      return static_cast<LRESULT>(
          CopyOut(Cell(st.rows[static_cast<size_t>(index)], item->iSubItem), item->pszText, item->cchTextMax));
    }
    case LVM_SETITEMTEXTW: return item ? SetText(hwnd, st, index, item->iSubItem, item->pszText) : FALSE;
    case LVM_GETITEMSTATE:
      return Valid(st, index) ? static_cast<LRESULT>(st.rows[static_cast<size_t>(index)].state & static_cast<UINT>(lp))
                              : 0;
    case LVM_SETITEMSTATE: {
      if (!item) return FALSE;
      if (index != -1) return Valid(st, index) && SetState(hwnd, index, item->state, item->stateMask);
      // Every item: one by one, each asked and told (the focus, and with
      // LVS_SINGLESEL the selection, end on the last item).
      BOOL all = TRUE;
      // Looks the list up on every pass, because each SetState can let the parent shrink or
      // destroy it. One refusal makes the result FALSE but does not stop the loop.
      for (int i = 0; St(hwnd) && i < Count(*St(hwnd)); ++i)
        all &= SetState(hwnd, i, item->state, item->stateMask) ? TRUE : FALSE;
      return all;
    }
    case LVM_GETNEXTITEM: return NextItem(st, index, static_cast<UINT>(lp));
    case LVM_GETSELECTEDCOUNT: {
      int n = 0;
      for (const Row& r : st.rows) n += (r.state & LVIS_SELECTED) ? 1 : 0;
      return n;
    }
    case LVM_FINDITEMW: return FindItem(st, index, reinterpret_cast<const LVFINDINFOW*>(lp));
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r || !Valid(st, index)) return FALSE;
      // The caller passes the wanted part in the rectangle's left field, so it must be read before
      // the rectangle is overwritten. With columns of 120 and 80, the label is 120 wide and the
      // whole row 200.
      LONG code = r->left;
      *r = RowRect(hwnd, st, index);
      if ((code == LVIR_LABEL || code == LVIR_ICON) && !st.columns.empty()) r->right = r->left + st.columns[0].width;
      return TRUE;
    }
    case LVM_ENSUREVISIBLE:
      if (!Valid(st, index)) return FALSE;
      EnsureVisible(hwnd, st, index);
      return TRUE;
    case LVM_GETTOPINDEX: return st.top;
    case LVM_GETCOUNTPERPAGE: return PerPage(hwnd, st);
    case LVM_REDRAWITEMS:
    case LVM_UPDATE: InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_INSERTCOLUMNW: return InsertColumn(hwnd, st, index, reinterpret_cast<const LVCOLUMNW*>(lp));
    case LVM_DELETECOLUMN: {
      if (index < 0 || index >= static_cast<int>(st.columns.size())) return FALSE;
      st.columns.erase(st.columns.begin() + index);
      // The cells to the right move left with their columns; a row too short to have this cell
      // stays as it is.
      for (Row& r : st.rows)
        if (static_cast<int>(r.cells.size()) > index) r.cells.erase(r.cells.begin() + index);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETCOLUMNW: {
      auto* col = reinterpret_cast<LVCOLUMNW*>(lp);
      if (!col || index < 0 || index >= static_cast<int>(st.columns.size())) return FALSE;
      const Column& c = st.columns[static_cast<size_t>(index)];
      if (col->mask & LVCF_TEXT) CopyOut(c.title, col->pszText, col->cchTextMax);
      if (col->mask & LVCF_WIDTH) col->cx = c.width;
      if (col->mask & LVCF_FMT) col->fmt = c.fmt;
      if (col->mask & LVCF_SUBITEM) col->iSubItem = index;
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
      return index >= 0 && index < static_cast<int>(st.columns.size()) ? st.columns[static_cast<size_t>(index)].width
                                                                       : 0;
    case LVM_SETCOLUMNWIDTH: {
      // The low word is read as signed, so 0xFFFF becomes -1 and is refused below; widths up to
      // 32767 can be set.
      int cx = static_cast<int>(static_cast<short>(LOWORD(lp)));
      if (index < 0 || index >= static_cast<int>(st.columns.size()) || cx < 0) return FALSE;
      st.columns[static_cast<size_t>(index)].width = cx;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      // A mask of 0 means all bits. With old style 0x21, mask 0x20 and value 0 leave 0x01, while
      // mask 0 and value 0 clear everything. The result is the style before the change.
      DWORD old = st.exStyle, mask = wp ? static_cast<DWORD>(wp) : 0xFFFFFFFFu;
      st.exStyle = (old & ~mask) | (static_cast<DWORD>(lp) & mask);
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return static_cast<LRESULT>(st.exStyle);
    case PLAT_WM_PICKITEM:
      SetFocus(hwnd);
      UserSelect(hwnd, index);
      return 0;
    // Coordinates are sign-extended, since they can be negative when the mouse is left of or above
    // the client area.
    case WM_LBUTTONDOWN: Click(hwnd, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))); return 0;
    case WM_KEYDOWN: KeyDown(hwnd, wp); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    // The colour of selected rows depends on the focus, so gaining or losing it repaints the list.
    case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_PAINT: return winsys::Paint(hwnd, [hwnd](HDC dc) { PaintListView(hwnd, dc); });
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace winsys
