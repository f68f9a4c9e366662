// Printer installation: InstInitializePrinter sets a printer up for an
// install type (data folders, stored defaults, the per-printer INI seeded
// from the driver's INI and default files, administrator settings, model
// registration, companion files, printer data), and the steps it is made
// of: regional defaults in "norvauser.ini", the per-printer INI key table,
// the repair of the free-size and stamp lists, the model registry
// "norvadb.ini", the driver's install programs ("Expand File") and the
// copies of default, listed and system files.
//
// The driver's INI and install INI are outside input: names are checked
// before a file is run, copied or written, and nothing is copied to or
// run from outside the folders the install owns.
#pragma once

#include "settings/context.h"
#include "win/types.h"

struct PRINTER_INFO_2W;
struct DRIVER_INFO_3W;

// What installation needs of the layers above storage (the default devmode
// and its environment flags). The interface library fills the table before
// it installs; an empty entry skips its step.
struct InstUpperSteps {
  // Every item and public field to the driver's full defaults.
  void (*setFullDefaults)(DriverContext* ctx);
  // The 18 environment-flag bytes from the system tests.
  void (*setEnvironmentFlags)(DriverContext* ctx);
};
InstUpperSteps& InstUpperStepTable();

// Install types.
inline constexpr DWORD kInstallConvert = 0;     // printer installed for devmode conversion
inline constexpr DWORD kInstallEvent = 1;       // printer event
inline constexpr DWORD kInstallClient = 2;      // set-up for a user or client
inline constexpr DWORD kInstallFull = 3;        // full defaults, mutex-free context
inline constexpr DWORD kInstallFullNoLock = 4;  // full defaults
inline constexpr DWORD kInstallAllItems = 5;    // as 0, loading every stored item
inline constexpr DWORD kInstallRefresh = 6;     // per-user refresh
inline constexpr DWORD kInstallClientKeepTs = 7;  // as 2, keeping the terminal server's information

// Sets the printer up (see the .cpp for the steps per type). devmode, when
// given for types 0, 3 and 4, receives the context's devmode (1,236
// bytes). FALSE only when no context can be made.
BOOL InstInitializePrinter(HANDLE printer, BYTE* devmode, DWORD installType, const PRINTER_INFO_2W* info,
                           const DRIVER_INFO_3W* driverInfo);

// Regional defaults of the printer name's section of "norvauser.ini".
void InstLoadRegionalDefaults(const WCHAR* printerName, DriverContext* ctx);
BOOL InstWriteRegionalDefaults(const WCHAR* printerName, DriverContext* ctx);
// The user's country: 1, 2 or 5 (the first digit of LOCALE_ICOUNTRY when
// it is one of those), else 0.
WORD InstGetUserCountry(DriverContext* ctx);

// The values an install derives or takes from the seed.
struct InstRegionalDefaults {
  BYTE userCode;
  BYTE userCodeFix;
  WCHAR userCodeString[9];
  WORD dispLang;
  WORD defPaper;
  WORD defUnit;
  WORD country;
};
// Fills r from the seed of printerName when one waits ("ZemaInstDone" 0)
// and marks it taken; FALSE when there is none.
BOOL InstReadSeededRegionalDefaults(const WCHAR* printerName, DriverContext* ctx, InstRegionalDefaults* r);
// The user's country into r with its regional unit and paper (1, 2 or 5:
// inch and Letter; else millimetre and A4), and into item 172.
void InstApplyUserCountry(DriverContext* ctx, InstRegionalDefaults* r);
// Fills r from the user's locale and the driver's help-file language. 1.
int InstDeriveRegionalDefaults(DWORD reserved, DriverContext* ctx, InstRegionalDefaults* r);

// The [printer] keys of the per-printer INI from the driver's INI: mode 0
// all, 2 refresh, 1 "DefaultZst" := value, 3 "DefaultZst" and
// "BatchInstZst" := value (null deletes), 4 "BatchInstZst" := value.
BOOL InstRefreshPrinterIniKeys(DriverContext* ctx, int mode, const WCHAR* value);
// The per-user work folders in the per-user INI.
BOOL InstWriteUserWorkPaths(HANDLE printer);
// Rebuilds a broken free-size or stamp list from the driver's defaults.
BOOL InstRepairUserLists(DriverContext* ctx);

// Model registration in "norvadb.ini" of the Windows folder.
BOOL InstRegisterModel(DriverContext* ctx);
BOOL InstSyncModelRegistry(DriverContext* ctx);
// The model name of the driver ("Models" section of the driver's INI), into
// out (34 characters); null when there is none.
const WCHAR* InstGetModelName(DriverContext* ctx, WCHAR* out);

// Runs the driver's install programs, one after another, each waited for.
void InstRunExpandFiles(DriverContext* ctx);

// Default files into their places; 1.
BOOL InstCopyDefaultFiles(DriverContext* ctx, DWORD flags);
// The driver's companion files into the system folder (run as the
// spooler). FALSE without the driver information or the system folder.
BOOL InstCopySystemFiles(HANDLE printer);
// "Installfiles%u" of an INI section: each listed file from the driver
// folder to its destination when missing or older there.
BOOL InstCopyListedFiles(const WCHAR* iniPath, const WCHAR* section, DriverContext* ctx);
// A relative path (not "X:...") gets the driver folder in front, in place
// (path of kPathChars characters).
void PathResolveInDriverDir(WCHAR* path, DriverContext* ctx, const DRIVER_INFO_3W* info);
