// What the device tells GDI: the GDIINFO and DEVINFO capability records,
// the default palette, the drawing surface (a device surface with hooked
// drawing in vector mode, a banding bitmap in raster mode) and the band loop
// of raster mode. All values come from the Pdev fields read at enable time.
#include "render/device/device_caps.h"

#include <cstring>

#include "render/draw/band_output.h"
#include "render/device/ddi_functions.h"
#include "render/stream/display_list.h"
#include "render/device/pdev.h"
#include "win/kernel.h"

namespace {

// GDIINFO's text capabilities: what GDI may leave to the device.
constexpr ULONG kTextCaps = 0x581F;
// Band budget: a 1-bit band of about 300 KB, in whole blocks of 32 rows.
constexpr LONG kBandBudgetBytes = 307200;
constexpr LONG kBandRowBlock = 32;

// Hooks of the raster band: blits and text come to the driver.
constexpr FLONG kRasterHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT;  // 0xB
// Hooks of the vector device surface: all drawing comes to the driver.
constexpr FLONG kVectorHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH |
                               HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_COPYBITS |
                               HOOK_STRETCHBLTROP;  // 0x24EB
// Pins the hook masks at build time, so a changed HOOK_ constant or an edited list stops the build
// instead of silently changing which calls GDI sends here.
static_assert(kRasterHooks == 0xB && kVectorHooks == 0x24EB);

// Graphics caps of the two modes.
constexpr FLONG kRasterCaps = GCAPS_HALFTONE | GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER;  // 0x430
constexpr FLONG kVectorCaps = GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL |
                              GCAPS_WINDINGFILL | GCAPS_HALFTONE;  // 0x1F
static_assert(kRasterCaps == 0x430 && kVectorCaps == 0x1F);

// The device's colours, in LDECI4 units of 1/10,000.
constexpr COLORINFO kDeviceColors = {
    {6380, 3350, 0},  {2345, 6075, 0}, {1410, 932, 0},  {2000, 2450, 0}, {5210, 2100, 0},
    {4750, 5100, 0},  {3127, 3290, 0}, 12500,           12500,           12500,
    585,              120,             0,               0,               0,
    10000};

// (charset, code page) pairs, searched in order in both directions.
constexpr ULONG kCharsets[14][2] = {{0, 1252},   {128, 932},  {129, 949},  {130, 1361},
                                    {134, 936},  {136, 950},  {177, 1255}, {178, 1256},
                                    {161, 1253}, {162, 1254}, {186, 1257}, {238, 1250},
                                    {204, 1251}, {222, 874}};

// Dither cell side of each halftone pattern size 0-15.
constexpr USHORT kDitherSide[16] = {2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14, 16, 16};

// Face of the default font: the Mincho face of the Japanese printers.
constexpr WCHAR kDefaultFace[] = u"\u660E\u671D";

// The four colour-depth values that PdevFillGdiInfo copies into GDIINFO together.
struct ColorMode {
  ULONG bitsPixel;
  ULONG planes;
  ULONG numColors;
  ULONG numPalReg;
};

// Colour process 1 gives one-bit planes, except in raster mode when color is not 1. What no case
// catches is reported as 8 bits in 3 planes.
ColorMode ColorModeOf(const Pdev* pdev) {
  const bool process1 = pdev->colorProcess == 1;
  if (pdev->rasterMode) {
    if (process1 && pdev->color == 1) return {1, 1, 2, 2};
    return {8, 3, 0xFFFFFF, 0xFFFFFF};
  }
  // Must stay ahead of the next test, which takes the rest of process 1 and would report 2 colours
  // instead of 8.
  if (process1 && pdev->color == 2) return {1, 1, 8, 20};
  if (process1) return {1, 1, 2, 2};
  if (pdev->colorProcess == 2) return {24, 1, 0xFFFFFF, 0xFFFFFF};
  return {8, 3, 0xFFFFFF, 0xFFFFFF};
}

}  // namespace

// GDIINFO's halftone format, DEVINFO's dither setup and the surface format all rest on this test,
// so they agree on the depth. In vector mode monochrome alone is not enough: without
// monoDeviceSurface the surface is 24-bit.
bool PdevIsOneBit(const Pdev* pdev) {
  if (pdev->colorProcess != 1 || pdev->color != 1) return false;
  return pdev->rasterMode || pdev->monoDeviceSurface;
}

// The lower of the two resolutions decides, so 600 by 1200 is treated as 600 and gives the 8x8
// pattern.
ULONG HalftonePatternSize(ULONG xres, ULONG yres, BOOL plain) {
  const ULONG r = xres < yres ? xres : yres;
  ULONG size;
  if (r >= 2400) size = HT_PATSIZE_16x16_M;
  else if (r >= 1800) size = HT_PATSIZE_14x14_M;
  else if (r >= 1200) size = HT_PATSIZE_12x12_M;
  else if (r >= 900) size = HT_PATSIZE_10x10_M;
  else if (r >= 400) size = HT_PATSIZE_8x8_M;
  else if (r < 180) size = HT_PATSIZE_4x4_M;
  else size = HT_PATSIZE_6x6_M;
  // The HT_PATSIZE values alternate between plain and _M forms, so 2 less is the next smaller _M
  // size: 8x8_M becomes 6x6_M. The smallest choice above, 4x4_M, still has 2x2_M below it.
  return plain ? size - 2 : size;
}

// Code page 932 in direction 2 gives (128, 932). On an unknown code or direction out is left
// untouched, so callers must test the result.
BOOL CharsetFromCodePage(ULONG code, ULONG out[2], int direction) {
  if (direction != 1 && direction != 2) return FALSE;
  const int column = direction == 1 ? 0 : 1;
  for (const auto& pair : kCharsets) {
    if (pair[column] == code) {
      out[0] = pair[0];
      out[1] = pair[1];
      return TRUE;
    }
  }
  return FALSE;
}

// Besides filling the record, this sets bandWidth and pageHeight in the Pdev. DrvEnableSurface
// refuses to work until both are positive, so this has to run first.
void PdevFillGdiInfo(Pdev* pdev, ULONG size, GDIINFO* out) {
  GDIINFO gi;
  memset(&gi, 0, sizeof(gi));
  gi.ulVersion = GDI_DRIVER_VERSION;
  gi.ulTechnology = DT_RASPRINTER;
  // The Pdev sizes are tenths of a millimetre. A width of 2100 becomes 210 millimetres here, the
  // fraction being dropped, or -210000 in the other branch.
  if (pdev->printAreaUnit == 2) {
    gi.ulHorzSize = static_cast<ULONG>(pdev->printableWidth01mm / 10);
    gi.ulVertSize = static_cast<ULONG>(pdev->printableLength01mm / 10);
  } else {
    // Negative sizes are micrometres to GDI.
    gi.ulHorzSize = static_cast<ULONG>(-(int64_t{pdev->printableWidth01mm} * 100));
    gi.ulVertSize = static_cast<ULONG>(-(int64_t{pdev->printableLength01mm} * 100));
  }
  gi.ulHorzRes = static_cast<ULONG>(pdev->printableWidthDots);
  gi.ulVertRes = static_cast<ULONG>(pdev->printableLengthDots);
  pdev->bandWidth = pdev->printableWidthDots;
  pdev->pageHeight = pdev->printableLengthDots;
  const ColorMode mode = ColorModeOf(pdev);
  gi.cBitsPixel = mode.bitsPixel;
  gi.cPlanes = mode.planes;
  gi.ulNumColors = mode.numColors;
  gi.ulNumPalReg = mode.numPalReg;
  gi.flRaster = 0;
  const ULONG res = pdev->resolution;
  gi.ulLogPixelsX = gi.ulLogPixelsY = res;
  gi.ulAspectX = gi.ulAspectY = res;
  gi.flTextCaps = kTextCaps;
  // The diagonal of a square pixel grid, with 1.414 for the root of 2 in integer arithmetic: 600
  // gives 848.
  gi.ulAspectXY = res * 1414 / 1000;
  gi.xStyleStep = 1;
  gi.yStyleStep = 1;
  gi.denStyleStep = static_cast<LONG>(res / 25);
  gi.ptlPhysOffset = {pdev->offsetX, pdev->offsetY};
  gi.szlPhysSize = {pdev->paperWidthDots, pdev->paperLengthDots};
  gi.ciDevice = kDeviceColors;
  gi.ulDevicePelsDPI = 0;
  gi.ulPrimaryOrder = PRIMARY_ORDER_CBA;
  gi.ulHTPatternSize = HalftonePatternSize(res, res, FALSE);
  gi.ulHTOutputFormat = PdevIsOneBit(pdev) ? HT_FORMAT_1BPP : HT_FORMAT_24BPP;
  gi.flHTFlags = HT_FLAG_HAS_BLACK_DYE;
  // A caller with a shorter record gets only its leading fields; bytes beyond this GDIINFO are not
  // written.
  memcpy(out, &gi, size < sizeof(gi) ? size : sizeof(gi));
}

// Fails only when the palette cannot be created. By then the old palette is gone and pdev->palette
// is null, and out has not been written.
BOOL PdevFillDevInfo(Pdev* pdev, ULONG size, DEVINFO* out, ULONG halftoneSize) {
  DEVINFO di;
  memset(&di, 0, sizeof(di));
  di.flGraphicsCaps = pdev->rasterMode ? kRasterCaps : kVectorCaps;
  // Journalling is left to GDI only for EMF jobs that no filter turns raw.
  if (!(pdev->emfSpoolExtension && !pdev->filterForcesRaw)) di.flGraphicsCaps |= GCAPS_DONTJOURNAL;
  if (pdev->color == 2 && pdev->colorMatching == 1 && pdev->icmType == 1)
    di.flGraphicsCaps |= GCAPS_ICM;

  if (!pdev->rasterMode && pdev->language == 0 && pdev->defaultFontSwitch) {
    LOGFONTW& lf = di.lfDefaultFont;
    const LONG res = pdev->resolution;
    // Integer form of 10.5 * res / 72: at 600 dpi, 6300 / 72 gives 87 dots, and the width below
    // becomes 43.
    lf.lfHeight = (res * 10 + res / 2) / 72;  // 10.5 points
    lf.lfWidth = lf.lfHeight / 2;
    lf.lfWeight = 400;
    lf.lfCharSet = 128;
    lf.lfOutPrecision = 1;
    lf.lfClipPrecision = 2;
    lf.lfQuality = 0;
    lf.lfPitchAndFamily = 0x11;
    memcpy(lf.lfFaceName, kDefaultFace, sizeof(kDefaultFace));
    di.lfAnsiVarFont = lf;
    di.lfAnsiVarFont.lfCharSet = 0;
    di.lfAnsiFixFont = di.lfAnsiVarFont;
  }
  USHORT oem = 0;
  USHORT ansi = 0;
  EngGetCurrentCodePage(&oem, &ansi);
  ULONG pair[2] = {0, 0};
  // Runs with or without the font block above and has the last word on the default font's charset:
  // ANSI code page 932 gives 128, an unlisted one 0. The two ANSI fonts were copied earlier and
  // keep 0.
  di.lfDefaultFont.lfCharSet =
      CharsetFromCodePage(ansi, pair, 2) ? static_cast<BYTE>(pair[0]) : 0;

  // The Pdev owns one palette, so a repeated call must delete the earlier one or it would leak.
  if (pdev->palette) {
    EngDeletePalette(pdev->palette);
    pdev->palette = nullptr;
  }
  HPALETTE palette;
  if (pdev->rasterMode && PdevIsOneBit(pdev)) {
    // The mask keeps the index inside the 16 entries; pattern size 7 gives a cell of 8.
    const USHORT side = kDitherSide[halftoneSize & 0xF];
    di.cxDither = di.cyDither = side;
    di.iDitherFormat = BMF_1BPP;
    di.flGraphicsCaps |= GCAPS_FORCEDITHER;
    // Index 1 is white, which is why ClearBand can fill with set bits.
    ULONG colors[2] = {0x000000, 0xFFFFFF};
    palette = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
  } else {
    di.cxDither = di.cyDither = 0;
    di.iDitherFormat = BMF_24BPP;
    palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  }
  if (!palette) return FALSE;
  pdev->palette = palette;
  di.hpalDefault = palette;
  memcpy(out, &di, size < sizeof(di) ? size : sizeof(di));
  return TRUE;
}

// A width of 4960 takes 620 bytes a row; 307200 / 620 is 495 rows, or 15 whole blocks, and the
// added one makes 512. The extra block keeps very wide bands from getting no rows, but lets a band
// slightly exceed the budget. The row size is always that of 1-bit data, so a 24-bit band takes
// about 24 times as much. A width of zero gives 0.
LONG BandHeightForWidth(LONG bandWidth) {
  const LONG rowBytes = ((bandWidth + 31) / 32) * 4;
  if (rowBytes <= 0) return 0;
  return (kBandBudgetBytes / rowBytes / kBandRowBlock + 1) * kBandRowBlock;
}

// ---- Surface -------------------------------------------------------------------

HSURF DrvEnableSurface(DHPDEV dhpdev) {
  Pdev* pdev = PdevFromHandle(dhpdev);
  if (!pdev) return nullptr;
  if (pdev->bandWidth <= 0 || pdev->pageHeight <= 0) return nullptr;
  const ULONG format = PdevIsOneBit(pdev) ? BMF_1BPP : BMF_24BPP;
  HSURF surface;
  FLONG hooks;
  if (pdev->rasterMode) {
    LONG rows = BandHeightForWidth(pdev->bandWidth);
    // A short page gets one band of exactly its height, which need not be a multiple of 32.
    if (rows > pdev->pageHeight) rows = pdev->pageHeight;
    surface = reinterpret_cast<HSURF>(
        EngCreateBitmap(SIZEL{pdev->bandWidth, rows}, 0, format, BMF_TOPDOWN, nullptr));
    if (!surface) return nullptr;
    EngMarkBandingSurface(surface);
    hooks = kRasterHooks;
  } else {
    surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev),
                                     SIZEL{pdev->bandWidth, pdev->pageHeight}, format);
    if (!surface) return nullptr;
    hooks = pdev->noStretchRopHook ? (kVectorHooks & ~HOOK_STRETCHBLTROP) : kVectorHooks;
  }
  // Until this succeeds the Pdev does not record the surface, so it must be deleted here;
  // DrvDisableSurface would not find it.
  if (!EngAssociateSurface(surface, pdev->hdev, hooks)) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  pdev->surface = surface;
  return surface;
}

void DrvDisableSurface(DHPDEV dhpdev) {
  Pdev* pdev = PdevFromHandle(dhpdev);
  if (!pdev) return;
  if (pdev->surface) EngDeleteSurface(pdev->surface);
  // Cleared so that a second call does not delete the same surface again.
  pdev->surface = nullptr;
}

// ---- Banding ---------------------------------------------------------------------

namespace {

// White: every bit or byte of the band set.
void ClearBand(SURFOBJ* pso) {
  if (pso->pvBits && pso->cjBits) memset(pso->pvBits, 0xFF, pso->cjBits);
}

}  // namespace

// Puts the Pdev at the top band with no clip, the copy raster operation and a white bitmap, ready
// for GDI to draw. DrvNextBand continues from the position set here.
BOOL DrvStartBanding(SURFOBJ* pso, POINTL* pptl) {
  Pdev* pdev = PdevFromSurface(pso);
  if (!pdev || !pptl) {
    if (pdev) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (pdev->emfSpoolExtension && !pdev->pageStarted) {
    // GDI does not call DrvStartPage for EMF jobs played into bands.
    if (!DrvStartPage(pso)) return FALSE;
    pdev->pageStarted = 0;
  }
  pdev->bandX = 0;
  pdev->bandY = 0;
  pptl->x = 0;
  pptl->y = 0;
  if (ClipSelect(pdev, nullptr) < 0) return FALSE;
  // The high word of SRCCOPY holds the ROP3 code, 0xCC.
  if (!GsSetRop3(pdev, static_cast<BYTE>(SRCCOPY >> 16))) return FALSE;
  ClearBand(pso);
  return TRUE;
}

// Called once GDI has finished drawing a band: sends that band, then moves to the next or ends the
// page.
BOOL DrvNextBand(SURFOBJ* pso, POINTL* pptl) {
  Pdev* pdev = PdevFromSurface(pso);
  if (!pdev || !pptl) {
    if (pdev) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const LONG rows = pso->sizlBitmap.cy;
  // With 512 rows on a page of 7016, the band at 6656 is the last, since 7168 passes the end. The
  // sum is 64-bit so it cannot overflow.
  const bool last = int64_t{pdev->bandY} + rows >= pdev->pageHeight;
  if (last) {
    // A position of -1, -1 tells GDI that no bands remain.
    pptl->x = -1;
    pptl->y = -1;
  } else {
    pptl->x = pdev->bandX;
    pptl->y = pdev->bandY + rows;
  }
  // Sent while bandX and bandY still name the band just drawn; updating them first would give
  // BandSendBits the next band's position. The result is tested only after the bitmap is cleared
  // and the position moved, so both happen on failure too.
  const BOOL sent = BandSendBits(pdev, pso);
  ClearBand(pso);
  pdev->bandX = pptl->x;
  pdev->bandY = pptl->y;
  if (!sent) return FALSE;
  // The last band also closes the page, so a DrvSendPage failure is reported as this call's
  // result.
  if (last) return DrvSendPage(pso);
  return TRUE;
}
