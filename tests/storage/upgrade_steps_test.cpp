// Settings-version steps: the version comparison, the devmode's own
// version read only at the forms this driver knows, and the stepping
// through the built-in model's "ZPD_ConvertDevmode" rules.
#include "storage/upgrade_steps.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/model_image.h"
#include "settings/devmode_layout.h"
#include "settings/item_store.h"
#include "settings/item_ids.h"

namespace {

TEST(UpgradeSteps, CompareVersions) {
  struct Case {
    DWORD a, b;
    int expected;
  };
  const Case cases[] = {
      {322, 322, 0}, {325, 322, 0}, {420, 322, 0},  // same or newer
      {320, 322, 1}, {300, 322, 1},                 // same major, older minor
      {222, 322, 2}, {0, 322, 2},                   // older major
      {250, 210, 2},                                // both majors 2 or less
  };
  for (const Case& c : cases) EXPECT_EQ(UpgradeCompareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(UpgradeSteps, DevmodeVersionOnlyAtKnownSizes) {
  std::vector<BYTE> dm(188 + 1016 + 64, 0);
  EXPECT_EQ(UpgradeCheckDevmodeVersion(nullptr), -1);
  struct Case {
    WORD size;
    int expected;
  };
  for (const Case& c : {Case{220, 1}, Case{212, 1}, Case{188, 1}, Case{1000, 2}, Case{0, 2}}) {
    std::fill(dm.begin(), dm.end(), 0);
    DmStoreU16(dm.data(), kDmOffSize, c.size);
    DmStoreU16(dm.data(), kDmOffDriverExtra, 1016);
    if (c.size == 220 || c.size == 212 || c.size == 188) {
      DmStoreU32(dm.data(), c.size + 129u, kDmPrivSignature);
      DmStoreU32(dm.data(), c.size + 137u, 320);
    }
    EXPECT_EQ(UpgradeCheckDevmodeVersion(dm.data()), c.expected) << c.size;
  }
}

// The version is read only where the devmode's private part holds it and
// only behind this driver's signature: a short or foreign private part
// answers "not convertible" without a read past its end.
TEST(UpgradeSteps, DevmodeVersionNeedsTheExtraAndTheSignature) {
  const struct {
    const char* what;
    WORD extra;
    DWORD signature;
    int expected;
  } cases[] = {
      {"whole private part", 1016, kDmPrivSignature, 1},
      {"just reaches the version", 141, kDmPrivSignature, 1},
      {"ends inside the version", 140, kDmPrivSignature, 2},
      {"no private part", 0, kDmPrivSignature, 2},
      {"another driver's signature", 1016, 0x12345678, 2},
  };
  for (const auto& c : cases) {
    std::vector<BYTE> dm(220u + c.extra, 0);
    DmStoreU16(dm.data(), kDmOffSize, 220);
    DmStoreU16(dm.data(), kDmOffDriverExtra, c.extra);
    if (c.extra >= 133) DmStoreU32(dm.data(), 220u + 129u, c.signature);
    if (c.extra >= 141) DmStoreU32(dm.data(), 220u + 137u, 320);
    EXPECT_EQ(UpgradeCheckDevmodeVersion(dm.data()), c.expected) << c.what;
  }
}

class UpgradeModelTest : public dmtest::ModelImageTest {};

TEST_F(UpgradeModelTest, OlderDevmodeIsSteppedToTheBuildVersion) {
  DriverContext* ctx = Create();
  ASSERT_NE(ctx, nullptr);
  std::vector<BYTE> older(ctx->settings, ctx->settings + kDmTotalSize);
  DmStoreU32(older.data(), kDmOffPrivVersion, 320);
  EXPECT_EQ(UpgradeConvertDevmode(older.data(), ctx), 1);
  EXPECT_EQ(DmLoadU32(ctx->settings, kDmOffPrivVersion), 322u);
  // The model's rules ran: its closing step marks item 1020 with 9.
  EXPECT_EQ(ItemGetById(ctx, ItemId::wdmConvertVersion), 9);
  // A current devmode is left alone.
  EXPECT_EQ(UpgradeConvertDevmode(ctx->settings, ctx), 0);
  CtxReleaseEx(ctx, kReleaseDestroy);
}

}  // namespace
