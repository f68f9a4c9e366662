// The install, set-up and clean-up steps of the events (see events_install.h).
#include "ui/events_install.h"

#include "connect/connect.h"
#include "connect/ts_import.h"
#include "devmode/dm_build.h"
#include "settings/build_constants.h"
#include "storage/first_use.h"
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

BOOL InstallForUpgrade(HANDLE printer, DWORD installType, const PRINTER_INFO_2W* info,
                       const DRIVER_INFO_3W* driverInfo) {
  AttachInstallSteps();
  return ::InstInitializePrinter(printer, nullptr, installType, info, driverInfo);
}

// The per-user steps install with this library's devmode steps and raise
// the calling thread's install flag around the connection's install.
void AttachUpgradeSteps() {
  UpgradeUpperSteps& steps = UpgradeUpperStepTable();
  steps.install = InstallForUpgrade;
  steps.raiseInstallFlag = UiRaiseInstallFlag;
  steps.lowerInstallFlag = UiLowerInstallFlag;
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

BOOL InstInitializePrinterInto(HANDLE printer, BYTE* devmode, DWORD installType, const PRINTER_INFO_2W* info,
                               const DRIVER_INFO_3W* driverInfo) {
  AttachInstallSteps();
  return ::InstInitializePrinter(printer, devmode, installType, info, driverInfo);
}

BOOL InstCopySystemFiles(HANDLE printer) { return ::InstCopySystemFiles(printer); }

BOOL UpgradeWriteInstallRecord(HANDLE printer, DWORD installType, int mode) {
  return ::UpgradeWriteInstallRecord(printer, installType, mode, nullptr, nullptr);
}
BOOL UpgradeCopyUserListFiles(HANDLE printer) { return ::UpgradeCopyUserListFiles(printer, nullptr); }
BOOL UpgradeRunUserSetup(HANDLE printer, int state) {
  AttachUpgradeSteps();
  return ::UpgradeRunUserSetup(printer, static_cast<WORD>(state), nullptr, nullptr);
}
int UpgradeCopyBatchSettings(HANDLE printer) { return ::UpgradeCopyBatchSettings(printer, nullptr, nullptr); }
BOOL UpgradeCheckUserSetup(HANDLE printer, DWORD flags, const PRINTER_INFO_2W* info,
                           const DRIVER_INFO_3W* driverInfo) {
  AttachUpgradeSteps();
  return ::UpgradeCheckUserSetup(printer, flags, info, driverInfo);
}

void TsImportForUser(DriverContext* ctx) {
  if (SysIsFeatureBuilt(7)) TsImportUserDataSets(ctx);
}

// The flag is the thread's own count that the engine reads at context
// creation (ui_entry.h).
void InstallFlagRaise() { UiRaiseInstallFlag(); }
void InstallFlagLower() { UiLowerInstallFlag(); }
BOOL InstallInProgress() { return UiInstallFlag() ? TRUE : FALSE; }

void JcAuthAtStartDoc(HANDLE printer) { ::JcAuthAtStartDoc(printer); }

}  // namespace uievents
