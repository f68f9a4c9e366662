// Resource strings of the context's language library (res_text.h). The
// language library is loaded by full path on first use and kept in the
// context. Until the platform can load libraries, no library is ever
// found: every string is missing, so buffers stay empty and results are 0,
// which is the documented answer for a missing library.
#include "settings/context_steps.h"
#include "settings/res_text.h"

HMODULE ResGetLangDll(DriverContext* ctx) { return ctx ? ctx->langDll : nullptr; }

int ResLoadString(DriverContext* ctx, UINT, WCHAR* buffer, int chars, int) {
  if (buffer != nullptr && chars > 0) buffer[0] = 0;
  ResGetLangDll(ctx);
  return 0;
}

void ResFreeDlls(DriverContext* ctx) {
  if (ctx == nullptr) return;
  ctx->langDll = nullptr;
  ctx->commonDll = nullptr;
}
