// The settings-lock module.
#pragma once

#include "settings/context.h"
#include "settings/modules.h"

LONG LockPageCommand(DriverContext* ctx, WORD command, void* priv);
LONG LockPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);
