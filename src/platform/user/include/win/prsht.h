// Property sheets of the stand-in window system: pages made from dialog
// templates, and the modal sheet that hosts them behind OK, Cancel, Apply
// and Help. Pages are created when first shown; the sheet tells its pages
// what happens through WM_NOTIFY (PSN_*), and a page answers through
// DWLP_MSGRESULT.
#pragma once

#include "win/dialogs.h"

typedef struct PropSheetPageHandle__* HPROPSHEETPAGE;
struct PROPSHEETPAGEW;
typedef UINT (*LPFNPSPCALLBACKW)(HWND hwnd, UINT msg, PROPSHEETPAGEW* page);
typedef int (*PFNPROPSHEETCALLBACK)(HWND sheet, UINT msg, LPARAM lp);

// A page: its template, dialog procedure and the lParam its WM_INITDIALOG
// receives (as a pointer to the sheet's copy of this record). A caller may
// append its own data and count it in dwSize; the copy keeps it.
struct PROPSHEETPAGEW {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  union {
    LPCWSTR pszTemplate;     // the template's resource id or name
    LPCDLGTEMPLATEW pResource;  // PSP_DLGINDIRECT: a template in memory, read when the page is created
  };
  HICON hIcon;
  LPCWSTR pszTitle;
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKW pfnCallback;
  UINT* pcRefParent;
  LPCWSTR pszHeaderTitle;
  LPCWSTR pszHeaderSubTitle;
};
typedef const PROPSHEETPAGEW* LPCPROPSHEETPAGEW;

// The sheet: its pages as handles (phpage) or, with PSH_PROPSHEETPAGE, as
// an array of records (ppsp) the sheet makes pages of.
struct PROPSHEETHEADERW {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  HICON hIcon;
  LPCWSTR pszCaption;
  UINT nPages;
  UINT nStartPage;
  union {
    const PROPSHEETPAGEW* ppsp;
    HPROPSHEETPAGE* phpage;
  };
  PFNPROPSHEETCALLBACK pfnCallback;
  HBITMAP hbmWatermark;
  HPALETTE hplWatermark;
  HBITMAP hbmHeader;
};
typedef const PROPSHEETHEADERW* LPCPROPSHEETHEADERW;

// The sizes callers of a 32-bit platform write into dwSize. The stand-in
// never rejects these: a dwSize of at least 40 and up to the size of its own
// record means the whole record; a larger one counts data the caller
// appended, which the page's copy keeps.
#define PROPSHEETPAGEW_SIZE32 48
#define PROPSHEETHEADERW_SIZE32 52

#define PSP_DEFAULT 0x0000
#define PSP_DLGINDIRECT 0x0001
#define PSP_USETITLE 0x0008
#define PSP_HASHELP 0x0020
#define PSP_USEREFPARENT 0x0040
#define PSP_USECALLBACK 0x0080

// Page callback messages (PSP_USECALLBACK).
#define PSPCB_ADDREF 0
#define PSPCB_RELEASE 1
#define PSPCB_CREATE 2

#define PSH_DEFAULT 0x0000
#define PSH_PROPTITLE 0x0001
#define PSH_PROPSHEETPAGE 0x0008
#define PSH_NOAPPLYNOW 0x0080
#define PSH_USECALLBACK 0x0100
#define PSH_HASHELP 0x0200
#define PSH_MODELESS 0x0400

// Sheet callback messages (PSH_USECALLBACK).
#define PSCB_INITIALIZED 1

// Notifications to pages (WM_NOTIFY with a PSHNOTIFY).
#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)

// Answers to PSN_APPLY: the page is fine; the page is wrong and becomes
// the current page; the page is wrong and the current page stays.
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

struct PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;  // PSN_APPLY: TRUE for OK, FALSE for Apply
};

// Messages to the sheet.
#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSM_INDEXTOHWND (WM_USER + 130)  // null for a page not made yet

// Buttons of PSM_PRESSBUTTON.
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6

// Control ids of the sheet frame.
#define IDHELP 9
#define IDC_PS_TABCONTROL 0x3020
#define IDC_PS_APPLYNOW 0x3021

WINUSERAPI HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page);
WINUSERAPI BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);
// Runs the sheet modally. The sheet owns the page handles it is given and
// destroys them before it returns. The result is 1 when the user pressed OK
// or an Apply went through before Cancel, 0 when cancelled with nothing
// applied, and -1 on bad arguments (ERROR_INVALID_PARAMETER) or when the
// start page cannot be created. Modeless sheets are not supported.
WINUSERAPI INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header);
