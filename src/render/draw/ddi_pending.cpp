// Slots of the DDI table whose code is not built yet: dithering. It tests
// the device first like every graphics call.
#include "render/device/ddi_functions.h"
#include "render/device/pdev.h"
#include "win/kernel.h"

namespace {

bool DeviceValid(DHPDEV dhpdev) { return PdevFromHandle(dhpdev) != nullptr; }

}  // namespace

ULONG DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul) {
  if (!DeviceValid(dhpdev)) return DCR_SOLID;
  return DCR_HALFTONE;
}
