// The two ContextCacheLocks, one per table of the context cache.
#pragma once

// At library attach: empties the context cache, initialises both
// ContextCacheLocks (spin count 4000).
void SysInitLocks();
// At library detach: deletes the initialised locks, closes the mutex.
void SysFreeLocks();
// Enter or leave ContextCacheLock n (1 or 2); a lock whose initialisation
// failed is never entered.
void SysEnterLock(int n);
void SysLeaveLock(int n);
