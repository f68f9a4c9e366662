// zemaexc's DllMain: attach sets up the engine's process state and gives
// the engine this library's own steps (the common settings block of its
// devmodes is neither marked nor applied); detach gives the state back
// (devmode/engine_process.h), as does the library's unload when DllMain's
// detach has not run (a plain dlclose).
#include "api/exc_modules.h"
#include "devmode/common_block.h"
#include "devmode/engine_process.h"
#include "settings/context_steps.h"
#include "variants/export.h"
#include "win/kernel.h"
#include "win/loader.h"

namespace {

// This library's merge takes a devmode's public and private settings, not
// its common settings block: the block's requests (defaults, a device
// query, settings by name) belong to the interface library's merge.
int SkipCommonBlock(DriverContext*, BYTE*) { return 1; }

// Set by DllMain's detach, cleared by its attach: the state is given back
// once however the library goes.
bool g_detached = false;

void Detach() {
  if (g_detached) return;
  g_detached = true;
  ModSetTable(nullptr, 0);
  EngineProcessDetach();
}

// Unloaded by a plain dlclose, the library gives back what its handles
// left for the process; nothing else can reach it once the library is gone.
__attribute__((destructor)) void Unload() {
  if (!EngineProcessEnding()) Detach();
}

}  // namespace

ZEMA_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    g_detached = false;
    EngineProcessAttach();
    // The devmodes this library builds carry the common block's header
    // without its marker.
    CtxStepTable().writeCommonHeader = CommonWriteHeaderUnmarked;
    CtxStepTable().applyCommonBlock = SkipCommonBlock;
    // The modules without their pages and with the reduced callbacks.
    ExcUseModuleTable();
  } else if (reason == DLL_PROCESS_DETACH) {
    Detach();
  }
  return TRUE;
}
