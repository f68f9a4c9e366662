// Non-window forms of the installed-options and font-substitution modules'
// page hooks (they answer 0). The interface library has the window forms
// (src/pages/option_page_hook.cpp, font_page_hook.cpp).
#pragma once

#include "modules/module_table.h"

LONG OptionPageHook(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }
LONG FontPageHook(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }
