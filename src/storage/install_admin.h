// Administrator install settings: the file "ZEMA.ini" in the system folder,
// one section per printer name, prepared by an administrator before the
// printer is installed. At installation each key is applied once and
// deleted (valid or not), and markers record what was done. Without such a
// section the driver's own default settings file is applied instead. The
// user code kept in the machine folder's "norvauser.ini" is written here
// too.
//
// Every value is held to its length and character set: one that fails is
// skipped (and still deleted) with nothing else changed.
#pragma once

#include "settings/context.h"
#include "win/types.h"

struct PRINTER_INFO_2W;
struct DRIVER_INFO_3W;

// The administrator's file: <system folder>\ZEMA.ini, into the context's
// slot (or buffer, kPathChars); empty when the system folder is unknown.
WCHAR* PathGetAdminIni(DriverContext* ctx);
int PathGetAdminIniInto(WCHAR* buffer, DWORD size);

// The file exists and its section holds install settings (see the .cpp for
// the rule; "SpoolDirectory" and "SpoolDirectoryAll" alone are none).
BOOL InstHasAdminSettingsIn(const WCHAR* iniPath, const WCHAR* section);
BOOL InstHasAdminSettings(const WCHAR* section);
BOOL InstCtxHasAdminSettings(DriverContext* ctx);
// The same for a printer handle; the printer name must be non-empty.
int InstPrinterHasAdminSettings(HANDLE printer);
// The same test on the driver's INI in the driver folder.
BOOL InstDriverIniHasSettings(const WCHAR* section, HANDLE printer, const DRIVER_INFO_3W* info);

// Applies the administrator's section for the context's printer: the
// default settings file's lists (or, without one, the batch-install
// markers), the user code, the identities, the spool folder. 0 without
// the file or without a settings file to apply.
BOOL InstApplyAdminSettings(DriverContext* ctx);
// Applies the administrator's default settings file (fromType6: the per-user
// refresh on a terminal server). 0 when there was none to apply or it failed.
BOOL InstApplyAdminDefaultZst(DWORD flags, DriverContext* ctx, int fromType6);
// Applies the driver's default settings file named in its INI. 1.
BOOL InstApplyDriverDefaultZst(DWORD flags, DWORD installType, DriverContext* ctx);

// "SetUserCode" of the section; *given (when not null) says whether a code
// was given (valid or not). The key is deleted.
void InstApplyUserCode(const WCHAR* iniPath, const WCHAR* section, int* given, DriverContext* ctx);
// "SetUserID", "SetOwnerID" and the authentication keys; each deleted
// after it is read. 1 when any key was present.
int InstApplyAdminIds(const WCHAR* iniPath, const WCHAR* section, DriverContext* ctx);
// The user code in the machine folder's "norvauser.ini": mode 0 clears and
// writes the current code, 1 writes it (and the most recent code), 2
// clears. 0 when nothing was written in the last step.
BOOL UserCodeWriteInitIni(DWORD reserved, int mode, DriverContext* ctx);

// "SpoolDirectory"/"SpoolDirectoryAll" and "ZEMADirectory"/
// "ZEMADirectoryClient" of an INI section: mode 1 (the driver's INI)
// changes the file only when it can be opened for writing and keeps its
// last-write time; mode 0 (the administrator's file) always writes. Both
// take the DriverMutex.
void InstApplySpoolDirectory(const WCHAR* iniPath, const WCHAR* section, DriverContext* ctx, int mode);
int InstApplyDataFolderSettings(HANDLE printer, const WCHAR* section, const WCHAR* iniPath,
                                const PRINTER_INFO_2W* info, int mode);

// Markers of the install files.
BOOL InstWriteBatchInstallDone(const WCHAR* iniPath, const WCHAR* section, const WCHAR* value);
BOOL InstWriteDrvInstSet(const WCHAR* iniPath, const WCHAR* section, const WCHAR* value);
// 1 when "DrvInstSet" reads non-zero.
int InstReadDrvInstSet(const WCHAR* iniPath, const WCHAR* section);
// 1 when printer data "BatchInstallDone" reads and is non-zero.
int InstIsBatchInstallDone(HANDLE printer);
// 1 when the machine PrinterIni's [printer] "BatchInstZst" has a value.
int InstHasBatchInstZst(DriverContext* ctx);

// What the last administrator apply of this thread recorded: the
// authentication bits (1 mode, 2 secure mode, 4 network key, 8 network key
// empty, 0x10 user name, 0x20 user name empty), whether "SetUserCode" set
// or cleared the code, and the administrator user-code word.
struct InstAdminRecord {
  BYTE auth;
  DWORD userCodeSet;
  DWORD adminUserCode;
};
InstAdminRecord InstGetAdminRecord();
