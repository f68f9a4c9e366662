// Non-window form of the settings-summary module's page hook (it answers
// 0). The interface library has the window form
// (src/pages/summary_page_hook.cpp).
#pragma once

#include "modules/module_table.h"

LONG SummaryPageHook(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }
