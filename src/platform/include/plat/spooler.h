// Test and tool controls of the stand-in OS's spooler: jobs are made here,
// since the print path that would queue them is not part of the stand-in.
// Nothing in the deliverables calls these.
#pragma once

#include "win/winspool.h"

// Records a job on the printer of an open handle: document name, the
// submitting user (the calling thread's identity), an optional device mode
// (copied) and a page count. Returns the new job id (ids are unique on the
// machine), or 0 with the last error set.
WINBASEAPI DWORD PlatAddJob(HANDLE printer, const WCHAR* document, const DEVMODEW* devmode, DWORD total_pages);

// The longest printer name the spooler takes, in UTF-16 units. A longer
// name, one whose stored form does not fit a file name, and one holding a
// control character (a line break, say), '/' or '\' are refused by
// AddPrinterW, OpenPrinterW and a renaming SetPrinterW with
// ERROR_INVALID_PRINTER_NAME.
inline constexpr size_t kPlatMaxPrinterNameChars = 220;
