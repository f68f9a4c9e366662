// Stand-in body of the presets module until its page exists: no event is
// handled and the list stays empty.
#include "modules/preset_module.h"

LONG PresetPageEvent(DriverContext*, LONG, void*, void*) { return 0; }

int PresetAppendEntry(DriverContext*, const WCHAR*, const WCHAR*, const WCHAR*) { return 0; }
int PresetClearList(DriverContext*) { return 0; }
