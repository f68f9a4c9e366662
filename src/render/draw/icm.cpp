// Colour transforms: GDI asks the driver for a transform from a logical
// colour space to the printer's profile. The device keeps the one transform
// and its profile and owns them: a new transform replaces (and closes) the
// one before, and the device closes what is left when it is disabled.
#include "render/device/ddi_functions.h"
#include "render/device/pdev.h"
#include "win/files.h"
#include "win/icm.h"
#include "win/kernel.h"

PVOID DrvIcmCreateColorTransform(DHPDEV dhpdev, void* pLogColorSpace, PVOID pvSourceProfile,
                                 ULONG cjSourceProfile, PVOID pvDestProfile,
                                 ULONG cjDestProfile, PVOID pvTargetProfile,
                                 ULONG cjTargetProfile, DWORD dwReserved) {
  Pdev* pdev = PdevFromHandle(dhpdev);
  if (!pdev) return nullptr;
  PdevColorTransformRelease(pdev);
  PROFILE dest{};
  dest.dwType = PROFILE_MEMBUFFER;
  dest.pProfileData = pvDestProfile;
  dest.cbDataSize = cjDestProfile;
  pdev->colorProfile = OpenColorProfileW(&dest, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (pdev->colorProfile) {
    pdev->colorTransform = CreateColorTransformW(static_cast<LOGCOLORSPACEW*>(pLogColorSpace),
                                                 pdev->colorProfile, nullptr, BEST_MODE);
  }
  return pdev->colorTransform;
}

// The handle GDI passes is not looked at: the device holds one transform,
// the one it made last.
BOOL DrvIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE hcmXform) {
  Pdev* pdev = PdevFromHandle(dhpdev);
  if (!pdev) return FALSE;
  PdevColorTransformRelease(pdev);
  return TRUE;
}
