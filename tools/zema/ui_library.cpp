// Loading a printer's interface library (see ui_library.h).
#include "ui_library.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli_text.h"
#include "print_command.h"

#include "win/kernel.h"
#include "win/loader.h"
#include "win/winspool.h"

namespace zemaui_host {
namespace {

// The driver's interface file of the printer, as DRIVER_INFO_3 gives it.
bool ConfigFile(const std::u16string& printer, std::u16string* path, std::string* error) {
  HANDLE h = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &h, nullptr)) {
    *error = "the printer cannot be opened (" + zemacli::ErrorCode(GetLastError()) + ")";
    return false;
  }
  DWORD needed = 0;
  // The first call passes no buffer, so it is expected to fail and only leaves the byte count in
  // needed. That count covers the structure and the strings stored behind it.
  GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed);
  // The buffer has at least one byte even when no size came back; the needed test below then skips
  // the second call, so the placeholder is never read as a driver record.
  std::vector<BYTE> buf(needed ? needed : 1);
  const bool ok = needed && GetPrinterDriverW(h, nullptr, 3, buf.data(), needed, &needed);
  ClosePrinter(h);
  if (!ok) {
    *error = "the printer's driver cannot be read (" + zemacli::ErrorCode(GetLastError()) + ")";
    return false;
  }
  // pConfigFile points into buf, which ends with this function, so the caller is handed a copy of
  // the string.
  const auto* di = reinterpret_cast<const DRIVER_INFO_3W*>(buf.data());
  if (!di->pConfigFile || !di->pConfigFile[0]) {
    *error = "the printer's driver names no interface library";
    return false;
  }
  *path = di->pConfigFile;
  return true;
}

}  // namespace

// On true the caller owns the loaded library and must hand it to UiUnload; on false nothing loaded
// here stays loaded.
bool UiLoad(const std::u16string& printer, UiLibrary* out, std::string* error) {
  std::u16string path;
  if (!ConfigFile(printer, &path, error)) return false;
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) {
    // The driver's full path is tried first. If that fails, only the part after the last slash or
    // backslash is tried, which leaves the folder to the loader's own search:
    // "drivers\3\libzemaui.so" becomes "libzemaui.so".
    const size_t slash = path.find_last_of(u"\\/");
    const std::u16string file = slash == std::u16string::npos ? path : path.substr(slash + 1);
    module = LoadLibraryW(file.c_str());
  }
  if (!module) {
    *error = "the printer interface library could not be loaded; check that the build's libzemaui.so is there";
    return false;
  }
  // Set before the entries are looked up, because UiUnload on the failure path below frees
  // whatever module is stored here.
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

// Frees the module and resets the entry pointers with it, since they point into the library's
// code. Without a module only the reset happens, so a second call frees nothing twice.
void UiUnload(UiLibrary* lib) {
  if (lib->module) FreeLibrary(lib->module);
  *lib = UiLibrary{};
}

namespace {

// Sends one printer event through a loaded library; false with the reason
// in *error when the event answers FALSE.
bool SendEvent(const UiLibrary& lib, const std::u16string& printer, int event, std::string* error) {
  // The entry takes a writable string, so it gets a copy and the caller's const name cannot be
  // changed.
  std::u16string name = printer;
  if (lib.printerEvent(name.data(), event, 0, 0)) return true;
  *error = "the printer interface library refused the printer event " + std::to_string(event);
  return false;
}

}  // namespace

bool UiSendPrinterEvent(const std::u16string& printer, int event, std::string* error) {
  UiLibrary lib;
  if (!UiLoad(printer, &lib, error)) return false;
  const bool ok = SendEvent(lib, printer, event, error);
  UiUnload(&lib);
  return ok;
}

namespace {

using ConvertDevModeFn = BOOL (*)(LPWSTR printer, DEVMODEW* in, DEVMODEW* out, LONG* needed, DWORD mode);

// Whether the spooler keeps a default devmode for the printer; false with
// the reason when the printer cannot be read.
bool HasDefaultDevmode(HANDLE h, bool* has, std::string* error) {
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed ? needed : 1);
  if (!needed || !GetPrinterW(h, 2, buf.data(), needed, &needed)) {
    *error = "the printer cannot be read (" + zemacli::ErrorCode(GetLastError()) + ")";
    return false;
  }
  PRINTER_INFO_2W pi;
  // Only the fixed part is copied. Its pointers still lead into buf, so pDevMode is tested for
  // null here and not passed on.
  std::memcpy(&pi, buf.data(), sizeof pi);
  *has = pi.pDevMode != nullptr;
  return true;
}

// The driver's default devmode of the printer through DrvConvertDevMode:
// the size question, then the devmode in a buffer of that size.
bool DriverDefaultDevmode(ConvertDevModeFn convert, const std::u16string& printer, std::vector<BYTE>* out,
                          std::string* error) {
  std::u16string name = printer;
  LONG needed = 0;
  // A proper answer to the size question is a failure with ERROR_INSUFFICIENT_BUFFER and a size
  // from 1 to 65536. Success, another error or a size outside that range ends the attempt before
  // anything is allocated.
  if (convert(name.data(), nullptr, nullptr, &needed, CDM_DRIVER_DEFAULT) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= 0 || needed > 0x10000) {
    *error = "the printer interface library did not give the size of its default devmode";
    return false;
  }
  out->assign(static_cast<size_t>(needed), 0);
  LONG size = needed;
  if (!convert(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(out->data()), &size, CDM_DRIVER_DEFAULT)) {
    *error = "the printer interface library refused its default devmode (" + zemacli::ErrorCode(GetLastError()) +
             ")";
    return false;
  }
  // What it wrote must be a devmode of the size it gave.
  WORD dmSize = 0, dmExtra = 0;
  std::memcpy(&dmSize, out->data() + offsetof(DEVMODEW, dmSize), sizeof dmSize);
  std::memcpy(&dmExtra, out->data() + offsetof(DEVMODEW, dmDriverExtra), sizeof dmExtra);
  // The public part and the driver's extra bytes must fit together in the buffer: 220 + 100 passes
  // in 320 bytes and fails in 300. dmSize must also reach at least up to dmFields.
  if (size_t{dmSize} + dmExtra > out->size() || dmSize < offsetof(DEVMODEW, dmFields)) {
    *error = "the printer interface library's default devmode is not a devmode of the size it gave";
    return false;
  }
  // Drops bytes past the end the devmode declares: with 220 + 100 in a 400-byte buffer, 320
  // remain.
  out->resize(size_t{dmSize} + dmExtra);
  return true;
}

}  // namespace

// Succeeds when the library accepts the initialize event and the printer has a default devmode,
// either one already kept, which is left alone, or the driver's own stored here.
bool UiInstallPrinter(const std::u16string& printer, std::string* error) {
  // One load of the library serves the event and the default devmode, as
  // the print system keeps a driver's library loaded between its calls:
  // the library is not mapped and set up a second time, and what it has
  // read of the printer for the event it still has for the devmode.
  UiLibrary lib;
  if (!UiLoad(printer, &lib, error)) return false;
  if (!SendEvent(lib, printer, kEventInitialize, error)) {
    UiUnload(&lib);
    return false;
  }
  HANDLE h = nullptr;
  // Storing the default devmode changes the printer, which needs more than the access an open
  // without defaults asks for.
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &h, &all)) {
    UiUnload(&lib);
    *error = "the printer cannot be opened (" + zemacli::ErrorCode(GetLastError()) + ")";
    return false;
  }
  bool has = false;
  // Asked after the event, so a default stored while the library handled it counts and is not
  // overwritten.
  bool ok = HasDefaultDevmode(h, &has, error);
  std::vector<BYTE> devmode;
  if (ok && !has) {
    const auto convert = reinterpret_cast<ConvertDevModeFn>(GetProcAddress(lib.module, "DrvConvertDevMode"));
    if (!convert) *error = "the printer interface library lacks DrvConvertDevMode";
    ok = convert && DriverDefaultDevmode(convert, printer, &devmode, error);
  }
  // The devmode bytes are in this function's own vector, so the library can go before they are
  // stored; convert must not be called past this point.
  UiUnload(&lib);
  if (ok && !has) {
    // Level 8 sets the printer's global default. The structure only points at the devmode, so the
    // vector must outlive the SetPrinterW call.
    PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(devmode.data())};
    ok = SetPrinterW(h, 8, reinterpret_cast<LPBYTE>(&info), 0);
    if (!ok) *error = "the printer's default devmode cannot be kept (" + zemacli::ErrorCode(GetLastError()) + ")";
  }
  ClosePrinter(h);
  return ok;
}

}  // namespace zemaui_host

namespace {

// F is deduced from the field passed in, so each entry is cast to the type its field declares. A
// missing entry leaves null there and is reported by name.
template <typename F>
bool Bind(const std::string& command, HMODULE lib, const char* name, F* out) {
  *out = reinterpret_cast<F>(GetProcAddress(lib, name));
  if (!*out) fprintf(stderr, "%s: libzemaui lacks %s\n", command.c_str(), name);
  return *out != nullptr;
}

}  // namespace

// Opens the printer, then its library, then binds the entries; each failure closes what was opened
// before it, so the caller closes the session only after true.
bool UiSessionOpen(const std::string& command, const std::string& printer, const std::string& libDir,
                   UiSession* s) {
  const std::string name = printer.empty() ? zemacli::Utf8(PrintDefaultPrinter()) : printer;
  if (!zemacli::Wide(name, &s->printerName)) {
    fprintf(stderr, "%s: the printer name is not UTF-8 text\n", command.c_str());
    return false;
  }
  std::string error;
  s->printer = static_cast<HANDLE>(PrintOpenPrinter(s->printerName, libDir, &error));
  if (!s->printer) {
    fprintf(stderr, "%s: printer \"%s\": %s\n", command.c_str(), zemacli::Shown(name).c_str(), error.c_str());
    return false;
  }
  if (!zemaui_host::UiLoad(s->printerName, &s->lib, &error)) {
    fprintf(stderr, "%s: printer \"%s\": %s\n", command.c_str(), zemacli::Shown(name).c_str(), error.c_str());
    UiSessionClose(s);
    return false;
  }
  // The chain stops at the first missing entry, so one message is printed.
  if (!Bind(command, s->lib.module, "DrvDeviceCapabilities", &s->deviceCapabilities) ||
      !Bind(command, s->lib.module, "DrvDocumentProperties", &s->documentProperties) ||
      !Bind(command, s->lib.module, "DrvConvertDevMode", &s->convertDevMode)) {
    UiSessionClose(s);
    return false;
  }
  return true;
}

// The entry pointers bound by UiSessionOpen are not cleared, so they must not be called once the
// library is unloaded here.
void UiSessionClose(UiSession* s) {
  zemaui_host::UiUnload(&s->lib);
  PrintClosePrinter(s->printer);
  s->printer = nullptr;
}

// Writes a temporary file beside the target, as "a.bin.zema-tmp" for "a.bin", and renames it over
// the target. The shared folder keeps the rename within one file system, where it replaces the
// target in one step.
bool UiWriteFileReplacing(const std::string& command, const std::string& path, const void* data, size_t size) {
  const std::string temp = path + ".zema-tmp";
  FILE* f = fopen(temp.c_str(), "wb");
  if (!f) {
    fprintf(stderr, "%s: cannot write %s: %s\n", command.c_str(), path.c_str(), strerror(errno));
    return false;
  }
  const bool wrote = fwrite(data, 1, size, f) == size;
  // fflush comes first because fsync only reaches data already handed to the system. Syncing
  // before the rename keeps a crash from leaving the final name on incomplete contents.
  const bool flushed = fflush(f) == 0 && fsync(fileno(f)) == 0;
  const int err = errno;
  const bool closed = fclose(f) == 0;
  // The rename stands last so that it runs only when writing, flushing and closing all succeeded;
  // otherwise the old target stays as it was.
  if (!wrote || !flushed || !closed || rename(temp.c_str(), path.c_str()) != 0) {
    fprintf(stderr, "%s: cannot write %s: %s\n", command.c_str(), path.c_str(), strerror(wrote ? errno : err));
    unlink(temp.c_str());
    return false;
  }
  return true;
}
