// The job calls' road into the settings engine (see job_engine.h).
#include "render/job/job_engine.h"

#include "datafile/image_query.h"
#include "rules/image_query_ctx.h"
#include "rules/rule_eval.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_ids.h"
#include "storage/store_access.h"

bool JobItemShown(DriverContext* ctx, WORD id) {
  if (!ctx || !ctx->image) return false;
  const DWORD ui = ImgLookupUiRecord(id, ctx);
  if (!ui) return false;
  const UiRecord rec = ImgRec<UiRecord>(ctx->image, ui);
  if (rec.type & kUiTypeUnknown) return false;
  return RuleIsValueDisabled(ui, 0, ctx) == 0;
}

LONG JobPreviewReady(DriverContext* ctx) { return ctx ? JudgePreviewReady(ctx, ItemId::wdmJudgeHookCore00) : 0; }

BOOL JobStoredPrintMethod(DriverContext* ctx, LONG* value) {
  WorkArea* work = CtxWork(ctx);
  if (!work || !value || !work->printerName[0] || !work->printerIniPath[0]) return FALSE;
  *value = static_cast<LONG>(IniGetInt(work->printerName, u"PrnMethod", 0, work->printerIniPath));
  return TRUE;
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
