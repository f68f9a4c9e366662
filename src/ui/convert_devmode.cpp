// Devmode conversion (DrvConvertDevMode) and driver upgrade
// (DrvUpgradePrinter). Both name the printer instead of handing a handle,
// so they open it themselves, and both do install work for it: the
// driver's default devmode installs a printer that was never installed
// (from the administrator's settings when there are some, with the
// terminal-server client's devmode when there is one); a conversion brings
// the printer's stored data up to this driver's version, installs it
// afresh when its data cannot be converted, and writes the install record.
#include <cstring>
#include <vector>

#include "connect/connect.h"
#include "connect/ts_import.h"
#include "devmode/dm_build.h"
#include "devmode/dm_merge.h"
#include "rules/image_query_ctx.h"
#include "settings/context_steps.h"
#include "settings/dm_convert.h"
#include "settings/build_constants.h"
#include "settings/context_services.h"
#include "settings/item_ids.h"
#include "settings/item_predicates.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "settings/sys_memory.h"
#include "settings/sys_mutex.h"
#include "settings/sys_printer.h"
#include "settings/sys_version.h"
#include "storage/csr_cleanup.h"
#include "storage/data_dirs.h"
#include "storage/default_files.h"
#include "storage/driver_defaults.h"
#include "storage/first_use.h"
#include "storage/install_admin.h"
#include "storage/install_printer.h"
#include "storage/item_storage.h"
#include "storage/store_access.h"
#include "storage/stored_tables.h"
#include "storage/upgrade_steps.h"
#include "storage/user_lists.h"
#include "ui/events_install.h"
#include "ui/ui_entry.h"
#include "win/kernel.h"

namespace {

// Install work of this thread: a count, so that nested raises and calls on
// other threads never lower it under each other.
thread_local int t_installDepth = 0;

BOOL InstallInProgress() { return t_installDepth > 0 ? TRUE : FALSE; }

// Context creation flags of the conversion paths.
constexpr WORD kDefaultDevmodeFlags = 0x1B00;
constexpr WORD kConvertFlags = 0x300;
// Merge flags that revalidate the context's own settings.
constexpr DWORD kRevalidateFlags = 0x4000008;
// Store flags of the upgrade's save of the stored items.
constexpr DWORD kUpgradeSaveFlags = 0x80000004;
// What the install record says was done: the printer installed, its data
// upgraded, or installed from an administrator's settings.
constexpr DWORD kRecordInstalled = 1;
constexpr DWORD kRecordUpgraded = 2;
constexpr DWORD kRecordFromAdmin = 3;

HANDLE OpenByName(const WCHAR* name, DWORD access) {
  PRINTER_DEFAULTSW defaults{};
  defaults.DesiredAccess = access;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(name), &printer, &defaults)) return nullptr;
  return printer;
}

// Scoped raise of the install flag.
struct InstallScope {
  InstallScope() { UiRaiseInstallFlag(); }
  ~InstallScope() { UiLowerInstallFlag(); }
  InstallScope(const InstallScope&) = delete;
  InstallScope& operator=(const InstallScope&) = delete;
};

// Holds the DriverMutex for a scope.
struct MutexScope {
  MutexScope() { SysWaitMutex(nullptr); }
  ~MutexScope() { SysReleaseMutex(nullptr); }
  MutexScope(const MutexScope&) = delete;
  MutexScope& operator=(const MutexScope&) = delete;
};

// The printer's information blocks for one call, freed when it ends.
struct PrinterBlocks {
  explicit PrinterBlocks(HANDLE printer)
      : info(reinterpret_cast<PRINTER_INFO_2W*>(SysGetPrinter(printer, 2))),
        driver(reinterpret_cast<DRIVER_INFO_3W*>(SysGetPrinterDriver(printer, 3))) {}
  ~PrinterBlocks() {
    SysFree(reinterpret_cast<BYTE*>(info));
    SysFree(reinterpret_cast<BYTE*>(driver));
  }
  PrinterBlocks(const PrinterBlocks&) = delete;
  PrinterBlocks& operator=(const PrinterBlocks&) = delete;
  PRINTER_INFO_2W* info;
  DRIVER_INFO_3W* driver;
};

// A context on the printer that the entry accepts (with its data file), or
// null; the last error of a failure is kept.
DriverContext* CreateContext(HANDLE printer, WORD flags, const PrinterBlocks& blocks) {
  DriverContext* ctx = CtxCreateWithFlags(printer, printer, 0, flags, kCtxKindUi, blocks.info, blocks.driver);
  return UiAcceptContext(ctx) ? ctx : nullptr;
}

void ReleaseKeepingError(DriverContext* ctx) {
  const DWORD err = GetLastError();
  CtxRelease(ctx);
  SetLastError(err);
}

// Server type of a terminal-server client printer whose record is dated
// like a client's: the first-install time stays the server's.
constexpr BYTE kTsServerTypeClient = 17;

// True when the name holds "\Client" (a terminal-server client's printer).
bool NamesClientPrinter(const WCHAR* name) {
  static constexpr WCHAR kClient[] = u"\\Client";
  for (const WCHAR* p = name; p && *p; ++p) {
    size_t i = 0;
    while (kClient[i] && p[i] == kClient[i]) ++i;
    if (!kClient[i]) return true;
  }
  return false;
}

// The client-side-rendering clean-up both conversion paths end with: an
// unpublished printer loses its client-side-rendering data, a published
// client-side-rendering connection only its own job codes.
void CleanUpAfter(HANDLE printer, const PRINTER_INFO_2W* info) {
  if (!SysIsVistaOrLater() || info == nullptr) return;
  const DWORD err = GetLastError();
  if (CleanIsDsNameMissing(printer)) {
    MutexScope lock;
    CleanCsrData(printer, info, 0, 3);
  } else if (CleanIsCsrPrinter(printer, info)) {
    CleanPrinterJobCodes(printer, info);
  }
  SetLastError(err);
}

// The terminal-server client's default devmode for a printer just
// installed: a convertible one becomes the driver default in out, one this
// driver cannot read at all is handed on as it came. *serverType receives
// the client's server type (0 without a service).
void TakeClientDevmode(HANDLE printer, const WCHAR* name, DEVMODEW* out, const PrinterBlocks& blocks,
                       BYTE* serverType) {
  *serverType = 0;
  DriverContext* ctx = CreateContext(printer, kConvertFlags, blocks);
  if (ctx == nullptr) return;
  std::vector<BYTE> client(kDmTotalSize, 0);
  if (TsGetClientDevmode(ctx, client.data(), serverType)) {
    const int verdict = UpgradeCheckDevmodeVersion(client.data());
    if (verdict == 1) {
      DWORD size = kDmTotalSize;
      if (DmConvertDevModeCore(name, client.data(), ctx->settings, &size, CDM_CONVERT) == 1) {
        UpgradeConvertDevmode(client.data(), ctx);
        DmMergeInput(ctx, nullptr, kRevalidateFlags);
        std::memcpy(out, ctx->settings, kDmTotalSize);
      }
    } else if (verdict != 2) {
      std::memcpy(out, client.data(), kDmTotalSize);
    }
  }
  ReleaseKeepingError(ctx);
}

// CDM_DRIVER_DEFAULT after the core accepted the buffer (1,236 bytes): the
// driver's default devmode for the printer. A connection, and a printer
// whose installation is done and whose default devmode the spooler keeps,
// get the driver's defaults; any other printer is installed now (its
// administrator's settings applied) and hands out its installed devmode.
BOOL DriverDefault(const WCHAR* name, DEVMODEW* out) {
  HANDLE printer = OpenByName(name, PRINTER_READ);
  if (printer == nullptr) return FALSE;
  const bool connection = SysIsConnectionHandle(printer) != 0;
  if (!connection) {
    ClosePrinter(printer);
    printer = OpenByName(name, PRINTER_ALL_ACCESS);
    if (printer == nullptr) return FALSE;
  }
  PrinterBlocks blocks(printer);
  BOOL ok = FALSE;
  if (connection || (InstIsBatchInstallDone(printer) && PrnHasDevmode(printer))) {
    InstallScope install;
    DriverContext* ctx = CreateContext(printer, kDefaultDevmodeFlags, blocks);
    if (ctx != nullptr) {
      DmSetFullDefaults(ctx);
      std::memcpy(out, ctx->settings, kDmTotalSize);
      ok = TRUE;
    }
    ReleaseKeepingError(ctx);
  } else {
    BOOL installed = FALSE;
    {
      InstallScope install;
      MutexScope lock;
      installed = uievents::InstInitializePrinterInto(printer, reinterpret_cast<BYTE*>(out), kInstallConvert,
                                                      blocks.info, blocks.driver);
    }
    if (installed) {
      BYTE serverType = 0;
      if (SysIsFeatureBuilt(7)) TakeClientDevmode(printer, name, out, blocks, &serverType);
      const int mode = NamesClientPrinter(name) || serverType == kTsServerTypeClient ? kRecordMachine
                                                                                     : kRecordMachineFirst;
      ok = UpgradeWriteInstallRecord(printer, kRecordInstalled, mode, blocks.info, blocks.driver);
    }
  }
  CleanUpAfter(printer, blocks.info);
  ClosePrinter(printer);
  return ok;
}

// The item every install and upgrade takes from the data file.
void ResetCustomFunc(DriverContext* ctx) {
  ItemSetById(ctx, ItemId::wdmCustomFunc1, ImgGetDefaultValue(ItemId::wdmCustomFunc1, ctx));
}

// CDM_CONVERT after the core converted pdmIn into pdmOut: a printer
// installed here has its stored data brought to this driver's version (or
// installed afresh, from the administrator's settings when there are
// some), and its install record says how.
BOOL ConvertUpgrade(const WCHAR* name, const DEVMODEW* in, DEVMODEW* out) {
  const int verdict = UpgradeCheckDevmodeVersion(reinterpret_cast<const BYTE*>(in));
  const bool connection = UiIsConnectionByName(name) != 0;
  HANDLE printer = OpenByName(name, connection ? PRINTER_READ : PRINTER_ALL_ACCESS);
  if (printer == nullptr) return FALSE;
  // A printer that was never installed here has no settings to upgrade.
  WCHAR ini[kNameChars] = {};
  if (!PathGetPrinterIniFor(ini, 0, 0, printer) || !FileExists(ini)) {
    ClosePrinter(printer);
    return TRUE;
  }
  PrinterBlocks blocks(printer);
  BOOL ok = FALSE;
  DWORD recordType = kRecordInstalled;
  {
    InstallScope install;
    DriverContext* ctx = CreateContext(printer, kConvertFlags, blocks);
    if (ctx != nullptr) {
      JcInitPrinter(ctx);
      PrnWriteSavedName(ctx);
      ok = TRUE;
      // The installed devmode in the driver's own form; the caller's
      // output may be a smaller form.
      std::vector<BYTE> installed(kDmTotalSize, 0);
      const WCHAR* section = blocks.info ? blocks.info->pPrinterName : nullptr;
      if (section && section[0] &&
          (InstHasAdminSettings(section) || InstDriverIniHasSettings(section, printer, blocks.driver))) {
        // Settings an administrator prepared: the printer is installed from
        // them, every stored item loaded.
        ok = uievents::InstInitializePrinterInto(printer, installed.data(), kInstallAllItems, blocks.info,
                                                 blocks.driver);
        if (ok && out != nullptr) DmCrossVersionCopy(installed.data(), out);
        recordType = kRecordFromAdmin;
      } else if (verdict == 1) {
        // Convertible: the stored data follows the new version.
        if (!connection) InstSyncModelRegistry(ctx);
        // The converted devmode is taken in as a devmode from outside: only
        // the forms this driver knows, never past its own sizes.
        DmCopyInDevmode(out, ctx->settings);
        InstCopyDefaultFiles(ctx, 0x1000);
        ModLoadData(ctx);
        ResetCustomFunc(ctx);
        StoreSaveItems(printer, ctx, 2, kUpgradeSaveFlags);
        UpgradeConvertDevmode(reinterpret_cast<const BYTE*>(in), ctx);
        if (SysIsFeatureOn(ctx, 1)) SysQueryPrintNotification(ctx, 1);
        DmMergeInput(ctx, nullptr, kRevalidateFlags);
        ListRefreshAll(printer, ctx);
        DmCrossVersionCopy(ctx->settings, out);
        InstCopyDriverDefaults(printer, nullptr, kDriverDefaultsVersion, ctx, blocks.info, blocks.driver);
        DirSecureMachineData(ctx);
        if (SysIsFeatureOn(ctx, 2) && ItemIsDriverLocked(ctx) && ItemIsDefaultLocked(ctx))
          StoreSyncLockedDefaults(ctx);
        recordType = kRecordUpgraded;
      } else if (verdict == 2) {
        // Not convertible: the printer is installed afresh and the caller
        // gets the driver's defaults in its form.
        ok = uievents::InstInitializePrinterInto(printer, nullptr, kInstallEvent, blocks.info, blocks.driver);
        if (ok && out != nullptr) {
          DmSetFullDefaults(ctx);
          if (SysIsFeatureOn(ctx, 1)) SysQueryPrintNotification(ctx, 0);
          DmCrossVersionCopy(ctx->settings, out);
        }
        recordType = kRecordInstalled;
      } else {
        // The same version: the files and defaults a new driver brings.
        if (!connection) InstSyncModelRegistry(ctx);
        InstCopyDefaultFiles(ctx, 0x1000);
        InstCopyDriverDefaults(printer, nullptr, kDriverDefaultsVersion, ctx, blocks.info, blocks.driver);
        ResetCustomFunc(ctx);
        StoreSaveItems(printer, ctx, 2, kUpgradeSaveFlags);
        DirSecureMachineData(ctx);
        recordType = kRecordUpgraded;
      }
    }
    ReleaseKeepingError(ctx);
  }
  if (ok) ok = UpgradeWriteInstallRecord(printer, recordType, kRecordMachine, blocks.info, blocks.driver);
  CleanUpAfter(printer, blocks.info);
  ClosePrinter(printer);
  return ok;
}

}  // namespace

void UiInstallFlagAttach() { CtxStepTable().isInstallInProgress = InstallInProgress; }

void UiRaiseInstallFlag() {
  // Contexts made while the flag is up carry the install kind. The library
  // hands the flag over at attach; a program with the code compiled in
  // (and an engine table put back since) gets it here, before any thread
  // of its own raises it.
  if (CtxStepTable().isInstallInProgress != InstallInProgress) UiInstallFlagAttach();
  ++t_installDepth;
}

void UiLowerInstallFlag() {
  if (t_installDepth > 0) --t_installDepth;
}

int UiInstallFlag() { return t_installDepth > 0 ? 1 : 0; }

int UiIsConnectionByName(const WCHAR* printerName) {
  HANDLE printer = OpenByName(printerName, PRINTER_READ);
  if (printer == nullptr) return 0;
  const int connection = SysIsConnectionHandle(printer) ? 1 : 0;
  ClosePrinter(printer);
  return connection;
}

int UiWriteDriverFileNames(HANDLE printer, DriverContext* ctx) {
  (void)printer;
  return PrnWriteDriverFileNames(ctx) ? 1 : 0;
}

ZEMA_EXPORT BOOL DrvConvertDevMode(LPWSTR pPrinterName, DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded,
                                   DWORD fMode) {
  if (pcbNeeded == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (fMode != CDM_CONVERT && fMode != CDM_CONVERT351 && fMode != CDM_DRIVER_DEFAULT) return FALSE;
  // The input is read only at a public size this driver knows.
  if (fMode != CDM_DRIVER_DEFAULT && !UiDevmodeIsReadable(pdmIn)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD size = *pcbNeeded < 0 ? 0 : static_cast<DWORD>(*pcbNeeded);
  const int core = DmConvertDevModeCore(pPrinterName, pdmIn, pdmOut, &size, fMode);
  *pcbNeeded = static_cast<LONG>(size);
  if (core == 0) return FALSE;
  if (pPrinterName == nullptr && fMode != CDM_CONVERT351) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  switch (fMode) {
    case CDM_CONVERT351: return core == 1 ? TRUE : FALSE;
    case CDM_DRIVER_DEFAULT: return core == 2 ? DriverDefault(pPrinterName, pdmOut) : FALSE;
    default: return core == 1 ? ConvertUpgrade(pPrinterName, pdmIn, pdmOut) : FALSE;
  }
}

ZEMA_EXPORT BOOL DrvUpgradePrinter(DWORD dwLevel, LPBYTE pDriverUpgradeInfo) {
  const auto* upgrade = reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(pDriverUpgradeInfo);
  HANDLE printer = nullptr;
  if (dwLevel != 1 || upgrade == nullptr || upgrade->pPrinterName == nullptr ||
      (printer = OpenByName(upgrade->pPrinterName, PRINTER_ALL_ACCESS)) == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BOOL ok = FALSE;
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(SysGetPrinter(printer, 2));
  auto* driver = reinterpret_cast<DRIVER_INFO_3W*>(SysGetPrinterDriver(printer, 3));
  if (info != nullptr && UiCheckUserSetup(printer, 1, info, driver) == 1) {
    DriverContext* ctx = CtxCreateWithInfo(printer, printer, 0, kCtxKindUi, info, driver);
    if (!UiAcceptContext(ctx)) ctx = nullptr;  // destroyed
    if (ctx != nullptr) ok = UiWriteDriverFileNames(printer, ctx) ? TRUE : FALSE;
    CtxRelease(ctx);
  }
  if (info != nullptr && SysIsVistaOrLater()) {
    // The new driver's printer keeps no client-side-rendering data of the
    // old one.
    const DWORD err = GetLastError();
    MutexScope lock;
    CleanCsrData(printer, info, 0, 2);
    SetLastError(err);
  }
  SysFree(info);
  SysFree(driver);
  ClosePrinter(printer);
  return ok;
}
