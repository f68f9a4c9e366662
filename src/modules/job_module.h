// The job-type module: its commands and events, and the rule items
// 1404-1419 that it computes.
#pragma once

#include "settings/context.h"
#include "settings/modules.h"

LONG JobPageCommand(DriverContext* ctx, WORD command, void* priv);
LONG JobPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);

// Rule items 1404-1419; 0 for other ids.
LONG JobPageJudgeHook(DriverContext* ctx, WORD id);
