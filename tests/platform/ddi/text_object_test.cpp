// Text objects of the stand-in graphics engine: the synthetic font's
// metrics, glyph bitmaps and outlines, real font files through FreeType,
// and the glyph runs a driver walks.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "plat/ddi_objects.h"
#include "win/ddi.h"

namespace {
// The names in IFIMETRICS are byte offsets from the start of the structure, so the base is cast to
// BYTE* before adding. The string is read up to its terminating NUL.
std::u16string Name(IFIMETRICS* ifi, PTRDIFF off) {
  return std::u16string(reinterpret_cast<const char16_t*>(reinterpret_cast<BYTE*>(ifi) + off));
}
}  // namespace

// The metrics are asked for again after each change, so every check reads the current face and no
// pointer outlives a Set.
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
  // The scale is pixel size over units per em: 20 / 1000 = 0.02.
  EXPECT_FLOAT_EQ(m.eM11, 0.02f);
  // A zeroed FONTOBJ that no ddi::Font made must give a null result, not metrics.
  FONTOBJ foreign{};
  EXPECT_EQ(FONTOBJ_pifi(&foreign), nullptr);
}

// At 10 pixels per 1000 units the 800-unit ascender puts the top row 8 pixels above the baseline,
// hence origin y -8. Six columns fit in one byte, so aj[n] is row n with its leftmost pixel in the
// high bit.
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
  // 0xC4 is 11000100: the two sides at x 0 and x 5, plus the handle's pixel at x 1. Without that
  // pixel the row would be 0x84, like row 1.
  EXPECT_EQ(aj[5], 0xC4);  // middle row: bit 0 of 65 at x 1
  EXPECT_EQ(aj[9], 0xFC);  // bottom row
  ASSERT_EQ(FONTOBJ_cGetGlyphs(f.Get(), FO_PATHOBJ, 1, &hg, &pv), 1u);
  PATHOBJ* po = static_cast<GLYPHDEF*>(pv)->ppo;
  RECTFX r;
  PATHOBJ_vGetBounds(po, &r);
  // Path bounds are in sixteenths of a pixel with y growing downward, so 8 pixels above the
  // baseline is -128.
  EXPECT_EQ(r.yTop, -8 * 16);
  EXPECT_EQ(r.xRight, 6 * 16);
  EXPECT_EQ(po->cCurves, 3u);
  // hg is a single handle, so a count of 2 has to be refused before a second one is read.
  EXPECT_EQ(FONTOBJ_cGetGlyphs(f.Get(), FO_GLYPHBITS, 2, &hg, &pv), 0u);  // one glyph per call
  f.SetDevice(1);
  EXPECT_EQ(FONTOBJ_cGetGlyphs(f.Get(), FO_GLYPHBITS, 1, &hg, &pv), 0u);  // the printer draws device fonts
  EXPECT_EQ(f.Get()->iFace, 1u);
  EXPECT_NE(f.Get()->flFontType & FO_TYPE_DEVICE, 0u);
}

// Horizontal runs step x by each advance and vertical runs step y downward. A reversed run moves
// left by the advance before placing the glyph, so from x 0 the positions are 0 - 10 = -10, then
// -14, then -19. Batch size only changes how the glyphs are grouped: three glyphs with a limit of
// 2 arrive as 2 and 1.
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
      // The last batch comes with a FALSE result, so its glyphs are recorded before the result is
      // tested. A loop that tested first would lose them.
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
  // The background spans both advances: 5 + 10 + 4 = 19. Vertically it runs from 8 pixels above
  // the baseline at 50 to 2 below it.
  EXPECT_EQ(run.Get()->rclBkGround.right, 19);
  EXPECT_EQ(run.Get()->rclBkGround.top, 42);
  EXPECT_EQ(run.Get()->rclBkGround.bottom, 52);
  // The two glyphs advance by different amounts, so no single increment can describe the run.
  EXPECT_EQ(run.Get()->ulCharInc, 0u);
}

TEST(EngTextOut, PaintsGlyphBitsInTheForegroundUnderTheClip) {
  ddi::Font f;
  f.Set(u"T", 10, true);  // 6 x 10 cells
  ddi::TextRun run;
  // The baseline at y 8 puts the 10-row cells exactly on rows 0 to 9. A batch of 1 makes the
  // engine enumerate twice to reach both glyphs.
  run.Set(f, u"AA", POINTL{0, 8}, 0, false, 1);
  ddi::Bitmap bm(12, 10, BMF_24BPP);
  RECTL all{0, 0, 12, 10};
  // Ink is counted as pixels equal to 0, so the surface must be white before the text is drawn.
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
  // The frame of a 6 x 10 cell has 2 * 6 + 2 * 8 = 28 pixels, and the handle adds one inside it.
  EXPECT_EQ(ink, 29u);  // one glyph: the second is clipped away
}

// Real font files: FreeType's metrics, bitmaps and outlines behind the
// engine's objects.
constexpr const char* kSansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kMonoFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr const char* kGothicFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// A failed load returns false and leaves the font able to take a good file afterwards. Renaming
// the family must change neither the face name nor a setting the test made in the metrics.
TEST(FontFile, MetricsNamesAndOverrides) {
  ddi::Font f;
  EXPECT_FALSE(f.SetFile("/no/such/font.ttf", 20));
  ASSERT_TRUE(f.SetFile(kSansFile, 40));
  IFIMETRICS* ifi = FONTOBJ_pifi(f.Get());
  ASSERT_NE(ifi, nullptr);
  EXPECT_EQ(ifi->fwdUnitsPerEm, 2048);
  EXPECT_GT(ifi->fwdWinAscender, 1500);
  EXPECT_EQ(Name(ifi, ifi->dpwszFamilyName), u"DejaVu Sans");
  EXPECT_EQ(ifi->jWinPitchAndFamily & 3, 2);
  const ULONG uniq = f.Get()->iUniq;
  f.Metrics().fsType = FM_READONLY_EMBED;
  f.SetNames(u"EUDC", u"");
  ifi = FONTOBJ_pifi(f.Get());
  EXPECT_EQ(Name(ifi, ifi->dpwszFamilyName), u"EUDC");
  EXPECT_EQ(Name(ifi, ifi->dpwszFaceName), u"DejaVu Sans");
  EXPECT_EQ(ifi->fsType, FM_READONLY_EMBED);  // kept across the rename
  // Same file and same size on purpose: the id belongs to the font object, not to what it loaded.
  ddi::Font other;
  ASSERT_TRUE(other.SetFile(kSansFile, 40));
  EXPECT_NE(other.Get()->iUniq, uniq);  // ids are unique in the process
  ddi::Font mono;
  ASSERT_TRUE(mono.SetFile(kMonoFile, 30));
  EXPECT_TRUE(mono.FixedPitch());
  EXPECT_EQ(mono.Advance('i'), mono.Advance('W'));
  XFORML m;
  XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(mono.Get()), &m);
  EXPECT_FLOAT_EQ(m.eM11, 30.0f / 2048);
}

TEST(FontFile, GlyphBitmapsAndOutlinesComeFromTheFile) {
  ddi::Font f;
  ASSERT_TRUE(f.SetFile(kSansFile, 48));
  HGLYPH hg = 'I';
  void* pv = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(f.Get(), FO_GLYPHBITS, 1, &hg, &pv), 1u);
  const GLYPHBITS* gb = static_cast<GLYPHDEF*>(pv)->pgb;
  // A capital I: a solid bar standing on the baseline.
  EXPECT_LT(gb->sizlBitmap.cx, 12);
  EXPECT_GT(gb->sizlBitmap.cy, 30);
  // The origin is the bitmap's top edge relative to the baseline, so equality here means the last
  // row ends on the baseline.
  EXPECT_EQ(gb->ptlOrigin.y, -gb->sizlBitmap.cy);
  EXPECT_EQ(gb->aj[0] & 0x80, 0x80);
  // gb from the call before is read again below, so asking for an outline must leave the glyph's
  // bitmap intact.
  ASSERT_EQ(FONTOBJ_cGetGlyphs(f.Get(), FO_PATHOBJ, 1, &hg, &pv), 1u);
  PATHOBJ* ppo = static_cast<GLYPHDEF*>(pv)->ppo;
  EXPECT_EQ(ppo->cCurves, 4u);  // a rectangle
  RECTFX b;
  PATHOBJ_vGetBounds(ppo, &b);
  // The tolerance of 16 is one pixel in path units. The next check divides by 16 to compare the
  // outline's height with the bitmap's rows.
  EXPECT_NEAR(b.yBottom, 0, 16);
  EXPECT_NEAR(-b.yTop / 16, gb->sizlBitmap.cy, 2);
  hg = 'o';
  ASSERT_EQ(FONTOBJ_cGetGlyphs(f.Get(), FO_PATHOBJ, 1, &hg, &pv), 1u);
  EXPECT_GT(static_cast<GLYPHDEF*>(pv)->ppo->cCurves, 8u);  // curves of two figures

  ddi::Font jp;
  ASSERT_TRUE(jp.SetFile(kGothicFile, 48));
  hg = 0x65E5;  // 日
  ASSERT_EQ(FONTOBJ_cGetGlyphs(jp.Get(), FO_GLYPHBITS, 1, &hg, &pv), 1u);
  EXPECT_GT(static_cast<GLYPHDEF*>(pv)->pgb->sizlBitmap.cy, 30);
}

// With the font turned by 90 degrees the run is neither horizontal nor vertical in the flags, and
// the pen moves along the turned baseline: x stays at 500 while y drops by the advance.
TEST(FontFile, TurnedRunFollowsItsBaseline) {
  ddi::Font f;
  ASSERT_TRUE(f.SetFile(kSansFile, 40, 90));
  EXPECT_EQ(f.Angle(), 90);
  ddi::TextRun run;
  run.Set(f, u"AB", POINTL{500, 500}, 0, true);
  STROBJ* so = run.Get();
  EXPECT_EQ(so->flAccel & (SO_HORIZONTAL | SO_VERTICAL), 0u);
  EXPECT_EQ(so->pgp[1].ptl.x, 500);
  EXPECT_EQ(so->pgp[1].ptl.y, 500 - f.Advance('A'));  // up the page
  XFORML m;
  XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(f.Get()), &m);
  // The whole scale of 40 / 2048 moves from eM11 to eM12. Both are compared with a tolerance
  // because sine and cosine of the angle need not come out exact.
  EXPECT_NEAR(m.eM12, -40.0f / 2048, 1e-6);
  EXPECT_NEAR(m.eM11, 0, 1e-6);
  HGLYPH hg = 'I';
  void* pv = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(f.Get(), FO_GLYPHBITS, 1, &hg, &pv), 1u);
  const GLYPHBITS* gb = static_cast<GLYPHDEF*>(pv)->pgb;
  EXPECT_GT(gb->sizlBitmap.cx, gb->sizlBitmap.cy);  // the bar lies down
}
