// The DriverMutex shared by all libraries and processes.
#pragma once

#include "settings/context.h"

// Name of the DriverMutex.
#define ZEMA_DRIVER_MUTEX_NAME u"Global\\ZemaMutexTse"

// Takes / releases the DriverMutex for a context (or for none: null). A
// context created with flag 0x100 never touches it; a mutex that cannot be
// created is skipped. Recursive for the owning thread.
void SysWaitMutex(DriverContext* ctx);
void SysReleaseMutex(DriverContext* ctx);
// Creates the named mutex with a NULL DACL; null when a step fails.
HANDLE SysCreateGlobalMutex();
// Closes the process's mutex handle when there is one (attach and detach).
void SysCloseDriverMutex();

// Holds the DriverMutex for a scope (re-entrant for this thread).
class SysMutexHeld {
 public:
  explicit SysMutexHeld(DriverContext* ctx) : ctx_(ctx) { SysWaitMutex(ctx_); }
  ~SysMutexHeld() { SysReleaseMutex(ctx_); }
  SysMutexHeld(const SysMutexHeld&) = delete;
  SysMutexHeld& operator=(const SysMutexHeld&) = delete;

 private:
  DriverContext* ctx_;
};
