// The context-creation steps of the data-file area (see datafile_steps.h).
#include "rules/datafile_steps.h"

#include "rules/image_load.h"
#include "rules/rule_eval.h"

BOOL ImgStepLoadImage(DriverContext* ctx) {
  if (!ctx) return FALSE;
  ctx->image = ImgLoad(ctx);
  return ctx->image && RuleStackAlloc(ctx) == 0;
}

void ImgStepFreeImageUse(DriverContext* ctx) { RuleStackFree(ctx); }
