// Paths of the stand-in graphics engine as a driver walks them: batches,
// their flags, curve counts and bounds, and the engine's own clip paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/ddi_objects.h"
#include "win/ddi.h"

using ddi::PathBuilder;
using ddi::Fix;
using ddi::Pt;

namespace {
struct Batch {
  FLONG flags;
  std::vector<POINTFIX> pts;
  BOOL more;
};

std::vector<Batch> Walk(PATHOBJ* po) {
  std::vector<Batch> out;
  PATHOBJ_vEnumStart(po);
  for (int guard = 0; guard < 1000; ++guard) {
    PATHDATA pd;
    BOOL more = PATHOBJ_bEnum(po, &pd);
    if (pd.count == 0 && !more) break;
    out.push_back(Batch{pd.flags, std::vector<POINTFIX>(pd.pptfx, pd.pptfx + pd.count), more});
    if (!more) break;
  }
  return out;
}

// Flags as letters, for readable expectations: B begin, E end, Z close, C curves.
std::string Flags(FLONG f) {
  std::string s;
  if (f & PD_BEGINSUBPATH) s += 'B';
  if (f & PD_BEZIERS) s += 'C';
  if (f & PD_CLOSEFIGURE) s += 'Z';
  if (f & PD_ENDSUBPATH) s += 'E';
  return s;
}
}  // namespace

TEST(PathObject, TwoFiguresOneClosedEnumerateInOrder) {
  PathBuilder pb;
  pb.MoveTo(Pt(0, 0)).LineTo(Pt(10, 0)).LineTo(Pt(10, 10)).Close();
  pb.MoveTo(Pt(20, 20)).LineTo(Pt(30, 20));
  PATHOBJ* po = pb.Get();
  EXPECT_EQ(po->cCurves, 3u);
  EXPECT_EQ(po->fl & PO_BEZIERS, 0u);
  EXPECT_NE(po->fl & PO_ALL_INTEGERS, 0u);
  auto b = Walk(po);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(Flags(b[0].flags), "BZE");
  EXPECT_EQ(b[0].pts.size(), 3u);
  EXPECT_TRUE(b[0].more);
  EXPECT_EQ(Flags(b[1].flags), "BE");
  EXPECT_EQ(b[1].pts.size(), 2u);
  EXPECT_FALSE(b[1].more);
  EXPECT_EQ(b[1].pts[1].x, 30 * 16);
}

TEST(PathObject, BatchLimitSplitsLinesAndKeepsBezierTriplesWhole) {
  struct Case {
    ULONG limit;
    std::vector<std::string> flags;
    std::vector<size_t> counts;
  } cases[] = {
      // start + 5 lines + 2 Beziers (6 points) in one figure
      {64, {"B", "CE"}, {6, 6}},
      {4, {"B", "", "C", "CE"}, {4, 2, 3, 3}},
      {3, {"B", "", "C", "CE"}, {3, 3, 3, 3}},
      // a figure's first batch always carries a segment after its start
      {1, {"B", "", "", "", "", "C", "CE"}, {2, 1, 1, 1, 1, 3, 3}},
  };
  for (const Case& c : cases) {
    PathBuilder pb;
    pb.SetBatchLimit(c.limit);
    pb.MoveTo(Pt(0, 0));
    for (int i = 1; i <= 5; ++i) pb.LineTo(Pt(i, i));
    pb.BezierTo(Pt(6, 0), Pt(7, 0), Pt(8, 8)).BezierTo(Pt(9, 0), Pt(10, 0), Pt(11, 11));
    PATHOBJ* po = pb.Get();
    EXPECT_EQ(po->cCurves, 7u);
    EXPECT_NE(po->fl & PO_BEZIERS, 0u);
    auto b = Walk(po);
    std::vector<std::string> flags;
    std::vector<size_t> counts;
    size_t total = 0;
    for (auto& x : b) {
      flags.push_back(Flags(x.flags));
      counts.push_back(x.pts.size());
      total += x.pts.size();
    }
    EXPECT_EQ(flags, c.flags) << "limit " << c.limit;
    EXPECT_EQ(counts, c.counts) << "limit " << c.limit;
    EXPECT_EQ(total, 12u);
  }
}

TEST(PathObject, SinglePointFiguresCountNoCurves) {
  PathBuilder pb;
  pb.MoveTo(Pt(1, 1)).MoveTo(Pt(2, 2)).MoveTo(Pt(3, 3)).LineTo(Pt(4, 4));
  EXPECT_EQ(pb.Get()->cCurves, 1u);
  auto b = Walk(pb.Get());
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(Flags(b[0].flags), "BE");
  EXPECT_EQ(b[0].pts.size(), 1u);
}

TEST(PathObject, BoundsCoverControlPointsAndFractions) {
  PathBuilder pb;
  pb.MoveTo(POINTFIX{-8, 5}).BezierTo(Pt(0, 100), POINTFIX{1601, 0}, Pt(50, 50));
  RECTFX r;
  PATHOBJ_vGetBounds(pb.Get(), &r);
  EXPECT_EQ(r.xLeft, -8);
  EXPECT_EQ(r.yTop, 0);
  EXPECT_EQ(r.xRight, 1601);
  EXPECT_EQ(r.yBottom, 1600);
  EXPECT_EQ(pb.Get()->fl & PO_ALL_INTEGERS, 0u);
}

TEST(PathObject, EmptyPathEnumeratesNothing) {
  PathBuilder pb;
  EXPECT_EQ(pb.Get()->cCurves, 0u);
  PATHOBJ_vEnumStart(pb.Get());
  PATHDATA pd;
  EXPECT_FALSE(PATHOBJ_bEnum(pb.Get(), &pd));
  EXPECT_EQ(pd.count, 0u);
  RECTFX r{1, 1, 1, 1};
  PATHOBJ_vGetBounds(pb.Get(), &r);
  EXPECT_EQ(r.xRight, 0);
}

TEST(PathObject, RawBatchesAreHandedOutVerbatim) {
  // A Bezier batch of four points after its start point: malformed on purpose.
  const POINTFIX pts[] = {Pt(0, 0), Pt(1, 1), Pt(2, 2), Pt(3, 3), Pt(4, 4)};
  PathBuilder pb;
  pb.AddBatch(PD_BEGINSUBPATH | PD_BEZIERS | PD_ENDSUBPATH, pts);
  auto b = Walk(pb.Get());
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].pts.size(), 5u);
  EXPECT_EQ(pb.Get()->cCurves, 1u);
}

TEST(PathObject, ForeignPointersAreRefused) {
  PATHOBJ fake{0, 3};
  PATHDATA pd{7, 7, nullptr};
  PATHOBJ_vEnumStart(&fake);
  EXPECT_FALSE(PATHOBJ_bEnum(&fake, &pd));
  EXPECT_EQ(pd.count, 0u);
  EngDeletePath(&fake);  // ignored, not freed
  PathBuilder pb;
  pb.MoveTo(Pt(0, 0)).LineTo(Pt(1, 1));
  EngDeletePath(pb.Get());  // the builder keeps owning its path
  EXPECT_EQ(Walk(pb.Get()).size(), 1u);
}

TEST(ClipPath, OneClosedFigurePerRectangleAndDeleteFreesIt) {
  ddi::Region rg;
  const RECTL rects[] = {{0, 0, 10, 5}, {20, 0, 30, 5}};
  rg.SetRects(rects);
  ULONG before = EngPlatLivePaths();
  PATHOBJ* po = CLIPOBJ_ppoGetPath(rg.Get());
  ASSERT_NE(po, nullptr);
  EXPECT_EQ(EngPlatLivePaths(), before + 1);
  EXPECT_EQ(po->cCurves, 6u);
  auto b = Walk(po);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(Flags(b[1].flags), "BZE");
  std::vector<POINTFIX> want = {Pt(20, 0), Pt(30, 0), Pt(30, 5), Pt(20, 5)};
  ASSERT_EQ(b[1].pts.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(b[1].pts[i].x, want[i].x);
    EXPECT_EQ(b[1].pts[i].y, want[i].y);
  }
  EngDeletePath(po);
  EXPECT_EQ(EngPlatLivePaths(), before);
}

// The engine remembers the path it last found live so a driver's walk takes
// no lock; a path freed right after being walked must still be refused.
TEST(ClipPath, PathFreedRightAfterItsWalkIsRefused) {
  ddi::Region rg;
  const RECTL rect[] = {{0, 0, 10, 5}};
  rg.SetRects(rect);
  PATHOBJ* po = CLIPOBJ_ppoGetPath(rg.Get());
  ASSERT_NE(po, nullptr);
  ASSERT_EQ(Walk(po).size(), 1u);
  const ULONG live = EngPlatLivePaths();
  EngDeletePath(po);
  EXPECT_EQ(EngPlatLivePaths(), live - 1);
  PATHDATA pd{7, 7, nullptr};
  PATHOBJ_vEnumStart(po);
  EXPECT_FALSE(PATHOBJ_bEnum(po, &pd));
  EXPECT_EQ(pd.count, 0u);
  RECTFX r{1, 1, 1, 1};
  PATHOBJ_vGetBounds(po, &r);
  EXPECT_EQ(r.xRight, 0);
  EngDeletePath(po);  // a second delete is refused, not a double free
  EXPECT_EQ(EngPlatLivePaths(), live - 1);
}

// A builder reused call after call: after Reset it enumerates, counts and
// bounds exactly as a new one, whatever the last path left behind.
TEST(PathObject, ResetBuilderBehavesAsNew) {
  PathBuilder pb;
  pb.SetBatchLimit(1);
  pb.MoveTo(Pt(-50, -50)).BezierTo(Pt(90, 0), Pt(0, 90), Pt(5, 5)).LineTo(Pt(7, 7));
  pb.Offset(Fix(3), Fix(3));
  ASSERT_GT(Walk(pb.Get()).size(), 1u);
  pb.Reset();
  pb.MoveTo(Pt(10, 20)).LineTo(Pt(30, 20)).LineTo(Pt(20, 40)).Close();
  PathBuilder fresh;
  fresh.MoveTo(Pt(10, 20)).LineTo(Pt(30, 20)).LineTo(Pt(20, 40)).Close();
  for (PathBuilder* p : {&pb, &fresh}) {
    EXPECT_EQ(p->Get()->cCurves, 2u);
    EXPECT_EQ(p->Get()->fl, static_cast<FLONG>(PO_ALL_INTEGERS));
    auto b = Walk(p->Get());
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(Flags(b[0].flags), "BZE");
    ASSERT_EQ(b[0].pts.size(), 3u);
    EXPECT_EQ(b[0].pts[2].y, Fix(40));
    RECTFX r;
    PATHOBJ_vGetBounds(p->Get(), &r);
    EXPECT_EQ(r.xLeft, Fix(10));
    EXPECT_EQ(r.yTop, Fix(20));
    EXPECT_EQ(r.xRight, Fix(30));
    EXPECT_EQ(r.yBottom, Fix(40));
  }
  // Moving the reused path moves its bounds with it.
  pb.Offset(Fix(-10), Fix(5));
  RECTFX r;
  PATHOBJ_vGetBounds(pb.Get(), &r);
  EXPECT_EQ(r.xLeft, 0);
  EXPECT_EQ(r.yBottom, Fix(45));
}

// A path that grows after a driver looked at it: figures of lines beside a
// figure whose curves come after its lines, bounds and flags asked for
// between the additions, a move in the middle. Each answer covers every
// point added so far, and the kinds of the curved figure stay its own.
TEST(PathObject, MixedFiguresAnswerForEveryPointAddedSoFar) {
  PathBuilder pb;
  const POINTFIX to1[] = {Pt(10, 0), Pt(10, 10)};
  pb.Polyline(Pt(0, 0), to1, true);
  RECTFX r;
  PATHOBJ_vGetBounds(pb.Get(), &r);
  EXPECT_EQ(r.xRight, Fix(10));
  EXPECT_EQ(r.yBottom, Fix(10));
  pb.MoveTo(Pt(20, 20)).LineTo(Pt(30, 20)).BezierTo(Pt(40, 0), Pt(50, 0), Pt(60, -5));
  const POINTFIX to3[] = {Pt(1, 1)};
  pb.Polyline(Pt(-5, 70), to3, false);
  PATHOBJ* po = pb.Get();
  EXPECT_EQ(po->cCurves, 5u);
  EXPECT_EQ(po->fl, static_cast<FLONG>(PO_BEZIERS | PO_ALL_INTEGERS));
  auto b = Walk(po);
  ASSERT_EQ(b.size(), 4u);
  const char* flags[] = {"BZE", "B", "CE", "BE"};
  const size_t counts[] = {3, 2, 3, 2};
  for (size_t i = 0; i < b.size(); ++i) {
    EXPECT_EQ(Flags(b[i].flags), flags[i]) << i;
    EXPECT_EQ(b[i].pts.size(), counts[i]) << i;
  }
  EXPECT_EQ(b[2].pts[2].y, Fix(-5));
  EXPECT_EQ(b[3].pts[0].x, Fix(-5));
  PATHOBJ_vGetBounds(po, &r);
  EXPECT_EQ(r.xLeft, Fix(-5));
  EXPECT_EQ(r.yTop, Fix(-5));
  EXPECT_EQ(r.xRight, Fix(60));
  EXPECT_EQ(r.yBottom, Fix(70));
  // Moved, then one more point (a fraction): bounds and flags take both.
  pb.Offset(Fix(1), 0);
  pb.LineTo(POINTFIX{Fix(100) + 8, Fix(100)});
  po = pb.Get();
  EXPECT_EQ(po->cCurves, 6u);
  EXPECT_EQ(po->fl, static_cast<FLONG>(PO_BEZIERS));
  PATHOBJ_vGetBounds(po, &r);
  EXPECT_EQ(r.xLeft, Fix(-4));
  EXPECT_EQ(r.xRight, Fix(100) + 8);
  EXPECT_EQ(r.yBottom, Fix(100));
  // A figure of lines after the curved one still has only lines.
  pb.MoveTo(Pt(0, 0)).LineTo(Pt(2, 2)).LineTo(Pt(3, 3));
  b = Walk(pb.Get());
  ASSERT_EQ(b.size(), 5u);
  EXPECT_EQ(Flags(b[4].flags), "BE");
  EXPECT_EQ(b[4].pts.size(), 3u);
}

// A path of one figure of lines made in one call after any path at all
// (curves, raw batches, a small batch limit, a move, an enumeration half
// done) answers exactly as a new builder given the same figure: curves,
// flags, batches, bounds and the enumeration count. Then a figure added in
// the usual way after it still splits and bounds as it should.
TEST(PathObject, ResetPolylineAfterAnyPathBehavesAsNew) {
  struct Case {
    const char* name;
    POINTFIX start;
    std::vector<POINTFIX> to;
    bool closed;
  };
  std::vector<POINTFIX> long_line;
  for (int i = 1; i <= 70; ++i) long_line.push_back(Pt(i, i % 7));  // past the default batch of 64
  const Case cases[] = {
      {"triangle", Pt(10, 20), {Pt(30, 20), Pt(20, 40)}, true},
      {"open polyline", Pt(-5, 3), {Pt(60, 30), Pt(90, -5)}, false},
      {"fractional point", Pt(1, 1), {POINTFIX{Fix(2) + 3, Fix(9)}}, false},
      {"start point only", Pt(7, 8), {}, false},
      {"longer than a batch", Pt(0, 0), long_line, true},
  };
  auto mess = [](PathBuilder& pb) {
    pb.SetBatchLimit(1);
    pb.MoveTo(Pt(-50, -50)).BezierTo(Pt(90, 0), Pt(0, 90), Pt(5, 5)).LineTo(Pt(7, 7));
    pb.MoveTo(Pt(100, 100));  // an empty figure
    const POINTFIX raw[] = {Pt(300, 300), Pt(-300, 1)};
    pb.AddBatch(PD_BEGINSUBPATH, raw);
    pb.Offset(Fix(3), Fix(3));
    PATHOBJ_vEnumStart(pb.Get());
    PATHDATA pd;
    PATHOBJ_bEnum(pb.Get(), &pd);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PathBuilder reused, fresh;
    mess(reused);
    // The object as the messy path left it (Beziers, raw batches): a caller
    // that keeps it reads the new figure's counts without asking again.
    const PATHOBJ* kept = reused.Get();
    reused.ResetPolyline(c.start, c.to, c.closed);
    EXPECT_EQ(reused.EnumCalls(), 0u);
    EXPECT_EQ(reused.Figures(), 1u);
    fresh.Polyline(c.start, c.to, c.closed);
    EXPECT_EQ(kept->cCurves, fresh.Get()->cCurves);
    EXPECT_EQ(kept->fl, fresh.Get()->fl);
    for (int round = 0; round < 2; ++round) {
      PATHOBJ* a = reused.Get();
      PATHOBJ* b = fresh.Get();
      EXPECT_EQ(a->cCurves, b->cCurves);
      EXPECT_EQ(a->fl, b->fl);
      const auto wa = Walk(a), wb = Walk(b);
      ASSERT_EQ(wa.size(), wb.size());
      for (size_t i = 0; i < wa.size(); ++i) {
        EXPECT_EQ(Flags(wa[i].flags), Flags(wb[i].flags)) << i;
        EXPECT_EQ(wa[i].more, wb[i].more) << i;
        ASSERT_EQ(wa[i].pts.size(), wb[i].pts.size()) << i;
        for (size_t k = 0; k < wa[i].pts.size(); ++k) {
          EXPECT_EQ(wa[i].pts[k].x, wb[i].pts[k].x) << i << "," << k;
          EXPECT_EQ(wa[i].pts[k].y, wb[i].pts[k].y) << i << "," << k;
        }
      }
      RECTFX ra, rb;
      PATHOBJ_vGetBounds(a, &ra);
      PATHOBJ_vGetBounds(b, &rb);
      EXPECT_EQ(ra.xLeft, rb.xLeft);
      EXPECT_EQ(ra.yTop, rb.yTop);
      EXPECT_EQ(ra.xRight, rb.xRight);
      EXPECT_EQ(ra.yBottom, rb.yBottom);
      EXPECT_EQ(reused.EnumCalls(), fresh.EnumCalls());
      // Then a figure whose lines come one by one, far out and past a
      // batch limit of 2: both split it and take it into their bounds.
      for (PathBuilder* p : {&reused, &fresh}) {
        p->SetBatchLimit(2);
        p->MoveTo(Pt(500, -400)).LineTo(Pt(501, -400)).LineTo(Pt(502, -399));
      }
    }
  }
}
