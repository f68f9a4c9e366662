// Colour profiles and transforms of the stand-in: what a transform does to
// colours, the errors, and the open/close counts a leak test relies on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "plat/plat.h"
#include "support/icc_profiles.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/icm.h"
#include "win/kernel.h"

namespace {

// Opens colour profiles from memory, builds transforms from an sRGB colour space to them, and
// sends RGB bytes through PlatTranslateRgb to check the colours that come out. Other tests feed
// bad profiles, colour spaces and handles and check the error code. The IcmTest fixture takes the
// platform's counters before each test and afterwards requires every open to be matched by a close
// and every creation by a deletion. The PROFILE made here points into the caller's vector, which
// must outlive its use.
PROFILE MemProfile(std::vector<unsigned char>& bytes) {
  PROFILE p{};
  p.dwType = PROFILE_MEMBUFFER;
  p.pProfileData = bytes.data();
  p.cbDataSize = static_cast<DWORD>(bytes.size());
  return p;
}

// The bytes are gone when this returns, yet the tests go on using the handle, so an open profile
// must not depend on the buffer it was opened from.
HPROFILE Open(std::vector<unsigned char> bytes) {
  PROFILE p = MemProfile(bytes);
  return OpenColorProfileW(&p, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
}

// Opens minus closes, created minus deleted, since `since`.
struct Live {
  LONG profiles;
  LONG transforms;
};
// Works on differences, so counts left from earlier do not matter: if opens went from 5 to 7 and
// closes from 4 to 5, one profile is live.
Live LiveSince(const PlatIcmCounts& since) {
  PlatIcmCounts now{};
  PlatGetIcmCounts(&now);
  return {(now.profilesOpened - since.profilesOpened) - (now.profilesClosed - since.profilesClosed),
          (now.transformsCreated - since.transformsCreated) -
              (now.transformsDeleted - since.transformsDeleted)};
}

class IcmTest : public ::testing::Test {
 protected:
  void SetUp() override { PlatGetIcmCounts(&start_); }
  void TearDown() override {
    const Live live = LiveSince(start_);
    EXPECT_EQ(live.profiles, 0) << "a profile was left open";
    EXPECT_EQ(live.transforms, 0) << "a transform was left";
  }
  PlatIcmCounts start_{};
};

// Every 17th level of each channel: 4,096 colours with both ends.
std::vector<BYTE> Cube() {
  std::vector<BYTE> rgb;
  // 15 * 17 = 255, so the steps land exactly on the upper end.
  for (int r = 0; r < 256; r += 17)
    for (int g = 0; g < 256; g += 17)
      for (int b = 0; b < 256; b += 17) rgb.insert(rgb.end(), {BYTE(r), BYTE(g), BYTE(b)});
  return rgb;
}

TEST_F(IcmTest, SrgbToSrgbChangesNothing) {
  HPROFILE dest = Open(icc::Srgb());
  ASSERT_NE(dest, nullptr);
  LOGCOLORSPACEW lcs = icc::SrgbSpace();
  for (DWORD mode : {PROOF_MODE, NORMAL_MODE, BEST_MODE}) {
    HTRANSFORM t = CreateColorTransformW(&lcs, dest, nullptr, mode);
    ASSERT_NE(t, nullptr) << mode;
    const std::vector<BYTE> in = Cube();
    std::vector<BYTE> out(in.size());
    // The last argument counts pixels, not bytes: 12,288 bytes are 4,096 pixels.
    ASSERT_TRUE(PlatTranslateRgb(t, in.data(), out.data(), DWORD(in.size() / 3)));
    // Exact equality with no rounding allowance: a transform between equal spaces must not shift a
    // single level.
    EXPECT_EQ(out, in) << "mode " << mode;
    EXPECT_TRUE(DeleteColorTransform(t));
  }
  EXPECT_TRUE(CloseColorProfile(dest));
}

TEST_F(IcmTest, AnotherProfileMovesMidTonesAndKeepsTheEnds) {
  HPROFILE dest = Open(icc::LinearRgb());
  ASSERT_NE(dest, nullptr);
  LOGCOLORSPACEW lcs = icc::SrgbSpace(LCS_GM_GRAPHICS);
  HTRANSFORM t = CreateColorTransformW(&lcs, dest, nullptr, BEST_MODE);
  ASSERT_NE(t, nullptr);
  // The transform stays usable once its profile is closed.
  EXPECT_TRUE(CloseColorProfile(dest));
  // Four pixels: black, white, middle grey and full red, at bytes 0, 3, 6 and 9.
  const BYTE in[] = {0, 0, 0, 255, 255, 255, 128, 128, 128, 255, 0, 0};
  BYTE out[sizeof(in)] = {};
  ASSERT_TRUE(PlatTranslateRgb(t, in, out, 4));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(out[i], in[i], 1) << "black and white stay";
  // sRGB 128 is 21.6 % light: about 55 on a linear scale.
  for (int i = 6; i < 9; ++i) EXPECT_NEAR(out[i], 55, 2);
  EXPECT_NEAR(out[9], 255, 1);
  EXPECT_NEAR(out[10], 0, 1);
  EXPECT_NEAR(out[11], 0, 1);
  EXPECT_TRUE(DeleteColorTransform(t));
}

TEST_F(IcmTest, AGreyDestinationGivesOneChannel) {
  HPROFILE dest = Open(icc::Grey());
  ASSERT_NE(dest, nullptr);
  LOGCOLORSPACEW lcs = icc::SrgbSpace();
  HTRANSFORM t = CreateColorTransformW(&lcs, dest, nullptr, NORMAL_MODE);
  ASSERT_NE(t, nullptr);
  const BYTE in[] = {0, 0, 0, 255, 255, 255};
  // Filled with a marker so that a write beyond the two expected bytes shows up in the third.
  BYTE out[3] = {0x55, 0x55, 0x55};
  ASSERT_TRUE(PlatTranslateRgb(t, in, out, 2));
  EXPECT_LE(out[0], 1);
  EXPECT_GE(out[1], 254);
  EXPECT_EQ(out[2], 0x55) << "one byte a pixel";
  EXPECT_TRUE(DeleteColorTransform(t));
  EXPECT_TRUE(CloseColorProfile(dest));
}

TEST_F(IcmTest, ProfilesThatDoNotOpen) {
  std::vector<unsigned char> good = icc::Srgb();
  // As long as the good profile, so it must be refused for its content and not for its size.
  std::vector<unsigned char> junk(good.size(), 0x5A);
  // 100 bytes do not even hold the 128-byte header of an ICC profile.
  std::vector<unsigned char> cut(good.begin(), good.begin() + 100);
  struct Case {
    const char* name;
    PROFILE profile;
    DWORD access;
    DWORD error;
  };
  // The rows with a wrong size, type or access otherwise point at good data, so the one bad field
  // has to cause the error. The profiles point into the vectors above, which therefore stay alive
  // through the loop.
  const Case cases[] = {
      {"not a profile", MemProfile(junk), PROFILE_READ, ERROR_INVALID_DATA},
      {"cut short", MemProfile(cut), PROFILE_READ, ERROR_INVALID_DATA},
      {"no bytes", {PROFILE_MEMBUFFER, nullptr, 100}, PROFILE_READ, ERROR_INVALID_PARAMETER},
      {"size 0", {PROFILE_MEMBUFFER, good.data(), 0}, PROFILE_READ, ERROR_INVALID_PARAMETER},
      {"a file name", {PROFILE_FILENAME, good.data(), 10}, PROFILE_READ, ERROR_NOT_SUPPORTED},
      {"unknown type", {7, good.data(), DWORD(good.size())}, PROFILE_READ, ERROR_INVALID_PARAMETER},
      {"unknown access", MemProfile(good), 9, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    PROFILE p = c.profile;
    // Cleared so that the code left by the row before cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(OpenColorProfileW(&p, c.access, FILE_SHARE_READ, OPEN_EXISTING), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  SetLastError(0);
  EXPECT_EQ(OpenColorProfileW(nullptr, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // A refused open must not be counted as opened.
  EXPECT_EQ(LiveSince(start_).profiles, 0);
}

TEST_F(IcmTest, TransformsThatCannotBeMade) {
  HPROFILE dest = Open(icc::Srgb());
  ASSERT_NE(dest, nullptr);
  HPROFILE other = Open(icc::Srgb());
  ASSERT_NE(other, nullptr);
  LOGCOLORSPACEW good = icc::SrgbSpace();
  LOGCOLORSPACEW unsigned_ = good;
  unsigned_.lcsSignature = 0;
  LOGCOLORSPACEW calibrated = good;
  calibrated.lcsCSType = LCS_CALIBRATED_RGB;
  LOGCOLORSPACEW system = good;
  system.lcsCSType = LCS_WINDOWS_COLOR_SPACE;
  // Its address serves as a handle that is not null but was never given out, so a null check alone
  // would not catch it.
  int foreign = 0;
  struct Case {
    const char* name;
    LOGCOLORSPACEW* lcs;
    HPROFILE dest;
    HPROFILE target;
    DWORD error;  // 0: the transform is made
  };
  const Case cases[] = {
      {"no colour space", nullptr, dest, nullptr, ERROR_INVALID_PARAMETER},
      {"unsigned colour space", &unsigned_, dest, nullptr, ERROR_INVALID_PARAMETER},
      {"calibrated colour space", &calibrated, dest, nullptr, ERROR_NOT_SUPPORTED},
      {"proofing target", &good, dest, other, ERROR_NOT_SUPPORTED},
      {"no destination", &good, nullptr, nullptr, ERROR_INVALID_HANDLE},
      {"foreign destination", &good, reinterpret_cast<HPROFILE>(&foreign), nullptr, ERROR_INVALID_HANDLE},
      {"the system's colour space", &system, dest, nullptr, 0},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    HTRANSFORM t = CreateColorTransformW(c.lcs, c.dest, c.target, BEST_MODE);
    if (c.error) {
      EXPECT_EQ(t, nullptr) << c.name;
      EXPECT_EQ(GetLastError(), c.error) << c.name;
    } else {
      // The one row with error 0 must give a transform, deleted at once to keep the fixture's
      // balance.
      EXPECT_NE(t, nullptr) << c.name;
      EXPECT_TRUE(DeleteColorTransform(t)) << c.name;
    }
  }
  // Closed early so that its old handle can be tried as a destination below, while dest stays
  // open.
  EXPECT_TRUE(CloseColorProfile(other));
  // A closed profile is no destination any more.
  SetLastError(0);
  EXPECT_EQ(CreateColorTransformW(&good, other, nullptr, BEST_MODE), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(CloseColorProfile(dest));
}

TEST_F(IcmTest, HandlesAreClosedOnceAndCounted) {
  PlatIcmCounts before{};
  PlatGetIcmCounts(&before);
  HPROFILE dest = Open(icc::Srgb());
  ASSERT_NE(dest, nullptr);
  LOGCOLORSPACEW lcs = icc::SrgbSpace();
  HTRANSFORM t = CreateColorTransformW(&lcs, dest, nullptr, BEST_MODE);
  ASSERT_NE(t, nullptr);
  // Checked while both are still open, to show that the counters follow each call and do not
  // merely balance at the end.
  EXPECT_EQ(LiveSince(before).profiles, 1);
  EXPECT_EQ(LiveSince(before).transforms, 1);
  EXPECT_TRUE(DeleteColorTransform(t));
  EXPECT_TRUE(CloseColorProfile(dest));
  // Closed handles, a profile handle given as a transform and the reverse,
  // and null are refused without touching the counts.
  const HANDLE refused[] = {t, dest, nullptr};
  // Each handle goes to both functions, so t and dest are each closed a second time and also
  // offered to the call for the other kind.
  for (HANDLE h : refused) {
    SetLastError(0);
    EXPECT_FALSE(DeleteColorTransform(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(CloseColorProfile(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    BYTE px[3] = {};
    EXPECT_FALSE(PlatTranslateRgb(h, px, px, 1));
  }
  PlatIcmCounts after{};
  PlatGetIcmCounts(&after);
  // The four counters are checked one by one: a balance of 0 would also come out if an open and a
  // close had both been counted twice.
  EXPECT_EQ(after.profilesOpened - before.profilesOpened, 1);
  EXPECT_EQ(after.profilesClosed - before.profilesClosed, 1);
  EXPECT_EQ(after.transformsCreated - before.transformsCreated, 1);
  EXPECT_EQ(after.transformsDeleted - before.transformsDeleted, 1);
}

}  // namespace
