// The installation, per-user set-up and clean-up steps the printer and
// document events call. Printer installation and the administrator's
// install settings are the storage layer's (storage/install_printer.h,
// storage/install_admin.h); the steps here hand them what only this
// library has (the default devmode) and keep the install flag of the
// calling thread.
#pragma once

#include "settings/context.h"
// The client-side-rendering clean-up the events run (CleanCsrData).
#include "storage/csr_cleanup.h"
#include "win/winspool.h"

namespace uievents {

// 1 when the printer data "BatchInstallDone" reads and is non-zero.
int InstIsBatchInstallDone(HANDLE printer);
// [section] "BatchInstallDone" := value in the INI file.
BOOL InstWriteBatchInstallDone(const WCHAR* iniPath, const WCHAR* section, const WCHAR* value);
// 1 when an administrator prepared settings for the printer in the
// system folder's "ZEMA.ini".
int InstPrinterHasAdminSettings(HANDLE printer);
// Sets a printer up for an install type (1: printer event, 2: connection;
// see storage/install_printer.h), with this library's default-devmode
// steps. FALSE only when no context can be made.
BOOL InstInitializePrinter(HANDLE printer, DWORD installType, const PRINTER_INFO_2W* info,
                           const DRIVER_INFO_3W* driverInfo);
// The same, handing the installed printer's devmode (kDmTotalSize bytes)
// to devmode for the install types that give one (0, 3, 4, 5).
BOOL InstInitializePrinterInto(HANDLE printer, BYTE* devmode, DWORD installType, const PRINTER_INFO_2W* info,
                               const DRIVER_INFO_3W* driverInfo);
// Copies the driver's companion files and the programming-interface
// library from the driver folder into the system folder when missing or
// older there. FALSE when the driver folder or the system folder cannot be
// had.
BOOL InstCopySystemFiles(HANDLE printer);

// The per-user first-use and upgrade steps (storage/first_use.h), with
// this library's install steps and the calling thread's install flag.
BOOL UpgradeWriteInstallRecord(HANDLE printer, DWORD installType, int mode);
BOOL UpgradeCopyUserListFiles(HANDLE printer);
BOOL UpgradeRunUserSetup(HANDLE printer, int state);
// 0 success or nothing to do, 1 failure.
int UpgradeCopyBatchSettings(HANDLE printer);
// The per-user first-use check of the entry points: 1 when the caller may
// go on.
BOOL UpgradeCheckUserSetup(HANDLE printer, DWORD flags, const PRINTER_INFO_2W* info,
                           const DRIVER_INFO_3W* driverInfo);

// The terminal-server client's lists and files taken into the user's data
// (connect/ts_import.h), when this build imports from terminal-server
// clients; the import keeps its own state, so it runs once per printer.
void TsImportForUser(DriverContext* ctx);

// Printer installation in progress on the calling thread: a count, so that
// nested raises never lower it under each other, and contexts other
// threads make meanwhile are not taken for install contexts.
void InstallFlagRaise();
void InstallFlagLower();
BOOL InstallInProgress();

// Job-control authentication at the start of a document: when the
// job-control library takes authentication over, it is asked for the
// job's credentials in its own mode (connect/connect.h).
void JcAuthAtStartDoc(HANDLE printer);

}  // namespace uievents
