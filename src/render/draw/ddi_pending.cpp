// Slots of the DDI table whose code is not built yet: dithering and the
// device-font queries. Each tests the device first like every graphics
// call. The font queries answer that there are no device fonts. Each function is replaced by its own code when it lands.
#include "render/device/ddi_functions.h"
#include "render/device/pdev.h"
#include "win/kernel.h"

namespace {

bool DeviceValid(DHPDEV dhpdev) { return PdevFromHandle(dhpdev) != nullptr; }

// GDI's "no answer" of DrvQueryFontData.
constexpr LONG kFontDataError = -1;

}  // namespace

ULONG DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul) {
  if (!DeviceValid(dhpdev)) return DCR_SOLID;
  return DCR_HALFTONE;
}

ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo) {
  DeviceValid(dhpdev);
  return FO_GLYPHBITS;
}

IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid) {
  if (!DeviceValid(dhpdev)) return nullptr;
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return nullptr;
}

LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, void* pgd, PVOID pv,
                      ULONG cjSize) {
  if (!DeviceValid(dhpdev)) return kFontDataError;
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return kFontDataError;
}

PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode,
                       ULONG_PTR* pid) {
  if (!DeviceValid(dhpdev)) return nullptr;
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return nullptr;
}

BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths,
                           ULONG cGlyphs) {
  if (!DeviceValid(dhpdev)) return FALSE;
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return FALSE;
}
