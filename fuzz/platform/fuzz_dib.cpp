// Fuzz target: any bytes as a bitmap file's DIB (the 40-byte header, the
// colour table, the pixels), handed to the window system's DIB calls as a
// reader of a picked .BMP file does: the buffer holds exactly what the
// header says it needs (table and rows, or biSizeImage bytes of a
// compressed stream), so a read past what the header promises is caught by
// the sanitizer. Every call must draw or refuse; a refusal leaves the DC as
// it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plat/winsys.h"
#include "win/gdi.h"
#include "win/kernel.h"

namespace {

// What the header promises: table entries and bytes of pixels; false when
// the numbers are too large to be worth reading.
bool Promise(const BITMAPINFOHEADER& h, size_t* table, size_t* bits) {
  if (h.biBitCount == 0 || h.biBitCount > 32 || h.biWidth <= 0 || h.biWidth > 4096 || h.biHeight == 0 ||
      h.biHeight < -4096 || h.biHeight > 4096)
    return false;
  *table = h.biBitCount <= 8 ? (h.biClrUsed && h.biClrUsed <= 256 ? h.biClrUsed : 1u << h.biBitCount) : 0;
  uint64_t stride = (uint64_t{static_cast<uint32_t>(h.biWidth)} * h.biBitCount + 31) / 32 * 4;
  uint64_t rows = stride * static_cast<uint64_t>(h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight);
  uint64_t need = h.biCompression == BI_RGB ? rows : h.biSizeImage;
  if (need > (1u << 22)) return false;
  *bits = static_cast<size_t>(need);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(BITMAPINFOHEADER)) return 0;
  BITMAPINFOHEADER h;
  std::memcpy(&h, data, sizeof h);
  size_t table = 0, bits = 0;
  if (!Promise(h, &table, &bits)) return 0;
  size_t info = sizeof h + table * sizeof(RGBQUAD);
  if (size < info + bits) return 0;  // a short file is refused by its reader
  // The header and table in one block, the pixels in another, each of the
  // exact size.
  std::vector<unsigned char> head(data, data + info);
  std::vector<unsigned char> px(data + info, data + info + bits);
  auto* bmi = reinterpret_cast<BITMAPINFO*>(head.data());
  if (px.empty()) return 0;  // nothing to point at: the header is refused anyway
  const void* pixels = px.data();

  PlatUserReset();
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateCompatibleBitmap(dc, 32, 32);
  HGDIOBJ old = SelectObject(dc, target);
  RECT all{0, 0, 32, 32};
  FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  bool drew = StretchDIBits(dc, 0, 0, 32, 32, 0, 0, h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight, pixels,
                            bmi, DIB_RGB_COLORS, SRCAND) != 0;
  if (!drew && GetPixel(dc, 5, 5) != 0xFFFFFF) abort();  // a refusal draws nothing
  SetDIBitsToDevice(dc, 0, 0, 32, 32, 0, 0, 0, static_cast<UINT>(h.biHeight < 0 ? -h.biHeight : h.biHeight), pixels,
                    bmi, DIB_RGB_COLORS);
  if (HBITMAP b = CreateDIBitmap(dc, &h, CBM_INIT, pixels, bmi, DIB_RGB_COLORS)) DeleteObject(b);
  void* sectionBits = nullptr;
  if (HBITMAP s = CreateDIBSection(dc, bmi, DIB_RGB_COLORS, &sectionBits, nullptr, 0)) {
    if (!sectionBits) abort();
    DeleteObject(s);
  }
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  PlatUserReset();
  return 0;
}
