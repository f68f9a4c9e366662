// The context-creation steps that the data-file area brings (see
// settings/context_steps.h): the data image of the printer and the rule
// stack that goes with it.
#pragma once

#include "settings/context.h"

// Loads the image of the printer's data file (ImgLoad, under the
// DriverMutex) into ctx->image and allocates the rule stack; FALSE when the
// printer names no data file, it cannot be compiled or memory runs out.
BOOL ImgStepLoadImage(DriverContext* ctx);
// Frees the rule stack; the image stays with the process cache.
void ImgStepFreeImageUse(DriverContext* ctx);
