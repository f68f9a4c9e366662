// The printer's names, the driver name and the language section of a
// context: the name the spooler reports (normalised for connections to
// directory-published printers), the raw name, the server-side name of a
// client-side-rendering connection, the driver name and the two-letter
// language code under which language-keyed INI entries are stored. The
// name slots of the WorkArea are filled once and then kept.
#pragma once

#include "settings/context.h"
#include "win/types.h"

struct PRINTER_INFO_2W;

// The printer-name slot, filled on first use.
WCHAR* PrnGetName(DriverContext* ctx);
WCHAR* PrnGetNameWithInfo(DriverContext* ctx, const PRINTER_INFO_2W* info);
WCHAR* PrnGetNameFromCachedInfo(DriverContext* ctx);
// pPrinterName into buffer only when shorter than size, then normalised.
WCHAR* PrnGetNameFor(HANDLE printer, WCHAR* buffer, DWORD size);
WCHAR* PrnCopyNameFromInfo(HANDLE printer, WCHAR* buffer, DWORD size, const PRINTER_INFO_2W* info);
// "\\server\printer" of a directory-published connection, in place.
void PrnNormalizeConnectionName(HANDLE printer, WCHAR* name, DWORD size);
// The raw-name slot (the name as reported, never normalised).
WCHAR* PrnGetRawName(DriverContext* ctx);
// Server-side name of a "\\CSR|" connection; the raw name otherwise.
WCHAR* PrnGetServerSideName(DriverContext* ctx);
WCHAR* PrnGetServerSideNameFromInfo(HANDLE printer, WCHAR* buffer, DWORD size,
                                    const PRINTER_INFO_2W* info);
WCHAR* PrnResolveCsrName(HANDLE printer, WCHAR* buffer, DWORD size, const PRINTER_INFO_2W* info);
// The driver-name slot; the build's fallback name when the printer has none.
WCHAR* PrnGetDriverName(DriverContext* ctx);
// The driver name into buffer of kPathChars; a name that does not fit is
// refused and the build's fallback name stands in.
WCHAR* PrnGetDriverNameFor(HANDLE printer, WCHAR* buffer);

// Language slot: from the display language item.
WCHAR* IniGetLanguageSection(DriverContext* ctx);
WCHAR* IniGetSectionForLanguage(DriverContext* ctx);
// At context creation: from the driver's help file (type 1) or the printer
// data help-file name.
void IniInitLanguageSection(DriverContext* ctx);
const WCHAR* IniGetLanguageCode(DriverContext* ctx);
