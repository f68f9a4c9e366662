// Drawing state: line attributes, transform scale, ROP2 -> ROP3, the five
// caches' emit rules across calls and pages, and clip selection.
#include <algorithm>
#include <cmath>

#include "device_fixture.h"
#include "render/draw/draw_state.h"
#include "settings/item_ids.h"

namespace {

// R2 codes run from 1 (R2_BLACK) to 16 (R2_WHITE). Entries 0 and 17 lie just outside and fall back
// to 0xCC, the value for R2_COPYPEN. From 2 to 15 the result is 0x11 * (rop2 - 1): R2_NOT is 6, so
// it gives 5 * 0x11 = 0x55. The two end codes do not follow that rule and are pinned by name
// below.
TEST(GsRop2ToRop3, Table) {
  const BYTE expected[18] = {0xCC, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                             0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x00, 0xCC};
  for (ULONG rop2 = 0; rop2 < 18; ++rop2) EXPECT_EQ(GsRop2ToRop3(rop2), expected[rop2]) << rop2;
  EXPECT_EQ(GsRop2ToRop3(R2_COPYPEN), 0xCC);
  EXPECT_EQ(GsRop2ToRop3(R2_BLACK), 0xFF);
  EXPECT_EQ(GsRop2ToRop3(R2_WHITE), 0x00);
  EXPECT_EQ(GsRop2ToRop3(0x1234), 0xCC);
}

// The result is a fixed-point factor with 256 for 1.0. Two values are special: -1 means there is
// nothing to scale, and 0 means that no single factor fits both axes.
TEST(GsGetXformScale, Classes) {
  ddi::Xform x;
  EXPECT_EQ(GsGetXformScale(nullptr), -1);
  EXPECT_EQ(GsGetXformScale(x.Get()), -1) << "identity";
  x.Set({2, 0, 0, 2, 0, 0});
  EXPECT_EQ(GsGetXformScale(x.Get()), 512);
  x.Set({2, 0, 0, 3, 0, 0});
  EXPECT_EQ(GsGetXformScale(x.Get()), 0) << "x and y scale differ";
  x.Set({-1.5f, 0, 0, 1.5f, 0, 0});
  EXPECT_EQ(GsGetXformScale(x.Get()), 0) << "int(-12) != int(12)";
  // An offset alone keeps the factor at 1.0 but is not reported as identity, so the answer is 256
  // and not -1.
  x.Set({1, 0, 0, 1, 5, 5});
  EXPECT_EQ(GsGetXformScale(x.Get()), 256) << "offset";
  // With off-diagonal terms, unequal m11 and m22 no longer give 0. The factor is (1 + 3) / 2 = 2,
  // or 512, and the 0.5 terms do not enter it.
  x.Set({1, 0.5f, 0.5f, 3, 0, 0});
  EXPECT_EQ(GsGetXformScale(x.Get()), 512) << "general: the mean of |m11| and |m22|";
}

class LineAttrsTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_TRUE(Enable());
  }
};

// One input for GsMakeLineAttrs and the dash fields expected from it. When ok is false the last
// three are not compared.
struct LineCase {
  const char* name;
  FLONG fl;
  float width;  // geometric: FLOATL width
  std::vector<float> style;  // geometric: FLOATL entries; cosmetic: LONG entries
  bool ok;
  WORD dashUnit;
  WORD dashOffset;
  DWORD mask;
};

// A style list becomes a 32-bit mask, first dash in the top bits, and a unit that says how many
// device units one bit covers. Cosmetic entries count 12 device units each here: {3,1} is 36 + 12
// = 48 long, the unit is 48 / 32 = 1, and 3/4 of 32 bits gives 24 set and 8 clear.
TEST_F(LineAttrsTest, DashPatterns) {
  const DWORD kSolid = 0xFFFFFFFF;
  // Geometric entries are not multiplied by 12. {5,5} is 10 long and fits 3 times in 32 bits, and
  // the 2 bits left over widen the first two runs, giving runs of 6, 6, 5, 5, 5, 5. For {100,1}
  // the length is 1212, the unit 1212 / 32 = 37, and the short gap still keeps one bit. A unit
  // above 255 is capped for a cosmetic line (24000 / 32 = 750) but fails a geometric one (20000 /
  // 32 = 625).
  const LineCase cases[] = {
      {"solid cosmetic", 0, 0, {}, true, 0, 0, kSolid},
      {"{3,1} at 600 dpi", LA_STYLED, 0, {3, 1}, true, 1, 0, 0xFFFFFF00},
      {"start gap 2 of 48", LA_STYLED | LA_STARTGAP, 0, {2, 3, 1}, true, 1, 1, 0xFFFFFF00},
      {"one entry is solid", LA_STYLED, 0, {3}, true, 0, 0, kSolid},
      {"start gap leaves one", LA_STYLED | LA_STARTGAP, 0, {2, 3}, true, 0, 0, kSolid},
      {"all zero is solid", LA_STYLED, 0, {0, 0}, true, 0, 0, kSolid},
      {"zero takes the next", LA_STYLED, 0, {0, 2}, true, 1, 0, 0xFFFF0000},
      {"zero last takes the previous", LA_STYLED, 0, {2, 0}, true, 1, 0, 0xFFFF0000},
      {"T of 8 repeats 4 times", LA_GEOMETRIC, 1, {4, 4}, true, 1, 0, 0xF0F0F0F0},
      {"T of 10 spreads the remainder", LA_GEOMETRIC, 1, {5, 5}, true, 1, 0, 0xFC0F83E0},
      {"T over 32", LA_STYLED, 0, {100, 1}, true, 37, 0, 0xFFFFFFFE},
      {"cosmetic unit capped", LA_STYLED, 0, {1000, 1000}, true, 255, 0, 0xFFFF0000},
      {"geometric unit too big", LA_GEOMETRIC, 1, {10000, 10000}, false, 0, 0, 0},
      {"dashed width 3", LA_GEOMETRIC, 3, {3, 1}, false, 0, 0, 0},
      {"undashed width 3", LA_GEOMETRIC, 3, {}, true, 0, 0, kSolid},
  };
  for (const LineCase& c : cases) {
    std::vector<FLOAT_LONG> style(c.style.size());
    const bool geometric = c.fl & LA_GEOMETRIC;
    for (size_t i = 0; i < style.size(); ++i) {
      // FLOAT_LONG is a union, so the member written must match the line type. An integer 3 read
      // as a float would be a tiny fraction, not 3.
      if (geometric) style[i].e = c.style[i];
      else style[i].l = static_cast<LONG>(c.style[i]);
    }
    LINEATTRS la{};
    la.fl = c.fl;
    if (geometric) la.elWidth.e = c.width;
    la.cstyle = static_cast<ULONG>(style.size());
    la.pstyle = style.empty() ? nullptr : style.data();
    LineAttrs out{};
    // 2 is neither TRUE nor FALSE, so the check below also catches a call that leaves the flag
    // unwritten. The flag is expected even when the call fails, which is why it is compared before
    // the skip.
    BOOL geo = 2;
    EXPECT_EQ(GsMakeLineAttrs(pdev_, &la, 0x123456, nullptr, &out, &geo), c.ok ? TRUE : FALSE)
        << c.name;
    EXPECT_EQ(geo, geometric ? TRUE : FALSE) << c.name;
    if (!c.ok) continue;
    EXPECT_EQ(out.dashUnit, c.dashUnit) << c.name;
    EXPECT_EQ(out.dashOffset, c.dashOffset) << c.name;
    EXPECT_EQ(out.dashMask, c.mask) << c.name << std::hex << " got " << out.dashMask;
    EXPECT_EQ(out.penColor, 0x123456u);
  }
}

// Each dash or gap needs at least one bit, so 40 entries cannot fit in 32. The two line types then
// part ways: cosmetic falls back to a solid mask, geometric returns FALSE. The unit is still
// worked out from the full length, 40 * 12 = 480.
TEST_F(LineAttrsTest, TooManyEntriesForThirtyTwoBits) {
  std::vector<FLOAT_LONG> style(40);
  for (auto& s : style) s.l = 1;
  LINEATTRS la{};
  la.fl = LA_STYLED;
  la.cstyle = 40;
  la.pstyle = style.data();
  LineAttrs out{};
  ASSERT_TRUE(GsMakeLineAttrs(pdev_, &la, 0, nullptr, &out, nullptr));
  EXPECT_EQ(out.dashMask, 0xFFFFFFFFu) << "a cosmetic line goes solid";
  EXPECT_EQ(out.dashUnit, 15) << "480 / 32";
  // A list longer than the ones built on the stack: the same from the heap.
  std::vector<FLOAT_LONG> longStyle(100);
  for (auto& s : longStyle) s.l = 1;
  la.cstyle = 100;
  la.pstyle = longStyle.data();
  ASSERT_TRUE(GsMakeLineAttrs(pdev_, &la, 0, nullptr, &out, nullptr));
  EXPECT_EQ(out.dashMask, 0xFFFFFFFFu);
  EXPECT_EQ(out.dashUnit, 37) << "1200 / 32";
  la.cstyle = 40;
  la.pstyle = style.data();
  // An entry of 12 gives the geometric list the same length of 480, hence a unit of 15 that is
  // within range. The failure therefore comes from the number of entries and not from the unit.
  for (auto& s : style) s.e = 12;
  la.fl = LA_GEOMETRIC;
  la.elWidth.e = 1;
  EXPECT_FALSE(GsMakeLineAttrs(pdev_, &la, 0, nullptr, &out, nullptr)) << "a geometric one fails";
}

// Miter limits are fixed point with 256 for 1.0, so 4 becomes 0x400. The value is held between 1
// and 32767, and NaN ends at the upper bound. A solid cosmetic line ignores its join, cap and
// miter: it gets width 1, zeros and a fixed 0xA00, which is 10.0.
TEST_F(LineAttrsTest, WidthJoinCapAndMiter) {
  ddi::Xform scale2;
  scale2.Set({2, 0, 0, 2, 0, 0});
  ddi::Xform scale23;
  scale23.Set({2, 0, 0, 3, 0, 0});
  struct Case {
    const char* name;
    FLONG fl;
    float width;
    XFORMOBJ* xo;
    ULONG join, cap;
    float miter;
    bool ok;
    WORD outWidth, outJoin, outCap;
    DWORD outMiter;
  };
  // Widths are multiplied by the transform factor, 4 * 512 / 256 = 8. A 2 by 3 scale has no single
  // factor, so the call fails rather than choose one axis.
  const Case cases[] = {
      {"cosmetic", 0, 0, nullptr, JOIN_MITER, ENDCAP_BUTT, 4, true, 1, 0, 0, 0xA00},
      {"cosmetic styled takes the miter", LA_STYLED, 0, nullptr, 0, 0, 4, true, 1, 0, 0, 0x400},
      {"geometric", LA_GEOMETRIC, 4, nullptr, JOIN_MITER, ENDCAP_BUTT, 4, true, 4, 2, 1, 0x400},
      {"bevel square", LA_GEOMETRIC, 4, nullptr, JOIN_BEVEL, ENDCAP_SQUARE, 4, true, 4, 1, 2, 0x400},
      {"scaled by 2", LA_GEOMETRIC, 4, scale2.Get(), 0, 0, 4, true, 8, 0, 0, 0x400},
      {"scale 2 x 3 fails", LA_GEOMETRIC, 4, scale23.Get(), 0, 0, 4, false, 0, 0, 0, 0},
      {"miter clamped high", LA_GEOMETRIC, 1, nullptr, 0, 0, 40000, true, 1, 0, 0, 32767 * 256},
      {"miter clamped low", LA_GEOMETRIC, 1, nullptr, 0, 0, 0.25f, true, 1, 0, 0, 256},
      {"miter not a number", LA_GEOMETRIC, 1, nullptr, 0, 0, NAN, true, 1, 0, 0, 32767 * 256},
  };
  for (const Case& c : cases) {
    LINEATTRS la{};
    la.fl = c.fl;
    // The float member can be set for cosmetic rows too, because their width is 0 and zero has the
    // same bits in both members of the union.
    la.elWidth.e = c.width;
    la.iJoin = c.join;
    la.iEndCap = c.cap;
    la.eMiterLimit = c.miter;
    LineAttrs out{};
    EXPECT_EQ(GsMakeLineAttrs(pdev_, &la, 0, c.xo, &out, nullptr), c.ok ? TRUE : FALSE) << c.name;
    if (!c.ok) continue;
    EXPECT_EQ(out.width, c.outWidth) << c.name;
    EXPECT_EQ(out.join, c.outJoin) << c.name;
    EXPECT_EQ(out.cap, c.outCap) << c.name;
    EXPECT_EQ(out.miterLimit, c.outMiter) << c.name;
  }
}

// ---- Emission ----------------------------------------------------------------

class EmitTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_TRUE(Enable());
    ASSERT_NE(Surface(), nullptr);
    // Three corners and a close make a triangle. The tests look at which records come out, not at
    // the shape, so any small closed figure would serve.
    square_.MoveTo(ddi::Pt(10, 10)).LineTo(ddi::Pt(20, 10)).LineTo(ddi::Pt(20, 20)).Close();
    brush_.SetSolid(0x00112233);
  }
  // The default mix has R2_COPYPEN in both bytes. The low byte is the foreground ROP2 and the high
  // byte the background one, and R2_NOP in the high byte makes the background transparent.
  BOOL Fill(BRUSHOBJ* pbo, CLIPOBJ* pco = nullptr, MIX mix = 0x0D0D) {
    return DrvFillPath(so_, square_.Get(), pco, pbo, nullptr, mix, FP_ALTERNATEMODE);
  }
  BOOL Stroke(BRUSHOBJ* pbo, LINEATTRS* la, MIX mix = 0x0D0D) {
    return DrvStrokePath(so_, square_.Get(), nullptr, nullptr, pbo, nullptr, la, mix);
  }
  // A mark is a record count used as an index into the opcode list. NewPage starts that list
  // again, so a mark from an earlier page must not be used after it.
  size_t Mark() const { return DlRecords(pdev_).size(); }
  std::vector<int> OpsSince(size_t mark) {
    std::vector<int> ops = DlOpcodes(pdev_);
    return std::vector<int>(ops.begin() + static_cast<long>(mark), ops.end());
  }
  ddi::PathBuilder square_;
  ddi::Brush brush_;
};

// A first fill has nothing cached, so it sends brush (64), colours (48), background mode (50) and
// ROP3 (49) before the path (18). The path itself is not cached and goes out on each fill.
TEST_F(EmitTest, TwoIdenticalSolidFillsSendStateOnce) {
  ASSERT_TRUE(Fill(brush_.Get()));
  EXPECT_EQ(DlOpcodes(pdev_), (std::vector<int>{64, 48, 50, 49, 18}));
  const size_t mark = Mark();
  ASSERT_TRUE(Fill(brush_.Get()));
  EXPECT_EQ(OpsSince(mark), (std::vector<int>{18})) << "the second writes only its path";

  // The colour record: red, green, blue of 0x00112233 and the opaque background.
  const DlRecord colors = DlRecords(pdev_)[1];
  EXPECT_EQ(colors.bytes, (std::vector<BYTE>{48, 12, 0x09, 0, 0x11, 0x22, 0x33, 0xFF, 0xFF, 0xFF,
                                            0, 0}));
}

TEST_F(EmitTest, StateChangesSendOnlyWhatChanged) {
  ASSERT_TRUE(Fill(brush_.Get()));
  size_t mark = Mark();
  // Only the colour differs while the brush stays solid, so 48 is sent without 64.
  brush_.SetSolid(0x00FF0000);
  ASSERT_TRUE(Fill(brush_.Get()));
  EXPECT_EQ(OpsSince(mark), (std::vector<int>{48, 18})) << "a new colour";
  mark = Mark();
  ASSERT_TRUE(Fill(brush_.Get(), nullptr, 0x0B06));  // R2_NOT over R2_NOP: transparent
  EXPECT_EQ(OpsSince(mark), (std::vector<int>{48, 50, 49, 18}));
  // The fill wrote 48, 50, 49 and 18 last, so counting back from the end, 4 is the colour record,
  // 3 the background mode and 2 the ROP3.
  const std::vector<DlRecord> recs = DlRecords(pdev_);
  EXPECT_EQ(recs[recs.size() - 4].bytes[2], 0x01) << "no background colour when transparent";
  EXPECT_EQ(recs[recs.size() - 3].bytes[1], 1);
  EXPECT_EQ(recs[recs.size() - 2].bytes[1], 0x55);
}

// Paths of a solid colour skip the brush, background and ROP3 caches while
// the printer holds what their MIX needs; any other call that changes one of
// them (a blit, text, a pattern) must make the next path send it again, and
// the same for the line records of plain cosmetic strokes.
TEST_F(EmitTest, StateChangedByOtherCallsIsSentAgainBeforeTheNextPath) {
  LINEATTRS plain{};
  ASSERT_TRUE(Fill(brush_.Get()));
  ASSERT_TRUE(Stroke(brush_.Get(), &plain));
  size_t mark = Mark();
  // These setters go through the same caches as the fill and write their records at once, so the
  // list starts with 49 and 50. The brush is untouched, which is why no 64 follows.
  ASSERT_TRUE(GsSetRop3(pdev_, 0x66));
  ASSERT_TRUE(GsSetBackMode(pdev_, kBackTransparent));
  ASSERT_TRUE(Fill(brush_.Get()));
  EXPECT_EQ(OpsSince(mark), (std::vector<int>{49, 50, 48, 50, 49, 18}))
      << "the ROP3 and background mode of the blit, then the fill's own again";

  BrushRecord hatch{};
  hatch.kind = kBrushHatch;
  hatch.side = 16;
  hatch.bitsPerPixel = 1;
  // 16 by 16 pixels at 1 bit each take 32 bytes. The record holds only a pointer to them.
  static const BYTE pattern[32] = {};
  hatch.pattern = pattern;
  ASSERT_TRUE(GsSetBrush(pdev_, &hatch));
  mark = Mark();
  // The brush kind changed from hatch to solid, so 64 and 48 are sent. The background mode, ROP3
  // and line records still hold what this stroke needs and are left out.
  ASSERT_TRUE(Stroke(brush_.Get(), &plain));
  EXPECT_EQ(OpsSince(mark), (std::vector<int>{64, 48, 18})) << "the solid brush again";

  // A styled pen between two plain ones: the plain line records go out again.
  FLOAT_LONG style[2];
  style[0].l = 3;
  style[1].l = 1;
  // The miter limit here is 0, and a styled cosmetic line takes its own limit where a solid one
  // uses 0xA00. So the next plain stroke must restore the miter (54) as well as the dash mask
  // (51).
  LINEATTRS dashed{};
  dashed.fl = LA_STYLED;
  dashed.cstyle = 2;
  dashed.pstyle = style;
  ASSERT_TRUE(Stroke(brush_.Get(), &dashed));
  mark = Mark();
  ASSERT_TRUE(Stroke(brush_.Get(), &plain));
  EXPECT_EQ(OpsSince(mark), (std::vector<int>{51, 54, 18}))
      << "solid again and the plain miter limit; the same offset, cap and join";
  mark = Mark();
  ASSERT_TRUE(Stroke(brush_.Get(), &plain));
  EXPECT_EQ(OpsSince(mark), (std::vector<int>{18}));
}

// The caches describe only the current page. After NewPage the first drawing must send its full
// state, even with the same brush and pen as before. A stroke puts the four line records first and
// orders the brush state differently from a fill.
TEST_F(EmitTest, EveryPageSendsItsStateAgain) {
  LINEATTRS la{};
  ASSERT_TRUE(Stroke(brush_.Get(), &la));
  EXPECT_EQ(DlOpcodes(pdev_), (std::vector<int>{51, 52, 53, 54, 64, 50, 49, 48, 18}));
  ASSERT_TRUE(Fill(brush_.Get()));
  NewPage();
  ASSERT_TRUE(Fill(brush_.Get()));
  EXPECT_EQ(DlOpcodes(pdev_), (std::vector<int>{64, 48, 50, 49, 18}));
  NewPage();
  ASSERT_TRUE(Stroke(brush_.Get(), &la));
  EXPECT_EQ(DlOpcodes(pdev_), (std::vector<int>{51, 52, 53, 54, 64, 50, 49, 48, 18}));
}

// A pattern brush skips the cache comparison, so 64 precedes each path even when brush and origin
// are the same. The realization is kept, though: two fills call the realizer once.
TEST_F(EmitTest, PatternBrushIsSentEveryTime) {
  static BYTE pattern[32];
  ddi::Brush hatch;
  hatch.SetHatch(HS_CROSS, 0, 0xFFFFFF);
  hatch.SetRealizer([](BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) -> BOOL {
    auto* rec = static_cast<BrushRecord*>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(BrushRecord)));
    if (!rec) return FALSE;
    *rec = BrushRecord{};
    rec->kind = kBrushHatch;
    rec->side = 16;
    rec->bitsPerPixel = 1;
    rec->background = 0xFFFFFF;
    rec->pattern = pattern;
    return TRUE;
  });
  // 260 does not fit in 8 bits: 260 - 256 = 4 is what the brush cache must hold.
  POINTL org{260, 3};
  ASSERT_TRUE(DrvFillPath(so_, square_.Get(), nullptr, hatch.Get(), &org, 0x0D0D, 1));
  const size_t mark = Mark();
  ASSERT_TRUE(DrvFillPath(so_, square_.Get(), nullptr, hatch.Get(), &org, 0x0D0D, 1));
  EXPECT_EQ(OpsSince(mark), (std::vector<int>{64, 18}));
  EXPECT_EQ(pdev_->gs.brush.originX, 4) << "the low 8 bits of the origin";
  EXPECT_EQ(hatch.RealizeCalls(), 1u);
  // A solid brush after the pattern sends 64 again: the kind changed.
  const size_t mark2 = Mark();
  ASSERT_TRUE(Fill(brush_.Get()));
  EXPECT_EQ(OpsSince(mark2)[0], 64);
}

// No realizer is set, so the hatch has no record to draw with. The last error is cleared first so
// that an older code cannot satisfy the check.
TEST_F(EmitTest, BrushWithoutRealizationFails) {
  ddi::Brush hatch;
  hatch.SetHatch(HS_CROSS, 0, 0xFFFFFF);
  SetLastError(0);
  EXPECT_FALSE(Fill(hatch.Get()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_FALSE(Fill(nullptr));
  LINEATTRS la{};
  EXPECT_FALSE(Stroke(hatch.Get(), &la)) << "a pattern pen is not drawn";
}

// Rectangles are compared by their coordinates and complex clips by their id, where id 0 means the
// clip cannot be recognised again. The clip record goes after the brush state and directly before
// the path it limits.
TEST_F(EmitTest, ClipCases) {
  ddi::Region rect;
  const RECTL r{0, 0, 100, 100};
  rect.SetRects({&r, 1});
  ASSERT_TRUE(Fill(brush_.Get(), rect.Get()));
  EXPECT_EQ(DlOpcodes(pdev_), (std::vector<int>{64, 48, 50, 49, 16, 18}));
  EXPECT_EQ(DlRecords(pdev_)[4].bytes[2], 5) << "a rectangle that sets the clip";
  EXPECT_EQ(DlRecords(pdev_)[4].bytes.size(), 24u);

  // The same rectangle with a new id: no clip record.
  rect.SetUniq(4242);
  size_t mark = Mark();
  ASSERT_TRUE(Fill(brush_.Get(), rect.Get()));
  EXPECT_EQ(OpsSince(mark), (std::vector<int>{18}));

  // Unclipped after clipped: a clip reset, once.
  mark = Mark();
  ASSERT_TRUE(Fill(brush_.Get()));
  ASSERT_TRUE(Fill(brush_.Get()));
  EXPECT_EQ(OpsSince(mark), (std::vector<int>{55, 18, 18}));

  // A complex clip with id 0 is sent every time; with an id, once.
  ddi::Region complex;
  const RECTL rs[2] = {{0, 0, 50, 50}, {60, 0, 90, 50}};
  complex.SetRects(rs);
  complex.SetUniq(0);
  mark = Mark();
  ASSERT_TRUE(Fill(brush_.Get(), complex.Get()));
  ASSERT_TRUE(Fill(brush_.Get(), complex.Get()));
  // A complex clip is itself sent as a path record, so the four 18s are clip, drawing, clip,
  // drawing. With an id below, the second clip drops out and three remain.
  EXPECT_EQ(OpsSince(mark), (std::vector<int>{18, 18, 18, 18}));
  const std::vector<DlRecord> recs = DlRecords(pdev_);
  EXPECT_EQ(recs[mark].bytes[2], 5 | 0x10 | 0x08) << "clip path: mode 5, two closed figures";
  complex.SetUniq(77);
  mark = Mark();
  ASSERT_TRUE(Fill(brush_.Get(), complex.Get()));
  ASSERT_TRUE(Fill(brush_.Get(), complex.Get()));
  EXPECT_EQ(OpsSince(mark), (std::vector<int>{18, 18, 18}));

  // A new page forgets the clip, but knows the printer holds one: the first
  // unclipped drawing resets it.
  NewPage();
  ASSERT_TRUE(Fill(brush_.Get()));
  EXPECT_EQ(DlOpcodes(pdev_), (std::vector<int>{64, 48, 50, 49, 55, 18}));
}

// If the clip cannot be written, the call must stop before its drawing and leave the clip cache
// unset. A stored entry would make the next call skip the clip and draw under whatever the printer
// still holds.
TEST_F(EmitTest, ComplexClipWithoutARecordFailsTheCall) {
  ddi::Region empty;
  empty.SetComplexity(DC_COMPLEX);  // a complex clip whose path has no figure
  empty.SetUniq(9);
  const ULONG livePaths = EngPlatLivePaths();
  EXPECT_FALSE(Fill(brush_.Get(), empty.Get()));
  EXPECT_EQ(EngPlatLivePaths(), livePaths) << "the clip path is deleted";
  std::vector<int> ops = DlOpcodes(pdev_);
  EXPECT_EQ(std::count(ops.begin(), ops.end(), 18), 0) << "nothing drawn under the old clip";
  EXPECT_EQ(pdev_->clipCache->valid, 0u) << "nothing stored";
  // The next call tries the clip again rather than trusting a cache entry.
  EXPECT_FALSE(Fill(brush_.Get(), empty.Get()));
}

TEST_F(EmitTest, UnusualComplexityAlwaysResets) {
  ddi::Region odd;
  // 2 is none of DC_TRIVIAL, DC_RECT and DC_COMPLEX. Such a clip is handled as unclipped but
  // bypasses the cache, so 55 is sent before both paths.
  odd.SetComplexity(2);
  ASSERT_TRUE(Fill(brush_.Get(), odd.Get()));
  ASSERT_TRUE(Fill(brush_.Get(), odd.Get()));
  EXPECT_EQ(DlOpcodes(pdev_), (std::vector<int>{64, 48, 50, 49, 55, 18, 55, 18}));
}

TEST_F(EmitTest, SuppressedAndFailedOutput) {
  // Suppressed drawing counts as success: the calls return TRUE and write no record.
  pdev_->drawingSuppressed = 1;
  LINEATTRS la{};
  EXPECT_TRUE(Fill(brush_.Get()));
  EXPECT_TRUE(Stroke(brush_.Get(), &la));
  EXPECT_TRUE(DrvStrokeAndFillPath(so_, square_.Get(), nullptr, nullptr, brush_.Get(), &la,
                                   brush_.Get(), nullptr, 0x0D0D, 1));
  EXPECT_TRUE(DlRecords(pdev_).empty());
  // Suppression has to end before the failure case, because a suppressed call returns TRUE. A
  // failed stream then makes the fill return FALSE and marks the device as failed, without
  // touching the last error.
  pdev_->drawingSuppressed = 0;
  pdev_->stream.flags |= kStreamOutputFailed;
  SetLastError(0);
  EXPECT_FALSE(Fill(brush_.Get()));
  EXPECT_EQ(GetLastError(), 0u) << "no error code of its own";
  EXPECT_NE(pdev_->flags & kPdevOutputFailed, 0u);
  EXPECT_TRUE(DlRecords(pdev_).empty());
}

}  // namespace
