// The window system's own state, shared by its parts (window manager,
// message queue, dialog manager, control classes). Not a public header.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "win/controls.h"
#include "win/dialogs.h"
#include "win/user.h"

namespace winsys {

// A control class's own state, kept by the window it belongs to and freed
// with it.
struct Surface;

struct ControlState {
  virtual ~ControlState() = default;
};

struct WindowClass {
  std::u16string name;
  WNDPROC proc = nullptr;
  int wndExtra = 0;
  HBRUSH background = nullptr;  // erases the windows of the class (WM_ERASEBKGND)
  HINSTANCE inst = nullptr;
  bool system = false;  // built-in classes survive a reset
};

struct Window {
  HWND hwnd = nullptr;
  const WindowClass* cls = nullptr;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR id = 0;
  HINSTANCE inst = nullptr;
  HWND parent = nullptr;  // WS_CHILD windows
  HWND owner = nullptr;   // popups
  std::vector<HWND> children;  // z-order, first on top (creation order)
  std::u16string text;
  RECT rect{};  // in the parent's client coordinates (screen for popups)
  LONG_PTR userData = 0;
  std::vector<unsigned char> extra;
  HFONT font = nullptr;
  bool hasInvalid = false;
  RECT invalid{};
  bool eraseInvalid = false;  // an invalidation asked for the background to be erased
  bool destroyed = false;
  bool destroying = false;
  bool redraw = true;
  // Dialogs: whether EndDialog was called and with what.
  bool isDialog = false;
  bool dialogEnded = false;
  INT_PTR dialogResult = 0;
  std::unique_ptr<ControlState> state;
  // A top-level window's pixels, which it and its children paint into.
  std::shared_ptr<Surface> backing;
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  DWORD due;  // tick at which it fires next
  TIMERPROC proc;
  unsigned long long order;  // creation order breaks ties between equal due ticks
};

struct State {
  std::vector<std::unique_ptr<Window>> windows;  // index + 1 is the handle's number
  // The windows not destroyed, in creation order, with those destroyed
  // since the list was last swept: what the scans for owned popups, windows
  // to paint and windows of a class walk. The table above keeps every
  // window a process ever made (handles are never reused), so a walk of it
  // would cost a long-lived process more with every dialog it has closed.
  std::vector<HWND> live;
  size_t deadInLive = 0;    // entries of `live` destroyed since the last sweep
  int destroyDepth = 0;     // DestroyTree calls under way: no sweep while one walks `live`
  std::vector<std::unique_ptr<WindowClass>> classes;
  std::deque<MSG> queue;
  std::vector<Timer> timers;
  unsigned long long timerOrder = 0;
  UINT_PTR nextThreadTimer = 1;
  bool quitPosted = false;
  int quitCode = 0;
  HWND focus = nullptr;
  HWND capture = nullptr;
  unsigned char keys[256] = {};
};

State& S();

// The window behind a handle, or null (destroyed windows included when
// allowDestroyed).
Window* Get(HWND hwnd, bool allowDestroyed = false);
// As Get, setting ERROR_INVALID_WINDOW_HANDLE when there is none.
Window* Need(HWND hwnd);

// The control state of kind T of a window, made on first use; null when
// the window already holds another class's state (a control procedure
// called on a window of another class), which the procedure then leaves
// to DefWindowProcW rather than misread.
template <class T>
T* StateOf(Window* w) {
  if (!w->state) w->state = std::make_unique<T>();
  return dynamic_cast<T*>(w->state.get());
}

// Registers a built-in class (called once by each control class).
void RegisterSystemClass(const char16_t* name, WNDPROC proc, int wndExtra, HBRUSH background = nullptr);
void EnsureSystemClasses();

// Sends a notification to a control's parent as WM_COMMAND.
void NotifyParent(HWND control, UINT code);

// Dialog manager hooks used by the message queue.
void DestroyTimersOf(HWND hwnd);
void ForgetQueuedFor(HWND hwnd);

// Case-insensitive compare of class names.
bool SameName(const std::u16string& a, const char16_t* b);
std::u16string Copy(LPCWSTR s);

// Control classes, registered by EnsureSystemClasses.
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TreeViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT DialogClassProc(HWND, UINT, WPARAM, LPARAM);

// Message boxes and templates are reset with the rest.
void ResetMessageBoxes();
void ResetTemplates();
// And so are resources, menus, help records and the file dialogs' state.
void ResetResources();
void ResetMenus();
void ResetHelp();
void ResetFileDialogs();

// The idle hook of modal loops (see plat/winsys.h).
bool RunIdleHook(HWND modal);

// Runs the modal loop of a shown or hidden dialog until EndDialog; 0, or
// ERROR_TIMEOUT when nothing could ever end it. The caller disables and
// enables the owner and destroys the dialog.
DWORD RunModalLoop(HWND dlg);
// A dialog from a filed template made a child of `sheet` (a property
// page), hidden, whatever its template's style says.
// Dialog units to pixels with the dialog manager's fixed base units.
void DialogUnitsToPixels(RECT* r);
HWND CreatePageDialog(HINSTANCE inst, LPCWSTR name, HWND sheet, DLGPROC proc, LPARAM param);
// The same from a template already read (an in-memory page template).
struct DialogTemplate;
HWND CreatePageDialogIndirect(const DialogTemplate& t, HINSTANCE inst, HWND sheet, DLGPROC proc, LPARAM param);

}  // namespace winsys
