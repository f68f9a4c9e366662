// The job calls' road into the settings engine (see job_engine.h).
#include "render/job/job_engine.h"

#include "datafile/image_query.h"
#include "rules/image_query_ctx.h"
#include "rules/rule_eval.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_ids.h"

bool JobItemShown(DriverContext* ctx, WORD id) {
  if (!ctx || !ctx->image) return false;
  const DWORD ui = ImgLookupUiRecord(id, ctx);
  if (!ui) return false;
  const UiRecord rec = ImgRec<UiRecord>(ctx->image, ui);
  if (rec.type & kUiTypeUnknown) return false;
  return RuleIsValueDisabled(ui, 0, ctx) == 0;
}

LONG JobPreviewReady(DriverContext* ctx) { return ctx ? JudgePreviewReady(ctx, ItemId::wdmJudgeHookCore00) : 0; }

const WCHAR* JobPrinterName(DriverContext* ctx) {
  WorkArea* work = CtxWork(ctx);
  return work && work->printerName[0] ? work->printerName : nullptr;
}

const BYTE* JobSettingsBuffer(DriverContext* ctx, DWORD* bytes) {
  if (bytes) *bytes = 0;
  const BYTE* settings = ctx ? CtxGetDevmode(ctx) : nullptr;
  if (settings && bytes) *bytes = kDmSettingsBufferSize;
  return settings;
}

// No filter catalogue is loaded in this build (GrFilterCatalogueLoad answers
// none), so there is never a record to read.
BOOL JobFilterInstallPath(void* catalogue, DWORD index, const char** path) {
  if (path) *path = nullptr;
  return FALSE;
}
