// zemaexc's DllMain: attach sets up the engine's process state and gives
// the engine this library's own steps; detach gives the state back
// (devmode/engine_process.h).
#include "devmode/common_block.h"
#include "devmode/engine_process.h"
#include "settings/context_steps.h"
#include "variants/export.h"
#include "win/kernel.h"
#include "win/loader.h"

ZEMA_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    EngineProcessAttach();
    // The devmodes this library builds carry the common block's header
    // without its marker.
    CtxStepTable().writeCommonHeader = CommonWriteHeaderUnmarked;
  } else if (reason == DLL_PROCESS_DETACH) {
    EngineProcessDetach();
  }
  return TRUE;
}
