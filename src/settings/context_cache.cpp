// The process-wide ContextCache (context_cache.h): table 1 keeps up to two
// released capability contexts, table 2 up to two of every other kind, each
// for 500 ms. Tables are touched only under their ContextCacheLock; the
// contexts a purge or an eviction takes out are destroyed after the lock
// is left.
//
// Ages are computed as now - stamp in unsigned 32-bit arithmetic: the tick
// counter wraps after 49.7 days, and a test such as stamp + 500 < now would
// then keep a context parked before the wrap reusable for another 49.7
// days. The eviction picks the oldest slot by the same age.
#include "settings/context_cache.h"

#include <cstring>

#include "settings/item_ids.h"
#include "settings/context_steps.h"
#include "settings/item_store.h"
#include "settings/res_text.h"
#include "settings/sys_version.h"
#include "settings/sys_locks.h"
#include "settings/sys_printer.h"
#include "win/winspool.h"
#include "win/kernel.h"

namespace {

struct CacheTable {
  DWORD stamp[2];
  DriverContext* slot[2];
};

// Table 0 here is the cache's table 1 (capabilities), guarded by lock 1.
CacheTable g_tables[2];

int TableForKind(DWORD kind) { return kind == kCtxKindCaps ? 0 : 1; }

bool WideEqual(const WCHAR* a, const WCHAR* b) {
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

bool Matches(DriverContext* ctx, HANDLE printer, WORD flags, DWORD kind, DWORD docMode,
             const WCHAR* name) {
  WorkArea* wa = ctx->work;
  if (!(flags & kCtxFlagAnyHandle) && ctx->printer != printer) return false;
  if (flags != 0 && !(flags & kCtxFlagAllowReuse)) return false;
  if (wa->kind != kind) return false;
  if (!WideEqual(wa->printerName, name)) return false;
  if (kind == kCtxKindDocProps && docMode == 2 && wa->sheet.fMode != 2) return false;
  // A caller whose type needs settings (0-3) never gets a parked context
  // that has none: with flag 0x800 the flags, and so the type, may differ
  // from the parked context's.
  if ((flags & kCtxTypeMask) <= 3 && ctx->settings == nullptr) return false;
  return true;
}

}  // namespace

void CtxCacheExpire(int all) {
  DWORD now = GetTickCount();
  DriverContext* out[4] = {};
  int n = 0;
  for (int t = 0; t < 2; ++t) {
    SysEnterLock(t + 1);
    for (int s = 0; s < 2; ++s) {
      DriverContext* ctx = g_tables[t].slot[s];
      if (ctx == nullptr) continue;
      if (all == 1 || now - g_tables[t].stamp[s] > kCtxCacheLifetimeMs) {
        out[n++] = ctx;
        g_tables[t].slot[s] = nullptr;
        g_tables[t].stamp[s] = 0;
      }
    }
    SysLeaveLock(t + 1);
  }
  for (int i = 0; i < n; ++i) CtxReleaseEx(out[i], kReleaseDestroy);
}

DriverContext* CtxCacheLookup(HANDLE printer, HANDLE second, DWORD, WORD flags, DWORD kind,
                              DWORD docMode, const PRINTER_INFO_2W* printerInfo) {
  CtxCacheExpire(0);
  WCHAR name[kNameChars];
  name[0] = 0;
  if (SysIsVistaOrLater()) {
    const WCHAR* given = SysPrinterInfoName(printerInfo);
    // A name too long for the slot is never any context's key (the slot
    // refuses it), so it matches nothing.
    if (given == nullptr || ResWideLength(given) >= static_cast<size_t>(kNameChars)) return nullptr;
    ResWideCopy(name, kNameChars, given);
    CtxStepTable().normalizeConnectionName(printer, name);
  } else {
    const WCHAR* given = SysPrinterInfoName(printerInfo);
    WCHAR* fetched = given ? nullptr : SysGetPrinterNameCopy(printer);
    if (given == nullptr && fetched == nullptr) return nullptr;
    const WCHAR* src = given ? given : fetched;
    if (ResWideLength(src) < static_cast<size_t>(kNameChars)) ResWideCopy(name, kNameChars, src);
    SysFree(fetched);
  }
  if (name[0] == 0) return nullptr;

  const int t = TableForKind(kind);
  DriverContext* found = nullptr;
  SysEnterLock(t + 1);
  for (int s = 0; s < 2 && found == nullptr; ++s) {
    DriverContext* ctx = g_tables[t].slot[s];
    if (ctx != nullptr && Matches(ctx, printer, flags, kind, docMode, name)) {
      found = ctx;
      g_tables[t].slot[s] = nullptr;
    }
  }
  SysLeaveLock(t + 1);
  if (found != nullptr && (flags & kCtxFlagAnyHandle)) {
    found->printer = printer;
    found->second = second;
  }
  return found;
}

DriverContext* CtxCachePark(DriverContext* ctx, WORD mode) {
  if (ctx == nullptr) return nullptr;
  if (mode != kReleasePark && mode != kReleaseParkCaps) return ctx;
  // A context in job-binder mode is never reused.
  if ((ItemGetById(ctx, ItemId::zdmKavelo) & 1) != 0) return ctx;
  const int t = mode == kReleaseParkCaps ? 0 : 1;
  DriverContext* evicted = nullptr;
  SysEnterLock(t + 1);
  DWORD now = GetTickCount();
  CacheTable& table = g_tables[t];
  int slot = table.slot[0] == nullptr ? 0 : table.slot[1] == nullptr ? 1 : -1;
  if (slot < 0) {
    slot = (now - table.stamp[1] > now - table.stamp[0]) ? 1 : 0;
    evicted = table.slot[slot];
  }
  table.slot[slot] = ctx;
  table.stamp[slot] = now;
  SysLeaveLock(t + 1);
  return evicted;
}

int CtxCacheCount() {
  int n = 0;
  for (int t = 0; t < 2; ++t) {
    SysEnterLock(t + 1);
    for (DriverContext* c : g_tables[t].slot) n += c != nullptr;
    SysLeaveLock(t + 1);
  }
  return n;
}

int CtxCacheParkedFor(DWORD kind) {
  CtxCacheExpire(0);
  const int t = TableForKind(kind);
  SysEnterLock(t + 1);
  const int n = (g_tables[t].slot[0] != nullptr) + (g_tables[t].slot[1] != nullptr);
  SysLeaveLock(t + 1);
  return n;
}
