// zemaexc's DllMain, and the programming interfaces of zemaexc that are not
// built yet (the status and capability interface): each fails cleanly (-1
// with ERROR_CALL_NOT_IMPLEMENTED) until its subsystem lands.
#include "devmode/engine_process.h"
#include "variants/export.h"
#include "win/kernel.h"
#include "win/loader.h"

#define ZEMA_STUB(name)                          \
  ZEMA_EXPORT LONG name() {                      \
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);    \
    return -1;                                   \
  }

// Attach sets up the engine's process state; detach gives it back
// (devmode/engine_process.h).
ZEMA_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    EngineProcessAttach();
  } else if (reason == DLL_PROCESS_DETACH) {
    EngineProcessDetach();
  }
  return TRUE;
}
ZEMA_STUB(ZEMADrvCheckAPIVer)
ZEMA_STUB(ZEMADrvEnable)
ZEMA_STUB(ZEMADrvInit)
ZEMA_STUB(ZEMADrvGetCaps)
ZEMA_STUB(ZEMADrvGetStatus)
ZEMA_STUB(ZEMADrvSetStatus)
ZEMA_STUB(ZEMADrvGetDevmode)
ZEMA_STUB(ZEMADrvGetDevmodeEx)
ZEMA_STUB(ZEMADrvSaveQualityData)
ZEMA_STUB(ZEMADrvRestoreQualityData)
ZEMA_STUB(ZEMADrvGetLastError)
ZEMA_STUB(ZEMADrvDisable)
