// Page geometry: the page items 40-52 from the data image's paper areas at
// each resolution and orientation, user paper sizes with their limits and
// the oversize boundary, the empty printable area of a paper smaller than
// its margins, the output page, dmDuplex and the balance macro.
#include "devmode/geometry.h"

#include <gtest/gtest.h>

#include "datafile/image_compile.h"
#include "support/parse_builder.h"
#include "support/context_fixture.h"
#include "settings/item_ids.h"
#include "settings/build_constants.h"
#include "settings/item_store.h"
#include "storage/user_lists.h"

using imgtest::ParseBuilder;

namespace {

constexpr WORD kPaperKey = 17;
constexpr WORD kPortrait = 2026, kLandscape = 2027;  // shown values of dmOrientation
constexpr LONG kA4 = 9, kLetter = 1, kUnlisted = 77;
constexpr WORD kFields = 6, kLength = 9, kWidth = 10, kQuality = 14, kDuplex = 16, kYRes = 17;
constexpr WORD kResW = 38, kResH = 39, kOutPaper = 46, kOver = 85;
constexpr DWORD kBitSize = 0x2, kBitLength = 0x4, kBitWidth = 0x8;

// Paper feature of item 8: A4 with portrait rows at 600 and 1200 dpi, Letter
// with a landscape row at 600, the document custom size (margins 120 top,
// 100 left at 600 dpi) and free size 384 (margins 50/40).
DataImage* Papers() {
  ParseBuilder b;
  auto* paper = b.Feature(kPaperKey, ItemId::dmPaperSize, kUiPickPage);
  auto* a4 = b.Option(paper, kA4, "A4");
  a4->paperWidth = 2100;
  a4->paperLength = 2970;
  b.Row(a4, 600, kPortrait, 100, 110, 4760, 6815)->paperWidth = 4960;
  a4->lastRow->paperLength = 7015;
  b.Row(a4, 1200, kPortrait, 200, 220, 9520, 13630)->paperWidth = 9920;
  a4->lastRow->paperLength = 14030;
  auto* letter = b.Option(paper, static_cast<uint16_t>(kLetter), "LETTER");
  letter->paperWidth = 2159;
  letter->paperLength = 2794;
  b.Row(letter, 600, kLandscape, 60, 50, 6400, 4900)->paperWidth = 6600;
  letter->lastRow->paperLength = 5100;
  auto* custom = b.Option(paper, kGeoPaperCustom, "CUSTOM");
  b.Row(custom, 600, kPortrait, 100, 120, 0, 0);
  auto* free0 = b.Option(paper, 384, "FREE0");
  b.Row(free0, 600, kPortrait, 40, 50, 0, 0);
  return ImgSerialize(b.st);
}

class GeometryTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    Use(Papers());
  }
  DWORD U(WORD id) { return static_cast<DWORD>(ItemGetById(ctx_, id)); }
  void Page(LONG orient, LONG res) {
    ItemSetById(ctx_, ItemId::dmOrientation, orient);
    ItemSetById(ctx_, kResW, res);
    ItemSetById(ctx_, kResH, res);
    ItemSetById(ctx_, kQuality, res);
  }
  // The registered free sizes count as read for this context, so the
  // records set here are the ones the geometry takes.
  void FreeSizesLoaded() { CtxSetRefreshFlags(ctx_, kRefreshFreeSizesLoaded); }
  void FreeSize0(LONG length, LONG width) {
    FreeSizesLoaded();
    ctx_->work->freeSizes[0].length = length;
    ctx_->work->freeSizes[0].width = width;
  }
  void NoCustomLimits() {
    ctx_->model->customWidthMin = ctx_->model->customWidthMax = 0;
    ctx_->model->customLengthMin = ctx_->model->customLengthMax = 0;
  }
};

struct PageCase {
  const char* what;
  LONG code;
  LONG orient;
  LONG res;
  DWORD items[6];      // 40-45
  LONG length, width;  // dmPaperLength, dmPaperWidth
};

TEST_F(GeometryTest, SourcePageOfDataFilePapers) {
  const PageCase cases[] = {
      {"A4 portrait 600", kA4, 1, 600, {7015, 4960, 6815, 4760, 100, 110}, 2970, 2100},
      {"A4 landscape 600 (portrait row, axes exchanged)", kA4, 2, 600,
       {4960, 7015, 4760, 6815, 110, 100}, 2100, 2970},
      {"A4 portrait 1200", kA4, 1, 1200, {14030, 9920, 13630, 9520, 200, 220}, 2970, 2100},
      {"Letter landscape 600", kLetter, 2, 600, {5100, 6600, 4900, 6400, 60, 50}, 2159, 2794},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.what);
    Page(c.orient, c.res);
    ItemSetById(ctx_, ItemId::dmPaperSize, c.code);
    ItemSetById(ctx_, kFields, kBitLength | kBitWidth);
    GeoSetPaperDots(c.code, ItemId::dmPaperSize, ctx_, ctx_->settings);
    for (WORD i = 0; i < 6; ++i) EXPECT_EQ(U(static_cast<WORD>(40 + i)), c.items[i]) << "item " << 40 + i;
    EXPECT_EQ(ItemGetById(ctx_, kLength), c.length);
    EXPECT_EQ(ItemGetById(ctx_, kWidth), c.width);
    EXPECT_EQ(U(kFields) & (kBitSize | kBitLength | kBitWidth), kBitSize);
    EXPECT_EQ(U(kOver), 0u);
  }
}

TEST_F(GeometryTest, RejectedPaperOrMissingAreaLeavesThePageAlone) {
  Page(1, 600);
  for (WORD i = 40; i <= 45; ++i) ItemSetById(ctx_, i, 7);
  GeoSetPaperDots(kUnlisted, ItemId::dmPaperSize, ctx_, ctx_->settings);  // not in the data file
  Page(1, 300);
  GeoSetPaperDots(kA4, ItemId::dmPaperSize, ctx_, ctx_->settings);  // no row at 300 dpi
  for (WORD i = 40; i <= 45; ++i) EXPECT_EQ(U(i), 7u);
}

TEST_F(GeometryTest, FreeSizeRescaledWithMarginsAndRotatedTwin) {
  Page(2, 600);
  FreeSize0(12000, 6000);  // 10 x 5 inches at 1200 dpi
  ItemSetById(ctx_, ItemId::dmPaperSize, 384);
  GeoSetPaperDots(384, ItemId::dmPaperSize, ctx_, ctx_->settings);
  // The portrait row is read with its axes exchanged: margins 50 left, 40 top.
  const DWORD plain[6] = {6000, 3000, 6000 - 80, 3000 - 100, 50, 40};
  for (WORD i = 0; i < 6; ++i) EXPECT_EQ(U(static_cast<WORD>(40 + i)), plain[i]);
  EXPECT_EQ(ItemGetById(ctx_, kLength), 2540);
  EXPECT_EQ(ItemGetById(ctx_, kWidth), 1270);
  EXPECT_EQ(U(kFields) & (kBitSize | kBitLength | kBitWidth), kBitSize | kBitLength | kBitWidth);
  // The rotated twin exchanges length and width in landscape.
  GeoSetPaperDotsRotated(384, ItemId::dmPaperSize, ctx_, ctx_->settings);
  EXPECT_EQ(U(40), 3000u);
  EXPECT_EQ(U(41), 6000u);
  EXPECT_EQ(ItemGetById(ctx_, kLength), 1270);
}

TEST_F(GeometryTest, OversizeBoundary) {
  NoCustomLimits();
  Page(1, 600);
  ItemSetById(ctx_, ItemId::dmPaperSize, 384);
  FreeSize0(155000, 14031);
  GeoSetPaperDots(384, ItemId::dmPaperSize, ctx_, ctx_->settings);
  EXPECT_EQ(U(kOver), 1u);
  EXPECT_EQ(ItemGetById(ctx_, kLength), 0);
  EXPECT_EQ(ItemGetById(ctx_, kWidth), 0);
  EXPECT_EQ(U(kFields) & (kBitSize | kBitLength | kBitWidth), kBitSize);
  EXPECT_EQ(U(40), 77500u);  // the page items still carry the real size

  FreeSize0(154771, 154771);
  GeoSetPaperDots(384, ItemId::dmPaperSize, ctx_, ctx_->settings);
  EXPECT_EQ(U(kOver), 0u);
  EXPECT_EQ(ItemGetById(ctx_, kLength), 32760);  // 3275.98 mm, rounded up
  EXPECT_EQ(U(kFields) & (kBitSize | kBitLength | kBitWidth), kBitSize | kBitLength | kBitWidth);
}

TEST_F(GeometryTest, FreeSizeOutsideTheModelLimitsTakesTheNearerLimit) {
  Page(1, 600);
  ItemSetById(ctx_, ItemId::dmPaperSize, 384);
  const ModelRecord& m = *TabGetModelRecord();
  FreeSize0(155000, 10);
  GeoSetPaperDots(384, ItemId::dmPaperSize, ctx_, ctx_->settings);
  EXPECT_EQ(U(kOver), 0u);
  // Limits are compared in the display unit, so the result is the limit as
  // that unit converts it back (within one unit step), at 600 dpi.
  EXPECT_NEAR(static_cast<double>(U(40)), m.customLengthMax / 2.0, 24.0);
  EXPECT_NEAR(static_cast<double>(U(41)), m.customWidthMin / 2.0, 24.0);
  EXPECT_LE(U(40), static_cast<DWORD>(m.customLengthMax / 2));
  EXPECT_GE(U(41), static_cast<DWORD>(m.customWidthMin / 2));
}

// A paper smaller than twice its margins has an empty printable area: the
// unsigned page items must not wrap to about 4.29e9 dots.
TEST_F(GeometryTest, PaperSmallerThanItsMarginsPrintsNothing) {
  NoCustomLimits();
  Page(1, 600);
  ItemSetById(ctx_, ItemId::dmPaperSize, kGeoPaperCustom);
  ItemSetById(ctx_, kLength, 5);  // half a millimetre
  ItemSetById(ctx_, kWidth, 5);
  GeoSetCustomPaperDots(ctx_->settings, ctx_);
  EXPECT_EQ(U(40), 11u);
  EXPECT_EQ(U(42), 0u);
  EXPECT_EQ(U(43), 0u);
  EXPECT_EQ(U(44), 100u);
  EXPECT_EQ(U(45), 120u);

  ItemSetById(ctx_, kLength, 2970);
  ItemSetById(ctx_, kWidth, 2100);
  GeoSetCustomPaperDots(ctx_->settings, ctx_);
  EXPECT_EQ(U(40), 7015u);
  EXPECT_EQ(U(41), 4960u);
  EXPECT_EQ(U(42), 7015u - 240u);
  EXPECT_EQ(U(43), 4960u - 200u);

  // The same for a tiny free size on the source and on the output page.
  ItemSetById(ctx_, ItemId::dmPaperSize, 384);
  FreeSize0(20, 20);
  GeoSetPaperDots(384, ItemId::dmPaperSize, ctx_, ctx_->settings);
  EXPECT_EQ(U(42), 0u);
  EXPECT_EQ(U(43), 0u);
  GeoSetOutputPaperDots(384, kOutPaper, ctx_, ctx_->settings);
  EXPECT_EQ(U(49), 0u);
  EXPECT_EQ(U(50), 0u);
  EXPECT_EQ(GeoPrintableExtent(10, 5), 0u);
  EXPECT_EQ(GeoPrintableExtent(11, 5), 1u);
  EXPECT_EQ(GeoPrintableExtent(0xFFFFFFFFu, 0x7FFFFFFF), 1u);
  EXPECT_EQ(GeoPrintableExtent(100, -5), 100u);
}

TEST_F(GeometryTest, OutputPage) {
  Page(1, 600);
  // A data-file paper: from its area.
  ItemSetById(ctx_, ItemId::dmPaperSize, kA4);
  GeoSetOutputPaperDots(kA4, kOutPaper, ctx_, ctx_->settings);
  const DWORD a4[6] = {7015, 4960, 6815, 4760, 100, 110};
  for (WORD i = 0; i < 6; ++i) EXPECT_EQ(U(static_cast<WORD>(47 + i)), a4[i]);

  // 1024 with a registered free size as source copies 40..45 unchanged.
  FreeSize0(12000, 6000);
  ItemSetById(ctx_, ItemId::dmPaperSize, 384);
  GeoSetPaperDots(384, ItemId::dmPaperSize, ctx_, ctx_->settings);
  Page(1, 1200);  // the copy keeps the source resolution
  ItemSetById(ctx_, kOutPaper, kGeoPaperSameAsSource);
  GeoSetOutputPaperDots(kGeoPaperSameAsSource, kOutPaper, ctx_, ctx_->settings);
  for (WORD i = 0; i < 6; ++i) EXPECT_EQ(U(static_cast<WORD>(47 + i)), U(static_cast<WORD>(40 + i)));
  EXPECT_EQ(U(47), 6000u);

  // A free size as output paper: no limits, rescaled to items 39 and 38.
  Page(1, 600);
  FreeSize0(200000, 6000);
  GeoSetOutputPaperDots(384, kOutPaper, ctx_, ctx_->settings);
  EXPECT_EQ(U(47), 100000u);
  EXPECT_EQ(U(48), 3000u);
  EXPECT_EQ(U(49), 100000u - 100u);
  EXPECT_EQ(U(51), 40u);
  EXPECT_EQ(U(52), 50u);
}

TEST_F(GeometryTest, DuplexFromItems) {
  struct Case {
    LONG on, type, orient, customFunc, before, expected;
  };
  const Case cases[] = {
      // duplex off: always 1
      {.on = 0, .type = 20, .orient = 2, .customFunc = 0, .before = 3, .expected = 1},
      {.on = 0, .type = 1, .orient = 1, .customFunc = 0, .before = 2, .expected = 1},
      // no duplex type
      {.on = 1, .type = 0, .orient = 1, .customFunc = 0, .before = 3, .expected = 1},
      // duplex on: the type and the orientation decide
      {.on = 1, .type = 20, .orient = 2, .customFunc = 0, .before = 1, .expected = 2},
      {.on = 1, .type = 20, .orient = 1, .customFunc = 0, .before = 1, .expected = 3},
      {.on = 1, .type = 1, .orient = 2, .customFunc = 0, .before = 1, .expected = 2},
      {.on = 1, .type = 17, .orient = 1, .customFunc = 0, .before = 1, .expected = 3},
      {.on = 1, .type = 2, .orient = 2, .customFunc = 0, .before = 1, .expected = 3},
      {.on = 1, .type = 2, .orient = 1, .customFunc = 0, .before = 1, .expected = 2},
      // custom function 0 keeps a 2 or 3 already there
      {.on = 1, .type = 20, .orient = 1, .customFunc = 1, .before = 2, .expected = 2},
      // but not a 1
      {.on = 1, .type = 20, .orient = 2, .customFunc = 1, .before = 1, .expected = 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.on << "/" << c.type << "/" << c.orient << "/" << c.customFunc);
    ItemSetById(ctx_, ItemId::zdmFuncSelectDuplex, c.on);
    ItemSetById(ctx_, ItemId::zdmDuplexType, c.type);
    ItemSetById(ctx_, ItemId::dmOrientation, c.orient);
    ItemSetById(ctx_, ItemId::wdmCustomFunc0, c.customFunc);
    ItemSetById(ctx_, kDuplex, c.before);
    GeoDeriveDmDuplex(ctx_->settings, ctx_);
    EXPECT_EQ(ItemGetById(ctx_, kDuplex), c.expected);
  }
}

TEST_F(GeometryTest, ResolutionItemsAndBalanceMacro) {
  struct Case {
    LONG quality, lock, userMacro, expected;
  };
  const Case cases[] = {
      {1200, 0, 0, 18}, {600, 0, 0, 17}, {300, 0, 0, 17}, {200, 0, 0, 17}, {400, 0, 0, 17},
      {2400, 0, 0, 18}, {600, 1, 0, 5},  {1200, 0, 1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    ItemSetById(ctx_, ItemId::zdmBalanceMacro, 5);
    ItemSetById(ctx_, ItemId::zdmLock000InfoBitResolution, c.lock);
    ItemSetById(ctx_, ItemId::zdmUseUserMacro, c.userMacro);
    ItemSetById(ctx_, kQuality, c.quality);
    GeoSyncResolutionItems(ctx_->settings, ctx_);
    EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmBalanceMacro), c.expected);
    EXPECT_EQ(ItemGetById(ctx_, kYRes), c.quality);
    EXPECT_EQ(ItemGetById(ctx_, kResW), c.quality);
    EXPECT_EQ(ItemGetById(ctx_, kResH), c.quality);
  }
  ItemSetById(ctx_, kResW, 300);
  GeoSyncQualityFromResolution(ctx_->settings, ctx_);
  EXPECT_EQ(ItemGetById(ctx_, kQuality), 300);
  EXPECT_EQ(ItemGetById(ctx_, kYRes), 300);
  EXPECT_EQ(ItemGetById(ctx_, kResH), 300);
}

TEST_F(GeometryTest, RecomputeAllFillsBothPages) {
  ItemSetById(ctx_, ItemId::dmOrientation, 1);
  ItemSetById(ctx_, kQuality, 1200);
  ItemSetById(ctx_, ItemId::dmPaperSize, kA4);
  ItemSetById(ctx_, kOutPaper, kGeoPaperSameAsSource);
  EXPECT_EQ(GeoRecomputeAll(ctx_), 0);
  EXPECT_EQ(U(kResW), 1200u);
  EXPECT_EQ(U(40), 14030u);
  EXPECT_EQ(U(41), 9920u);
  EXPECT_EQ(U(47), 14030u);
  EXPECT_EQ(U(50), 9520u);
  EXPECT_EQ(U(kFields) & 0x400, 0x400u);
}

TEST_F(GeometryTest, UserPaperCodesAndTrays) {
  struct Case {
    LONG code;
    int user, customOrFree, sameAsSource;
  };
  const Case cases[] = {{0, 0, 0, 0},   {9, 0, 0, 0},   {256, 1, 1, 0},  {383, 0, 0, 0}, {384, 1, 1, 0},
                        {393, 1, 1, 0}, {394, 0, 0, 0}, {448, 1, 1, 0}, {1024, 0, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(GeoIsUserPaperCode(c.code, ctx_), c.user);
    EXPECT_EQ(GeoIsCustomOrFreeSize(c.code), c.customOrFree);
    EXPECT_EQ(GeoIsSameAsSourcePaper(c.code), c.sameAsSource);
  }
  ItemSetById(ctx_, ItemId::dmPaperSize, 391);
  ItemSetById(ctx_, kOutPaper, 256);
  EXPECT_EQ(GeoPaperFreeSizeSlot(ctx_), 7);
  EXPECT_EQ(GeoOutputFreeSizeSlot(ctx_), -1);

  FreeSizesLoaded();
  ctx_->work->freeSizes[3].tray = 4;
  EXPECT_EQ(GeoTrayOfUserPaper(ctx_, 387, 0), 4);
  EXPECT_EQ(GeoTrayOfUserPaper(ctx_, 387, 1), 1);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::dmDefaultSource), 4);
  EXPECT_EQ(GeoTrayOfUserPaper(ctx_, 387, 2), 0);
  EXPECT_EQ(GeoTrayOfUserPaper(ctx_, kA4, 0), 0);
}

}  // namespace
