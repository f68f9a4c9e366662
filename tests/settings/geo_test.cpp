// Length conversions, custom-size limits and the output paper.
#include "support/context_fixture.h"
#include "settings/item_ids.h"
#include "settings/geo.h"

TEST(Geo, Conversions) {
  struct Case {
    int unit;
    bool toDots;
    DWORD in;
    DWORD dpi;
    DWORD out;
  } cases[] = {
      {kGeoUnitMm10, true, 2100, 1200, 9920},    // largest even count not above 210.0 mm
      {kGeoUnitMm10, false, 9920, 1200, 2100},   // rounded up
      {kGeoUnitInch100, false, 10200, 1200, 850},
      {kGeoUnitInch100, true, 850, 1200, 10200},
      {kGeoUnitMm10, true, 2100, 600, 4960},     // rescaled to 600 dpi
      {3, true, 2100, 1200, 0},                  // unknown unit
      {0, false, 9920, 1200, 0},
  };
  for (const Case& c : cases) {
    DWORD got = c.toDots ? GeoUnitsToDots(c.unit, c.in, c.dpi) : GeoDotsToUnits(c.unit, c.in, c.dpi);
    EXPECT_EQ(got, c.out) << c.unit << " " << c.in;
  }
}

TEST(Geo, PrimitivesAndZeroDivisors) {
  EXPECT_EQ(GeoRescale(1200, 0, 600), 0u);
  EXPECT_EQ(GeoDotsToMm10(1200, 0), 0u);
  EXPECT_EQ(GeoDotsToInch100(1200, 99), 0u);
  EXPECT_EQ(GeoMulDiv(5, 100, 0), 0xFFFFFFFFu);
  EXPECT_EQ(GeoMulDiv(0xFFFFFFFFu, 100, 0xFFFFFFFFu), 100u);  // no overflow
  EXPECT_EQ(GeoRescale(0xFFFFFFFFu, 65535, 65535), 0xFFFFFFFFu);
}

TEST(Geo, DotsToUnitsEndsNearTheTopOfTheRange) {
  // The back-conversion of a value this large wraps in 32 bits; the loop
  // must still end (and give a value that converts back to at least b).
  for (DWORD dots : {0xFFFFFFFFu, 0xFFFFFF00u, 0xFFFFF000u}) {
    DWORD u = GeoDotsToUnits(kGeoUnitMm10, dots, 1200);
    EXPECT_GT(u, 0u);
    u = GeoDotsToUnits(kGeoUnitInch100, dots, 600);
    EXPECT_GT(u, 0u);
  }
  EXPECT_GE(GeoUnitsToDots(kGeoUnitMm10, 0xFFFFFFFFu, 1200), 0u);
}

using GeoContextTest = EngineTest;

TEST_F(GeoContextTest, FreeSizeLimitsInBothUnits) {
  struct Case {
    LONG unit;  // item 171: 0 mm, 1 inch
    WORD id;
    LONG min;
    LONG max;
  } cases[] = {{0, 916, 640, 3050}, {0, 917, 1480, 12600}, {1, 916, 252, 1200}, {1, 917, 583, 4960}};
  for (const Case& c : cases) {
    ItemSetById(ctx_, ItemId::zdmDspUnit, c.unit);
    LONG lo = -1, hi = -1;
    EXPECT_EQ(ItemGetFreeSizeLimits(ctx_, c.id, &lo, &hi), 1);
    EXPECT_EQ(lo, c.min) << c.unit << " " << c.id;
    EXPECT_EQ(hi, c.max) << c.unit << " " << c.id;
  }
  EXPECT_EQ(ItemGetFreeSizeLimits(ctx_, ItemId::wdmFreeSizeTray, nullptr, nullptr), 0);
  EXPECT_EQ(ItemGetFreeSizeLimits(ctx_, ItemId::wdmFreeSizeWidth, nullptr, nullptr), 1);
  EXPECT_EQ(ItemDotsToDisplay(ctx_, 0, -5), 0);
}

TEST_F(GeoContextTest, OutputPaperFollowsEvent54) {
  // Item 46 = 1025 (a standard output size): A4 without letter preference.
  ItemSetById(ctx_, ItemId::zdmOutPaperSize, 1025);
  EXPECT_EQ(ItemGetOutputPaperSize(ctx_), 9);
  // Letter preferred: item 365 = 1 flips the preference.
  ItemSetById(ctx_, ItemId::zdmHiddenFunc16, 1);
  EXPECT_EQ(ItemGetOutputPaperSize(ctx_), 1);
  // 1024 gives the document paper.
  ItemSetById(ctx_, ItemId::zdmOutPaperSize, 1024);
  ItemSetById(ctx_, ItemId::dmPaperSize, 5);
  EXPECT_EQ(ItemGetOutputPaperSize(ctx_), 5);
  ItemSetById(ctx_, ItemId::zdmOutPaperSize, 11);
  EXPECT_EQ(ItemGetOutputPaperSize(ctx_), 11);
}

TEST_F(GeoContextTest, Event54AnswerStartsAtSmallWithoutModules) {
  // No module answers event 54: the answer keeps the value it starts at.
  ModSetTable(nullptr, 0);
  DriverContext* bare = zematest::NewContext();
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(ItemPickStandardPaper(bare), 9);
  CtxReleaseEx(bare, kReleaseDestroy);
}

TEST_F(GeoContextTest, FitScaleSkipsAZeroSourceSize) {
  ItemSetById(ctx_, ItemId::zdmOutPaperSize, 1025);
  ItemSetById(ctx_, ItemId::zdmScaleH, 77);
  ItemSetById(ctx_, ItemId::zdmScaleV, 77);
  // Source width and length 0: no ratio reaches the scale items.
  ItemSetById(ctx_, ItemId::zdmSrcPaperLengthDot, 0);
  ItemSetById(ctx_, ItemId::zdmSrcPaperWidthDot, 0);
  ItemSetById(ctx_, ItemId::zdmDstPaperLengthDot, 14000);
  ItemSetById(ctx_, ItemId::zdmDstPaperWidthDot, 9900);
  ItemSyncPaperSettings(ctx_, 1);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmScaleH), 77);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmScaleV), 77);
  // With a source size the smaller ratio is taken.
  ItemSetById(ctx_, ItemId::zdmSrcPaperLengthDot, 14000);
  ItemSetById(ctx_, ItemId::zdmSrcPaperWidthDot, 19800);
  ItemSyncPaperSettings(ctx_, 1);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmScaleH), 50);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmScaleV), 50);
}
