// The machine's font families for the libraries that have no window system
// (the status interface checks a face name with it): the same families the
// window system's EnumFontFamiliesW hands out, as fontconfig lists them.
#pragma once

#include "win/types.h"

// Font type bits of the family of that name (compared without regard to
// case): 0x4 for a TrueType family, 0x1 for a bitmap family, 0 for an
// outline family of another format; -1 when the machine has no family of
// that name, or for a null or empty name.
WINBASEAPI LONG GetFontFamilyTypeW(LPCWSTR family);
