// Fuzz target of the glyph bitmaps' run-length code: whatever the bitmap,
// a code the encoder gives must read back to exactly that bitmap, and a
// refused code (0) must mean "send the raw rows". The decoder also takes the
// input as a code, which it must refuse or read without running past the
// bitmap.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/draw/text_rle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const size_t padded = (size + 3) & ~size_t{3};
  std::vector<BYTE> code(padded ? padded : 4);
  const WORD n = GlyphEncodeRuns(data, size, code.data(), padded);
  if (n) {
    if (n > padded) std::abort();
    std::vector<BYTE> back(size);
    if (!GlyphDecodeRuns(code.data(), n, back.data(), back.size())) std::abort();
    if (size && memcmp(back.data(), data, size) != 0) std::abort();
  } else {
    // Only an all-zero bitmap or one whose code would not be smaller is refused.
    bool zero = true;
    for (size_t i = 0; i < size; ++i) zero = zero && data[i] == 0;
    std::vector<BYTE> big(size * 2 + 16);
    const WORD m = GlyphEncodeRuns(data, size, big.data(), big.size());
    if (!zero && m && m < padded && size * 2 + 16 <= 0xFFFF) std::abort();
  }
  std::vector<BYTE> out(size * 4 + 64);
  GlyphDecodeRuns(data, size, out.data(), out.size());
  return 0;
}
