// Entry points of zemagr that are not built yet: each fails cleanly with
// ERROR_CALL_NOT_IMPLEMENTED until the graphics driver lands.
#include "variants/export.h"
#include "win/kernel.h"

ZEMA_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) { return TRUE; }

ZEMA_EXPORT BOOL DrvEnableDriver(ULONG engine_version, ULONG size, void* data) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return FALSE;
}

ZEMA_EXPORT void DrvDisableDriver() {}

ZEMA_EXPORT BOOL DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return FALSE;
}
