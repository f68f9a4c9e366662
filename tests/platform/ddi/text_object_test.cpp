// Text objects of the stand-in graphics engine: the synthetic font's
// metrics, glyph bitmaps and outlines, and the glyph runs a driver walks.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "plat/ddi_objects.h"
#include "win/ddi.h"

namespace {
std::u16string Name(IFIMETRICS* ifi, PTRDIFF off) {
  return std::u16string(reinterpret_cast<const char16_t*>(reinterpret_cast<BYTE*>(ifi) + off));
}
}  // namespace

TEST(FontObject, MetricsAndNames) {
  ddi::Font f;
  f.Set(u"TestSans", 50, false);
  IFIMETRICS* ifi = FONTOBJ_pifi(f.Get());
  ASSERT_NE(ifi, nullptr);
  EXPECT_EQ(ifi->fwdUnitsPerEm, 1000);
  EXPECT_EQ(ifi->fwdWinAscender, 800);
  EXPECT_EQ(ifi->jWinPitchAndFamily & 3, 2);  // variable pitch
  EXPECT_EQ(Name(ifi, ifi->dpwszFaceName), u"TestSans");
  EXPECT_EQ(Name(ifi, ifi->dpwszUniqueName), u"TestSans Regular");
  EXPECT_GT(ifi->cjThis, sizeof(IFIMETRICS));
  f.Metrics().fsType = 2;  // a test's own setting survives a resize
  f.Set(u"Mono", 20, true);
  ifi = FONTOBJ_pifi(f.Get());
  EXPECT_EQ(ifi->fsType, 2);
  EXPECT_EQ(ifi->jWinPitchAndFamily & 3, 1);
  EXPECT_EQ(Name(ifi, ifi->dpwszFamilyName), u"Mono");
  XFORML m;
  EXPECT_EQ(XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(f.Get()), &m), static_cast<ULONG>(GX_SCALE));
  EXPECT_FLOAT_EQ(m.eM11, 0.02f);
  FONTOBJ foreign{};
  EXPECT_EQ(FONTOBJ_pifi(&foreign), nullptr);
}

TEST(FontObject, GlyphBitmapIsAFrameWithTheHandleBits) {
  ddi::Font f;
  f.Set(u"T", 10, false);
  HGLYPH hg = 'A';  // 65 = 0b1000001; advance 600 units = 6 pixels
  void* pv = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(f.Get(), FO_GLYPHBITS, 1, &hg, &pv), 1u);
  const GLYPHBITS* gb = static_cast<GLYPHDEF*>(pv)->pgb;
  EXPECT_EQ(gb->ptlOrigin.x, 0);
  EXPECT_EQ(gb->ptlOrigin.y, -8);
  EXPECT_EQ(gb->sizlBitmap.cx, 6);
  EXPECT_EQ(gb->sizlBitmap.cy, 10);
  const BYTE* aj = reinterpret_cast<const BYTE*>(gb) + offsetof(GLYPHBITS, aj);
  EXPECT_EQ(aj[0], 0xFC);  // top row
  EXPECT_EQ(aj[1], 0x84);  // sides
  EXPECT_EQ(aj[5], 0xC4);  // middle row: bit 0 of 65 at x 1
  EXPECT_EQ(aj[9], 0xFC);  // bottom row
  ASSERT_EQ(FONTOBJ_cGetGlyphs(f.Get(), FO_PATHOBJ, 1, &hg, &pv), 1u);
  PATHOBJ* po = static_cast<GLYPHDEF*>(pv)->ppo;
  RECTFX r;
  PATHOBJ_vGetBounds(po, &r);
  EXPECT_EQ(r.yTop, -8 * 16);
  EXPECT_EQ(r.xRight, 6 * 16);
  EXPECT_EQ(po->cCurves, 3u);
  EXPECT_EQ(FONTOBJ_cGetGlyphs(f.Get(), FO_GLYPHBITS, 2, &hg, &pv), 0u);  // one glyph per call
  f.SetDevice(1);
  EXPECT_EQ(FONTOBJ_cGetGlyphs(f.Get(), FO_GLYPHBITS, 1, &hg, &pv), 0u);  // the printer draws device fonts
  EXPECT_EQ(f.Get()->iFace, 1u);
  EXPECT_NE(f.Get()->flFontType & FO_TYPE_DEVICE, 0u);
}

TEST(TextRun, LayoutAndEnumeration) {
  ddi::Font f;
  f.Set(u"T", 10, false);
  struct Case {
    FLONG accel;
    bool pgp;
    ULONG batch;
    std::vector<LONG> xs, ys;
    std::vector<ULONG> batches;
  } cases[] = {
      // 'a' 97 -> 10 px, 'b' 98 -> 4 px, 'c' 99 -> 5 px
      {0, true, 16, {0, 10, 14}, {50, 50, 50}, {3}},
      {0, false, 2, {0, 10, 14}, {50, 50, 50}, {2, 1}},
      {SO_VERTICAL, false, 1, {0, 0, 0}, {50, 60, 64}, {1, 1, 1}},
      {SO_REVERSED, true, 16, {-10, -14, -19}, {50, 50, 50}, {3}},
  };
  for (const Case& c : cases) {
    ddi::TextRun run;
    run.Set(f, u"abc", POINTL{0, 50}, c.accel, c.pgp, c.batch);
    STROBJ* so = run.Get();
    EXPECT_EQ(so->cGlyphs, 3u);
    EXPECT_EQ(so->pgp != nullptr, c.pgp);
    EXPECT_EQ(std::u16string(so->pwszOrg), u"abc");
    EXPECT_EQ((so->flAccel & SO_HORIZONTAL) != 0, (c.accel & SO_VERTICAL) == 0);
    std::vector<LONG> xs, ys;
    std::vector<ULONG> batches;
    STROBJ_vEnumStart(so);
    BOOL more;
    do {
      ULONG n;
      GLYPHPOS* gp;
      more = STROBJ_bEnum(so, &n, &gp);
      batches.push_back(n);
      for (ULONG i = 0; i < n; ++i) {
        xs.push_back(gp[i].ptl.x);
        ys.push_back(gp[i].ptl.y);
      }
    } while (more);
    EXPECT_EQ(xs, c.xs) << c.accel;
    EXPECT_EQ(ys, c.ys) << c.accel;
    EXPECT_EQ(batches, c.batches) << c.accel;
  }
  ddi::TextRun run;
  run.Set(f, u"ab", POINTL{5, 50}, 0, true);
  EXPECT_EQ(run.Get()->rclBkGround.left, 5);
  EXPECT_EQ(run.Get()->rclBkGround.right, 19);
  EXPECT_EQ(run.Get()->rclBkGround.top, 42);
  EXPECT_EQ(run.Get()->rclBkGround.bottom, 52);
  EXPECT_EQ(run.Get()->ulCharInc, 0u);
}

TEST(EngTextOut, PaintsGlyphBitsInTheForegroundUnderTheClip) {
  ddi::Font f;
  f.Set(u"T", 10, true);  // 6 x 10 cells
  ddi::TextRun run;
  run.Set(f, u"AA", POINTL{0, 8}, 0, false, 1);
  ddi::Bitmap bm(12, 10, BMF_24BPP);
  RECTL all{0, 0, 12, 10};
  ASSERT_TRUE(EngEraseSurface(bm.so(), &all, 0xFFFFFF));
  ddi::Brush fore;
  fore.SetSolid(0);
  ddi::Region clip;
  const RECTL left[] = {{0, 0, 6, 10}};
  clip.SetRects(left);
  ASSERT_TRUE(EngTextOut(bm.so(), run.Get(), f.Get(), clip.Get(), nullptr, nullptr, fore.Get(), nullptr, nullptr, 0x0D0D));
  ULONG ink = 0;
  for (LONG y = 0; y < 10; ++y)
    for (LONG x = 0; x < 12; ++x) ink += ddi::GetPixel(bm.so(), x, y) == 0;
  EXPECT_EQ(ink, 29u);  // one glyph: the second is clipped away
}
