// Menus of the stand-in window system: built in code or loaded from a
// resource module (LoadMenuW). There is no display: TrackPopupMenu takes
// the item the script of plat/winsys.h picks (PlatUserExpectMenuPick) and
// records every menu it shows.
#pragma once

#include "win/user.h"

#ifndef ERROR_INVALID_MENU_HANDLE
#define ERROR_INVALID_MENU_HANDLE 1401L
#endif

#define MF_STRING 0x00000000L
#define MF_ENABLED 0x00000000L
#define MF_UNCHECKED 0x00000000L
#define MF_BYCOMMAND 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_CHECKED 0x00000008L
#define MF_POPUP 0x00000010L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L

#define TPM_LEFTALIGN 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L

WINUSERAPI HMENU CreateMenu();
WINUSERAPI HMENU CreatePopupMenu();
WINUSERAPI BOOL DestroyMenu(HMENU menu);
WINUSERAPI BOOL IsMenu(HMENU menu);
// Appends an item; with MF_POPUP `idOrPopup` is the HMENU of the popup,
// which the menu then owns (DestroyMenu destroys it with the menu).
WINUSERAPI BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
WINUSERAPI int GetMenuItemCount(HMENU menu);
// The id of the item at pos; -1 for a popup or a bad position.
WINUSERAPI UINT GetMenuItemID(HMENU menu, int pos);
WINUSERAPI HMENU GetSubMenu(HMENU menu, int pos);
WINUSERAPI int GetMenuStringW(HMENU menu, UINT item, LPWSTR out, int cap, UINT flags);
// The item's MF_GRAYED/MF_DISABLED/MF_CHECKED/MF_SEPARATOR/MF_POPUP bits;
// -1 when there is no such item. Items by command are looked for in the
// popups too.
WINUSERAPI UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// The previous MF_GRAYED/MF_DISABLED bits, or -1 when there is no item.
WINUSERAPI BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
// The previous MF_CHECKED bit, or -1 when there is no item.
WINUSERAPI DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
// Shows a popup menu at (x, y) for owner. The item picked is the next
// scripted pick: an enabled command of the menu (or of its popups) is
// chosen, anything else dismisses the menu. With TPM_RETURNCMD the id is
// returned (0 when dismissed); otherwise a chosen id is posted to owner as
// WM_COMMAND and the result is TRUE.
WINUSERAPI BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rc);
WINUSERAPI HMENU LoadMenuW(HINSTANCE inst, LPCWSTR name);
