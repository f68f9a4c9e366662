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

// The preset whose name equals name exactly: among several, preferred when
// it is one of them, else the first; -1 when none has it.
int PresetPageFindByName(DriverContext* ctx, const WCHAR* name, int preferred);
// The later preset of the first pair that share a name, -1 when every name
// differs.
int PresetPageFindDuplicate(DriverContext* ctx);
// The "Name" (field 1) or "Comment" (field 2) of the preset whose key a row
// of a preset list shows (the row's text), into buffer of chars characters
// ("" when the key has none). 0 when the row's text can be no key.
int PresetPageReadEntryText(DriverContext* ctx, const WCHAR* rowText, int field, WCHAR* buffer, int chars);
// The presets' page message: a duplicate name at index wParam.
inline constexpr UINT kPresetMsgDuplicate = 0x8004;
