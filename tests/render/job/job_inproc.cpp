// The graphics library compiled into the test, offered to the GDI player as
// an in-process module: its settings engine gets the step that loads the
// printer's data image into every context (so the PJL groups of the
// built-in model are walked), and the test can reach a live Pdev.
#include "rules/datafile_steps.h"
#include "datafile/image_cache.h"
#include "job_printer.h"
#include "plat/ddi_objects.h"
#include "plat/loader.h"
#include "render/device/driver_entry.h"
#include "render/device/pdev.h"
#include "settings/build_constants.h"
#include "settings/context.h"
#include "settings/context_cache.h"
#include "settings/context_steps.h"
#include "win/kernel.h"

namespace jobtest {
namespace {

const PlatExport kExports[] = {
    {"DrvEnableDriver", reinterpret_cast<FARPROC>(DrvEnableDriver)},
    {"DrvDisableDriver", reinterpret_cast<FARPROC>(DrvDisableDriver)},
    {"DrvQueryDriverInfo", reinterpret_cast<FARPROC>(DrvQueryDriverInfo)},
    {nullptr, nullptr},
};

int g_module = 0;

}  // namespace

const char kInProcessDriver[] = "zemagrjob";

void UseInProcessDriver() {
  CtxStepTable().loadImage = ImgStepLoadImage;
  CtxStepTable().freeImageUse = ImgStepFreeImageUse;
  GrSetModule(reinterpret_cast<HMODULE>(&g_module));
  // The library's own resources (its resident fonts), as the loader finds
  // them beside the built library.
  EngPlatAddResourceFile(reinterpret_cast<HANDLE>(&g_module), ZEMA_GR_RESOURCES);
  PlatRegisterModule(u"zemagrjob", kExports);
}

void ReleaseInProcessDriver() {
  PlatRegisterModule(u"zemagrjob", nullptr);
  EngPlatClearResources();
  CtxCacheExpire(1);
  ImgFreeProcessCache();
  CtxStepTable() = CtxStepDefaults();
}

}  // namespace jobtest
