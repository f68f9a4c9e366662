// The band of raster mode as image records: the band bitmap goes through
// the image copy path of DrvCopyBits, placed at the band origin, with rows
// cut at the page height. A band has no colour table of its own: a 1-bit
// band is black (0) and white (1), the printer's own two-step ramp.
#include "render/draw/band_output.h"

#include "render/device/pdev.h"
#include "render/draw/blt_image.h"

BOOL BandSendBits(Pdev* pdev, SURFOBJ* pso) {
  if (!pso->pvScan0 || pso->sizlBitmap.cx <= 0) return FALSE;
  LONG rows = pso->sizlBitmap.cy;
  if (int64_t{pdev->bandY} + rows > pdev->pageHeight) rows = pdev->pageHeight - pdev->bandY;
  if (rows <= 0) return TRUE;
  const RECTL dst{pdev->bandX, pdev->bandY, pdev->bandX + pso->sizlBitmap.cx, pdev->bandY + rows};
  return BltCopyImage(pdev, nullptr, pso, POINTL{0, 0}, dst);
}
