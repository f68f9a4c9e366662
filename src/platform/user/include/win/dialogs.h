// The dialog manager and message boxes of the stand-in window system.
// Dialogs are built from templates filed with the window system (see
// plat/winsys.h); dialog units convert with fixed base units (6 x 13
// pixels: x * 6 / 4, y * 13 / 8), so layout is the same on every run.
#pragma once

#include "win/user.h"

#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_CONTROL 0x0400L

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONHAND 0x00000010L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONINFORMATION MB_ICONASTERISK

// A dialog template in memory, as a program builds one itself: the header
// below, then (each a WORD run) the menu, the window class and the caption,
// each 0x0000 for none, 0xFFFF and a WORD ordinal, or a NUL-terminated
// UTF-16 string; with DS_SETFONT a WORD point size and the face name; then
// `cdit` items, each starting on a 4-byte boundary (counted from the
// header): an item header, its class (0xFFFF and an atom: 0x80 BUTTON, 0x81
// EDIT, 0x82 STATIC, 0x83 LISTBOX, 0x84 SCROLLBAR, 0x85 COMBOBOX; or a
// string), its text (string, or 0xFFFF and an ordinal), and a WORD count of
// creation bytes that follow. The records are packed on 2-byte boundaries.
#pragma pack(push, 2)
struct DLGTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;  // number of items
  SHORT x, y, cx, cy;  // dialog units
};
struct DLGITEMTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  SHORT x, y, cx, cy;  // dialog units
  WORD id;
};
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATE) == 18 && sizeof(DLGITEMTEMPLATE) == 18, "dialog template headers: 18 bytes");
typedef const DLGTEMPLATE* LPCDLGTEMPLATEW;
// The largest in-memory template read (header, items and their texts): a
// template without its end in this many bytes is refused.
#define DLGTEMPLATE_MAX_BYTES 65536

WINUSERAPI HWND CreateDialogParamW(HINSTANCE inst, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param);
// A dialog of an in-memory template; null with ERROR_INVALID_DATA when the
// template is malformed (an extended template among them).
WINUSERAPI HWND CreateDialogIndirectParamW(HINSTANCE inst, LPCDLGTEMPLATEW tmpl, HWND parent, DLGPROC proc,
                                           LPARAM param);
WINUSERAPI INT_PTR DialogBoxParamW(HINSTANCE inst, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param);
WINUSERAPI BOOL EndDialog(HWND dlg, INT_PTR result);
WINUSERAPI LRESULT DefDlgProcW(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
WINUSERAPI BOOL IsDialogMessageW(HWND dlg, LPMSG msg);
WINUSERAPI HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous);
WINUSERAPI HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous);
WINUSERAPI BOOL MapDialogRect(HWND dlg, RECT* rect);
WINUSERAPI BOOL SetDlgItemTextW(HWND dlg, int id, LPCWSTR text);
WINUSERAPI UINT GetDlgItemTextW(HWND dlg, int id, LPWSTR out, int cap);
WINUSERAPI BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned);
WINUSERAPI UINT GetDlgItemInt(HWND dlg, int id, BOOL* ok, BOOL isSigned);
WINUSERAPI BOOL CheckDlgButton(HWND dlg, int id, UINT check);
WINUSERAPI UINT IsDlgButtonChecked(HWND dlg, int id);
WINUSERAPI BOOL CheckRadioButton(HWND dlg, int first, int last, int check);
WINUSERAPI LRESULT SendDlgItemMessageW(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp);
WINUSERAPI int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// The simple system beep (type 0); the stand-in makes no sound.
WINUSERAPI BOOL MessageBeep(UINT type);
