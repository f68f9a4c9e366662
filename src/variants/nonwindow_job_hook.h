// Non-window forms of the job-type module's page hook (it answers 0), of
// its hidden-functions dialog (nothing opens) and of its conflict command
// (no page asks). The interface library has the window forms
// (src/pages/job_page_hook.cpp).
#pragma once

#include "modules/job_module.h"
#include "modules/module_table.h"

void JobPageOpenHiddenDialog(DriverContext*, HWND) {}

void JobPageResolveLastCommand(DriverContext*) {}

LONG JobPageHook(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }
