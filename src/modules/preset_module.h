// The presets module: the preset list of the per-printer INI. Its page is
// still to come; the engine sees a module that handles no event.
#pragma once

#include "settings/context.h"
#include "settings/modules.h"

LONG PresetPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);

// Preset list of the per-printer INI: append one preset, or empty the list.
int PresetAppendEntry(DriverContext* ctx, const WCHAR* path, const WCHAR* name,
                      const WCHAR* comment);
int PresetClearList(DriverContext* ctx);
