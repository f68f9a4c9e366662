// The custom-paper module: the size limits of every custom length and width
// by paper source, orientation and display unit (the model's own table, or
// the build's default table), the commands that keep the user paper sizes
// portrait and their trays, and the inch copy of the custom document size
// that keeps a size from drifting when the display unit switches.
#pragma once

#include "settings/context.h"
#include "settings/lookup_tables.h"
#include "settings/modules.h"

LONG PaperPageCommand(DriverContext* ctx, WORD command, void* priv);
LONG PaperPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);

// The model's own size-limit table, or null when the default table applies
// (no per-model rows, or none whose mask has the model's bit).
const SizeLimitRow* PaperPageModelLimitTable(DriverContext* ctx);
// Limits of a custom length (length 1) or width (0) for a paper source and
// orientation in dots, for the current display unit and rounded inward to
// whole display steps; 1 when a row applies.
int PaperPageGetSizeLimits(DriverContext* ctx, LONG source, LONG orient, LONG* maximum, LONG* minimum,
                           int length);
// Custom-size edit limits of the custom-paper pages 1017 and 1041 in dots:
// first the maximum, second the minimum. 0 for any other control.
int PaperPageGetControlLimits(DriverContext* ctx, const ControlRecord* control, LONG* first,
                              LONG* second);
// 1 while the custom document size is typed in inches: custom paper, inch
// display, and page 1041 editing the document size.
int PaperPageInInchMode(DriverContext* ctx);
