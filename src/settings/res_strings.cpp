// Resource strings of the context's language library (res_strings.h). The
// library is loaded from its full path on first use and kept in the
// context until ResFreeDlls. It is a resource-only library (no code), so it
// is loaded as a data file. A missing library or string leaves the buffer
// empty and gives 0.
#include "settings/context_steps.h"
#include "settings/res_strings.h"
#include "settings/res_text.h"
#include "win/loader.h"

HMODULE ResGetLangDll(DriverContext* ctx) {
  if (ctx == nullptr) return nullptr;
  if (ctx->langDll != nullptr) return ctx->langDll;
  WCHAR path[kPathChars];
  path[0] = 0;
  CtxStepTable().resourceDllPath(ctx, path);
  if (path[0] == 0) return nullptr;
  ctx->langDll = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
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
  // With the expand flag the string's dynamic part follows (the size text
  // of a free size for strings 109-118, which the user lists supply); the
  // result is then 0 by contract.
  return expand ? 0 : n;
}

void ResFreeDlls(DriverContext* ctx) {
  if (ctx == nullptr) return;
  if (ctx->langDll != nullptr) FreeLibrary(ctx->langDll);
  if (ctx->commonDll != nullptr) FreeLibrary(ctx->commonDll);
  ctx->langDll = nullptr;
  ctx->commonDll = nullptr;
}
