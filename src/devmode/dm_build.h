// Default settings: the default SettingsBuffer of a new context, built from
// the printer's own default devmode or from the data file's item defaults,
// the public-field table and the system's environment flags.
#pragma once

#include "settings/context.h"

// A new zero-filled SettingsBuffer with the defaults of a context of type
// kind (the low byte of the creation flags), or null when memory is short.
// The printer's own default devmode is its basis when it has this build's
// sizes and layout (except for type 3); otherwise full defaults are built.
// The context's buffer pointer is borrowed for the call and put back.
BYTE* DmBuildDefault(DriverContext* ctx, int kind);
// Defaults for every item and public field of the context's buffer: item
// defaults, the build's driver version, the public-field table, the repair
// pass, the geometry, the common-block header and the environment flags.
void DmSetFullDefaults(DriverContext* ctx);
// The private header, then every item's data-file default (0 without a
// feature; the font tables of ids 10004-10009 are left alone), the
// language items, the default font name, the character-set items and the
// driver id.
void DmSetItemDefaults(DriverContext* ctx);
// Data-file defaults of the user region's items (region 3, table index 722
// on), then the build's driver version into item 1250.
void DmSetUserRegionDefaults(DriverContext* ctx);
// The 18 EnvironmentFlags bytes, in their fixed order, from the system tests.
void DmSetEnvironmentFlags(DriverContext* ctx);
// Copies the printer's default devmode over the context's devmode when it
// has the same sizes and driver version and a current private part.
void DmTakePrinterDevmode(DriverContext* ctx);
