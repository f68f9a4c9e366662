// Mutexes and waits of the stand-in OS. A named mutex is one object for
// every thread and process on the machine (same root folder): recursive for
// the thread that owns it, exclusive for everyone else, and released by the
// system when its owner dies (the next waiter gets WAIT_ABANDONED and owns
// it). "Global\" and "Local\" name one namespace. Waits also work on process
// handles (until the process ends).
#pragma once

#include "win/files.h"
#include "win/security.h"
#include "win/types.h"

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_FAILED 0xFFFFFFFFu
// WAIT_TIMEOUT (258) is in win/errors.h.

#define MUTEX_MODIFY_STATE 0x0001
#define MUTEX_ALL_ACCESS 0x001F0001

// Creates or opens a mutex. With a name that already exists anywhere on the
// machine it returns a handle to that mutex and sets ERROR_ALREADY_EXISTS
// (initial_owner is then ignored); otherwise the last error is 0. A null
// name makes a mutex private to the process. attributes may carry a
// descriptor (a NULL DACL lets everyone use it); an invalid one fails.
WINBASEAPI HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCWSTR name);

// Opens an existing named mutex; ERROR_FILE_NOT_FOUND when none exists.
WINBASEAPI HANDLE OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name);

// Gives up one level of ownership; ERROR_NOT_OWNER when the calling thread
// does not own the mutex.
WINBASEAPI BOOL ReleaseMutex(HANDLE mutex);

// Waits up to ms milliseconds (INFINITE: for ever) for a mutex or a process.
// Returns WAIT_OBJECT_0, WAIT_ABANDONED (a mutex whose owner died: now
// owned by the caller), WAIT_TIMEOUT, or WAIT_FAILED with the last error.
WINBASEAPI DWORD WaitForSingleObject(HANDLE handle, DWORD ms);
