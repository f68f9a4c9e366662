// Fuzz target: the check of a bitmap file a user picked. Input: the file's
// bytes. An accepted file must describe only bytes inside the input (its
// colour table and every pixel row), with sides inside the allowed range,
// so that what is allocated for it follows from the file's real length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ui/pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BmpFileView view{};
  if (!ResParseBmpFile(data, size, &view)) return 0;
  const BITMAPINFOHEADER& h = view.header;
  if (h.biWidth <= 0 || h.biWidth > kBmpMaxSide || h.biHeight == 0 || h.biHeight > kBmpMaxSide ||
      h.biHeight < -kBmpMaxSide)
    abort();
  const uint8_t* end = data + size;
  if (view.colours < data || view.colours + size_t{h.biClrUsed} * 4 > view.bits) abort();
  if (view.bits > end || view.imageBytes > static_cast<size_t>(end - view.bits)) abort();
  if (view.imageBytes > kBmpMaxImageBytes) abort();
  // Touch the first and last byte the view promises.
  volatile uint8_t sink = 0;
  if (view.imageBytes) sink = static_cast<uint8_t>(view.bits[0] ^ view.bits[view.imageBytes - 1]);
  (void)sink;
  return 0;
}
