// zemaui's DllMain, and the entry points of zemaui that are not built yet:
// each fails cleanly with ERROR_CALL_NOT_IMPLEMENTED until its subsystem
// lands.
#include "datafile/image_cache.h"
#include "settings/context.h"
#include "settings/context_cache.h"
#include "settings/handle_table.h"
#include "settings/sys_locks.h"
#include "variants/export.h"
#include "win/kernel.h"
#include "win/loader.h"

#define ZEMA_STUB(name)                          \
  ZEMA_EXPORT LONG_PTR name() {                  \
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);    \
    return 0;                                    \
  }

// Attach sets up the engine's process state (an empty context cache, its
// locks). Detach gives back what the library's contexts left behind: the
// parked contexts go first, since destroying one may still read its image;
// the data images, the context template and the handle table follow once no
// context is left; the locks and the mutex handle go last.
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
ZEMA_STUB(DrvDocumentPropertySheets)
ZEMA_STUB(DrvDevicePropertySheets)
ZEMA_STUB(DrvDocumentProperties)
ZEMA_STUB(DrvAdvancedDocumentProperties)
ZEMA_STUB(PrinterProperties)
ZEMA_STUB(DrvDeviceCapabilities)
ZEMA_STUB(DrvConvertDevMode)
ZEMA_STUB(DrvDocumentEvent)
ZEMA_STUB(DrvPrinterEvent)
ZEMA_STUB(DrvUpgradePrinter)
ZEMA_STUB(DevQueryPrintEx)
