// Fuzz target: the stamp picture's header reader and the preview size of
// what it reads. Any bytes as the .BMP file; the size must stay inside its
// range and the preview size inside its bound, whatever the file says.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "modules/stamp_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  LONG w = 0, h = 0;
  if (!StampReadBmpSize(bytes.data(), bytes.size(), &w, &h)) return 0;
  if (w < 1 || w > 32767 || h < 1 || h > 32767) abort();
  // The scale and resolution items reach 65535; the short side may be 0.
  const LONG scale = size > 54 ? static_cast<LONG>(data[54]) * 257 : 100;
  const LONG resolution = size > 55 ? static_cast<LONG>(data[55]) * 257 : 600;
  const LONG side = size > 56 ? static_cast<LONG>(data[56]) * 100 : 0;
  for (LONG pixels : {w, h}) {
    const LONG preview = StampImagePreviewSize(pixels, scale, resolution, side, 66);
    if (preview < 0 || preview > 66) abort();
    if (scale > 0 && resolution > 0 && preview < 1) abort();
  }
  return 0;
}
