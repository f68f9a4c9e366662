// The resident printer fonts: the table DrvEnablePDEV loads from the
// library's generated resources (registered for the test module as the
// loader finds them beside the library), and GDI's font queries over it.
#include <cstring>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "render/draw/device_fonts.h"
#include "render/stream/le_bytes.h"
#include "settings/item_ids.h"

namespace {

class DeviceFontTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    EngPlatClearResources();
    ASSERT_TRUE(EngPlatAddResourceFile(reinterpret_cast<HANDLE>(&module_), ZEMA_GR_RESOURCES));
  }
  void TearDown() override {
    DeviceTest::TearDown();
    EngPlatClearResources();
  }

  std::u16string Name(const IFIMETRICS* ifi, PTRDIFF at) {
    return reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + at);
  }
};

// The face names of the table in their code order.
const std::u16string kFaces[] = {u"\u660e\u671d", u"@\u660e\u671d", u"\uff7a\uff9e\uff7c\uff6f\uff78",
                                 u"@\uff7a\uff9e\uff7c\uff6f\uff78"};

TEST_F(DeviceFontTest, FourFacesAnswerAndTheFifthFails) {
  ASSERT_TRUE(Enable());
  EXPECT_EQ(devinfo_.cFonts, 4u);
  for (ULONG face = 1; face <= 4; ++face) {
    ULONG_PTR id = 99;
    IFIMETRICS* ifi = DrvQueryFont(dhpdev(), 0, face, &id);
    ASSERT_NE(ifi, nullptr) << face;
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(Name(ifi, ifi->dpwszFamilyName), kFaces[face - 1]);
    EXPECT_EQ(Name(ifi, ifi->dpwszFaceName), kFaces[face - 1]);
    EXPECT_EQ(Name(ifi, ifi->dpwszStyleName), u"Medium");
    EXPECT_EQ(ifi->jWinCharSet, 128);
    EXPECT_EQ(ifi->jWinPitchAndFamily, face <= 2 ? 0x11 : 0x21);
    EXPECT_EQ(ifi->fwdUnitsPerEm, 1000);
    EXPECT_EQ(ifi->wcDefaultChar, 0x30FB);
    EXPECT_EQ(ifi->flInfo, 0x18482038u);
  }
  for (ULONG face : {0u, 5u}) {
    SetLastError(0);
    EXPECT_EQ(DrvQueryFont(dhpdev(), 0, face, nullptr), nullptr) << face;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  SetLastError(0);
  EXPECT_EQ(DrvQueryFont(nullptr, 0, 1, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(DrvGetGlyphMode(dhpdev(), nullptr), static_cast<ULONG>(FO_GLYPHBITS));
}

TEST_F(DeviceFontTest, HorizontalAndVerticalFacesShareOneShiftJisSet) {
  ASSERT_TRUE(Enable());
  auto* set1 = static_cast<FD_GLYPHSET*>(DrvQueryFontTree(dhpdev(), 0, 1, QFT_GLYPHSET, nullptr));
  ASSERT_NE(set1, nullptr);
  for (ULONG face : {2u, 3u, 4u})
    EXPECT_EQ(DrvQueryFontTree(dhpdev(), 0, face, QFT_GLYPHSET, nullptr), set1) << face;
  const WCRUN& first = set1->awcrun[0];
  EXPECT_EQ(first.wcLow, 0x20);
  ASSERT_EQ(first.cGlyphs, 0x5F);
  for (USHORT i = 0; i < first.cGlyphs; ++i) EXPECT_EQ(first.phg[i], 0x20u + i);
  // Every run lies inside the set, in code order, and the glyph count is
  // the sum of the runs; U+3042 is the printer's 0x82A0.
  ULONG total = 0;
  HGLYPH hiragana = 0;
  const BYTE* end = reinterpret_cast<const BYTE*>(set1) + set1->cjThis;
  for (ULONG r = 0; r < set1->cRuns; ++r) {
    const WCRUN& run = set1->awcrun[r];
    if (r) {
      EXPECT_GT(run.wcLow, set1->awcrun[r - 1].wcLow + set1->awcrun[r - 1].cGlyphs - 1);
    }
    ASSERT_LE(reinterpret_cast<const BYTE*>(run.phg + run.cGlyphs), end);
    if (run.wcLow <= 0x3042 && 0x3042 < run.wcLow + run.cGlyphs) hiragana = run.phg[0x3042 - run.wcLow];
    total += run.cGlyphs;
  }
  EXPECT_EQ(total, set1->cGlyphsSupported);
  EXPECT_EQ(hiragana, 0x82A0u);
  // The kerning list is one empty pair; other modes fail.
  auto* kern = static_cast<FD_KERNINGPAIR*>(DrvQueryFontTree(dhpdev(), 0, 1, QFT_KERNPAIRS, nullptr));
  ASSERT_NE(kern, nullptr);
  EXPECT_EQ(kern->wcFirst, 0);
  SetLastError(0);
  EXPECT_EQ(DrvQueryFontTree(dhpdev(), 0, 1, QFT_LIGATURES, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(DrvQueryFontTree(dhpdev(), 0, 5, QFT_GLYPHSET, nullptr), nullptr);
  // The set shared by four faces is freed once when the device goes (ASan
  // reports a second free).
  Disable();
}

// The glyph sets the library ships, as its table gives them: bytes,
// glyphs and runs of each, runs in rising code order that never touch or
// overlap (two touching runs would be one), every glyph a printer code.
// Set 2 reaches GDI for every face; set 3 for a face of symbol set
// "IBML;IBM850" (none of the library's faces has it, so the test gives face
// 1 that symbol set).
TEST_F(DeviceFontTest, GlyphSetsHoldTheTablesGlyphsAndRuns) {
  struct Case {
    ULONG id;
    ULONG bytes, glyphs, runs;
  };
  const Case cases[] = {{1, 3672, 630, 142}, {2, 63928, 7484, 4247}, {3, 3436, 605, 125}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ULONG size = 0;
    auto* raw = static_cast<const BYTE*>(EngFindResource(reinterpret_cast<HANDLE>(&module_), c.id, RT_GLYPHSET, &size));
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(size, c.bytes);
    EXPECT_EQ(LeGet32(raw), c.bytes) << "cjThis";
    EXPECT_EQ(LeGet32(raw + 8), c.glyphs) << "cGlyphsSupported";
    ASSERT_EQ(LeGet32(raw + 12), c.runs) << "cRuns";
    ULONG glyphs = 0;
    ULONG end = 0;  // one past the last code of the run before
    for (ULONG r = 0; r < c.runs; ++r) {
      const ULONG low = LeGet16(raw + 16 + 8 * r);
      const ULONG count = LeGet16(raw + 18 + 8 * r);
      ASSERT_GT(count, 0u) << "run " << r;
      if (r) {
        ASSERT_GT(low, end) << "run " << r;
      }
      end = low + count;
      glyphs += count;
    }
    EXPECT_EQ(glyphs, c.glyphs);
    const BYTE* handles = raw + 16 + 8 * c.runs;
    for (ULONG g = 0; g < c.glyphs; ++g) {
      const ULONG hg = LeGet32(handles + 4 * g);
      ASSERT_TRUE(hg >= 0x20 && hg <= 0xFFFF) << "glyph " << g << " " << hg;
    }
  }
  ASSERT_TRUE(Enable());
  auto* shared = static_cast<FD_GLYPHSET*>(DrvQueryFontTree(dhpdev(), 0, 1, QFT_GLYPHSET, nullptr));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->cGlyphsSupported, 7484u);
  EXPECT_EQ(shared->cRuns, 4247u);
  Disable();
  // Face 1 with the symbol set of glyph set 3.
  ULONG size = 0;
  auto* r = static_cast<const BYTE*>(EngFindResource(reinterpret_cast<HANDLE>(&module_), 1, RT_DEVICEFONT, &size));
  ASSERT_NE(r, nullptr);
  std::vector<BYTE> face(r, r + size);
  char* symbolSet = reinterpret_cast<char*>(face.data() + LeGet32(face.data() + kFontResSymbolSet));
  ASSERT_STREQ(symbolSet, "ROMA;J83;KATA");
  strcpy(symbolSet, "IBML;IBM850");
  ASSERT_TRUE(EngPlatAddResource(reinterpret_cast<HANDLE>(&module_), RT_DEVICEFONT, 1, face.data(), size));
  ASSERT_TRUE(Enable());
  auto* ibm = static_cast<FD_GLYPHSET*>(DrvQueryFontTree(dhpdev(), 0, 1, QFT_GLYPHSET, nullptr));
  ASSERT_NE(ibm, nullptr);
  EXPECT_EQ(ibm->cGlyphsSupported, 605u);
  EXPECT_EQ(ibm->cRuns, 125u);
  EXPECT_EQ(ibm->awcrun[0].wcLow, 0x20);
  EXPECT_EQ(ibm->awcrun[0].phg[0x41 - 0x20], 0x41u);
}

TEST_F(DeviceFontTest, AdvanceWidthsAtOneHundredPixelsPerEm) {
  ASSERT_TRUE(Enable());
  ddi::Font font;
  font.Set(u"font", 100, true);  // 100 px per 1,000 units: (4096, 0) is 6554 in 28.4
  font.SetDevice(1);
  struct Case {
    HGLYPH hg;
    USHORT width;
  } cases[] = {{0x41, 800}, {0x8140, 1600}, {0x8640, 800}, {0x8520, 800}, {0x82A0, 1600}, {0xDF, 800}};
  for (const Case& c : cases) {
    HGLYPH hg = c.hg;
    USHORT w = 0;
    ASSERT_TRUE(DrvQueryAdvanceWidths(dhpdev(), font.Get(), QAW_GETWIDTHS, &hg, &w, 1));
    EXPECT_EQ(w, c.width) << std::hex << c.hg;
  }
  HGLYPH hg = 0x41;
  USHORT w = 0;
  EXPECT_TRUE(DrvQueryAdvanceWidths(dhpdev(), font.Get(), QAW_GETEASYWIDTHS, &hg, &w, 0));
  SetLastError(0);
  EXPECT_FALSE(DrvQueryAdvanceWidths(dhpdev(), font.Get(), 7, &hg, &w, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  font.SetDevice(5);
  EXPECT_FALSE(DrvQueryAdvanceWidths(dhpdev(), font.Get(), QAW_GETWIDTHS, &hg, &w, 1));
  EXPECT_FALSE(DrvQueryAdvanceWidths(nullptr, font.Get(), QAW_GETWIDTHS, &hg, &w, 1));
}

TEST_F(DeviceFontTest, FontDataOfAGlyphAndTheMaximumExtents) {
  ASSERT_TRUE(Enable());
  ddi::Font font;
  font.Set(u"font", 100, true);
  font.SetDevice(3);
  EXPECT_EQ(DrvQueryFontData(dhpdev(), font.Get(), QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), 124);

  GLYPHDATA gd;
  memset(&gd, 0xEE, sizeof gd);
  EXPECT_EQ(DrvQueryFontData(dhpdev(), font.Get(), QFD_GLYPHANDBITMAP, 0x8140, &gd, nullptr, 0), 0);
  EXPECT_EQ(gd.hg, 0x8140u);
  EXPECT_EQ(gd.fxD, 1600);  // 100 pixels
  EXPECT_EQ(gd.fxAB, 1600);
  EXPECT_EQ(gd.fxA, 0);
  EXPECT_EQ(gd.fxInkTop, 1440);      // ascent 900 units: 90 pixels
  EXPECT_EQ(gd.fxInkBottom, -160);   // descent 100 units below the baseline
  EXPECT_EQ(gd.ptqD.x.u.HighPart, 1600);
  EXPECT_EQ(gd.ptqD.x.u.LowPart, 0u);
  EXPECT_EQ(gd.ptqD.y.u.HighPart, 0);

  FD_DEVICEMETRICS dm;
  memset(&dm, 0xEE, sizeof dm);
  EXPECT_EQ(DrvQueryFontData(dhpdev(), font.Get(), QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof dm), 124);
  EXPECT_EQ(dm.flRealizedType, 0u);
  EXPECT_FLOAT_EQ(dm.pteBase.x, 1.0f);
  EXPECT_FLOAT_EQ(dm.pteBase.y, 0.0f);
  EXPECT_FLOAT_EQ(dm.pteSide.y, -1.0f);
  EXPECT_EQ(dm.lD, 100);
  EXPECT_EQ(dm.cxMax, 100u);  // the faces are of constant width
  EXPECT_EQ(dm.fxMaxAscender, 1440);
  EXPECT_EQ(dm.fxMaxDescender, 160);
  EXPECT_EQ(dm.ptlUnderline1.y, 10);
  EXPECT_EQ(dm.ptlStrikeout.y, -30);
  EXPECT_EQ(dm.ptlULThickness.y, 5);
  EXPECT_EQ(dm.cyMax, 0u);

  // A buffer shorter than the record is refused, not overrun.
  std::vector<BYTE> small(60, 0xAB);
  SetLastError(0);
  EXPECT_EQ(DrvQueryFontData(dhpdev(), font.Get(), QFD_MAXEXTENTS, 0, nullptr, small.data(), 60),
            static_cast<LONG>(FD_ERROR));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(small, std::vector<BYTE>(60, 0xAB));
  EXPECT_EQ(DrvQueryFontData(dhpdev(), font.Get(), QFD_GLYPHANDOUTLINE, 0x41, &gd, nullptr, 0),
            static_cast<LONG>(FD_ERROR));
  font.SetDevice(5);
  EXPECT_EQ(DrvQueryFontData(dhpdev(), font.Get(), QFD_MAXEXTENTS, 0, nullptr, nullptr, 0),
            static_cast<LONG>(FD_ERROR));
}

// Resources that are missing or do not hold what the queries read leave
// the device without device fonts; every face then fails.
TEST_F(DeviceFontTest, AMissingOrMalformedResourceLeavesNoDeviceFonts) {
  ULONG size = 0;
  auto* r = static_cast<const BYTE*>(EngFindResource(reinterpret_cast<HANDLE>(&module_), 2, RT_DEVICEFONT, &size));
  ASSERT_NE(r, nullptr);
  const std::vector<BYTE> good(r, r + size);
  const ULONG ifiAt = LeGet32(good.data() + kFontResIfiOffset);
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"cut short", std::vector<BYTE>(good.begin(), good.begin() + 0x100)},
      {"metrics past the end", good},
      {"names past the end", good},
      {"symbol set without its end", good},
  };
  LePut32(cases[1].bytes.data() + kFontResIfiOffset, size - 8);
  LePut32(cases[2].bytes.data() + ifiAt + offsetof(IFIMETRICS, dpwszFaceName), size);
  LePut32(cases[3].bytes.data() + kFontResSymbolSet, size);
  for (const Case& c : cases) {
    ASSERT_TRUE(EngPlatAddResource(reinterpret_cast<HANDLE>(&module_), RT_DEVICEFONT, 2, c.bytes.data(),
                                   static_cast<ULONG>(c.bytes.size())));
    ASSERT_TRUE(Enable()) << c.what;
    EXPECT_EQ(devinfo_.cFonts, 0u) << c.what;
    SetLastError(0);
    EXPECT_EQ(DrvQueryFont(dhpdev(), 0, 1, nullptr), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(DrvQueryFontTree(dhpdev(), 0, 1, QFT_GLYPHSET, nullptr), nullptr);
    Disable();
  }
  // A missing glyph set fails the set query only.
  ASSERT_TRUE(EngPlatAddResource(reinterpret_cast<HANDLE>(&module_), RT_DEVICEFONT, 2, good.data(), size));
  std::vector<BYTE> set(16, 0);
  LePut32(set.data() + 12, 5000);  // more runs than the bytes hold
  ASSERT_TRUE(EngPlatAddResource(reinterpret_cast<HANDLE>(&module_), RT_GLYPHSET, 2, set.data(), 16));
  ASSERT_TRUE(Enable());
  EXPECT_EQ(devinfo_.cFonts, 4u);
  EXPECT_NE(DrvQueryFont(dhpdev(), 0, 1, nullptr), nullptr);
  EXPECT_EQ(DrvQueryFontTree(dhpdev(), 0, 1, QFT_GLYPHSET, nullptr), nullptr);
  // Raster mode offers no device fonts.
  Disable();
  ASSERT_TRUE(Enable({{ItemId::zdmImagePrint, 1}}));
  EXPECT_EQ(devinfo_.cFonts, 0u);
  EXPECT_EQ(DrvQueryFont(dhpdev(), 0, 1, nullptr), nullptr);
}

}  // namespace
