// libzemaui as the print system meets it: loaded by the printer's
// interface file name (the driver's configuration file), with the entry
// points `zema caps` and `zema devmode` call.
#pragma once

#include <string>

#include "ui/ui_entry.h"

struct UiLibrary {
  HMODULE module = nullptr;
  HANDLE printer = nullptr;
  std::u16string printerName;
  decltype(&DrvDeviceCapabilities) deviceCapabilities = nullptr;
  decltype(&DrvDocumentProperties) documentProperties = nullptr;
  decltype(&DrvConvertDevMode) convertDevMode = nullptr;
};

// Opens the printer (the built-in one, set up when missing, for an empty
// name) and loads its interface library. False with the reason on
// standard error, prefixed by command ("zema caps").
bool UiLibraryOpen(const std::string& command, const std::string& printer, const std::string& libDir,
                   UiLibrary* lib);
void UiLibraryClose(UiLibrary* lib);

// Writes bytes to path through a temporary file renamed over it, so a
// failure leaves an existing file as it was. False with the reason on
// standard error.
bool UiWriteFileReplacing(const std::string& command, const std::string& path, const void* data, size_t size);
