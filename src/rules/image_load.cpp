// Loading and compiling the image of a context (see image_load.h): the
// DriverMutex around the whole load, the printer's data-file path and the
// build's driver version.
#include "rules/image_load.h"

#include "datafile/data_file_path.h"
#include "datafile/image_cache.h"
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

DataImage* ImgCompile(DriverContext* ctx, const WCHAR* path, BOOL writeBcs) {
  return ImgCompileWithVersion(path, writeBcs, ctx && ctx->model ? ctx->model->driverVersionText : nullptr);
}
