// The printer interface library of a printer, as the print system loads
// it: by the Windows name its driver gives (DRIVER_INFO_3 pConfigFile),
// through the stand-in loader, with the printer and document events bound;
// and the sessions of `zema caps` and `zema devmode`, which open the
// printer and call the library's application entry points.
#pragma once

#include <string>

#include "print_gdi.h"
#include "win/types.h"

// Declared by both the spooler's and the graphics engine's headers; this
// header needs only the name.
struct DEVMODEW;
#include "win/types.h"

namespace zemaui_host {

using PrinterEventFn = BOOL (*)(LPWSTR printerName, int driverEvent, DWORD flags, LPARAM lParam);

// DrvPrinterEvent codes the print system sends.
enum : int {
  kEventAddConnection = 1,
  kEventDeleteConnection = 2,
  kEventInitialize = 3,
  kEventDelete = 4,
  kEventCacheRefresh = 5,
};

struct UiLibrary {
  HMODULE module = nullptr;
  zemagdi::DocEventFn docEvent = nullptr;
  PrinterEventFn printerEvent = nullptr;
};

// Loads the interface library the printer's driver names: the driver's
// own path first, then its file name on the library search path (the
// build's libraries). False with the reason in *error.
bool UiLoad(const std::u16string& printer, UiLibrary* out, std::string* error);
void UiUnload(UiLibrary* lib);

// Sends one printer event through the printer's interface library; false
// with the reason in *error when the library cannot be had or the event
// answers FALSE.
bool UiSendPrinterEvent(const std::u16string& printer, int event, std::string* error);

// What the spooler does for a printer added on the driver: the printer
// event INITIALIZE through its interface library, then, when the printer
// has no default devmode yet, the driver's default devmode through
// DrvConvertDevMode (CDM_DRIVER_DEFAULT, asked for its size first), kept as
// the printer's default devmode. A printer that has a default devmode keeps
// it. The library is loaded once for both, as the print system keeps it
// loaded between its calls. False with the reason in *error.
bool UiInstallPrinter(const std::u16string& printer, std::string* error);

}  // namespace zemaui_host

// A printer opened and its interface library loaded, with the entry points
// `zema caps` and `zema devmode` call.
struct UiSession {
  zemaui_host::UiLibrary lib;
  HANDLE printer = nullptr;
  std::u16string printerName;
  // The entry points as libzemaui exports them (ui/ui_entry.h), typed here
  // so that users of this header need not see the library's own headers.
  DWORD (*deviceCapabilities)(HANDLE printer, LPWSTR device, DWORD cap, void* out, DEVMODEW* devmode) = nullptr;
  LONG (*documentProperties)(HWND window, HANDLE printer, LPWSTR device, DEVMODEW* out, DEVMODEW* in,
                             DWORD mode) = nullptr;
  BOOL (*convertDevMode)(LPWSTR printer, DEVMODEW* in, DEVMODEW* out, LONG* needed, DWORD mode) = nullptr;
};

// Opens the printer (the built-in one, set up when missing, for an empty
// name) and loads its interface library. False with the reason on
// standard error, prefixed by command ("zema caps").
bool UiSessionOpen(const std::string& command, const std::string& printer, const std::string& libDir,
                   UiSession* session);
void UiSessionClose(UiSession* session);

// Writes bytes to path through a temporary file renamed over it, so a
// failure leaves an existing file as it was. False with the reason on
// standard error.
bool UiWriteFileReplacing(const std::string& command, const std::string& path, const void* data, size_t size);
