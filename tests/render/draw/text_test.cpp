// Text output: the run-length code of glyph bitmaps, the text arithmetic,
// the code-page conversion, and DrvTextOut's records for device text,
// outlines and glyph bitmaps with the per-page glyph cache, on the stand-in
// engine's fonts (real font files rasterised by FreeType, and the synthetic
// font where a size no real file gives is needed).
#include <cmath>
#include <string>

#include "device_fixture.h"
#include "render/draw/text_glyph_cache.h"
#include "render/draw/text_math.h"
#include "render/draw/text_output.h"
#include "render/draw/text_rle.h"
#include "render/stream/display_list.h"
#include "settings/item_ids.h"
#include "win/nls.h"

namespace {

constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr const char* kGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

using Bytes = std::vector<BYTE>;

// ---- Run-length code ---------------------------------------------------------

Bytes Encode(const Bytes& in) {
  Bytes out((in.size() + 3) & ~size_t{3});
  const WORD n = GlyphEncodeRuns(in.data(), in.size(), out.data(), out.size());
  out.resize(n);
  return out;
}

TEST(GlyphRunLength, WorkedExamplesCodeToTheirBytes) {
  struct Case {
    Bytes in, code;
  } cases[] = {
      {{0, 0, 0, 0, 0x0F, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3C, 0, 0x81, 0, 0, 0, 0},
       {0x21, 0x0F, 0xF0, 0x84, 0xFF, 0x00, 0x3C, 0x08, 0x81}},
      {[] { Bytes b(40, 0); b.push_back(0xAA); return b; }(), {0x78, 0x19, 0xAA}},
      {Bytes(20, 0x55), {0x87, 0x0B, 0x55}},
      // Three equal bytes with a zero after them end a literal.
      {{0x11, 0x22, 0x22, 0x22, 0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09},
       {0x00, 0x11, 0x81, 0x22, 0x0F, 0x01, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Encode(c.in), c.code);
    Bytes back(c.in.size());
    ASSERT_TRUE(GlyphDecodeRuns(c.code.data(), c.code.size(), back.data(), back.size()));
    EXPECT_EQ(back, c.in);
  }
}

TEST(GlyphRunLength, AllZeroAndIncompressibleBitmapsGoRaw) {
  EXPECT_EQ(Encode(Bytes(64, 0)).size(), 0u);
  Bytes noisy;
  for (int i = 0; i < 16; ++i) noisy.push_back(static_cast<BYTE>(i * 37 + 1) | 1);  // one literal: 17 > 16
  EXPECT_EQ(Encode(noisy).size(), 0u);
}

TEST(GlyphRunLength, DecoderRefusesCodesThatRunPastTheBitmap) {
  const Bytes code = {0x87, 0x0B, 0x55};  // twenty bytes
  Bytes out(19);
  EXPECT_FALSE(GlyphDecodeRuns(code.data(), code.size(), out.data(), out.size()));
  const Bytes cut = {0x03, 0x01};  // a literal of 4 with one byte
  Bytes out2(8);
  EXPECT_FALSE(GlyphDecodeRuns(cut.data(), cut.size(), out2.data(), out2.size()));
}

// ---- Arithmetic ---------------------------------------------------------------

TEST(TextMath, LengthIsTheSmallestRootAboveInSixtyFourBits) {
  struct Case {
    LONG x, y, len;
  } cases[] = {{0, -7, 7}, {-9, 0, 9}, {3, 4, 5}, {1, 1, 2}, {6554, 0, 6554},
               // Both components past 32K in 28.4: x*x + y*y passes 32 bits.
               {40000, 40000, 56569}, {-70000, 30000, 76158}, {2000000000, 2000000000, 0x7FFFFFFF}};
  for (const Case& c : cases) EXPECT_EQ(MathLength(c.x, c.y), c.len) << c.x << "," << c.y;
  for (LONG x = 1; x < 3000; x += 37)
    for (LONG y = 1; y < 3000; y += 41) {
      const LONG m = MathLength(x, y);
      EXPECT_GE(int64_t{m} * m, int64_t{x} * x + int64_t{y} * y);
      EXPECT_LT(int64_t{m - 1} * (m - 1), int64_t{x} * x + int64_t{y} * y);
    }
}

TEST(TextMath, AngleAndEscapementOfEachQuadrant) {
  struct Case {
    SHORT x, y;
    LONG degrees;
  } cases[] = {{5, 0, 0}, {-5, 0, 180}, {0, 5, 90}, {0, -5, -90}, {100, 100, 45}, {-100, 100, 135},
               {100, -100, -45}, {-100, -100, -135}, {1000, 577, 30}, {577, 1000, 60},
               {-577, 1000, 120}, {-1000, -577, -150}};
  for (const Case& c : cases) EXPECT_EQ(MathAtanDegrees(c.x, c.y), c.degrees) << c.x << "," << c.y;
  // The baseline of a font turned 90 degrees counter-clockwise points up
  // the page: y grows downwards on the device.
  EXPECT_EQ(MathEscapement(1.0f, 0.0f), 0);
  EXPECT_EQ(MathEscapement(0.0f, -1.0f), 90);
  EXPECT_EQ(MathEscapement(-1.0f, 0.0f), 180);
  EXPECT_EQ(MathEscapement(0.0f, 1.0f), 270);
  EXPECT_EQ(MathSin(90), 16384);
  EXPECT_EQ(MathCos(180), -16384);
  EXPECT_EQ(MathSin(30), 8192);
}

TEST(TextMultiByte, SingleBytesBelow0x81AndTheCodePageAbove) {
  EngPlatSetCodePage(932, 932);
  struct Case {
    std::u16string in;
    std::string out;
  } cases[] = {{u"A", "A"}, {u"\u0080", "\x80"}, {u"\u3042", "\x82\xA0"}, {u"\u660E\u671D", "\x96\xBE\x92\xA9"}};
  for (const Case& c : cases) {
    char buf[16] = {};
    const DWORD n = TextToMultiByte(buf, sizeof buf, c.in.data(), c.in.size() * 2, SHIFTJIS_CHARSET);
    EXPECT_EQ(std::string(buf, n), c.out);
  }
  char two[3] = {};
  const std::u16string s = u"A\u3042\u3042";
  EXPECT_EQ(TextToMultiByte(two, 2, s.data(), s.size() * 2, SHIFTJIS_CHARSET), 1u);  // a character fits whole or not
  EngPlatSetCodePage(0, 0);
}

// ---- DrvTextOut ----------------------------------------------------------------

class TextTest : public DeviceTest {
 protected:
  void Start(const std::map<WORD, LONG>& items = {}) {
    ASSERT_TRUE(Enable(items));
    ASSERT_NE(Surface(), nullptr);
    fore_.SetSolid(0x000000);
    EngPlatSetCodePage(932, 932);
  }
  void TearDown() override {
    EngPlatSetCodePage(0, 0);
    DeviceTest::TearDown();
  }
  void StartBitmapMode() {
    Start({{ItemId::zdmQualityFuncTextBitmapSupport, 1}, {ItemId::zdmQualityFuncTextBitmap, 1}});
  }
  BOOL Draw(ddi::Font& f, const std::u16string& s, FLONG accel = 0, bool pgp = true) {
    run_.Set(f, s, POINTL{100, 200}, accel, pgp);
    return DrvTextOut(so_, run_.Get(), f.Get(), nullptr, nullptr, nullptr, fore_.Get(), nullptr, nullptr, 0x0D0D);
  }
  std::vector<DlRecord> Text() {
    std::vector<DlRecord> out;
    for (DlRecord& r : DlRecords(pdev_))
      if (r.op >= 80 && r.op <= 87) out.push_back(std::move(r));
    return out;
  }
  std::vector<int> Ops() {
    std::vector<int> ops;
    for (const DlRecord& r : Text()) ops.push_back(r.op);
    return ops;
  }
  ddi::Brush fore_;
  ddi::TextRun run_;
};

// The face name of a record 80.
std::string FaceOf(const DlRecord& r) { return std::string(reinterpret_cast<const char*>(&r.bytes[24])); }

TEST_F(TextTest, FixedPitchDeviceTextIsOneRunWithOneAdvance) {
  Start();
  ddi::Font f;
  ASSERT_TRUE(f.SetFile(kMono, 40));
  ASSERT_TRUE(Draw(f, u"ABCD"));
  const auto recs = Text();
  ASSERT_EQ(Ops(), (std::vector<int>{80, 82}));
  EXPECT_EQ(FaceOf(recs[0]), "DejaVu Sans Mono");
  const Bytes& s = recs[1].bytes;
  EXPECT_EQ(s[2], 0);  // one advance for all
  EXPECT_EQ(LeGet16(&s[32]), 4u);
  EXPECT_EQ(LeGetS16(&s[36]), f.Advance('A'));
  EXPECT_EQ(LeGet16(&s[38]), u'A');
  EXPECT_EQ(LeGet16(&s[44]), u'D');
  EXPECT_EQ(LeGetS32(&s[24]), run_.Get()->rclBkGround.left);
  EXPECT_EQ(LeGetS32(&s[28]), run_.Get()->rclBkGround.top);
}

TEST_F(TextTest, ProportionalDeviceTextHasAnAdvancePerCharacter) {
  Start();
  ddi::Font f;
  ASSERT_TRUE(f.SetFile(kSans, 50));
  ASSERT_TRUE(Draw(f, u"Wil", 0, false));  // positions enumerated
  const auto recs = Text();
  ASSERT_EQ(Ops(), (std::vector<int>{80, 82}));
  const Bytes& s = recs[1].bytes;
  EXPECT_EQ(s[2], 0x80);
  EXPECT_EQ(LeGetS16(&s[36]), f.Advance('W'));
  EXPECT_EQ(LeGetS16(&s[38]), f.Advance('i'));
  EXPECT_EQ(LeGetS16(&s[40]), 0);  // the last advance
  // Start point: the first position moved up by the ascent.
  const IFIMETRICS& m = f.Metrics();
  const LONG ascent = (50 * m.fwdWinAscender * 10 / m.fwdUnitsPerEm + 5) / 10;
  EXPECT_NEAR(LeGetS32(&s[28]), 200 - ascent, 1);
}

TEST_F(TextTest, FontIsSelectedOncePerPage) {
  Start();
  ddi::Font f;
  ASSERT_TRUE(f.SetFile(kSans, 30));
  ASSERT_TRUE(Draw(f, u"ab"));
  ASSERT_TRUE(Draw(f, u"cd"));
  EXPECT_EQ(Ops(), (std::vector<int>{80, 82, 82}));
  NewPage();
  ASSERT_TRUE(Draw(f, u"ef"));
  EXPECT_EQ(Ops(), (std::vector<int>{80, 82}));
}

TEST_F(TextTest, WideAdvanceAndRotationFallBackToCharacterRecords) {
  Start();
  // An advance past 16 bits: a synthetic font of 60,000 pixels per em.
  ddi::Font huge;
  huge.Set(u"Huge", 60000, false);
  ASSERT_TRUE(Draw(huge, u"AB"));
  EXPECT_EQ(Ops(), (std::vector<int>{80, 81, 81}));
  NewPage();
  ddi::Font turned;
  ASSERT_TRUE(turned.SetFile(kSans, 40, 90));
  ASSERT_TRUE(Draw(turned, u"XY"));
  const auto recs = Text();
  ASSERT_EQ(Ops(), (std::vector<int>{80, 81, 81}));
  EXPECT_EQ(LeGet16(&recs[0].bytes[8]), 90u);  // escapement
  // The cell's corner: the baseline point moved left by the ascent (sin 90
  // = 1, cos 90 = 0), the cell one em each way.
  const IFIMETRICS& m = turned.Metrics();
  const LONG ascent = (40 * m.fwdWinAscender * 10 / m.fwdUnitsPerEm + 5) / 10;
  const Bytes& c = recs[1].bytes;
  EXPECT_NEAR(LeGetS32(&c[24]), 100 - ascent, 1);
  EXPECT_EQ(LeGetS32(&c[28]), 200);
  EXPECT_EQ(LeGetS32(&c[16]) - LeGetS32(&c[8]), LeGet16(&recs[0].bytes[10]));  // em width
  EXPECT_EQ(LeGet16(&recs[2].bytes[32]), u'Y');
  EXPECT_EQ(recs[1].bytes[2], 0);  // form 0: no outline
}

TEST_F(TextTest, MethodDecisionTable) {
  struct Case {
    const char* what;
    USHORT fsType;
    std::u16string family;
    bool gaiji;
    FLONG accel;
    char16_t extra;  // a character added to the text, or 0
    BYTE form;       // 82: device text, 81: outline (form 1)
  } cases[] = {
      {"plain", 0, u"", false, 0, 0, 82},
      {"read-only embedding", FM_READONLY_EMBED, u"", false, 0, 0, 81},
      {"editable embedding from version 6 is device text", FM_EDITABLE_EMBED, u"", false, 0, 0, 82},
      {"EUDC with gaiji", 0, u"EUDC", true, 0, 0, 81},
      {"EUDC without gaiji", 0, u"EUDC", false, 0, 0, 82},
      {"full-width DFG", 0, u"\uFF24\uFF26\uFF27Font", false, 0, 0, 81},
      {"gaiji name", 0, u"My\u5916\u5B57", true, 0, 0, 81},
      {"gaiji name without gaiji", 0, u"My\u5916\u5B57", false, 0, 0, 82},
      {".tmp", 0, u"font.tmp", false, 0, 0, 81},
      {"___", 0, u"a___b", false, 0, 0, 81},
      {"digits", 0, u"12345", false, 0, 0, 81},
      {"glyph indices", 0, u"", false, SO_GLYPHINDEX_TEXTOUT, 0, 81},
      {"private-use character with gaiji", 0, u"", true, 0, u'\uE000', 81},
      {"private-use character without gaiji", 0, u"", false, 0, u'\uE000', 82},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start({{ItemId::zdmHiddenFunc15, c.gaiji ? 1 : 0}});
    ddi::Font f;
    ASSERT_TRUE(f.SetFile(kSans, 30));
    if (!c.family.empty()) f.SetNames(c.family, u"");
    f.Metrics().fsType = c.fsType;
    std::u16string s = u"ab";
    if (c.extra) s += c.extra;
    ASSERT_TRUE(Draw(f, s, c.accel));
    const auto recs = Text();
    ASSERT_GE(recs.size(), 2u);
    EXPECT_EQ(recs[0].op, 80);
    EXPECT_EQ(recs[1].op, c.form);
    if (c.form == 81) {
      EXPECT_EQ(recs[1].bytes[2], 1);  // the outline form
    }
    Disable();
  }
}

TEST_F(TextTest, GaijiSuffixNamesTheFontAndStaysInsideTheField) {
  Start({{ItemId::zdmHiddenFunc15, 1}});
  ddi::Font f;
  ASSERT_TRUE(f.SetFile(kSans, 30));
  f.Get()->iUniq = 0x1A2B;
  ASSERT_TRUE(Draw(f, u"a\uE000"));
  ASSERT_TRUE(Draw(f, u"a\uE000"));
  auto recs = Text();
  EXPECT_EQ(Ops(), (std::vector<int>{80, 81, 81, 80, 81, 81}));  // sent again each call
  EXPECT_EQ(FaceOf(recs[0]), "DejaVu Sans_1a2b");

  // A face of 128 two-byte characters leaves no room for "_" and eight
  // digits: whole characters are cut so that the suffix and the zero fit.
  NewPage();
  f.SetNames(u"", std::u16string(128, u'\u3042'));
  f.Get()->iUniq = 0x12345678;
  ASSERT_TRUE(Draw(f, u"\uE001"));
  recs = Text();
  ASSERT_EQ(recs[0].op, 80);
  const std::string face = FaceOf(recs[0]);
  EXPECT_EQ(face.size(), 250u + 9u);
  EXPECT_EQ(face.substr(250), "_12345678");
  EXPECT_EQ(face.substr(0, 2), "\x82\xA0");
}

TEST_F(TextTest, OutlineTextCarriesEachGlyphsPath) {
  Start();
  ddi::Font f;
  ASSERT_TRUE(f.SetFile(kSans, 40));
  f.Metrics().fsType = FM_READONLY_EMBED;
  ASSERT_TRUE(Draw(f, u"oI"));
  const auto recs = Text();
  ASSERT_EQ(Ops(), (std::vector<int>{80, 81, 81}));
  for (size_t i = 1; i < 3; ++i) {
    const Bytes& r = recs[i].bytes;
    EXPECT_EQ(r[2], 1);
    EXPECT_GT(r.size(), 36u + 16u);
    EXPECT_EQ(LeGet32(&r[4]), r.size());
    // The outline starts at the box's corner: its sub-paths begin at or
    // right of (0, 0).
    EXPECT_GE(LeGetS32(&r[36 + 8]), 0);
  }
  EXPECT_EQ(LeGet16(&recs[1].bytes[32]), u'o');
  EXPECT_EQ(LeGet16(&recs[2].bytes[32]), u'I');
}

TEST_F(TextTest, GlyphBitmapsAreDownloadedOncePerPage) {
  StartBitmapMode();
  ddi::Font f;
  ASSERT_TRUE(f.SetFile(kSans, 40));
  ASSERT_TRUE(Draw(f, u"AAB"));
  auto recs = Text();
  ASSERT_EQ(Ops(), (std::vector<int>{86, 84, 84, 85}));
  EXPECT_EQ(LeGet16(&recs[1].bytes[24]), u'A');
  EXPECT_EQ(LeGet16(&recs[2].bytes[24]), u'B');
  const Bytes& run = recs[3].bytes;
  EXPECT_EQ(run[2], kDlGlyphCodes);
  ASSERT_EQ(LeGet16(&run[32]), 3u);
  EXPECT_EQ(LeGetS16(&run[36]), 0);
  EXPECT_EQ(LeGetS16(&run[42]), f.Advance('A'));  // A to A: one advance, same bearing
  EXPECT_EQ(LeGet16(&run[46]), u'A');
  EXPECT_EQ(LeGet16(&run[52]), u'B');
  // Each downloaded bitmap reads back to FreeType's rows.
  for (int i = 1; i <= 2; ++i) {
    const Bytes& g = recs[i].bytes;
    const DWORD w = LeGet32(&g[12]), h = LeGet32(&g[16]), len = LeGet32(&g[8]);
    Bytes rows(size_t{(w + 7) / 8} * h);
    if (g[26] == 2) {
      ASSERT_TRUE(GlyphDecodeRuns(&g[28], len, rows.data(), rows.size()));
    } else {
      ASSERT_EQ(len, rows.size());
      rows.assign(&g[28], &g[28] + len);
    }
    HGLYPH hg = i == 1 ? 'A' : 'B';
    void* pv = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(f.Get(), FO_GLYPHBITS, 1, &hg, &pv), 1u);
    const GLYPHBITS* gb = static_cast<GLYPHDEF*>(pv)->pgb;
    EXPECT_EQ(Bytes(gb->aj, gb->aj + rows.size()), rows);
  }

  StreamReset(&pdev_->stream);  // the same page goes on
  ASSERT_TRUE(Draw(f, u"AAB"));
  EXPECT_EQ(Ops(), (std::vector<int>{85}));

  GlyphCacheClear(pdev_);  // the page ends
  NewPage();
  ASSERT_TRUE(Draw(f, u"AAB"));
  EXPECT_EQ(Ops(), (std::vector<int>{86, 84, 84, 85}));
}

TEST_F(TextTest, TurnedBitmapTextSendsGlyphRecords) {
  StartBitmapMode();
  ddi::Font f;
  ASSERT_TRUE(f.SetFile(kSans, 40, 90));
  ASSERT_TRUE(Draw(f, u"ABA"));
  const auto recs = Text();
  ASSERT_EQ(Ops(), (std::vector<int>{86, 83, 83, 83}));
  EXPECT_EQ(LeGet16(&recs[0].bytes[8]), 90u);
  EXPECT_EQ(recs[1].bytes[2], kDlGlyphCodes);
  EXPECT_EQ(LeGet32(&recs[1].bytes[32]), 64u);  // with its bitmap
  EXPECT_EQ(recs[3].bytes[2], kDlGlyphCodes | kDlGlyphHeld);
  EXPECT_EQ(LeGet32(&recs[3].bytes[32]), 0u);
  EXPECT_EQ(recs[3].bytes.size(), 64u);
}

// A glyph record the stream cannot take never enters the cache: the next
// string must send the bitmap again, not name a glyph the printer lacks.
TEST_F(TextTest, GlyphLeftOutOfTheStreamIsNotCached) {
  StartBitmapMode();
  ddi::Font f;
  ASSERT_TRUE(f.SetFile(kSans, 120));
  ASSERT_TRUE(Draw(f, u"x"));  // the font select is sent
  StreamReset(&pdev_->stream);
  // Only small records fit from here: the 84 and 87 records of large glyphs do not.
  pdev_->stream.pending = 0xFFFFFFFF - 80;
  ASSERT_TRUE(Draw(f, u"MW"));
  EXPECT_EQ(Ops(), (std::vector<int>{}));
  StreamReset(&pdev_->stream);
  ASSERT_TRUE(Draw(f, u"MW"));
  EXPECT_EQ(Ops(), (std::vector<int>{84, 84, 85}));

  // The same for turned text and its 83 records.
  ddi::Font t;
  ASSERT_TRUE(t.SetFile(kSans, 120, 90));
  ASSERT_TRUE(Draw(t, u"x"));
  StreamReset(&pdev_->stream);
  pdev_->stream.pending = 0xFFFFFFFF - 80;
  ASSERT_TRUE(Draw(t, u"M"));
  EXPECT_EQ(Ops(), (std::vector<int>{}));
  StreamReset(&pdev_->stream);
  ASSERT_TRUE(Draw(t, u"M"));
  const auto recs = Text();
  ASSERT_EQ(Ops(), (std::vector<int>{83}));
  EXPECT_EQ(recs[0].bytes[2] & kDlGlyphHeld, 0);
}

TEST_F(TextTest, JapaneseTextGoesThroughTheCodePage) {
  Start();
  ddi::Font f;
  ASSERT_TRUE(f.SetFile(kGothic, 48));
  f.SetNames(u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF", u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF");
  ASSERT_TRUE(Draw(f, u"\u65E5\u672C\u8A9E"));
  const auto recs = Text();
  ASSERT_EQ(Ops(), (std::vector<int>{80, 82}));
  // "ＭＳ ゴシック" in code page 932.
  EXPECT_EQ(FaceOf(recs[0]), "\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E");
  const Bytes& s = recs[1].bytes;
  EXPECT_EQ(LeGet16(&s[32]), 3u);
  EXPECT_EQ(LeGet16(&s[36 + 6]), 0x65E5u);  // the string run carries UTF-16

  // In bitmap mode the glyphs come from the file: a kanji has ink.
  Disable();
  StartBitmapMode();
  ddi::Font g;
  ASSERT_TRUE(g.SetFile(kGothic, 48));
  ASSERT_TRUE(Draw(g, u"\u65E5\u65E5"));
  const auto bm = Text();
  ASSERT_EQ(Ops(), (std::vector<int>{86, 84, 85}));
  EXPECT_GT(LeGet32(&bm[1].bytes[12]), 20u);  // width in pixels
  EXPECT_EQ(LeGet16(&bm[1].bytes[24]), 0x65E5u);
}

TEST_F(TextTest, ResidentFaceInBitmapModeIsDeviceText) {
  StartBitmapMode();
  ddi::Font f;
  ASSERT_TRUE(f.SetFile(kGothic, 40));
  f.SetNames(u"\u660E\u671D", u"\u660E\u671D");
  ASSERT_TRUE(Draw(f, u"ab"));
  EXPECT_EQ(Ops(), (std::vector<int>{80, 82}));
}

TEST_F(TextTest, UnderlineRectanglesFollowAndBadCallsFail) {
  Start();
  ddi::Font f;
  ASSERT_TRUE(f.SetFile(kSans, 30));
  run_.Set(f, u"ab", POINTL{10, 50}, 0, true);
  RECTL extra[] = {{10, 52, 60, 54}, {10, 40, 60, 41}, {0, 0, 0, 0}};
  ASSERT_TRUE(DrvTextOut(so_, run_.Get(), f.Get(), nullptr, extra, nullptr, fore_.Get(), nullptr, nullptr, 0x0D0D));
  const auto all = DlOpcodes(pdev_);
  EXPECT_EQ(std::count(all.begin(), all.end(), 16), 2);
  EXPECT_EQ(all.back(), 16);
  SetLastError(0);
  EXPECT_FALSE(DrvTextOut(so_, nullptr, f.Get(), nullptr, nullptr, nullptr, fore_.Get(), nullptr, nullptr, 0x0D0D));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  FONTOBJ foreign{};
  EXPECT_FALSE(DrvTextOut(so_, run_.Get(), &foreign, nullptr, nullptr, nullptr, fore_.Get(), nullptr, nullptr, 0x0D0D));
}

}  // namespace
