// Devmode validation and the resolution table: the validators' truth table
// over signature, size, version, model code and variant byte; the
// resolution lookups with their next-id stepping; item defaults from the
// data file and the recomputation of the public fields from the items.
#include "devmode/dm_defaults.h"

#include <gtest/gtest.h>

#include <vector>

#include "datafile/image_compile.h"
#include "support/parse_builder.h"
#include "support/context_fixture.h"
#include "settings/item_ids.h"
#include "settings/devmode_layout.h"
#include "settings/env_flags.h"
#include "settings/item_store.h"

using imgtest::ParseBuilder;

namespace {

// A 1236-byte devmode with this build's private header.
std::vector<BYTE> GoodDevmode() {
  // The zero fill leaves the variant byte at 0, the only variant the table below accepts. A caller
  // has to write just the header and model code to get a devmode that passes.
  std::vector<BYTE> dm(kDmTotalSize, 0);
  DmWriteHeaderFields(dm.data(), kDmPrivSignature, kDmPrivateSize, kDmPrivVersion);
  DmStoreU8(dm.data(), kDmOffModelCode, kDmModelCode);
  return dm;
}

// Each row between the first and the last departs from the first in a single field, so a failure
// points at the check for that field. A version of 320 or 323 costs only "current", a size of 1000
// also costs the layout, and a wrong signature, model or variant fails all three.
TEST(DmValidators, TruthTable) {
  struct Case {
    const char* what;
    uint32_t signature, size, version;
    uint8_t model, variant;
    // The expected answers nest: a row that is current also has the same layout, and a row with
    // the same layout is also the same model.
    BOOL current, sameModel, sameLayout;
  };
  // Sizes, versions and model codes are literals rather than the header's constants, so changing
  // one of those constants makes the first row fail.
  const Case cases[] = {
      {"this build", kDmPrivSignature, 1016, 322, 90, 0, TRUE, TRUE, TRUE},
      {"older version", kDmPrivSignature, 1016, 320, 90, 0, FALSE, TRUE, TRUE},
      {"newer version", kDmPrivSignature, 1016, 323, 90, 0, FALSE, TRUE, TRUE},
      {"other size", kDmPrivSignature, 1000, 322, 90, 0, FALSE, TRUE, FALSE},
      {"other model", kDmPrivSignature, 1016, 322, 91, 0, FALSE, FALSE, FALSE},
      {"variant 1", kDmPrivSignature, 1016, 322, 90, 1, FALSE, FALSE, FALSE},
      {"variant 7", kDmPrivSignature, 1016, 322, 90, 7, FALSE, FALSE, FALSE},
      {"foreign signature", 0x12345678, 1016, 322, 90, 0, FALSE, FALSE, FALSE},
      {"zeroed", 0, 0, 0, 0, 0, FALSE, FALSE, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> dm = GoodDevmode();
    DmWriteHeaderFields(dm.data(), c.signature, c.size, c.version);
    DmStoreU8(dm.data(), kDmOffModelCode, c.model);
    DmStoreU8(dm.data(), kDmOffDriverType, c.variant);
    EXPECT_EQ(DmPrivateIsCurrent(dm.data()), c.current);
    EXPECT_EQ(DmPrivateIsSameModel(dm.data()), c.sameModel);
    EXPECT_EQ(DmPrivateIsSameLayout(dm.data()), c.sameLayout);
  }
  // Null must give FALSE from each validator rather than be read through.
  EXPECT_FALSE(DmPrivateIsCurrent(nullptr));
  EXPECT_FALSE(DmPrivateIsSameModel(nullptr));
  EXPECT_FALSE(DmPrivateIsSameLayout(nullptr));
}

TEST(DmResolutions, Lookups) {
  const ResolutionEntry* r = DmFindResolution(4);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->xDpi, 1200);
  EXPECT_EQ(r->yDpi, 1200);
  // Ids without a row, 0 included, give null, which leaves 0 free to mean "no resolution" in the
  // lookups below.
  EXPECT_EQ(DmFindResolution(0), nullptr);
  EXPECT_EQ(DmFindResolution(7), nullptr);
  ASSERT_NE(DmFindResolution(20), nullptr);  // the last row is found too

  struct Case {
    WORD x, y, idOfDpi, idOfX;
  };
  // The pair lookup needs both axes to match, while the other looks at x alone: 600 x 300 gives 0
  // for the pair but 3 for x. Several rows share 600 dpi, and both lookups settle on id 3, where
  // the walk below begins.
  const Case cases[] = {{200, 200, 6, 6},   {300, 300, 1, 1},   {600, 600, 3, 3}, {1200, 1200, 4, 4},
                        {150, 150, 33, 33}, {2400, 2400, 5, 5}, {600, 300, 0, 3}, {0, 600, 0, 0},
                        {600, 0, 0, 3},     {100, 100, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "x" << c.y);
    EXPECT_EQ(DmResolutionIdOfDpi(c.x, c.y), c.idOfDpi);
    EXPECT_EQ(DmResolutionIdOfXDpi(c.x), c.idOfX);
  }
  // Stepping through the 600-dpi rows in table order.
  const WORD steps600[] = {3, 17, 18, 19, 36, 20, 0};
  // Each id must lead to its neighbour in the array, ending with 20 to 0. Ids are not in numeric
  // order (36 comes before 20), so the walk cannot be replaced by comparing ids.
  for (size_t i = 0; i + 1 < std::size(steps600); ++i)
    EXPECT_EQ(DmResolutionNextIdOfXDpi(600, steps600[i]), steps600[i + 1]) << steps600[i];
  EXPECT_EQ(DmResolutionNextIdOfXDpi(300, 1), 34);
  EXPECT_EQ(DmResolutionNextIdOfXDpi(300, 35), 0);
  EXPECT_EQ(DmResolutionNextIdOfXDpi(600, 7), 0);  // not in the table
  // Id 0 does not start a walk; the first id has to come from DmResolutionIdOfXDpi.
  EXPECT_EQ(DmResolutionNextIdOfXDpi(600, 0), 0);
}

class DmItemsTest : public ContextTest {};

TEST_F(DmItemsTest, ResetItemTakesTheDataFileDefault) {
  ParseBuilder b;
  // The 5 is the default that the reset must bring back.
  b.Numeric(b.Feature(30, 12, kUiNumeric), 5, 1, 999);  // dmCopies
  Use(ImgSerialize(b.st));
  // 44 differs from the default, so the check fails if the reset does nothing.
  ItemSetById(ctx_, ItemId::dmCopies, 44);
  DmResetItem(ctx_, ItemFindById(ctx_, ItemId::dmCopies));
  EXPECT_EQ(ItemGetById(ctx_, ItemId::dmCopies), 5);
  ItemSetById(ctx_, ItemId::dmDefaultSource, 4);  // no feature: the default is 0
  DmResetItem(ctx_, ItemFindById(ctx_, ItemId::dmDefaultSource));
  EXPECT_EQ(ItemGetById(ctx_, ItemId::dmDefaultSource), 0);
  // A null item must be tolerated; returning at all is the whole check.
  DmResetItem(ctx_, nullptr);
}

TEST_F(DmItemsTest, SyncPublicFromItems) {
  // Only the width is set; the height, dmPrintQuality and dmYResolution are all expected to follow
  // it.
  ItemSetById(ctx_, ItemId::zdmDstResolutionW, 1200);
  ItemSetById(ctx_, ItemId::zdmFuncSelectDuplex, 1);
  // Type 20 with orientation 2 must come out as dmDuplex 2, so the public value depends on the
  // orientation as well as the type.
  ItemSetById(ctx_, ItemId::zdmDuplexType, 20);
  ItemSetById(ctx_, ItemId::dmOrientation, 2);
  ItemSetById(ctx_, ItemId::zdmMediaType, 3);
  ItemSetById(ctx_, ItemId::wdmUIStart, 1);
  ItemSetById(ctx_, ItemId::zdmUIModeChange, 1);
  DmSyncPublicFromItems(ctx_->settings, ctx_, 1);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::dmPrintQuality), 1200);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::dmYResolution), 1200);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmDstResolutionH), 1200);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::dmDuplex), 2);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::dmMediaType), 3);
  // The sync clears this item, which was set to 1 above.
  EXPECT_EQ(ItemGetById(ctx_, ItemId::wdmUIStart), 0);
  // Read from the flag byte in the settings, not from the item, to show that the sync copied the
  // value across.
  EXPECT_EQ(DmGetEnvFlag(ctx_->settings, EnvFlag::kUiModeChange), 1);
}

}  // namespace
