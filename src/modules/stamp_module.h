// The stamps module.
#pragma once

#include "settings/context.h"
#include "settings/modules.h"

LONG StampPageCommand(DriverContext* ctx, WORD command, void* priv);
LONG StampPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);
