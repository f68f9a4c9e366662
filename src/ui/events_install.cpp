// The install, set-up and clean-up steps of the events (see events_install.h).
#include "ui/events_install.h"

#include <atomic>

#include "settings/build_constants.h"
#include "settings/sys_version.h"
#include "storage/data_dirs.h"
#include "storage/store_access.h"
#include "storage/stored_tables.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/sysinfo.h"

namespace uievents {
namespace {

std::atomic<int> g_installing{0};

// Context creation flags of an install: the type's own, no mutex (the
// caller holds it) and no administrator test.
WORD InstallContextFlags(DWORD installType) {
  const WORD typeFlags = installType == 1 ? 3 : 1;
  return static_cast<WORD>(typeFlags | kCtxFlagNoMutex | kCtxFlagSkipAdminTest);
}

size_t Length(const WCHAR* s) {
  size_t n = 0;
  while (s && s[n]) ++n;
  return n;
}

// dir + name into out (size characters); false when it does not fit.
bool Join(WCHAR* out, size_t size, const WCHAR* dir, const WCHAR* name) {
  const size_t a = Length(dir), b = Length(name);
  if (a == 0 || b == 0 || a + b + 2 > size) return false;
  for (size_t i = 0; i < a; ++i) out[i] = dir[i];
  size_t at = a;
  if (dir[a - 1] != u'\\') out[at++] = u'\\';
  for (size_t i = 0; i < b; ++i) out[at + i] = name[i];
  out[at + b] = 0;
  return true;
}

}  // namespace

int InstIsBatchInstallDone(HANDLE printer) {
  DWORD done = 0;
  return PrnGetData(printer, &done, sizeof(done), IniKeyBatchInstallDone()) && done != 0 ? 1 : 0;
}

BOOL InstWriteBatchInstallDone(const WCHAR* iniPath, const WCHAR* section, const WCHAR* value) {
  if (!iniPath || !iniPath[0] || !section) return FALSE;
  return IniWriteString(section, IniKeyBatchInstallDone(), value, iniPath);
}

int InstPrinterHasAdminSettings(HANDLE) { return 0; }

BOOL InstInitializePrinter(HANDLE printer, DWORD installType, const PRINTER_INFO_2W* info,
                           const DRIVER_INFO_3W* driverInfo) {
  DriverContext* ctx = CtxCreate(printer, printer, 0, InstallContextFlags(installType), kCtxKindUi, 0, info,
                                 driverInfo);
  if (!ctx) return FALSE;
  // Every later step that fails is skipped; the install goes on.
  if (SysIsWin2000OrLater()) DirCreateMachineData(ctx);
  if (installType != 2) {
    PrnWriteHelpFileName(ctx);
    PrnWriteSavedName(ctx);
    PrnWriteDriverName(ctx);
    StoreEnsureDefaultFontTable(printer, ctx);
  }
  CtxReleaseEx(ctx, kReleaseDestroy);
  return TRUE;
}

BOOL InstCopySystemFiles(HANDLE printer) {
  WCHAR driverDir[kPathChars] = {};
  WCHAR systemDir[kPathChars] = {};
  if (!PathGetDriverDirFor(printer, driverDir) || !driverDir[0]) return FALSE;
  const UINT n = GetSystemDirectoryW(systemDir, kPathChars);
  if (n == 0 || n >= static_cast<UINT>(kPathChars)) return FALSE;
  const WCHAR* apiDll = TabGetModelRecord()->apiDllName;
  WCHAR from[kNameChars] = {}, to[kNameChars] = {};
  if (apiDll && Join(from, kNameChars, driverDir, apiDll) && Join(to, kNameChars, systemDir, apiDll)) {
    // failIfExists: a copy already in the system folder stays.
    CopyFileW(from, to, TRUE);
  }
  return TRUE;
}

BOOL UpgradeWriteInstallRecord(HANDLE, DWORD, int) { return TRUE; }
BOOL UpgradeCopyUserListFiles(HANDLE) { return TRUE; }
BOOL UpgradeRunUserSetup(HANDLE, int) { return TRUE; }
int UpgradeCopyBatchSettings(HANDLE) { return 0; }
BOOL UpgradeCheckUserSetup(HANDLE, DWORD, const PRINTER_INFO_2W*, const DRIVER_INFO_3W*) { return TRUE; }

void InstallFlagRaise() { ++g_installing; }
void InstallFlagLower() {
  int now = g_installing.load();
  while (now > 0 && !g_installing.compare_exchange_weak(now, now - 1)) {
  }
}
BOOL InstallInProgress() { return g_installing.load() > 0 ? TRUE : FALSE; }

void JcAuthAtStartDoc(HANDLE) {}

}  // namespace uievents
