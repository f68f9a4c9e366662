// A printer of the stand-in spooler on the built-in model, for tests that
// load the graphics library on it. Kept apart from the graphics headers:
// the spooler's and the graphics engine's headers each declare the point
// and rectangle records.
#pragma once

#include "win/types.h"

// Installs the driver, adds the printer and opens it; null on failure.
HANDLE AddTestPrinter(const WCHAR* name);
void CloseTestPrinter(HANDLE printer);
