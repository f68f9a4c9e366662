// The common property-sheet service of the stand-in OS ("compstui.dll",
// libcompstui): it asks a driver's sheet function for its pages and header,
// runs the sheet over them, and reports the sheet's result. Callers reach it
// through the loader (LoadLibraryA("compstui.dll"), GetProcAddress
// "CommonPropertySheetUIW"), so that a missing service is reported, not
// fatal.
#pragma once

#include "win/prsht.h"

#if defined(ZEMACOMPSTUI_BUILD)
#define COMPSTUIAPI extern "C" __attribute__((visibility("default")))
#else
#define COMPSTUIAPI extern "C"
#endif

// The service's callback to the driver: its sheet handle, a function code
// and two arguments. The same type is spelled in the settings engine's page
// records.
typedef LONG_PTR(CALLBACK* PFNCOMPROPSHEET)(HANDLE sheet, WORD function, LPARAM param1, LPARAM param2);

// Function codes of the callback: add a page made with
// CreatePropertySheetPageW (param1; the service owns it from then on), add a
// page from a PROPSHEETPAGEW record (param1), report the sheet's result
// (param2; param1 is the reporting page's handle or 0). Adding answers a
// non-zero handle, or 0 when refused.
#define CPSFUNC_ADD_HPROPSHEETPAGE 0
#define CPSFUNC_ADD_PROPSHEETPAGEW 1
#ifndef ZEMA_CPSFUNC_SET_RESULT_DEFINED
#define ZEMA_CPSFUNC_SET_RESULT_DEFINED
constexpr WORD CPSFUNC_SET_RESULT = 9;
#endif

// Why the driver's sheet function is called.
#define PROPSHEETUI_REASON_INIT 0
#define PROPSHEETUI_REASON_GET_INFO_HEADER 1
#define PROPSHEETUI_REASON_DESTROY 2
#define PROPSHEETUI_REASON_SET_RESULT 3
#define PROPSHEETUI_REASON_GET_ICON 4

#define PROPSHEETUI_INFO_VERSION 0x0100
#define PSUIINFO_UNICODE 0x0001

// What the driver's sheet function receives for every reason. UserData is
// the driver's own and survives from INIT to DESTROY; Result is what the
// service reports when the sheet is done.
struct PROPSHEETUI_INFO {
  WORD cbSize;
  WORD Version;
  WORD Flags;
  WORD Reason;
  HANDLE hComPropSheet;
  PFNCOMPROPSHEET pfnComPropSheet;
  LPARAM lParamInit;
  ULONG_PTR UserData;
  ULONG_PTR Result;
};
typedef LONG(CALLBACK* PFNPROPSHEETUI)(PROPSHEETUI_INFO* info, LPARAM lParam);

// GET_INFO_HEADER's lParam: the sheet's title and look.
#define PSUIHDRF_NOAPPLYNOW 0x0002
#define PSUIHDRF_PROPTITLE 0x0004
struct PROPSHEETUI_INFO_HEADER {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  HWND hWndParent;
  HINSTANCE hInst;
  union {
    HICON hIcon;
    ULONG_PTR IconID;
  };
};

// SET_RESULT's lParam: the result a page reported.
struct SETRESULT_INFO {
  WORD cbSize;
  WORD wReserved;
  HANDLE hSetResult;
  LRESULT Result;
};

// Answers of CommonPropertySheetUIW: the sheet was cancelled or accepted;
// a negative answer is a failure (GetLastError says which).
#define CPSUI_CANCEL 0
#define CPSUI_OK 1
#define ERR_CPSUI_GETLASTERROR (-1)

// Runs a sheet for the driver's sheet function `pfn`: INIT (lParamInit =
// lParam; the driver adds its pages through pfnComPropSheet), then
// GET_INFO_HEADER, the modal sheet over the pages added, and DESTROY
// (lParam TRUE when the sheet was accepted). A
// SET_RESULT reported through pfnComPropSheet reaches `pfn` as reason
// SET_RESULT with a SETRESULT_INFO. *pResult (when given) receives the
// info's Result after DESTROY. A refused INIT answers ERR_CPSUI_GETLASTERROR
// without DESTROY (the driver has cleaned up); a sheet without pages
// answers it after DESTROY with ERROR_INVALID_PARAMETER.
COMPSTUIAPI LONG CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfn, LPARAM lParam, LPDWORD pResult);
typedef LONG (*PFNCOMMONPROPERTYSHEETUIW)(HWND, PFNPROPSHEETUI, LPARAM, LPDWORD);
