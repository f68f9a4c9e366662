// Drawing for the page previews: polygons, polylines and ellipses with the
// DC's pen and brush, logical fonts (face, height, weight, escapement) with
// their extents and ABC widths, turned text, and paths of text outlines
// stroked or filled. Pixel checks on small memory bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "plat/winsys.h"
#include "win/gdi.h"
#include "win/kernel.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// The box of the pixels that differ from white.
struct Ink {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1, count = 0;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

class Shapes : public testing::Test {
 protected:
  void SetUp() override { Make(64, 64); }
  void TearDown() override { Drop(); }
  void Make(int w, int h) {
    w_ = w;
    h_ = h;
    mem_ = CreateCompatibleDC(nullptr);
    bmp_ = CreateCompatibleBitmap(mem_, w, h);
    ASSERT_TRUE(bmp_);
    old_ = SelectObject(mem_, bmp_);
    Clear();
  }
  void Drop() {
    SelectObject(mem_, old_);
    EXPECT_TRUE(DeleteObject(bmp_));
    EXPECT_TRUE(DeleteDC(mem_));
  }
  void Clear() {
    RECT all{0, 0, w_, h_};
    FillRect(mem_, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  Ink InkBox() const {
    Ink ink;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        if (GetPixel(mem_, x, y) != kWhite) {
          ink.left = std::min(ink.left, x);
          ink.top = std::min(ink.top, y);
          ink.right = std::max(ink.right, x);
          ink.bottom = std::max(ink.bottom, y);
          ++ink.count;
        }
    return ink;
  }
  static HFONT Font(LONG height, LONG escapement, LONG weight = FW_NORMAL, const char16_t* face = u"DejaVu Sans") {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfEscapement = escapement;
    lf.lfOrientation = escapement;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&lf);
  }
  int w_ = 0, h_ = 0;
  HDC mem_ = nullptr;
  HBITMAP bmp_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(Shapes, PolygonsAndEllipsesFillWithTheBrushAndOutlineWithThePen) {
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HBRUSH brush = CreateSolidBrush(kBlue);
  HGDIOBJ oldPen = SelectObject(mem_, pen), oldBrush = SelectObject(mem_, brush);
  // A diamond: outline through its corners, brush inside, white outside.
  const POINT diamond[] = {{20, 2}, {38, 20}, {20, 38}, {2, 20}};
  ASSERT_TRUE(Polygon(mem_, diamond, 4));
  EXPECT_EQ(GetPixel(mem_, 20, 2), kRed);
  EXPECT_EQ(GetPixel(mem_, 2, 20), kRed);
  EXPECT_EQ(GetPixel(mem_, 11, 11), kRed);  // on the edge from (2, 20) to (20, 2)
  EXPECT_EQ(GetPixel(mem_, 20, 20), kBlue);
  EXPECT_EQ(GetPixel(mem_, 5, 5), kWhite);
  EXPECT_EQ(GetPixel(mem_, 35, 35), kWhite);

  // The ellipse inscribed in (40, 40)-(61, 61): outline on the edge pixels
  // at the middle of each side, the right and bottom edges left out.
  ASSERT_TRUE(Ellipse(mem_, 40, 40, 61, 61));
  EXPECT_EQ(GetPixel(mem_, 50, 50), kBlue);
  EXPECT_EQ(GetPixel(mem_, 40, 50), kRed);
  EXPECT_EQ(GetPixel(mem_, 60, 50), kRed);
  EXPECT_EQ(GetPixel(mem_, 50, 40), kRed);
  EXPECT_EQ(GetPixel(mem_, 50, 60), kRed);
  EXPECT_EQ(GetPixel(mem_, 61, 50), kWhite);
  EXPECT_EQ(GetPixel(mem_, 41, 41), kWhite);  // the corner lies outside
  EXPECT_EQ(GetPixel(mem_, 57, 57), kRed);    // the curve at 45 degrees
  EXPECT_EQ(GetPixel(mem_, 56, 56), kBlue);
  EXPECT_EQ(GetPixel(mem_, 58, 58), kWhite);

  // The null brush leaves the inside alone: only the outline is drawn.
  Clear();
  SelectObject(mem_, GetStockObject(NULL_BRUSH));
  ASSERT_TRUE(Ellipse(mem_, 0, 0, 21, 21));
  EXPECT_EQ(GetPixel(mem_, 10, 10), kWhite);
  EXPECT_EQ(GetPixel(mem_, 0, 10), kRed);
  // A polyline is not closed: no line from its last point to its first.
  const POINT hook[] = {{30, 30}, {50, 30}, {50, 50}};
  ASSERT_TRUE(Polyline(mem_, hook, 3));
  EXPECT_EQ(GetPixel(mem_, 40, 30), kRed);
  EXPECT_EQ(GetPixel(mem_, 50, 40), kRed);
  EXPECT_EQ(GetPixel(mem_, 40, 40), kWhite);
  EXPECT_FALSE(Polygon(mem_, hook, 1));
  EXPECT_FALSE(Polygon(nullptr, hook, 3));

  SelectObject(mem_, oldPen);
  SelectObject(mem_, oldBrush);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(brush));
}

TEST_F(Shapes, LogicalFontsMeasureByHeightWeightAndCharacterWidths) {
  HFONT small = Font(-12, 0), large = Font(-24, 0), bold = Font(-24, 0, FW_BOLD);
  ASSERT_TRUE(small && large && bold);
  LOGFONTW back{};
  ASSERT_EQ(GetObjectW(large, sizeof back, &back), static_cast<int>(sizeof(LOGFONTW)));
  EXPECT_EQ(back.lfHeight, -24);
  EXPECT_EQ(std::u16string(back.lfFaceName), u"DejaVu Sans");
  // The stock font tells the UI font's face.
  ASSERT_EQ(GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof back, &back), static_cast<int>(sizeof(LOGFONTW)));
  EXPECT_EQ(back.lfHeight, -11);

  const std::u16string text = u"Stamp";
  auto extent = [&](HFONT f) {
    HGDIOBJ was = SelectObject(mem_, f);
    SIZE s{};
    EXPECT_TRUE(GetTextExtentPoint32W(mem_, text.c_str(), static_cast<int>(text.size()), &s));
    SelectObject(mem_, was);
    return s;
  };
  const SIZE s12 = extent(small), s24 = extent(large), sBold = extent(bold);
  EXPECT_GE(s12.cy, 12);
  EXPECT_GE(s24.cy, 24);
  EXPECT_GT(s24.cx, s12.cx * 3 / 2);
  EXPECT_GT(sBold.cx, s24.cx);  // the bold face is wider
  // A positive height is the cell: the extent's height is that height.
  HFONT cell = Font(30, 0);
  EXPECT_EQ(extent(cell).cy, 30);

  // A + B + C of each character is its advance; their sum is the extent.
  HGDIOBJ was = SelectObject(mem_, large);
  ABC abc[5] = {};
  long sum = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    ASSERT_TRUE(GetCharABCWidthsW(mem_, text[i], text[i], &abc[i]));
    EXPECT_GT(abc[i].abcB, 0u);
    sum += abc[i].abcA + static_cast<long>(abc[i].abcB) + abc[i].abcC;
  }
  EXPECT_EQ(sum, s24.cx);
  ABC range[3] = {};
  ASSERT_TRUE(GetCharABCWidthsW(mem_, u'a', u'c', range));
  EXPECT_FALSE(GetCharABCWidthsW(mem_, u'c', u'a', range));
  SelectObject(mem_, was);
  for (HFONT f : {small, large, bold, cell}) EXPECT_TRUE(DeleteObject(f));
}

TEST_F(Shapes, EscapementTurnsTextAboutTheTopLeftOfItsCell) {
  // A long bar of text from (32, 32) in each direction: its ink lies on the
  // side the turn points to, long along the text and short across it.
  const std::u16string text = u"HHHH";
  SetBkMode(mem_, TRANSPARENT);
  SetTextColor(mem_, kBlack);
  const struct {
    LONG escapement;
    bool wide;  // the ink is wider than tall
    int dx;     // where the ink's middle lies from (32, 32): -1, 0 (either), 1
    int dy;
  } cases[] = {
      {0, true, 1, 1},      // to the right, the cell below the point
      {900, false, 1, -1},  // upwards, the cell to the right
      {1800, true, -1, -1}, // to the left, upside down above the point
      {2700, false, -1, 1}, // downwards, the cell to the left
      {3600, true, 1, 1},   // a whole turn is no turn
  };
  for (const auto& c : cases) {
    Clear();
    HFONT f = Font(-12, c.escapement);
    HGDIOBJ was = SelectObject(mem_, f);
    ASSERT_TRUE(TextOutW(mem_, 32, 32, text.c_str(), static_cast<int>(text.size())));
    SelectObject(mem_, was);
    EXPECT_TRUE(DeleteObject(f));
    const Ink ink = InkBox();
    ASSERT_GT(ink.count, 0) << c.escapement;
    EXPECT_EQ(ink.Width() > ink.Height(), c.wide) << c.escapement;
    const int mx = (ink.left + ink.right) / 2 - 32, my = (ink.top + ink.bottom) / 2 - 32;
    EXPECT_EQ(mx > 0 ? 1 : -1, c.dx) << c.escapement << " middle x " << mx;
    EXPECT_EQ(my > 0 ? 1 : -1, c.dy) << c.escapement << " middle y " << my;
  }
  // At 45 degrees the bar runs up and to the right, as wide as tall.
  Clear();
  HFONT f = Font(-12, 450);
  HGDIOBJ was = SelectObject(mem_, f);
  TextOutW(mem_, 8, 56, text.c_str(), static_cast<int>(text.size()));
  SelectObject(mem_, was);
  EXPECT_TRUE(DeleteObject(f));
  const Ink ink = InkBox();
  EXPECT_NEAR(ink.Width(), ink.Height(), 4);
  EXPECT_GT(ink.right, 8 + 20);
  EXPECT_LT(ink.top, 56 - 20);
}

TEST_F(Shapes, PathsOfTextAreStrokedWithThePenOrFilledWithTheBrush) {
  Drop();
  Make(48, 48);
  HFONT f = Font(-40, 0, FW_BOLD);
  HGDIOBJ oldFont = SelectObject(mem_, f);
  SetBkMode(mem_, TRANSPARENT);
  SetTextColor(mem_, kBlack);
  // Filled text: the stem of the "I" is solid.
  ASSERT_TRUE(TextOutW(mem_, 4, 0, u"I", 1));
  const Ink solid = InkBox();
  ASSERT_GT(solid.Width(), 4);
  const int mx = (solid.left + solid.right) / 2, my = (solid.top + solid.bottom) / 2;
  EXPECT_EQ(GetPixel(mem_, mx, my), kBlack);

  // Stroked: the outline in the pen's colour, the inside left white.
  Clear();
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HGDIOBJ oldPen = SelectObject(mem_, pen);
  EXPECT_FALSE(StrokePath(mem_));  // no path yet
  ASSERT_TRUE(BeginPath(mem_));
  ASSERT_TRUE(TextOutW(mem_, 4, 0, u"I", 1));
  EXPECT_EQ(InkBox().count, 0);      // recorded, not drawn
  EXPECT_FALSE(StrokePath(mem_));    // not ended
  ASSERT_TRUE(EndPath(mem_));
  ASSERT_TRUE(StrokePath(mem_));
  const Ink outline = InkBox();
  EXPECT_EQ(GetPixel(mem_, mx, my), kWhite);
  EXPECT_EQ(GetPixel(mem_, outline.left, my), kRed);
  EXPECT_NEAR(outline.left, solid.left, 1);
  EXPECT_NEAR(outline.right, solid.right, 1);
  EXPECT_FALSE(StrokePath(mem_));  // a path is drawn once

  // Filled: the brush covers the inside.
  Clear();
  HBRUSH brush = CreateSolidBrush(kBlue);
  HGDIOBJ oldBrush = SelectObject(mem_, brush);
  ASSERT_TRUE(BeginPath(mem_));
  const POINT square[] = {{2, 2}, {12, 2}, {12, 12}, {2, 12}};
  ASSERT_TRUE(Polygon(mem_, square, 4));
  ASSERT_TRUE(EndPath(mem_));
  ASSERT_TRUE(FillPath(mem_));
  EXPECT_EQ(GetPixel(mem_, 6, 6), kBlue);
  EXPECT_EQ(GetPixel(mem_, 13, 6), kWhite);
  // An aborted path draws nothing.
  Clear();
  BeginPath(mem_);
  Polygon(mem_, square, 4);
  ASSERT_TRUE(AbortPath(mem_));
  EXPECT_FALSE(FillPath(mem_));
  EXPECT_EQ(InkBox().count, 0);

  SelectObject(mem_, oldBrush);
  SelectObject(mem_, oldPen);
  SelectObject(mem_, oldFont);
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(f));
}

}  // namespace
