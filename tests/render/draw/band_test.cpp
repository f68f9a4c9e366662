// The drawing surface and the band loop of raster mode.
#include "device_fixture.h"
#include "support/stream_capture.h"
#include "render/stream/display_list.h"
#include "settings/item_ids.h"

namespace {

TEST(BandHeight, FollowsTheBudgetInBlocksOf32Rows) {
  // 4,800 dots: rows of 600 bytes, 307200 / 600 = 512 rows, / 32 = 16, + 1
  // = 17 blocks of 32 rows = 544 rows.
  const std::pair<LONG, LONG> cases[] = {{4800, 544}, {4760, 544}, {9600, 288},
                                         {32, 76832}, {1, 76832},  {0, 0}};
  for (auto [width, rows] : cases) EXPECT_EQ(BandHeightForWidth(width), rows) << width;
}

TEST_F(DeviceTest, VectorSurfaceHooksEverything) {
  ASSERT_TRUE(Enable());
  ASSERT_NE(Surface(), nullptr);
  EXPECT_EQ(EngPlatSurfaceHooks(hsurf_), 0x24EBu);
  EXPECT_FALSE(EngPlatIsBandingSurface(hsurf_));
  EXPECT_EQ(so_->iType, STYPE_DEVICE);
  EXPECT_EQ(so_->sizlBitmap.cx, 4760);
  EXPECT_EQ(so_->sizlBitmap.cy, 6816);
  EXPECT_EQ(so_->iBitmapFormat, static_cast<ULONG>(BMF_24BPP));
  Disable();
  ASSERT_TRUE(Enable({{ItemId::zdmHiddenFunc5, 1}, {ItemId::zdmColorProcess, 1}, {ItemId::dmColor, 1}, {ItemId::zdmHiddenFunc30, 1}}));
  ASSERT_NE(Surface(), nullptr);
  EXPECT_EQ(EngPlatSurfaceHooks(hsurf_), 0x4EBu) << "no stretch-ROP hook";
  EXPECT_EQ(so_->iBitmapFormat, static_cast<ULONG>(BMF_1BPP));
}

TEST_F(DeviceTest, RasterSurfaceIsABandBitmap) {
  struct Case {
    LONG width, length, color;
    LONG rows;
    ULONG format;
  };
  const Case cases[] = {
      {4800, 6816, 2, 544, BMF_24BPP},
      {4800, 6816, 1, 544, BMF_1BPP},  // the same rows whatever the format
      {4800, 300, 2, 300, BMF_24BPP},  // never taller than the page
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Enable({{ItemId::zdmImagePrint, 1}, {ItemId::zdmSrcPaperPrnWidthDot, c.width},
                        {ItemId::zdmSrcPaperPrnLengthDot, c.length}, {ItemId::zdmColorProcess, 1}, {ItemId::dmColor, c.color}}));
    ASSERT_NE(Surface(), nullptr);
    EXPECT_EQ(EngPlatSurfaceHooks(hsurf_), 0xBu);
    EXPECT_TRUE(EngPlatIsBandingSurface(hsurf_));
    EXPECT_EQ(so_->sizlBitmap.cx, c.width);
    EXPECT_EQ(so_->sizlBitmap.cy, c.rows);
    EXPECT_EQ(so_->iBitmapFormat, c.format);
    Disable();
  }
}

TEST_F(DeviceTest, SurfaceFailures) {
  ASSERT_TRUE(Enable({{ItemId::zdmSrcPaperPrnWidthDot, 0}}));
  EXPECT_EQ(DrvEnableSurface(dhpdev()), nullptr) << "zero band width";
  Disable();
  ASSERT_TRUE(Enable());
  EngPlatFailAssociate(TRUE);
  const ULONG before = EngPlatLiveSurfaces();
  EXPECT_EQ(DrvEnableSurface(dhpdev()), nullptr);
  EngPlatFailAssociate(FALSE);
  EXPECT_EQ(EngPlatLiveSurfaces(), before) << "the surface is deleted again";
  Disable();
  ASSERT_TRUE(Enable({{ItemId::zdmImagePrint, 1}}));
  EngPlatFailBitmapAt(1);
  EXPECT_EQ(DrvEnableSurface(dhpdev()), nullptr);
  EngPlatFailBitmapAt(0);
}

// The display-list records of the 245 records in a captured stream.
std::vector<DlRecord> SentDlRecords(const std::vector<uint8_t>& stream) {
  std::vector<BYTE> list;
  for (size_t at = 0; at + 8 <= stream.size();) {
    const size_t n = LeGet32(&stream[at + 4]);
    if (at + 8 + n > stream.size()) break;
    if (stream[at] == 245) list.insert(list.end(), stream.begin() + at + 8, stream.begin() + at + 8 + n);
    at += 8 + n;
  }
  std::vector<DlRecord> out;
  for (size_t at = 0; at + 4 <= list.size();) {
    const size_t n = DlRecordLength(&list[at]);
    if (n < 4 || at + n > list.size()) break;
    out.push_back({list[at], std::vector<BYTE>(list.begin() + at, list.begin() + at + n)});
    at += n;
  }
  return out;
}

// Plays GDI's band loop on a page of the given height and returns the band
// origins GDI was given.
std::vector<POINTL> PlayBands(DeviceTest* t, SURFOBJ* so, int* images) {
  std::vector<POINTL> origins;
  POINTL p{};
  EXPECT_TRUE(DrvStartBanding(so, &p));
  origins.push_back(p);
  for (int guard = 0; guard < 100; ++guard) {
    DrvNextBand(so, &p);
    if (p.x == -1 && p.y == -1) break;
    origins.push_back(p);
  }
  return origins;
}

TEST_F(DeviceTest, BandLoopEndsWithTheBandThatReachesTheLastRow) {
  struct Case {
    LONG length;
    std::vector<LONG> starts;
    LONG color;  // 1: 1-bit bands, 2: 24-bit bands
  };
  const Case cases[] = {
      {1088, {0, 544}, 1},        // an exact multiple: no band starts at the page height
      {1089, {0, 544, 1088}, 1},  // one row more: a third band of one row
      {544, {0}, 1},              // one band exactly
      {100, {0}, 1},              // shorter than a band
      {1089, {0, 544, 1088}, 2},  // 24 bits: the last band is cut from the band bitmap
      {1088, {0, 544}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.length << " dots, colour " << c.color);
    ASSERT_TRUE(Enable({{ItemId::zdmImagePrint, 1}, {ItemId::zdmSrcPaperPrnWidthDot, 4800},
                        {ItemId::zdmSrcPaperPrnLengthDot, c.length}, {ItemId::zdmColorProcess, 1},
                        {ItemId::dmColor, c.color}}));
    ASSERT_NE(Surface(), nullptr);
    // The last band sends the page: its display list goes out as 245 records.
    StreamCapture cap;
    BindCapture(&pdev_->stream, &cap);
    std::vector<POINTL> origins = PlayBands(this, so_, nullptr);
    ASSERT_EQ(origins.size(), c.starts.size()) << c.length;
    for (size_t i = 0; i < origins.size(); ++i) {
      EXPECT_EQ(origins[i].x, 0);
      EXPECT_EQ(origins[i].y, c.starts[i]) << c.length << " band " << i;
    }
    // Each band went out as one image record of its rows on the page.
    std::vector<DlRecord> recs = SentDlRecords(cap.bytes);
    LONG rows = 0;
    size_t images = 0;
    for (const DlRecord& r : recs) {
      if (r.op != 32) continue;
      EXPECT_EQ(LeGetS32(&r.bytes[12]), c.starts[images]) << "band placed at its origin";
      EXPECT_EQ(r.bytes[2] & 0x0F, c.color == 1 ? 0 : 4) << "pixel format";
      EXPECT_EQ(r.bytes[3] & 0x04, 0x04) << "every band carries the raster-mode mark, band " << images;
      rows += LeGetS32(&r.bytes[36]);
      ++images;
    }
    EXPECT_EQ(images, c.starts.size());
    EXPECT_EQ(rows, c.length) << "every row of the page once";
    EXPECT_EQ(pdev_->bandY, -1);
    Disable();
  }
}

TEST_F(DeviceTest, StartBandingClearsTheBandToWhite) {
  ASSERT_TRUE(Enable({{ItemId::zdmImagePrint, 1}, {ItemId::zdmSrcPaperPrnWidthDot, 64}, {ItemId::zdmSrcPaperPrnLengthDot, 64}}));
  ASSERT_NE(Surface(), nullptr);
  memset(so_->pvBits, 0x12, so_->cjBits);
  POINTL p{5, 5};
  ASSERT_TRUE(DrvStartBanding(so_, &p));
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  const BYTE* bits = static_cast<const BYTE*>(so_->pvBits);
  for (ULONG i = 0; i < so_->cjBits; ++i) ASSERT_EQ(bits[i], 0xFF) << i;
  // The band's state: SRCCOPY as the ROP3.
  EXPECT_EQ(DlOpcodes(pdev_), (std::vector<int>{49}));
  EXPECT_EQ(DlRecords(pdev_)[0].bytes[1], 0xCC);
}

}  // namespace
