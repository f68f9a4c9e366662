// Clip regions of the stand-in graphics engine: complexity, bounds, iUniq
// and the rectangle enumeration in batches.
#include <gtest/gtest.h>

#include <vector>

#include "plat/ddi_objects.h"
#include "win/ddi.h"

namespace {
// Walks the region with a buffer of room rectangles; returns the batches.
std::vector<std::vector<RECTL>> Walk(CLIPOBJ* co, ULONG room, ULONG dir, ULONG* count) {
  std::vector<std::vector<RECTL>> out;
  *count = CLIPOBJ_cEnumStart(co, TRUE, CT_RECTANGLES, dir, 0);
  // The enumeration writes a ULONG count followed by the rectangles, so room for the count is
  // added to that of the rectangles.
  std::vector<BYTE> buf(sizeof(ULONG) + room * sizeof(RECTL));
  // The limit keeps a region that reports more rectangles forever from hanging the test.
  for (int guard = 0; guard < 100; ++guard) {
    BOOL more = CLIPOBJ_bEnum(co, static_cast<ULONG>(buf.size()), reinterpret_cast<ULONG*>(buf.data()));
    ULONG c;
    // The buffer is plain bytes, so the values are copied out instead of being read through a cast
    // pointer.
    memcpy(&c, buf.data(), sizeof c);
    std::vector<RECTL> batch(c);
    if (c) memcpy(batch.data(), buf.data() + sizeof(ULONG), c * sizeof(RECTL));
    // The last call returns FALSE together with its rectangles, so the batch is stored before more
    // is tested. An empty region therefore still yields one empty batch.
    out.push_back(batch);
    if (!more) break;
  }
  return out;
}
}  // namespace

TEST(ClipRegion, ComplexityFollowsTheRectangleCount) {
  struct Case {
    std::vector<RECTL> rects;
    BYTE dc;
    RECTL bounds;
  } cases[] = {
      {{}, DC_TRIVIAL, {0, 0, 0, 0}},
      {{{5, 5, 5, 9}}, DC_TRIVIAL, {0, 0, 0, 0}},  // empty rectangles are dropped
      {{{10, 20, 30, 40}}, DC_RECT, {10, 20, 30, 40}},
      {{{30, 40, 10, 20}}, DC_RECT, {10, 20, 30, 40}},  // normalised
      {{{0, 0, 10, 10}, {20, 5, 25, 30}}, DC_COMPLEX, {0, 0, 25, 30}},
  };
  for (const Case& c : cases) {
    ddi::Region rg;
    rg.SetRects(c.rects);
    CLIPOBJ* co = rg.Get();
    EXPECT_EQ(co->iDComplexity, c.dc);
    if (c.dc != DC_TRIVIAL) {
      EXPECT_EQ(co->rclBounds.left, c.bounds.left);
      EXPECT_EQ(co->rclBounds.top, c.bounds.top);
      EXPECT_EQ(co->rclBounds.right, c.bounds.right);
      EXPECT_EQ(co->rclBounds.bottom, c.bounds.bottom);
      // A driver may use a nonzero iUniq to recognise a clip it has cached; 0 offers nothing to
      // remember.
      EXPECT_NE(co->iUniq, 0u);
    } else {
      EXPECT_EQ(co->iUniq, 0u);
    }
  }
}

TEST(ClipRegion, UniqChangesWithContentUnlessFixed) {
  ddi::Region rg;
  const RECTL a[] = {{0, 0, 10, 10}};
  rg.SetRects(a);
  ULONG u1 = rg.Get()->iUniq;
  rg.SetRects(a);
  // Setting the same rectangles again still gives a new value, because the contents are not
  // compared.
  EXPECT_NE(rg.Get()->iUniq, u1);
  rg.SetUniq(0);
  EXPECT_EQ(rg.Get()->iUniq, 0u);
  // The region still holds a single rectangle; the value set here overrides what that would give.
  rg.SetComplexity(2);
  EXPECT_EQ(rg.Get()->iDComplexity, 2);
}

TEST(ClipRegion, EnumeratesInBatchesInTheAskedOrder) {
  ddi::Region rg;
  const RECTL rects[] = {{50, 10, 60, 20}, {0, 10, 10, 20}, {0, 0, 10, 5}, {30, 0, 40, 5}, {20, 30, 25, 35}};
  rg.SetRects(rects);
  ULONG n = 0;
  auto batches = Walk(rg.Get(), 2, CD_RIGHTDOWN, &n);
  EXPECT_EQ(n, 5u);
  // Five rectangles with room for two come as 2, 2 and 1.
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0].size(), 2u);
  EXPECT_EQ(batches[2].size(), 1u);
  std::vector<LONG> lefts;
  for (auto& b : batches)
    for (auto& r : b) lefts.push_back(r.left * 1000 + r.top);
  EXPECT_EQ(lefts, (std::vector<LONG>{0, 30000, 10, 50010, 20030}));

  batches = Walk(rg.Get(), 10, CD_LEFTUP, &n);
  ASSERT_EQ(batches.size(), 1u);
  // Left and up is the reverse order: the lowest rectangle comes first and the one at the origin
  // last.
  EXPECT_EQ(batches[0].front().top, 30);
  EXPECT_EQ(batches[0].back().left, 0);
  EXPECT_EQ(batches[0].back().top, 0);
}

TEST(ClipRegion, BatchLimitAndCountLimit) {
  ddi::Region rg;
  std::vector<RECTL> rects;
  // Each rectangle is one row high with an empty row after it, so no two touch.
  for (LONG i = 0; i < 7; ++i) rects.push_back(RECTL{0, i * 2, 5, i * 2 + 1});
  rg.SetRects(rects);
  rg.SetBatchLimit(1);
  ULONG n = 0;
  // The buffer has room for ten, but the limit of 1 wins and each rectangle takes its own call.
  EXPECT_EQ(Walk(rg.Get(), 10, CD_ANY, &n).size(), 7u);
  // Seven rectangles exceed the caller's limit of 6, which is reported as all ones. A limit of
  // exactly 7 still returns the count.
  EXPECT_EQ(CLIPOBJ_cEnumStart(rg.Get(), TRUE, CT_RECTANGLES, CD_ANY, 6), 0xFFFFFFFFu);
  EXPECT_EQ(CLIPOBJ_cEnumStart(rg.Get(), TRUE, CT_RECTANGLES, CD_ANY, 7), 7u);
}

TEST(ClipRegion, RectRegionEnumeratesItsBoundsAndTrivialNothing) {
  ddi::Region rg;
  const RECTL one[] = {{1, 2, 3, 4}};
  rg.SetRects(one);
  ULONG n = 0;
  auto b = Walk(rg.Get(), 4, CD_ANY, &n);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(b[0][0].right, 3);
  rg.SetTrivial();
  b = Walk(rg.Get(), 4, CD_ANY, &n);
  EXPECT_EQ(n, 0u);
  // Walk returns one batch even for a trivial region, so b[0] exists.
  EXPECT_TRUE(b[0].empty());
}

TEST(ClipRegion, SmallBufferGetsNoRectangleAndIntersectionCanEmpty) {
  ddi::Region rg;
  const RECTL one[] = {{0, 0, 10, 10}};
  rg.SetRects(one);
  CLIPOBJ_cEnumStart(rg.Get(), TRUE, CT_RECTANGLES, CD_ANY, 0);
  ULONG buf[4] = {99, 0, 0, 0};  // 16 bytes: the count fits, a rectangle does not
  // TRUE means the rectangle is still waiting although none was written. A caller must not take a
  // count of 0 for the end.
  EXPECT_TRUE(CLIPOBJ_bEnum(rg.Get(), sizeof buf, buf));
  EXPECT_EQ(buf[0], 0u);
  // The two rectangles do not overlap, so nothing remains to enumerate.
  rg.Intersect(RECTL{20, 20, 30, 30});
  EXPECT_TRUE(rg.IsEmpty());
  EXPECT_EQ(CLIPOBJ_cEnumStart(rg.Get(), TRUE, CT_RECTANGLES, CD_ANY, 0), 0u);
}
