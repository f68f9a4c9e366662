// Drawing: raster operations on memory DCs, text measurement and DrawTextW
// layout in the UI font, and pictures of a dialog whose controls paint
// themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "support/test_root.h"
#include "win/controls.h"
#include "win/gdi.h"
#include "win/kernel.h"

namespace {

HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(uintptr_t{0x6100}); }

class Drawing : public testing::Test {
 protected:
  void SetUp() override {
    mem_ = CreateCompatibleDC(nullptr);
    bmp_ = CreateCompatibleBitmap(mem_, 64, 32);
    ASSERT_TRUE(bmp_);
    old_ = SelectObject(mem_, bmp_);
  }
  void TearDown() override {
    SelectObject(mem_, old_);
    EXPECT_TRUE(DeleteObject(bmp_));
    EXPECT_TRUE(DeleteDC(mem_));
    PlatUserSetUiFontFile(nullptr);
  }
  SIZE Extent(const std::u16string& s) {
    SIZE sz{};
    EXPECT_TRUE(GetTextExtentPoint32W(mem_, s.c_str(), static_cast<int>(s.size()), &sz)) << PlatUserGdiError();
    return sz;
  }
  uiharness::Harness ui;
  HDC mem_ = nullptr;
  HBITMAP bmp_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(Drawing, RasterOperationsCombinePatternSourceAndDestination) {
  // Destination 0x0F0F0F (as a colour), source 0x333333, pattern 0x555555:
  // each code is checked against its boolean formula on the same bits.
  HDC src = CreateCompatibleDC(mem_);
  HBITMAP sb = CreateCompatibleBitmap(mem_, 4, 4);
  HGDIOBJ sOld = SelectObject(src, sb);
  HBRUSH s = CreateSolidBrush(0x333333), d = CreateSolidBrush(0x0F0F0F), p = CreateSolidBrush(0x555555);
  RECT all{0, 0, 4, 4};
  FillRect(src, &all, s);
  const struct {
    DWORD rop;
    COLORREF want;
  } cases[] = {
      {SRCCOPY, 0x333333},
      {SRCAND, 0x333333 & 0x0F0F0F},
      {SRCPAINT, 0x333333 | 0x0F0F0F},
      {SRCINVERT, 0x333333 ^ 0x0F0F0F},
      {NOTSRCCOPY, ~0x333333u & 0xFFFFFF},
      {DSTINVERT, ~0x0F0F0Fu & 0xFFFFFF},
      {MERGEPAINT, (~0x333333u | 0x0F0F0F) & 0xFFFFFF},
      {PATCOPY, 0x555555},
      {PATINVERT, 0x555555 ^ 0x0F0F0F},
      {0x00FA0089, 0x555555 | 0x0F0F0F},  // destination OR pattern
      {0x00A000C9, 0x555555 & 0x0F0F0F},  // destination AND pattern
      {BLACKNESS, 0},
      {WHITENESS, 0xFFFFFF},
  };
  HGDIOBJ bOld = SelectObject(mem_, p);
  for (auto& c : cases) {
    FillRect(mem_, &all, d);
    ASSERT_TRUE(BitBlt(mem_, 0, 0, 4, 4, src, 0, 0, c.rop));
    EXPECT_EQ(GetPixel(mem_, 2, 2), c.want) << std::hex << c.rop;
  }
  // A blit that needs a source fails without one.
  EXPECT_FALSE(PatBlt(mem_, 0, 0, 4, 4, SRCCOPY));
  SelectObject(mem_, bOld);
  for (HBRUSH b : {s, d, p}) EXPECT_TRUE(DeleteObject(b));
  SelectObject(src, sOld);
  DeleteObject(sb);
  DeleteDC(src);
}

TEST_F(Drawing, ShapesAndObjectsFollowTheDcRules) {
  RECT all{0, 0, 64, 32};
  FillRect(mem_, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HBRUSH fill = CreateSolidBrush(RGB(0, 0, 255));
  HGDIOBJ oldPen = SelectObject(mem_, pen), oldBrush = SelectObject(mem_, fill);
  ASSERT_TRUE(Rectangle(mem_, 2, 2, 12, 12));
  EXPECT_EQ(GetPixel(mem_, 2, 2), RGB(255, 0, 0));    // outline
  EXPECT_EQ(GetPixel(mem_, 11, 11), RGB(255, 0, 0));  // outline, inside right/bottom
  EXPECT_EQ(GetPixel(mem_, 6, 6), RGB(0, 0, 255));    // interior
  EXPECT_EQ(GetPixel(mem_, 12, 12), RGB(255, 255, 255));
  MoveToEx(mem_, 20, 5, nullptr);
  LineTo(mem_, 30, 5);
  EXPECT_EQ(GetPixel(mem_, 20, 5), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem_, 29, 5), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem_, 30, 5), RGB(255, 255, 255));  // the end point is not drawn
  // An object selected in a DC is not deleted; once deselected it is.
  EXPECT_FALSE(DeleteObject(pen));
  SelectObject(mem_, oldPen);
  SelectObject(mem_, oldBrush);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(fill));
  // Outside the bitmap there are no pixels; a number is no brush.
  EXPECT_EQ(GetPixel(mem_, 64, 0), CLR_INVALID);
  EXPECT_EQ(FillRect(mem_, &all, reinterpret_cast<HBRUSH>(uintptr_t{77})), 0);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
}

// A fill writes every pixel of its rectangle that is not its colour,
// whatever was drawn there since an earlier fill of that colour: each kind
// of drawing is made over an area filled before (inside it and across its
// edge, next to an area of another colour) and the whole is filled again.
TEST_F(Drawing, AFillCoversWhateverWasDrawnSinceAnEarlierFillOfItsColour) {
  const COLORREF face = RGB(240, 240, 240), ink = RGB(200, 30, 60);
  HBRUSH faceBrush = CreateSolidBrush(face), inkBrush = CreateSolidBrush(ink), other = CreateSolidBrush(RGB(0, 90, 0));
  HPEN pen = CreatePen(PS_SOLID, 1, ink);
  HDC src = CreateCompatibleDC(mem_);
  HBITMAP srcBitmap = CreateCompatibleBitmap(mem_, 8, 8);
  HGDIOBJ srcOld = SelectObject(src, srcBitmap);
  RECT srcAll{0, 0, 8, 8};
  FillRect(src, &srcAll, inkBrush);
  // A 2 x 2 DIB of ink, 32 bits a pixel (blue, green, red, unused bytes).
  BITMAPINFO dib{};
  dib.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  const uint32_t dibBits[4] = {0xC81E3C, 0xC81E3C, 0xC81E3C, 0xC81E3C};
  LOGFONTW lf{};
  lf.lfHeight = -16;
  lf.lfWeight = FW_BOLD;
  const char16_t faceName[] = u"DejaVu Sans";
  std::copy(std::begin(faceName), std::end(faceName), lf.lfFaceName);
  HFONT font = CreateFontIndirectW(&lf);
  const POINT triangle[3] = {{20, 4}, {40, 28}, {4, 28}};
  const RECT frame{6, 6, 30, 20}, block{10, 4, 20, 12};
  const struct {
    const char* what;
    std::function<void(HDC)> draw;
  } kDrawings[] = {
      {"a fill of another colour", [&](HDC dc) { FillRect(dc, &block, inkBrush); }},
      {"a line", [&](HDC dc) {
         MoveToEx(dc, 2, 20, nullptr);
         LineTo(dc, 60, 22);
       }},
      {"a rectangle", [&](HDC dc) { Rectangle(dc, 4, 4, 24, 16); }},
      {"a pattern", [&](HDC dc) { PatBlt(dc, 2, 2, 20, 6, PATCOPY); }},
      {"an inversion", [&](HDC dc) { PatBlt(dc, 2, 2, 20, 6, DSTINVERT); }},
      {"a copy from another DC", [&](HDC dc) { BitBlt(dc, 3, 10, 8, 8, src, 0, 0, SRCCOPY); }},
      {"a copy within the DC", [&](HDC dc) {
         FillRect(dc, &block, inkBrush);
         BitBlt(dc, 40, 20, 10, 8, dc, 10, 4, SRCCOPY);
       }},
      {"a stretched copy", [&](HDC dc) { StretchBlt(dc, 4, 4, 30, 20, src, 0, 0, 8, 8, SRCCOPY); }},
      {"a DIB set into the DC", [&](HDC dc) { SetDIBitsToDevice(dc, 5, 5, 2, 2, 0, 0, 0, 2, dibBits, &dib, DIB_RGB_COLORS); }},
      {"a stretched DIB", [&](HDC dc) { StretchDIBits(dc, 2, 2, 20, 20, 0, 0, 2, 2, dibBits, &dib, DIB_RGB_COLORS, SRCCOPY); }},
      {"a focus frame", [&](HDC dc) { DrawFocusRect(dc, &frame); }},
      {"text", [&](HDC dc) { TextOutW(dc, 3, 3, u"Wg|", 3); }},
      {"text on its background", [&](HDC dc) {
         SetBkMode(dc, OPAQUE);
         TextOutW(dc, 3, 3, u"Wg", 2);
         SetBkMode(dc, TRANSPARENT);
       }},
      {"text in a logical font", [&](HDC dc) {
         HGDIOBJ was = SelectObject(dc, font);
         TextOutW(dc, 3, 3, u"Wg", 2);
         SelectObject(dc, was);
       }},
      {"a polygon", [&](HDC dc) { Polygon(dc, triangle, 3); }},
      {"an ellipse", [&](HDC dc) { Ellipse(dc, 4, 4, 30, 26); }},
  };
  SetTextColor(mem_, ink);
  SetBkColor(mem_, ink);
  SetBkMode(mem_, TRANSPARENT);
  HGDIOBJ oldPen = SelectObject(mem_, pen), oldBrush = SelectObject(mem_, inkBrush);
  const RECT all{0, 0, 64, 32}, left{0, 0, 12, 32}, right{44, 0, 64, 32};
  auto notFace = [&] {
    int n = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x) n += GetPixel(mem_, x, y) != face;
    return n;
  };
  for (const auto& d : kDrawings) {
    SCOPED_TRACE(d.what);
    // The face over all but the right, which has another colour, then over
    // the left again.
    FillRect(mem_, &all, faceBrush);
    FillRect(mem_, &right, other);
    FillRect(mem_, &left, faceBrush);
    d.draw(mem_);
    ASSERT_GT(notFace(), 0);
    FillRect(mem_, &all, faceBrush);
    EXPECT_EQ(notFace(), 0);
  }
  // A DIB section's bits change in the program's memory, unseen.
  void* raw = nullptr;
  HBITMAP section = CreateDIBSection(mem_, &dib, DIB_RGB_COLORS, &raw, nullptr, 0);
  ASSERT_TRUE(section && raw);
  HDC sectionDc = CreateCompatibleDC(mem_);
  HGDIOBJ sectionOld = SelectObject(sectionDc, section);
  const RECT two{0, 0, 2, 2};
  FillRect(sectionDc, &two, faceBrush);
  static_cast<uint32_t*>(raw)[3] = 0xC81E3C;
  FillRect(sectionDc, &two, faceBrush);
  EXPECT_EQ(GetPixel(sectionDc, 1, 0), face);
  SelectObject(sectionDc, sectionOld);
  EXPECT_TRUE(DeleteDC(sectionDc));
  EXPECT_TRUE(DeleteObject(section));
  SelectObject(mem_, oldPen);
  SelectObject(mem_, oldBrush);
  SelectObject(src, srcOld);
  EXPECT_TRUE(DeleteObject(srcBitmap));
  EXPECT_TRUE(DeleteDC(src));
  for (HBRUSH b : {faceBrush, inkBrush, other}) EXPECT_TRUE(DeleteObject(b));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(font));
}

TEST_F(Drawing, PalettesAreSelectedRealisedAndMatchedOnAPaletteDisplayOnly) {
  std::vector<BYTE> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 2;
  PALETTEENTRY* entries = lp->palPalEntry;
  entries[0] = PALETTEENTRY{10, 20, 30, 0};
  entries[1] = PALETTEENTRY{200, 100, 50, 0};
  HPALETTE pal = CreatePalette(lp);
  ASSERT_NE(pal, nullptr);
  // True colour: the colour itself, and realising maps nothing.
  HPALETTE old = SelectPalette(mem_, pal, FALSE);
  ASSERT_NE(old, nullptr) << "a DC starts with the default palette";
  EXPECT_EQ(GetNearestColor(mem_, RGB(12, 22, 28)), RGB(12, 22, 28));
  EXPECT_EQ(RealizePalette(mem_), 0u);
  // A palette display: the nearest entry of the DC's palette.
  PlatUserSetPaletteDisplay(TRUE);
  EXPECT_EQ(RealizePalette(mem_), 2u);
  EXPECT_EQ(GetNearestColor(mem_, RGB(12, 22, 28)), RGB(10, 20, 30));
  EXPECT_EQ(GetNearestColor(mem_, RGB(190, 90, 60)), RGB(200, 100, 50));
  EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(pal))) << "a palette selected in a DC stays";
  EXPECT_EQ(SelectPalette(mem_, old, FALSE), pal);
  EXPECT_EQ(GetNearestColor(mem_, RGB(0xFF, 0x33, 0x33)), RGB(0xFF, 0, 0)) << "the sixteen default colours";
  EXPECT_TRUE(DeleteObject(reinterpret_cast<HGDIOBJ>(pal)));
  PlatUserSetPaletteDisplay(FALSE);
  // Blocks out of bounds and handles of other kinds are refused.
  lp->palNumEntries = 0;
  EXPECT_EQ(CreatePalette(lp), nullptr);
  lp->palNumEntries = 257;
  EXPECT_EQ(CreatePalette(lp), nullptr);
  lp->palNumEntries = 2;
  lp->palVersion = 0x200;
  EXPECT_EQ(CreatePalette(lp), nullptr);
  EXPECT_EQ(SelectPalette(mem_, reinterpret_cast<HPALETTE>(GetStockObject(WHITE_BRUSH)), FALSE), nullptr);
}

TEST_F(Drawing, DrawTextMeasuresAndCutsWithAnEllipsis) {
  const std::u16string text = u"Duplex printing";
  int full = Extent(text).cx, lineH = Extent(u"x").cy;
  ASSERT_GT(full, 0);
  EXPECT_EQ(Extent(u"Duplex").cx + Extent(u" printing").cx, full);  // advances add up, no kerning
  const int dots = Extent(u"...").cx;
  const struct {
    int width;
    UINT format;
    const char16_t* shown;
  } cases[] = {
      {full, DT_SINGLELINE | DT_END_ELLIPSIS, u"Duplex printing"},  // fits exactly
      {full - 1, DT_SINGLELINE | DT_END_ELLIPSIS, nullptr},          // one pixel short: cut
      {Extent(u"Duplex").cx + dots, DT_SINGLELINE | DT_END_ELLIPSIS, u"Duplex..."},
      {Extent(u"Duplex").cx + dots - 1, DT_SINGLELINE | DT_END_ELLIPSIS, u"Duple..."},
      {dots, DT_SINGLELINE | DT_END_ELLIPSIS, u"..."},
  };
  for (auto& c : cases) {
    WCHAR buf[64] = {};
    std::copy(text.begin(), text.end(), buf);
    RECT rc{0, 0, c.width, 20};
    EXPECT_GT(DrawTextW(mem_, buf, -1, &rc, c.format | DT_MODIFYSTRING), 0);
    std::u16string shown = buf;
    if (c.shown) {
      EXPECT_EQ(shown, c.shown) << c.width;
    } else {
      EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
    }
    EXPECT_LE(Extent(shown).cx, c.width) << c.width;
  }
  // DT_CALCRECT: one line is as wide as the text; word breaks make lines
  // no wider than the rectangle; prefixes are not shown.
  const struct {
    const char16_t* text;
    int width;
    UINT format;
    int wantWidth;
    int wantLines;
  } calc[] = {
      {u"Duplex printing", 10, DT_SINGLELINE, full, 1},
      {u"Duplex printing", Extent(u"Duplex").cx, DT_WORDBREAK, Extent(u"printing").cx, 2},
      {u"Duplex printing", full, DT_WORDBREAK, full, 1},
      {u"A\nB\r\nC", 100, 0, Extent(u"A").cx, 3},
      {u"&Duplex", 100, DT_SINGLELINE, Extent(u"Duplex").cx, 1},
      {u"&&", 100, DT_SINGLELINE, Extent(u"&").cx, 1},
  };
  for (auto& c : calc) {
    RECT rc{5, 5, 5 + c.width, 6};
    int h = DrawTextW(mem_, c.text, -1, &rc, c.format | DT_CALCRECT);
    EXPECT_EQ(rc.right - rc.left, c.wantWidth) << uiharness::Utf8(c.text);
    EXPECT_EQ(h, c.wantLines * lineH) << uiharness::Utf8(c.text);
    EXPECT_EQ(rc.bottom - rc.top, h);
  }
}

TEST_F(Drawing, TextIsDrawnInTheTextColourAndClipped) {
  RECT all{0, 0, 64, 32};
  FillRect(mem_, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetTextColor(mem_, RGB(0, 0, 0));
  SetBkMode(mem_, TRANSPARENT);
  RECT box{0, 0, 20, 16};
  DrawTextW(mem_, u"WWWWWWW", -1, &box, DT_SINGLELINE);
  int dark = 0, outside = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      bool ink = GetPixel(mem_, x, y) != RGB(255, 255, 255);
      if (ink && (x >= 20 || y >= 16)) ++outside;
      if (ink) ++dark;
    }
  EXPECT_GT(dark, 10);  // glyphs are anti-aliased: ink is any pixel not white
  EXPECT_EQ(outside, 0);  // DrawTextW clips to its rectangle
}

// Each pixel of text is the text colour laid over what was there by the
// glyph's coverage there, each channel rounded to the nearest:
// (text * a + back * (255 - a) + 127) / 255. Black text on white shows the
// coverage (255 - a in every channel); the same text in other colours over
// other backgrounds must then give the formula's value at every pixel.
TEST_F(Drawing, TextBlendsEachChannelByItsCoverageRounded) {
  const RECT all{0, 0, 64, 32};
  auto drawn = [&](COLORREF text, COLORREF back) {
    HBRUSH b = CreateSolidBrush(back);
    FillRect(mem_, &all, b);
    DeleteObject(b);
    SetTextColor(mem_, text);
    SetBkMode(mem_, TRANSPARENT);
    EXPECT_TRUE(TextOutW(mem_, 1, 1, u"Wg&%@4", 6));
    EXPECT_TRUE(TextOutW(mem_, 3, 15, u"xo/Ä", 4));
    std::vector<COLORREF> out;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x) out.push_back(GetPixel(mem_, x, y));
    return out;
  };
  const std::vector<COLORREF> coverage = drawn(RGB(0, 0, 0), RGB(255, 255, 255));
  const int partly = static_cast<int>(std::count_if(coverage.begin(), coverage.end(), [](COLORREF c) {
    return GetRValue(c) != 0 && GetRValue(c) != 255;
  }));
  ASSERT_GT(partly, 20);  // the glyphs' edges are anti-aliased
  const struct {
    COLORREF text, back;
  } kColours[] = {
      {RGB(200, 30, 60), RGB(10, 220, 140)},
      {RGB(1, 254, 128), RGB(254, 1, 127)},
      {RGB(255, 255, 255), RGB(0, 0, 0)},
      {RGB(77, 77, 77), RGB(77, 78, 76)},
  };
  auto mix = [](BYTE text, BYTE back, unsigned a) {
    return static_cast<BYTE>((text * a + back * (255 - a) + 127) / 255);
  };
  for (const auto& c : kColours) {
    const std::vector<COLORREF> got = drawn(c.text, c.back);
    int wrong = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      const unsigned a = 255 - GetRValue(coverage[i]);
      const COLORREF want = RGB(mix(GetRValue(c.text), GetRValue(c.back), a),
                                mix(GetGValue(c.text), GetGValue(c.back), a),
                                mix(GetBValue(c.text), GetBValue(c.back), a));
      wrong += got[i] != want;
    }
    EXPECT_EQ(wrong, 0) << std::hex << c.text << " over " << c.back;
  }
}

TEST_F(Drawing, AMissingFontFailsTextWithAClearError) {
  PlatUserSetUiFontFile("/nonexistent/ui-font.ttf");
  SIZE sz{};
  SetLastError(0);
  EXPECT_FALSE(GetTextExtentPoint32W(mem_, u"x", 1, &sz));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  RECT rc{0, 0, 10, 10};
  EXPECT_EQ(DrawTextW(mem_, u"x", -1, &rc, 0), 0);
  EXPECT_NE(std::string(PlatUserGdiError()).find("\"/nonexistent/ui-font.ttf\" cannot be read"), std::string::npos);
  PlatUserSetUiFontFile(nullptr);
  EXPECT_TRUE(GetTextExtentPoint32W(mem_, u"x", 1, &sz));
  EXPECT_STREQ(PlatUserGdiError(), "");
}

// The glyphs the build rendered ahead are drawn and measured exactly as
// FreeType draws them: every character of the blocks the table holds (and
// the ones between, which FreeType draws), from the table and then from
// FreeType reading the same font under another spelling of its path, which
// the table does not serve.
TEST_F(Drawing, TheBuildsGlyphTableDrawsAsFreeTypeDoes) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP strip = CreateCompatibleBitmap(dc, 160, 24);
  ASSERT_TRUE(strip);
  HGDIOBJ old = SelectObject(dc, strip);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  std::vector<std::u16string> runs;
  for (auto [from, to] : {std::pair{0x20, 0x24F}, std::pair{0x2000, 0x25FF}})
    for (int c = from; c <= to; c += 6) {
      std::u16string run;
      for (int k = c; k < c + 6 && k <= to; ++k) run.push_back(static_cast<char16_t>(k));
      runs.push_back(run);
    }
  struct Drawn {
    std::vector<COLORREF> pixels;
    std::vector<LONG> widths;
  };
  auto draw = [&] {
    Drawn out;
    for (const std::u16string& run : runs) {
      RECT all{0, 0, 160, 24};
      FillRect(dc, &all, white);
      EXPECT_TRUE(TextOutW(dc, 4, 4, run.c_str(), static_cast<int>(run.size()))) << PlatUserGdiError();
      for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 160; ++x) out.pixels.push_back(GetPixel(dc, x, y));
      for (char16_t c : run) {
        SIZE sz{};
        EXPECT_TRUE(GetTextExtentPoint32W(dc, &c, 1, &sz));
        out.widths.push_back(sz.cx);
        out.widths.push_back(sz.cy);
      }
    }
    return out;
  };
  PlatUserSetUiFontFile(nullptr);
  ASSERT_TRUE(PlatUserUiGlyphsFromTable()) << "the build's glyph table does not match this machine's font";
  const Drawn table = draw();
  PlatUserSetUiFontFile("/usr/share/fonts/truetype/dejavu/./DejaVuSans.ttf");
  EXPECT_FALSE(PlatUserUiGlyphsFromTable());
  const Drawn freetype = draw();
  EXPECT_EQ(table.widths, freetype.widths);
  EXPECT_TRUE(table.pixels == freetype.pixels);
  size_t inked = std::count_if(table.pixels.begin(), table.pixels.end(), [](COLORREF p) { return p != RGB(255, 255, 255); });
  EXPECT_GT(inked, runs.size() * 10);
  SelectObject(dc, old);
  DeleteObject(strip);
  DeleteObject(white);
  DeleteDC(dc);
}

const char kPictureDialog[] = R"(
DIALOG 200 0 0 160 90
STYLE WS_POPUP | WS_CAPTION
CAPTION "Picture"
{
  CONTROL 1003 "BUTTON" "Duplex" 10 10 80 10 WS_TABSTOP | BS_AUTOCHECKBOX
  CONTROL 1004 "BUTTON" "Staple" 10 24 80 10 WS_TABSTOP | BS_AUTOCHECKBOX
  CONTROL 1010 "BUTTON" "Portrait" 10 38 60 10 WS_GROUP | BS_AUTORADIOBUTTON
  CONTROL 1011 "BUTTON" "Landscape" 80 38 60 10 BS_AUTORADIOBUTTON
  CONTROL 1030 "STATIC" "Copies:" 10 54 40 8
  CONTROL 1021 "EDIT" "12" 55 52 30 12 WS_TABSTOP | WS_BORDER
  CONTROL 1002 "COMBOBOX" "" 95 52 60 40 WS_TABSTOP | CBS_DROPDOWNLIST
  CONTROL IDOK "BUTTON" "OK" 50 70 50 14 WS_TABSTOP | BS_DEFPUSHBUTTON
}
)";

INT_PTR CALLBACK PictureProc(HWND dlg, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) {
    SendDlgItemMessageW(dlg, 1002, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"A4"));
    SendDlgItemMessageW(dlg, 1002, CB_SETCURSEL, 0, 0);
    CheckRadioButton(dlg, 1010, 1011, 1010);
    return TRUE;
  }
  return FALSE;
}

class Pictures : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PlatUserAddDialogTemplates(Module(), kPictureDialog)) << PlatUserTemplateError();
    dlg_ = CreateDialogParamW(Module(), MAKEINTRESOURCEW(200), nullptr, PictureProc, 0);
    ASSERT_TRUE(dlg_);
    ShowWindow(dlg_, SW_SHOW);
  }
  // The picture's pixels and the control's rectangle in them.
  std::vector<DWORD> Picture(int* w) {
    const DWORD* px = nullptr;
    int cx = 0, cy = 0;
    EXPECT_TRUE(PlatUserPaintPicture(dlg_, &px, &cx, &cy)) << PlatUserGdiError();
    *w = cx;
    return std::vector<DWORD>(px, px + static_cast<size_t>(cx) * static_cast<size_t>(cy));
  }
  RECT RectOf(int id) {
    // The picture is the dialog's client area, which starts at its
    // window origin (no frame is drawn).
    RECT rc{}, d{};
    GetWindowRect(GetDlgItem(dlg_, id), &rc);
    GetWindowRect(dlg_, &d);
    return RECT{rc.left - d.left, rc.top - d.top, rc.right - d.left, rc.bottom - d.top};
  }
  static int Differing(const std::vector<DWORD>& a, const std::vector<DWORD>& b, int w, RECT r) {
    int n = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) {
        size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
        n += a[i] != b[i];
      }
    return n;
  }
  uiharness::Harness ui;
  HWND dlg_ = nullptr;
};

TEST_F(Pictures, ACheckedBoxIsDrawnCheckedAndTextLiesInItsControl) {
  int w = 0;
  auto before = Picture(&w);
  ASSERT_GT(w, 0);
  ASSERT_TRUE(ui.Click(dlg_, 1003));
  ASSERT_EQ(IsDlgButtonChecked(dlg_, 1003), static_cast<UINT>(BST_CHECKED));
  auto after = Picture(&w);
  RECT box = RectOf(1003);
  RECT mark{box.left, box.top, box.left + 13, box.bottom};
  EXPECT_GT(Differing(before, after, w, mark), 5);  // the tick
  RECT label{box.left + 13, box.top, box.right, box.bottom};
  EXPECT_EQ(Differing(before, after, w, label), 0);  // the label is unchanged
  // Nothing else moved: the unchecked box 1004 is the same, and it differs
  // from the checked one inside the mark.
  EXPECT_EQ(Differing(before, after, w, RectOf(1004)), 0);
  // Each text is inside its control: pixels unlike the dialog's face there.
  const DWORD face = 0xF0F0F0;
  for (int id : {1003, 1004, 1010, 1011, 1030, 1021, 1002, IDOK}) {
    RECT r = RectOf(id);
    r.bottom = std::min<LONG>(r.bottom, static_cast<LONG>(after.size()) / w);  // the combo's list hangs below
    int ink = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left + 16; x < r.right; ++x) {
        DWORD p = after[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
        ink += p != face && p != 0xFFFFFF;
      }
    EXPECT_GT(ink, 10) << "control " << id;
  }
}

// A push button's raised frame where its rectangle is too small for both
// rings: the top and left lines in the lighter colours, the bottom and
// right ones in the darker, each later line over the one before (rows,
// then columns, outer ring first), and an inner ring whose corners cross
// draws the lines it still has, beside the button's face. Letters: H
// highlight, D dark shadow, S shadow, F face, K the default button's black
// outline; rows from the top.
TEST_F(Pictures, ThinButtonsKeepEachLineOfTheirFrames) {
  struct Case {
    int w, h;
    DWORD style;
    std::vector<std::string> rows;
  } cases[] = {
      {1, 1, BS_PUSHBUTTON, {"D"}},
      {2, 2, BS_PUSHBUTTON, {"HD", "HD"}},
      {3, 3, BS_PUSHBUTTON, {"HHD", "HSD", "HDD"}},
      {4, 1, BS_PUSHBUTTON, {"HDDD"}},
      {1, 4, BS_PUSHBUTTON, {"D", "D", "D", "D"}},
      // The face inside the black outline is one pixel wide: the inner
      // ring's left and right lines fall on either side of it.
      {3, 6, BS_DEFPUSHBUTTON, {"KKK", "KDK", "SDF", "SDF", "KDK", "KKK"}},
  };
  auto pixel = [](int colour) {
    const COLORREF c = GetSysColor(colour);
    return static_cast<DWORD>(GetRValue(c)) << 16 | static_cast<DWORD>(GetGValue(c)) << 8 | GetBValue(c);
  };
  const DWORD H = pixel(COLOR_BTNHIGHLIGHT), D = pixel(COLOR_3DDKSHADOW), S = pixel(COLOR_BTNSHADOW),
              F = pixel(COLOR_BTNFACE), K = pixel(COLOR_WINDOWTEXT);
  int id = 3000;
  for (const Case& c : cases) {
    HWND b = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE | c.style, 4, 4, c.w, c.h, dlg_,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(++id)), nullptr, nullptr);
    ASSERT_TRUE(b);
    int w = 0;
    const std::vector<DWORD> picture = Picture(&w);
    const RECT r = RectOf(id);
    ASSERT_EQ(r.right - r.left, c.w);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const char want = c.rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
        const DWORD expected = want == 'H' ? H : want == 'D' ? D : want == 'S' ? S : want == 'F' ? F : K;
        const size_t at = static_cast<size_t>(r.top + y) * static_cast<size_t>(w) + static_cast<size_t>(r.left + x);
        EXPECT_EQ(picture[at], expected) << c.w << "x" << c.h << " at " << x << "," << y << " wants " << want;
      }
    DestroyWindow(b);
  }
}

TEST_F(Pictures, ThePngIsTheSameFromRunToRun) {
  std::string dir = zematest::Root();
  std::string a = dir + "/picture_a.png", b = dir + "/picture_b.png";
  ASSERT_TRUE(PlatUserWritePicture(dlg_, a.c_str())) << PlatUserGdiError();
  // A fresh window system and dialog give the same bytes.
  PlatUserReset();
  SetUp();
  ASSERT_TRUE(PlatUserWritePicture(dlg_, b.c_str()));
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  std::string da{std::istreambuf_iterator<char>(fa), {}}, db{std::istreambuf_iterator<char>(fb), {}};
  ASSERT_GT(da.size(), 100u);
  EXPECT_EQ(da.substr(1, 3), "PNG");
  EXPECT_TRUE(da == db);
  EXPECT_FALSE(PlatUserWritePicture(dlg_, "/nonexistent-dir/x.png"));
  EXPECT_FALSE(PlatUserWritePicture(GetDlgItem(dlg_, 1003), b.c_str()));  // a child has no picture of its own
  std::remove(a.c_str());
  std::remove(b.c_str());
}

// What a change makes the window system paint again is all that changed:
// after the change and its paints, the window's pixels are those a full
// repaint gives. The tab control and the label lie side by side, so the
// order of their paints does not matter.
LRESULT CALLBACK RepaintParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST(Repaints, AfterAChangeTheWindowShowsWhatAFullRepaintShows) {
  struct Case {
    const char* what;
    std::function<void(HWND tab, HWND label, uiharness::Harness& ui)> change;
  };
  const Case kCases[] = {
      {"the program makes another tab current",
       [](HWND tab, HWND, uiharness::Harness&) { SendMessageW(tab, TCM_SETCURSEL, 2, 0); }},
      {"a user clicks another tab",
       [](HWND tab, HWND, uiharness::Harness& ui) {
         RECT r{};
         ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)));
         ASSERT_TRUE(ui.ClickAt(GetParent(tab), 77, (r.left + r.right) / 2, (r.top + r.bottom) / 2));
         EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
       }},
      {"the label is hidden", [](HWND, HWND label, uiharness::Harness&) { ShowWindow(label, SW_HIDE); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    uiharness::Harness ui;  // a window system of its own
    WNDCLASSW wc{};
    wc.lpfnWndProc = RepaintParentProc;
    wc.lpszClassName = u"RepaintParent";
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    RegisterClassW(&wc);
    HWND parent = CreateWindowExW(0, u"RepaintParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 320, 120, nullptr, nullptr,
                                  nullptr, nullptr);
    HWND tab = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE, 4, 4, 200, 100, parent,
                               reinterpret_cast<HMENU>(uintptr_t{77}), nullptr, nullptr);
    HWND label = CreateWindowExW(0, u"STATIC", u"Label", WS_CHILD | WS_VISIBLE, 220, 30, 80, 20, parent, nullptr,
                                 nullptr, nullptr);
    ASSERT_TRUE(parent && tab && label);
    const char16_t* names[] = {u"First", u"Second page", u"Third"};
    for (int i = 0; i < 3; ++i) {
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<LPWSTR>(names[i]);
      SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    ASSERT_TRUE(ui.Pump());
    c.change(tab, label, ui);
    ASSERT_TRUE(ui.Pump());
    std::vector<COLORREF> shown;
    HDC dc = GetDC(parent);
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 320; ++x) shown.push_back(GetPixel(dc, x, y));
    ReleaseDC(parent, dc);
    const DWORD* full = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(PlatUserPaintPicture(parent, &full, &w, &h));
    ASSERT_EQ(w * h, static_cast<int>(shown.size()));
    int differ = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
      const DWORD px = full[i];
      differ += shown[i] != RGB(px >> 16 & 0xFF, px >> 8 & 0xFF, px & 0xFF);
    }
    EXPECT_EQ(differ, 0);
    DestroyWindow(parent);
  }
}

}  // namespace
