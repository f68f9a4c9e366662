// Body of the presets module until its page exists: no event is handled;
// the list calls append to and empty the preset list of the per-printer INI.
#include "modules/preset_module.h"

#include "storage/user_lists.h"

LONG PresetPageEvent(DriverContext*, LONG, void*, void*) { return 0; }

int PresetAppendEntry(DriverContext* ctx, const WCHAR* path, const WCHAR* name,
                      const WCHAR* comment) {
  return PresetAppendToList(ctx, path, name, comment);
}

int PresetClearList(DriverContext* ctx) { return PresetClearCount(ctx); }
