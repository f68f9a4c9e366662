// Non-window form of the page framework's own page hook: it answers 0.
// The interface library has the window form (src/pages/page_hook.cpp).
#pragma once

#include "settings/ui_services.h"

LONG PageBuiltinHook(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM) { return 0; }
