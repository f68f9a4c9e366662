// The spooler questions of the job calls and the PJL header, kept in a file
// of their own because the spooler's and the graphics engine's headers each
// declare the point and rectangle records.
#pragma once

#include <cstddef>

#include "win/types.h"

// The spooler's document name of a job (JOB_INFO_2's pDocument) into out of
// chars characters; FALSE (out empty) when there is none.
BOOL JobSpoolerDocumentName(HANDLE printer, DWORD jobId, WCHAR* out, size_t chars);

// The printer data "HelpFileName", at most chars - 1 characters; FALSE (out
// empty) when it is missing.
BOOL JobPrinterHelpFile(HANDLE printer, WCHAR* out, size_t chars);

// The printer's driver path (DRIVER_INFO_2's pDriverPath); FALSE (out
// empty) when it cannot be had or does not fit.
BOOL JobDriverPath(HANDLE printer, WCHAR* out, size_t chars);

