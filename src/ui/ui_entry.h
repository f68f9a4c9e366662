// zemaui's printer-interface entry points as the print system calls them:
// the records that cross the boundary, the frame every entry runs around its
// work on a printer handle, and the exported bodies of document properties
// without a sheet, device capabilities and the print query, and devmode
// conversion and driver upgrade.
#pragma once

#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "variants/export.h"
#include "win/compstui.h"
#include "win/winspool.h"

// fMode bits of document properties beside DM_UPDATE, DM_COPY, DM_PROMPT
// and DM_MODIFY.
constexpr DWORD kUiDmAdvanced = 0x10;
constexpr DWORD kUiDmNoPermission = 0x20;
constexpr DWORD kUiDmUserDefault = 0x40;
// fMode of DrvAdvancedDocumentProperties: advanced, prompt, output buffer.
constexpr DWORD kUiAdvancedMode = kUiDmAdvanced | DM_IN_PROMPT | DM_OUT_BUFFER;
// The whole devmode a caller must provide room for.
constexpr LONG kUiDevmodeBytes = kDmTotalSize;

// The header document properties run on, with or without a sheet.
struct DOCUMENTPROPERTYHEADER {
  WORD cbSize;
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  DEVMODEW* pdmIn;
  DEVMODEW* pdmOut;
  DWORD cbOut;
  DWORD fMode;
};

// The print query's record: the devmode of the job, an error text the
// driver may fill and the characters it would need.
struct DEVQUERYPRINT_INFO {
  WORD cbSize;
  WORD Level;
  HANDLE hPrinter;
  DEVMODEW* pDevMode;
  LPWSTR pszErrorStr;
  DWORD cchErrorStr;
  DWORD cchNeeded;
};

// The printer whose driver is being upgraded.
struct DRIVER_UPGRADE_INFO_1 {
  LPWSTR pPrinterName;
  LPWSTR pOldDriverDirectory;
};

// ---------------------------------------------------------------------------
// The entry frame.

// What the frame found for one call: the printer's information blocks and
// the two clean-up facts.
struct UiFrame {
  HANDLE printer = nullptr;
  PRINTER_INFO_2W* printerInfo = nullptr;  // SysGetPrinter level 2, or null
  DRIVER_INFO_3W* driverInfo = nullptr;    // SysGetPrinterDriver level 3, or null
  int dsNameMissing = 0;                   // "DsSpooler/printerName" unreadable (Vista on)
  int csrPrinter = 0;                      // a client-side-rendering connection
};

// Steps before the entry's work: the published-name test, the printer and
// driver information, the client-side-rendering test. The spooler's last
// error of a failed information read is kept for the caller.
void UiFrameBegin(HANDLE printer, UiFrame* frame);
// The clean-up after the work; frees both information blocks.
void UiFrameEnd(UiFrame* frame);

// The per-user first-use check (mode 1 for the sheets and document
// properties, 0 for capabilities): 1 lets the entry's work go on.
int UiCheckUserSetup(HANDLE printer, int mode, const PRINTER_INFO_2W* printerInfo,
                     const DRIVER_INFO_3W* driverInfo);

// Is a devmode handed in by a caller one this driver can read safely, given
// that the caller vouches for dmSize + dmDriverExtra readable bytes: a
// public size of a known form (188, 212 or 220 bytes) or a larger one of a
// later form, of which only the known part is read.
bool UiDevmodeIsReadable(const void* devmode);

// A context that can answer for its printer: settings, and a data image
// of a model of this driver (one with a paper feature). A printer of
// another driver, whose data file is no such image, gets
// ERROR_INVALID_HANDLE; the context is destroyed, never parked. True when
// the context may be used.
bool UiAcceptContext(DriverContext* ctx);

// The working-devmode check after a context is made: the context devmode is
// kept when current, converted when an older version of this model, else
// reset to full defaults and the stored settings.
void UiCheckWorkingDevmode(DriverContext* ctx);

// The environment flags of a document context, before the merge (withConnection:
// the sheet-less path also records the connection flag). kept receives the
// companion and provider flags that UiRestoreDocumentEnvFlags sets again.
struct UiKeptEnvFlags {
  uint32_t kavelo = 0;
  uint32_t preview = 0;
  uint32_t provider = 0;
};
void UiSetDocumentEnvFlags(DriverContext* ctx, DWORD fMode, bool withConnection, UiKeptEnvFlags* kept);
void UiRestoreDocumentEnvFlags(DriverContext* ctx, const UiKeptEnvFlags& kept);

// The device sheet's header: the printer and whether the user may change
// its settings.
struct DEVICEPROPERTYHEADER {
  WORD cbSize;
  WORD Flags;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
};
constexpr WORD DPS_NOPERMISSION = 0x0001;

// Document properties without a sheet: the size 1,236, 1, or -1.
LONG UiDocumentPropertiesNoUi(DOCUMENTPROPERTYHEADER* header, const PRINTER_INFO_2W* printerInfo,
                              const DRIVER_INFO_3W* driverInfo, int checkUser);
// Builds the header and prompts through the common property-sheet service
// or runs the sheet-less path; the sheet's or the path's result.
LONG UiRunDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                             DEVMODEW* pdmInput, DWORD fMode, const PRINTER_INFO_2W* printerInfo,
                             const DRIVER_INFO_3W* driverInfo);
// Runs the driver's sheet function through the common property-sheet
// service ("compstui.dll"). *result is -1 unless the service reports one;
// the service's answer, or -1 when it cannot be loaded.
LONG SheetRunCommonUi(HWND hWnd, PFNPROPSHEETUI sheetFn, LPARAM lParam, LONG* result);

// DrvDocumentPropertySheets called without a sheet (lParam the
// DOCUMENTPROPERTYHEADER): the frame around the sheet-less path.
LONG UiDocumentPropertiesWithoutSheet(LPARAM lParam);
// Adds one property-sheet page per page of the context's table that has the
// sheet bit (PageFlags 0x1 document, 0x2 device) and whose feature the
// rules leave on; the number of pages the sheet service took.
int SheetAddPages(DriverContext* ctx, WORD sheetBit);

// ---------------------------------------------------------------------------
// Exports.

ZEMA_EXPORT LONG DrvDocumentPropertySheets(void* info, LPARAM lParam);
ZEMA_EXPORT LONG DrvDevicePropertySheets(void* info, LPARAM lParam);
ZEMA_EXPORT BOOL PrinterProperties(HWND hWnd, HANDLE hPrinter);
ZEMA_EXPORT LONG DrvDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                                       DEVMODEW* pdmInput, DWORD fMode);
ZEMA_EXPORT LONG DrvAdvancedDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                               DEVMODEW* pdmOutput, DEVMODEW* pdmInput);
ZEMA_EXPORT DWORD DrvDeviceCapabilities(HANDLE hPrinter, LPWSTR pDeviceName, DWORD iDevCap, void* pvOutput,
                                        DEVMODEW* pDevMode);
ZEMA_EXPORT BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info);
ZEMA_EXPORT BOOL DrvConvertDevMode(LPWSTR pPrinterName, DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded,
                                   DWORD fMode);
ZEMA_EXPORT BOOL DrvUpgradePrinter(DWORD dwLevel, LPBYTE pDriverUpgradeInfo);

// ---------------------------------------------------------------------------
// Capability readers and the form match (device_caps.cpp).

// DC_DUPLEX from printer data "Duplex" and the duplex lock bit; -1 unread.
LONG UiCapsDuplex(HANDLE printer);
// "PPM" of the driver INI section of the printer's driver; 0 by default.
LONG UiCapsPrintRate(HANDLE printer);
// DC_MEDIAREADY: the papers the trays hold, each once, 64 characters each.
LONG UiCapsMediaReady(DriverContext* ctx, void* out);
// DC_COLORDEVICE from the printer's default devmode; -1 without a whole one.
LONG UiCapsColorDevice(HANDLE printer);
// DC_NUP: the page counts the N-up lock allows; the count written.
LONG UiCapsNup(HANDLE printer, void* out);
// The spooler form that matches a devmode, written back into it: 0 a form
// matched, 1 a custom size (form out: a user form of that size), 2 none.
int UiMatchForm(HANDLE printer, DEVMODEW* devmode, FORM_INFO_1W* formOut);
// Writes a matched form into a devmode: its size in tenths of a
// millimetre, its position (from 1) as dmPaperSize, and its name, cut to
// the 32-character field and terminated.
void UiWriteFormToDevmode(DEVMODEW* devmode, const FORM_INFO_1W& form, LONG position);

// ---------------------------------------------------------------------------
// Conversion and upgrade (convert_devmode.cpp).

// 1 when the printer opens with PRINTER_READ and is a connection.
int UiIsConnectionByName(const WCHAR* printerName);
// 1 when the driver's file names were written to the printer data.
int UiWriteDriverFileNames(HANDLE printer, DriverContext* ctx);
// Install work in progress in this process (a count, so that two calls at
// once never lower it under each other).
// At library attach: contexts made from then on ask this flag whether
// install work is in progress.
void UiInstallFlagAttach();
void UiRaiseInstallFlag();
void UiLowerInstallFlag();
int UiInstallFlag();
