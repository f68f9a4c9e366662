// Non-window forms of the page framework's own page hook, of the presets
// module's and of the preset refresh's question: they answer 0. The interface library has the window forms
// (src/pages/page_hook.cpp, src/pages/preset_page.cpp).
#pragma once

#include "modules/module_table.h"
#include "settings/ui_services.h"

LONG PageBuiltinHook(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM) { return 0; }
LONG PresetPageHook(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }
int PageAskPresetRefresh(DriverContext*) { return 0; }
