// The engine's process state at library attach and detach (see
// engine_process.h).
#include "devmode/engine_process.h"

#include "datafile/image_cache.h"
#include "settings/context.h"
#include "settings/context_cache.h"
#include "settings/handle_table.h"
#include "settings/sys_locks.h"

void EngineProcessAttach() { SysInitLocks(); }

void EngineProcessDetach() {
  CtxCacheExpire(1);
  ImgFreeProcessCache();
  CtxFreeTemplate();
  HandleTableFree();
  SysFreeLocks();
}
