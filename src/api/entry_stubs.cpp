// Programming interfaces of zemaexc that are not built yet (the status and
// capability interface): each fails cleanly (-1 with
// ERROR_CALL_NOT_IMPLEMENTED) until its subsystem lands.
#include "variants/export.h"
#include "win/kernel.h"

#define ZEMA_STUB(name)                          \
  ZEMA_EXPORT LONG name() {                      \
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);    \
    return -1;                                   \
  }

ZEMA_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) { return TRUE; }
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
