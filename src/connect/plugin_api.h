// The exchange formats of the UI plug-ins: the UI-control plug-ins' two
// exports and the function table they hand out, and the toolbar plug-in's
// page record. The plug-ins are outside libraries loaded by the full path
// the catalogue names; no slot receives its own table.
#pragma once

#include <cstddef>

#include "win/types.h"

// The interface version both plug-in kinds are asked for.
inline constexpr DWORD kPluginInterfaceVersion = 256;

// UI-control plug-ins ("UIControl" catalogue).
inline constexpr char kUiCtrlGetInterfaceName[] = "UICTRLGetInterface";
inline constexpr char kUiCtrlDisposeInterfaceName[] = "UICTRLDisposeInterface";

// Functions a UI-control plug-in takes over, asked one kind at a time.
inline constexpr DWORD kUiCtrlKindCopyGuard = 1;
inline constexpr DWORD kUiCtrlKindWatermark = 2;

typedef BOOL (*UiCtrlOpOpenFn)(HANDLE printer, HANDLE* handle);
typedef void (*UiCtrlOpCloseFn)(HANDLE handle);
// A non-zero answer with a non-zero value: the plug-in takes the function.
typedef BOOL (*UiCtrlOpQueryFn)(HANDLE handle, DWORD kind, DWORD* value);

// The table of UICTRLGetInterface: slots 0 and 1 are not called.
struct UiCtrlInterface {
  void* reserved[2];
  UiCtrlOpOpenFn open;
  UiCtrlOpCloseFn close;
  UiCtrlOpQueryFn query;
};
static_assert(sizeof(UiCtrlInterface) == 5 * sizeof(void*) && offsetof(UiCtrlInterface, open) == 2 * sizeof(void*),
              "UiCtrlInterface: five pointer slots");

// Non-zero with a table: success.
typedef BOOL (*UiCtrlGetInterfaceFn)(DWORD version, UiCtrlInterface** table);
typedef void (*UiCtrlDisposeInterfaceFn)(UiCtrlInterface* table);

// The toolbar plug-in's page record. The record of the 32-bit system is 32
// bytes with the printer name's pointer in 4 bytes at offset 4; a 64-bit
// pointer does not fit there, so this system's record is 40 bytes: the
// same fields in the same order, the pointer widened to 8 bytes at offset 8
// (after 4 bytes of padding), every later field moved by 8. The size field
// tells a plug-in which of the two it was given.
struct TbuiPageRecord {
  DWORD size;            // 40
  DWORD padding;         // 0
  const WCHAR* printer;  // the printer's name
  DWORD mayChange;       // 1 when the sheet may change settings
  DWORD colorModel;      // 1 for a colour model
  DWORD authMode;        // zdmPrnFuncAuthenticationMode
  WORD model[3];         // the three values of the driver's model-list entry
  WORD version;          // 17
  WORD revision;         // 1
  WORD unused;           // not written
};
static_assert(sizeof(TbuiPageRecord) == 40 && offsetof(TbuiPageRecord, printer) == 8 &&
                  offsetof(TbuiPageRecord, mayChange) == 16 && offsetof(TbuiPageRecord, authMode) == 24 &&
                  offsetof(TbuiPageRecord, model) == 28 && offsetof(TbuiPageRecord, version) == 34 &&
                  offsetof(TbuiPageRecord, unused) == 38,
              "TbuiPageRecord: the 64-bit layout");

// The toolbar plug-in ("TolvaUI" catalogue).
inline constexpr char kTbuiGetInterfaceName[] = "TBUIGetInterface";
inline constexpr char kTbuiDisposeInterfaceName[] = "TBUIDisposeInterface";
// The version words of the page record.
inline constexpr WORD kTbuiRecordVersion = 17;
inline constexpr WORD kTbuiRecordRevision = 1;

// The page comes back as the window system's opaque property-page handle
// (HPROPSHEETPAGE); the engine never looks into it and hands it to the
// sheet's common callback, so it is a plain pointer here.
typedef void* TbuiPageHandle;
// Results of the toolbar plug-in's functions: 0 is success.
typedef LONG (*TbuiOpOpenFn)(HANDLE* handle);
typedef LONG (*TbuiOpCloseFn)(HANDLE handle);
typedef LONG (*TbuiOpCreatePageFn)(TbuiPageRecord* record, TbuiPageHandle* page, HANDLE handle);

// The table of TBUIGetInterface: slot 0 is not called.
struct TbuiInterface {
  void* reserved;
  TbuiOpOpenFn open;
  TbuiOpCloseFn close;
  TbuiOpCreatePageFn createPage;
};
static_assert(sizeof(TbuiInterface) == 4 * sizeof(void*) && offsetof(TbuiInterface, open) == sizeof(void*),
              "TbuiInterface: four pointer slots");

// 0 with a table: success.
typedef LONG (*TbuiGetInterfaceFn)(DWORD version, TbuiInterface** table);
typedef void (*TbuiDisposeInterfaceFn)(TbuiInterface* table);

// The common property-sheet callback's function that adds a page handle.
inline constexpr WORD kCpsfuncAddHPropSheetPage = 0;
