// The printer interface library of a printer, as the print system loads
// it: by the Windows name its driver gives (DRIVER_INFO_3 pConfigFile),
// through the stand-in loader, with the printer and document events bound.
#pragma once

#include <string>

#include "print_gdi.h"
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

}  // namespace zemaui_host
