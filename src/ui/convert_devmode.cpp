// Devmode conversion (DrvConvertDevMode) and driver upgrade
// (DrvUpgradePrinter). Both name the printer instead of handing a handle,
// so they open it themselves, and both may do install work for it.
//
// Installation proper (data folders, install records, administrator
// settings, the terminal-server client devmode) is not in this build: where
// a printer would be installed now, the driver's default devmode of a
// context on the printer is handed out, and the upgrade steps that exist
// (the conversion rules, the stored items, the driver file names) run.
#include <cstring>

#include "connect/connect.h"
#include "devmode/dm_build.h"
#include "devmode/dm_merge.h"
#include "rules/image_query_ctx.h"
#include "settings/context_steps.h"
#include "settings/dm_convert.h"
#include "settings/item_ids.h"
#include "settings/item_values.h"
#include "settings/sys_memory.h"
#include "settings/sys_printer.h"
#include "storage/data_dirs.h"
#include "storage/item_storage.h"
#include "storage/store_access.h"
#include "storage/upgrade_steps.h"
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

// CDM_DRIVER_DEFAULT after the core accepted the buffer: the driver's
// default devmode for the printer, 1,236 bytes into out.
BOOL DriverDefault(const WCHAR* name, DEVMODEW* out) {
  HANDLE printer = OpenByName(name, PRINTER_READ);
  if (printer == nullptr) return FALSE;
  if (!SysIsConnectionHandle(printer)) {
    ClosePrinter(printer);
    printer = OpenByName(name, PRINTER_ALL_ACCESS);
    if (printer == nullptr) return FALSE;
  }
  BOOL ok = FALSE;
  {
    InstallScope install;
    BYTE* info = SysGetPrinter(printer, 2);
    DriverContext* ctx = CtxCreateWithFlags(printer, printer, 0, kDefaultDevmodeFlags, kCtxKindUi,
                                            reinterpret_cast<PRINTER_INFO_2W*>(info), nullptr);
    if (!UiAcceptContext(ctx)) ctx = nullptr;  // destroyed
    if (ctx != nullptr) {
      DmSetFullDefaults(ctx);
      std::memcpy(out, ctx->settings, kDmTotalSize);
      ok = TRUE;
    }
    const DWORD err = GetLastError();
    CtxRelease(ctx);
    SysFree(info);
    SetLastError(err);
  }
  ClosePrinter(printer);
  return ok;
}

// CDM_CONVERT after the core converted pdmIn into pdmOut: the printer's
// stored settings follow the new version.
BOOL ConvertUpgrade(const WCHAR* name, const DEVMODEW* in, DEVMODEW* out) {
  const int verdict = UpgradeCheckDevmodeVersion(reinterpret_cast<const BYTE*>(in));
  const DWORD access = UiIsConnectionByName(name) ? PRINTER_READ : PRINTER_ALL_ACCESS;
  HANDLE printer = OpenByName(name, access);
  if (printer == nullptr) return FALSE;
  // A printer that was never installed here has no settings to upgrade.
  WCHAR ini[kNameChars] = {};
  if (!PathGetPrinterIniFor(ini, 0, 0, printer) || !FileExists(ini)) {
    ClosePrinter(printer);
    return TRUE;
  }
  BOOL ok = FALSE;
  {
    InstallScope install;
    BYTE* info = SysGetPrinter(printer, 2);
    DriverContext* ctx = CtxCreateWithFlags(printer, printer, 0, kConvertFlags, kCtxKindUi,
                                            reinterpret_cast<PRINTER_INFO_2W*>(info), nullptr);
    if (!UiAcceptContext(ctx)) ctx = nullptr;  // destroyed
    if (ctx != nullptr) {
      JcInitPrinter(ctx);
      PrnWriteSavedName(ctx);
      if (verdict == 1) {
        // The converted devmode is taken in as a devmode from outside: only
        // the forms this driver knows, never past its own sizes.
        DmCopyInDevmode(out, ctx->settings);
        ItemSetById(ctx, ItemId::wdmCustomFunc1, ImgGetDefaultValue(ItemId::wdmCustomFunc1, ctx));
        StoreSaveItems(printer, ctx, 2, kUpgradeSaveFlags);
        UpgradeConvertDevmode(reinterpret_cast<const BYTE*>(in), ctx);
        DmMergeInput(ctx, nullptr, kRevalidateFlags);
        DmCrossVersionCopy(ctx->settings, out);
      } else if (verdict == 2) {
        // Not convertible: the driver's defaults in the caller's form.
        if (out != nullptr) {
          DmSetFullDefaults(ctx);
          DmCrossVersionCopy(ctx->settings, out);
        }
      } else {
        ItemSetById(ctx, ItemId::wdmCustomFunc1, ImgGetDefaultValue(ItemId::wdmCustomFunc1, ctx));
        StoreSaveItems(printer, ctx, 2, kUpgradeSaveFlags);
      }
      ok = TRUE;
    }
    const DWORD err = GetLastError();
    CtxRelease(ctx);
    SysFree(info);
    SetLastError(err);
  }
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
  SysFree(info);
  SysFree(driver);
  ClosePrinter(printer);
  return ok;
}
