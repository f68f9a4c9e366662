// Printer and driver information from the spooler, the printer facts a
// context keeps, and the connection and attribute tests (sys_printer.h).
#include <cstring>

#include "connect/connect.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/res_text.h"
#include "settings/sys_printer.h"
#include "win/nls.h"
#include "win/registry.h"
#include "win/winspool.h"

namespace {

// Server type the connection service reports for a terminal-server client
// printer.
constexpr BYTE kTsClientPrinter = 17;

// The two-call protocol, begun with a buffer of the usual size so that
// the usual record is fetched by one call: when it does not fit, the call
// gives the size, and a buffer of it is filled. What the spooler holds can
// grow between the calls (another process adding a printer or printer
// data): the fill then fails with ERROR_INSUFFICIENT_BUFFER and the new
// size, and is asked again with that size, a bounded number of times.
constexpr int kFetchAttempts = 8;
// Room for a printer's record with its device mode, or a driver's with its
// file names, as they usually are.
constexpr DWORD kUsualRecordBytes = 4096;

template <typename Call>
BYTE* FetchInto(Call call) {
  DWORD needed = 0;
  auto* usual = static_cast<BYTE*>(SysAllocZeroed(kUsualRecordBytes));
  if (usual == nullptr) return nullptr;
  if (call(usual, kUsualRecordBytes, &needed)) return usual;
  const DWORD first = GetLastError();
  SysFree(usual);
  if (first != ERROR_INSUFFICIENT_BUFFER || needed == 0) {
    SetLastError(first);
    return nullptr;
  }
  for (int attempt = 0; attempt < kFetchAttempts; ++attempt) {
    auto* buffer = static_cast<BYTE*>(SysAllocZeroed(needed));
    if (buffer == nullptr) return nullptr;
    DWORD again = 0;
    if (call(buffer, needed, &again)) return buffer;
    const DWORD error = GetLastError();
    SysFree(buffer);
    if (error != ERROR_INSUFFICIENT_BUFFER || again <= needed) {
      SetLastError(error);
      return nullptr;
    }
    // A record that grew is being changed right now: ask with room to spare,
    // so that the next small change does not outrun the fetch again.
    needed = again > 0xFFFFFFFFu / 2 - 4096 ? again : again + again / 2 + 4096;
  }
  return nullptr;
}

WCHAR* DupWide(const WCHAR* s) {
  if (s == nullptr) return nullptr;
  size_t n = ResWideLength(s) + 1;
  auto* d = static_cast<WCHAR*>(SysAllocZeroed(n * sizeof(WCHAR)));
  if (d != nullptr) std::memcpy(d, s, n * sizeof(WCHAR));
  return d;
}

// Copies a name into a slot only when it fits whole: a cut printer name
// would name another printer (it is the INI section and the cache key),
// so a name too long for its slot leaves the slot empty.
void FillSlot(WCHAR* slot, int slotChars, const WCHAR* name) {
  if (slot[0] != 0 || name == nullptr) return;
  if (ResWideLength(name) >= static_cast<size_t>(slotChars)) return;
  ResWideCopy(slot, slotChars, name);
}

bool HasServerName(const PRINTER_INFO_2W* info) {
  return info != nullptr && info->pServerName != nullptr;
}

// Bytes of a devmode that come from the caller: its public size plus its
// private size, as it states them. An older form (188 or 212 bytes) has no
// more than that, so nothing beyond is read, not even the rest of a public
// part.
size_t DevmodeBytes(const DEVMODEW* dm) {
  return static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra;
}

}  // namespace

BYTE* SysGetPrinter(HANDLE printer, DWORD level) {
  return FetchInto([&](BYTE* b, DWORD size, DWORD* needed) {
    return GetPrinterW(printer, level, b, size, needed);
  });
}

BYTE* SysGetPrinterDriver(HANDLE printer, DWORD level) {
  return FetchInto([&](BYTE* b, DWORD size, DWORD* needed) {
    return GetPrinterDriverW(printer, nullptr, level, b, size, needed);
  });
}

PRINTER_INFO_4W* SysGetPrinterNames(HANDLE printer) {
  // One call into a buffer of the usual size; the two-call protocol only
  // when the names do not fit it.
  constexpr DWORD kUsual = sizeof(PRINTER_INFO_4W) + 2 * kNameChars * sizeof(WCHAR);
  auto* buffer = static_cast<BYTE*>(SysAllocZeroed(kUsual));
  if (buffer == nullptr) return nullptr;
  DWORD needed = 0;
  if (GetPrinterW(printer, 4, buffer, kUsual, &needed)) return reinterpret_cast<PRINTER_INFO_4W*>(buffer);
  const DWORD error = GetLastError();
  SysFree(buffer);
  if (error != ERROR_INSUFFICIENT_BUFFER) return nullptr;
  return reinterpret_cast<PRINTER_INFO_4W*>(SysGetPrinter(printer, 4));
}

const WCHAR* SysPrinterInfoName(const PRINTER_INFO_2W* info) {
  return info ? info->pPrinterName : nullptr;
}

void SysCachePrinterInfo(const PRINTER_INFO_2W* info, DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  if (info == nullptr || wa == nullptr) return;
  if (wa->connection == 0) wa->connection = HasServerName(info) ? 1 : 2;
  if (wa->printerName[0] == 0) {
    FillSlot(wa->printerName, kNameChars, info->pPrinterName);
    if (wa->printerName[0] != 0) CtxStepTable().normalizeConnectionName(ctx->printer, wa->printerName);
  }
  FillSlot(wa->driverName, kDriverNameChars, info->pDriverName);
  if (!wa->attributesKnown) {
    wa->attributesKnown = 1;
    wa->attributes = info->Attributes;
  }
  FillSlot(wa->rawPrinterName, kNameChars, info->pPrinterName);
}

WCHAR* SysGetPrinterNameCopy(HANDLE printer) {
  BYTE* raw = SysGetPrinter(printer, 2);
  if (raw == nullptr) return nullptr;
  WCHAR* name = DupWide(reinterpret_cast<PRINTER_INFO_2W*>(raw)->pPrinterName);
  SysFree(raw);
  return name;
}

PRINTER_INFO_2W* SysCopyPrinterInfo(const PRINTER_INFO_2W* info) {
  if (info == nullptr) return nullptr;
  auto* c = static_cast<PRINTER_INFO_2W*>(SysAllocZeroed(sizeof(PRINTER_INFO_2W)));
  if (c == nullptr) return nullptr;
  c->Attributes = info->Attributes;
  bool ok = true;
  auto dup = [&](LPWSTR src) -> LPWSTR {
    if (src == nullptr) return nullptr;
    WCHAR* d = DupWide(src);
    if (d == nullptr) ok = false;
    return d;
  };
  c->pServerName = dup(info->pServerName);
  c->pPrinterName = dup(info->pPrinterName);
  c->pShareName = dup(info->pShareName);
  c->pDriverName = dup(info->pDriverName);
  if (info->pDevMode != nullptr) {
    // Room for a whole DriverDevmode (zero past the caller's bytes), but
    // only the bytes the caller's devmode says it has are read from it.
    size_t have = DevmodeBytes(info->pDevMode);
    size_t room = have > kDmTotalSize ? have : kDmTotalSize;
    auto* dm = static_cast<BYTE*>(SysAllocZeroed(room));
    if (dm == nullptr) ok = false;
    else std::memcpy(dm, info->pDevMode, have);
    c->pDevMode = reinterpret_cast<LPDEVMODEW>(dm);
  }
  if (!ok) {
    SysFreePrinterInfoCopy(c);
    return nullptr;
  }
  return c;
}

void SysFreePrinterInfoCopy(PRINTER_INFO_2W* copy) {
  if (copy == nullptr) return;
  SysFree(copy->pServerName);
  SysFree(copy->pPrinterName);
  SysFree(copy->pShareName);
  SysFree(copy->pDriverName);
  SysFree(copy->pDevMode);
  SysFree(copy);
}

DRIVER_INFO_3W* SysCopyDriverInfo(const DRIVER_INFO_3W* info) {
  if (info == nullptr) return nullptr;
  auto* c = static_cast<DRIVER_INFO_3W*>(SysAllocZeroed(sizeof(DRIVER_INFO_3W)));
  if (c == nullptr) return nullptr;
  // Only the driver path and the help file are read through the copy; the
  // other pointers would name the caller's memory, so they stay null.
  c->cVersion = info->cVersion;
  c->pDriverPath = DupWide(info->pDriverPath);
  c->pHelpFile = DupWide(info->pHelpFile);
  if ((info->pDriverPath && !c->pDriverPath) || (info->pHelpFile && !c->pHelpFile)) {
    SysFreeDriverInfoCopy(c);
    return nullptr;
  }
  return c;
}

void SysFreeDriverInfoCopy(DRIVER_INFO_3W* copy) {
  if (copy == nullptr) return;
  SysFree(copy->pDriverPath);
  SysFree(copy->pHelpFile);
  SysFree(copy);
}

int SysHasPrinterAttribute(DWORD mask, DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr) return 0;
  if (!wa->attributesKnown) {
    BYTE* raw = SysGetPrinter(ctx->printer, 2);
    if (raw == nullptr) return 0;
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(raw);
    wa->attributesKnown = 1;
    wa->attributes = info->Attributes;
    SysCachePrinterInfo(info, ctx);
    SysFree(raw);
  }
  return (wa->attributes & mask) != 0 ? 1 : 0;
}

int SysIsBidiEnabled(DriverContext* ctx) { return SysHasPrinterAttribute(kPrinterAttributeEnableBidi, ctx); }

int SysIsConnection(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr) return 0;
  if (wa->connection != 0) return wa->connection == 1 ? 1 : 0;
  BYTE* raw = SysGetPrinter(ctx->printer, 2);
  if (raw == nullptr) {
    wa->connection = 2;  // a failed fetch answers "local" and is not repeated
    return 0;
  }
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(raw);
  SysCachePrinterInfo(info, ctx);
  int answer = HasServerName(info) ? 1 : 0;
  wa->connection = answer ? 1 : 2;
  SysFree(raw);
  return answer;
}

namespace {
int HandleHasServerName(HANDLE printer) {
  BYTE* raw = SysGetPrinter(printer, 2);
  if (raw == nullptr) return 0;
  int answer = HasServerName(reinterpret_cast<PRINTER_INFO_2W*>(raw)) ? 1 : 0;
  SysFree(raw);
  return answer;
}
}  // namespace

int SysIsConnectionHandle(HANDLE printer) { return HandleHasServerName(printer); }
int SysIsLocalHandle(HANDLE printer) { return HandleHasServerName(printer) ? 0 : 1; }
int SysIsConnectionInfo(const PRINTER_INFO_2W* info) { return HasServerName(info) ? 1 : 0; }
int SysIsLocalInfo(const PRINTER_INFO_2W* info) { return HasServerName(info) ? 0 : 1; }

int SysIsPrinterRenamed(HANDLE printer, const PRINTER_INFO_2W* info) {
  if (info == nullptr || HasServerName(info)) return 0;
  // A terminal-server client printer ("ClientName" set, or so reported by
  // the connection service) carries another machine's name by design.
  WCHAR client[kNameChars] = {};
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"ClientName"), &type,
                      reinterpret_cast<BYTE*>(client), sizeof client - sizeof(WCHAR),
                      &needed) == ERROR_SUCCESS &&
      client[0] != 0) {
    return 0;
  }
  BYTE serverType = 0;
  if (TsGetServerType(printer, info->pPrinterName, &serverType) && serverType == kTsClientPrinter) {
    return 0;
  }
  WCHAR saved[kNameChars + 1] = {};
  DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(u"ZEMAPrinterName"), &type,
                             reinterpret_cast<BYTE*>(saved), kNameChars * sizeof(WCHAR), &needed);
  if (rc != ERROR_SUCCESS || saved[0] == 0) return 1;
  if (info->pPrinterName == nullptr) return 1;
  return lstrcmpiW(saved, info->pPrinterName) != 0 ? 1 : 0;
}

int SysGetAdminChange(HANDLE printer, DWORD* value) {
  DWORD v = 0, type = 0, needed = 0;
  DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(u"AdminChange"), &type,
                             reinterpret_cast<BYTE*>(&v), sizeof v, &needed);
  if (rc != ERROR_SUCCESS || needed != sizeof v) return 0;
  if (value != nullptr) *value = v;
  return v != 0 ? 1 : 0;
}
