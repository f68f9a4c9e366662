// Non-window form of the custom-paper module's page hook (it answers 0).
// The interface library has the window form (src/pages/paper_page_hook.cpp).
#pragma once

#include "modules/module_table.h"

LONG PaperPageHook(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }
