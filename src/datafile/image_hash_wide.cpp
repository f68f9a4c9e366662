// The image hash with 256-bit vectors (AVX2), which ImgHash32 takes on a
// processor that has them: every BcsFile load hashes the whole image, and
// the wide variant does it in about half the instructions of the portable
// one, with the same result. This file alone is compiled for AVX2 and
// includes nothing but the hash, whose code is private to it, so no code
// shared with the rest of the engine is ever built for that unit.
#include "datafile/image_hash_wide.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

uint32_t ImgHash32Wide(const unsigned char* bytes, size_t size) {
  return static_cast<uint32_t>(XXH3_64bits(bytes, size));
}
