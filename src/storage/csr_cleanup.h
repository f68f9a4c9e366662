// Clean-up of what the driver stored under a client-side-rendering printer
// name (one that begins with "\\CSR|"): such sections of the per-printer
// INI, of its companion ".zsr" files, of the regional-defaults INI and of
// the administrator's install INI, and the job-code registry values kept
// under such names, or under one printer's name.
//
// The INI files are cleaned as double-byte ANSI text byte for byte. A file
// that needs a change is replaced whole: the kept text goes to a temporary
// file beside it, which is then renamed over it, so a crash leaves the old
// file or the new one. A file in UTF-16 never matches and is left alone.
#pragma once

#include "win/registry.h"
#include "win/types.h"

struct PRINTER_INFO_2W;

// The cleanup types of CleanCsrData.
namespace CsrCleanType {
inline constexpr DWORD kMachine = 0;      // machine INI files, regional and admin INI, HKLM keys
inline constexpr DWORD kConnection = 1;   // machine and per-user INI files, HKLM and HKCU keys
inline constexpr DWORD kUpgrade = 2;      // 2, 3 and 4: everything but one printer's values
inline constexpr DWORD kConvert = 3;
inline constexpr DWORD kAll = 4;
inline constexpr DWORD kPrinterJobCodes = 5;  // this printer's job-code values only
}  // namespace CsrCleanType

// Runs the steps of a cleanup type (see CsrCleanType): 0 done, 1 when the
// handle is null or the printer information cannot be had. Fetches the
// printer information when none is given. With marker 1 each cleaned
// per-printer INI gets [COMMON] "CSRIniCorrectDone" = "1", with 0 the key
// is deleted. Does not take the DriverMutex.
DWORD CleanCsrData(HANDLE printer, const PRINTER_INFO_2W* info, int marker, DWORD type);
// Type 4, marker 0, under the DriverMutex.
DWORD CleanCsrDataLocked(HANDLE printer, const PRINTER_INFO_2W* info);
// Type 5, without the mutex.
DWORD CleanPrinterJobCodes(HANDLE printer, const PRINTER_INFO_2W* info);

// 1 on Vista and later when the printer's name begins with "\\CSR|" (any
// case); 0 otherwise or when no printer information can be had.
int CleanIsCsrPrinter(HANDLE printer, const PRINTER_INFO_2W* info);
// 1 on Vista and later when the printer-data value "printerName" of the key
// "DsSpooler" cannot be read (the printer is not published); 0 when it
// reads, before Vista or for a null handle. Keeps the caller's last error.
int CleanIsDsNameMissing(HANDLE printer);

// State of a per-printer INI (which 0: machine, 1: per-user): 2 when it
// exists and [COMMON] "CSRIniCorrectDone" has no value (a cleanup is due);
// 1 when its path cannot be had; 0 otherwise, and for null information.
int CleanGetCsrIniState(HANDLE printer, const PRINTER_INFO_2W* info, int which);
// Cleans the chosen per-printer INI and then its ".zsr" companions (the
// first four characters of the INI's name, anything, ".zsr"); when there
// are companions and all were cleaned, writes or deletes the marker. 0
// done, 1 when the path or folder cannot be had.
int CleanCsrIniFiles(HANDLE printer, const PRINTER_INFO_2W* info, int which, int marker);
// Mode 0: the regional-defaults INI of the machine data folder (needs the
// handle and information); mode 1: the administrator's INI in the system
// folder. 0 done (a missing file has nothing to clean), 1 when the path
// cannot be had.
int CleanCsrInitIni(HANDLE printer, const PRINTER_INFO_2W* info, int mode);

// Drops every section whose header starts "[\\CSR|" (byte for byte) from
// the file and replaces it when one was dropped. 1 when the file was read
// (and, where needed, replaced), 0 otherwise; on 0 the file is unchanged.
int CleanCsrSectionsInFile(const WCHAR* file);
// The byte scan of CleanCsrSectionsInFile: copies what it keeps of in
// (size bytes) to out (room for size bytes) and returns the count kept;
// *changed tells whether a section was dropped. Bytes 0x81-0x9F and
// 0xE0-0xFC lead a two-byte character, whose trail byte is never read past
// the end. The scan stops at the first zero byte; what follows it is kept
// as it is.
size_t CleanCsrStripSections(const BYTE* in, size_t size, BYTE* out, bool* changed);

// The job-code keys under HKEY_CURRENT_USER (eight) and HKEY_LOCAL_MACHINE
// (three): every value whose name begins with "\\CSR|" is deleted. Keys are
// taken in order, stopping at the first that cannot be opened. 0 done.
int CleanCsrUserJobCodes();
int CleanCsrDriverJobCodes();
// One key: deletes the values whose names (in ANSI) begin with "\\CSR|". 1
// when the key was opened and scanned, 0 otherwise.
int CleanCsrRegistryValues(const WCHAR* keyPath, HKEY root);
// The value named after the printer in every key of the list, missing keys
// and values ignored. 1, or 0 for a null name.
int CleanPrinterUserJobCodes(const WCHAR* printerName);
int CleanPrinterDriverJobCodes(const WCHAR* printerName);
// 1 when the value was deleted.
int RegDeleteOneValue(const WCHAR* keyPath, HKEY root, const WCHAR* valueName);

// The job-code key paths ("SOFTWARE\NORVA\JOBCODE\<name>"), for the callers
// and tests that fill them: index 0-7 under HKCU, 0-2 under HKLM; null past
// the end.
const WCHAR* CleanUserJobCodeKey(int index);
const WCHAR* CleanDriverJobCodeKey(int index);
