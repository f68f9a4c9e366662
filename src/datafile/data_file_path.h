// Where a printer's driver data file is: the data-file member of the
// spooler's driver information for the printer.
#pragma once

#include "win/types.h"

// A new zero-filled global-heap copy of DRIVER_INFO_2W.pDataFile of the
// printer (the caller frees it with GlobalFree); null when the spooler has
// no driver information or no data file for it, or memory runs out.
WCHAR* DfGetDataFilePath(HANDLE printer);
