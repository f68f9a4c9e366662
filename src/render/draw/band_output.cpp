// The band of raster mode as an image record. Until the image code sends
// bands itself (with its own marks and colour handling), a band goes out as
// one image record of its bitmap: 1-bit bands with a black-and-white palette,
// 24-bit bands as they are, rows cut at the page height.
#include "render/draw/band_output.h"

#include "render/stream/display_list.h"
#include "render/device/pdev.h"

namespace {

// Palette of a 1-bit band: index 0 black, index 1 white (3 bytes an entry).
constexpr BYTE kMonoPalette[6] = {0, 0, 0, 0xFF, 0xFF, 0xFF};

}  // namespace

BOOL BandSendBits(Pdev* pdev, SURFOBJ* pso) {
  if (!pso->pvScan0 || pso->sizlBitmap.cx <= 0) return FALSE;
  LONG rows = pso->sizlBitmap.cy;
  if (int64_t{pdev->bandY} + rows > pdev->pageHeight) rows = pdev->pageHeight - pdev->bandY;
  if (rows <= 0) return TRUE;
  const bool oneBit = pso->iBitmapFormat == BMF_1BPP;
  DlImage image{};
  image.dstX = pdev->bandX;
  image.dstY = pdev->bandY;
  image.dstWidth = pso->sizlBitmap.cx;
  image.dstHeight = rows;
  image.width = static_cast<DWORD>(pso->sizlBitmap.cx);
  image.rows = static_cast<DWORD>(rows);
  image.flags = (oneBit ? 0 : kImgFormat24) | kImgRasterMode;
  image.bits = static_cast<const BYTE*>(pso->pvScan0);
  image.palette = oneBit ? kMonoPalette : nullptr;
  image.bottomUp = pso->lDelta < 0;
  return DlPutImage(&pdev->stream, image);
}
