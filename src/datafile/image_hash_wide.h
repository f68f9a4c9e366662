// The image hash with 256-bit vectors (image_hash_wide.cpp, built for AVX2
// on x86-64 only). ImgHash32 calls it only where the processor has AVX2.
#pragma once

#include <cstddef>
#include <cstdint>

// The low 32 bits of the 64-bit XXH3 hash (seed 0), as ImgHash32 gives them.
uint32_t ImgHash32Wide(const unsigned char* bytes, size_t size);
