// Helpers every control class uses: the shown value and the walk of a rule
// node's available options.
#include "datafile/image_format.h"
#include "pages/controls/control_classes.h"
#include "rules/rule_eval.h"
#include "settings/item_values.h"

LONG CtlShown(DriverContext* ctx, const ControlRecord* control) {
  return control->item ? ItemGetShown(ctx, control->item) : 0;
}

DWORD CtlFirstOption(DriverContext* ctx, DWORD uiRecord) {
  if (ctx->image == nullptr || uiRecord == 0) return 0;
  return ImgRec<UiRecord>(ctx->image, uiRecord).options;
}

bool CtlOptionAvailable(DriverContext* ctx, DWORD uiRecord, WORD valueId, DWORD ruleRow) {
  return ruleRow == 0 || RuleIsValueDisabled(uiRecord, valueId, ctx) == 0;
}
