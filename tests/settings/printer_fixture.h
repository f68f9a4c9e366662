// A printer of the stand-in spooler for the engine tests: the built-in
// model's driver name and one printer on it, opened for use.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fixture/model_fixture.h"
#include "win/winspool.h"

inline constexpr const WCHAR* kTestDriver = kFixTestDriver;

// Installs the driver and adds a printer (attributes and default devmode as
// given); returns an open handle, closed by the caller with ClosePrinter.
inline HANDLE AddAndOpenPrinter(const WCHAR* name, DWORD attributes = PRINTER_ATTRIBUTE_LOCAL,
                                const void* devmode = nullptr) {
  bool added = false;
  HANDLE h = FixAddTestPrinter(name, attributes, devmode, &added);
  EXPECT_TRUE(added) << GetLastError();
  EXPECT_NE(h, nullptr) << GetLastError();
  return h;
}
