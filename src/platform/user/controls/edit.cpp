// "EDIT": single-line text with a selection, a length limit, read-only and
// digits-only styles. Typed characters arrive as WM_CHAR (so a subclass that
// filters characters sees what the user typed); every change made by the
// user or by WM_SETTEXT/EM_REPLACESEL tells the parent EN_UPDATE then
// EN_CHANGE; a character refused by the limit tells it EN_MAXTEXT. WM_PASTE
// inserts the clipboard's text (so a subclass may refuse a paste).
#include <algorithm>

#include "controls/control_paint.h"
#include "internal/user_internal.h"
#include "win/kernel.h"

namespace winsys {

namespace {
constexpr size_t kDefaultLimit = 0x7FFE;

struct EditState : ControlState {
  size_t selStart = 0;  // anchor order is not kept: start <= end
  size_t selEnd = 0;
  size_t limit = kDefaultLimit;
  char16_t password = 0;  // shown in place of every character, 0 = none
};

// Only called once EditProc has made sure the window holds an edit's state.
EditState& St(Window* w) { return *StateOf<EditState>(w); }

void Changed(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyParent(hwnd, EN_UPDATE);
  if (IsWindow(hwnd)) NotifyParent(hwnd, EN_CHANGE);
}

// Replaces the selection with `text`, cut to what the limit allows; returns
// false when nothing of a non-empty text fitted.
bool Replace(HWND hwnd, std::u16string text, bool notify) {
  Window* w = Get(hwnd);
  EditState& st = St(w);
  size_t keep = w->text.size() - (st.selEnd - st.selStart);
  size_t room = st.limit > keep ? st.limit - keep : 0;
  bool cut = text.size() > room;
  if (cut) text.resize(room);
  if (text.empty() && st.selStart == st.selEnd) return !cut;
  w->text.replace(st.selStart, st.selEnd - st.selStart, text);
  st.selStart = st.selEnd = st.selStart + text.size();
  if (notify) Changed(hwnd);
  return !cut || !text.empty();
}

void SetSel(Window* w, LONG_PTR a, LONG_PTR b) {
  EditState& st = St(w);
  size_t n = w->text.size();
  if (a == -1) {  // remove the selection, keep the caret
    st.selStart = st.selEnd;
    return;
  }
  auto clamp = [n](LONG_PTR v) { return (v < 0 || static_cast<size_t>(v) > n) ? n : static_cast<size_t>(v); };
  size_t s = clamp(a), e = clamp(b);
  st.selStart = std::min(s, e);
  st.selEnd = std::max(s, e);
}
}  // namespace

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Get(hwnd);
  if (!w) return 0;
  if (!StateOf<EditState>(w)) return DefWindowProcW(hwnd, msg, wp, lp);
  EditState& st = St(w);
  bool readOnly = (w->style & ES_READONLY) != 0;
  switch (msg) {
    case WM_PAINT: return Paint(hwnd, [&](HDC dc) { PaintEdit(hwnd, dc, st.selStart, st.selEnd); });
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      return (w->style & ES_MULTILINE) ? code | DLGC_WANTALLKEYS : code;
    }
    case WM_SETTEXT:
      // Text set by the program ignores the limit, as the OS does.
      w->text = lp ? reinterpret_cast<LPCWSTR>(lp) : u"";
      st.selStart = st.selEnd = 0;
      Changed(hwnd);
      return TRUE;
    case WM_CHAR: {
      char16_t ch = static_cast<char16_t>(wp);
      if (readOnly) return 0;
      if (ch == VK_BACK) {
        if (st.selStart == st.selEnd) {
          if (st.selStart == 0) return 0;
          --st.selStart;
        }
        Replace(hwnd, u"", true);
        return 0;
      }
      if (ch < 0x20 || ch == 0x7F) return 0;  // control characters do not enter the text
      if ((w->style & ES_NUMBER) && (ch < u'0' || ch > u'9')) return 0;
      if ((w->style & ES_UPPERCASE) && ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - 32);
      if ((w->style & ES_LOWERCASE) && ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch + 32);
      if (!Replace(hwnd, std::u16string(1, ch), true)) NotifyParent(hwnd, EN_MAXTEXT);
      return 0;
    }
    case WM_KEYDOWN:
      switch (wp) {
        case VK_DELETE:
          if (readOnly) return 0;
          if (st.selStart == st.selEnd) {
            if (st.selEnd >= w->text.size()) return 0;
            ++st.selEnd;
          }
          Replace(hwnd, u"", true);
          return 0;
        case VK_LEFT: {
          size_t c = st.selStart == st.selEnd ? (st.selStart ? st.selStart - 1 : 0) : st.selStart;
          st.selStart = st.selEnd = c;
          return 0;
        }
        case VK_RIGHT: {
          size_t c = st.selStart == st.selEnd ? std::min(st.selEnd + 1, w->text.size()) : st.selEnd;
          st.selStart = st.selEnd = c;
          return 0;
        }
        case VK_HOME: st.selStart = st.selEnd = 0; return 0;
        case VK_END: st.selStart = st.selEnd = w->text.size(); return 0;
      }
      return 0;
    case EM_GETSEL:
      if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(st.selStart);
      if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(st.selEnd);
      return MAKELONG(std::min<size_t>(st.selStart, 0xFFFF), std::min<size_t>(st.selEnd, 0xFFFF));
    case EM_SETSEL: SetSel(w, static_cast<LONG_PTR>(wp), lp); return 0;
    case EM_REPLACESEL: Replace(hwnd, Copy(reinterpret_cast<LPCWSTR>(lp)), true); return 0;
    case WM_PASTE: {
      // The clipboard's text up to its terminator replaces the selection.
      if (readOnly || !OpenClipboard(hwnd)) return 0;
      std::u16string text;
      auto block = static_cast<HGLOBAL>(GetClipboardData(CF_UNICODETEXT));
      const auto* p = block ? static_cast<const char16_t*>(GlobalLock(block)) : nullptr;
      if (p != nullptr) {
        const size_t chars = GlobalSize(block) / sizeof(char16_t);
        for (size_t i = 0; i < chars && p[i] != 0; ++i) text.push_back(p[i]);
        GlobalUnlock(block);
      }
      CloseClipboard();
      if (!text.empty() && !Replace(hwnd, text, true)) NotifyParent(hwnd, EN_MAXTEXT);
      return 0;
    }
    case EM_LIMITTEXT: st.limit = wp ? static_cast<size_t>(wp) : 0x7FFFFFFE; return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(st.limit);
    case EM_SETPASSWORDCHAR: st.password = static_cast<char16_t>(wp); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case EM_GETPASSWORDCHAR: return st.password;
    case EM_SETREADONLY:
      w->style = wp ? (w->style | ES_READONLY) : (w->style & ~static_cast<DWORD>(ES_READONLY));
      return TRUE;
    case WM_SETFOCUS: NotifyParent(hwnd, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: NotifyParent(hwnd, EN_KILLFOCUS); return 0;
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace winsys
