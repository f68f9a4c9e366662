// The two ContextCacheLocks (sys_locks.h): critical sections with a spin
// count of 4000, one per cache table, each with its initialised flag. A lock
// whose initialisation failed is never entered or left, and the cache then
// runs unguarded, as the system always has.
#include <atomic>
#include <mutex>

#include "settings/context_cache.h"
#include "settings/sys_locks.h"
#include "settings/sys_mutex.h"
#include "win/kernel.h"

namespace {

constexpr DWORD kCacheLockSpin = 4000;

struct CacheLock {
  CRITICAL_SECTION cs;
  std::atomic<LONG> state;  // 0 not yet, 1 initialised, other: initialisation failed
};
CacheLock g_locks[2];

// Serialises first-use initialisation: two threads that both find a lock
// not yet initialised must not initialise it twice.
std::mutex g_initGuard;

void InitLock(CacheLock& l) {
  l.state = InitializeCriticalSectionAndSpinCount(&l.cs, kCacheLockSpin) ? 1 : 2;
}

CacheLock* LockOf(int n) { return (n == 1 || n == 2) ? &g_locks[n - 1] : nullptr; }

}  // namespace

void SysInitLocks() {
  {
    std::lock_guard<std::mutex> guard(g_initGuard);
    // A lock already made on first use stays as it is: making it again would
    // lose the one a thread may be inside.
    for (CacheLock& l : g_locks) {
      if (l.state.load() != 1) InitLock(l);
    }
  }
  // Contexts parked by an earlier start are destroyed, not forgotten: the
  // graphics library starts the engine again at every DrvEnableDriver, and
  // emptying the tables would lose what those contexts hold.
  CtxCacheExpire(1);
  // The handle of an earlier attach, if any, is closed rather than lost.
  SysCloseDriverMutex();
}

void SysFreeLocks() {
  {
    std::lock_guard<std::mutex> guard(g_initGuard);
    for (CacheLock& l : g_locks) {
      if (l.state == 1) DeleteCriticalSection(&l.cs);
      l.state = 0;
    }
  }
  SysCloseDriverMutex();
}

void SysEnterLock(int n) {
  CacheLock* l = LockOf(n);
  if (l == nullptr) return;
  if (l->state.load() == 0) {
    std::lock_guard<std::mutex> guard(g_initGuard);
    if (l->state.load() == 0) InitLock(*l);
  }
  if (l->state == 1) EnterCriticalSection(&l->cs);
}

void SysLeaveLock(int n) {
  CacheLock* l = LockOf(n);
  if (l != nullptr && l->state == 1) LeaveCriticalSection(&l->cs);
}
