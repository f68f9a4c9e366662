// Printers of the stand-in spooler on the engine tests' driver, for every
// suite that needs one. Kept apart from the graphics headers: the spooler's
// and the graphics engine's headers each declare the point and rectangle
// records, so this header includes neither.
#pragma once

#include "fixture/model_fixture.h"
#include "win/types.h"

// The driver the test printers use.
inline constexpr const WCHAR* kTestDriver = kFixTestDriver;

// Installs the driver and adds a printer (a local one, or with the given
// attributes and default devmode); returns an open handle, closed by the
// caller with ClosePrinter. A printer the spooler does not take fails the
// test.
HANDLE AddAndOpenPrinter(const WCHAR* name);
HANDLE AddAndOpenPrinter(const WCHAR* name, DWORD attributes, const void* devmode = nullptr);

// A local printer whose data file is the built-in model's (written where the
// driver information says the data file is), so that the contexts the
// libraries make on it load the model; null on failure.
HANDLE AddTestPrinter(const WCHAR* name);
void CloseTestPrinter(HANDLE printer);

// Installs DRIVER (version 3, the graphics and interface libraries, its data
// file named DATAFILE in the driver folder) and adds the local printer NAME
// on it; returns an open handle, closed by the caller with ClosePrinter, or
// null when the spooler refuses a step (GetLastError says why). The data
// file itself is the caller's to write. DRIVERPATH, when given, is the
// graphics library's path (a full path puts the driver in another folder);
// with ADMINISTER the handle may change the printer.
HANDLE AddPrinterWithDataFile(const WCHAR* name, const WCHAR* driver, const WCHAR* dataFile,
                              const WCHAR* driverPath = nullptr, bool administer = false);
