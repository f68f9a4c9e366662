// Where stored settings live: the driver's data folders (machine, per user,
// client connection, LocalAppDataLow, system drive), their creation and
// securing, and the full paths of the per-printer INI and of the INI files,
// resource libraries and help file in the driver folder. Builders never
// truncate: a path that would not fit its buffer comes back empty.
#pragma once

#include "settings/context.h"
#include "win/types.h"

struct PRINTER_INFO_2W;
struct DRIVER_INFO_3W;

// The data folder name appended to profile and stored folders.
extern const WCHAR kDataFolderName[];  // "_zema"

// ---------------------------------------------------------------------------
// Data folders: each writes into buffer (size characters) and returns the
// length written, 0 on failure.

// Machine data folder: a connection's "_ZEMADirectoryClient", else the
// DriverRegKey's "_ZEMADirectory", else <system drive>\_zema.
DWORD DirGetMachineData(DriverContext* ctx, WCHAR* buffer, DWORD size);
DWORD DirGetMachineDataFromInfo(DriverContext* ctx, const PRINTER_INFO_2W* info, WCHAR* buffer,
                                DWORD size);
DWORD DirGetMachineDataFor(HANDLE printer, WCHAR* buffer, DWORD size);
DWORD DirGetMachineDataForInfo(HANDLE printer, const PRINTER_INFO_2W* info, WCHAR* buffer,
                               DWORD size);
// The machine data folder on Windows 2000 and later, else the system folder.
DWORD DirGetMachineDataOrSystem(DriverContext* ctx, WCHAR* buffer, DWORD size);
DWORD DirGetMachineDataOrSystemFromInfo(DriverContext* ctx, const PRINTER_INFO_2W* info,
                                        WCHAR* buffer, DWORD size);
DWORD DirGetMachineDataOrSystemFor(HANDLE printer, WCHAR* buffer, DWORD size);
DWORD DirGetMachineDataOrSystemForInfo(HANDLE printer, const PRINTER_INFO_2W* info,
                                       WCHAR* buffer, DWORD size);
// Per-user data folder: <profile>\_zema (the machine folder stands in for a
// profile that cannot be had). The context forms return the folder of an
// absolute per-printer INI path already in the slot.
DWORD DirGetUserData(DriverContext* ctx, WCHAR* buffer, DWORD size);
DWORD DirGetUserDataFromInfo(DriverContext* ctx, const PRINTER_INFO_2W* info, WCHAR* buffer,
                             DWORD size);
DWORD DirGetUserDataFor(HANDLE printer, WCHAR* buffer, DWORD size);
DWORD DirGetUserDataForInfo(HANDLE printer, const PRINTER_INFO_2W* info, WCHAR* buffer,
                            DWORD size);
// Profile folder of the thread's (or process's) token; with the fallback
// the machine data folder stands in. 1 on success or after the fallback.
int DirGetProfile(WCHAR* buffer, DWORD size, HANDLE printer);
int DirGetProfileWithInfo(WCHAR* buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* info,
                          int wantFallback);
// FOLDERID_LocalAppDataLow; 1 when found and shorter than size.
int DirGetLocalAppDataLow(WCHAR* buffer, DWORD size);
// <system drive>\_zema whatever the registry says.
DWORD DirGetSystemDriveData(WCHAR* buffer, DWORD size);
// Empties and removes the system-drive folder; 0 when it cannot be listed.
int DirRemoveSystemDriveData(HANDLE printer);
// Creates the machine folder hidden, owned by Administrators, Everyone full
// access; 1 when the folder exists afterwards.
int DirCreateMachineData(DriverContext* ctx);
int DirCreateMachineDataFor(HANDLE printer);
// Applies the owner and DACL to the machine folder and each file in it.
void DirSecureMachineData(DriverContext* ctx);

// Security descriptors of the machine folder (absolute form).
void* DirNewEveryoneSecurityDesc();
void DirFreeEveryoneSecurityDesc(void* descriptor);
void* DirNewAdminOwnerSecurityDesc();
void DirFreeAdminOwnerSecurityDesc(void* descriptor);
// Apply to path and, unless flags bit 0, to the files directly in it; 1 when
// the descriptor could be built.
int DirApplyEveryoneDacl(const WCHAR* path, int flags);
int DirApplyAdminOwner(const WCHAR* path, int flags);
// Deletes every entry (subfolders depth-first); 1 when the folder was listed.
int DirDeleteContents(const WCHAR* folder);

// ---------------------------------------------------------------------------
// Folder + name builders: return buffer, empty when the folder cannot be
// found or the result would not fit in size characters.

WCHAR* PathInMachineDataDir(WCHAR* buffer, DWORD size, const WCHAR* name, DriverContext* ctx);
WCHAR* PathInMachineDataDirFromInfo(WCHAR* buffer, DWORD size, const WCHAR* name,
                                    DriverContext* ctx, const PRINTER_INFO_2W* info);
WCHAR* PathInUserDataDir(WCHAR* buffer, DWORD size, const WCHAR* name, HANDLE printer);
WCHAR* PathInWindowsDir(WCHAR* buffer, DWORD size, const WCHAR* name);
WCHAR* PathInSystemDir(WCHAR* buffer, DWORD size, const WCHAR* name);
// Resolves leading "..\" prefixes of name against the system folder; empty
// without a prefix or when it does not fit.
WCHAR* PathAboveSystemDir(WCHAR* buffer, DWORD size, const WCHAR* name);
// Driver folder + name; buffer untouched when the driver information cannot
// be had (or the result would not fit kPathChars).
WCHAR* PathInDriverDir(WCHAR* buffer, int nonzero, const WCHAR* name, HANDLE printer);
WCHAR* PathInDriverDirFromInfo(WCHAR* buffer, int nonzero, const WCHAR* name, HANDLE printer,
                               const DRIVER_INFO_3W* info);
int DirGetSystemWindows(WCHAR* buffer, DWORD size);
UINT DirGetSystem(WCHAR* buffer, DWORD size);

// ---------------------------------------------------------------------------
// Per-printer and driver paths (context slots, rewritten at every call).

WCHAR* PathGetPrinterIni(DriverContext* ctx);
WCHAR* PathGetPrinterIniFromInfo(DriverContext* ctx, const PRINTER_INFO_2W* printerInfo,
                                 const DRIVER_INFO_3W* driverInfo);
int PathGetPrinterIniFor(WCHAR* buffer, int ignored, int perUser, HANDLE printer);
int PathGetPrinterIniForInfo(WCHAR* buffer, int ignored, int perUser, HANDLE printer,
                             const PRINTER_INFO_2W* info);
WCHAR* PathGetDriverDir(DriverContext* ctx);
WCHAR* PathGetDriverDirWithInfo(DriverContext* ctx, const DRIVER_INFO_3W* info);
WCHAR* PathGetDriverDirFor(HANDLE printer, WCHAR* buffer);
WCHAR* PathGetDriverDirFromInfo(HANDLE printer, WCHAR* buffer, const DRIVER_INFO_3W* info);
WCHAR* PathGetDriverIni(DriverContext* ctx);
WCHAR* PathGetDriverIniFromInfo(DriverContext* ctx, const DRIVER_INFO_3W* info);
WCHAR* PathGetDriverIniFor(HANDLE printer, WCHAR* buffer);
WCHAR* PathGetInstallIni(DriverContext* ctx);
// Resource library with the display language's code in the placeholder,
// the common library, the help file: built in the driver-folder slot.
WCHAR* PathGetResourceDll(DriverContext* ctx);
WCHAR* PathGetCommonResourceDll(DriverContext* ctx);
WCHAR* PathGetHelpFile(DriverContext* ctx);
int PathIsJapaneseResource(DriverContext* ctx);

// "BatchInstallDone".
const WCHAR* IniKeyBatchInstallDone();
// Writes an INI value and puts the file's last-write time back (mode 1:
// only when the file could be opened).
BOOL IniWriteKeepTime(const WCHAR* section, const WCHAR* key, const WCHAR* value,
                      const WCHAR* file, int mode);
