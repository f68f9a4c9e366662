// "LISTBOX": a single-selection list of texts with item data. The program's
// LB_SETCURSEL does not notify; a selection the user makes (a pick with the
// mouse, the arrow keys) tells the parent LBN_SELCHANGE when LBS_NOTIFY is
// set and the selection changed.
#include <algorithm>

#include "controls/item_list.h"
#include "controls/control_paint.h"
#include "internal/user_internal.h"
#include "plat/winsys.h"

namespace winsys {

namespace {
struct ListState : ControlState {
  ItemList list;
};

void UserSelect(HWND hwnd, ItemList& list, int index) {
  if (!list.Valid(index)) return;
  bool changed = list.sel != index;
  list.sel = index;
  if (!changed) return;
  InvalidateRect(hwnd, nullptr, TRUE);
  if (Get(hwnd)->style & LBS_NOTIFY) NotifyParent(hwnd, LBN_SELCHANGE);
}
}  // namespace

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Get(hwnd);
  if (!w) return 0;
  auto* state = StateOf<ListState>(w);
  if (!state) return DefWindowProcW(hwnd, msg, wp, lp);
  ItemList& list = state->list;
  int index = static_cast<int>(static_cast<LONG_PTR>(wp));
  auto text = reinterpret_cast<const char16_t*>(lp);
  switch (msg) {
    case WM_PAINT: return Paint(hwnd, [&](HDC dc) { PaintList(hwnd, dc, list); });
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING: InvalidateRect(hwnd, nullptr, TRUE); return list.Add(text, (w->style & LBS_SORT) != 0);
    case LB_INSERTSTRING: InvalidateRect(hwnd, nullptr, TRUE); return list.Insert(index, text);
    case LB_DELETESTRING: InvalidateRect(hwnd, nullptr, TRUE); return list.Remove(index);
    case LB_RESETCONTENT: list.Clear(); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case LB_GETCOUNT: return list.Count();
    case LB_SETCURSEL:
      // Out of range clears the selection and reports LB_ERR.
      list.sel = list.Valid(index) ? index : -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return (list.Valid(index) || index == -1) ? index : LB_ERR;
    case LB_GETCURSEL: return list.sel;
    case LB_GETTEXT: return list.CopyText(index, reinterpret_cast<char16_t*>(lp));
    case LB_GETTEXTLEN: return list.CopyText(index, nullptr);
    case LB_GETITEMDATA: return list.Valid(index) ? list.At(index)->data : LB_ERR;
    case LB_SETITEMDATA: return list.SetData(index, lp) ? LB_OKAY : LB_ERR;
    case LB_FINDSTRING: return list.Find(index, text, false);
    case LB_FINDSTRINGEXACT: return list.Find(index, text, true);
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
    case WM_SETFOCUS: if (w->style & LBS_NOTIFY) NotifyParent(hwnd, LBN_SETFOCUS); return 0;
    case WM_KILLFOCUS: if (w->style & LBS_NOTIFY) NotifyParent(hwnd, LBN_KILLFOCUS); return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace winsys
