// zemaui's DllMain: attach sets up the engine's process state and hands the
// engine this library's install flag; detach gives the state back
// (devmode/engine_process.h), as does the library's unload when DllMain's
// detach has not run (a plain dlclose).
#include "devmode/engine_process.h"
#include "ui/ui_entry.h"
#include "variants/export.h"
#include "win/kernel.h"
#include "win/loader.h"

namespace {

// Set by DllMain's detach, cleared by its attach: the state is given back
// once however the library goes.
bool g_detached = false;

void Detach() {
  if (g_detached) return;
  g_detached = true;
  EngineProcessDetach();
}

// Unloaded by a plain dlclose, the library gives back what its contexts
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
    UiInstallFlagAttach();
  } else if (reason == DLL_PROCESS_DETACH) {
    Detach();
  }
  return TRUE;
}
