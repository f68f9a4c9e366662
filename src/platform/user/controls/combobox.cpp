// "COMBOBOX": a list of texts with item data shown one at a time. For a
// drop-down list the window text is the selected item's text. The program's
// CB_SETCURSEL does not notify. A pick by the user opens the list (parent
// told CBN_DROPDOWN), then reports CBN_SELENDOK, CBN_CLOSEUP and, when the
// selection changed, CBN_SELCHANGE; the arrow keys on a closed list move the
// selection and report CBN_SELCHANGE. CBS_OWNERDRAWFIXED has the parent
// draw the selection field (see win/controls.h).
#include <algorithm>
#include <cstring>

#include "controls/item_list.h"
#include "controls/control_paint.h"
#include "controls/owner_draw.h"
#include "internal/user_internal.h"
#include "plat/winsys.h"

namespace winsys {

namespace {
constexpr int kListItemHeight = 16;  // pixels per item of the dropped list

struct ComboState : ControlState {
  ItemList list;
  bool dropped = false;
  int fieldHeight = 0;  // an owner-drawn combo's, once measured
  int itemHeight = 0;
};

bool OwnerDrawn(const Window* w) { return (w->style & CBS_OWNERDRAWFIXED) != 0; }
// An owner-drawn combo without CBS_HASSTRINGS keeps item data, not texts.
bool DataOnly(const Window* w) { return OwnerDrawn(w) && !(w->style & CBS_HASSTRINGS); }

int FindData(const ItemList& list, int start, LPARAM data) {
  int n = list.Count();
  for (int k = 1; k <= n; ++k) {
    int i = ((start < 0 ? -1 : start) + k) % n;
    if (list.At(i)->data == data) return i;
  }
  return CB_ERR;
}

int AddRow(Window* w, ItemList& list, int at, bool insert, LPARAM lp) {
  if (!DataOnly(w)) {
    auto text = reinterpret_cast<const char16_t*>(lp);
    return insert ? list.Insert(at, text) : list.Add(text, (w->style & CBS_SORT) != 0);
  }
  int index = insert ? list.Insert(at, u"") : list.Add(u"", false);
  if (index >= 0) list.SetData(index, lp);
  return index;
}

// The face with its field drawn by the parent: the selected item, shown
// selected while the combo has the focus.
void PaintOwnerFace(HWND hwnd, HDC hdc) {
  auto* st = StateOf<ComboState>(Get(hwnd));
  RECT field{};
  PaintCombo(hwnd, hdc, st->list, st->fieldHeight, &field);
  bool focused = GetFocus() == hwnd;
  UINT state = ODS_COMBOBOXEDIT | (focused ? ODS_SELECTED | ODS_FOCUS : 0) | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
  const Item* it = st->list.At(st->list.sel);
  HDC dc = WindowDc(hwnd, &field);
  if (!dc) return;
  DrawItem(hwnd, ODT_COMBOBOX, it ? st->list.sel : -1, ODA_DRAWENTIRE, state, dc, field, it ? it->data : 0);
  ReleaseDC(hwnd, dc);
}

void SyncText(Window* w, const ItemList& list) {
  const Item* it = list.At(list.sel);
  w->text = it ? it->text : u"";
}

void ShowList(HWND hwnd, ComboState& st, bool show) {
  if (st.dropped == show) return;
  if (show) NotifyParent(hwnd, CBN_DROPDOWN);
  st.dropped = show;
  if (!show) NotifyParent(hwnd, CBN_CLOSEUP);
}

void KeySelect(HWND hwnd, Window* w, ItemList& list, int index) {
  if (!list.Valid(index) || list.sel == index) return;
  list.sel = index;
  SyncText(w, list);
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyParent(hwnd, CBN_SELCHANGE);
}
}  // namespace

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Get(hwnd);
  if (!w) return 0;
  auto* state = StateOf<ComboState>(w);
  if (!state) return DefWindowProcW(hwnd, msg, wp, lp);
  ComboState& st = *state;
  ItemList& list = st.list;
  int index = static_cast<int>(static_cast<LONG_PTR>(wp));
  auto text = reinterpret_cast<const char16_t*>(lp);
  switch (msg) {
    case WM_CREATE:
      if (OwnerDrawn(w)) {
        // The field first, then the rows of the list.
        int field = MeasureItem(hwnd, ODT_COMBOBOX, -1, std::max(1, LineHeight()));
        int rows = IsWindow(hwnd) ? MeasureItem(hwnd, ODT_COMBOBOX, 0, std::max(1, LineHeight())) : field;
        if (Window* now = Get(hwnd)) {
          auto* s = StateOf<ComboState>(now);
          s->fieldHeight = field;
          s->itemHeight = rows;
        }
      }
      return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_PAINT:
      if (OwnerDrawn(w)) return Paint(hwnd, [&](HDC dc) { PaintOwnerFace(hwnd, dc); });
      return Paint(hwnd, [&](HDC dc) { PaintCombo(hwnd, dc, st.list); });
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case CB_ADDSTRING: return AddRow(w, list, -1, false, lp);
    case CB_INSERTSTRING: return AddRow(w, list, index, true, lp);
    case CB_GETITEMHEIGHT: {
      int h = index == -1 ? st.fieldHeight : st.itemHeight;
      return h > 0 ? h : std::max(1, LineHeight());
    }
    case CB_SETITEMHEIGHT:
      if (LOWORD(lp) == 0 || LOWORD(lp) > 255) return CB_ERR;
      (index == -1 ? st.fieldHeight : st.itemHeight) = LOWORD(lp);
      InvalidateRect(hwnd, nullptr, TRUE);
      return CB_OKAY;
    case CB_DELETESTRING: {
      int r = list.Remove(index);
      SyncText(w, list);
      return r;
    }
    case CB_RESETCONTENT: list.Clear(); SyncText(w, list); InvalidateRect(hwnd, nullptr, TRUE); return CB_OKAY;
    case CB_GETCOUNT: return list.Count();
    case CB_SETCURSEL:
      list.sel = list.Valid(index) ? index : -1;
      SyncText(w, list);
      InvalidateRect(hwnd, nullptr, TRUE);
      return list.Valid(index) ? index : CB_ERR;
    case CB_GETCURSEL: return list.sel;
    case CB_GETLBTEXT:
      if (DataOnly(w)) {
        if (!list.Valid(index)) return CB_ERR;
        if (lp) std::memcpy(reinterpret_cast<void*>(lp), &list.At(index)->data, sizeof(LPARAM));
        return sizeof(LPARAM);
      }
      return list.CopyText(index, reinterpret_cast<char16_t*>(lp));
    case CB_GETLBTEXTLEN:
      if (DataOnly(w)) return list.Valid(index) ? static_cast<LRESULT>(sizeof(LPARAM)) : CB_ERR;
      return list.CopyText(index, nullptr);
    case CB_GETITEMDATA: return list.Valid(index) ? list.At(index)->data : CB_ERR;
    case CB_SETITEMDATA: return list.SetData(index, lp) ? CB_OKAY : CB_ERR;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
      if (DataOnly(w)) return FindData(list, index, lp);
      return list.Find(index, text, msg == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
      int found = DataOnly(w) ? FindData(list, index, lp) : list.Find(index, text, false);
      if (found < 0) return CB_ERR;
      list.sel = found;
      SyncText(w, list);
      InvalidateRect(hwnd, nullptr, TRUE);
      return found;
    }
    case CB_SHOWDROPDOWN: ShowList(hwnd, st, wp != 0); return TRUE;
    case CB_GETDROPPEDSTATE: return st.dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r) return CB_ERR;
      GetWindowRect(hwnd, r);
      // The whole control as it stands dropped down: its field and the list below.
      r->bottom = r->bottom + kListItemHeight * std::clamp(list.Count(), 1, 8);
      return CB_OKAY;
    }
    case PLAT_WM_PICKITEM: {
      if (!list.Valid(index)) return 0;
      SetFocus(hwnd);
      if (!IsWindow(hwnd)) return 0;
      ShowList(hwnd, st, true);
      bool changed = list.sel != index;
      list.sel = index;
      SyncText(w, list);
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyParent(hwnd, CBN_SELENDOK);
      if (!IsWindow(hwnd)) return 0;
      ShowList(hwnd, st, false);
      if (changed && IsWindow(hwnd)) NotifyParent(hwnd, CBN_SELCHANGE);
      return 0;
    }
    case WM_KEYDOWN: {
      int n = list.Count();
      if (!n) return 0;
      int cur = list.sel;
      switch (wp) {
        case VK_UP: KeySelect(hwnd, w, list, cur <= 0 ? 0 : cur - 1); break;
        case VK_DOWN: KeySelect(hwnd, w, list, std::min(cur + 1, n - 1)); break;
        case VK_HOME: KeySelect(hwnd, w, list, 0); break;
        case VK_END: KeySelect(hwnd, w, list, n - 1); break;
      }
      return 0;
    }
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    case WM_SETFOCUS:
      // An owner-drawn field shows the focus; it paints again.
      if (OwnerDrawn(w)) InvalidateRect(hwnd, nullptr, TRUE);
      NotifyParent(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (OwnerDrawn(w)) InvalidateRect(hwnd, nullptr, TRUE);
      if (st.dropped) ShowList(hwnd, st, false);
      if (IsWindow(hwnd)) NotifyParent(hwnd, CBN_KILLFOCUS);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace winsys
