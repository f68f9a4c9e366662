// The lowest layer of stored settings: wrappers around the spooler's
// printer-data calls and the fixed printer-data values that are not items,
// the driver's machine-wide registry keys, the three INI access helpers
// through which every single-key INI read and write goes, the in-memory
// IniImage of the settings-file code, and small file and path helpers
// (copies from the driver folder, extensions, stored folders).
#pragma once

#include <string>

#include "plat/load.h"
#include "settings/context.h"
#include "win/types.h"

struct PRINTER_INFO_2W;
struct DRIVER_INFO_3W;

// ---------------------------------------------------------------------------
// Printer data. Each returns 1 on success, else 0, and changes nothing else.

// GetPrinterDataW into buffer of size bytes; 0 for a null buffer or name or
// a size of 0.
int PrnGetData(HANDLE printer, void* buffer, DWORD size, const WCHAR* name);
// SetPrinterDataW as REG_BINARY / the given type / REG_SZ (byte size as
// given); null data, a null name or a size of 0 are refused.
int PrnSetBinary(HANDLE printer, const void* data, DWORD size, const WCHAR* name);
int PrnSetTyped(HANDLE printer, const void* data, DWORD size, DWORD type, const WCHAR* name);
int PrnSetString(HANDLE printer, const WCHAR* text, DWORD bytes, const WCHAR* name);

// Fixed values: "SPLUserModePrinterDriver" and "DriverIniFileName" (1 only
// when both succeed), then "DriverGRFileName" and "DriverEDFileName".
int PrnWriteDriverFileNames(DriverContext* ctx);
// "DriverGRFileName": file-name part of the driver path, with terminator.
int PrnWriteGrFileName(DriverContext* ctx);
// "DriverEDFileName": [DriversFileName] DriverEDFileName of the driver INI
// (at most 25 characters), written even when empty.
int PrnWriteDriverEDFileName(DriverContext* ctx);
// "HelpFileName": file-name part of the driver's help file.
int PrnWriteHelpFileName(DriverContext* ctx);
// Runs the print-log defaults; with flag also writes "LogFileName" (the
// driver file name with its extension replaced by "log").
int PrnWriteLogFileName(int flag, DriverContext* ctx);
// "DriverName": pDriverName of the printer information.
int PrnWriteDriverName(DriverContext* ctx);
// "ZEMAPrinterName": the printer's current name, so a rename can be seen.
int PrnWriteSavedName(DriverContext* ctx);
// Reads "ZEMAPrinterName" into buffer of bytes bytes (at most 522).
int PrnReadSavedName(HANDLE printer, WCHAR* buffer, DWORD bytes);
// The same into buffer (261 characters) or, when null, the WorkArea's
// printer-name slot.
int PrnReadSavedNameInto(DriverContext* ctx, WCHAR* buffer);
// "HelpFileName" of the context's printer or of a handle into buffer of
// chars characters.
int PrnGetHelpFileName(DriverContext* ctx, WCHAR* buffer, DWORD chars);
int PrnGetHelpFileNameFor(HANDLE printer, WCHAR* buffer, DWORD chars);
// "Permission": REG_DWORD with the caller's data and size.
int PrnSetPermission(HANDLE printer, const void* data, DWORD size);

// File-name parts of the driver path and help file of the printer's driver
// (kPathChars buffer); 0 when the field is missing or holds no '\'.
int PathGetDriverFileName(DriverContext* ctx, WCHAR* buffer);
int PathGetDriverHelpFileName(DriverContext* ctx, WCHAR* buffer);

// ---------------------------------------------------------------------------
// Registry under HKEY_LOCAL_MACHINE. 1 on success, else 0.

extern const WCHAR kRegDriverKey[];        // "SOFTWARE\NORVA\ZemaDrv"
extern const WCHAR kRegCustomSetupKey[];   // "Software\NORVA\ZemaDrvCustomSetup"
extern const WCHAR kRegPrintLogKey[];      // "Software\NORVA\PrintLog"

int RegReadMachineValue(const WCHAR* key, const WCHAR* name, void* buffer, DWORD bytes);
int RegReadMachineValueCtx(const WCHAR* key, const WCHAR* name, void* buffer, DWORD bytes);
int RegWriteMachineValue(const WCHAR* key, const WCHAR* name, const void* data, DWORD bytes,
                         DWORD type);
// Values of the DriverRegKey; the writer always writes REG_SZ.
int RegReadDriverValue(const WCHAR* name, void* buffer, DWORD bytes);
int RegWriteDriverValue(const WCHAR* name, const void* data, DWORD bytes);
// "SaveDeviceSetup": true when its first 16-bit unit is 1.
int RegIsSaveDeviceSetup();
// Companion kind 2 or 8 installed (its DWORD is not 0); other kinds 0.
int RegIsCompanionInstalled(int kind);
// Print-log defaults: the log folder and a maximum size of 64, each only
// when missing.
void RegEnsurePrintLogDefaults();

// ---------------------------------------------------------------------------
// INI access helpers. Section names have '[' and ']' replaced by ','; a
// section name longer than 260 characters is refused (reads give the
// default, writes 0) rather than cut, so it can never name another section.

UINT IniGetInt(const WCHAR* section, const WCHAR* key, INT def, const WCHAR* file);
// Returns the characters copied into buffer (size characters).
DWORD IniGetString(const WCHAR* section, const WCHAR* key, const WCHAR* def, WCHAR* buffer,
                   DWORD size, const WCHAR* file);
// Writes (a null key deletes the section, a null text the key) and flushes;
// the write's result.
BOOL IniWriteString(const WCHAR* section, const WCHAR* key, const WCHAR* text, const WCHAR* file);
// Replaces every '[' and ']' of text in place by ','.
void IniEscapeSection(WCHAR* text);

// While one lives on a thread, that thread's INI reads form one load of
// stored settings: each INI file is read as it stood when the load first
// read it, so the load sees one version of every file and looks at each
// file once, not once per key. What this process writes meanwhile is read
// back at once; what another process writes, by the next load. Scopes
// nest; the outermost one ends the load.
using IniReadScope = PlatLoadScope;

// ---------------------------------------------------------------------------
// IniImage: a whole INI file as 8-bit text in one zero-terminated block, and
// a byte cursor the caller keeps. The block knows its capacity, so appends
// never run past it.

struct IniImage {
  char* text;       // zero-terminated
  DWORD length;     // bytes of text in use
  DWORD capacity;   // bytes available for text (the terminator not counted)
  UINT codePage;    // of text: CP_ACP, or CP_UTF8 for a file that began with a UTF-8 mark
};

// The text of a key or section name as an image of this code page holds it.
std::string IniImageText(const WCHAR* text, UINT codePage);
// The n bytes of the image's text at from as wide characters into out
// (room for n): how many were written, 0 when the bytes cannot be turned.
int IniImageWiden(const IniImage* image, DWORD from, DWORD n, WCHAR* out);
// The name as the image's bytes into out (size bytes, its end included)
// when it is all ASCII and the image's code page keeps ASCII as its own
// bytes, as a conversion would give it; false otherwise (and when it does
// not fit).
bool IniImageAsciiName(const IniImage* image, const WCHAR* name, char* out, size_t size);

// Reads the file (created empty when missing). Null for a relative path, an
// unreadable file, a short read, a failed allocation, or, with onlyLarge, a
// file below 65,536 bytes. A file that begins with the UTF-8 mark (the
// system writes one where a name or value lies outside the code page) is
// read as UTF-8 text, without the mark.
IniImage* IniImageLoad(const WCHAR* path, int onlyLarge);
// An empty image with room for capacity bytes, for writers; null on failure.
IniImage* IniImageCreate(DWORD capacity);
// Frees the image; always 1.
int IniImageFree(IniImage* image);
// Offset just after the header line of section, or -1 when none.
LONG IniImageFindSection(const WCHAR* section, const IniImage* image);
// Finds key from the cursor (with the documented second pass) and copies its
// value (at most size - 1 characters); the value's length in the low 16 bits.
// Not found: cursor 0 and the default.
DWORD IniImageGetString(const WCHAR* key, const WCHAR* def, WCHAR* out, DWORD size,
                        const IniImage* image, DWORD* cursor);
// _wtoi of at most 10 characters of the value, or def when empty or missing.
INT IniImageGetInt(const WCHAR* key, INT def, const IniImage* image, DWORD* cursor);
// Writes "key=value\r\n" at the cursor and moves it; an empty key writes
// nothing. 0, writing nothing, when the line would not fit the capacity.
int IniImageAppend(DWORD* cursor, const WCHAR* key, const WCHAR* value, IniImage* image);

// ---------------------------------------------------------------------------
// Files.

// 1 when the file opens for reading.
int FileExists(const WCHAR* name);
// Clears the attributes to normal, then deletes; 1 once the attributes
// could be set, whatever the delete does.
int FileDelete(const WCHAR* name);
// Deletes every file the pattern finds; 1 when at least one was deleted.
int FileDeleteMatching(const WCHAR* pattern);
// CopyFileW, then the attributes archive alone (read-only cleared); 1 only
// when both succeed.
int FileCopy(const WCHAR* from, const WCHAR* to, BOOL failIfExists);
// Always 1.
int FileClearReadOnly(const WCHAR* name);
// Mode 0: 1 when both last-write times are equal; mode 1: 1 when a is not
// later than b. A file that does not open gives 0.
int FileCompareTimes(const WCHAR* a, const WCHAR* b, int mode);
// Opens the file for reading as FileExists does: 1 when it opens, with
// *time its last-write time and *known whether the time could be had (both
// may be null); 0 when it does not open.
int FileOpenTime(const WCHAR* name, ULONGLONG* time, bool* known);
// FileCompareTimes for a file a already opened by FileOpenTime (aKnown
// false: its time could not be had, which gives 0).
int FileCompareTimeTo(ULONGLONG aTime, bool aKnown, const WCHAR* b, int mode);
// The requested count on success, -1 on failure.
LONG FileRead(HANDLE file, void* buffer, DWORD count);
// 1 when the folder was created or already exists.
int DirCreate(const WCHAR* path);

// Copies from the driver folder (see store_access.cpp for the copy rule:
// type 1 copies only when missing; other types replace when the times
// differ by the given mode).
int FileCopyFromDriverDir(const WCHAR* destination, const WCHAR* sourceName, int type,
                          DriverContext* ctx, int timeMode);
int FileCopyDriverToSystemDir(const WCHAR* name, const WCHAR* sourceName, int type,
                              DriverContext* ctx);
int FileCopyBetweenDirs(const WCHAR* name, const WCHAR* fromDir, const WCHAR* toDir, int type);
int FileSyncAbsolute(const WCHAR* destination, const WCHAR* source, int type);

// ---------------------------------------------------------------------------
// Paths.

// Text after the last '\' (the whole text when there is none).
const WCHAR* PathFindFileName(const WCHAR* path);
// Text after the last '.' of the file-name part, with its length; without a
// '.', the file-name part itself with length 0.
const WCHAR* PathFindExtension(const WCHAR* path, size_t* length);
// The file-name part; baseLength receives the characters before its first '.'.
const WCHAR* PathFindBaseName(const WCHAR* path, size_t* baseLength);
// Base name not empty and an extension of 1 to 3 characters.
int PathHasShortExtension(const WCHAR* path);
// out (kPathChars) = path with the extension replaced; 0 when it would not fit.
int PathReplaceExtension(WCHAR* out, const WCHAR* path, const WCHAR* extension);
int PathWithZsqExtension(WCHAR* out, const WCHAR* path);
int PathWithZsdExtension(WCHAR* out, const WCHAR* path);
// Data folder + '\' + file name of path with the extension "zsr".
int PathClientSettingsFile(WCHAR* out, const WCHAR* path, DWORD size, DriverContext* ctx);
// Expands a leading "%SYSTEMDRIVE%" or "%SYSTEMROOT%" in place; see .cpp.
int PathExpandSystemVars(WCHAR* path, DWORD size, DriverContext* ctx);
// A data folder named by a printer-data value: 1 success, 0 failure, -1 when
// the scratch buffers cannot be had.
int DirFromPrinterData(HANDLE printer, const WCHAR* name, WCHAR* out, DWORD size);
int DirFromPrinterDataWithInfo(HANDLE printer, const WCHAR* name, WCHAR* out, DWORD size,
                               const PRINTER_INFO_2W* info);
