// "COMBOBOX": a list of texts with item data shown one at a time. For a
// drop-down list the window text is the selected item's text. The program's
// CB_SETCURSEL does not notify. A pick by the user opens the list (parent
// told CBN_DROPDOWN), then reports CBN_SELENDOK, CBN_CLOSEUP and, when the
// selection changed, CBN_SELCHANGE; the arrow keys on a closed list move the
// selection and report CBN_SELCHANGE.
#include <algorithm>

#include "controls/item_list.h"
#include "controls/control_paint.h"
#include "internal/user_internal.h"
#include "plat/winsys.h"

namespace winsys {

namespace {
constexpr int kListItemHeight = 16;  // pixels per item of the dropped list

struct ComboState : ControlState {
  ItemList list;
  bool dropped = false;
};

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
    case WM_PAINT: return Paint(hwnd, [&](HDC dc) { PaintCombo(hwnd, dc, st.list); });
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case CB_ADDSTRING: return list.Add(text, (w->style & CBS_SORT) != 0);
    case CB_INSERTSTRING: return list.Insert(index, text);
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
    case CB_GETLBTEXT: return list.CopyText(index, reinterpret_cast<char16_t*>(lp));
    case CB_GETLBTEXTLEN: return list.CopyText(index, nullptr);
    case CB_GETITEMDATA: return list.Valid(index) ? list.At(index)->data : CB_ERR;
    case CB_SETITEMDATA: return list.SetData(index, lp) ? CB_OKAY : CB_ERR;
    case CB_FINDSTRING: return list.Find(index, text, false);
    case CB_FINDSTRINGEXACT: return list.Find(index, text, true);
    case CB_SELECTSTRING: {
      int found = list.Find(index, text, false);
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
      r->top = r->bottom;
      r->bottom = r->top + kListItemHeight * std::clamp(list.Count(), 1, 8);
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
    case WM_SETFOCUS: NotifyParent(hwnd, CBN_SETFOCUS); return 0;
    case WM_KILLFOCUS:
      if (st.dropped) ShowList(hwnd, st, false);
      if (IsWindow(hwnd)) NotifyParent(hwnd, CBN_KILLFOCUS);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace winsys
