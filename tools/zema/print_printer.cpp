// The printer side of `zema print` (see print_command.h): opening or
// setting up the built-in printer, and its default devmode.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli_text.h"
#include "fixture/model_fixture.h"
#include "print_command.h"
#include "ui_library.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/winspool.h"

HANDLE Open(const std::u16string& name) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, &defaults)) return nullptr;
  return h;
}

namespace {
// The spooler's record of the printer and its driver must be readable
// before a job starts: the driver reports a bad one only as a failed start.
bool CheckPrinter(HANDLE h, std::string* error) {
  std::vector<BYTE> buf;
  if (!zemacli::FetchTwoCall(buf, [&](BYTE* b, DWORD size, DWORD* needed) { return GetPrinterW(h, 2, b, size, needed); }) ||
      !zemacli::FetchTwoCall(buf, [&](BYTE* b, DWORD size, DWORD* needed) {
        return GetPrinterDriverW(h, nullptr, 2, b, size, needed);
      })) {
    *error = zemacli::ErrorText(GetLastError());
    return false;
  }
  // Stored settings that fail their checksum would be read as none, and
  // the job would print on the defaults as if nothing were wrong.
  DWORD needed = 0, count = 0;
  const DWORD data = EnumPrinterDataExW(h, u"PrinterDriverData", nullptr, 0, &needed, &count);
  if (data == ERROR_FILE_CORRUPT) {
    *error = zemacli::ErrorText(data);
    return false;
  }
  return true;
}

// True when the built-in driver's data file is in the driver folder.
bool DriverInstalled() {
  const std::u16string file = std::u16string(kFixDriverDir) + kFixDataFile;
  return GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// True when the machine has at least one printer or connection.
bool MachineHasPrinters() {
  std::vector<BYTE> buf;
  DWORD count = 0;
  return zemacli::FetchTwoCall(buf, [&](BYTE* b, DWORD size, DWORD* needed) {
           return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, b, size, needed, &count);
         }) &&
         count > 0;
}
}  // namespace

void* PrintOpenPrinter(const std::u16string& name, const std::string& libDir, std::string* error) {
  HANDLE h = Open(name);
  // The built-in printer is set up on a machine without printers, as `zema
  // setup` sets it up (the driver's files, then the install through its
  // interface library), and the user is told. On a machine with printers
  // its absence is the user's choice: it is not added back behind their
  // back. Any other printer must exist.
  if (!h && name == kFixModelPrinter && GetLastError() == ERROR_INVALID_PRINTER_NAME) {
    if (MachineHasPrinters()) {
      *error = "no such printer: the built-in printer is not on this machine (it was deleted); `zema setup` "
               "adds it again, --printer NAME prints on another";
      return nullptr;
    }
    // A machine whose driver is installed was set up before: the user is
    // told that its printer comes back.
    const bool before = DriverInstalled();
    if (!FixSetupRoot(libDir, "", error) || !zemaui_host::UiInstallPrinter(name, error)) return nullptr;
    if (before)
      fprintf(stderr, "zema: the machine had no printer: set up the built-in printer \"%s\" again\n",
              zemacli::Utf8(name).c_str());
    h = Open(name);
  }
  if (!h) {
    *error = zemacli::PrinterErrorText(GetLastError(), name);
    return nullptr;
  }
  if (!CheckPrinter(h, error)) {
    ClosePrinter(h);
    return nullptr;
  }
  return h;
}

const char16_t* PrintDefaultPrinter() { return kFixModelPrinter; }

void PrintClosePrinter(void* printer) {
  if (printer) ClosePrinter(static_cast<HANDLE>(printer));
}

std::vector<unsigned char> PrintDefaultDevmode(void* printer) {
  // A job that names no devmode starts from the printer's default devmode
  // as the spooler keeps it (the one the interface library gave when the
  // printer was installed or its defaults were last set), as GDI hands it
  // to the driver; the driver merges it with the printer's stored settings
  // and checks it against the data file itself.
  std::vector<unsigned char> out;
  std::vector<BYTE> buf;
  HANDLE h = static_cast<HANDLE>(printer);
  if (!zemacli::FetchTwoCall(buf, [&](BYTE* b, DWORD size, DWORD* needed) { return GetPrinterW(h, 2, b, size, needed); }) ||
      buf.size() < sizeof(PRINTER_INFO_2W))
    return out;
  PRINTER_INFO_2W info;
  memcpy(&info, buf.data(), sizeof info);
  const BYTE* dm = reinterpret_cast<const BYTE*>(info.pDevMode);
  constexpr size_t kSizeFieldsEnd = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);
  if (dm == nullptr || dm < buf.data() || dm + kSizeFieldsEnd > buf.data() + buf.size()) return out;
  const size_t bytes = size_t{info.pDevMode->dmSize} + info.pDevMode->dmDriverExtra;
  if (bytes > static_cast<size_t>(buf.data() + buf.size() - dm)) return out;
  out.assign(dm, dm + bytes);
  return out;
}
