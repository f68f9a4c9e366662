// The test printers of test_printer.h.
#include "support/test_printer.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_root.h"
#include "win/files.h"
#include "win/winspool.h"

namespace {

// The built-in model's data file, where the driver information says the
// printer's data file is, so that the graphics library's contexts load it.
bool PutModelDataFile(HANDLE printer) {
  DWORD needed = 0;
  // The first call has no buffer and serves only to learn the size; needed staying 0 means there
  // is nothing to fetch.
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  std::string info(needed, '\0');
  if (!needed || !GetPrinterDriverW(printer, nullptr, 2, reinterpret_cast<LPBYTE>(info.data()), needed, &needed))
    return false;
  // The path points into the info buffer, which therefore has to outlive the CreateFileW call.
  const WCHAR* path = reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pDataFile;
  const std::string text = zematest::ReadText(zematest::SourceDir() + "/data/model/ZEMAMODELA.ZPD");
  HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (text.empty() || f == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  // A short write counts as failure, so no context loads a truncated model.
  const bool ok = WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) && done == text.size();
  CloseHandle(f);
  return ok;
}

}  // namespace

HANDLE AddAndOpenPrinter(const WCHAR* name) { return AddAndOpenPrinter(name, PRINTER_ATTRIBUTE_LOCAL); }

HANDLE AddAndOpenPrinter(const WCHAR* name, DWORD attributes, const void* devmode) {
  bool added = false;
  // The EXPECT checks below mark the test failed without ending it, so the caller can still
  // receive a null handle.
  HANDLE h = FixAddTestPrinter(name, attributes, devmode, &added);
  EXPECT_TRUE(added) << GetLastError();
  EXPECT_NE(h, nullptr) << GetLastError();
  return h;
}

// Unlike AddAndOpenPrinter, failure is reported only through the null result; the caller has to
// check it.
HANDLE AddTestPrinter(const WCHAR* name) {
  HANDLE h = FixAddTestPrinter(name, PRINTER_ATTRIBUTE_LOCAL);
  if (!h) return nullptr;
  if (!PutModelDataFile(h)) {
    // Only the handle is given up here; the printer itself stays in the spooler.
    ClosePrinter(h);
    return nullptr;
  }
  return h;
}

void CloseTestPrinter(HANDLE printer) {
  if (printer) ClosePrinter(printer);
}

HANDLE AddPrinterWithDataFile(const WCHAR* name, const WCHAR* driver, const WCHAR* dataFile,
                              const WCHAR* driverPath, bool administer) {
  DRIVER_INFO_3W di{};
  di.cVersion = 3;
  di.pName = const_cast<LPWSTR>(driver);
  di.pDriverPath = const_cast<LPWSTR>(driverPath ? driverPath : u"libzemagr.dll");
  di.pDataFile = const_cast<LPWSTR>(dataFile);
  di.pConfigFile = const_cast<LPWSTR>(u"libzemaui.dll");
  // The driver must be installed first, because the printer below refers to it by name.
  if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di))) return nullptr;
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = const_cast<LPWSTR>(name);
  pi.pDriverName = const_cast<LPWSTR>(driver);
  pi.pPortName = const_cast<LPWSTR>(u"LPT1:");
  HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  if (!added) return nullptr;
  // This handle is dropped and the printer opened again by name, since OpenPrinterW is where the
  // requested access is stated: administer or plain use.
  ClosePrinter(added);
  const ACCESS_MASK access = administer ? PRINTER_ACCESS_ADMINISTER : PRINTER_ACCESS_USE;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  HANDLE h = nullptr;
  return OpenPrinterW(const_cast<LPWSTR>(name), &h, &defaults) ? h : nullptr;
}
