// Little-endian byte access for the job stream: the records are packed with
// no alignment, so every multi-byte value is stored and read unaligned-safe
// and independent of the host's byte order.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// On a little-endian host the bytes are the value's own, so one unaligned
// store (a memcpy the compiler turns into a single move) writes them; the
// shifts are kept for any other host.
inline void LePut16(uint8_t* p, uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    const uint16_t u = static_cast<uint16_t>(v);
    memcpy(p, &u, sizeof u);
  } else {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
  }
}

inline void LePut32(uint8_t* p, uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    memcpy(p, &v, sizeof v);
  } else {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
  }
}

inline uint32_t LeGet16(const uint8_t* p) { return p[0] | (uint32_t{p[1]} << 8); }

inline uint32_t LeGet32(const uint8_t* p) {
  return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

inline int32_t LeGetS32(const uint8_t* p) { return static_cast<int32_t>(LeGet32(p)); }
inline int16_t LeGetS16(const uint8_t* p) { return static_cast<int16_t>(LeGet16(p)); }
