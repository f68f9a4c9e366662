// Process and thread pseudo handles of the stand-in OS, and the one process
// call the install steps use (CreateProcessW, waited on with
// WaitForSingleObject from win/synch.h).
#pragma once

#include "win/types.h"

// The pseudo handles of the calling process (-1) and thread (-2); valid in
// every call that takes a process or thread handle, never closed.
WINBASEAPI HANDLE GetCurrentProcess();
WINBASEAPI HANDLE GetCurrentThread();
