// Devmode defaults and validation (dm_defaults.h): the resolution table, the
// private-part validators, the item Transacts and the recomputation of the
// public fields and page items from the setting items.
#include "devmode/dm_defaults.h"

#include <span>

#include "datafile/image_query.h"
#include "rules/image_query_ctx.h"
#include "rules/rule_eval.h"
#include "settings/build_constants.h"
#include "settings/devmode_layout.h"
#include "settings/env_flags.h"
#include "devmode/geometry.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "settings/sys_printer.h"

namespace {

LONG Get(DriverContext* ctx, WORD id) { return static_cast<LONG>(ItemGetById(ctx, id)); }

// The variant rule on byte 811.
bool VariantMatches(const BYTE* dm, const ModelRecord& m) {
  const uint8_t have = DmLoadU8(dm, kDmOffDriverType);
  // Only record values 0 and 1 are compared: a record of 1 refuses a devmode byte of 0, while a
  // record of 2 accepts every byte.
  if (m.driverType == 0 || m.driverType == 1) return have == m.driverType;
  return true;
}

// Shared core of the three validators below. It reads dm without a null test, so each caller rules
// null out first.
bool SignatureAndModel(const BYTE* dm, const ModelRecord& m) {
  return DmLoadU32(dm, kDmOffPrivSignature) == m.privSignature &&
         DmLoadU8(dm, kDmOffModelCode) == m.modelCode && VariantMatches(dm, m);
}

}  // namespace

LONG DmGetPrintQuality(DriverContext* ctx) { return Get(ctx, ItemId::dmPrintQuality); }
LONG DmGetResolutionW(DriverContext* ctx) { return Get(ctx, ItemId::zdmDstResolutionW); }
LONG DmGetResolutionH(DriverContext* ctx) { return Get(ctx, ItemId::zdmDstResolutionH); }
void DmSetPrintQuality(DriverContext* ctx, LONG v) { ItemSetById(ctx, ItemId::dmPrintQuality, v); }
void DmSetYResolution(DriverContext* ctx, LONG v) { ItemSetById(ctx, ItemId::dmYResolution, v); }
void DmSetResolutionW(DriverContext* ctx, LONG v) { ItemSetById(ctx, ItemId::zdmDstResolutionW, v); }
void DmSetResolutionH(DriverContext* ctx, LONG v) { ItemSetById(ctx, ItemId::zdmDstResolutionH, v); }
// Zero means that no override applies.
LONG DmResolutionOverride(DriverContext*) { return 0; }
void DmFieldNoOp(BYTE*, DriverContext*) {}

BOOL DmPrivateIsCurrent(const BYTE* dm) {
  if (dm == nullptr) return FALSE;
  const ModelRecord& m = *TabGetModelRecord();
  // An older version of the same size fails here but passes DmPrivateIsSameLayout; the merge uses
  // that difference to step the private part up instead of replacing it.
  return SignatureAndModel(dm, m) && DmLoadU32(dm, kDmOffPrivSize) == kDmPrivateSize &&
         DmLoadU32(dm, kDmOffPrivVersion) == m.privVersion;
}

BOOL DmPrivateIsSameModel(const BYTE* dm) {
  return dm != nullptr && SignatureAndModel(dm, *TabGetModelRecord());
}

BOOL DmPrivateIsSameLayout(const BYTE* dm) {
  return dm != nullptr && SignatureAndModel(dm, *TabGetModelRecord()) &&
         DmLoadU32(dm, kDmOffPrivSize) == kDmPrivateSize;
}

void DmResetItem(DriverContext* ctx, ItemRecord* rec) {
  // A null record is a no-op, so callers may pass the result of ItemFindById straight in.
  if (ctx == nullptr || rec == nullptr) return;
  ItemApplyDataValue(ctx, rec->id, ImgGetDefaultValue(rec->id, ctx));
}

void DmApplyItemTransact(DriverContext* ctx, WORD id) {
  if (ctx == nullptr || ctx->image == nullptr) return;
  // Record offset 0 means the item has no feature, hence no rules to run.
  const DWORD rec = ImgLookupUiRecord(id, ctx);
  if (rec != 0) RuleApplyTransact(rec, ctx);
}

void DmApplyAllTransacts(DriverContext* ctx) {
  if (ctx == nullptr || ctx->image == nullptr || ctx->items == nullptr) return;
  // A Transact may write items but never changes the table itself, so the
  // count read once stays valid.
  for (int i = 0; i < ctx->items->count; ++i) DmApplyItemTransact(ctx, ctx->items->records[i].id);
}

void DmSyncGeometryFromItems(BYTE* devmode, DriverContext* ctx, int mode) {
  if (ctx == nullptr || ctx->settings == nullptr) return;
  GeoSyncQualityFromResolution(devmode, ctx);
  GeoSetPaperDots(Get(ctx, ItemId::dmPaperSize), ItemId::dmPaperSize, ctx, devmode);
  GeoSetOutputPaperDots(Get(ctx, ItemId::zdmOutPaperSize), ItemId::zdmOutPaperSize, ctx, devmode);
  // The flags go into the context's own devmode, whatever block the devmode parameter points to;
  // DmMergeInput passes the same block for both.
  BYTE* dm = ctx->settings;
  // Any nonzero item value is stored as 1.
  DmSetEnvFlag(dm, EnvFlag::kUiModeChange, Get(ctx, ItemId::zdmUIModeChange) != 0 ? 1 : 0);
  // A devmode from elsewhere may carry another printer's answers; both tests
  // are cached in the WorkArea, so asking again costs no printer fetch.
  DmSetEnvFlag(dm, EnvFlag::kBidiEnabled, SysIsBidiEnabled(ctx) ? 1 : 0);
  DmSetEnvFlag(dm, EnvFlag::kConnection, SysIsConnection(ctx) ? 1 : 0);
  // Mode 2, which DmMergeInput passes, leaves the text alone: DmApplyPublicFields has by then
  // filled it in if it was empty, so a text the input brought survives.
  if (mode == 1 || mode == 3 || mode == 4) ItemSetModelCode(ctx);
  ItemSetById(ctx, ItemId::wdmUIStart, 0);
  // Sent last, so that modules reading the context find the pages, flags and items already
  // recomputed.
  ModBroadcast(ctx, kModEvDependentsUpdated, nullptr);
}

void DmSyncPublicFromItems(BYTE* devmode, DriverContext* ctx, int mode) {
  // Tested here as well, because an early return from the geometry step would not stop the two
  // steps after it.
  if (ctx == nullptr || ctx->settings == nullptr) return;
  DmSyncGeometryFromItems(devmode, ctx, mode);
  GeoDeriveDmDuplex(devmode, ctx);
  // The item wins here, the reverse of DmApplyPublicFields, which copies a media type named by the
  // input into the item. In a merge that copy comes first, so the input's value returns unless a
  // later step changed the item.
  ItemSetById(ctx, ItemId::dmMediaType, Get(ctx, ItemId::zdmMediaType));
}
