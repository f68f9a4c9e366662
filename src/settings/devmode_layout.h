// Byte layout of the DriverDevmode (public DEVMODEW part + the driver's
// private part) and of the SettingsBuffer whose first region it is. Every
// fixed offset the engine reads directly lives here, with little-endian,
// unaligned-safe accessors: the devmode comes from applications and the
// spooler and is never assumed to be aligned.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "win/types.h"

static_assert(std::endian::native == std::endian::little,
              "devmode fields are stored little-endian and read by memcpy");

// ---------------------------------------------------------------------------
// Sizes.

inline constexpr uint32_t kDmPublicSize = 220;    // DEVMODEW, dmSize
// The older public forms end before dmICMMethod (3.51) and before
// dmPanningWidth (4.0).
inline constexpr uint32_t kDmPublicSize351 = 188;
inline constexpr uint32_t kDmPublicSize400 = 212;
inline constexpr uint32_t kDmPrivateSize = 1016;  // dmDriverExtra
inline constexpr uint32_t kDmTotalSize = kDmPublicSize + kDmPrivateSize;  // 1236
inline constexpr uint32_t kDmDeviceRegionSize = 5264;  // DeviceRegion (region 2)
inline constexpr uint32_t kDmUserRegionSize = 3580;    // UserRegion (region 3)
// SettingsBuffer: devmode + device region + user region.
inline constexpr uint32_t kDmSettingsBufferSize =
    kDmTotalSize + kDmDeviceRegionSize + kDmUserRegionSize;
static_assert(kDmTotalSize == 1236);
static_assert(kDmSettingsBufferSize == 10080);

// Region starts inside the SettingsBuffer. These are the only valid starts:
// the copies stored at 361/363/365 are written from them and, since a
// devmode from outside can carry anything there, are never trusted to
// address a value.
inline constexpr uint32_t kDmRegion1Start = 0;
inline constexpr uint32_t kDmRegion2Start = kDmTotalSize;                        // 1236
inline constexpr uint32_t kDmRegion3Start = kDmTotalSize + kDmDeviceRegionSize;  // 6500
static_assert(kDmRegion3Start == 6500);

// Start and size of region 1-3 (0 for region 0 or an unknown region).
constexpr uint32_t DmRegionStart(unsigned region) {
  return region == 1 ? kDmRegion1Start
         : region == 2 ? kDmRegion2Start
         : region == 3 ? kDmRegion3Start : 0;
}
constexpr uint32_t DmRegionSize(unsigned region) {
  return region == 1 ? kDmTotalSize
         : region == 2 ? kDmDeviceRegionSize
         : region == 3 ? kDmUserRegionSize : 0;
}

// ---------------------------------------------------------------------------
// Public part (DEVMODEW, SDK order). Offsets from the start of the devmode.

inline constexpr uint32_t kDmOffDeviceName = 0;  // 32 UTF-16 characters
inline constexpr uint32_t kDmDeviceNameChars = 32;
inline constexpr uint32_t kDmOffSpecVersion = 64;
inline constexpr uint32_t kDmOffDriverVersion = 66;
inline constexpr uint32_t kDmOffSize = 68;
inline constexpr uint32_t kDmOffDriverExtra = 70;
inline constexpr uint32_t kDmOffFields = 72;
inline constexpr uint32_t kDmOffOrientation = 76;
inline constexpr uint32_t kDmOffPaperSize = 78;
inline constexpr uint32_t kDmOffPaperLength = 80;
inline constexpr uint32_t kDmOffPaperWidth = 82;
inline constexpr uint32_t kDmOffScale = 84;
inline constexpr uint32_t kDmOffCopies = 86;
inline constexpr uint32_t kDmOffDefaultSource = 88;
inline constexpr uint32_t kDmOffPrintQuality = 90;
inline constexpr uint32_t kDmOffColor = 92;
inline constexpr uint32_t kDmOffDuplex = 94;
inline constexpr uint32_t kDmOffYResolution = 96;
inline constexpr uint32_t kDmOffTTOption = 98;
inline constexpr uint32_t kDmOffCollate = 100;
inline constexpr uint32_t kDmOffFormName = 102;  // 32 UTF-16 characters
inline constexpr uint32_t kDmFormNameChars = 32;
inline constexpr uint32_t kDmOffLogPixels = 166;
inline constexpr uint32_t kDmOffBitsPerPel = 168;
inline constexpr uint32_t kDmOffPelsWidth = 172;
inline constexpr uint32_t kDmOffPelsHeight = 176;
inline constexpr uint32_t kDmOffNup = 180;  // dmDisplayFlags
inline constexpr uint32_t kDmOffDisplayFrequency = 184;
inline constexpr uint32_t kDmOffICMMethod = kDmPublicSize351;
inline constexpr uint32_t kDmOffICMIntent = 192;
inline constexpr uint32_t kDmOffMediaType = 196;
inline constexpr uint32_t kDmOffDitherType = 200;
inline constexpr uint32_t kDmOffReserved1 = 204;  // dmICCManufacturer
inline constexpr uint32_t kDmOffReserved2 = 208;  // dmICCModel
inline constexpr uint32_t kDmOffPanningWidth = kDmPublicSize400;
inline constexpr uint32_t kDmOffPanningHeight = 216;
static_assert(kDmOffPanningHeight + 4 == kDmPublicSize);

// ---------------------------------------------------------------------------
// Private header (DevmodePrivateHeader) and fixed private fields.

inline constexpr uint32_t kDmOffProductTag = 220;  // "ZEMA", no terminator
inline constexpr char kDmProductTag[4] = {'Z', 'E', 'M', 'A'};
inline constexpr uint32_t kDmOffHeaderWord = 224;  // item 704, written 0
// Head of the common settings block (121 bytes, 228-348).
inline constexpr uint32_t kDmOffCommonBlock = 228;
inline constexpr uint32_t kDmCommonBlockSize = 121;
inline constexpr uint32_t kDmOffIniFileName = 228;   // item 697, ANSI 16
inline constexpr uint32_t kDmOffCDCVerStr = 244;     // item 698, ANSI 16
inline constexpr uint32_t kDmOffNPJLVerStr = 260;    // item 699, ANSI 16
inline constexpr uint32_t kDmOffNcomMark = 276;      // item 700, ANSI 8 ("NCOMMON")
inline constexpr uint32_t kDmOffNcomVersion = 284;   // item 701, byte (5)
inline constexpr uint32_t kDmOffNcomMember = 285;    // item 702, ANSI 32
inline constexpr uint32_t kDmOffNcomCaps = 317;      // item 703, ANSI 32
static_assert(kDmOffNcomCaps + 32 == kDmOffCommonBlock + kDmCommonBlockSize);

inline constexpr uint32_t kDmOffPrivSignature = 349;  // 0x76697270, the bytes "priv"
inline constexpr uint32_t kDmPrivSignature = 0x76697270;
inline constexpr uint32_t kDmOffPrivSize = 353;  // 1016
inline constexpr uint32_t kDmOffPrivVersion = 357;  // 322 = major 3, minor 22
inline constexpr uint32_t kDmPrivVersion = 322;
inline constexpr uint32_t kDmOffRegion1Start = 361;  // 16-bit copies of the region starts
inline constexpr uint32_t kDmOffRegion2Start = 363;
inline constexpr uint32_t kDmOffRegion3Start = 365;
inline constexpr uint32_t kDmOffModelCode = 368;  // item 35 zdmMachineID
inline constexpr uint8_t kDmModelCode = 90;       // the one model code of this build
static_assert(kDmOffPrivSignature == kDmOffCommonBlock + kDmCommonBlockSize);

inline constexpr uint32_t kDmOffNupPostKind = 446;    // item 91, byte
inline constexpr uint32_t kDmOffQualityFunc = 576;    // items 153-168, 16-bit flag word
inline constexpr uint32_t kDmOffMachineType = 810;    // items 234-241, bit 0 colour model
inline constexpr uint32_t kDmOffDriverType = 811;     // item 242, model variant
inline constexpr uint32_t kDmOffFrontFunc = 852;      // item 348, 32-bit
inline constexpr uint32_t kDmOffHidden2Func = 896;    // items 447-478, 32-bit flag word
inline constexpr uint32_t kDmOffSupportFunc2 = 1020;  // items 562-593, 32-bit flag word
inline constexpr uint32_t kDmOffLockPrnMethod = 1178; // item 689, byte

// EnvironmentFlags: 18 bytes, items 705-722, the last bytes of the devmode.
inline constexpr uint32_t kDmOffEnvFlags = 1218;
inline constexpr uint32_t kDmEnvFlagCount = 18;
inline constexpr uint16_t kDmEnvFirstItem = 705;
static_assert(kDmOffEnvFlags + kDmEnvFlagCount == kDmTotalSize);

// Public-part values this build writes into new devmodes.
inline constexpr uint16_t kDmSpecVersion = 0x0401;
inline constexpr uint16_t kDmDriverVersion = 0x0400;

// ---------------------------------------------------------------------------
// Unaligned-safe little-endian field access on a devmode or any buffer.

inline uint8_t DmLoadU8(const void* base, uint32_t off) {
  return static_cast<const uint8_t*>(base)[off];
}
inline uint16_t DmLoadU16(const void* base, uint32_t off) {
  uint16_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(base) + off, sizeof v);
  return v;
}
inline int16_t DmLoadI16(const void* base, uint32_t off) {
  return static_cast<int16_t>(DmLoadU16(base, off));
}
inline uint32_t DmLoadU32(const void* base, uint32_t off) {
  uint32_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(base) + off, sizeof v);
  return v;
}
inline void DmStoreU8(void* base, uint32_t off, uint8_t v) {
  static_cast<uint8_t*>(base)[off] = v;
}
inline void DmStoreU16(void* base, uint32_t off, uint16_t v) {
  std::memcpy(static_cast<uint8_t*>(base) + off, &v, sizeof v);
}
inline void DmStoreU32(void* base, uint32_t off, uint32_t v) {
  std::memcpy(static_cast<uint8_t*>(base) + off, &v, sizeof v);
}

// Length of a text field that need not be terminated: a field filled to
// capacity carries no terminator, so every reader stops at the field's end.
inline size_t DmFieldTextLength(const char* field, size_t fieldBytes) {
  const void* nul = std::memchr(field, 0, fieldBytes);
  return nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : fieldBytes;
}
inline size_t DmFieldTextLength(const WCHAR* field, size_t fieldBytes) {
  size_t n = 0;
  const size_t chars = fieldBytes / sizeof(WCHAR);
  while (n < chars) {
    WCHAR c;
    std::memcpy(&c, reinterpret_cast<const uint8_t*>(field) + n * sizeof(WCHAR), sizeof c);
    if (c == 0) break;
    ++n;
  }
  return n;
}

// ---------------------------------------------------------------------------
// Header writers and checks (devmode_layout.cpp).

// Writes 0, 1236 and 6500 at 361, 363 and 365.
void DmWriteRegionOffsets(void* devmode);
// True when the stored region starts are the build's 0/1236/6500.
bool DmRegionOffsetsValid(const void* devmode);
// Writes "ZEMA" at 220, 0 at 224, signature/size/version at 349/353/357 and
// the region starts; the public part and the items are left alone.
void DmWriteHeaderFields(void* devmode, uint32_t signature, uint32_t privSize, uint32_t version);

struct DriverContext;
// The header writer of new devmodes: "ZEMA", 0, then signature and version
// from the context's ModelRecord (the template's when the context has none),
// the private size 1016 and the region starts.
void DmWritePrivateHeader(void* devmode, DriverContext* ctx);

// Size getters.
inline constexpr uint32_t DmPublicSize() { return kDmPublicSize; }
inline constexpr uint32_t DmPrivateSize() { return kDmPrivateSize; }
inline constexpr uint32_t DmTotalSize() { return kDmTotalSize; }
inline constexpr uint32_t DmDeviceRegionSize() { return kDmDeviceRegionSize; }
inline constexpr uint32_t DmSettingsBufferSize() { return kDmSettingsBufferSize; }
