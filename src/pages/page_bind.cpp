// Binding a context's copy of the page table to its items and its data
// image, once per sheet.
#include "pages/page_hook.h"
#include "pages/pages.h"
#include "rules/control_rules.h"
#include "settings/item_store.h"

namespace {

// The context counts as bound when any control of its first page has a
// rule node, or once the binding ran (a context without a data image binds
// no rule node, and must not run the sheet's set-up again for every page).
bool IsBound(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  if (wa != nullptr && wa->pageFrame.bound) return true;
  PageTable* t = ctx->pages;
  if (t == nullptr || t->count <= 0 || t->pages == nullptr) return false;
  const PageRecord& first = t->pages[0];
  for (int i = 0; first.controls != nullptr && i < first.controlCount; ++i) {
    if (first.controls[i].uiRecord != 0) return true;
  }
  return false;
}

}  // namespace

int PageBindControls(DriverContext* ctx) {
  if (ctx == nullptr || ctx->pages == nullptr) return 0;
  if (IsBound(ctx)) {
    PageMarkHiddenGesture(ctx);
    return 0;
  }
  // Controls that share a setting take its key before they are bound.
  PageSetUpControlIds(ctx);
  PageTable* t = ctx->pages;
  for (int p = 0; t->pages != nullptr && p < t->count; ++p) {
    PageRecord& page = t->pages[p];
    for (int i = 0; page.controls != nullptr && i < page.controlCount; ++i) {
      ControlRecord& c = page.controls[i];
      c.item = c.featureKey ? ItemFindByKey(ctx, c.featureKey) : nullptr;
      c.uiRecord = 0;
      if (ctx->image != nullptr) {
        WORD key = c.featureKey;
        // A scroll bar shows the value of the control it is linked to.
        if (c.classId == kCtlClassSpin && c.linkedControl != 0) {
          if (ControlRecord* linked = CtxFindControlById(ctx, &page, c.linkedControl)) key = linked->featureKey;
        }
        c.uiRecord = key ? CtxGetUiRecord(ctx, key) : 0;
      }
      if (c.altId == 0) c.altId = c.controlId;
    }
  }
  if (WorkArea* wa = CtxWork(ctx)) wa->pageFrame.bound = 1;
  CtxSetRefreshFlags(ctx, 0);
  return 1;
}

const ListCellSize* PageFindListCellSize(WORD controlId) {
  if (controlId == 0) return nullptr;
  for (const ListCellSize* row = TabGetListCellSizes(); row != nullptr && row->controlId != 0; ++row) {
    if (row->controlId == controlId) return row;
  }
  return nullptr;
}
