// Colour transforms of the device: the transform GDI asks for is made from
// the destination profile and changes colours as that profile says, and
// the device owns it: a second transform closes the first, deleting and
// disabling close what is there, a reset hands it on; nothing leaks.
#include <vector>

#include "device_fixture.h"
#include "plat/plat.h"
#include "support/icc_profiles.h"
#include "win/icm.h"

namespace {

class IcmDeviceTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    PlatGetIcmCounts(&start_);
    ASSERT_TRUE(Enable());
  }
  void TearDown() override {
    DeviceTest::TearDown();  // disables the device
    EXPECT_EQ(Open().profiles, 0) << "a profile was left open";
    EXPECT_EQ(Open().transforms, 0) << "a transform was left";
  }
  struct Live {
    LONG profiles;
    LONG transforms;
  };
  Live Open() const {
    PlatIcmCounts now{};
    PlatGetIcmCounts(&now);
    return {(now.profilesOpened - start_.profilesOpened) - (now.profilesClosed - start_.profilesClosed),
            (now.transformsCreated - start_.transformsCreated) -
                (now.transformsDeleted - start_.transformsDeleted)};
  }
  HANDLE Create(DHPDEV dh, std::vector<unsigned char> dest, LOGCOLORSPACEW lcs = icc::SrgbSpace()) {
    return static_cast<HANDLE>(DrvIcmCreateColorTransform(
        dh, &lcs, nullptr, 0, dest.empty() ? nullptr : dest.data(), ULONG(dest.size()), nullptr, 0, 0));
  }
  static std::vector<BYTE> Through(HANDLE t, std::vector<BYTE> rgb) {
    std::vector<BYTE> out(rgb.size());
    EXPECT_TRUE(PlatTranslateRgb(t, rgb.data(), out.data(), DWORD(rgb.size() / 3)));
    return out;
  }
  PlatIcmCounts start_{};
};

TEST_F(IcmDeviceTest, TheTransformFollowsTheDestinationProfile) {
  const std::vector<BYTE> colours = {0, 0, 0, 128, 128, 128, 200, 100, 50, 255, 255, 255};
  HANDLE same = Create(dhpdev(), icc::Srgb());
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(pdev_->colorTransform, same);
  EXPECT_NE(pdev_->colorProfile, nullptr);
  EXPECT_EQ(Through(same, colours), colours) << "sRGB to sRGB changes nothing";
  EXPECT_TRUE(DrvIcmDeleteColorTransform(dhpdev(), same));
  EXPECT_EQ(pdev_->colorTransform, nullptr);
  EXPECT_EQ(pdev_->colorProfile, nullptr);
  EXPECT_EQ(Open().transforms, 0);
  EXPECT_EQ(Open().profiles, 0);

  HANDLE linear = Create(dhpdev(), icc::LinearRgb());
  ASSERT_NE(linear, nullptr);
  const std::vector<BYTE> out = Through(linear, colours);
  EXPECT_NE(out, colours);
  EXPECT_NEAR(out[3], 55, 2) << "sRGB mid-grey on a linear scale";
  EXPECT_TRUE(DrvIcmDeleteColorTransform(dhpdev(), linear));
}

TEST_F(IcmDeviceTest, ASecondTransformClosesTheFirst) {
  HANDLE first = Create(dhpdev(), icc::Srgb());
  ASSERT_NE(first, nullptr);
  HANDLE second = Create(dhpdev(), icc::LinearRgb());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Open().transforms, 1);
  EXPECT_EQ(Open().profiles, 1);
  // The first transform is closed before the second is made, so the second
  // may take the first one's freed handle: only a handle that is not the
  // second's must be refused.
  BYTE px[3] = {};
  if (first != second) EXPECT_FALSE(PlatTranslateRgb(first, px, px, 1)) << "the first transform is gone";
  EXPECT_EQ(pdev_->colorTransform, second);
  // A create that fails still drops the one before: the slot holds what the
  // last create made.
  EXPECT_EQ(Create(dhpdev(), {}), nullptr);
  EXPECT_EQ(pdev_->colorTransform, nullptr);
  EXPECT_EQ(Open().transforms, 0);
  EXPECT_EQ(Open().profiles, 0);
}

TEST_F(IcmDeviceTest, DisablingTheDeviceClosesWhatIsLeft) {
  ASSERT_NE(Create(dhpdev(), icc::LinearRgb()), nullptr);
  EXPECT_EQ(Open().transforms, 1);
  Disable();
  EXPECT_EQ(Open().transforms, 0);
  EXPECT_EQ(Open().profiles, 0);
}

TEST_F(IcmDeviceTest, FailedCreatesKeepNothingOpenForLong) {
  std::vector<unsigned char> junk(600, 0x5A);
  LOGCOLORSPACEW calibrated = icc::SrgbSpace();
  calibrated.lcsCSType = LCS_CALIBRATED_RGB;
  struct Case {
    const char* name;
    std::vector<unsigned char> dest;
    LOGCOLORSPACEW lcs;
    LONG profilesKept;  // the profile opened, the transform failed
  };
  const Case cases[] = {
      {"no destination profile", {}, icc::SrgbSpace(), 0},
      {"not a profile", junk, icc::SrgbSpace(), 0},
      {"a colour space the system cannot use", icc::Srgb(), calibrated, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Create(dhpdev(), c.dest, c.lcs), nullptr) << c.name;
    EXPECT_EQ(pdev_->colorTransform, nullptr) << c.name;
    EXPECT_EQ(Open().transforms, 0) << c.name;
    EXPECT_EQ(Open().profiles, c.profilesKept) << c.name;
    EXPECT_TRUE(DrvIcmDeleteColorTransform(dhpdev(), nullptr)) << c.name;
    EXPECT_EQ(Open().profiles, 0) << c.name;
  }
  // Deleting with nothing kept is no error.
  EXPECT_TRUE(DrvIcmDeleteColorTransform(dhpdev(), nullptr));
}

TEST_F(IcmDeviceTest, AnInvalidDeviceIsRefused) {
  std::vector<unsigned char> dest = icc::Srgb();
  LOGCOLORSPACEW lcs = icc::SrgbSpace();
  int notADevice[64] = {};
  for (DHPDEV dh : {DHPDEV(nullptr), reinterpret_cast<DHPDEV>(notADevice)}) {
    SetLastError(0);
    EXPECT_EQ(DrvIcmCreateColorTransform(dh, &lcs, nullptr, 0, dest.data(), ULONG(dest.size()), nullptr, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_FALSE(DrvIcmDeleteColorTransform(dh, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
  EXPECT_EQ(Open().profiles, 0);
}

TEST_F(IcmDeviceTest, AResetInsideADocumentHandsTheTransformOn) {
  Pdev* first = pdev_;
  HANDLE t = Create(dhpdev(), icc::LinearRgb());
  ASSERT_NE(t, nullptr);
  pdev_ = nullptr;
  ASSERT_TRUE(Enable());
  Pdev* second = pdev_;
  // The new device had a transform of its own: the handed-on one replaces it.
  ASSERT_NE(Create(dhpdev(), icc::Srgb()), nullptr);
  first->flags |= kPdevDocStarted;
  EXPECT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(first), reinterpret_cast<DHPDEV>(second)));
  EXPECT_EQ(second->colorTransform, t);
  EXPECT_EQ(first->colorTransform, nullptr);
  EXPECT_EQ(Open().transforms, 1);
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(first));
  BYTE px[3] = {128, 128, 128};
  EXPECT_TRUE(PlatTranslateRgb(t, px, px, 1)) << "the old device's disable leaves it alone";
  EXPECT_EQ(Open().transforms, 1);
  EXPECT_EQ(Open().profiles, 1);
  // The fixture disables the new device, which closes it (checked in TearDown).
}

TEST_F(IcmDeviceTest, AResetOutsideADocumentLeavesTheTransformWithTheOldDevice) {
  Pdev* first = pdev_;
  ASSERT_NE(Create(dhpdev(), icc::Srgb()), nullptr);
  pdev_ = nullptr;
  ASSERT_TRUE(Enable());
  EXPECT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(first), dhpdev()));
  EXPECT_EQ(pdev_->colorTransform, nullptr);
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(first));
  EXPECT_EQ(Open().transforms, 0);
  EXPECT_EQ(Open().profiles, 0);
}

}  // namespace
