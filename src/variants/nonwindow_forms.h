// Non-window forms of the services that have a window form in the
// interface library: page hooks answer 0, message boxes show nothing and
// answer as documented in settings/ui_services.h. Included by exactly one
// source file of each library that has no window code (and by the tests),
// so each function has one definition per link.
#pragma once

#include "modules/module_table.h"
#include "settings/ui_services.h"

void SysRestoreClassWndProcs(DriverContext*, HWND) {}

void PageSetControlText(DriverContext*, ControlRecord*, const WCHAR*) {}

// The custom-paper page is refreshed (event 47) only where it is shown.
int PaperPageHandlesRefresh() { return 0; }
