// The two ContextCacheLocks, one per table of the context cache.
#pragma once

// At library attach (and again at each DrvEnableDriver): initialises both
// ContextCacheLocks (spin count 4000) and destroys every context the
// context cache still holds.
void SysInitLocks();
// At library detach: deletes the initialised locks, closes the mutex.
void SysFreeLocks();
// Enter or leave ContextCacheLock n (1 or 2); a lock whose initialisation
// failed is never entered.
void SysEnterLock(int n);
void SysLeaveLock(int n);
