// The data-image steps of the three libraries: every context of types 0-3
// gets the image of its printer's data file, and the rule stack with it.
// Included by exactly one source file of each library.
#pragma once

#include "rules/datafile_steps.h"
#include "settings/context_steps.h"

BOOL CtxLibraryLoadImage(DriverContext* ctx) { return ImgStepLoadImage(ctx); }
void CtxLibraryFreeImageUse(DriverContext* ctx) { ImgStepFreeImageUse(ctx); }
