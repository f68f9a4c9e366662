// DrvPrinterEvent: what the spooler tells zemaui when a printer or a
// connection to it is added, initialised, deleted or refreshed.
#include "connect/connect.h"
#include "plat/load.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/sys_memory.h"
#include "settings/sys_mutex.h"
#include "settings/sys_printer.h"
#include "settings/sys_version.h"
#include "storage/data_dirs.h"
#include "storage/item_storage.h"
#include "storage/store_access.h"
#include "ui/events.h"
#include "ui/events_install.h"
#include "variants/export.h"
#include "win/kernel.h"
#include "win/security.h"
#include "win/winspool.h"

using namespace uievents;

namespace {

constexpr DWORD kServerAllAccess = 0xF0003;

// Rights tried in order, each only when the open before failed.
constexpr DWORD kRightsAddConnection[] = {PRINTER_ALL_ACCESS, PRINTER_READ, 0};
constexpr DWORD kRightsFallback[] = {PRINTER_ALL_ACCESS, kServerAllAccess, PRINTER_ACCESS_USE, 0};
constexpr DWORD kRightsAll[] = {PRINTER_ALL_ACCESS, 0};

// Job-control kinds cleared when a connection goes away, and when the
// printer itself is deleted (driver type, driver version, language).
constexpr DWORD kJcKindsOfConnection[] = {2, 3, 4, 5, 8, 9, 10};
constexpr DWORD kJcKindsOfPrinter[] = {256, 257, 258};

HANDLE OpenWithRights(const WCHAR* name, const DWORD* rights) {
  if (!name || !name[0]) return nullptr;
  for (; *rights; ++rights) {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, *rights};
    if (OpenPrinterW(const_cast<LPWSTR>(name), &h, &defaults)) return h;
  }
  return nullptr;
}

// The connection's settings in the job-control service and the install
// marks in its INI go; the next connection is set up afresh.
void ForgetConnection(HANDLE printer) {
  DriverContext* ctx = CtxCreateBasic(printer, printer, 0, kCtxKindUi);
  if (!ctx) return;
  JcConnect(ctx);
  ItemSetString(ctx, ItemFindById(ctx, ItemId::zdmUserCode), u"");
  for (DWORD kind : kJcKindsOfConnection) JcClearValue(ctx, kind);
  JcDisconnect(ctx);
  WCHAR buffer[kNameChars] = {};
  const WCHAR* ini = PathGetPrinterIni(ctx);
  const WCHAR* section = StorePrinterSection(ctx, buffer);
  if (ini && ini[0] && section && section[0]) {
    InstWriteBatchInstallDone(ini, section, u"0");
    IniWriteString(section, u"DrvInstVersion", u"", ini);
  }
  CtxRelease(ctx);
}

}  // namespace

HANDLE UiRevertToPrinterSelf() { return RevertToPrinterSelf(); }

void UiImpersonatePrinterClient(HANDLE token) {
  if (token) ImpersonatePrinterClient(token);
}

BOOL UiOnAddConnection(const WCHAR* name) {
  HANDLE printer = OpenWithRights(name, kRightsAddConnection);
  if (!printer) return FALSE;
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(SysGetPrinter(printer, 2));
  auto* driver = reinterpret_cast<DRIVER_INFO_3W*>(SysGetPrinterDriver(printer, 3));
  BOOL ok = TRUE;
  InstallFlagRaise();
  SysWaitMutex(nullptr);
  if (!InstInitializePrinter(printer, 2, info, driver)) ok = FALSE;
  SysReleaseMutex(nullptr);
  InstallFlagLower();
  if (!UpgradeWriteInstallRecord(printer, 1, 0)) ok = FALSE;
  if (ok) ok = UpgradeCopyUserListFiles(printer);
  if (ok) ok = UpgradeRunUserSetup(printer, 1);
  if (ok) ok = UpgradeCopyBatchSettings(printer) == 1 ? FALSE : TRUE;
  if (SysIsVistaOrLater()) {
    SysWaitMutex(nullptr);
    CleanCsrData(printer, info, 0, 1);
    SysReleaseMutex(nullptr);
  }
  SysFree(info);
  SysFree(driver);
  ClosePrinter(printer);
  return ok;
}

BOOL UiOnDeleteConnection(const WCHAR* name) {
  HANDLE printer = OpenWithRights(name, kRightsFallback);
  if (!printer) return FALSE;
  ForgetConnection(printer);
  ClosePrinter(printer);
  return TRUE;
}

BOOL UiOnInitialize(const WCHAR* name) {
  HANDLE printer = OpenWithRights(name, kRightsAll);
  if (!printer) return FALSE;
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(SysGetPrinter(printer, 2));
  auto* driver = reinterpret_cast<DRIVER_INFO_3W*>(SysGetPrinterDriver(printer, 3));
  HANDLE token = UiRevertToPrinterSelf();
  InstallFlagRaise();
  BOOL ok = TRUE;
  if (!InstIsBatchInstallDone(printer)) {
    if (!SysIsWin2000OrLater()) {
      ok = InstInitializePrinter(printer, 1, info, driver) && UpgradeWriteInstallRecord(printer, 1, 0);
    } else if (!InstPrinterHasAdminSettings(printer)) {
      SysWaitMutex(nullptr);
      // The install's profile writes are made together at its end, one
      // rewrite of each file, still under the DriverMutex.
      PlatIniBatchBegin();
      const BOOL initialized = InstInitializePrinter(printer, 1, info, driver);
      const BOOL installed = PlatIniBatchEnd() && initialized;
      SysReleaseMutex(nullptr);
      ok = installed && UpgradeWriteInstallRecord(printer, 1, 0);
    }
  }
  if (SysIsVistaOrLater()) {
    SysWaitMutex(nullptr);
    CleanCsrData(printer, info, 0, 0);
    SysReleaseMutex(nullptr);
  }
  UiImpersonatePrinterClient(token);
  SysFree(info);
  SysFree(driver);
  ClosePrinter(printer);
  InstallFlagLower();
  return ok ? TRUE : FALSE;
}

BOOL UiOnDelete(const WCHAR* name) {
  HANDLE printer = OpenWithRights(name, kRightsFallback);
  if (!printer) return FALSE;
  HANDLE token = UiRevertToPrinterSelf();
  // A printer whose context cannot be made (its data file is gone, memory
  // is short) still gets deleted: there is just nothing to clear.
  if (DriverContext* ctx = CtxCreateBasic(printer, printer, 0, kCtxKindUi)) {
    JcConnect(ctx);
    for (DWORD kind : kJcKindsOfPrinter) JcClearValue(ctx, kind);
    JcDisconnect(ctx);
    CtxRelease(ctx);
  }
  UiImpersonatePrinterClient(token);
  ClosePrinter(printer);
  return TRUE;
}

BOOL UiOnCacheRefresh(const WCHAR* name) {
  HANDLE printer = OpenWithRights(name, kRightsFallback);
  if (!printer) return FALSE;
  InstCopySystemFiles(printer);
  ClosePrinter(printer);
  return TRUE;
}

ZEMA_EXPORT BOOL DrvPrinterEvent(LPWSTR printerName, int driverEvent, DWORD, LPARAM) {
  switch (driverEvent) {
    case kPrinterEventAddConnection: {
      HANDLE token = UiRevertToPrinterSelf();
      const BOOL ok = UiOnAddConnection(printerName);
      UiImpersonatePrinterClient(token);
      return ok;
    }
    case kPrinterEventDeleteConnection: {
      HANDLE token = UiRevertToPrinterSelf();
      UiOnDeleteConnection(printerName);
      UiImpersonatePrinterClient(token);
      return TRUE;
    }
    case kPrinterEventInitialize:
      return UiOnInitialize(printerName);
    case kPrinterEventDelete:
      UiOnDelete(printerName);
      return TRUE;
    case kPrinterEventCacheRefresh:
      return UiOnCacheRefresh(printerName);
    default:
      return TRUE;
  }
}
