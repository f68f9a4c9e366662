// Devmode byte images for the conversion tests: a recognisable pattern in
// every public and private byte, so a test can tell which bytes a copy took
// from where, and a canary for bytes nobody may write.
#pragma once

#include <cstdint>
#include <vector>

#include "settings/devmode_layout.h"

namespace dmtest {

inline constexpr uint8_t kCanary = 0xCD;

// Public byte i of a source devmode.
inline uint8_t PublicByte(size_t i) { return static_cast<uint8_t>(i * 5 + 1); }
// Private byte i of a source devmode.
inline uint8_t PrivateByte(size_t i) { return static_cast<uint8_t>(i * 7 + 3); }

// A devmode of `size` public and `extra` private bytes (buffer = bufferBytes,
// at least size + extra when 0), patterned, with the given header fields.
// The private part carries the build's region starts at its offset 141, as
// a devmode of this driver does.
inline std::vector<uint8_t> MakeDevmode(uint16_t size, uint16_t extra, uint16_t driverVersion,
                                        size_t bufferBytes = 0) {
  const size_t n = bufferBytes ? bufferBytes : size_t{size} + extra;
  std::vector<uint8_t> dm(n, kCanary);
  for (size_t i = 0; i < size && i < n; ++i) dm[i] = PublicByte(i);
  for (size_t i = 0; i < extra && size + i < n; ++i) dm[size + i] = PrivateByte(i);
  DmStoreU16(dm.data(), kDmOffSpecVersion, size == 188 ? 0x320 : size == 212 ? 0x400 : 0x401);
  DmStoreU16(dm.data(), kDmOffDriverVersion, driverVersion);
  DmStoreU16(dm.data(), kDmOffSize, size);
  DmStoreU16(dm.data(), kDmOffDriverExtra, extra);
  if (extra >= 147 && size + 147u <= n) {
    DmStoreU16(dm.data(), size + 141u, 0);
    DmStoreU16(dm.data(), size + 143u, 1236);
    DmStoreU16(dm.data(), size + 145u, 6500);
  }
  return dm;
}

// A target buffer: canary everywhere, header fields as given.
inline std::vector<uint8_t> MakeTarget(size_t bufferBytes, uint16_t size, uint16_t extra,
                                       uint16_t driverVersion, uint16_t specVersion) {
  std::vector<uint8_t> dm(bufferBytes, kCanary);
  if (bufferBytes >= 72) {
    DmStoreU16(dm.data(), kDmOffSpecVersion, specVersion);
    DmStoreU16(dm.data(), kDmOffDriverVersion, driverVersion);
    DmStoreU16(dm.data(), kDmOffSize, size);
    DmStoreU16(dm.data(), kDmOffDriverExtra, extra);
  }
  return dm;
}

}  // namespace dmtest
