// The colour-matching module: its commands and events, and the rule items
// 1292-1307 that it computes.
#pragma once

#include "settings/context.h"
#include "settings/modules.h"

LONG ColorPageCommand(DriverContext* ctx, WORD command, void* priv);
LONG ColorPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);

// Rule items 1292-1307; 0 for other ids.
LONG ColorPageJudgeHook(DriverContext* ctx, WORD id);
