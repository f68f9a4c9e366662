// "SysTreeView32": items in a hierarchy, each with a text and item data,
// one of them selected. Rows are the items whose parents are all expanded,
// in depth-first order, one line each, indented by their level. A handle
// names one item in the whole process and is never reused, so a stale
// handle, or one of another tree, is refused rather than misread. Every
// change of the selection asks the parent (TVN_SELCHANGINGW) and tells it
// (TVN_SELCHANGEDW); the parent may delete items or the tree itself while
// it is told, so nothing is kept across a notification.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "controls/control_paint.h"
#include "internal/user_internal.h"
#include "plat/winsys.h"

namespace winsys {

namespace {
// TextLeft, the mouse test in Click and the painted button all rely on this width, so they change
// together.
constexpr int kIndent = 19;  // pixels per level
// An odd size gives the square a middle pixel for the plus and minus to cross on.
constexpr int kButton = 9;   // the expand button's square
constexpr int kMargin = 2;   // left of the first level, and around a text

using Id = uintptr_t;

// The links run both ways: an item's id stands in its parent's kids (or in the roots), and its
// parent field names that parent. Insert and Delete must change both sides together. The kids are
// in display order, and an expanded item without kids simply adds no rows.
struct Node {
  std::u16string text;
  LPARAM data = 0;
  bool expanded = false;
  Id parent = 0;  // 0: a root item
  std::vector<Id> kids;
};

// The map owns the items, while roots and the kids lists hold only ids and give the order. A caret
// of 0 means no selection. The top field is an index into the result of Rows, so whatever removes
// rows must pass it through Scroll again.
struct TreeState : ControlState {
  std::unordered_map<Id, Node> nodes;
  std::vector<Id> roots;
  Id caret = 0;
  int top = 0;  // the first row shown
};

// Handles count up through the whole process; they fit in no HTREEITEM
// constant (TVI_ROOT and the like lie at the top of the address range).
Id g_nextId = 1;

Id IdOf(HTREEITEM h) { return reinterpret_cast<Id>(h); }
HTREEITEM Handle(Id id) { return reinterpret_cast<HTREEITEM>(id); }

// Null when the window is gone or holds no tree. Code that has notified the parent calls this
// again rather than keep its old pointer.
TreeState* St(HWND hwnd) {
  Window* w = Get(hwnd);
  return w ? dynamic_cast<TreeState*>(w->state.get()) : nullptr;
}

// Gives null for 0, for a deleted item and for an item of another tree; ids start at 1, so 0 is
// never a key.
Node* Find(TreeState& st, Id id) {
  auto it = st.nodes.find(id);
  return it == st.nodes.end() ? nullptr : &it->second;
}

// The parent must be 0 or known to exist, because the map's [] would create an empty node for an
// unknown id.
std::vector<Id>& Siblings(TreeState& st, Id parent) { return parent ? st.nodes[parent].kids : st.roots; }

struct Row {
  Id id;
  int depth;
};

// Adds each item before its children. If A is expanded and holds B and a collapsed C, the rows are
// A at depth 0, then B and C at depth 1; C's children are left out. The ids must exist, as [] is
// used here too.
void AddRows(TreeState& st, const std::vector<Id>& ids, int depth, std::vector<Row>* out) {
  for (Id id : ids) {
    out->push_back(Row{id, depth});
    const Node& n = st.nodes[id];
    if (n.expanded) AddRows(st, n.kids, depth + 1, out);
  }
}

// The rows a user sees when scrolled to the top.
std::vector<Row> Rows(TreeState& st) {
  // The list is built afresh on each call and holds copies of the ids, so it can be walked while
  // the tree changes, though it may then be out of date.
  std::vector<Row> out;
  AddRows(st, st.roots, 0, &out);
  return out;
}

// -1 means the item is unknown or lies below a collapsed one.
int RowOf(const std::vector<Row>& rows, Id id) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].id == id) return static_cast<int>(i);
  return -1;
}

int RowHeight() { return std::max(LineHeight() + 2, 16); }

// The client area less the border, where the rows lie.
RECT Inner(HWND hwnd) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  Window* w = Get(hwnd);
  // The one pixel taken off each side is the frame PaintTree draws under the same condition.
  if (w && (w->style & WS_BORDER || w->exStyle & WS_EX_CLIENTEDGE))
    rc = RECT{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
  return rc;
}

// Only whole rows count: 100 pixels with rows of 16 give 6. The minimum of 1 keeps Page Up and
// Page Down moving in a very low control.
int RowsPerPage(HWND hwnd) { return std::max(1, static_cast<int>(Inner(hwnd).bottom - Inner(hwnd).top) / RowHeight()); }

// Roots get a level of their own for their buttons with TVS_LINESATROOT.
int TextLeft(HWND hwnd, int depth) {
  DWORD style = Get(hwnd)->style;
  int rootLevel = (style & TVS_LINESATROOT) && (style & (TVS_HASBUTTONS | TVS_HASLINES)) ? 1 : 0;
  // With an inner left edge of 1, an item at depth 1 and a level for root buttons, the text area
  // starts at 1 + 2 + 2 * 19 = 41.
  return Inner(hwnd).left + kMargin + (depth + rootLevel) * kIndent;
}

bool HasButton(HWND hwnd, const Node& n, int depth) {
  DWORD style = Get(hwnd)->style;
  // A root gets a button only with TVS_LINESATROOT, as otherwise there is no column for it left of
  // the text.
  return (style & TVS_HASBUTTONS) && !n.kids.empty() && (depth > 0 || (style & TVS_LINESATROOT));
}

int TextWidth(HWND hwnd, const std::u16string& text) {
  SIZE ext{};
  if (HDC dc = GetDC(hwnd)) {
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &ext);
    ReleaseDC(hwnd, dc);
  }
  // The margin on both sides belongs to the width, so it is part of the clickable and highlighted
  // area. Without a DC only the margins remain.
  return static_cast<int>(ext.cx) + 2 * kMargin;
}

// The last row may become the top one, so a page can be mostly empty. Callers that may have
// removed rows pass the current top to have it brought back into range; an empty tree gives 0.
void Scroll(HWND hwnd, TreeState& st, int top) {
  int count = static_cast<int>(Rows(st).size());
  top = std::clamp(top, 0, std::max(0, count - 1));
  if (top != st.top) InvalidateRect(hwnd, nullptr, TRUE);
  st.top = top;
}

// Expands the parents of an item and scrolls it into view.
void EnsureVisible(HWND hwnd, TreeState& st, Id id) {
  // Climbs to the root and opens each collapsed ancestor on the way. The item itself is not
  // opened, and the parent window is not told.
  for (Node* n = Find(st, id); n && n->parent; n = Find(st, n->parent)) {
    Node* p = Find(st, n->parent);
    if (p && !p->expanded) {
      p->expanded = true;
      InvalidateRect(hwnd, nullptr, TRUE);
    }
  }
  // The rows must be listed after the ancestors are opened, or the item might have no row yet.
  int row = RowOf(Rows(st), id);
  if (row < 0) return;
  int page = RowsPerPage(hwnd);
  // Scrolls as little as possible: a row above becomes the first, a row below the last. With 5
  // rows to a page, row 12 gives a top of 8, which shows 8 to 12.
  if (row < st.top) Scroll(hwnd, st, row);
  else if (row >= st.top + page) Scroll(hwnd, st, row - page + 1);
}

// A copy that stays usable after the item is deleted, which Delete relies on. An id of 0 or an
// unknown one gives a null handle and no state. The text is not included, as the mask says.
TVITEMW Describe(TreeState& st, Id id) {
  TVITEMW item{};
  item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
  item.stateMask = TVIS_SELECTED | TVIS_EXPANDED;
  if (Node* n = Find(st, id)) {
    item.hItem = Handle(id);
    item.lParam = n->data;
    item.state = (id == st.caret ? TVIS_SELECTED : 0) | (n->expanded ? TVIS_EXPANDED : 0);
  }
  return item;
}

// The structure lives on this stack, so it is good only until the parent returns. Without a parent
// the answer is 0, which Select takes as consent.
LRESULT Notify(HWND hwnd, UINT code, UINT action, const TVITEMW& oldItem, const TVITEMW& newItem) {
  Window* w = Get(hwnd);
  if (!w || !w->parent) return 0;
  NMTREEVIEWW nm{};
  nm.hdr = NMHDR{hwnd, static_cast<UINT_PTR>(w->id), code};
  nm.action = action;
  nm.itemOld = oldItem;
  nm.itemNew = newItem;
  return SendMessageW(w->parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// Makes `id` (0: none) the selected item, asking the parent first. False
// when the parent refused or the item went while it was asked.
bool Select(HWND hwnd, Id id, UINT action) {
  TreeState* st = St(hwnd);
  if (!st || (id && !Find(*st, id))) return false;
  // Selecting the selected item again sends nothing but still brings it into view.
  if (id == st->caret) {
    if (id) EnsureVisible(hwnd, *st, id);
    return true;
  }
  TVITEMW oldItem = Describe(*st, st->caret), newItem = Describe(*st, id);
  if (Notify(hwnd, TVN_SELCHANGINGW, action, oldItem, newItem) != 0) return false;
  // The parent may have destroyed the tree or deleted the item while it was asked, so both are
  // looked up again.
  st = St(hwnd);
  if (!st || (id && !Find(*st, id))) return false;
  // Described a second time because the parent may have changed or deleted the old item, or moved
  // the selection.
  oldItem = Describe(*st, st->caret);
  // Stored before TVN_SELCHANGEDW, so a parent that asks for the selection while it is told gets
  // the new one.
  st->caret = id;
  if (id) EnsureVisible(hwnd, *st, id);
  InvalidateRect(hwnd, nullptr, TRUE);
  newItem = Describe(*st, id);
  // The tree may be gone after this call, so nothing of it is touched any more.
  Notify(hwnd, TVN_SELCHANGEDW, action, oldItem, newItem);
  return true;
}

bool IsBelow(TreeState& st, Id id, Id ancestor) {
  // An item is not below itself, and an id of 0 is below nothing, so a tree without a selection
  // gives false.
  for (Node* n = Find(st, id); n && n->parent; n = Find(st, n->parent))
    if (n->parent == ancestor) return true;
  return false;
}

// Expands, collapses or toggles an item; true when it changed. A collapse
// that hides the selected item selects the collapsed item.
bool Expand(HWND hwnd, Id id, UINT code, UINT action) {
  TreeState* st = St(hwnd);
  Node* n = st ? Find(*st, id) : nullptr;
  if (!n) return false;
  // The action is in the two lowest bits; other flags in the code are ignored. A value of 0 there
  // leaves the item as it is, and the result is false.
  UINT what = code & 0x3;
  bool open = what == TVE_EXPAND     ? true
              : what == TVE_COLLAPSE ? false
              : what == TVE_TOGGLE   ? !n->expanded
                                     : n->expanded;
  // Opening an item without children is refused, but closing one marked as expanded is allowed.
  if (open == n->expanded || (open && n->kids.empty())) return false;
  n->expanded = open;
  InvalidateRect(hwnd, nullptr, TRUE);
  // A collapse takes rows away, and the first row shown may have been among them.
  Scroll(hwnd, *st, st->top);
  // Comes last because it notifies the parent, after which n and st may be stale. Select opens
  // only the ancestors of this item, so the collapse stands. If the parent refuses, the selection
  // stays on the hidden item.
  if (!open && IsBelow(*st, st->caret, id)) Select(hwnd, id, action);
  return true;
}

// Leaves the parent's list alone; Delete takes the id out of it first. The recursion goes as deep
// as the hierarchy does.
void EraseSubtree(TreeState& st, Id id) {
  Node* n = Find(st, id);
  if (!n) return;
  // The list is moved out so that the walk does not depend on the nodes it erases.
  std::vector<Id> kids = std::move(n->kids);
  for (Id k : kids) EraseSubtree(st, k);
  st.nodes.erase(id);
}

// Deletes an item and all below it (TVI_ROOT or null: every item). When
// the selection goes with them, the parent is told the tree has none.
BOOL Delete(HWND hwnd, TreeState& st, HTREEITEM h) {
  Id caret = st.caret;
  // Taken before anything is erased, since the notification must describe an item that is gone by
  // then.
  TVITEMW oldItem = Describe(st, caret);
  if (!h || h == TVI_ROOT) {
    st.nodes.clear();
    st.roots.clear();
  } else {
    Id id = IdOf(h);
    Node* n = Find(st, id);
    if (!n) return FALSE;
    // The reference lies inside the parent's node, which EraseSubtree leaves in place, as it only
    // goes downwards.
    std::vector<Id>& sibs = Siblings(st, n->parent);
    sibs.erase(std::find(sibs.begin(), sibs.end(), id));
    EraseSubtree(st, id);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  Scroll(hwnd, st, st.top);
  // Covers both the deleted item and any item below it. The parent is only told and cannot refuse.
  // The selection is cleared first, so that a question from the parent finds none.
  if (caret && !Find(st, caret)) {
    st.caret = 0;
    Notify(hwnd, TVN_SELCHANGEDW, TVC_UNKNOWN, oldItem, TVITEMW{});
  }
  return TRUE;
}

// Everything that can fail is checked before the tree changes, so a refused insertion leaves no
// trace and uses up no handle.
HTREEITEM Insert(HWND hwnd, TreeState& st, const TVINSERTSTRUCTW* in) {
  if (!in) return nullptr;
  Id parent = 0;
  if (in->hParent && in->hParent != TVI_ROOT) {
    parent = IdOf(in->hParent);
    if (!Find(st, parent)) return nullptr;
  }
  std::vector<Id>& sibs = Siblings(st, parent);
  // The end of the list is the default, used for TVI_LAST and for a null hInsertAfter.
  size_t at = sibs.size();
  if (in->hInsertAfter == TVI_FIRST) {
    at = 0;
  } else if (in->hInsertAfter && in->hInsertAfter != TVI_LAST) {
    auto it = std::find(sibs.begin(), sibs.end(), IdOf(in->hInsertAfter));
    if (it == sibs.end()) return nullptr;  // not a child of that parent
    // One past the named sibling: in 5, 7, 9, inserting after 7 gives index 2, between 7 and 9.
    at = static_cast<size_t>(it - sibs.begin()) + 1;
  }
  Node n;
  const TVITEMW& item = in->item;
  if ((item.mask & TVIF_TEXT) && item.pszText) n.text = item.pszText;
  if (item.mask & TVIF_PARAM) n.data = item.lParam;
  // The expanded bit counts only when it is set in both state and stateMask.
  if (item.mask & TVIF_STATE) n.expanded = (item.state & item.stateMask & TVIS_EXPANDED) != 0;
  n.parent = parent;
  Id id = g_nextId++;
  sibs.insert(sibs.begin() + static_cast<std::ptrdiff_t>(at), id);
  // Adding to an unordered_map does not move the nodes already there, so references to other items
  // stay valid.
  st.nodes.emplace(id, std::move(n));
  InvalidateRect(hwnd, nullptr, TRUE);
  return Handle(id);
}

BOOL GetItem(TreeState& st, TVITEMW* item) {
  Node* n = item ? Find(st, IdOf(item->hItem)) : nullptr;
  if (!n) return FALSE;
  if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
    // One place is kept for the terminating zero: a buffer of 4 receives "Hel" from "Hello". A
    // longer text is cut without an error.
    size_t k = std::min(n->text.size(), static_cast<size_t>(item->cchTextMax - 1));
    std::copy_n(n->text.begin(), k, item->pszText);
    item->pszText[k] = 0;
  }
  if (item->mask & TVIF_PARAM) item->lParam = n->data;
  // Only the bits the caller named in stateMask are returned.
  if (item->mask & TVIF_STATE)
    item->state =
        ((IdOf(item->hItem) == st.caret ? TVIS_SELECTED : 0) | (n->expanded ? TVIS_EXPANDED : 0)) & item->stateMask;
  if (item->mask & TVIF_CHILDREN) item->cChildren = n->kids.empty() ? 0 : 1;
  return TRUE;
}

BOOL SetItem(HWND hwnd, TreeState& st, const TVITEMW* item) {
  Node* n = item ? Find(st, IdOf(item->hItem)) : nullptr;
  if (!n) return FALSE;
  if ((item->mask & TVIF_TEXT) && item->pszText) n->text = item->pszText;
  if (item->mask & TVIF_PARAM) n->data = item->lParam;
  // An item without children cannot be marked as expanded here, the same rule as in Expand.
  if ((item->mask & TVIF_STATE) && (item->stateMask & TVIS_EXPANDED))
    n->expanded = (item->state & TVIS_EXPANDED) != 0 && !n->kids.empty();
  InvalidateRect(hwnd, nullptr, TRUE);
  // The change may have hidden rows, so the first row is brought back into range.
  Scroll(hwnd, st, st.top);
  return TRUE;
}

// Answers with a null handle where there is no such item, for an unknown id and for an unknown
// relation, because an id of 0 turns into a null handle.
HTREEITEM Next(TreeState& st, UINT relation, Id id) {
  auto sibling = [&](int step) -> Id {
    Node* n = Find(st, id);
    if (!n) return 0;
    std::vector<Id>& sibs = Siblings(st, n->parent);
    // The position among the siblings plus the step; before the first and after the last the
    // result is 0.
    auto at = std::find(sibs.begin(), sibs.end(), id) - sibs.begin() + step;
    return at >= 0 && at < static_cast<std::ptrdiff_t>(sibs.size()) ? sibs[static_cast<size_t>(at)] : 0;
  };
  // Visible here means having a row, so the neighbour may well be scrolled out of the client area.
  // An item under a collapsed one has no row and no visible neighbours.
  auto visible = [&](int step) -> Id {
    std::vector<Row> rows = Rows(st);
    int row = RowOf(rows, id);
    if (row < 0) return 0;
    row += step;
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row)].id : 0;
  };
  switch (relation) {
    case TVGN_ROOT: return Handle(st.roots.empty() ? 0 : st.roots.front());
    case TVGN_CARET: return Handle(st.caret);
    case TVGN_FIRSTVISIBLE: {
      std::vector<Row> rows = Rows(st);
      return Handle(st.top < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(st.top)].id : 0);
    }
    case TVGN_NEXT: return Handle(sibling(1));
    case TVGN_PREVIOUS: return Handle(sibling(-1));
    case TVGN_PARENT: {
      Node* n = Find(st, id);
      return Handle(n ? n->parent : 0);
    }
    case TVGN_CHILD: {
      // Null and TVI_ROOT stand for the invisible root, whose first child is the first root item.
      if (!id || Handle(id) == TVI_ROOT) return Handle(st.roots.empty() ? 0 : st.roots.front());
      Node* n = Find(st, id);
      return Handle(n && !n->kids.empty() ? n->kids.front() : 0);
    }
    case TVGN_NEXTVISIBLE: return Handle(visible(1));
    case TVGN_PREVIOUSVISIBLE: return Handle(visible(-1));
  }
  return nullptr;
}

// The rectangle of an item's row (or of its text), in client coordinates;
// false when the row is not shown.
bool ItemRect(HWND hwnd, TreeState& st, Id id, bool textOnly, RECT* out) {
  std::vector<Row> rows = Rows(st);
  int row = RowOf(rows, id);
  RECT in = Inner(hwnd);
  int h = RowHeight();
  // This also catches -1, the answer for an item without a row, because top is never negative.
  if (row < st.top) return false;
  // With an inner top of 1, a first row of 3 and rows 16 high, row 5 starts at 1 + 2 * 16 = 33.
  int y = static_cast<int>(in.top) + (row - st.top) * h;
  // A last row that is only partly in view still counts as shown. The caller's rectangle is left
  // untouched on either failure.
  if (y >= in.bottom) return false;
  *out = RECT{in.left, y, in.right, y + h};
  if (textOnly) {
    int left = TextLeft(hwnd, rows[static_cast<size_t>(row)].depth);
    *out = RECT{left, y, left + TextWidth(hwnd, st.nodes[id].text), y + h};
  }
  return true;
}

void Click(HWND hwnd, int x, int y) {
  SetFocus(hwnd);
  // Fetched after SetFocus, whose handlers may destroy the tree.
  TreeState* st = St(hwnd);
  if (!st) return;
  RECT in = Inner(hwnd);
  // A point above the rows would give a negative offset, which the division rounds towards 0 and
  // so onto the first row.
  if (y < in.top) return;
  std::vector<Row> rows = Rows(*st);
  // With an inner top of 1, rows 16 high and a first row of 3, a click at y 40 gives 39 / 16 = 2,
  // so row 5.
  int row = st->top + (y - static_cast<int>(in.top)) / RowHeight();
  if (row >= static_cast<int>(rows.size())) return;
  const Row& r = rows[static_cast<size_t>(row)];
  int left = TextLeft(hwnd, r.depth);
  // The whole indent column left of the text works as the button, not just the small square drawn
  // in it.
  if (x < left && x >= left - kIndent && HasButton(hwnd, st->nodes[r.id], r.depth)) {
    Expand(hwnd, r.id, TVE_TOGGLE, TVC_BYMOUSE);
    return;
  }
  // A click in the row but beside the text selects nothing.
  if (x >= left && x < left + TextWidth(hwnd, st->nodes[r.id].text)) Select(hwnd, r.id, TVC_BYMOUSE);
}

void KeyDown(HWND hwnd, WPARAM vk) {
  TreeState* st = St(hwnd);
  if (!st) return;
  std::vector<Row> rows = Rows(*st);
  if (rows.empty()) return;
  int n = static_cast<int>(rows.size());
  // -1 when nothing is selected or the selected item has no row. Up, Down and Page Up then go to
  // the first row, while Left and Right do nothing.
  int cur = RowOf(rows, st->caret);
  // Clamping makes a step past either end stop at the first or last row.
  auto go = [&](int row) { Select(hwnd, rows[static_cast<size_t>(std::clamp(row, 0, n - 1))].id, TVC_BYKEYBOARD); };
  switch (vk) {
    case VK_UP: go(cur < 0 ? 0 : cur - 1); break;
    case VK_DOWN: go(cur + 1); break;
    case VK_HOME: go(0); break;
    case VK_END: go(n - 1); break;
    case VK_PRIOR: go(cur - RowsPerPage(hwnd)); break;
    case VK_NEXT: go(cur + RowsPerPage(hwnd)); break;
    case VK_RIGHT: {
      Node* node = cur < 0 ? nullptr : Find(*st, st->caret);
      if (!node || node->kids.empty()) break;
      // The first press opens the item, and the next one moves to its first child.
      if (!node->expanded) Expand(hwnd, st->caret, TVE_EXPAND, TVC_BYKEYBOARD);
      else Select(hwnd, node->kids.front(), TVC_BYKEYBOARD);
      break;
    }
    case VK_LEFT: {
      Node* node = cur < 0 ? nullptr : Find(*st, st->caret);
      if (!node) break;
      // The reverse of Right: an open item is closed first, and the next press goes to its parent.
      if (node->expanded) Expand(hwnd, st->caret, TVE_COLLAPSE, TVC_BYKEYBOARD);
      else if (node->parent) Select(hwnd, node->parent, TVC_BYKEYBOARD);
      break;
    }
  }
}

void PaintTree(HWND hwnd, HDC hdc) {
  TreeState& st = *St(hwnd);
  Window* w = Get(hwnd);
  bool enabled = IsWindowEnabled(hwnd) != FALSE;
  RECT rc{};
  GetClientRect(hwnd, &rc);
  FillRect(hdc, &rc, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  if (w->style & WS_BORDER || w->exStyle & WS_EX_CLIENTEDGE) FrameSys(hdc, rc, COLOR_BTNSHADOW);
  RECT in = Inner(hwnd);
  int h = RowHeight();
  bool focused = GetFocus() == hwnd;
  std::vector<Row> rows = Rows(st);
  SetBkMode(hdc, TRANSPARENT);
  // Starts at the first row shown and goes on while a row begins inside the area, so the last one
  // may be cut off.
  for (int i = st.top, y = static_cast<int>(in.top); i < static_cast<int>(rows.size()) && y < in.bottom; ++i, y += h) {
    const Row& r = rows[static_cast<size_t>(i)];
    const Node& n = st.nodes[r.id];
    int left = TextLeft(hwnd, r.depth);
    if (HasButton(hwnd, n, r.depth)) {
      // A small framed square with a minus, and a plus while collapsed.
      int cx = left - kIndent / 2 - 1, cy = y + h / 2;
      // The right and bottom edges are exclusive, hence the + 1. With the text at 41, cx is 41 - 9
      // - 1 = 31 and the square covers pixels 27 to 35, nine in all.
      RECT box{cx - kButton / 2, cy - kButton / 2, cx + kButton / 2 + 1, cy + kButton / 2 + 1};
      FillRect(hdc, &box, GetSysColorBrush(COLOR_WINDOW));
      FrameSys(hdc, box, COLOR_BTNSHADOW);
      COLORREF mark = GetSysColor(COLOR_WINDOWTEXT);
      // Both strokes are five pixels long; the upright one is left out once the item is open.
      for (int d = -2; d <= 2; ++d) {
        PutPixel(hdc, cx + d, cy, mark);
        if (!n.expanded) PutPixel(hdc, cx, cy + d, mark);
      }
    }
    RECT text{left, y, left + TextWidth(hwnd, n.text), y + h};
    // Without the focus the selection is shown only with TVS_SHOWSELALWAYS, and then in the button
    // colour with ordinary ink.
    bool selected = r.id == st.caret && (focused || (w->style & TVS_SHOWSELALWAYS));
    COLORREF ink = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    if (selected) {
      FillRect(hdc, &text, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
      if (focused) ink = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    SetTextColor(hdc, ink);
    // The text rectangle already includes both margins, so only the left edge moves in.
    RECT label{text.left + kMargin, text.top, text.right, text.bottom};
    // DT_NOPREFIX draws an ampersand as it is instead of underlining the next letter.
    DrawText16(hdc, n.text, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}
}  // namespace

LRESULT TreeViewProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Get(hwnd);
  if (!w) return 0;
  TreeState* state = StateOf<TreeState>(w);
  if (!state) return DefWindowProcW(hwnd, msg, wp, lp);
  // Good only until the parent is notified. The cases that may notify return straight afterwards
  // without using it again.
  TreeState& st = *state;
  switch (msg) {
    case TVM_INSERTITEMW:
      return reinterpret_cast<LRESULT>(Insert(hwnd, st, reinterpret_cast<const TVINSERTSTRUCTW*>(lp)));
    case TVM_DELETEITEM: return Delete(hwnd, st, reinterpret_cast<HTREEITEM>(lp));
    // Counts every item, including those hidden under collapsed ones.
    case TVM_GETCOUNT: return static_cast<LRESULT>(st.nodes.size());
    case TVM_GETITEMW: return GetItem(st, reinterpret_cast<TVITEMW*>(lp));
    case TVM_SETITEMW: return SetItem(hwnd, st, reinterpret_cast<const TVITEMW*>(lp));
    case TVM_GETNEXTITEM:
      return reinterpret_cast<LRESULT>(Next(st, static_cast<UINT>(wp), IdOf(reinterpret_cast<HTREEITEM>(lp))));
    case TVM_SELECTITEM: {
      Id id = IdOf(reinterpret_cast<HTREEITEM>(lp));
      // A null handle passes, because with TVGN_CARET it clears the selection.
      if (id && !Find(st, id)) return FALSE;
      if (wp == TVGN_CARET) return Select(hwnd, id, TVC_UNKNOWN);
      if (wp == TVGN_FIRSTVISIBLE && id) {
        // Opens the ancestors first, so that the item has a row for the next line to scroll to the
        // top.
        EnsureVisible(hwnd, st, id);
        Scroll(hwnd, st, RowOf(Rows(st), id));
        return TRUE;
      }
      return FALSE;
    }
    case TVM_EXPAND: return Expand(hwnd, IdOf(reinterpret_cast<HTREEITEM>(lp)), static_cast<UINT>(wp), TVC_UNKNOWN);
    case TVM_ENSUREVISIBLE: {
      Id id = IdOf(reinterpret_cast<HTREEITEM>(lp));
      if (!Find(st, id)) return FALSE;
      EnsureVisible(hwnd, st, id);
      return TRUE;
    }
    case TVM_GETITEMRECT: {
      // The item's handle comes in the first bytes of the rectangle.
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r) return FALSE;
      HTREEITEM h;
      // The handle must be read before ItemRect writes its answer into the same memory. It is
      // copied bytewise because a RECT need not be aligned for a pointer.
      std::memcpy(&h, r, sizeof h);
      Id id = IdOf(h);
      return Find(st, id) && ItemRect(hwnd, st, id, wp != 0, r);
    }
    case TVM_GETVISIBLECOUNT: return RowsPerPage(hwnd);
    case TVM_GETITEMHEIGHT: return RowHeight();
    case PLAT_WM_PICKITEM: {
      Id id = static_cast<Id>(wp);
      SetFocus(hwnd);
      // Acts like a mouse click on the item's text. The tree and the item are looked up after
      // SetFocus, whose handlers may have removed either.
      if (St(hwnd) && Find(*St(hwnd), id)) Select(hwnd, id, TVC_BYMOUSE);
      return 0;
    }
    case WM_LBUTTONDOWN: Click(hwnd, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))); return 0;
    case WM_KEYDOWN: KeyDown(hwnd, wp); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    // The colour of the selection depends on the focus, so both changes repaint.
    case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_PAINT: return winsys::Paint(hwnd, [hwnd](HDC dc) { PaintTree(hwnd, dc); });
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace winsys
