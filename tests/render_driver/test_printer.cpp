// The test printer of test_printer.h.
#include "test_printer.h"

#include "win/winspool.h"

// Installs a printer driver and a local printer bound to it by driver name, then opens that
// printer; the caller owns the handle and releases it through CloseTestPrinter, which removes
// neither printer nor driver.
HANDLE AddTestPrinter(const WCHAR* name) {
  static const WCHAR kDriver[] = u"TERVOX MODELC ZEMA";
  DRIVER_INFO_3W di{};
  di.cVersion = 3;
  di.pName = const_cast<LPWSTR>(kDriver);
  di.pDriverPath = const_cast<LPWSTR>(u"libzemagr.dll");
  di.pDataFile = const_cast<LPWSTR>(u"ZEMA.ZPD");
  di.pConfigFile = const_cast<LPWSTR>(u"libzemaui.dll");
  AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di));
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = const_cast<LPWSTR>(name);
  pi.pDriverName = const_cast<LPWSTR>(kDriver);
  pi.pPortName = const_cast<LPWSTR>(u"LPT1:");
  pi.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  // A null here does not end the function: OpenPrinterW below alone decides the result, so a name
  // already installed can still be opened.
  if (added) ClosePrinter(added);
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(const_cast<LPWSTR>(name), &h, &defaults)) return nullptr;
  return h;
}

void CloseTestPrinter(HANDLE printer) {
  // The check lets callers pass on the null that AddTestPrinter returns when opening fails.
  if (printer) ClosePrinter(printer);
}
