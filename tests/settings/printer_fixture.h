// A printer of the stand-in spooler for the engine tests: the built-in
// model's driver name and one printer on it, opened for use.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "win/winspool.h"

inline const WCHAR kTestDriver[] = u"TERVOX MODELC ZEMA";

// Installs the driver and adds a printer (attributes and default devmode as
// given); returns an open handle, closed by the caller with ClosePrinter.
inline HANDLE AddAndOpenPrinter(const WCHAR* name, DWORD attributes = PRINTER_ATTRIBUTE_LOCAL,
                                const void* devmode = nullptr) {
  DRIVER_INFO_3W di{};
  di.cVersion = 3;
  di.pName = const_cast<LPWSTR>(kTestDriver);
  di.pDriverPath = const_cast<LPWSTR>(u"libzemagr.dll");
  di.pDataFile = const_cast<LPWSTR>(u"ZEMA.ZPD");
  di.pConfigFile = const_cast<LPWSTR>(u"libzemaui.dll");
  AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di));
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = const_cast<LPWSTR>(name);
  pi.pDriverName = const_cast<LPWSTR>(kTestDriver);
  pi.pPortName = const_cast<LPWSTR>(u"LPT1:");
  pi.Attributes = attributes;
  pi.pDevMode = static_cast<DEVMODEW*>(const_cast<void*>(devmode));
  HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  EXPECT_NE(added, nullptr) << GetLastError();
  if (added) ClosePrinter(added);
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name), &h, &defaults)) << GetLastError();
  return h;
}
