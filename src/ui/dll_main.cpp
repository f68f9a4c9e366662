// zemaui's DllMain, and the entry points of zemaui that are not built yet:
// each fails cleanly with ERROR_CALL_NOT_IMPLEMENTED until its subsystem
// lands.
#include "devmode/engine_process.h"
#include "ui/ui_entry.h"
#include "variants/export.h"
#include "win/kernel.h"
#include "win/loader.h"

#define ZEMA_STUB(name)                          \
  ZEMA_EXPORT LONG_PTR name() {                  \
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);    \
    return 0;                                    \
  }

// Attach sets up the engine's process state and hands the engine this
// library's install flag; detach gives the state back
// (devmode/engine_process.h).
ZEMA_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    EngineProcessAttach();
    UiInstallFlagAttach();
  } else if (reason == DLL_PROCESS_DETACH) {
    EngineProcessDetach();
  }
  return TRUE;
}
