// The install, set-up and clean-up steps of the events (see events_install.h).
#include "ui/events_install.h"

#include "devmode/dm_build.h"
#include "storage/install_admin.h"
#include "storage/install_printer.h"
#include "ui/ui_entry.h"

namespace uievents {
namespace {

// What installation needs of the default devmode, handed to the storage
// layer before each install.
void AttachInstallSteps() {
  InstUpperSteps& steps = InstUpperStepTable();
  steps.setFullDefaults = DmSetFullDefaults;
  steps.setEnvironmentFlags = DmSetEnvironmentFlags;
}

}  // namespace

int InstIsBatchInstallDone(HANDLE printer) { return ::InstIsBatchInstallDone(printer); }

BOOL InstWriteBatchInstallDone(const WCHAR* iniPath, const WCHAR* section, const WCHAR* value) {
  return ::InstWriteBatchInstallDone(iniPath, section, value);
}

int InstPrinterHasAdminSettings(HANDLE printer) { return ::InstPrinterHasAdminSettings(printer); }

BOOL InstInitializePrinter(HANDLE printer, DWORD installType, const PRINTER_INFO_2W* info,
                           const DRIVER_INFO_3W* driverInfo) {
  AttachInstallSteps();
  return ::InstInitializePrinter(printer, nullptr, installType, info, driverInfo);
}

BOOL InstCopySystemFiles(HANDLE printer) { return ::InstCopySystemFiles(printer); }

BOOL UpgradeWriteInstallRecord(HANDLE, DWORD, int) { return TRUE; }
BOOL UpgradeCopyUserListFiles(HANDLE) { return TRUE; }
BOOL UpgradeRunUserSetup(HANDLE, int) { return TRUE; }
int UpgradeCopyBatchSettings(HANDLE) { return 0; }
BOOL UpgradeCheckUserSetup(HANDLE, DWORD, const PRINTER_INFO_2W*, const DRIVER_INFO_3W*) { return TRUE; }

// The flag is the thread's own count that the engine reads at context
// creation (ui_entry.h).
void InstallFlagRaise() { UiRaiseInstallFlag(); }
void InstallFlagLower() { UiLowerInstallFlag(); }
BOOL InstallInProgress() { return UiInstallFlag() ? TRUE : FALSE; }

void JcAuthAtStartDoc(HANDLE) {}

}  // namespace uievents
