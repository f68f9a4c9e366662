// Byte map of the DriverDevmode's private header: fixed offsets, the header
// writer's golden bytes and the unaligned accessors.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "settings/devmode_layout.h"

namespace {

TEST(DevmodeLayout, SizesAndRegionStarts) {
  EXPECT_EQ(kDmTotalSize, 1236u);
  EXPECT_EQ(kDmSettingsBufferSize, 10080u);
  struct Case { unsigned region; uint32_t start; uint32_t size; };
  const Case cases[] = {{1, 0, 1236}, {2, 1236, 5264}, {3, 6500, 3580}, {0, 0, 0}, {4, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(DmRegionStart(c.region), c.start) << c.region;
    EXPECT_EQ(DmRegionSize(c.region), c.size) << c.region;
  }
  EXPECT_EQ(DmRegionStart(3) + DmRegionSize(3), kDmSettingsBufferSize);
  // The getters the rest of the system calls.
  EXPECT_EQ(DmPublicSize(), 220u);
  EXPECT_EQ(DmPrivateSize(), 1016u);
  EXPECT_EQ(DmTotalSize(), 1236u);
  EXPECT_EQ(DmDeviceRegionSize(), 5264u);
  EXPECT_EQ(DmSettingsBufferSize(), 10080u);
}

TEST(DevmodeLayout, HeaderGoldenBytes) {
  std::vector<uint8_t> dm(kDmTotalSize, 0xAA);
  DmWriteHeaderFields(dm.data(), kDmPrivSignature, kDmPrivateSize, kDmPrivVersion);
  const std::array<uint8_t, 8> tag = {'Z', 'E', 'M', 'A', 0, 0, 0, 0};
  EXPECT_TRUE(std::equal(tag.begin(), tag.end(), dm.begin() + 220));
  // 349: "priv", 1016, 322, then 0 / 1236 / 6500 as 16-bit words.
  const std::array<uint8_t, 18> golden = {'p', 'r', 'i', 'v', 0xF8, 0x03, 0, 0, 0x42, 0x01,
                                          0,   0,   0,   0,   0xD4, 0x04, 0x64, 0x19};
  EXPECT_TRUE(std::equal(golden.begin(), golden.end(), dm.begin() + 349));
  // The writer leaves the common block, byte 367 and everything else alone.
  EXPECT_EQ(dm[228], 0xAA);
  EXPECT_EQ(dm[348], 0xAA);
  EXPECT_EQ(dm[367], 0xAA);
  EXPECT_EQ(dm[368], 0xAA);
  EXPECT_TRUE(DmRegionOffsetsValid(dm.data()));
  DmStoreU16(dm.data(), kDmOffRegion3Start, 60000);
  EXPECT_FALSE(DmRegionOffsetsValid(dm.data()));
}

TEST(DevmodeLayout, UnalignedAccessAndBoundedText) {
  std::array<uint8_t, 16> buf{};
  DmStoreU32(buf.data(), 3, 0x11223344);
  EXPECT_EQ(buf[3], 0x44);
  EXPECT_EQ(DmLoadU32(buf.data(), 3), 0x11223344u);
  DmStoreU16(buf.data(), 9, 0xFFFE);
  EXPECT_EQ(DmLoadI16(buf.data(), 9), -2);
  const char full[4] = {'a', 'b', 'c', 'd'};  // filled to capacity: no terminator
  EXPECT_EQ(DmFieldTextLength(full, sizeof full), 4u);
  const char shortText[4] = {'a', 0, 'c', 'd'};
  EXPECT_EQ(DmFieldTextLength(shortText, sizeof shortText), 1u);
  const WCHAR wide[3] = {u'x', u'y', u'z'};
  EXPECT_EQ(DmFieldTextLength(wide, sizeof wide), 3u);
}

}  // namespace
