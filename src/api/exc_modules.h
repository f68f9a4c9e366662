// zemaexc's feature-module table: the same ten modules in the same order as
// the sheets', with no page work (every page hook answers 0) and the
// command and event callbacks reduced to what a settings interface without
// windows needs. The library installs it when it is loaded.
#pragma once

#include "modules/module_table.h"
#include "settings/modules.h"

extern const FeatureModule kExcModuleTable[kFeatureModuleCount];
// Makes kExcModuleTable the table of every context made from now on.
void ExcUseModuleTable();

// The page hook of every module: no module sees a window message here.
LONG ModStubPageHook(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*);
LONG ModStubEvent(DriverContext*, LONG, void*, void*);

// The reduced callbacks.
LONG ExcColorPageCommand(DriverContext* ctx, WORD command, void* priv);
LONG ExcPaperPageCommand(DriverContext* ctx, WORD command, void* priv);
LONG ExcChapterPageCommand(DriverContext* ctx, WORD command, void* priv);
LONG ExcChapterPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);
LONG ExcLockPageCommand(DriverContext* ctx, WORD command, void* priv);
LONG ExcLockPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);
LONG ExcJobPageCommand(DriverContext* ctx, WORD command, void* priv);
LONG ExcJobPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);
