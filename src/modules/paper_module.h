// The custom-paper module: its commands and events, and the edit limits of
// its custom-size fields.
#pragma once

#include "settings/context.h"
#include "settings/modules.h"

LONG PaperPageCommand(DriverContext* ctx, WORD command, void* priv);
LONG PaperPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);

// Custom-size edit limits of the custom-paper pages 1017 and 1041 in dots:
// first the maximum, second the minimum. 0 for any other control.
int PaperPageGetControlLimits(DriverContext* ctx, const ControlRecord* control, LONG* first,
                              LONG* second);
