// Loading and compiling the image of a context: the DriverMutex around the
// whole load, the printer's data-file path and the build's driver version.
#include "datafile/data_file_path.h"
#include "rules/datafile_steps.h"
#include "datafile/image_cache.h"
#include "datafile/image_compile.h"
#include "rules/rule_eval.h"
#include "settings/build_constants.h"
#include "settings/context.h"
#include "settings/sys_mutex.h"
#include "win/kernel.h"

const DataImage* ImgLoad(DriverContext* ctx) {
  if (!ctx) return nullptr;
  SysWaitMutex(ctx);
  WCHAR* path = DfGetDataFilePath(ctx->second);
  const WCHAR* driverVersion = ctx->model ? ctx->model->driverVersionText : nullptr;
  const DataImage* image = path ? ImgLoadPath(path, driverVersion) : nullptr;
  GlobalFree(reinterpret_cast<HGLOBAL>(path));
  SysReleaseMutex(ctx);
  return image;
}

BOOL ImgStepLoadImage(DriverContext* ctx) {
  if (!ctx) return FALSE;
  ctx->image = ImgLoad(ctx);
  return ctx->image && RuleStackAlloc(ctx) == 0;
}

void ImgStepFreeImageUse(DriverContext* ctx) { RuleStackFree(ctx); }

DataImage* ImgCompile(DriverContext* ctx, const WCHAR* path, BOOL writeBcs) {
  return ImgCompileWithVersion(path, writeBcs, ctx && ctx->model ? ctx->model->driverVersionText : nullptr);
}
