// Resource strings of the context's language library (res_strings.h). The
// library is loaded from its full path on first use and kept in the
// context until ResFreeDlls. It is a resource-only library (no code), so it
// is loaded as a data file. A missing library or string leaves the buffer
// empty and gives 0.
#include <cstring>

#include "plat/load.h"
#include "settings/context_steps.h"
#include "settings/res_strings.h"
#include "settings/res_text.h"
#include "settings/ui_services.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/wcrt.h"

HMODULE ResGetLangDll(DriverContext* ctx) {
  if (ctx == nullptr) return nullptr;
  if (ctx->langDll != nullptr) return ctx->langDll;
  WCHAR path[kPathChars];
  path[0] = 0;
  CtxStepTable().resourceDllPath(ctx, path);
  if (path[0] == 0) return nullptr;
  // A library that failed to load fails again while nothing stored on the
  // machine has changed (no process has installed it since), this
  // process's state is the same and no library of its name has been loaded
  // in the process since (a load by that name would take it): a display
  // language the driver has no library for is not looked for in the
  // driver's folder at every string. Both numbers are read before the
  // load, so a change during it moves them past the ones kept.
  LibraryMiss& miss = ctx->langDllMiss;
  const ULONGLONG generation = PlatStoreGeneration();
  const ULONGLONG stamp = PlatStateStamp();
  if (generation != 0 && stamp != 0 && miss.generation == generation && miss.stamp == stamp &&
      WStrCmp(miss.path, path) == 0 && GetModuleHandleW(path) == nullptr) {
    SetLastError(miss.error);
    return nullptr;
  }
  ctx->langDll = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (ctx->langDll == nullptr) {
    miss.error = GetLastError();
    std::memcpy(miss.path, path, sizeof path);
    miss.generation = stamp != 0 ? generation : 0;
    miss.stamp = stamp;
  }
  return ctx->langDll;
}

int ResLoadString(DriverContext* ctx, UINT id, WCHAR* buffer, int chars, int expand) {
  if (buffer == nullptr || chars < 1) return 0;
  buffer[0] = 0;
  HMODULE dll = ResGetLangDll(ctx);
  if (dll == nullptr) return 0;
  int n = LoadStringW(dll, id, buffer, chars);
  if (n <= 0) {
    buffer[0] = 0;
    return 0;
  }
  // With the expand flag the string's dynamic parts are completed within
  // the caller's capacity; the caller then reads the buffer only.
  if (!expand) return n;
  ResExpandString(ctx, id, buffer, chars);
  return 0;
}

void ResFreeDlls(DriverContext* ctx) {
  if (ctx == nullptr) return;
  if (ctx->langDll != nullptr) FreeLibrary(ctx->langDll);
  if (ctx->commonDll != nullptr) FreeLibrary(ctx->commonDll);
  ctx->langDll = nullptr;
  ctx->commonDll = nullptr;
}
