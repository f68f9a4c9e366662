// Window manager: classes, creation and destruction, the window tree, text,
// styles, rectangles, visibility, enabling, focus and window words with real
// subclassing. Handles are numbers into one table and are never reused in a
// process, so a stale handle is always refused rather than aliasing a new
// window; the walks over windows go over a list of the live ones.
#include <algorithm>
#include <cstring>

#include "internal/gdi_internal.h"
#include "internal/user_internal.h"
#include "plat/winsys.h"
#include "win/kernel.h"

namespace winsys {

namespace {
// Window handles start above this base. The first window gets 0x10000 + 1 * 4 = 0x10004 and the
// base itself is never given out, so Get can refuse null and everything up to the base with one
// comparison.
constexpr uintptr_t kHandleBase = 0x10000;
constexpr uintptr_t kHandleStep = 4;

// The index is the slot the window is about to take in the table, so this is called before the
// push. Get undoes the same arithmetic; change both together.
HWND HandleFor(size_t index) {
  return reinterpret_cast<HWND>(kHandleBase + (index + 1) * kHandleStep);
}

// Folds ASCII letters only; any other character has to match exactly.
char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// The class lives in its own allocation, so the pointer outlasts growth of the list. Windows keep
// it as cls until the class is removed.
WindowClass* FindClass(LPCWSTR name) {
  if (!name) return nullptr;
  for (auto& c : S().classes)
    if (SameName(c->name, name)) return c.get();
  return nullptr;
}

void SendNc(HWND hwnd, UINT msg) { SendMessageW(hwnd, msg, 0, 0); }

// Drops the destroyed windows from the live list once they are half of it,
// keeping the creation order of the rest; never while a destruction walks
// the list.
void SweepLive(State& s) {
  // With ten entries, five dead ones are left alone and a sixth brings on the sweep. DestroyTree
  // walks the list by index, so erasing during a destruction would shift entries under it and make
  // it skip some.
  if (s.destroyDepth || s.deadInLive * 2 <= s.live.size()) return;
  // Only the list shrinks. The destroyed record keeps its slot in the table, which is what stops
  // its handle from being given out again.
  std::erase_if(s.live, [](HWND h) { return !Get(h); });
  s.deadInLive = 0;
}

// WM_DESTROY goes to the window before its children; WM_NCDESTROY to the
// children first. Owned popups go before their owner.
void DestroyTree(HWND hwnd) {
  Window* w = Get(hwnd);
  // The destroying flag turns a nested DestroyWindow from one of the window's own handlers into a
  // no-op, so the destruction messages are sent once per window.
  if (!w || w->destroying) return;
  w->destroying = true;
  State& s = S();
  ++s.destroyDepth;
  // By index: a popup's own destruction messages may make windows, which
  // join the end of the list.
  for (size_t i = 0; i < s.live.size(); ++i) {
    Window* o = Get(s.live[i]);
    if (o && o->owner == hwnd) DestroyTree(o->hwnd);
  }
  // IsChild climbs the parent links through Get, so this has to run while the tree is still whole.
  // The focus is dropped without a WM_KILLFOCUS.
  if (s.focus == hwnd || IsChild(hwnd, s.focus)) s.focus = nullptr;
  // A window going away lets go of the mouse as it goes.
  if (s.capture == hwnd) ReleaseCapture();
  // Handlers may create windows and grow the table, yet w stays valid: each Window is its own
  // allocation, and destruction marks the record instead of freeing it.
  SendNc(hwnd, WM_DESTROY);
  // Each child removes itself from w->children as it goes, which would break a loop over the list
  // itself.
  std::vector<HWND> kids = w->children;
  for (HWND k : kids) DestroyTree(k);
  SendNc(hwnd, WM_NCDESTROY);
  // Done after the last message, so that timers set and messages posted by the destruction
  // handlers are cleared as well.
  DestroyTimersOf(hwnd);
  ForgetQueuedFor(hwnd);
  if (Window* p = Get(w->parent)) {
    auto& pc = p->children;
    pc.erase(std::remove(pc.begin(), pc.end(), hwnd), pc.end());
  }
  // From here on Get refuses the handle, so whatever needs the window to resolve comes earlier.
  // The state is released only now because the procedure may use it up to WM_NCDESTROY.
  w->destroyed = true;
  w->children.clear();
  w->state.reset();
  w->backing.reset();
  // Counted before the depth drops, so the outermost call sees the whole total when it tries the
  // sweep; for nested calls the depth is still above zero and SweepLive returns at once.
  ++s.deadInLive;
  --s.destroyDepth;
  SweepLive(s);
}

// Every link from the window up to its top-level ancestor needs WS_VISIBLE. A child whose parent
// no longer resolves leaves the loop and counts as hidden.
bool IsShownTree(const Window* w) {
  while (w) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (!(w->style & WS_CHILD)) return true;
    w = Get(w->parent);
  }
  return false;
}
}  // namespace

// Built on the first call, so it is ready even for code that runs during static initialisation.
State& S() {
  static State state;
  return state;
}

// "BUTTON" matches "Button". A shorter b fails at its terminator before anything past it is read;
// a longer one, such as "BUTTONS", passes the loop and is refused by the final test.
bool SameName(const std::u16string& a, const char16_t* b) {
  size_t i = 0;
  for (; i < a.size(); ++i)
    if (!b[i] || Lower(a[i]) != Lower(b[i])) return false;
  return b[i] == 0;
}

std::u16string Copy(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

Window* Get(HWND hwnd, bool allowDestroyed) {
  auto v = reinterpret_cast<uintptr_t>(hwnd);
  // 0x10008 decodes to 8 / 4 - 1 = index 1, while 0x10006 leaves a remainder and is refused.
  // Without the first test the subtraction would wrap for small values.
  if (v <= kHandleBase || (v - kHandleBase) % kHandleStep) return nullptr;
  size_t index = (v - kHandleBase) / kHandleStep - 1;
  State& s = S();
  if (index >= s.windows.size()) return nullptr;
  Window* w = s.windows[index].get();
  return (w->destroyed && !allowDestroyed) ? nullptr : w;
}

// For entry points whose caller expects a last error. Get is for places where a missing window is
// an ordinary outcome and the last error should stay as it is.
Window* Need(HWND hwnd) {
  Window* w = Get(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

void RegisterSystemClass(const char16_t* name, WNDPROC proc, int wndExtra, HBRUSH background) {
  auto c = std::make_unique<WindowClass>();
  c->name = name;
  c->proc = proc;
  c->wndExtra = wndExtra;
  c->background = background;
  // This flag makes UnregisterClassW refuse the class and PlatUserReset keep it.
  c->system = true;
  S().classes.push_back(std::move(c));
}

void EnsureSystemClasses() {
  // Once per process is enough, since system classes survive a reset.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterSystemClass(u"BUTTON", ButtonProc, 0);
  RegisterSystemClass(u"STATIC", StaticProc, 0);
  RegisterSystemClass(u"EDIT", EditProc, 0);
  RegisterSystemClass(u"LISTBOX", ListBoxProc, 0);
  RegisterSystemClass(u"COMBOBOX", ComboBoxProc, 0);
  RegisterSystemClass(u"SCROLLBAR", ScrollBarProc, 0);
  RegisterSystemClass(TRACKBAR_CLASSW, TrackbarProc, 0);
  RegisterSystemClass(UPDOWN_CLASSW, UpDownProc, 0);
  RegisterSystemClass(WC_TABCONTROLW, TabProc, 0);
  RegisterSystemClass(WC_TREEVIEWW, TreeViewProc, 0);
  RegisterSystemClass(WC_LISTVIEWW, ListViewProc, 0);
  // By Win32 convention a background of colour index plus one names a system colour rather than a
  // brush object; the added one keeps index 0 apart from a null brush.
  RegisterSystemClass(u"#32770", DialogClassProc, DLGWINDOWEXTRA,
                      reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1)));
}

// The id goes in the low word and the code in the high one: id 5 with code 2 sends 0x00020005. The
// parent handles it before this returns and may destroy the control, so callers should look the
// control up again before using it.
void NotifyParent(HWND control, UINT code) {
  Window* w = Get(control);
  if (!w || !w->parent) return;
  SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code),
               reinterpret_cast<LPARAM>(control));
}

}  // namespace winsys

using namespace winsys;

// Windows go first, because their destruction messages still run application procedures that may
// use classes, menus or drawing objects. The tables behind those are reset afterwards.
WINUSERAPI void PlatUserReset() {
  State& s = S();
  EnsureSystemClasses();
  // A copy: each destruction may sweep the list.
  const std::vector<HWND> live = s.live;
  for (HWND h : live) {
    Window* w = Get(h);
    // Children go with their parents, and an owned popup may already have gone with its owner,
    // hence the fresh lookup.
    if (w && !(w->style & WS_CHILD)) DestroyWindow(h);
  }
  // DestroyTree clears only what belongs to a window; messages and timers with a null window are
  // still here.
  s.queue.clear();
  s.timers.clear();
  s.quitPosted = false;
  s.focus = nullptr;
  s.capture = nullptr;
  std::memset(s.keys, 0, sizeof s.keys);
  // Application classes go after the windows, which hold raw pointers to them.
  s.classes.erase(std::remove_if(s.classes.begin(), s.classes.end(), [](auto& c) { return !c->system; }),
                  s.classes.end());
  ResetMessageBoxes();
  ResetTemplates();
  ResetResources();
  ResetMenus();
  ResetHelp();
  ResetFileDialogs();
  ResetGdi();
  PlatUserSetIdleHook(nullptr, nullptr);
  PlatSetTickCount(kPlatUserClockStart);
}

WINUSERAPI ATOM RegisterClassW(const WNDCLASSW* wc) {
  EnsureSystemClasses();
  // An extra size from 0 to 4096 inclusive is accepted.
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || !wc->lpszClassName[0] || wc->cbWndExtra < 0 ||
      wc->cbWndExtra > 4096) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // System names count too, in any case: "button" clashes with BUTTON. That is why the system
  // classes are registered first.
  if (FindClass(wc->lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_unique<WindowClass>();
  c->name = wc->lpszClassName;
  c->proc = wc->lpfnWndProc;
  c->wndExtra = wc->cbWndExtra;
  c->inst = wc->hInstance;
  c->background = wc->hbrBackground;
  S().classes.push_back(std::move(c));
  // With the twelve system classes in place, the first application class gets 0xC000 + 13 =
  // 0xC00D. Lookups here go by name, not by this number.
  return static_cast<ATOM>(0xC000 + S().classes.size());
}

WINUSERAPI BOOL UnregisterClassW(LPCWSTR name, HINSTANCE) {
  WindowClass* c = FindClass(name);
  if (!c || c->system) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // A window keeps a raw pointer to its class, so the class may not be freed while a live window
  // uses it.
  for (HWND h : S().live)
    if (Window* w = Get(h); w && w->cls == c) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
  auto& cs = S().classes;
  cs.erase(std::remove_if(cs.begin(), cs.end(), [c](auto& p) { return p.get() == c; }), cs.end());
  return TRUE;
}

WINUSERAPI BOOL GetClassInfoW(HINSTANCE, LPCWSTR name, WNDCLASSW* out) {
  EnsureSystemClasses();
  WindowClass* c = FindClass(name);
  if (!c || !out) {
    SetLastError(c ? ERROR_INVALID_PARAMETER : ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *out = WNDCLASSW{};
  out->lpfnWndProc = c->proc;
  out->cbWndExtra = c->wndExtra;
  out->hInstance = c->inst;
  out->hbrBackground = c->background;
  // Points into the class's own string, so it is good only until the class is unregistered.
  out->lpszClassName = c->name.c_str();
  return TRUE;
}

WINUSERAPI int GetClassNameW(HWND hwnd, LPWSTR out, int cap) {
  Window* w = Need(hwnd);
  if (!w || !out || cap <= 0) return 0;
  // The capacity includes the terminator: "BUTTON" with cap 4 gives "BUT" and returns 3.
  size_t n = std::min(w->cls->name.size(), static_cast<size_t>(cap - 1));
  std::copy_n(w->cls->name.data(), n, out);
  out[n] = 0;
  return static_cast<int>(n);
}

// The window is entered in the table, the live list and its parent's children before any message
// goes out, so its procedure can already use the handle in WM_NCCREATE.
WINUSERAPI HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR name, DWORD style, int x, int y,
                                int cx, int cy, HWND parent, HMENU menu, HINSTANCE inst, LPVOID param) {
  EnsureSystemClasses();
  WindowClass* c = FindClass(className);
  if (!c) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  Window* p = nullptr;
  if (parent) {
    p = Need(parent);
    if (!p) return nullptr;
  } else if (style & WS_CHILD) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  State& s = S();
  auto w = std::make_unique<Window>();
  w->hwnd = HandleFor(s.windows.size());
  w->cls = c;
  w->proc = c->proc;
  w->style = style & ~WS_VISIBLE;  // shown after creation, as the OS does
  w->exStyle = exStyle;
  w->inst = inst;
  // For a child the menu argument carries the control id.
  if (style & WS_CHILD) {
    w->parent = parent;
    w->id = static_cast<LONG_PTR>(reinterpret_cast<uintptr_t>(menu));
  } else if (p) {
    // The owner is always a top-level window: naming a button as the parent of a popup makes the
    // button's root the owner, and the popup is destroyed with that root.
    w->owner = GetAncestor(parent, GA_ROOT);
  }
  // A default x discards y as well, and a default cx discards cy, giving 100 by 100.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (cx == CW_USEDEFAULT) cx = cy = 100;
  w->rect = RECT{x, y, x + std::max(cx, 0), y + std::max(cy, 0)};
  w->extra.assign(static_cast<size_t>(c->wndExtra), 0);
  HWND hwnd = w->hwnd;
  s.windows.push_back(std::move(w));
  s.live.push_back(hwnd);
  if (p && (style & WS_CHILD)) p->children.push_back(hwnd);

  // Handlers see the style as requested, WS_VISIBLE included, although the window's own style does
  // not have it yet.
  CREATESTRUCTW cs{param, inst, menu, parent, cy, cx, y, x, static_cast<LONG>(style), name, className, exStyle};
  // A zero from WM_NCCREATE skips WM_CREATE. The error is set after DestroyWindow because the
  // destruction handlers may change it.
  if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
      SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!Get(hwnd)) return nullptr;  // destroyed by its own creation messages
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

WINUSERAPI BOOL DestroyWindow(HWND hwnd) {
  if (!Need(hwnd)) return FALSE;
  DestroyTree(hwnd);
  return TRUE;
}

WINUSERAPI BOOL IsWindow(HWND hwnd) { return Get(hwnd) != nullptr; }

WINUSERAPI HWND GetParent(HWND hwnd) {
  Window* w = Need(hwnd);
  if (!w) return nullptr;
  return (w->style & WS_CHILD) ? w->parent : w->owner;
}

WINUSERAPI HWND GetAncestor(HWND hwnd, UINT flags) {
  Window* w = Need(hwnd);
  if (!w) return nullptr;
  // GA_PARENT stops at the direct parent and is null for a top-level window; any other flag climbs
  // to the root.
  if (flags == GA_PARENT) return w->parent;
  while (w->parent && (w->style & WS_CHILD)) w = Get(w->parent);
  return w->hwnd;
}

WINUSERAPI HWND GetWindow(HWND hwnd, UINT cmd) {
  Window* w = Need(hwnd);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_OWNER) return w->owner;
  Window* p = Get(w->parent);
  if (!p) return nullptr;
  auto& sib = p->children;
  // A live child is always in its parent's list: creation puts it there and DestroyTree takes it
  // out just before marking it destroyed. The front of the list is the top of the z-order.
  auto it = std::find(sib.begin(), sib.end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST: return sib.front();
    case GW_HWNDLAST: return sib.back();
    case GW_HWNDNEXT: return (it + 1 == sib.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == sib.begin()) ? nullptr : *(it - 1);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

// Matches at any depth, but a window is not its own child, and the climb stops at a top-level
// window, so an owned popup is not a child of its owner.
WINUSERAPI BOOL IsChild(HWND parent, HWND hwnd) {
  Window* w = Get(hwnd);
  while (w && (w->style & WS_CHILD) && w->parent) {
    if (w->parent == parent) return TRUE;
    w = Get(w->parent);
  }
  return FALSE;
}

WINUSERAPI HWND GetDlgItem(HWND dlg, int id) {
  Window* w = Need(dlg);
  if (!w) return nullptr;
  // Only direct children are searched, the topmost match wins, and ids compare by their low 16
  // bits.
  for (HWND k : w->children)
    if (static_cast<WORD>(Get(k)->id) == static_cast<WORD>(id)) return k;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

WINUSERAPI int GetDlgCtrlID(HWND hwnd) {
  Window* w = Need(hwnd);
  return (w && (w->style & WS_CHILD)) ? static_cast<int>(w->id) : 0;
}

// Sent as a message so that controls and subclass procedures can handle the text themselves;
// DefWindowProcW stores it otherwise.
WINUSERAPI BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!Need(hwnd)) return FALSE;
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) ? TRUE : FALSE;
}

WINUSERAPI int GetWindowTextW(HWND hwnd, LPWSTR out, int cap) {
  if (!Need(hwnd) || !out || cap <= 0) return 0;
  // Leaves an empty string if the procedure does not answer WM_GETTEXT.
  out[0] = 0;
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(cap), reinterpret_cast<LPARAM>(out)));
}

WINUSERAPI int GetWindowTextLengthW(HWND hwnd) {
  if (!Need(hwnd)) return 0;
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

WINUSERAPI BOOL GetWindowRect(HWND hwnd, RECT* out) {
  Window* w = Need(hwnd);
  if (!w || !out) return FALSE;
  RECT r = w->rect;
  // Screen coordinates: add the client origins of the parents.
  for (Window* p = (w->style & WS_CHILD) ? Get(w->parent) : nullptr; p;
       p = (p->style & WS_CHILD) ? Get(p->parent) : nullptr) {
    // A child at (5, 5) in a top-level window at (100, 50) comes out at (105, 55). A top-level
    // rectangle is already in screen coordinates, so the climb ends there.
    r.left += p->rect.left;
    r.right += p->rect.left;
    r.top += p->rect.top;
    r.bottom += p->rect.top;
  }
  *out = r;
  return TRUE;
}

// Windows here have no frame: the client area is the whole window.
WINUSERAPI BOOL GetClientRect(HWND hwnd, RECT* out) {
  Window* w = Need(hwnd);
  if (!w || !out) return FALSE;
  *out = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  return TRUE;
}

WINUSERAPI BOOL ScreenToClient(HWND hwnd, POINT* point) {
  RECT r{};
  if (!point || !GetWindowRect(hwnd, &r)) return FALSE;
  point->x -= r.left;
  point->y -= r.top;
  return TRUE;
}

WINUSERAPI BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
  Window* w = Need(hwnd);
  if (!w) return FALSE;
  // Stored before the messages go out, so a WM_SIZE handler that calls GetClientRect gets the new
  // size.
  w->rect = RECT{x, y, x + std::max(cx, 0), y + std::max(cy, 0)};
  SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
  SendMessageW(hwnd, WM_SIZE, 0, MAKELPARAM(std::max(cx, 0), std::max(cy, 0)));
  if (repaint) InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

WINUSERAPI BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Window* w = Need(hwnd);
  if (!w) return FALSE;
  if (!(flags & SWP_NOZORDER) && insertAfter != hwnd) {
    Window* p = Get(w->parent);
    if (p && (w->style & WS_CHILD)) {
      auto& sib = p->children;
      // The sibling to follow must be a sibling: anything else is refused
      // before the order is touched.
      if (insertAfter != HWND_TOP && insertAfter != HWND_BOTTOM &&
          std::find(sib.begin(), sib.end(), insertAfter) == sib.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      // The target is looked up again after the erase, which shifts positions: moving A behind C
      // in A, B, C leaves B, C and then gives B, C, A.
      sib.erase(std::find(sib.begin(), sib.end(), hwnd));
      if (insertAfter == HWND_TOP) sib.insert(sib.begin(), hwnd);
      else if (insertAfter == HWND_BOTTOM) sib.push_back(hwnd);
      else sib.insert(std::find(sib.begin(), sib.end(), insertAfter) + 1, hwnd);
    }
  }
  // The half that a flag holds back is filled in from the current rectangle, so MoveWindow sends
  // both WM_MOVE and WM_SIZE even when only one changes.
  if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
    const RECT r = w->rect;
    const int nx = (flags & SWP_NOMOVE) ? static_cast<int>(r.left) : x;
    const int ny = (flags & SWP_NOMOVE) ? static_cast<int>(r.top) : y;
    const int ncx = (flags & SWP_NOSIZE) ? static_cast<int>(r.right - r.left) : cx;
    const int ncy = (flags & SWP_NOSIZE) ? static_cast<int>(r.bottom - r.top) : cy;
    return MoveWindow(hwnd, nx, ny, ncx, ncy, (flags & SWP_NOREDRAW) ? FALSE : TRUE);
  }
  if (!(flags & SWP_NOREDRAW)) InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

// The result is the earlier visibility, not success.
WINUSERAPI BOOL ShowWindow(HWND hwnd, int cmd) {
  Window* w = Need(hwnd);
  if (!w) return FALSE;
  bool was = (w->style & WS_VISIBLE) != 0;
  bool show = cmd != SW_HIDE;
  if (was != show) {
    SendMessageW(hwnd, WM_SHOWWINDOW, show, 0);
    // The WM_SHOWWINDOW handler may have destroyed the window.
    if (!Get(hwnd)) return was;
    if (show) {
      w->style |= WS_VISIBLE;
      InvalidateRect(hwnd, nullptr, TRUE);
    } else {
      w->style &= ~WS_VISIBLE;
      // What the window covered of its parent is painted again there.
      if (w->parent) InvalidateRect(w->parent, &w->rect, TRUE);
      // Goes through SetFocus so that the window losing the focus gets WM_KILLFOCUS.
      if (S().focus == hwnd || IsChild(hwnd, S().focus)) SetFocus(nullptr);
    }
  }
  return was;
}

WINUSERAPI BOOL IsWindowVisible(HWND hwnd) {
  Window* w = Get(hwnd);
  return (w && IsShownTree(w)) ? TRUE : FALSE;
}

WINUSERAPI BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = Need(hwnd);
  if (!w) return FALSE;
  bool wasDisabled = (w->style & WS_DISABLED) != 0;
  // Already in the requested state, so no message or repaint. The negation turns any nonzero
  // enable into a plain bool for the comparison.
  if (wasDisabled == !enable) return wasDisabled;
  if (!enable) {
    w->style |= WS_DISABLED;
    // A disabled window loses the keyboard focus.
    if (S().focus == hwnd || IsChild(hwnd, S().focus)) SetFocus(nullptr);
  } else {
    w->style &= ~WS_DISABLED;
  }
  SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  InvalidateRect(hwnd, nullptr, TRUE);
  return wasDisabled;
}

WINUSERAPI BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = Get(hwnd);
  return (w && !(w->style & WS_DISABLED)) ? TRUE : FALSE;
}

WINUSERAPI HWND SetFocus(HWND hwnd) {
  State& s = S();
  HWND old = s.focus;
  if (hwnd && !Need(hwnd)) return nullptr;
  if (hwnd == old) return old;
  if (hwnd && !IsWindowEnabled(hwnd)) return nullptr;
  // Set before WM_KILLFOCUS, so that handler sees the new focus in GetFocus and a change it makes
  // is not overwritten.
  s.focus = hwnd;
  if (old && Get(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The old window's handler may have moved the focus on; only announce
  // the new focus when it still holds.
  if (hwnd && s.focus == hwnd) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

WINUSERAPI HWND GetFocus() { return S().focus; }

WINUSERAPI LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  Window* w = Need(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->inst);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(GetParent(hwnd));
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
  }
  // Other indices are byte offsets into the extra bytes. With 16 of them and an 8-byte LONG_PTR,
  // offsets 0 to 8 fit and 9 is refused.
  if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  LONG_PTR v;
  // Copied bytewise because an offset need not be aligned.
  std::memcpy(&v, w->extra.data() + index, sizeof v);
  return v;
}

WINUSERAPI LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  Window* w = Need(hwnd);
  if (!w) return 0;
  LONG_PTR old = GetWindowLongPtrW(hwnd, index);
  switch (index) {
    case GWLP_WNDPROC:
      if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      // Subclassing: the caller keeps the returned procedure and passes on messages through
      // CallWindowProcW. SendMessageW reads proc on each call, so the next message already reaches
      // the new one.
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE: w->inst = reinterpret_cast<HINSTANCE>(value); return old;
    case GWLP_HWNDPARENT: w->owner = reinterpret_cast<HWND>(value); return old;
    case GWLP_ID: w->id = value; return old;
    // Stores the bits only; the messages, repaint and focus changes come from ShowWindow and
    // EnableWindow.
    case GWL_STYLE: w->style = static_cast<DWORD>(value); return old;
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); return old;
    case GWLP_USERDATA: w->userData = value; return old;
  }
  if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  std::memcpy(w->extra.data() + index, &value, sizeof value);
  return old;
}

WINUSERAPI LONG GetWindowLongW(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrW(hwnd, index)); }
WINUSERAPI LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

WINUSERAPI LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return proc(hwnd, msg, wp, lp);
}

WINUSERAPI LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Get(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
      // The title is stored here, so a procedure that handles WM_NCCREATE itself must pass it on
      // to get one. An integer resource id in place of a name is not a string and is skipped.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_SETTEXT:
      w->text = lp ? reinterpret_cast<LPCWSTR>(lp) : u"";
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<LPWSTR>(lp);
      if (!out || wp == 0) return 0;
      // The zero check above keeps the minus one from wrapping. "Hello" with wp 4 gives "Hel" and
      // returns 3.
      size_t n = std::min(w->text.size(), static_cast<size_t>(wp) - 1);
      std::copy_n(w->text.data(), n, out);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_SETFONT: w->font = reinterpret_cast<HFONT>(wp); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_SETREDRAW: w->redraw = wp != 0; return 0;
    // An empty paint still validates; otherwise PeekMessageW would synthesise WM_PAINT for this
    // window again and again.
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      // The class brush erases; without one the window stays as it was.
      RECT rc;
      // The 0 reaches BeginPaint, which then sets fErase to tell the painter that the background
      // was not cleared.
      if (!w->cls || !w->cls->background || !GetClientRect(hwnd, &rc)) return 0;
      return FillRect(reinterpret_cast<HDC>(wp), &rc, w->cls->background) ? 1 : 0;
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
  }
  return 0;
}

WINUSERAPI HWND SetCapture(HWND hwnd) {
  State& s = S();
  if (!Need(hwnd)) return nullptr;
  HWND old = s.capture;
  s.capture = hwnd;
  // Sent after the switch, so the old window's handler already sees the new one in GetCapture.
  if (old && old != hwnd && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

WINUSERAPI BOOL ReleaseCapture() {
  State& s = S();
  HWND old = s.capture;
  // Cleared before the message, so a handler that calls ReleaseCapture again finds nothing to
  // release and the calls do not recurse.
  s.capture = nullptr;
  if (old && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

WINUSERAPI HWND GetCapture() {
  State& s = S();
  // A WM_DESTROY handler can take the capture again after DestroyTree released it, so a handle
  // that has since died is dropped here.
  if (s.capture && !IsWindow(s.capture)) s.capture = nullptr;
  return s.capture;
}
