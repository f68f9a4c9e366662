// Non-window forms of the stamps and colour modules' page hooks (they
// answer 0). The interface library has the window forms
// (src/pages/stamp_page_hook.cpp, src/pages/color_page_hook.cpp).
#pragma once

#include "modules/module_table.h"

LONG StampPageHook(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }
LONG ColorPageHook(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }
