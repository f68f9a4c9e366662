// Resources of resource modules: libraries the loader finds by their
// Windows names (LoadLibraryW), each carrying one resource image of
// bitmaps, icons, cursors, menus and dialog templates (see
// resources/resource_image.h), with its strings in the loader's strings
// file beside it (LoadStringW, win/loader.h). A module whose image is
// malformed is refused as a whole: every call on it fails with
// ERROR_INVALID_DATA and PlatUserResourceError (plat/winsys.h) says why.
// Names and types are integer ids (MAKEINTRESOURCEW) or "#<id>".
#pragma once

#include "win/user.h"

typedef struct HRSRC__* HRSRC;

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)

// The system's cursors and icons (LoadCursorW / LoadIconW with no module).
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_ERROR MAKEINTRESOURCEW(32513)
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_WARNING MAKEINTRESOURCEW(32515)
#define IDI_INFORMATION MAKEINTRESOURCEW(32516)

// The entry (null with ERROR_RESOURCE_TYPE_NOT_FOUND or
// ERROR_RESOURCE_NAME_NOT_FOUND when absent; ERROR_RESOURCE_DATA_NOT_FOUND
// for a library without resources).
WINUSERAPI HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
// The entry's bytes, valid while the module stays loaded: a bitmap's DIB
// (BITMAPINFOHEADER, colour table, bits), a cursor's hot spot and DIB, a
// menu's or dialog's text.
WINUSERAPI HGLOBAL LoadResource(HMODULE module, HRSRC res);
WINUSERAPI LPVOID LockResource(HGLOBAL data);
WINUSERAPI DWORD SizeofResource(HMODULE module, HRSRC res);
WINUSERAPI BOOL FreeResource(HGLOBAL data);

// A new bitmap with the picture of a bitmap resource; DeleteObject frees it.
WINUSERAPI HBITMAP LoadBitmapW(HINSTANCE inst, LPCWSTR name);
// Shared handles: loading the same resource twice gives the same handle,
// valid until the window system is reset.
WINUSERAPI HICON LoadIconW(HINSTANCE inst, LPCWSTR name);
// Draws the icon's picture with its top left at (x, y); FALSE for a handle
// that is no icon or cursor, or a DC that is none.
WINUSERAPI BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
WINUSERAPI HCURSOR LoadCursorW(HINSTANCE inst, LPCWSTR name);

// The cursor shown (virtual: only recorded) and where the mouse is.
WINUSERAPI HCURSOR SetCursor(HCURSOR cursor);
WINUSERAPI HCURSOR GetCursor();
WINUSERAPI BOOL GetCursorPos(POINT* out);
WINUSERAPI BOOL SetCursorPos(int x, int y);
