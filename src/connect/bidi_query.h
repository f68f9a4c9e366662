// The bidirectional device query: loads the device-query library, checks
// that the device is a model this driver serves, runs the query steps in
// their fixed order, and keeps the per-printer state (printer data and the
// BidiIni) that says whether valid results exist and whether the trays the
// device suggested were applied to the document settings.
#pragma once

#include "connect/bidi_api.h"
#include "settings/context.h"

// Query mode flags.
inline constexpr DWORD kBidiModeFull = 1;      // full query with the wait dialog
inline constexpr DWORD kBidiModeVersions = 2;  // version query
inline constexpr DWORD kBidiModeQuiet = 4;     // full query without a dialog

// Request flags of the two queries.
inline constexpr DWORD kBidiRequestVersions = 0x104;
inline constexpr DWORD kBidiRequestFull = 0x2011C;
inline constexpr DWORD kBidiRequestCustomMedia = 0x2000000;

// Model names of the driver INI and of the device: at most 33 characters.
inline constexpr int kBidiModelChars = 33;

// The two switches of the per-printer INI (language section, default 1):
// on only for a path with a drive letter and colon whose key reads 1.
BOOL BidiReadPrinterIniSwitch(DriverContext* ctx, const WCHAR* key);
BOOL BidiReadSupportFlag(DriverContext* ctx);
BOOL BidiReadModelCheckFlag(DriverContext* ctx);
// The driver's model name from the driver INI ("Models", key = driver
// name) into name (kBidiModelChars + 1 characters, always terminated);
// FALSE when absent.
BOOL BidiGetModelName(DriverContext* ctx, WCHAR* name);
// 1 when the custom media table is wanted (and the request asks for it).
BOOL BidiWantsCustomMedia(DriverContext* ctx);
// 1 when a batch-install settings file governs the printer.
int BidiHasBatchInstallFile(DriverContext* ctx);

// The library opened and the printer answering ready.
int BidiProbe(DriverContext* ctx);
// One query (mode flags) from library load to library free; 1 on success.
int BidiRunQuery(DWORD mode, DriverContext* ctx);
BOOL BidiQueryDevice(DriverContext* ctx, HWND window, DWORD mode);
BOOL BidiQueryWithWait(DriverContext* ctx, HWND window);
BOOL BidiQueryVersions(DriverContext* ctx, HWND window);
// At document-sheet creation: take the stored results or have the modules
// run a query.
LONG BidiRestoreState(DriverContext* ctx, HWND window);
LONG BidiUseStoredResults(DriverContext* ctx);
LONG BidiRunModuleQuery(DriverContext* ctx, LONG value);
LONG BidiQueryPending(DriverContext* ctx);

// The once-only application of the device's suggested trays.
BOOL BidiTraysApplied(DriverContext* ctx);
void BidiApplyTrays(DriverContext* ctx);
void BidiMarkTraysApplied(DriverContext* ctx);

// Printer data "BidiFlag" (4 bytes), "BidiFunc" (1 byte), "BidiExFlag" (4 bytes).
DWORD BidiPrnGetFlag(DriverContext* ctx);
BOOL BidiPrnSetFlag(DriverContext* ctx, DWORD value);
BYTE BidiPrnGetFunc(DriverContext* ctx);
BOOL BidiPrnSetFunc(DriverContext* ctx, BYTE value);
DWORD BidiPrnGetExFlag(DriverContext* ctx);
BOOL BidiPrnSetExFlag(DriverContext* ctx, DWORD value);
int BidiPrnExFlagIsSet(DriverContext* ctx);

// The BidiIni ("norvadevinfo.ini" of the machine data folder), one section
// per printer name. A key read with default 7 that answers 7 is absent.
BOOL BidiIniSetFlag(DriverContext* ctx, int value);
int BidiIniLoadFunc(DriverContext* ctx);  // -1 when absent
BOOL BidiIniSetFunc(DriverContext* ctx, BYTE value);
int BidiIniHasExFlag(DriverContext* ctx);
int BidiIniExFlagIsSet(DriverContext* ctx);
BOOL BidiIniSetExFlag(DriverContext* ctx, int value);
// The results from a given BidiIni-form file (the terminal-server import);
// 1 when its section held results.
int BidiIniLoadResultsFrom(DriverContext* ctx, const WCHAR* file);
// Results, then "BidiFlag" "1", "BidiFunc" and "BidiExFlag" "1".
int BidiIniSaveResults(DriverContext* ctx);
// The BidiIni's full path (kPathChars); FALSE when unknown.
BOOL BidiIniPath(DriverContext* ctx, WCHAR* path);
