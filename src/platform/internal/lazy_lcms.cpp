// LittleCMS, opened on first use (see lazy_lib.h): the calls colour
// management (mscms/) makes. A missing library gives no profile and no
// transform, which the callers already report as a failed match.
#include <lcms2.h>

#include "lazy_lib.h"

namespace {
void* LittleCms() {
  static void* const lib = plat_lazy::OpenLibrary("liblcms2.so.2", "colour matching");
  return lib;
}
}  // namespace

PLAT_LAZY_CALL(LittleCms, cmsHPROFILE, cmsOpenProfileFromMem, (const void* data, cmsUInt32Number size),
               (data, size), nullptr)
PLAT_LAZY_CALL(LittleCms, cmsHPROFILE, cmsCreate_sRGBProfile, (void), (), nullptr)
PLAT_LAZY_CALL(LittleCms, cmsBool, cmsCloseProfile, (cmsHPROFILE profile), (profile), FALSE)
PLAT_LAZY_CALL(LittleCms, cmsHTRANSFORM, cmsCreateTransform,
               (cmsHPROFILE input, cmsUInt32Number input_format, cmsHPROFILE output, cmsUInt32Number output_format,
                cmsUInt32Number intent, cmsUInt32Number flags),
               (input, input_format, output, output_format, intent, flags), nullptr)
PLAT_LAZY_CALL(LittleCms, void, cmsDeleteTransform, (cmsHTRANSFORM transform), (transform), )
PLAT_LAZY_CALL(LittleCms, void, cmsDoTransform,
               (cmsHTRANSFORM transform, const void* in, void* out, cmsUInt32Number size), (transform, in, out, size), )
PLAT_LAZY_CALL(LittleCms, cmsColorSpaceSignature, cmsGetColorSpace, (cmsHPROFILE profile), (profile),
               static_cast<cmsColorSpaceSignature>(0))
