// Control surface of the stand-in OS for tests and the zema program: where
// the machine's state lives and the knobs a test turns (clock, identity).
// Nothing in the deliverables calls these.
#pragma once

#include "win/types.h"

// Sets the root folder that holds every piece of the machine's state. When
// never called, the root comes from the ZEMA_ROOT environment variable.
// Creates the folder skeleton (drives, Windows and system folders) when
// missing. Returns FALSE when the folder cannot be made.
WINBASEAPI BOOL PlatInit(const char* root);

// The root folder in use (UTF-8, no trailing slash), or "" when none is set.
WINBASEAPI const char* PlatRoot();

// Forgets cached configuration so the next call rereads platform.ini.
WINBASEAPI void PlatReloadConfig();

// Fixes GetTickCount at the given value (tests); PlatClearTickCount returns
// to the real clock.
WINBASEAPI void PlatSetTickCount(DWORD ticks);
WINBASEAPI void PlatClearTickCount();

// Fixes GetLocalTime/GetSystemTime (tests); a null argument returns to the
// real clock.
WINBASEAPI void PlatSetLocalTime(const SYSTEMTIME* st);
