// The font-substitution module.
#pragma once

#include "settings/context.h"
#include "settings/modules.h"

LONG FontPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);
