// Per-user first use and upgrade: the check the entry points run before
// they work on a printer, the install record that dates the machine and
// per-user data, the per-user set-up and its list-file copies, the
// one-time correction of per-user lists on terminal servers and the copy
// of batch-install settings to a user.
//
// Missing PRINTER_INFO_2 / DRIVER_INFO_3 blocks are fetched and freed here;
// blocks the caller gave are never freed.
#pragma once

#include "settings/context.h"
#include "win/types.h"

struct PRINTER_INFO_2W;
struct DRIVER_INFO_3W;

// UserInstallState.
inline constexpr WORD kUserCurrent = 0;
inline constexpr WORD kUserFirstUse = 1;
inline constexpr WORD kUserUpgrade = 2;
inline constexpr WORD kUserAdminUpgrade = 3;

// Install record modes.
inline constexpr int kRecordMachine = 0;
inline constexpr int kRecordUser = 1;
inline constexpr int kRecordMachineFirst = 2;

// Writes "DrvInstTime", "DrvInstType", "DrvInstVersion" (and for mode 2
// "DrvFirstInstTime") into [printer] of the machine (0, 2) or per-user (1)
// PrinterIni, under the DriverMutex. Does nothing and answers 1 when the
// machine is not a terminal server.
BOOL UpgradeWriteInstallRecord(HANDLE printer, DWORD installType, int mode, const PRINTER_INFO_2W* info,
                               const DRIVER_INFO_3W* driverInfo);
// The user's state against the machine install: 1 without a per-user file
// or record or with a record older than the machine's first install; 0 when
// the machine record is missing or not later than the user's; else 3 when
// printer data "AdminChange" is non-zero, 2 otherwise. FALSE when no path.
BOOL UpgradeGetUserInstallState(HANDLE printer, WORD* state, const PRINTER_INFO_2W* info);
// The state from the three timestamps and "AdminChange" (the rule above).
WORD UpgradeStateFromRecords(const WCHAR* userTime, const WCHAR* firstTime, const WCHAR* machineTime,
                             DWORD adminChange);
// The set-up step for a state: states 1, 3 and 4 reinstall (2); state 2
// compares the per-user settings version with the machine's (both read from
// the language section as text; null for a missing key gives -1: nothing to
// do; an empty value is version 0).
int UpgradeUserSetupStep(WORD state, const WCHAR* userVersion, const WCHAR* machineVersion);
// Per-user set-up for a state (see first_use.cpp); FALSE when a step failed.
BOOL UpgradeRunUserSetup(HANDLE printer, WORD state, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driverInfo);
// Creates the per-user data folder and copies the machine's preset (".zsd")
// and quality-set (".zsq") files into it when missing or of another time.
BOOL UpgradeCopyUserListFiles(HANDLE printer, const PRINTER_INFO_2W* info = nullptr);
// Copies "DefaultZst" and "BatchInstZst" to the user, applies the batch
// file's settings, free sizes and stamps to the user's stored settings and
// copies the lists of batch-installed presets and quality sets, re-based to
// the per-user folder. 0 success or nothing to do, 1
// failure.
int UpgradeCopyBatchSettings(HANDLE printer, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driverInfo);
// 1 failure, 3 no per-user file or no lists, 0 corrected already, 2 to do.
int UpgradeGetTsIniState(HANDLE printer, const PRINTER_INFO_2W* info);
// Re-bases per-user list entries that point into the machine data folder to
// the per-user folder (copying the listed file's sections). 0 done, 1
// failure, 3 incomplete lists (no marker written).
int UpgradeCorrectTsIni(HANDLE printer, const PRINTER_INFO_2W* info);
// Brings a connection's client data up to the build's settings and driver
// version (reinstall, list refresh or default files, by the stored
// "ZstVersion"), under the DriverMutex. INI path and section default to the
// machine PrinterIni and the printer's section. FALSE when a path, the
// install or the context failed.
BOOL UpgradeRefreshClientIni(HANDLE printer, const WCHAR* iniPath, const WCHAR* section, const PRINTER_INFO_2W* info,
                             const DRIVER_INFO_3W* driverInfo);
// For a connection with a client data folder configured: the refresh above.
// 1 otherwise.
BOOL UpgradeCheckConnection(HANDLE printer, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driverInfo);
// The check of the entry points: client-side-rendering clean-up, the
// connection path (flags bit 0), then on a terminal server the per-user
// corrections, state and set-up. 1 when the caller may go on.
BOOL UpgradeCheckUserSetup(HANDLE printer, DWORD flags, const PRINTER_INFO_2W* info,
                           const DRIVER_INFO_3W* driverInfo);

// What the per-user steps need of the layers above (the install with the
// interface library's devmode steps, the thread's install flag). An empty
// entry falls back to the storage layer's own install / no flag.
struct UpgradeUpperSteps {
  BOOL (*install)(HANDLE printer, DWORD installType, const PRINTER_INFO_2W* info,
                  const DRIVER_INFO_3W* driverInfo);
  void (*raiseInstallFlag)();
  void (*lowerInstallFlag)();
};
UpgradeUpperSteps& UpgradeUpperStepTable();
