// Brush realization: the six hatches, one-bit and two-colour patterns,
// 24-bit patterns of every depth, the scaling of odd sizes, and patterns
// smaller than 8 x 8 read only as far as they go.
#include <functional>
#include <string>

#include "device_fixture.h"
#include "render/draw/brush_record.h"

namespace {

// Common ground for the brush tests. A test builds a ddi::Brush, passes it through Realize, and
// samples the returned record with Bit when the pattern has one bit per pixel or with Px when it
// has 24. Both readers assume a pattern 32 pixels wide.
class BrushTest : public DeviceTest {
 protected:
  // A fatal assertion in SetUp makes GoogleTest skip the test body, so no brush is realized
  // without an enabled device and a surface.
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_TRUE(Enable());
    ASSERT_NE(Surface(), nullptr);
  }
  // The target must be set first, because the brush is realized for that surface. A null result
  // means the realization failed.
  const BrushRecord* Realize(ddi::Brush& b) {
    b.SetTarget(so_);
    return static_cast<const BrushRecord*>(BRUSHOBJ_pvGetRbrush(b.Get()));
  }
  // Rows are 4 bytes long and the leftmost pixel is the high bit: (10, 2) is byte 2 * 4 + 1 = 9,
  // shifted right by 5.
  static bool Bit(const BrushRecord* r, int x, int y) { return (r->pattern[y * 4 + x / 8] >> (7 - x % 8)) & 1; }
  // Rows are 96 bytes long with no padding: (1, 2) starts at byte (64 + 1) * 3 = 195. The first
  // byte becomes the low byte of the result.
  static ULONG Px(const BrushRecord* r, int x, int y) {
    const BYTE* p = r->pattern + (y * 32 + x) * 3;
    return p[0] | (p[1] << 8) | (p[2] << 16);
  }
};

TEST_F(BrushTest, AllSixHatches) {
  struct Case {
    ULONG hatch;
    std::function<bool(int, int)> on;  // on the 8 x 8 cell's scale: x, y in 0..7
  };
  // Each cell pixel covers 4 x 4 pattern pixels, so y == 4 stands for rows 16 to 19.
  const std::vector<Case> cases = {
      {HS_HORIZONTAL, [](int, int y) { return y == 4; }},
      {HS_VERTICAL, [](int x, int) { return x == 4; }},
      {HS_FDIAGONAL, [](int x, int y) { return x == y; }},
      {HS_BDIAGONAL, [](int x, int y) { return x == 7 - y; }},
      {HS_CROSS, [](int x, int y) { return x == 4 || y == 4; }},
      {HS_DIAGCROSS, [](int x, int y) { return x == y || x == 7 - y; }},
  };
  for (const Case& c : cases) {
    ddi::Brush b;
    ASSERT_TRUE(b.SetHatch(c.hatch, 0x0000FF, 0x00FF00));
    const BrushRecord* r = Realize(b);
    ASSERT_NE(r, nullptr) << c.hatch;
    EXPECT_EQ(r->kind, kBrushHatch);
    EXPECT_EQ(r->bitsPerPixel, 1u);
    EXPECT_EQ(r->side, 32u);
    EXPECT_EQ(r->foreground, 0x0000FFu) << "entry 1 is the hatch colour";
    EXPECT_EQ(r->background, 0x00FF00u);
    // Mismatches are summed over all 1024 pixels, so a bad hatch gives one failure with a count
    // instead of a message per pixel.
    int wrong = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) wrong += Bit(r, x, y) != c.on(x / 4, y / 4);
    EXPECT_EQ(wrong, 0) << "hatch " << c.hatch;
  }
  // The bars of HS_CROSS: 4 pixels wide at x 16-19 and rows 16-19.
  ddi::Brush cross;
  ASSERT_TRUE(cross.SetHatch(HS_CROSS, 0, 0xFFFFFF));
  const BrushRecord* r = Realize(cross);
  for (int i = 0; i < 32; ++i) {
    EXPECT_TRUE(Bit(r, 16, i) && Bit(r, 19, i)) << i;
    EXPECT_TRUE(Bit(r, i, 16) && Bit(r, i, 19)) << i;
    if (i < 16 || i > 19) {  // beside the bars, away from the other bar
      EXPECT_FALSE(Bit(r, 15, i) || Bit(r, 20, i)) << i;
      EXPECT_FALSE(Bit(r, i, 15) || Bit(r, i, 20)) << i;
    }
  }
}

TEST_F(BrushTest, HatchNumberBeyondTheSixWithoutPatternFails) {
  BRUSHOBJ* none = nullptr;
  ddi::Brush b;
  // The solid brush only supplies a BRUSHOBJ to pass; the hatch number under test is the last
  // argument of the direct call.
  b.SetSolid(0);
  none = b.Get();
  EXPECT_FALSE(DrvRealizeBrush(none, so_, nullptr, nullptr, nullptr, HS_DDI_MAX));
}

// A source 0 bit becomes a 1 in the record, and table entry 0 becomes the foreground, so the
// inversion leaves the visible colours unchanged.
TEST_F(BrushTest, OneBitPatternsAreInvertedAndTiled) {
  ddi::Xlate xl;
  const ULONG table[2] = {0x112233, 0x445566};
  xl.SetTable(table);
  struct Case {
    LONG w, h;
    std::function<bool(int, int)> zeroBitAt;  // the source's 0 bits, in output pixels
  };
  // Source: bit (x, y) is 0 where x == y (on the source's own scale).
  const std::vector<Case> cases = {
      {8, 8, [](int x, int y) { return (x / 2) % 8 == (y / 2) % 8; }},  // doubled, then repeated
      {3, 3, [](int x, int y) { return x % 3 == y % 3; }},              // repeated unscaled
  };
  for (const Case& c : cases) {
    ddi::Bitmap pat(c.w, c.h, BMF_1BPP);
    for (LONG y = 0; y < c.h; ++y)
      for (LONG x = 0; x < c.w; ++x) ddi::SetPixel(pat.so(), x, y, x == y ? 0 : 1);
    ddi::Brush b;
    b.SetPattern(pat.so(), xl.Get());
    const BrushRecord* r = Realize(b);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, kBrushHatch);
    EXPECT_EQ(r->foreground, 0x112233u) << "entry 0: the 0 bits' colour";
    EXPECT_EQ(r->background, 0x445566u);
    int wrong = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) wrong += Bit(r, x, y) != c.zeroBitAt(x, y);
    EXPECT_EQ(wrong, 0) << c.w << "x" << c.h;
  }
}

// Two colours fit a one-bit pattern, where the first pixel's colour takes the 1 bits. A single
// pixel of a third colour forces the 24-bit form.
TEST_F(BrushTest, TwoColourPatternBecomesOneBitAndThreeColoursStay24Bit) {
  ddi::Bitmap pat(8, 8, BMF_24BPP);
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) ddi::SetPixel(pat.so(), x, y, (x + y) % 2 ? 0x00FF00 : 0x0000FF);
  ddi::Brush two;
  two.SetPattern(pat.so(), nullptr);
  const BrushRecord* r = Realize(two);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, kBrushHatch);
  EXPECT_EQ(r->foreground, 0x0000FFu) << "the first pixel's colour";
  EXPECT_EQ(r->background, 0x00FF00u);
  EXPECT_TRUE(Bit(r, 0, 0) && Bit(r, 1, 1) && !Bit(r, 2, 0) && Bit(r, 4, 0)) << "2 x 2 per pixel";

  // Pixel (7, 7) had the first colour, as 7 + 7 is even. A new brush is used below so that the
  // changed bitmap is realized afresh.
  ddi::SetPixel(pat.so(), 7, 7, 0xFF0000);
  ddi::Brush three;
  three.SetPattern(pat.so(), nullptr);
  r = Realize(three);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, kBrushPattern);
  EXPECT_EQ(r->bitsPerPixel, 24u);
  EXPECT_EQ(r->foreground, 0u);
  EXPECT_EQ(r->background, 0xFFFFFFu);
  // With t = 3 this reads (31, 31). Unlike the one-bit form, the 8 x 8 source is not doubled here.
  for (int t = 0; t < 4; ++t) EXPECT_EQ(Px(r, 8 * t + 7, 8 * t + 7), 0xFF0000u) << "tiled 4 x 4, unscaled";
  EXPECT_EQ(Px(r, 0, 0), 0x0000FFu);
}

TEST_F(BrushTest, EightByEightPatternsOfEachDepth) {
  struct Case {
    const char* name;
    ULONG format;
    ULONG raw;       // the pixel value written
    ULONG expected;  // its colour in the pattern (blue, green, red bytes)
  };
  const std::vector<Case> cases = {
      {"4 bits", BMF_4BPP, 3, 0x030303},       // palette entry 3
      {"8 bits", BMF_8BPP, 200, 0x0A0B0C},     // palette entry 200
      {"16 bits", BMF_16BPP, 0x7C1F, 0xF700F7},  // red and blue full: 31 x 255 >> 5 = 247
      {"32 bits", BMF_32BPP, 0x123456, 0x123456},
  };
  std::vector<ULONG> table(256);
  for (ULONG i = 0; i < 256; ++i) table[i] = i * 0x010101;
  // The grey ramp would give 0xC8C8C8 here; three different bytes also reveal a wrong byte order.
  table[200] = 0x0A0B0C;
  ddi::Xlate xl;
  xl.SetTable(table);
  // The table is supplied for every depth, but the 16-bit and 32-bit values are expected to bypass
  // it: 0x123456 comes out unchanged.
  for (const Case& c : cases) {
    ddi::Bitmap pat(8, 8, c.format);
    ddi::SetPixel(pat.so(), 1, 2, c.raw);
    ddi::Brush b;
    b.SetPattern(pat.so(), xl.Get());
    const BrushRecord* r = Realize(b);
    ASSERT_NE(r, nullptr) << c.name;
    EXPECT_EQ(r->kind, kBrushPattern) << c.name;
    EXPECT_EQ(Px(r, 1, 2), c.expected) << c.name;
    EXPECT_EQ(Px(r, 25, 26), c.expected) << c.name << ": repeated 4 x 4";
  }
}

TEST_F(BrushTest, OddSizesAreScaledToACellThenTiled) {
  // A 10 x 10 8-bit pattern becomes a 16 x 16 cell, repeated 2 x 2.
  ddi::Bitmap pat(10, 10, BMF_8BPP);
  // The values 0 to 99 are all different, so with the identity table a pattern pixel tells which
  // source pixel it came from.
  for (LONG y = 0; y < 10; ++y)
    for (LONG x = 0; x < 10; ++x) ddi::SetPixel(pat.so(), x, y, static_cast<ULONG>(10 * y + x));
  std::vector<ULONG> table(256);
  for (ULONG i = 0; i < 256; ++i) table[i] = i;  // colour = index, so the source pixel shows
  ddi::Xlate xl;
  xl.SetTable(table);
  ddi::Brush b;
  b.SetPattern(pat.so(), xl.Get());
  const BrushRecord* r = Realize(b);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, kBrushPattern);
  EXPECT_EQ(Px(r, 0, 0), 0u);
  EXPECT_EQ(Px(r, 15, 15), 99u) << "the cell's last pixel is the source's last";
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(Px(r, x, y), Px(r, x + 16, y + 16)) << x << "," << y;

  // A 4 x 4 32-bit pattern: only its 16 pixels are read (a read of 8 x 8
  // would run past the bitmap), scaled to 8 x 8 and repeated.
  ddi::Bitmap small(4, 4, BMF_32BPP);
  // The column goes in the high byte and the row in the low one, so a mix-up of x and y shows.
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) ddi::SetPixel(small.so(), x, y, static_cast<ULONG>(0x010000 * x + y));
  ddi::Brush sb;
  sb.SetPattern(small.so(), nullptr);
  r = Realize(sb);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, kBrushPattern);
  // Each source pixel covers 2 x 2: (5, 3) comes from column 2, row 1, and reads 0x020001.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(Px(r, x, y), 0x010000u * ((x % 8) / 2) + (y % 8) / 2) << x << "," << y;
}

TEST_F(BrushTest, PatternBrushFillSendsItsPattern) {
  ddi::Brush b;
  ASSERT_TRUE(b.SetHatch(HS_HORIZONTAL, 0, 0xFFFFFF));
  b.SetTarget(so_);
  RECTL rc{0, 0, 10, 10};
  // Realize is not called here, so the blit itself has to obtain the brush record. 0xF0F0 copies
  // the pattern alone, which is why no source or mask is passed.
  ASSERT_TRUE(DrvBitBlt(so_, nullptr, nullptr, nullptr, nullptr, &rc, nullptr, nullptr, b.Get(), nullptr, 0xF0F0));
  std::vector<DlRecord> recs = DlRecords(pdev_);
  ASSERT_FALSE(recs.empty());
  // The brush record has to come first in the stream, ahead of the fill that uses it.
  const DlRecord& brush = recs[0];
  ASSERT_EQ(brush.op, 64);
  EXPECT_EQ(brush.bytes[1], 0x80) << "1-bit pattern follows";
  EXPECT_EQ(brush.bytes[2], 32);
  // 32 rows of 4 bytes make 128. The pattern starts at byte 6, so row 16 is at 6 + 64 = 70.
  EXPECT_EQ(LeGet16(&brush.bytes[4]), 128u);
  EXPECT_EQ(brush.bytes[6 + 16 * 4], 0xFF) << "row 16: the line";
  EXPECT_EQ(brush.bytes[6 + 15 * 4], 0x00);
}

}  // namespace
