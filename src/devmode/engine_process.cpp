// The engine's process state at library attach and detach (see
// engine_process.h).
#include "devmode/engine_process.h"

#include "datafile/image_cache.h"
#include "settings/context.h"
#include "settings/context_cache.h"
#include "settings/handle_table.h"
#include "settings/sys_locks.h"

namespace {

// Static objects are destroyed at the process's end before any library's
// unload functions run, and at a dlclose after them: this one's destructor
// tells the two apart.
bool g_ending = false;
struct EndWatch {
  EndWatch() = default;
  EndWatch(const EndWatch&) = delete;
  EndWatch& operator=(const EndWatch&) = delete;
  ~EndWatch() { g_ending = true; }
} g_endWatch;

}  // namespace

bool EngineProcessEnding() { return g_ending; }

void EngineProcessAttach() { SysInitLocks(); }

void EngineProcessDetach() {
  CtxCacheExpire(1);
  ImgFreeProcessCache();
  CtxFreeTemplate();
  HandleTableFree();
  SysFreeLocks();
}
