// What the device tells GDI (device_caps.cpp): the GDIINFO and DEVINFO
// capability records, the halftone pattern size, the charset of a code page
// and the band size of raster mode. The surface and band calls of the DDI
// table that use them are declared in ddi_functions.h.
#pragma once

#include "win/ddi.h"
#include "win/types.h"

struct Pdev;

// Capability records and the halftone size.
void PdevFillGdiInfo(Pdev* pdev, ULONG size, GDIINFO* out);
BOOL PdevFillDevInfo(Pdev* pdev, ULONG size, DEVINFO* out, ULONG halftoneSize);
ULONG HalftonePatternSize(ULONG xres, ULONG yres, BOOL plain);
// Direction 1 looks a charset up, 2 a code page; out receives (charset, code page).
BOOL CharsetFromCodePage(ULONG code, ULONG out[2], int direction);
// True when the device draws on a 1-bit surface.
bool PdevIsOneBit(const Pdev* pdev);
// Rows of the band bitmap for a band width (before the page-height limit).
LONG BandHeightForWidth(LONG bandWidth);
