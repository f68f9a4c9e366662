// "SysTabControl32": a row of tabs along the top, one of them current,
// over a framed display area where the program shows the current tab's
// contents. Each tab is as wide as its text plus a margin. A click on a tab
// other than the current one asks the parent (TCN_SELCHANGING, which it
// may refuse), makes it current and tells TCN_SELCHANGE; the program's own
// TCM_SETCURSEL tells nobody. The first tab inserted becomes current;
// inserting or deleting before the current tab keeps the same tab current.
#include <algorithm>
#include <string>
#include <vector>

#include "controls/control_paint.h"
#include "internal/user_internal.h"

namespace winsys {

namespace {
struct Tab {
  std::u16string text;
  LPARAM data = 0;
};
struct TabState : ControlState {
  std::vector<Tab> tabs;
  int current = -1;
};

TabState& St(HWND hwnd) { return *StateOf<TabState>(Get(hwnd)); }

constexpr int kTabMargin = 6;  // each side of a tab's text
constexpr int kTabStart = 2;   // the first tab's left edge
int TabHeight() { return LineHeight() + 6; }

// The rectangles of the tabs, left to right; the current tab stands two
// pixels higher than the rest.
std::vector<RECT> Layout(HWND hwnd) {
  const TabState& st = St(hwnd);
  std::vector<RECT> out;
  HDC dc = GetDC(hwnd);
  int x = kTabStart;
  for (size_t i = 0; i < st.tabs.size(); ++i) {
    SIZE ext{};
    if (dc) GetTextExtentPoint32W(dc, st.tabs[i].text.c_str(), static_cast<int>(st.tabs[i].text.size()), &ext);
    int w = static_cast<int>(ext.cx) + 2 * kTabMargin;
    out.push_back(RECT{x, 2, x + w, 2 + TabHeight()});
    x += w;
  }
  if (dc) ReleaseDC(hwnd, dc);
  return out;
}

int TabAt(HWND hwnd, int x, int y) {
  std::vector<RECT> rects = Layout(hwnd);
  for (size_t i = 0; i < rects.size(); ++i) {
    const RECT& r = rects[i];
    if (x >= r.left && x < r.right && y >= r.top - 2 && y < r.bottom) return static_cast<int>(i);
  }
  return -1;
}

// The strip a change of the current tab repaints: the row of tabs and the
// top edge of the display area, which the current tab joins.
RECT TabRow(HWND hwnd) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  rc.bottom = std::min<LONG>(rc.bottom, 2 + TabHeight() + 2);
  return rc;
}

// Sends a notification with a bare NMHDR; the parent's answer.
LRESULT Notify(HWND hwnd, UINT code) {
  Window* w = Get(hwnd);
  if (!w || !w->parent) return 0;
  NMHDR nm{hwnd, static_cast<UINT_PTR>(w->id), code};
  return SendMessageW(w->parent, WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void PaintTabs(HWND hwnd, HDC hdc) {
  const TabState& st = St(hwnd);
  RECT rc{};
  GetClientRect(hwnd, &rc);
  FillRect(hdc, &rc, ControlColours(hwnd, hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
  int top = 2 + TabHeight();
  RECT display{rc.left, top, rc.right, rc.bottom};
  Frame3D(hdc, display, false);
  std::vector<RECT> rects = Layout(hwnd);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  for (size_t i = 0; i < rects.size(); ++i) {
    RECT r = rects[i];
    bool current = static_cast<int>(i) == st.current;
    if (current) r = RECT{r.left - 1, r.top - 2, r.right + 1, r.bottom + 1};  // joins the display area
    FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
    Frame3D(hdc, RECT{r.left, r.top, r.right, r.bottom + (current ? 0 : 1)}, false);
    DrawText16(hdc, st.tabs[i].text, rects[i], DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}
}  // namespace

LRESULT TabProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Get(hwnd);
  if (!w) return 0;
  if (!StateOf<TabState>(w)) return DefWindowProcW(hwnd, msg, wp, lp);
  TabState& st = St(hwnd);
  int count = static_cast<int>(st.tabs.size());
  switch (msg) {
    case TCM_GETITEMCOUNT: return count;
    case TCM_INSERTITEMW: {
      const auto* item = reinterpret_cast<const TCITEMW*>(lp);
      int at = static_cast<int>(wp);
      if (!item || at < 0) return -1;
      at = std::min(at, count);
      Tab tab;
      if ((item->mask & TCIF_TEXT) && item->pszText) tab.text = item->pszText;
      if (item->mask & TCIF_PARAM) tab.data = item->lParam;
      st.tabs.insert(st.tabs.begin() + at, std::move(tab));
      if (st.current < 0) st.current = 0;
      else if (at <= st.current) ++st.current;
      InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case TCM_GETITEMW: {
      auto* item = reinterpret_cast<TCITEMW*>(lp);
      int i = static_cast<int>(wp);
      if (!item || i < 0 || i >= count) return FALSE;
      if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        size_t n = std::min(st.tabs[i].text.size(), static_cast<size_t>(item->cchTextMax - 1));
        std::copy_n(st.tabs[i].text.begin(), n, item->pszText);
        item->pszText[n] = 0;
      }
      if (item->mask & TCIF_PARAM) item->lParam = st.tabs[i].data;
      return TRUE;
    }
    case TCM_DELETEITEM: {
      int i = static_cast<int>(wp);
      if (i < 0 || i >= count) return FALSE;
      st.tabs.erase(st.tabs.begin() + i);
      if (i == st.current) st.current = -1;
      else if (i < st.current) --st.current;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      st.tabs.clear();
      st.current = -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_GETITEMRECT: {
      int i = static_cast<int>(wp);
      auto* out = reinterpret_cast<RECT*>(lp);
      if (!out || i < 0 || i >= count) return FALSE;
      *out = Layout(hwnd)[static_cast<size_t>(i)];
      return TRUE;
    }
    case TCM_GETCURSEL: return st.current;
    case TCM_SETCURSEL: {
      int i = static_cast<int>(wp);
      if (i < 0 || i >= count) return -1;
      int old = st.current;
      st.current = i;
      const RECT row = TabRow(hwnd);
      InvalidateRect(hwnd, &row, TRUE);
      return old;
    }
    case TCM_ADJUSTRECT: {
      // The display area of a window rectangle (wp FALSE), or the window
      // rectangle around a display area (wp TRUE).
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r) return 0;
      int top = 2 + TabHeight() + 2, side = 2;
      if (wp) *r = RECT{r->left - side, r->top - top, r->right + side, r->bottom + side};
      else *r = RECT{r->left + side, r->top + top, r->right - side, r->bottom - side};
      return 0;
    }
    case WM_LBUTTONDOWN: {
      int i = TabAt(hwnd, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
      if (i < 0 || i == st.current) return 0;
      if (Notify(hwnd, TCN_SELCHANGING) != 0 || !IsWindow(hwnd)) return 0;
      TabState& now = St(hwnd);
      if (i >= static_cast<int>(now.tabs.size())) return 0;  // the parent took tabs away
      now.current = i;
      const RECT row = TabRow(hwnd);
      InvalidateRect(hwnd, &row, TRUE);
      Notify(hwnd, TCN_SELCHANGE);
      return 0;
    }
    case WM_PAINT: return winsys::Paint(hwnd, [hwnd](HDC dc) { PaintTabs(hwnd, dc); });
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace winsys
