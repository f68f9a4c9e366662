// Non-window form of the chapters module's page hook (it answers 0). The
// interface library has the window form (src/pages/chapter_page_hook.cpp).
#pragma once

#include "modules/module_table.h"

LONG ChapterPageHook(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }
