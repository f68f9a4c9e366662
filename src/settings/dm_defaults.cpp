// Devmode defaults and validation (dm_defaults.h).
#include "settings/dm_defaults.h"

#include "datafile/image_query.h"
#include "datafile/rule_eval.h"
#include "settings/item_store.h"

void DmApplyItemTransact(DriverContext* ctx, WORD id) {
  if (ctx == nullptr || ctx->image == nullptr) return;
  const DWORD rec = ImgLookupUiRecord(id, ctx);
  if (rec != 0) RuleApplyTransact(rec, ctx);
}

void DmApplyAllTransacts(DriverContext* ctx) {
  if (ctx == nullptr || ctx->image == nullptr || ctx->items == nullptr) return;
  // A Transact may write items but never changes the table itself, so the
  // count read once stays valid.
  for (int i = 0; i < ctx->items->count; ++i) DmApplyItemTransact(ctx, ctx->items->records[i].id);
}
