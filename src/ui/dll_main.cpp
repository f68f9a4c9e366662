// zemaui's DllMain: attach sets up the engine's process state and hands the
// engine this library's install flag; detach gives the state back
// (devmode/engine_process.h).
#include "devmode/engine_process.h"
#include "ui/ui_entry.h"
#include "variants/export.h"
#include "win/kernel.h"
#include "win/loader.h"

ZEMA_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    EngineProcessAttach();
    UiInstallFlagAttach();
  } else if (reason == DLL_PROCESS_DETACH) {
    EngineProcessDetach();
  }
  return TRUE;
}
