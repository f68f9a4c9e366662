// The stand-in engine's pixel engine: bitmaps of every format and
// orientation, conversion to 24 bits through a colour table, ROP4 with
// masks, brush fills, nearest-neighbour stretching with mirroring, and the
// scanline path fill.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plat/ddi_objects.h"
#include "win/ddi.h"

using ddi::Bitmap;
using ddi::GetPixel;
using ddi::SetPixel;

namespace {
// The picture of a 24-bit bitmap as text: '#' black, '.' white, '?' other.
std::string Picture(SURFOBJ* so) {
  // Rows are written from y = 0 downwards and each ends in a newline, so a picture has (cx + 1) *
  // cy characters. The expected strings below count on that, whatever the orientation in memory.
  std::string s;
  for (LONG y = 0; y < so->sizlBitmap.cy; ++y) {
    for (LONG x = 0; x < so->sizlBitmap.cx; ++x) {
      ULONG v = GetPixel(so, x, y);
      s += v == 0 ? '#' : v == 0xFFFFFF ? '.' : '?';
    }
    s += '\n';
  }
  return s;
}
}  // namespace

TEST(EngBitmap, StrideOrientationAndBadSizes) {
  struct Case {
    ULONG fmt;
    LONG cx;
    LONG stride;
  } cases[] = {{BMF_1BPP, 17, 4}, {BMF_1BPP, 33, 8}, {BMF_4BPP, 9, 8}, {BMF_8BPP, 5, 8},
               {BMF_16BPP, 3, 8}, {BMF_24BPP, 3, 12}, {BMF_24BPP, 5, 16}, {BMF_32BPP, 3, 12}};
  // Rows are padded to whole 32-bit words. 17 pixels of 1 bit fit in 4 bytes, 33 need 8; 3 pixels
  // of 24 bits are 72 bits and take 12 bytes, 5 are 120 bits and take 16.
  for (const Case& c : cases) {
    Bitmap td(c.cx, 3, c.fmt, BMF_TOPDOWN);
    Bitmap bu(c.cx, 3, c.fmt, 0);
    // A bitmap that could not be created has no usable surface, so the test must stop here before
    // so() is read.
    ASSERT_TRUE(td.ok() && bu.ok());
    EXPECT_EQ(td.so()->lDelta, c.stride) << c.fmt << " " << c.cx;
    // The negative step lets the same arithmetic, pvScan0 + y * lDelta, walk down the picture in
    // both orientations.
    EXPECT_EQ(bu.so()->lDelta, -c.stride);
    EXPECT_EQ(td.so()->cjBits, static_cast<ULONG>(3 * c.stride));
    EXPECT_EQ(td.so()->pvScan0, td.so()->pvBits);
    // Bottom-up: the top row is the last in memory.
    EXPECT_EQ(static_cast<BYTE*>(bu.so()->pvScan0), static_cast<BYTE*>(bu.so()->pvBits) + 2 * c.stride);
    EXPECT_EQ(td.so()->iType, STYPE_BITMAP);
  }
  // Refused in turn: an empty width, an unknown format, and a size whose bits cannot be counted in
  // a ULONG. The last needs 100000 * 4 * 100000 = 40,000,000,000 bytes, while cjBits ends near
  // 4.29 billion.
  EXPECT_EQ(EngCreateBitmap(SIZEL{0, 5}, 0, BMF_24BPP, 0, nullptr), nullptr);
  EXPECT_EQ(EngCreateBitmap(SIZEL{5, 5}, 0, 99, 0, nullptr), nullptr);
  EXPECT_EQ(EngCreateBitmap(SIZEL{100000, 100000}, 0, BMF_32BPP, 0, nullptr), nullptr);
}

TEST(EngBitmap, FailSwitchHitsTheNthCallOnly) {
  // Taken as a baseline because the count covers the whole process, not just this test.
  ULONG live = EngPlatLiveSurfaces();
  // The count starts at this call, so a succeeds, b fails and c succeeds again without the switch
  // being cleared.
  EngPlatFailBitmapAt(2);
  HBITMAP a = EngCreateBitmap(SIZEL{4, 4}, 0, BMF_8BPP, 0, nullptr);
  HBITMAP b = EngCreateBitmap(SIZEL{4, 4}, 0, BMF_8BPP, 0, nullptr);
  HBITMAP c = EngCreateBitmap(SIZEL{4, 4}, 0, BMF_8BPP, 0, nullptr);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_NE(c, nullptr);
  EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(a)));
  EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(c)));
  EXPECT_FALSE(EngDeleteSurface(reinterpret_cast<HSURF>(c)));  // already gone
  // Two creations and two successful deletions cancel out. Neither the failed creation nor the
  // repeated deletion may move the count.
  EXPECT_EQ(EngPlatLiveSurfaces(), live);
}

TEST(EngCopyBits, EveryFormatToTwentyFourBitsThroughTheTable) {
  struct Case {
    ULONG fmt;
    ULONG raw;
    bool table;
    ULONG want;
  } cases[] = {
      {BMF_1BPP, 1, true, 0x00FF00},   {BMF_1BPP, 1, false, 0xFFFFFF}, {BMF_4BPP, 3, true, 0x123456},
      {BMF_4BPP, 15, false, 0xFFFFFF}, {BMF_8BPP, 3, true, 0x123456},  {BMF_8BPP, 200, true, 0},  // past the table
      {BMF_16BPP, 0x7C00, false, 0xFF0000}, {BMF_24BPP, 0xABCDEF, true, 0xABCDEF},
      {BMF_32BPP, 0x123456, false, 0x123456},
  };
  // The entries not listed are zero. An index beyond the table, such as 200 in the 8-bit case,
  // also comes out as 0.
  const ULONG table[16] = {0, 0x00FF00, 0, 0x123456};
  // Only the source changes orientation. The result must be the same, since (2, 1) names the same
  // pixel either way.
  for (FLONG orient : {FLONG{BMF_TOPDOWN}, FLONG{0}}) {
    for (const Case& c : cases) {
      Bitmap src(3, 2, c.fmt, orient), dst(3, 2, BMF_24BPP, BMF_TOPDOWN);
      ASSERT_TRUE(src.ok() && dst.ok());
      // The last pixel of the second row is used, so a wrong stride or a flipped row would leave
      // the checked pixel black.
      SetPixel(src.so(), 2, 1, c.raw);
      ddi::Xlate xl;
      // A 1-bit source has only two possible values, so it gets a two-entry table. Without a
      // table, the largest 1-bit and 4-bit values become white and 16-bit pixels are widened from
      // 5 bits per channel, 0x7C00 giving full red. A 24-bit source ignores the table.
      if (c.table) xl.SetTable(std::span<const ULONG>(table, c.fmt == BMF_1BPP ? 2 : 16));
      RECTL r{0, 0, 3, 2};
      POINTL p{0, 0};
      ASSERT_TRUE(EngCopyBits(dst.so(), src.so(), nullptr, xl.Get(), &r, &p));
      EXPECT_EQ(GetPixel(dst.so(), 2, 1), c.want) << "format " << c.fmt << " raw " << c.raw;
      // The row in memory: top-down destination, bytes blue, green, red.
      EXPECT_EQ(dst.Row(1)[6], c.want & 0xFF);
      // Pixel 2 starts at byte 2 * 3 = 6, so its blue is at 6 and its red at 8. For 0x123456 those
      // bytes are 0x56 and 0x12.
      EXPECT_EQ(dst.Row(1)[8], (c.want >> 16) & 0xFF);
    }
  }
}

TEST(EngBitBlt, MaskRopsAndInvert) {
  // 1-bit mask 4 x 1: 1 0 1 1. Source black, destination white.
  Bitmap mask(4, 1, BMF_1BPP), src(4, 1, BMF_24BPP), dst(4, 1, BMF_24BPP);
  // The leftmost pixel is the highest bit, so 0xB0 is 1011 in the four pixels used.
  mask.Row(0)[0] = 0xB0;
  RECTL all{0, 0, 4, 1};
  POINTL o{0, 0};
  struct Case {
    ROP4 rop;
    const char* want;
  } cases[] = {{0xAACC, "#.##\n"}, {0xCCAA, ".#..\n"}, {0xCCCC, "####\n"}};
  // The low byte of the rop applies where the mask is 1 and the high byte where it is 0. CC copies
  // the source and AA keeps the destination, so 0xAACC paints black at the set bits 1011 and gives
  // #.##. 0xCCAA gives the reverse, and 0xCCCC ignores the mask.
  for (const Case& c : cases) {
    // Each case draws over the same destination, so it must be white again or earlier black pixels
    // would show through.
    ASSERT_TRUE(EngEraseSurface(dst.so(), &all, 0xFFFFFFFF));
    ASSERT_TRUE(EngEraseSurface(src.so(), &all, 0));
    ASSERT_TRUE(EngBitBlt(dst.so(), src.so(), mask.so(), nullptr, nullptr, &all, &o, &o, nullptr, nullptr, c.rop));
    EXPECT_EQ(Picture(dst.so()), c.want) << std::hex << c.rop;
  }
  // The mask copied into an erased (all ones) 1-bit bitmap, plain and inverted.
  Bitmap m2(4, 1, BMF_1BPP);
  ASSERT_TRUE(EngEraseSurface(m2.so(), &all, 0xFFFFFFFF));
  // 0x66 is the exclusive or of source and destination: 1111 with 1011 gives 0100, which is 0x40
  // in the high four bits. This is the inverted copy, and it works only because the bitmap was
  // erased to ones first.
  ASSERT_TRUE(EngBitBlt(m2.so(), mask.so(), nullptr, nullptr, nullptr, &all, &o, nullptr, nullptr, nullptr, 0x6666));
  EXPECT_EQ(m2.Row(0)[0] & 0xF0, 0x40);
  // A plain copy does not depend on what the bitmap held, so no erase is needed between the two.
  ASSERT_TRUE(EngBitBlt(m2.so(), mask.so(), nullptr, nullptr, nullptr, &all, &o, nullptr, nullptr, nullptr, 0xCCCC));
  EXPECT_EQ(m2.Row(0)[0] & 0xF0, 0xB0);
  // A masked rop without a mask is refused.
  EXPECT_FALSE(EngBitBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, &all, &o, nullptr, nullptr, nullptr, 0xAACC));
}

TEST(EngBitBlt, BrushFillsUnderAClip) {
  Bitmap dst(6, 3, BMF_24BPP);
  RECTL all{0, 0, 6, 3};
  ASSERT_TRUE(EngEraseSurface(dst.so(), &all, 0xFFFFFF));
  ddi::Brush br;
  br.SetSolid(0);
  ddi::Region rg;
  // The second rectangle reaches past the 6 x 3 bitmap. Only columns 4 and 5 of row 2 remain after
  // cutting, which are the last two black pixels expected.
  const RECTL rects[] = {{0, 0, 2, 1}, {4, 2, 9, 9}};
  rg.SetRects(rects);
  // F0 copies the brush alone, which is why source, mask and source point may all be null.
  ASSERT_TRUE(EngBitBlt(dst.so(), nullptr, nullptr, rg.Get(), nullptr, &all, nullptr, nullptr, br.Get(), nullptr, 0xF0F0));
  EXPECT_EQ(Picture(dst.so()), "##....\n......\n....##\n");
  // A hatch brush fill, rows of the horizontal hatch (row 4 of each 8).
  Bitmap tall(2, 9, BMF_24BPP);
  RECTL t{0, 0, 2, 9};
  // The cell repeats every 8 rows. The bitmap has 9, so its last row is row 0 of the next cell and
  // must be white again.
  ASSERT_TRUE(br.SetHatch(HS_HORIZONTAL, 0x000000, 0xFFFFFF));
  ASSERT_TRUE(EngBitBlt(tall.so(), nullptr, nullptr, nullptr, nullptr, &t, nullptr, nullptr, br.Get(), nullptr, 0xF0F0));
  EXPECT_EQ(Picture(tall.so()), "..\n..\n..\n..\n##\n..\n..\n..\n..\n");
  // DSTINVERT needs neither source nor brush.
  ASSERT_TRUE(EngBitBlt(tall.so(), nullptr, nullptr, nullptr, nullptr, &t, nullptr, nullptr, nullptr, nullptr, 0x5555));
  // The white rows 0 to 3 turn black and the black row 4 turns white. Four rows of three
  // characters and two more make the 14 compared.
  EXPECT_EQ(Picture(tall.so()).substr(0, 14), "##\n##\n##\n##\n..");
}

TEST(EngStretchBlt, NearestNeighbourAndMirroring) {
  Bitmap src(2, 1, BMF_24BPP), dst(4, 2, BMF_24BPP);
  SetPixel(src.so(), 0, 0, 0);
  SetPixel(src.so(), 1, 0, 0xFFFFFF);
  RECTL s{0, 0, 2, 1};
  struct Case {
    RECTL d;
    const char* want;
  } cases[] = {
      {{0, 0, 4, 2}, "##..\n##..\n"},
      {{4, 0, 0, 2}, "..##\n..##\n"},  // swapped edges mirror
      {{0, 0, 2, 1}, "#.??\n????\n"},  // same size; the rest untouched
  };
  // Doubling the width maps target columns 0 to 3 to source columns 0, 0, 1, 1. With left and
  // right swapped the order is 1, 1, 0, 0.
  for (const Case& c : cases) {
    RECTL all{0, 0, 4, 2};
    // This colour is neither black nor white, so pixels the stretch does not reach appear as '?'.
    ASSERT_TRUE(EngEraseSurface(dst.so(), &all, 0x123456));
    RECTL d = c.d;
    ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, COLORONCOLOR));
    EXPECT_EQ(Picture(dst.so()), c.want);
  }
  // Shrinking a 24-bit picture into a 1-bit one thresholds it.
  Bitmap mono(1, 1, BMF_1BPP);
  // The source rectangle picks the white pixel alone, so the single 1-bit target pixel has to
  // become 1.
  RECTL d1{0, 0, 1, 1}, s1{1, 0, 2, 1};
  ASSERT_TRUE(EngStretchBlt(mono.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d1, &s1, nullptr, HALFTONE));
  EXPECT_EQ(GetPixel(mono.so(), 0, 0), 1u);
}

TEST(EngFillPath, ScanlineFillEvenOddAndWindingAndDeviceLog) {
  Bitmap dst(6, 6, BMF_24BPP);
  RECTL all{0, 0, 6, 6};
  ddi::Brush br;
  br.SetSolid(0);
  ddi::PathBuilder pb;  // two nested squares, both clockwise
  pb.MoveTo(ddi::Pt(0, 0)).LineTo(ddi::Pt(6, 0)).LineTo(ddi::Pt(6, 6)).LineTo(ddi::Pt(0, 6)).Close();
  pb.MoveTo(ddi::Pt(2, 2)).LineTo(ddi::Pt(4, 2)).LineTo(ddi::Pt(4, 4)).LineTo(ddi::Pt(2, 4)).Close();
  ASSERT_TRUE(EngEraseSurface(dst.so(), &all, 0xFFFFFF));
  // A point in the inner square lies inside two outlines. Alternate mode fills only odd counts, so
  // 2 leaves a hole.
  ASSERT_TRUE(EngFillPath(dst.so(), pb.Get(), nullptr, br.Get(), nullptr, 0x0D0D, FP_ALTERNATEMODE));
  EXPECT_EQ(Picture(dst.so()), "######\n######\n##..##\n##..##\n######\n######\n");
  ASSERT_TRUE(EngEraseSurface(dst.so(), &all, 0xFFFFFF));
  // Both outlines run the same way, so the winding number in the middle is 2. That is not zero,
  // and the hole is filled.
  ASSERT_TRUE(EngFillPath(dst.so(), pb.Get(), nullptr, br.Get(), nullptr, 0x0D0D, FP_WINDINGMODE));
  EXPECT_EQ(Picture(dst.so()), "######\n######\n######\n######\n######\n######\n");
  // On a device surface the engine only records the call.
  EngPlatClearCallLog();
  HSURF hs = EngCreateDeviceSurface(nullptr, SIZEL{10, 10}, BMF_24BPP);
  SURFOBJ* so = EngLockSurface(hs);
  ASSERT_TRUE(EngFillPath(so, pb.Get(), nullptr, br.Get(), nullptr, 0x0D0D, FP_ALTERNATEMODE));
  // Each figure has three LineTo calls, which gives the 6 curves; the closing edges are not
  // counted. 3341 is 0x0D0D in decimal.
  EXPECT_EQ(std::string(EngPlatCallLog()), "EngFillPath curves=6 figures=2 mix=3341 fl=1\n");
  // The surface is unlocked before its handle is deleted.
  EngUnlockSurface(so);
  EngDeleteSurface(hs);
}

TEST(EngStrokePath, OnePixelLinesClosedBack) {
  Bitmap dst(5, 5, BMF_24BPP);
  RECTL all{0, 0, 5, 5};
  ASSERT_TRUE(EngEraseSurface(dst.so(), &all, 0xFFFFFF));
  ddi::Brush br;
  br.SetSolid(0);
  ddi::PathBuilder pb;
  // Close adds the third side from (4, 4) back to (0, 0), which is the diagonal in the picture.
  pb.MoveTo(ddi::Pt(0, 0)).LineTo(ddi::Pt(4, 0)).LineTo(ddi::Pt(4, 4)).Close();
  ASSERT_TRUE(EngStrokePath(dst.so(), pb.Get(), nullptr, nullptr, br.Get(), nullptr, nullptr, 0x0D0D));
  EXPECT_EQ(Picture(dst.so()), "#####\n.#..#\n..#.#\n...##\n....#\n");
}

TEST(EngBitBlt, SourceOutsideItsBitmapLeavesTheTargetAlone) {
  Bitmap src(2, 2, BMF_24BPP), dst(4, 1, BMF_24BPP);
  RECTL all{0, 0, 4, 1};
  RECTL s2{0, 0, 2, 2};
  // A black source on a white target makes every copied pixel visible as '#'.
  ASSERT_TRUE(EngEraseSurface(src.so(), &s2, 0));
  ASSERT_TRUE(EngEraseSurface(dst.so(), &all, 0xFFFFFF));
  POINTL from{1, 1};  // one column of source is left, three are outside
  ASSERT_TRUE(EngCopyBits(dst.so(), src.so(), nullptr, nullptr, &all, &from));
  EXPECT_EQ(Picture(dst.so()), "#...\n");
}

TEST(EngStrokePath, FarOffLinesAreCutToTheBitmap) {
  Bitmap dst(4, 4, BMF_24BPP);
  RECTL all{0, 0, 4, 4};
  ASSERT_TRUE(EngEraseSurface(dst.so(), &all, 0xFFFFFF));
  ddi::Brush br;
  br.SetSolid(0);
  ddi::PathBuilder pb;  // a horizontal line from far left to far right through row 1
  // Path coordinates have 4 fraction bits, so 16 is row 1 and the ends lie 125 million pixels
  // away. The distance between them, 4,000,000,000, does not fit in a signed 32-bit number.
  pb.MoveTo(POINTFIX{-2000000000, 16}).LineTo(POINTFIX{2000000000, 16});
  ASSERT_TRUE(EngStrokePath(dst.so(), pb.Get(), nullptr, nullptr, br.Get(), nullptr, nullptr, 0x0D0D));
  EXPECT_EQ(Picture(dst.so()), "....\n####\n....\n....\n");
  // Far-off source origins neither overflow nor draw.
  Bitmap src(2, 2, BMF_24BPP);
  // No target pixel maps into the 2 x 2 source, so the line drawn above must survive the copy
  // unchanged.
  POINTL far{0x7FFFFFF0, 0x7FFFFFF0};
  RECTL r{0, 0, 4, 4};
  ASSERT_TRUE(EngCopyBits(dst.so(), src.so(), nullptr, nullptr, &r, &far));
  EXPECT_EQ(Picture(dst.so()), "....\n####\n....\n....\n");
}
