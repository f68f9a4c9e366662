// The window system of the stand-in OS: window classes, windows, messages,
// timers, focus and the dialog manager. Single-threaded and deterministic:
// there is no display; what code can observe (window state, message order,
// modal loops, timers) behaves as the Windows interfaces promise. Exported
// from libzemauser with C linkage under the Windows names.
#pragma once

#include "win/errors.h"
#include "win/types.h"

#if defined(ZEMAUSER_BUILD)
#define WINUSERAPI extern "C" __attribute__((visibility("default")))
#else
#define WINUSERAPI extern "C"
#endif

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
typedef struct HCURSOR__* HCURSOR;

#ifndef ERROR_CANNOT_FIND_WND_CLASS
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#endif
#ifndef ERROR_CLASS_ALREADY_EXISTS
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#endif
#ifndef ERROR_CLASS_DOES_NOT_EXIST
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#endif
#ifndef ERROR_CLASS_HAS_WINDOWS
#define ERROR_CLASS_HAS_WINDOWS 1412L
#endif
#ifndef ERROR_INVALID_INDEX
#define ERROR_INVALID_INDEX 1413L
#endif
#ifndef ERROR_TLW_WITH_WSCHILD
#define ERROR_TLW_WITH_WSCHILD 1406L
#endif
#ifndef ERROR_CONTROL_ID_NOT_FOUND
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#endif
#ifndef ERROR_WINDOW_NOT_DIALOG
#define ERROR_WINDOW_NOT_DIALOG 1420L
#endif

// ---- classes and windows ----
struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};

struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
typedef MSG* LPMSG;

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};

#define CW_USEDEFAULT (static_cast<int>(0x80000000))

#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_CLIENTEDGE 0x00000200L

#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
#define GWL_ID GWLP_ID
#define GWL_USERDATA GWLP_USERDATA
// A dialog's extra bytes: the result of the message being handled, the
// dialog procedure, and a word for the dialog's own use.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC (DWLP_MSGRESULT + static_cast<int>(sizeof(LRESULT)))
#define DWLP_USER (DWLP_DLGPROC + static_cast<int>(sizeof(DLGPROC)))
#define DLGWINDOWEXTRA (DWLP_USER + static_cast<int>(sizeof(LONG_PTR)))

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_SHOWNA 8

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

#define GA_PARENT 1
#define GA_ROOT 2

// ---- messages ----
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_NEXTDLGCTL 0x0028
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_NOTIFY 0x004E
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_CAPTURECHANGED 0x0215
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_PASTE 0x0302
#define WM_USER 0x0400
#define WM_APP 0x8000

// Mouse-message key states (wParam).
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008

// WM_NCHITTEST answers.
#define HTERROR (-2)
#define HTNOWHERE 0
#define HTCLIENT 1

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))

// Classes and windows.
WINUSERAPI ATOM RegisterClassW(const WNDCLASSW* wc);
WINUSERAPI BOOL UnregisterClassW(LPCWSTR name, HINSTANCE inst);
WINUSERAPI BOOL GetClassInfoW(HINSTANCE inst, LPCWSTR name, WNDCLASSW* out);
WINUSERAPI int GetClassNameW(HWND hwnd, LPWSTR out, int cap);
WINUSERAPI HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR name, DWORD style, int x, int y,
                                int cx, int cy, HWND parent, HMENU menu, HINSTANCE inst, LPVOID param);
WINUSERAPI BOOL DestroyWindow(HWND hwnd);
WINUSERAPI BOOL IsWindow(HWND hwnd);
WINUSERAPI HWND GetParent(HWND hwnd);
WINUSERAPI HWND GetAncestor(HWND hwnd, UINT flags);
WINUSERAPI HWND GetWindow(HWND hwnd, UINT cmd);
WINUSERAPI BOOL IsChild(HWND parent, HWND hwnd);
WINUSERAPI HWND GetDlgItem(HWND dlg, int id);
WINUSERAPI int GetDlgCtrlID(HWND hwnd);
WINUSERAPI BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
WINUSERAPI int GetWindowTextW(HWND hwnd, LPWSTR out, int cap);
WINUSERAPI int GetWindowTextLengthW(HWND hwnd);
WINUSERAPI BOOL GetWindowRect(HWND hwnd, RECT* out);
WINUSERAPI BOOL GetClientRect(HWND hwnd, RECT* out);
// A screen point in the window's client coordinates (windows have no frame:
// the client origin is the window's top left).
WINUSERAPI BOOL ScreenToClient(HWND hwnd, POINT* point);
WINUSERAPI BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint);
// Moves, sizes and re-orders a window among its siblings: after insertAfter
// (a sibling), or first (HWND_TOP) or last (HWND_BOTTOM). The sibling order
// is the z-order and the order of GetWindow(GW_HWNDNEXT).
#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
WINUSERAPI BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
WINUSERAPI BOOL ShowWindow(HWND hwnd, int cmd);
WINUSERAPI BOOL IsWindowVisible(HWND hwnd);
WINUSERAPI BOOL EnableWindow(HWND hwnd, BOOL enable);
WINUSERAPI BOOL IsWindowEnabled(HWND hwnd);
WINUSERAPI HWND SetFocus(HWND hwnd);
WINUSERAPI HWND GetFocus();
WINUSERAPI LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
WINUSERAPI LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
WINUSERAPI LONG SetWindowLongW(HWND hwnd, int index, LONG value);
WINUSERAPI LONG GetWindowLongW(HWND hwnd, int index);
WINUSERAPI LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
WINUSERAPI LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// Messages, painting and timers.
WINUSERAPI LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
WINUSERAPI BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
WINUSERAPI void PostQuitMessage(int code);
WINUSERAPI BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT flags);
WINUSERAPI BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT first, UINT last);
// Waits until the queue has a message. Nothing here blocks: as GetMessageW,
// the idle hook acts for the user, else the clock moves to the next timer;
// with neither, no message could ever come and the call fails (FALSE,
// ERROR_TIMEOUT).
WINUSERAPI BOOL WaitMessage();
WINUSERAPI BOOL TranslateMessage(const MSG* msg);
WINUSERAPI LRESULT DispatchMessageW(const MSG* msg);
WINUSERAPI BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
WINUSERAPI BOOL ValidateRect(HWND hwnd, const RECT* rect);
WINUSERAPI BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL erase);
WINUSERAPI BOOL UpdateWindow(HWND hwnd);
WINUSERAPI HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
WINUSERAPI BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
WINUSERAPI UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
WINUSERAPI BOOL KillTimer(HWND hwnd, UINT_PTR id);
WINUSERAPI SHORT GetKeyState(int vk);

// Mouse capture: the window that gets the mouse's messages. A window that
// loses it (to another, by ReleaseCapture or by its destruction) gets
// WM_CAPTURECHANGED with the new capture window in lParam.
WINUSERAPI HWND SetCapture(HWND hwnd);
WINUSERAPI BOOL ReleaseCapture();
WINUSERAPI HWND GetCapture();

// Help: recorded only (see PlatUserHelpAt); TRUE for a live owner or none.
#define HELP_CONTEXT 0x0001L
#define HELP_QUIT 0x0002L
#define HELP_CONTENTS 0x0003L
#define HELP_CONTEXTPOPUP 0x0008L
#define HELP_FINDER 0x000BL
#define HELP_CONTEXTMENU 0x000AL
#define HELP_WM_HELP 0x000CL
// WM_HELP's lParam.
#define HELPINFO_WINDOW 0x0001
struct HELPINFO {
  UINT cbSize;
  int iContextType;
  int iCtrlId;
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  POINT MousePos;
};
WINUSERAPI BOOL WinHelpW(HWND owner, LPCWSTR file, UINT command, ULONG_PTR data);

// The clipboard (one per process). CF_TEXT is 8-bit text in the ANSI code
// page, CF_UNICODETEXT UTF-16; each is offered as the other when only one
// was set. SetClipboardData takes ownership of a GlobalAlloc block.
#define CF_TEXT 1
#define CF_UNICODETEXT 13
WINUSERAPI BOOL OpenClipboard(HWND owner);
WINUSERAPI BOOL CloseClipboard();
WINUSERAPI BOOL EmptyClipboard();
WINUSERAPI HANDLE SetClipboardData(UINT format, HANDLE data);
WINUSERAPI HANDLE GetClipboardData(UINT format);
WINUSERAPI BOOL IsClipboardFormatAvailable(UINT format);
