// zemaexc's DllMain, and the programming interfaces of zemaexc that are not
// built yet (the status and capability interface): each fails cleanly (-1
// with ERROR_CALL_NOT_IMPLEMENTED) until its subsystem lands.
#include "datafile/image_cache.h"
#include "settings/context.h"
#include "settings/context_cache.h"
#include "settings/handle_table.h"
#include "settings/sys_locks.h"
#include "variants/export.h"
#include "win/kernel.h"
#include "win/loader.h"

#define ZEMA_STUB(name)                          \
  ZEMA_EXPORT LONG name() {                      \
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);    \
    return -1;                                   \
  }

// Attach sets up the engine's process state (an empty context cache, its
// locks). Detach gives back what the handles of the process left behind:
// the parked contexts go first, since destroying one may still read its
// image; the data images, the context template and the handle table follow
// once no context is left; the locks and the mutex handle go last.
ZEMA_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    SysInitLocks();
  } else if (reason == DLL_PROCESS_DETACH) {
    CtxCacheExpire(1);
    ImgFreeProcessCache();
    CtxFreeTemplate();
    HandleTableFree();
    SysFreeLocks();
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
