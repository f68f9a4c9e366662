// Path records: one record per fill, one per figure for strokes of several
// figures with a closed one, Bezier batches, batch joins, the worst-case
// reservation overrun, and large paths handed to the engine.
#include <algorithm>
#include <span>
#include <string>

#include "device_fixture.h"
#include "render/draw/draw_path.h"

namespace {

using ddi::Pt;

// Checks the display-list records that the driver writes for filled, stroked and combined paths.
// SetUp enables a device with a surface and a solid brush; tests then build a path, send it
// through Fill, Stroke or the driver call itself, and pick the path records out of the list with
// Paths. The list is not cleared between calls within a test, so counts and indexes there include
// what was drawn before. Expected sizes follow one layout: 28 header bytes, 12 for the start of
// each sub-path, 12 for a line and 28 for a Bezier curve.
class PathTest : public DeviceTest {
 protected:
  // The base SetUp has to run first, and the surface can be made only on an enabled device.
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_TRUE(Enable());
    ASSERT_NE(Surface(), nullptr);
    brush_.SetSolid(0);
  }
  // 0x0D0D is R2_COPYPEN as both foreground and background mix, so the brush simply covers what is
  // below.
  BOOL Fill(ddi::PathBuilder& p, FLONG fl = FP_ALTERNATEMODE) {
    return DrvFillPath(so_, p.Get(), nullptr, brush_.Get(), nullptr, 0x0D0D, fl);
  }
  // Zeroed line attributes lack LA_GEOMETRIC, which makes this a cosmetic line.
  BOOL Stroke(ddi::PathBuilder& p) {
    LINEATTRS la{};
    return DrvStrokePath(so_, p.Get(), nullptr, nullptr, brush_.Get(), nullptr, &la, 0x0D0D);
  }
  // The path records written, in order.
  std::vector<DlRecord> Paths() {
    // Opcode 18 is a path of lines only and 17 one that may hold Beziers. State records are
    // skipped, so tests can count paths alone.
    std::vector<DlRecord> out;
    for (DlRecord& r : DlRecords(pdev_))
      if (r.op == 17 || r.op == 18) out.push_back(std::move(r));
    return out;
  }
  ddi::Brush brush_;
};

// A closed triangle and an open line: two figures.
void TwoFigures(ddi::PathBuilder& p) {
  p.MoveTo(Pt(0, 0)).LineTo(Pt(10, 0)).LineTo(Pt(10, 10)).Close();
  p.MoveTo(Pt(20, 20)).LineTo(Pt(30, 30));
}

TEST_F(PathTest, FillIsOneRecordWithExactBytes) {
  ddi::PathBuilder p;
  p.MoveTo(Pt(1, 2)).LineTo(Pt(3, 4));
  // Winding mode gives 2 in the flag byte; the alternate mode used by default gives 1.
  ASSERT_TRUE(Fill(p, FP_WINDINGMODE));
  std::vector<DlRecord> recs = Paths();
  ASSERT_EQ(recs.size(), 1u);
  const std::vector<BYTE> expected = {
      18, 0, 2, 0, 52, 0, 0, 0,                     // lines only, winding fill, 28 + 12 + 12
      1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0,  // bounds in whole pixels
      6, 0, 0, 0,                                   // 3 x 1 line + 3 x 1 sub-path
      1, 0, 0, 0, 16, 0, 0, 0, 32, 0, 0, 0,         // one segment, start (1, 2) in 28.4
      0, 0, 0, 0, 48, 0, 0, 0, 64, 0, 0, 0};        // line to (3, 4)
  EXPECT_EQ(recs[0].bytes, expected);
}

TEST_F(PathTest, FillOfTwoFiguresIsOneRecord) {
  ddi::PathBuilder p;
  TwoFigures(p);
  ASSERT_TRUE(Fill(p));
  std::vector<DlRecord> recs = Paths();
  ASSERT_EQ(recs.size(), 1u);
  // Three facts share this byte: 1 for alternate fill, 0x10 for several sub-paths and 0x08 for a
  // closed figure.
  EXPECT_EQ(recs[0].bytes[2], 1 | 0x10 | 0x08);
  EXPECT_EQ(LeGet32(&recs[0].bytes[24]), 3u * 3 + 3 * 1 + 3 + 1) << "3 lines, k = 1";
  // The triangle has a start and two lines, the open figure a start and one line: 28 + 12 + 24 +
  // 12 + 12 = 88. The closing edge is not written as a line; the closed flag stands for it.
  EXPECT_EQ(recs[0].bytes.size(), 28u + 12 + 2 * 12 + 12 + 12);
}

TEST_F(PathTest, StrokeOfTwoFiguresOneClosedIsTwoRecords) {
  ddi::PathBuilder p;
  TwoFigures(p);
  ASSERT_TRUE(Stroke(p));
  std::vector<DlRecord> recs = Paths();
  // The closed flag belongs to a whole record. In a stroke it would also close the open line, so
  // the figures are split when one of them is closed.
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].bytes[2], 0x08) << "the closed triangle";
  EXPECT_EQ(recs[1].bytes[2], 0x00) << "the open line, no sub-path flag";
  // Two lines and one sub-path give 3 x 2 + 3 = 9, as the closing edge is not counted.
  EXPECT_EQ(LeGet32(&recs[0].bytes[24]), 3u * 2 + 3);
  EXPECT_EQ(LeGet32(&recs[1].bytes[24]), 3u * 1 + 3);
  // A stroke of open figures only stays one record.
  ddi::PathBuilder open;
  open.MoveTo(Pt(0, 0)).LineTo(Pt(5, 5)).MoveTo(Pt(9, 9)).LineTo(Pt(1, 1));
  ASSERT_TRUE(Stroke(open));
  recs = Paths();
  // Two records remain from the first stroke, so the third is the only new one.
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[2].bytes[2], 0x10);
}

TEST_F(PathTest, BezierMarkStaysForLaterFigures) {
  ddi::PathBuilder p;
  p.MoveTo(Pt(0, 0)).LineTo(Pt(5, 0)).LineTo(Pt(5, 5)).Close();
  p.MoveTo(Pt(10, 10)).BezierTo(Pt(11, 12), Pt(13, 14), Pt(15, 10));
  p.MoveTo(Pt(20, 20)).LineTo(Pt(25, 25));
  ASSERT_TRUE(Stroke(p));
  std::vector<DlRecord> recs = Paths();
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[0].op, 18);
  EXPECT_EQ(recs[1].op, 17);
  EXPECT_EQ(recs[2].op, 17) << "lines only, but after a Bezier figure";
  // A Bezier curve counts 7 where a line counts 3, and the sub-path adds 3.
  EXPECT_EQ(LeGet32(&recs[1].bytes[24]), 7u + 3);
  // A curve takes 4 bytes and three points of 8 bytes, 28 in all.
  EXPECT_EQ(recs[1].bytes.size(), 28u + 12 + 28);
}

TEST_F(PathTest, BezierBatchMustHoldWholeTriples) {
  const POINTFIX five[5] = {Pt(0, 0), Pt(1, 1), Pt(2, 2), Pt(3, 3), Pt(4, 4)};
  ddi::PathBuilder p;
  // The first point is the start, which leaves 4 for the curves, and 4 is not a multiple of 3.
  p.AddBatch(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_BEZIERS, five);
  // Taken before the failing fill, so that the records it adds can be told from earlier ones.
  const size_t before = DlRecords(pdev_).size();
  EXPECT_FALSE(Fill(p)) << "4 points after the start";
  EXPECT_TRUE(Paths().empty());
  EXPECT_EQ(DlRecords(pdev_).size(), before + 4) << "the state records stay";
  // The reservation was given back whole: the next record follows the state.
  ddi::PathBuilder ok;
  ok.MoveTo(Pt(0, 0)).LineTo(Pt(1, 1));
  ASSERT_TRUE(Fill(ok));
  EXPECT_EQ(Paths().size(), 1u);
}

TEST_F(PathTest, BatchesContinueTheOpenSubpath) {
  const POINTFIX a[3] = {Pt(0, 0), Pt(1, 0), Pt(2, 0)};
  const POINTFIX b[2] = {Pt(3, 0), Pt(4, 0)};
  const POINTFIX c[1] = {Pt(5, 0)};
  ddi::PathBuilder p;
  p.AddBatch(PD_BEGINSUBPATH, a);
  p.AddBatch(0, b);
  p.AddBatch(PD_ENDSUBPATH | PD_CLOSEFIGURE, c);
  ASSERT_TRUE(Fill(p));
  std::vector<DlRecord> recs = Paths();
  ASSERT_EQ(recs.size(), 1u);
  // Only the very first point is a start. The batches then add 2, 2 and 1 segments, and the two
  // later ones do not begin a sub-path of their own.
  EXPECT_EQ(LeGet32(&recs[0].bytes[28]), 5u) << "one sub-path of 5 segments";
  EXPECT_EQ(recs[0].bytes[2], 1 | 0x08);
  // Points with no figure to belong to are refused.
  ddi::PathBuilder orphan;
  // This batch lacks PD_BEGINSUBPATH and nothing came before it, so there is no start point to
  // draw from.
  orphan.AddBatch(PD_ENDSUBPATH, b);
  EXPECT_FALSE(Fill(orphan));
}

TEST_F(PathTest, SinglePointFiguresBeyondTheReservationAreWrittenWhole) {
  // Ten figures of one point each: no curves, so the worst-case reservation
  // is 40 bytes while the record needs 28 + 10 x 12.
  ddi::PathBuilder p;
  for (int i = 0; i < 10; ++i) {
    const POINTFIX pt[1] = {Pt(i, i)};
    p.AddBatch(PD_BEGINSUBPATH | PD_ENDSUBPATH, pt);
  }
  // Guards the premise: with no curves counted, a reservation based on the curve count has no room
  // for ten starts.
  ASSERT_EQ(p.Get()->cCurves, 0u);
  ASSERT_TRUE(Fill(p));
  std::vector<DlRecord> recs = Paths();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].bytes.size(), 28u + 10 * 12);
  EXPECT_EQ(LeGet32(&recs[0].bytes[4]), 148u);
  for (int i = 0; i < 10; ++i) {
    // Each sub-path is 12 bytes: the segment count, then x and y of the start. Figure i has its
    // count at 28 + 12 * i and its x 4 bytes later, in 28.4, so figure 3 reads 48.
    EXPECT_EQ(LeGet32(&recs[0].bytes[28 + 12 * i]), 0u) << "no segments";
    EXPECT_EQ(LeGetS32(&recs[0].bytes[32 + 12 * i]), i * 16);
  }
}

TEST_F(PathTest, EmptyPathWritesNothing) {
  ddi::PathBuilder p;
  EXPECT_FALSE(Fill(p));
  EXPECT_TRUE(Paths().empty());
}

TEST_F(PathTest, LargePathsGoToTheEngineWithTheSwitch) {
  ddi::PathBuilder big;
  big.MoveTo(Pt(0, 0));
  for (int i = 1; i <= 6000; ++i) big.LineTo(Pt(i % 100, i / 100));
  // MoveTo adds no curve, so the count equals the 6,000 lines.
  ASSERT_EQ(big.Get()->cCurves, 6000u);

  pdev_->largePathSwitch = 1;
  // Emptied first, so that the text found below comes from this fill.
  EngPlatClearCallLog();
  ASSERT_TRUE(Fill(big));
  EXPECT_NE(std::string(EngPlatCallLog()).find("EngFillPath curves=6000"), std::string::npos);
  // The driver sends colour and ROP3 before it hands the path over, so these records are there
  // although no path record follows.
  EXPECT_EQ(DlOpcodes(pdev_), (std::vector<int>{64, 48, 50, 49})) << "state first, no path";

  EngPlatClearCallLog();
  LINEATTRS cosmetic{};
  ASSERT_TRUE(DrvStrokePath(so_, big.Get(), nullptr, nullptr, brush_.Get(), nullptr, &cosmetic,
                            0x0D0D));
  EXPECT_EQ(Paths().size(), 1u) << "a cosmetic stroke is still sent";
  LINEATTRS geometric{};
  geometric.fl = LA_GEOMETRIC;
  // A geometric line has its width in the float member of the union.
  geometric.elWidth.e = 2;
  ASSERT_TRUE(DrvStrokePath(so_, big.Get(), nullptr, nullptr, brush_.Get(), nullptr, &geometric,
                            0x0D0D));
  EXPECT_NE(std::string(EngPlatCallLog()).find("EngStrokePath curves=6000"), std::string::npos);
  // Still the one record of the cosmetic stroke: the geometric one went to the engine and left no
  // path record.
  EXPECT_EQ(Paths().size(), 1u);

  pdev_->largePathSwitch = 0;
  ASSERT_TRUE(Fill(big));
  std::vector<DlRecord> recs = Paths();
  // With the switch off the fill is written by the driver itself, whatever its size. The other
  // record is the cosmetic stroke from above.
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[1].bytes.size(), 28u + 12 + 6000 * 12);
}

TEST_F(PathTest, StrokeAndFill) {
  ddi::PathBuilder p;
  p.MoveTo(Pt(0, 0)).LineTo(Pt(10, 0)).LineTo(Pt(10, 10)).Close();
  ddi::Brush pen;
  pen.SetSolid(0x00AABBCC);
  brush_.SetSolid(0x00010203);
  LINEATTRS la{};
  ASSERT_TRUE(DrvStrokeAndFillPath(so_, p.Get(), nullptr, nullptr, pen.Get(), &la, brush_.Get(),
                                   nullptr, 0x0D0D, FP_WINDINGMODE));
  // Both colours are known before the path goes out, so a single path record serves for stroke and
  // fill.
  EXPECT_EQ(DlOpcodes(pdev_), (std::vector<int>{51, 52, 53, 54, 64, 50, 49, 48, 18}));
  std::vector<DlRecord> recs = DlRecords(pdev_);
  // Index 7 is record 48, the last state record before the path. The pen's colour stands after the
  // background, its bytes in the same order as those of the fill colour.
  EXPECT_EQ(recs[7].bytes, (std::vector<BYTE>{48, 16, 0x19, 0, 0x01, 0x02, 0x03, 0xFF, 0xFF, 0xFF,
                                             0xAA, 0xBB, 0xCC, 0, 0, 0}))
      << "fill colour, background, then the pen as third colour";
  EXPECT_EQ(recs[8].bytes[2], 4 | 0x08) << "stroke-and-fill, winding";
}

TEST_F(PathTest, StrokeAndFillWithAPatternDrawsTwice) {
  // Static, because the brush record keeps only a pointer to it, and a lambda without captures can
  // still name it.
  static BYTE pattern[32];
  ddi::Brush hatch;
  hatch.SetHatch(HS_CROSS, 0, 0xFFFFFF);
  hatch.SetRealizer([](BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) -> BOOL {
    // The record is allocated through the brush object, so the engine owns it. It is reset before
    // the fields are filled in, as the allocation does not promise cleared memory.
    auto* rec = static_cast<BrushRecord*>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(BrushRecord)));
    *rec = BrushRecord{};
    rec->kind = kBrushHatch;
    rec->side = 16;
    rec->bitsPerPixel = 1;
    rec->pattern = pattern;
    return TRUE;
  });
  ddi::PathBuilder p;
  p.MoveTo(Pt(0, 0)).LineTo(Pt(10, 0)).LineTo(Pt(10, 10)).Close();
  LINEATTRS la{};
  ASSERT_TRUE(DrvStrokeAndFillPath(so_, p.Get(), nullptr, nullptr, brush_.Get(), &la, hatch.Get(),
                                   nullptr, 0x0D0D, FP_ALTERNATEMODE));
  std::vector<DlRecord> recs = Paths();
  ASSERT_EQ(recs.size(), 2u);
  // The low three bits hold the drawing mode: 1 for an alternate fill, 0 for a stroke. Fill has to
  // come first, or it would cover the inner half of the line.
  EXPECT_EQ(recs[0].bytes[2] & 7, 1) << "fill first";
  EXPECT_EQ(recs[1].bytes[2] & 7, 0) << "then the stroke";
}

// The record of a fill is written in one pass as the batches come (and the
// commonest path, one batch of one whole figure of lines, on a shorter way
// still); the checked writer behind DrawCopyPathPoints is the reference. For
// every shape the record's sub-paths and size estimate are its bytes.
TEST_F(PathTest, EveryShapeIsWrittenAsTheCheckedWriterWritesIt) {
  const POINTFIX line[4] = {Pt(1, 1), Pt(9, 2), Pt(5, 7), Pt(-3, 4)};
  const POINTFIX curve[7] = {Pt(0, 0), Pt(1, 5), Pt(4, 5), Pt(5, 0),
                             Pt(6, -5), Pt(9, -5), Pt(10, 0)};
  const POINTFIX one[1] = {Pt(7, 7)};
  struct Shape {
    const char* name;
    // A plain function pointer takes only lambdas without captures, which is why the three point
    // arrays are passed as arguments.
    void (*build)(ddi::PathBuilder&, const POINTFIX*, const POINTFIX*, const POINTFIX*);
    ULONG batchLimit;  // 0: the engine's own batches
  };
  const Shape shapes[] = {
      {"one open figure of lines",
       [](ddi::PathBuilder& p, const POINTFIX* l, const POINTFIX*, const POINTFIX*) {
         p.Polyline(l[0], std::span<const POINTFIX>(l + 1, 3), false);
       }, 0},
      {"one closed figure of lines",
       [](ddi::PathBuilder& p, const POINTFIX* l, const POINTFIX*, const POINTFIX*) {
         p.Polyline(l[0], std::span<const POINTFIX>(l + 1, 3), true);
       }, 0},
      {"a figure of one point",
       [](ddi::PathBuilder& p, const POINTFIX*, const POINTFIX*, const POINTFIX* o) {
         // The close flag on a lone point tests that a figure without segments can still mark the
         // record closed in the same way as the checked writer.
         p.AddBatch(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE,
                    std::span<const POINTFIX>(o, 1));
       }, 0},
      {"lines in batches of two points",
       [](ddi::PathBuilder& p, const POINTFIX* l, const POINTFIX*, const POINTFIX*) {
         p.Polyline(l[0], std::span<const POINTFIX>(l + 1, 3), true);
       }, 2},
      {"Beziers",
       [](ddi::PathBuilder& p, const POINTFIX*, const POINTFIX* c, const POINTFIX*) {
         p.MoveTo(c[0]).BezierTo(c[1], c[2], c[3]).BezierTo(c[4], c[5], c[6]).Close();
       }, 0},
      {"figures of lines, Beziers and one point",
       [](ddi::PathBuilder& p, const POINTFIX* l, const POINTFIX* c, const POINTFIX* o) {
         p.Polyline(l[0], std::span<const POINTFIX>(l + 1, 3), true);
         p.MoveTo(c[0]).BezierTo(c[1], c[2], c[3]).LineTo(l[2]);
         p.AddBatch(PD_BEGINSUBPATH | PD_ENDSUBPATH, std::span<const POINTFIX>(o, 1));
       }, 0},
      {"figures in batches of three points",
       [](ddi::PathBuilder& p, const POINTFIX* l, const POINTFIX* c, const POINTFIX*) {
         p.MoveTo(c[0]).BezierTo(c[1], c[2], c[3]).BezierTo(c[4], c[5], c[6]);
         p.Polyline(l[0], std::span<const POINTFIX>(l + 1, 3), false);
       }, 3},
      {"a figure left open by its batch",
       [](ddi::PathBuilder& p, const POINTFIX* l, const POINTFIX*, const POINTFIX*) {
         // The batch never sets PD_ENDSUBPATH, so the sub-path has to be finished by the end of
         // the path.
         p.AddBatch(PD_BEGINSUBPATH, std::span<const POINTFIX>(l, 4));
       }, 0},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    ddi::PathBuilder p;
    shape.build(p, line, curve, one);
    if (shape.batchLimit) p.SetBatchLimit(shape.batchLimit);
    // Shapes share one list, so each is checked as the one record added since here.
    const size_t before = Paths().size();
    ASSERT_TRUE(Fill(p));
    const std::vector<DlRecord> recs = Paths();
    ASSERT_EQ(recs.size(), before + 1);
    const std::vector<BYTE>& rec = recs.back().bytes;
    BYTE buffer[1024] = {};
    BOOL closed = FALSE;
    // The writer returns the bytes used: a 4-byte size estimate, then the sub-paths. With no shift
    // given, those bytes can be compared directly with the record's.
    const DWORD n = DrawCopyPathPoints(pdev_, p.Get(), &closed, buffer, sizeof(buffer), 0, 0);
    ASSERT_GT(n, 4u);
    // The record keeps the estimate inside its 28-byte header, so only n - 4 bytes follow.
    ASSERT_EQ(rec.size(), 28u + (n - 4));
    EXPECT_EQ(LeGet32(&rec[4]), rec.size());
    EXPECT_EQ(LeGet32(&rec[24]), LeGet32(buffer)) << "the size estimate";
    EXPECT_EQ(std::vector<BYTE>(rec.begin() + 28, rec.end()),
              std::vector<BYTE>(buffer + 4, buffer + n));
    EXPECT_EQ((rec[2] & 0x08) != 0, closed != FALSE) << "the closed flag";
  }
}

TEST_F(PathTest, CopyPathPointsForOutlines) {
  ddi::PathBuilder p;
  p.MoveTo(Pt(0, 0)).LineTo(Pt(1, 0)).Close();
  BYTE buffer[64] = {};
  BOOL closed = FALSE;
  // Shifts are in 28.4 units, so 16 and 32 move the outline by 1 and 2 pixels.
  const DWORD n = DrawCopyPathPoints(pdev_, p.Get(), &closed, buffer, sizeof(buffer), 16, 32);
  EXPECT_EQ(n, 4u + 12 + 12);
  EXPECT_TRUE(closed);
  EXPECT_EQ(LeGet32(buffer), 3u + 3);
  // The count of segments is at offset 4, so the start point's x is at 8 and its y at 12.
  EXPECT_EQ(LeGetS32(buffer + 8), 16) << "moved by dx";
  EXPECT_EQ(LeGetS32(buffer + 12), 32);
  // The path needs 28 bytes, and a buffer of 20 gives 0 and not a shortened outline.
  EXPECT_EQ(DrawCopyPathPoints(pdev_, p.Get(), &closed, buffer, 20, 0, 0), 0u) << "too small";
}

}  // namespace
