// Processes and threads of the stand-in OS: the pseudo handles that name the
// caller in the token and process calls.
#include "win/process.h"

WINBASEAPI HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }
WINBASEAPI HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }
