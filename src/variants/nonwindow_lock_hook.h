// Non-window forms of the settings-lock module's page hook (it answers 0)
// and of its remembered values (none).
// The interface library has the window form (src/pages/lock_page_hook.cpp).
#pragma once

#include "modules/lock_module.h"
#include "modules/module_table.h"

LONG LockPageHook(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }
int LockPageRemembersValues() { return 0; }
