// Loading a printer's interface library (see ui_library.h).
#include "ui_library.h"

#include <vector>

#include "win/kernel.h"
#include "win/loader.h"
#include "win/winspool.h"

namespace zemaui_host {
namespace {

// The driver's interface file of the printer, as DRIVER_INFO_3 gives it.
bool ConfigFile(const std::u16string& printer, std::u16string* path, std::string* error) {
  HANDLE h = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &h, nullptr)) {
    *error = "the printer cannot be opened (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  DWORD needed = 0;
  GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed ? needed : 1);
  const bool ok = needed && GetPrinterDriverW(h, nullptr, 3, buf.data(), needed, &needed);
  ClosePrinter(h);
  if (!ok) {
    *error = "the printer's driver cannot be read (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  const auto* di = reinterpret_cast<const DRIVER_INFO_3W*>(buf.data());
  if (!di->pConfigFile || !di->pConfigFile[0]) {
    *error = "the printer's driver names no interface library";
    return false;
  }
  *path = di->pConfigFile;
  return true;
}

}  // namespace

bool UiLoad(const std::u16string& printer, UiLibrary* out, std::string* error) {
  std::u16string path;
  if (!ConfigFile(printer, &path, error)) return false;
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) {
    const size_t slash = path.find_last_of(u"\\/");
    const std::u16string file = slash == std::u16string::npos ? path : path.substr(slash + 1);
    module = LoadLibraryW(file.c_str());
  }
  if (!module) {
    *error = "the printer interface library could not be loaded; check that the build's libzemaui.so is there";
    return false;
  }
  out->module = module;
  out->docEvent = reinterpret_cast<zemagdi::DocEventFn>(GetProcAddress(module, "DrvDocumentEvent"));
  out->printerEvent = reinterpret_cast<PrinterEventFn>(GetProcAddress(module, "DrvPrinterEvent"));
  if (!out->docEvent || !out->printerEvent) {
    *error = "the printer interface library lacks its event entries";
    UiUnload(out);
    return false;
  }
  return true;
}

void UiUnload(UiLibrary* lib) {
  if (lib->module) FreeLibrary(lib->module);
  *lib = UiLibrary{};
}

bool UiSendPrinterEvent(const std::u16string& printer, int event, std::string* error) {
  UiLibrary lib;
  if (!UiLoad(printer, &lib, error)) return false;
  std::u16string name = printer;
  const BOOL ok = lib.printerEvent(name.data(), event, 0, 0);
  UiUnload(&lib);
  if (!ok) *error = "the printer interface library refused the printer event " + std::to_string(event);
  return ok != FALSE;
}

}  // namespace zemaui_host
