// The ContextCache: two tables of two slots (table 1 capability contexts,
// table 2 all others), each guarded by its ContextCacheLock, where released
// contexts wait to be reused.
#pragma once

#include "settings/context.h"

// Destroys every parked context older than 500 ms, or all of them when all is 1.
void CtxCacheExpire(int all);
// A matching parked context, taken out of the cache, or null.
DriverContext* CtxCacheLookup(HANDLE printer, HANDLE second, DWORD reserved, WORD flags,
                              DWORD kind, DWORD docMode, const PRINTER_INFO_2W* printerInfo);
// Parks ctx under mode; returns what the caller must destroy (ctx itself
// when it is not parked, an evicted context, or null).
DriverContext* CtxCachePark(DriverContext* ctx, WORD mode);
// Number of contexts parked now (tests and diagnostics).
int CtxCacheCount();
// Destroys the expired parked contexts (as a lookup does first) and returns
// the number parked in the table of the kind: with none, a creation need
// not ask for the printer's name to look.
int CtxCacheParkedFor(DWORD kind);
