// A user's change of a control's value and the refresh of a page after it.
#include "pages/pages.h"
#include "rules/control_rules.h"
#include "rules/rule_eval.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "settings/ui_services.h"

int PageApplyControlValue(DriverContext* ctx, PageRecord* page, ControlRecord* control, LONG shown) {
  if (ctx == nullptr || control == nullptr || control->item == nullptr) return 0;
  ItemSetShown(ctx, control->item, shown);
  // The modules hear of the change first; then the data file's transact
  // rules of the feature follow the new value.
  ModEvValueChangedArgs changed{page, control->uiRecord};
  ModBroadcast(ctx, kModEvValueChanged, &changed);
  if (control->uiRecord != 0) RuleApplyTransact(control->uiRecord, ctx);
  if (control->changeAction != 0) PageRunChangeAction(ctx, control->changeAction);
  return 1;
}

namespace {

bool IsListClass(WORD cls) {
  return cls == kCtlClassList || cls == kCtlClassCombo || cls == kCtlClassPresetList;
}

}  // namespace

void PageRefresh(DriverContext* ctx, PageRecord* page, int force) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr || page == nullptr || page->window == nullptr) return;
  PageFrameState& pf = wa->pageFrame;
  if (pf.initialising || pf.refreshing) return;
  pf.refreshing = 1;
  const bool changed = PageAnyItemChanged(ctx) != 0;
  for (int i = 0; page->controls != nullptr && i < page->controlCount; ++i) {
    ControlRecord& c = page->controls[i];
    if (c.window == nullptr) continue;
    // A feature the rules switch off as a whole greys its control; the
    // lists show only the options the rules offer now.
    const int disabled = CtxIsCommandDisabled(ctx, c.featureKey) ? 1 : 0;
    const WORD enable = static_cast<WORD>(disabled << kControlGreyedShift);
    const bool enableChanged = (c.state & kControlGreyedMask) != enable;
    c.state = static_cast<WORD>((c.state & ~(kControlGreyedMask | kControlHiddenMask)) | enable);
    if (force || enableChanged) EnableWindow(c.window, disabled ? FALSE : TRUE);
    if (force || !IsWindowVisible(c.window)) ShowWindow(c.window, SW_SHOW);
    if ((force || changed) && IsListClass(c.classId) && !(c.flags & kCtlFlagNoListReinit)) {
      CtlInit(ctx, page, &c);
    }
    if (force || changed) CtlShowValue(ctx, page, &c);
  }
  PageClearItemChanges(ctx);
  pf.refreshing = 0;
}

int PageAnyItemChanged(DriverContext* ctx) {
  if (ctx == nullptr || ctx->items == nullptr) return 0;
  for (int i = 0; i < ctx->items->count; ++i) {
    if (ctx->items->records[i].state & kItemChangeMarkMask) return 1;
  }
  return 0;
}

void PageClearItemChanges(DriverContext* ctx) {
  if (ctx == nullptr || ctx->items == nullptr) return;
  for (int i = 0; i < ctx->items->count; ++i) {
    ctx->items->records[i].state = static_cast<uint16_t>(ctx->items->records[i].state & ~kItemChangeMarkMask);
  }
}
