// Loading and compiling the image of a context (see image_load.h): the
// DriverMutex around the whole load, the printer's data-file path and the
// build's driver version.
#include "rules/image_load.h"

#include "datafile/data_file_path.h"
#include "datafile/image_cache.h"
#include "settings/build_constants.h"
#include "settings/context.h"
#include "settings/sys_mutex.h"
#include "plat/load.h"
#include "win/kernel.h"

const DataImage* ImgLoad(DriverContext* ctx) {
  if (!ctx) return nullptr;
  const WCHAR* driverVersion = ctx->model ? ctx->model->driverVersionText : nullptr;
  const WCHAR* name = ctx->work ? ctx->work->printerName : nullptr;
  // A burst of contexts on one printer handle loads through the spooler and
  // the file system once per cache window, as the context cache reuses its
  // contexts: within it, a change of the data file or of the printer's
  // driver is seen by the first load after the window. After the window the
  // store generation answers for them all: unchanged since the last full
  // load, no process has changed the printer, its driver or the file. It is
  // read before the full load, so a change during that load moves it past
  // the number kept.
  const DWORD now = GetTickCount();
  const ULONGLONG generation = PlatStoreGeneration();
  if (const DataImage* recent =
          ImgRecallForHandle(ctx->second, name, driverVersion, now, kCtxCacheLifetimeMs, generation))
    return recent;
  // The first load after the window asks the spooler for the data file
  // and the file for its write time; an image cached for that file as it
  // is answers without the DriverMutex, which only a load that reads the
  // BcsFile or compiles needs (it serialises those across processes).
  WCHAR* path = DfGetDataFilePath(ctx->second);
  const DataImage* image = ImgCacheFindCurrent(path);
  if (!image && path) {
    SysWaitMutex(ctx);
    image = ImgLoadPath(path, driverVersion);
    SysReleaseMutex(ctx);
  }
  GlobalFree(reinterpret_cast<HGLOBAL>(path));
  ImgRememberForHandle(ctx->second, name, driverVersion, image, now, generation);
  return image;
}

DataImage* ImgCompile(DriverContext* ctx, const WCHAR* path, BOOL writeBcs) {
  return ImgCompileWithVersion(path, writeBcs, ctx && ctx->model ? ctx->model->driverVersionText : nullptr);
}
