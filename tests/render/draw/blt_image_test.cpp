// Bit-block calls in vector mode: the ROP table of fills, image formats and
// palettes, grey conversion, masks, span lists of large clips, and the
// image that could not be written at all.
#include <string>

#include "device_fixture.h"
#include "render/draw/blt_image.h"
#include "render/stream/display_list.h"
#include "settings/item_ids.h"

namespace {

// Drives the driver's bit-block, copy, stretch and clip-span calls on a test device and checks the
// bytes they leave in the display list. Each test calls Start first, then sends work through Fill,
// Copy, Blt, Stretch or BltWriteClipSpans, and reads the outcome back as parsed records with Of.
// Records pile up in the device's list, so a test that draws more than once takes the newest with
// back() or calls NewPage to begin a fresh count. Checks are mostly at fixed byte offsets, so a
// change in a record's layout shows up here as shifted values.
class BltTest : public DeviceTest {
 protected:
  // A colour device unless a case asks for something else.
  void Start(std::map<WORD, LONG> extra = {}) {
    // emplace leaves a key that is already there alone, so a setting passed by the test wins over
    // these defaults. The monochrome test passes dmColor 1 and keeps it.
    extra.emplace(ItemId::zdmMachineTypeColor, 1);
    extra.emplace(ItemId::dmColor, 2);
    // The ASSERT macros return from the enclosing function, which therefore has to be void.
    ASSERT_TRUE(Enable(extra));
    ASSERT_NE(Surface(), nullptr);
  }
  std::vector<DlRecord> Of(int op) {
    std::vector<DlRecord> out;
    for (DlRecord& r : DlRecords(pdev_))
      if (r.op == op) out.push_back(std::move(r));
    return out;
  }
  // No source and no mask take part, so the two bytes of the ROP4 hold the same ROP3: 0xF0F0 is
  // ROP3 0xF0 whatever the mask would say.
  BOOL Fill(ROP4 rop4, BRUSHOBJ* pbo, RECTL r = {10, 20, 30, 40}, CLIPOBJ* pco = nullptr) {
    return DrvBitBlt(so_, nullptr, nullptr, pco, nullptr, &r, nullptr, nullptr, pbo, nullptr, rop4);
  }
  BOOL Copy(SURFOBJ* src, XLATEOBJ* xl, RECTL r) {
    POINTL at{0, 0};
    return DrvCopyBits(so_, src, nullptr, xl, &r, &at);
  }
  // The mask origin is passed only together with a mask. The default 0xCCCC is a plain source copy
  // in both halves of the ROP4.
  BOOL Blt(SURFOBJ* src, XLATEOBJ* xl, RECTL r, ROP4 rop4 = 0xCCCC, SURFOBJ* mask = nullptr) {
    POINTL at{0, 0}, mat{0, 0};
    return DrvBitBlt(so_, src, mask, nullptr, xl, &r, &at, mask ? &mat : nullptr, nullptr, nullptr, rop4);
  }
};

TEST_F(BltTest, RopTableOfFills) {
  Start();
  ddi::Brush solid;
  solid.SetSolid(0x123456);

  // Destination unchanged: nothing at all.
  ASSERT_TRUE(Fill(0xAAAA, solid.Get()));
  // Even the state records are absent, so the early return has to come before the colour and ROP3
  // are sent.
  EXPECT_TRUE(DlRecords(pdev_).empty());

  // BLACKNESS: black foreground, ROP3 0xFF, a filled rectangle.
  ASSERT_TRUE(Fill(0x0000, nullptr));
  // The four state records come first and the rectangle last, since it is drawn with the state set
  // before it.
  EXPECT_EQ(DlOpcodes(pdev_), (std::vector<int>{64, 48, 50, 49, 16}));
  // The OR of the three colour bytes is 0 only when each of them is 0.
  EXPECT_EQ(Of(48)[0].bytes[4] | Of(48)[0].bytes[5] | Of(48)[0].bytes[6], 0);
  EXPECT_EQ(Of(49)[0].bytes[1], 0xFF);
  const DlRecord rect = Of(16)[0];
  EXPECT_EQ(rect.bytes[2], 1) << "fill mode";
  // Offset 4 is the record's length: 8 header bytes and two rectangles of 16 bytes make 40. The 40
  // at offset 36 is something else, the bottom edge of the second rectangle.
  EXPECT_EQ(LeGet32(&rect.bytes[4]), 40u);
  EXPECT_EQ(LeGet32(&rect.bytes[8]), 10u);
  EXPECT_EQ(LeGet32(&rect.bytes[36]), 40u) << "the same rectangle twice";

  // WHITENESS then: only the colour and ROP3 change.
  ASSERT_TRUE(Fill(0xFFFF, nullptr));
  EXPECT_EQ(Of(49).back().bytes[1], 0x00);
  EXPECT_EQ(Of(48).back().bytes[4], 0xFF);

  // PATCOPY with a pattern brush: record 64 every time, ROP3 sent as 0xCC.
  NewPage();
  ddi::Brush hatch;
  ASSERT_TRUE(hatch.SetHatch(HS_CROSS, 0x0000FF, 0xFFFFFF));
  hatch.SetTarget(so_);
  ASSERT_TRUE(Fill(0xF0F0, hatch.Get()));
  ASSERT_TRUE(Fill(0xF0F0, hatch.Get()));
  EXPECT_EQ(Of(64).size(), 2u);
  EXPECT_EQ(Of(64)[1].bytes[1] & 0x80, 0x80) << "a pattern follows";
  // The second fill has the same ROP3, so its record 49 is left out, while record 64 goes out
  // again with the pattern.
  ASSERT_EQ(Of(49).size(), 1u);
  EXPECT_EQ(Of(49)[0].bytes[1], 0xCC);
  EXPECT_EQ(hatch.RealizeCalls(), 1u) << "realized once, sent twice";
}

TEST_F(BltTest, FormatTableCodePaletteAndGrey) {
  struct Case {
    const char* name;
    ULONG format;
    std::vector<ULONG> table;
    BYTE flags;           // header byte 2
    size_t paletteBytes;
  };
  std::vector<ULONG> ramp(256);
  // Multiplying by 0x010101 puts i in all three colour bytes, for example 0x12 gives 0x121212.
  // Such a table is sent as grey without a palette.
  for (ULONG i = 0; i < 256; ++i) ramp[i] = i * 0x010101;
  // Palettes take 3 bytes an entry: 2, 16 and 256 entries give 6, 48 and 768 bytes. The low bits
  // of the flags tell the depth sent, and 16-bit and 32-bit sources share 0x04 with 24-bit ones
  // because they are converted.
  const std::vector<Case> cases = {
      {"1 bit", BMF_1BPP, {0x0000FF, 0xFFFFFF}, 0x00, 6},
      {"1-bit black and white ramp", BMF_1BPP, {0x000000, 0xFFFFFF}, 0x20, 0},
      {"4 bits", BMF_4BPP, std::vector<ULONG>(16, 0x102030), 0x01, 48},
      {"8 bits", BMF_8BPP, std::vector<ULONG>(256, 0x0A0B0C), 0x02, 768},
      {"8-bit grey ramp", BMF_8BPP, ramp, 0x22, 0},
      {"8 bits, no table", BMF_8BPP, {}, 0x22, 0},
      {"16 bits", BMF_16BPP, {}, 0x04, 0},
      {"24 bits", BMF_24BPP, {}, 0x04, 0},
      {"32 bits", BMF_32BPP, {}, 0x04, 0},
  };
  Start();
  for (const Case& c : cases) {
    // A fresh page for each case keeps the count of image records at one.
    NewPage();
    ddi::Bitmap bm(4, 2, c.format);
    ASSERT_TRUE(bm.ok()) << c.name;
    ddi::Xlate xl;
    if (!c.table.empty()) xl.SetTable(c.table);
    ASSERT_TRUE(Copy(bm.so(), c.table.empty() ? nullptr : xl.Get(), RECTL{5, 6, 9, 8})) << c.name;
    const std::vector<DlRecord> imgs = Of(32);
    ASSERT_EQ(imgs.size(), 1u) << c.name;
    const std::vector<BYTE>& b = imgs[0].bytes;
    EXPECT_EQ(b[2], c.flags) << c.name;
    const ULONG bits = c.format == BMF_1BPP ? 1 : c.format == BMF_4BPP ? 4 : c.format == BMF_8BPP ? 8 : 24;
    // Rows are rounded up to 4 bytes. Four pixels of 24 bits are 96 bits, 12 bytes; four pixels of
    // 1 bit still take 4 bytes.
    const size_t row = (4 * bits + 31) / 32 * 4;
    // The total is rounded up to 4. With the 6-byte palette, 56 + 6 + 2 x 4 is 70 and becomes 72;
    // the formula rounds 62 to 64 before adding the rows, which gives the same 72 because rows are
    // multiples of 4.
    EXPECT_EQ(b.size(), (56 + c.paletteBytes + 3) / 4 * 4 + 2 * row) << c.name;
    EXPECT_EQ(LeGet32(&b[8]), 5u) << c.name;
    EXPECT_EQ(LeGet32(&b[20]), 8u) << c.name;
    if (c.paletteBytes) {
      // The low byte of a table entry comes first in the palette, so 0x0000FF starts with 0xFF.
      EXPECT_EQ(b[56], c.table[0] & 0xFF) << c.name;
    }
  }
}

TEST_F(BltTest, MonochromeCopyGoesGreyButBitBltStays24Bit) {
  Start({{ItemId::dmColor, 1}});
  ddi::Bitmap bm(3, 2, BMF_24BPP);
  memset(bm.Row(0), 0xFF, 9);  // white pixels: grey 255
  ASSERT_TRUE(Copy(bm.so(), nullptr, RECTL{0, 0, 3, 2}));
  ASSERT_TRUE(Blt(bm.so(), nullptr, RECTL{0, 0, 3, 2}));
  const std::vector<DlRecord> imgs = Of(32);
  ASSERT_EQ(imgs.size(), 2u);
  EXPECT_EQ(imgs[0].bytes[2], 0x32) << "8-bit grey without palette";
  // Three grey bytes a row are padded to 4, and there are two rows. Pixels start directly at
  // offset 56 as no palette is sent.
  EXPECT_EQ(imgs[0].bytes.size(), 56u + 2 * 4);
  EXPECT_EQ(imgs[0].bytes[56], 255);
  EXPECT_EQ(imgs[0].bytes[59], 0) << "row padding";
  EXPECT_EQ(imgs[1].bytes[2], 0x84) << "from DrvBitBlt: stays 24-bit";
}

TEST_F(BltTest, OneBitImageOf17PixelsFollowsThePalette) {
  Start();
  ddi::Bitmap bm(17, 1, BMF_1BPP);
  bm.Row(0)[0] = 0xA5;
  ddi::Xlate xl;
  const ULONG table[2] = {0xFF0000, 0x00FF00};
  xl.SetTable(table);
  ASSERT_TRUE(Copy(bm.so(), xl.Get(), RECTL{0, 0, 17, 1}));
  const std::vector<BYTE> b = Of(32).at(0).bytes;
  // 17 pixels need 3 bytes, padded to a row of 4. Header, palette and row make 66, and the last 2
  // bytes bring the record to 68.
  ASSERT_EQ(b.size(), 56u + 6 + 4 + 2);
  EXPECT_EQ(b[62], 0xA5) << "row right after the 6-byte palette";
  EXPECT_EQ(b[66], 0);
  EXPECT_EQ(b[67], 0);
}

TEST_F(BltTest, SubRectangleOf24BitBitmapGoesWithoutCopy) {
  Start();
  ddi::Bitmap bm(4, 3, BMF_24BPP);
  // Each byte names its place: row y, byte i holds y * 16 + i, so a wrong row or pixel offset
  // shows in the value.
  for (LONG y = 0; y < 3; ++y)
    for (int i = 0; i < 12; ++i) bm.Row(y)[i] = static_cast<BYTE>(y * 16 + i);
  RECTL r{0, 0, 2, 2};
  POINTL at{1, 1};
  ASSERT_TRUE(DrvCopyBits(so_, bm.so(), nullptr, nullptr, &r, &at));
  const std::vector<BYTE> b = Of(32).at(0).bytes;
  ASSERT_EQ(b.size(), 56u + 2 * 8);
  EXPECT_EQ(b[2], 0x04) << "24 bits, no grey in this path";
  EXPECT_EQ(b[56], 16 + 3) << "row 1 from pixel 1";
  // The source has 16 + 9 = 25 at this place, the first byte of a pixel outside the rectangle.
  // Zero shows that padding is written and not neighbouring pixels.
  EXPECT_EQ(b[62], 0) << "padded to 4";
  EXPECT_EQ(b[64], 32 + 3) << "row 2";
}

TEST_F(BltTest, MaskedBltSendsMaskThenImage) {
  Start();
  ddi::Bitmap src(8, 2, BMF_24BPP), mask(8, 2, BMF_1BPP);
  mask.Row(0)[0] = 0xF0;
  // Counted after src and mask exist, so that only bitmaps made inside the call can change the
  // number.
  const ULONG live = EngPlatLiveSurfaces();
  // In a ROP4 the low byte applies where the mask is 1 and the high byte where it is 0. 0xCCAA
  // thus keeps the destination under 1 bits and copies the source under 0 bits.
  ASSERT_TRUE(Blt(src.so(), nullptr, RECTL{0, 0, 8, 2}, 0xCCAA, mask.so()));
  std::vector<std::pair<int, int>> seq;  // (op, ROP3 or image flags)
  for (const DlRecord& r : DlRecords(pdev_)) {
    if (r.op == 49) seq.push_back({49, r.bytes[1]});
    if (r.op == 32) seq.push_back({32, r.bytes[2]});
  }
  // Order matters here: the 1-bit mask image has to be on the page before the 24-bit image is
  // combined with it, and each image needs its own ROP3 sent just before it.
  EXPECT_EQ(seq, (std::vector<std::pair<int, int>>{{49, 0xAA}, {49, 0xEE}, {32, 0x00}, {49, 0x88}, {32, 0x84}}));
  // 0x6666 inverts the mask: the first row's mask bits 1111 0000 go out as 0000 1111.
  const std::vector<BYTE> m = Of(32)[0].bytes;
  // The row begins at offset 56 here, not at 62 as in the 1-bit image that carries a palette.
  EXPECT_EQ(m[56], 0x0F);
  EXPECT_EQ(EngPlatLiveSurfaces(), live) << "temporary bitmaps deleted";
}

TEST_F(BltTest, SpanListMarksAndEntryWidths) {
  Start();
  struct Case {
    const char* name;
    LONG rows;
    RECTL bounds;
    std::vector<int> marks;
    size_t entry;
  };
  // The marks combine bits: 2 for the first record, 4 for a later one, 8 for the last, 0x10 for
  // wide entries. A single record is 2 + 8 = 10, and a list of three is 2, 4 and 4 + 8 = 12.
  const std::vector<Case> cases = {
      {"one record", 5, {0, 0, 100, 100}, {10}, 6},
      {"4,100 spans", 4100, {0, 0, 100, 5000}, {2, 4, 12}, 6},
      {"wide bounds", 3, {0, 0, 0x8000, 10}, {10 | 0x10}, 12},
  };
  for (const Case& c : cases) {
    NewPage();
    // Two rectangles side by side per band of rows, on rows of their own.
    ddi::Region rg;
    // The first rectangle gives one span a row and the second exactly one more, on a row after a
    // gap. That makes c.rows + 1 spans, the last one being row c.rows + 5 from 20 to 30.
    std::vector<RECTL> rects = {{0, 0, 10, c.rows}, {20, c.rows + 5, 31, c.rows + 6}};
    rg.SetRects(rects);
    ASSERT_TRUE(BltWriteClipSpans(pdev_, rg.Get(), c.bounds)) << c.name;
    std::vector<int> marks;
    size_t entries = 0;
    for (const DlRecord& r : Of(19)) {
      marks.push_back(r.bytes[2]);
      EXPECT_EQ(LeGet32(&r.bytes[20]), static_cast<uint32_t>(c.bounds.bottom)) << c.name;
      // The entries follow a 24-byte header. Integer division drops the padding at the end, which
      // is shorter than an entry.
      entries += (r.bytes.size() - 24) / c.entry;
    }
    EXPECT_EQ(marks, c.marks) << c.name;
    EXPECT_EQ(entries, static_cast<size_t>(c.rows) + 1) << c.name;
    const std::vector<BYTE> last = Of(19).back().bytes;
    // Steps back over the padding, then over one entry. Five 6-byte entries padded to 32 leave a
    // remainder of 2, so the last entry is at 56 - 6 - 2 = 48.
    const size_t at = last.size() - c.entry - ((last.size() - 24) % c.entry);
    if (c.entry == 6) {
      EXPECT_EQ(LeGet16(&last[at]), c.rows + 5) << c.name;
      EXPECT_EQ(LeGet16(&last[at + 2]), 20) << c.name;
      EXPECT_EQ(LeGet16(&last[at + 4]), 30) << c.name << ": right edge less one";
    } else {
      EXPECT_EQ(LeGet32(&last[at]), static_cast<uint32_t>(c.rows + 5)) << c.name;
      EXPECT_EQ(LeGet32(&last[at + 8]), 30u) << c.name;
    }
  }
  // No span at all: nothing written, failure.
  NewPage();
  ddi::Region none;
  // A rectangle from 5 to 5 covers no row, so the region has no span to give even though it is
  // marked complex.
  const RECTL flat{5, 5, 5, 5};
  none.SetRects(std::span<const RECTL>(&flat, 1));
  none.SetComplexity(DC_COMPLEX);
  EXPECT_FALSE(BltWriteClipSpans(pdev_, none.Get(), RECTL{0, 0, 10, 10}));
  EXPECT_TRUE(Of(19).empty());
}

TEST_F(BltTest, LargeComplexClipTurnsAFillIntoSpanLists) {
  Start({{ItemId::zdmHidden2Func11, 1}});
  // 1,700 one-row rectangles: 5,100 curves as a path.
  std::vector<RECTL> rects;
  // Every second row stays empty and the left edge shifts with i % 7, so neighbouring rectangles
  // cannot merge into larger ones.
  for (LONG i = 0; i < 1700; ++i) rects.push_back(RECTL{i % 7, 2 * i, 50, 2 * i + 1});
  ddi::Region rg;
  rg.SetRects(rects);
  // Guards the premise of the test: the span path is meant for a complex region.
  ASSERT_EQ(rg.Get()->iDComplexity, DC_COMPLEX);
  ddi::Brush brush;
  brush.SetSolid(0);
  ASSERT_TRUE(Fill(0xF0F0, brush.Get(), RECTL{0, 0, 60, 3400}, rg.Get()));
  EXPECT_EQ(Of(16).size(), 0u);
  EXPECT_EQ(Of(17).size() + Of(18).size(), 0u) << "no clip path";
  std::vector<int> marks;
  for (const DlRecord& r : Of(19)) marks.push_back(r.bytes[2]);
  EXPECT_EQ(marks, (std::vector<int>{10}));
  EXPECT_EQ(EngPlatLivePaths(), 0u);
}

TEST_F(BltTest, ImageThatCannotBeWrittenAtAllFails) {
  Start();
  // A bitmap of 70,000 x 70,000 24-bit pixels cannot be one record (over
  // 4 GB), whole or row by row. The engine will not make one that large, so
  // the surface is described by hand; no pixel of it is read.
  BYTE pixels[16] = {};
  SURFOBJ big{};
  big.iType = STYPE_BITMAP;
  big.iBitmapFormat = BMF_24BPP;
  big.sizlBitmap = SIZEL{70000, 70000};
  big.pvScan0 = big.pvBits = pixels;
  // 70,000 pixels of 3 bytes are 210,000 bytes, already a multiple of 4, so the stride has no
  // padding.
  big.lDelta = 210000;
  EXPECT_FALSE(Copy(&big, nullptr, RECTL{0, 0, 70000, 70000})) << "the image is lost: not drawn";
  EXPECT_FALSE(Blt(&big, nullptr, RECTL{0, 0, 70000, 70000}));
  EXPECT_TRUE(Of(32).empty());
}

// Takes both rectangles by value so that a test can write them in place. A left edge beyond the
// right one asks for a mirrored picture.
BOOL Stretch(SURFOBJ* dst, SURFOBJ* src, RECTL d, RECTL sr, SURFOBJ* mask = nullptr) {
  POINTL mat{0, 0};
  return DrvStretchBlt(dst, src, mask, nullptr, nullptr, nullptr, nullptr, &d, &sr, mask ? &mat : nullptr,
                       COLORONCOLOR);
}

TEST_F(BltTest, StretchMirrorsIntoATemporaryBitmap) {
  Start();
  ddi::Bitmap bm(2, 1, BMF_24BPP);
  ddi::SetPixel(bm.so(), 0, 0, 0x0000AA);
  ddi::SetPixel(bm.so(), 1, 0, 0x0000BB);
  const ULONG live = EngPlatLiveSurfaces();
  ASSERT_TRUE(Stretch(so_, bm.so(), RECTL{10, 0, 0, 1}, RECTL{0, 0, 2, 1}));
  const std::vector<BYTE> b = Of(32).at(0).bytes;
  EXPECT_EQ(LeGet32(&b[8]), 0u);
  EXPECT_EQ(LeGet32(&b[16]), 10u) << "sent with a positive width";
  EXPECT_EQ(LeGet32(&b[32]), 2u);
  // The low byte of a pixel is stored first, so the blue value stands for the whole pixel at
  // offsets 56 and 59.
  EXPECT_EQ(b[56], 0xBB) << "right pixel first";
  EXPECT_EQ(b[59], 0xAA);
  EXPECT_EQ(EngPlatLiveSurfaces(), live);

  // Unmirrored and whole: the source goes as it is, with the destination size.
  NewPage();
  ASSERT_TRUE(Stretch(so_, bm.so(), RECTL{0, 0, 10, 5}, RECTL{0, 0, 2, 1}));
  const std::vector<BYTE> c = Of(32).at(0).bytes;
  EXPECT_EQ(c[56], 0xAA);
  // The 5 can only come from the destination, as the source is one row high.
  EXPECT_EQ(LeGet32(&c[52]), 5u);
}

TEST_F(BltTest, ReductionSwitchShrinksToTheDestination) {
  Start();
  ASSERT_EQ(pdev_->plainFit, 1u);
  ddi::Bitmap bm(1000, 1000, BMF_24BPP);
  ASSERT_TRUE(Stretch(so_, bm.so(), RECTL{0, 0, 100, 100}, RECTL{0, 0, 1000, 1000}));
  const std::vector<BYTE> b = Of(32).at(0).bytes;
  EXPECT_EQ(LeGet32(&b[32]), 100u);
  EXPECT_EQ(LeGet32(&b[36]), 100u);
  // 100 pixels of 3 bytes are 300 a row, which needs no padding. Sent unreduced, the rows would
  // take 1000 x 3000 bytes.
  EXPECT_EQ(b.size(), 56u + 100 * 300);
}

TEST_F(BltTest, StretchWithoutMemoryForTheCopy) {
  Start();
  // A 16-bit source tries copies of half size and smaller: the first that
  // can be made carries the reduced mark.
  ddi::Bitmap b16(10, 8, BMF_16BPP);
  // Armed after the source bitmap is built, so that the failure falls on the driver's own
  // full-size copy. The next try, half of 10 x 8, succeeds as 5 x 4.
  EngPlatFailBitmapAt(1);
  ASSERT_TRUE(Stretch(so_, b16.so(), RECTL{0, 0, 20, 16}, RECTL{0, 0, 10, 8}));
  std::vector<BYTE> b = Of(32).at(0).bytes;
  EXPECT_EQ(b[1], 0x02) << "reduced resolution";
  EXPECT_EQ(LeGet32(&b[32]), 5u);
  EXPECT_EQ(LeGet32(&b[36]), 4u);

  // A 32-bit source goes row by row, halved when the destination is smaller
  // on both axes: every second row and pixel.
  NewPage();
  ddi::Bitmap b32(8, 6, BMF_32BPP);
  for (LONG y = 0; y < 6; ++y)
    for (LONG x = 0; x < 8; ++x) ddi::SetPixel(b32.so(), x, y, static_cast<ULONG>(0x010000 * x + y));
  EngPlatFailBitmapAt(1);
  ASSERT_TRUE(Stretch(so_, b32.so(), RECTL{0, 0, 4, 3}, RECTL{0, 0, 8, 6}));
  b = Of(32).at(0).bytes;
  EXPECT_EQ(b[1], 0x02);
  EXPECT_EQ(b[2], 0x24) << "24 bits, no palette";
  EXPECT_EQ(LeGet32(&b[32]), 4u);
  EXPECT_EQ(LeGet32(&b[36]), 3u);
  ASSERT_EQ(b.size(), 56u + 3 * 12);
  // Row 1 starts 12 bytes after offset 56 and pixel 1 another 3 bytes on. Source pixel (2, 2) is
  // 0x020002, so its first and third bytes are both 2.
  EXPECT_EQ(b[56 + 12 + 3 * 1], 2) << "row 1 is source row 2";
  EXPECT_EQ(b[56 + 12 + 3 * 1 + 2], 2) << "pixel 1 is source pixel 2";
}

}  // namespace
