// Dialog manager: dialogs built from filed templates, the default dialog
// procedure (a dialog procedure's TRUE means "handled", and the result is
// then DWLP_MSGRESULT except for the messages that return their value
// directly), modal loops that disable the owner until EndDialog, keyboard
// navigation (IsDialogMessageW) and the dialog-item helpers.
#include <algorithm>

#include "dialog/dialog_template.h"
#include "resources/resource_module.h"
#include "internal/user_internal.h"
#include "plat/winsys.h"
#include "win/kernel.h"

namespace winsys {

namespace {
// Fixed dialog base units (pixels per 4 horizontal / 8 vertical units).
constexpr int kBaseX = 6;
constexpr int kBaseY = 13;

PlatUserIdleHook g_idleHook = nullptr;
void* g_idleCtx = nullptr;

int ToPxX(int du) { return du * kBaseX / 4; }
int ToPxY(int du) { return du * kBaseY / 8; }

// A control can take the focus by keyboard when it is shown and enabled by
// its own flags: the dialog itself may still be hidden (WM_INITDIALOG).
bool Usable(HWND hwnd) {
  DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// Messages whose dialog-procedure result is the message's own result.
bool ReturnsDirectly(UINT msg) {
  return msg == WM_INITDIALOG || (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == 0x0039 /* compare item */ ||
         msg == 0x002E /* vkey to item */ || msg == 0x002F /* char to item */ || msg == 0x0037 /* query drag icon */;
}

// Moves the focus the way the dialog manager does: an edit-like control
// taken by keyboard gets its whole text selected.
void FocusControl(HWND ctl) {
  SetFocus(ctl);
  if (IsWindow(ctl) && (SendMessageW(ctl, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)) SendMessageW(ctl, EM_SETSEL, 0, -1);
}

int DefaultId(HWND dlg) {
  LRESULT r = SendMessageW(dlg, DM_GETDEFID, 0, 0);
  return HIWORD(r) == DC_HASDEFID ? LOWORD(r) : IDOK;
}

std::vector<HWND> Children(HWND dlg) {
  Window* w = Get(dlg);
  return w ? w->children : std::vector<HWND>{};
}

HWND CreateFromCompiled(const DialogTemplate& tmpl, HINSTANCE inst, HWND parent, DLGPROC proc, LPARAM param,
                        bool asChild, bool modal = false);

HWND CreateFromTemplate(HINSTANCE inst, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param,
                        bool asChild = false, bool modal = false) {
  WORD id = 0;
  if (IS_INTRESOURCE(name)) {
    id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
  } else if (name && name[0] == u'#') {
    unsigned v = 0;
    for (const char16_t* p = name + 1; *p && v <= 65535; ++p) v = (*p >= u'0' && *p <= u'9') ? v * 10 + (*p - u'0') : 70000;
    id = v <= 65535 ? static_cast<WORD>(v) : 0;
  }
  // A template filed with the window system comes first, then the dialog
  // resources of the module itself.
  const DialogTemplate* t = id ? FindDialogTemplate(inst, id) : nullptr;
  bool refused = false;
  if (!t && id) t = FindModuleDialog(inst, id, &refused);
  if (!t) {
    SetLastError(refused ? ERROR_INVALID_DATA : ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return CreateFromCompiled(*t, inst, parent, proc, param, asChild, modal);
}

HWND CreateFromCompiled(const DialogTemplate& tmpl, HINSTANCE inst, HWND parent, DLGPROC proc, LPARAM param,
                        bool asChild, bool modal) {
  const DialogTemplate* t = &tmpl;
  DWORD style = t->style & ~WS_VISIBLE;
  // A page of a property sheet is a child of the sheet, whatever its
  // template says, and has no frame of its own.
  if (asChild) style = (style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME)) | WS_CHILD;
  // A modal dialog box is a window of its own over its owner, whatever its
  // template says: the template of a sheet's page is a child's, and a child
  // of the owner the loop disables could take no input, could not be closed
  // and would be drawn only inside its owner. It takes a caption and a
  // system menu, so that closing it cancels it.
  if (modal && (style & WS_CHILD))
    style = (style & ~(WS_CHILD | DS_CONTROL)) | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  if ((style & WS_CHILD) && !parent) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  HWND dlg = CreateWindowExW(t->exStyle, u"#32770", t->caption.c_str(), style, ToPxX(t->x), ToPxY(t->y), ToPxX(t->cx),
                             ToPxY(t->cy), parent, nullptr, inst, nullptr);
  if (!dlg) return nullptr;
  Window* w = Get(dlg);
  w->isDialog = true;
  SetWindowLongPtrW(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  for (const ControlTemplate& c : t->controls) {
    HMENU cid = reinterpret_cast<HMENU>(static_cast<uintptr_t>(static_cast<WORD>(c.id)));
    if (!CreateWindowExW(c.exStyle, c.cls.c_str(), c.text.c_str(), c.style, ToPxX(c.x), ToPxY(c.y), ToPxX(c.cx),
                         ToPxY(c.cy), dlg, cid, inst, nullptr)) {
      DWORD err = GetLastError();
      DestroyWindow(dlg);
      SetLastError(err);
      return nullptr;
    }
  }
  HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
  LRESULT r = SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsWindow(dlg)) return nullptr;
  if (r && first && IsWindow(first)) FocusControl(first);
  if ((t->style & WS_VISIBLE) && !w->dialogEnded && !asChild) ShowWindow(dlg, SW_SHOW);
  return dlg;
}
}  // namespace

void DialogUnitsToPixels(RECT* r) { *r = RECT{ToPxX(r->left), ToPxY(r->top), ToPxX(r->right), ToPxY(r->bottom)}; }

HWND CreatePageDialog(HINSTANCE inst, LPCWSTR name, HWND sheet, DLGPROC proc, LPARAM param) {
  return CreateFromTemplate(inst, name, sheet, proc, param, true);
}

HWND CreatePageDialogIndirect(const DialogTemplate& t, HINSTANCE inst, HWND sheet, DLGPROC proc, LPARAM param) {
  return CreateFromCompiled(t, inst, sheet, proc, param, true);
}

DWORD RunModalLoop(HWND dlg) {
  Window* w = Get(dlg);
  if (w && !w->dialogEnded) ShowWindow(dlg, SW_SHOW);
  while ((w = Get(dlg)) != nullptr && !w->dialogEnded) {
    MSG m;
    if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        // The loop ends and leaves the quit for the outer loop.
        PostQuitMessage(static_cast<int>(m.wParam));
        return 0;
      }
      if (!IsDialogMessageW(dlg, &m)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
      continue;
    }
    if (RunIdleHook(dlg)) continue;
    DWORD due;
    if (PlatUserNextTimer(&due)) {
      if (static_cast<int32_t>(due - GetTickCount()) > 0) PlatSetTickCount(due);
      continue;
    }
    return ERROR_TIMEOUT;  // nothing could ever end this dialog
  }
  return 0;
}

bool RunIdleHook(HWND modal) { return g_idleHook && g_idleHook(modal, g_idleCtx); }

LRESULT DialogClassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefDlgProcW(hwnd, msg, wp, lp); }

}  // namespace winsys

using namespace winsys;

WINUSERAPI void PlatUserSetIdleHook(PlatUserIdleHook hook, void* ctx) {
  g_idleHook = hook;
  g_idleCtx = ctx;
}

WINUSERAPI HWND CreateDialogParamW(HINSTANCE inst, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  return CreateFromTemplate(inst, name, parent, proc, param);
}

WINUSERAPI HWND CreateDialogIndirectParamW(HINSTANCE inst, LPCDLGTEMPLATEW tmpl, HWND parent, DLGPROC proc,
                                           LPARAM param) {
  DialogTemplate t;
  if (!ReadBinaryDialogTemplate(tmpl, DLGTEMPLATE_MAX_BYTES, &t)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return CreateFromCompiled(t, inst, parent, proc, param, false);
}

WINUSERAPI INT_PTR DialogBoxParamW(HINSTANCE inst, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
  if (parent && !owner) return -1;
  // The owner is disabled before the dialog exists, so that nothing the
  // dialog does in WM_INITDIALOG reaches a live owner.
  bool disabled = owner && IsWindowEnabled(owner);
  if (disabled) EnableWindow(owner, FALSE);
  HWND dlg = CreateFromTemplate(inst, name, owner, proc, param, false, true);
  INT_PTR result = -1;
  DWORD error = 0;
  if (dlg) {
    error = RunModalLoop(dlg);
    Window* w = Get(dlg);
    if (w && w->dialogEnded) result = w->dialogResult;
    else if (!error) result = 0;
  } else {
    error = GetLastError();
  }
  if (disabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dlg)) DestroyWindow(dlg);
  if (error) SetLastError(error);
  return error ? -1 : result;
}

WINUSERAPI BOOL EndDialog(HWND dlg, INT_PTR result) {
  Window* w = Need(dlg);
  if (!w) return FALSE;
  if (!w->isDialog) {
    SetLastError(ERROR_WINDOW_NOT_DIALOG);
    return FALSE;
  }
  w->dialogEnded = true;
  w->dialogResult = result;
  ShowWindow(dlg, SW_HIDE);
  return TRUE;
}

WINUSERAPI LRESULT DefDlgProcW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Get(hwnd);
  if (!w) return 0;
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(hwnd, DWLP_DLGPROC));
  // A stale result of an earlier message must not answer this one.
  SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 0);
  INT_PTR handled = proc ? proc(hwnd, msg, wp, lp) : 0;
  if (!IsWindow(hwnd)) return handled;
  if (handled) return ReturnsDirectly(msg) ? handled : GetWindowLongPtrW(hwnd, DWLP_MSGRESULT);
  switch (msg) {
    case WM_INITDIALOG: return 0;
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      if (!cancel || IsWindowEnabled(cancel))
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case DM_GETDEFID:
      for (HWND k : Children(hwnd))
        if (SendMessageW(k, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
          return MAKELONG(GetDlgCtrlID(k), DC_HASDEFID);
      return 0;
    case DM_SETDEFID:
      for (HWND k : Children(hwnd)) {
        LRESULT code = SendMessageW(k, WM_GETDLGCODE, 0, 0);
        bool want = GetDlgCtrlID(k) == static_cast<int>(wp);
        if ((code & DLGC_DEFPUSHBUTTON) && !want) SendMessageW(k, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        if ((code & DLGC_UNDEFPUSHBUTTON) && want) SendMessageW(k, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      }
      return TRUE;
    case WM_NEXTDLGCTL: {
      HWND target = lp ? reinterpret_cast<HWND>(wp) : GetNextDlgTabItem(hwnd, GetFocus(), wp != 0);
      if (target) FocusControl(target);
      return 0;
    }
    case WM_SETFOCUS: {
      if (HWND to = GetNextDlgTabItem(hwnd, nullptr, FALSE)) SetFocus(to);
      return 0;
    }
    case WM_GETDLGCODE: return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

WINUSERAPI HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
  if (!Need(dlg)) return nullptr;
  std::vector<HWND> kids = Children(dlg);
  int n = static_cast<int>(kids.size());
  int at = static_cast<int>(std::find(kids.begin(), kids.end(), ctl) - kids.begin());
  if (at == n) at = previous ? 0 : -1;  // no current control: start at an end
  for (int k = 1; k <= n; ++k) {
    int i = ((at + (previous ? -k : k)) % n + n) % n;
    HWND c = kids[static_cast<size_t>(i)];
    if ((Get(c)->style & WS_TABSTOP) && Usable(c)) return c;
  }
  return ctl;
}

WINUSERAPI HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous) {
  if (!Need(dlg)) return nullptr;
  std::vector<HWND> kids = Children(dlg);
  auto it = std::find(kids.begin(), kids.end(), ctl);
  if (it == kids.end()) return GetNextDlgTabItem(dlg, nullptr, previous);
  size_t me = static_cast<size_t>(it - kids.begin());
  size_t start = me;
  while (start > 0 && !(Get(kids[start])->style & WS_GROUP)) --start;
  size_t end = me + 1;
  while (end < kids.size() && !(Get(kids[end])->style & WS_GROUP)) ++end;
  size_t len = end - start;
  for (size_t k = 1; k < len; ++k) {
    size_t off = previous ? (me - start + len - k) % len : (me - start + k) % len;
    HWND c = kids[start + off];
    if (Usable(c)) return c;
  }
  return ctl;
}

WINUSERAPI BOOL IsDialogMessageW(HWND dlg, LPMSG msg) {
  if (!Get(dlg) || !msg) return FALSE;
  if (msg->hwnd != dlg && !IsChild(dlg, msg->hwnd)) return FALSE;
  LRESULT code = msg->hwnd ? SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) : 0;
  if (msg->message == WM_KEYDOWN && !(code & DLGC_WANTALLKEYS)) {
    HWND focus = GetFocus();
    switch (msg->wParam) {
      case VK_TAB: {
        if (code & DLGC_WANTTAB) break;
        HWND next = GetNextDlgTabItem(dlg, focus, GetKeyState(VK_SHIFT) < 0);
        if (next) FocusControl(next);
        return TRUE;
      }
      case VK_RETURN: {
        int id = (focus && (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
                     ? GetDlgCtrlID(focus)
                     : DefaultId(dlg);
        HWND btn = GetDlgItem(dlg, id);
        if (btn && !IsWindowEnabled(btn)) return TRUE;  // a disabled default does nothing
        SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(btn));
        return TRUE;
      }
      case VK_ESCAPE: {
        HWND btn = GetDlgItem(dlg, IDCANCEL);
        if (btn && !IsWindowEnabled(btn)) return TRUE;
        SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(btn));
        return TRUE;
      }
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN: {
        if (code & DLGC_WANTARROWS) break;
        bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
        HWND next = GetNextDlgGroupItem(dlg, focus, back);
        if (!next || next == focus) return TRUE;
        FocusControl(next);
        // Moving onto an automatic radio button checks it.
        if (IsWindow(next) && (Get(next)->cls->name == u"BUTTON") &&
            (Get(next)->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
          SendMessageW(next, BM_CLICK, 0, 0);
        return TRUE;
      }
    }
  }
  if (msg->message == WM_CHAR && !(code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) &&
      (msg->wParam == u'\t' || msg->wParam == u'\r' || msg->wParam == 0x1B))
    return TRUE;
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}

WINUSERAPI BOOL MapDialogRect(HWND dlg, RECT* r) {
  if (!Need(dlg) || !r) return FALSE;
  *r = RECT{ToPxX(r->left), ToPxY(r->top), ToPxX(r->right), ToPxY(r->bottom)};
  return TRUE;
}

WINUSERAPI BOOL SetDlgItemTextW(HWND dlg, int id, LPCWSTR text) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SetWindowTextW(c, text) : FALSE;
}

WINUSERAPI UINT GetDlgItemTextW(HWND dlg, int id, LPWSTR out, int cap) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) {
    if (out && cap > 0) out[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(c, out, cap));
}

WINUSERAPI BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
  std::string s = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  std::u16string w(s.begin(), s.end());
  return SetDlgItemTextW(dlg, id, w.c_str());
}

// Leading blanks, an optional minus when signed, then only digits, within
// range; anything else fails with *ok FALSE.
WINUSERAPI UINT GetDlgItemInt(HWND dlg, int id, BOOL* ok, BOOL isSigned) {
  if (ok) *ok = FALSE;
  WCHAR buf[64];
  if (!GetDlgItem(dlg, id)) return 0;
  GetDlgItemTextW(dlg, id, buf, 64);
  const WCHAR* p = buf;
  while (*p == u' ') ++p;
  bool neg = false;
  if (isSigned && *p == u'-') {
    neg = true;
    ++p;
  }
  if (!*p) return 0;
  long long v = 0;
  for (; *p; ++p) {
    if (*p < u'0' || *p > u'9') return 0;
    v = v * 10 + (*p - u'0');
    if (v > 0xFFFFFFFFLL) return 0;
  }
  if (neg) v = -v;
  if (isSigned ? (v < INT32_MIN || v > INT32_MAX) : v > 0xFFFFFFFFLL) return 0;
  if (ok) *ok = TRUE;
  return static_cast<UINT>(v);
}

WINUSERAPI BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) return FALSE;
  SendMessageW(c, BM_SETCHECK, check, 0);
  return TRUE;
}

WINUSERAPI UINT IsDlgButtonChecked(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  return c ? static_cast<UINT>(SendMessageW(c, BM_GETCHECK, 0, 0)) : 0;
}

WINUSERAPI BOOL CheckRadioButton(HWND dlg, int first, int last, int check) {
  if (!Need(dlg)) return FALSE;
  for (int id = first; id <= last; ++id)
    if (HWND c = GetDlgItem(dlg, id)) SendMessageW(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

WINUSERAPI LRESULT SendDlgItemMessageW(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SendMessageW(c, msg, wp, lp) : 0;
}
