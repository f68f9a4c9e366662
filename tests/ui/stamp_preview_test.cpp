// The stamp and copy-guard previews drawn over the page picture of the
// orientation preview (page 1002), through the picture control's paint and
// the stamp module's answer to its event, on a printer of the built-in
// model: the colour table, the turned frame at the tables' corners, the
// font height floors, the tiling step, the merges (opaque or multiplied, on
// a true-colour and on a palette display), the copy guard's alternating
// rows, nothing drawn with the functions off, settings left byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "modules/stamp_module.h"
#include "pages/controls/control_classes.h"
#include "pages/pages.h"
#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "settings/devmode_layout.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "support/win_files.h"
#include "ui/pictures.h"
#include "ui/res_fixture.h"
#include "ui/stamp_preview.h"
#include "win/gdi.h"

namespace {

// The composition is the size of the portrait preview box.
constexpr int kW = 50, kH = 69;
// The stamp bitmap's place: the box less 2 pixels, centred and nudged
// (portrait: x = 25 - 24 - 1, y = 34 - 33 - 2).
constexpr LONG kStampX = 0, kStampY = -1, kCanvasW = 48, kCanvasH = 67;

// The data-file keys of the stamp items, in the kind-8 block's order.
constexpr WORD kStampKeys[14] = {896, 912, 918, 905, 914, 904, 911, 913, 897, 919, 906, 907, 902, 908};

using Pixels = std::vector<COLORREF>;

class StampPreviewTest : public ResourcePrinterTest {
 protected:
  StampPreviewTest() : ResourcePrinterTest(u"Stamp Preview Printer") {}
  void SetUp() override {
    ResourcePrinterTest::SetUp();
    ASSERT_GE(PageBindControls(ctx_), 0);
    page_ = CtxFindPageById(ctx_, 1002);
    ASSERT_NE(page_, nullptr);
    preview_ = CtxFindControlById(ctx_, page_, 2116);
    ASSERT_NE(preview_, nullptr);
    // The orientation preview shows the stamp: its class data names the
    // stamp's items.
    const auto* keys = CtlSubRecordOf<StampKeysSubRecord>(preview_);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(std::vector<WORD>(keys->keys, keys->keys + 14), std::vector<WORD>(kStampKeys, kStampKeys + 14));
    ItemSetById(ctx_, ItemId::dmOrientation, 1);  // portrait: picture 6004, box 50 x 69
    // A4 at 600 dpi: the shorter side is 8 whole inches.
    ItemSetById(ctx_, ItemId::zdmDstResolutionW, 600);
    ItemSetById(ctx_, ItemId::zdmDstPaperWidthDot, 4960);
    ItemSetById(ctx_, ItemId::zdmDstPaperLengthDot, 7016);
    SetStamp(u"AB", 144, 0, 1, 1, 100, 1);
  }
  void TearDown() override {
    PlatUserSetPaletteDisplay(FALSE);
    ResourcePrinterTest::TearDown();
  }
  void SetText(WORD id, const WCHAR* text) {
    ItemRecord* rec = ItemFindById(ctx_, id);
    ASSERT_NE(rec, nullptr) << id;
    ItemSetString(ctx_, rec, text);
  }
  // A text stamp: text, size, angle, effect, colour code, density, opacity.
  void SetStamp(const WCHAR* text, LONG points, LONG angle, LONG effect, LONG colour, LONG density, LONG opaque) {
    ItemSetById(ctx_, ItemId::zdmFuncSelectWaterMark, 1);
    ItemSetById(ctx_, ItemId::zdmWmKind, 1);
    SetText(ItemId::wdmWmChar, text);
    SetText(ItemId::wdmWmFontName, u"DejaVu Sans");
    ItemSetById(ctx_, ItemId::wdmWmFontStyle, 0);
    ItemSetById(ctx_, ItemId::wdmWmFontPoint, points);
    ItemSetById(ctx_, ItemId::wdmWmAngle, angle);
    ItemSetById(ctx_, ItemId::wdmWmEffect, effect);
    ItemSetById(ctx_, ItemId::wdmWmColor, colour);
    ItemSetById(ctx_, ItemId::wdmWmDensity, density);
    ItemSetById(ctx_, ItemId::wdmWmOpaque, opaque);
    ItemSetById(ctx_, ItemId::wdmWmPosi, 0);
    ItemSetById(ctx_, ItemId::wdmWmPosiTile, 0);
  }
  // The picture control painted into a white memory bitmap of the box.
  Pixels Paint() { return PaintWith([&](HDC dc, const RECT& r) { CtlPaintPictureValues(ctx_, page_, preview_, dc, &r); }); }
  template <class F>
  Pixels PaintWith(F draw) {
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(mem, kW, kH);
    HGDIOBJ old = SelectObject(mem, bmp);
    PatBlt(mem, 0, 0, kW, kH, WHITENESS);
    const RECT r{0, 0, kW, kH};
    draw(mem, r);
    Pixels out(static_cast<size_t>(kW * kH));
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) out[static_cast<size_t>(y * kW + x)] = GetPixel(mem, x, y);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    return out;
  }
  static COLORREF At(const Pixels& p, LONG x, LONG y) {
    if (x < 0 || y < 0 || x >= kW || y >= kH) return CLR_INVALID;
    return p[static_cast<size_t>(y * kW + x)];
  }
  // The page picture alone: the stamp function off.
  Pixels Page() {
    const LONG on = static_cast<LONG>(ItemGetById(ctx_, ItemId::zdmFuncSelectWaterMark));
    ItemSetById(ctx_, ItemId::zdmFuncSelectWaterMark, 0);
    Pixels p = Paint();
    ItemSetById(ctx_, ItemId::zdmFuncSelectWaterMark, on);
    return p;
  }
  // The box of the stamp's text as the preview measures it: its font's
  // extent (A + B + C widths no wider for this face), plus 2 and 10.
  SIZE TextBox(const std::u16string& text, LONG points, LONG angle) {
    LOGFONTW lf{};
    lf.lfHeight = StampPreviewFontHeight(points, 4960, 600, angle % 360 != 0);
    lf.lfEscapement = (angle % 360) * 10;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::u16string face = u"DejaVu Sans";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT f = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, f);
    SIZE s{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &s);
    SelectObject(dc, old);
    DeleteObject(f);
    DeleteDC(dc);
    return SIZE{s.cx + 2, s.cy + 10};
  }
  // The frame's corners of a stamp turned by angle, as the tables put
  // them: the corners turned about (0, 0), moved so the smallest x and y
  // are 0, at the place the position code gives, in the composition.
  std::vector<POINT> FrameCorners(SIZE box, LONG angle, LONG* ew = nullptr, LONG* eh = nullptr) {
    const LONG xs[4] = {0, 0, box.cx, box.cx}, ys[4] = {0, box.cy, box.cy, 0};
    std::vector<POINT> pts(4);
    LONG minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
      StampRotatePoint(angle, xs[i], ys[i], &pts[i].x, &pts[i].y);
      minX = i ? std::min(minX, pts[i].x) : pts[i].x;
      minY = i ? std::min(minY, pts[i].y) : pts[i].y;
      maxX = i ? std::max(maxX, pts[i].x) : pts[i].x;
      maxY = i ? std::max(maxY, pts[i].y) : pts[i].y;
    }
    LONG px = 0, py = 0;
    StampPlace(0, kCanvasW, kCanvasH, maxX - minX, maxY - minY, &px, &py);
    for (POINT& p : pts) p = POINT{p.x - minX + px + kStampX, p.y - minY + py + kStampY};
    if (ew) *ew = maxX - minX;
    if (eh) *eh = maxY - minY;
    return pts;
  }
  PageRecord* page_ = nullptr;
  ControlRecord* preview_ = nullptr;
  uiharness::Harness ui_;
};

TEST_F(StampPreviewTest, TheFrameTakesTheColourOfTheTable) {
  // The frame's pen is the stamp's colour: its corner pixels show the
  // colour of the code at the density, exactly.
  struct Case {
    LONG code, density;
    COLORREF want;
  } cases[] = {
      {0, 100, RGB(0, 0, 0)},       {1, 100, RGB(255, 0, 0)},     {2, 100, RGB(0, 255, 0)},
      {3, 100, RGB(0, 0, 255)},     {4, 100, RGB(0, 255, 255)},   {5, 100, RGB(255, 0, 255)},
      {6, 100, RGB(255, 255, 0)},   {9, 100, RGB(0, 0, 0)},       {1, 50, RGB(255, 128, 128)},
      {0, 0, RGB(255, 255, 255)},
  };
  const SIZE box = TextBox(u"AB", 144, 0);
  const std::vector<POINT> corners = FrameCorners(box, 0);
  for (const Case& c : cases) {
    SetStamp(u"AB", 144, 0, 1, c.code, c.density, 1);
    const Pixels p = Paint();
    for (const POINT& pt : corners) EXPECT_EQ(At(p, pt.x, pt.y), c.want) << c.code << "/" << c.density << " at " << pt.x << "," << pt.y;
  }
}

TEST_F(StampPreviewTest, ATurnedStampLandsWhereTheTablesPutIt) {
  // A red rectangle frame around "AB" at 0, 45, 90 and 180 degrees (and
  // 405, a whole turn more than 45): each corner of the turned frame is a
  // red pixel at the place the sine and cosine tables give.
  for (LONG angle : {0, 45, 90, 180, 405}) {
    SetStamp(u"AB", 144, angle, 1, 1, 100, 1);
    const SIZE box = TextBox(u"AB", 144, angle);
    const Pixels p = Paint();
    for (const POINT& pt : FrameCorners(box, angle))
      EXPECT_EQ(At(p, pt.x, pt.y), RGB(255, 0, 0)) << angle << " degrees at " << pt.x << "," << pt.y;
  }
  // 45 and 405 degrees draw the same picture.
  SetStamp(u"AB", 144, 45, 1, 1, 100, 1);
  const Pixels a = Paint();
  SetStamp(u"AB", 144, 405, 1, 1, 100, 1);
  EXPECT_EQ(Paint(), a);
}

TEST_F(StampPreviewTest, TinyStampsKeepAFontOfTwoOrThreePixels) {
  // A 1-point stamp on A4 asks for a height of 0: it is drawn 2 pixels
  // high, 3 when turned, never in the default size a height of 0 would be.
  const Pixels page = Page();
  for (LONG angle : {0, 90}) {
    SetStamp(u"WWWW", 1, angle, 0, 0, 100, 1);
    const Pixels p = Paint();
    int top = kH, bottom = -1, left = kW, right = -1;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (At(p, x, y) != At(page, x, y)) {
          top = std::min(top, y), bottom = std::max(bottom, y);
          left = std::min(left, x), right = std::max(right, x);
        }
    ASSERT_GE(bottom, 0) << angle << ": something is drawn";
    const int across = angle == 0 ? bottom - top + 1 : right - left + 1;
    EXPECT_LE(across, angle == 0 ? 3 : 4) << angle;
  }
}

TEST_F(StampPreviewTest, TilesStepByTheExtentPlusOne) {
  SetStamp(u"A", 72, 0, 1, 3, 100, 1);
  ItemSetById(ctx_, ItemId::wdmWmPosiTile, 1);
  const SIZE box = TextBox(u"A", 72, 0);
  const Pixels p = Paint();
  // Cells from the bitmap's top left, each extent + 1 after the last: the
  // top-left corner of every cell of the first two rows and columns.
  for (LONG row = 0; row < 2; ++row)
    for (LONG col = 0; col < 2; ++col) {
      const LONG x = kStampX + col * (box.cx + 1), y = kStampY + row * (box.cy + 1);
      EXPECT_EQ(At(p, x, y + 1), RGB(0, 0, 255)) << row << "," << col;
      EXPECT_EQ(At(p, x + box.cx, y + box.cy), RGB(0, 0, 255)) << row << "," << col;
    }
}

TEST_F(StampPreviewTest, OpaqueStampsCoverAndOthersMultiplyOnEveryDisplay) {
  // On a true-colour display the frame is drawn in the colour; on a
  // palette display that lacks the colour it is drawn black into a second
  // bitmap and coloured at the merge (pattern OR, or cut out, inverted,
  // pattern AND and ORed in). Either way an opaque stamp shows the colour
  // itself and one that is not multiplies it onto the page: every pixel
  // keeps only bits the page had.
  const Pixels page = Page();
  const COLORREF colour = RGB(255, 128, 128);  // code 1 at density 50: not among the palette's colours
  for (BOOL palette : {FALSE, TRUE}) {
    PlatUserSetPaletteDisplay(palette);
    for (LONG opaque : {1, 0}) {
      SetStamp(u"AB", 144, 45, 1, 1, 50, opaque);
      const Pixels p = Paint();
      EXPECT_NE(p, page) << palette << opaque;
      for (const POINT& pt : FrameCorners(TextBox(u"AB", 144, 45), 45)) {
        const COLORREF under = At(page, pt.x, pt.y);
        EXPECT_EQ(At(p, pt.x, pt.y), opaque ? colour : (under & colour)) << palette << opaque;
      }
      if (!opaque)
        for (size_t i = 0; i < p.size(); ++i) ASSERT_EQ(p[i] & page[i], p[i]) << palette << " pixel " << i;
    }
  }
}

TEST_F(StampPreviewTest, NothingIsDrawnWhileTheFunctionIsOffAndSettingsStayAsTheyWere) {
  const Pixels page = Page();
  // The function on draws the stamp; an overlay stamp or an empty text
  // draw nothing, and so does a preview without stamp keys (the others of
  // the model: this one's keys taken away).
  EXPECT_NE(Paint(), page);
  const ControlSubRecord* keys = preview_->subRecord;
  preview_->subRecord = nullptr;
  EXPECT_EQ(Paint(), page);
  preview_->subRecord = keys;
  ItemSetById(ctx_, ItemId::zdmWmKind, 3);
  EXPECT_EQ(Paint(), page);
  SetStamp(u"", 144, 0, 0, 1, 100, 1);
  EXPECT_EQ(Paint(), page);

  // Painting reads the settings only: the buffer is byte for byte the same
  // after a paint of every kind of stamp.
  SetStamp(u"AB", 144, 45, 3, 2, 70, 0);
  std::vector<BYTE> before(ctx_->settings, ctx_->settings + kDmSettingsBufferSize);
  Paint();
  ItemSetById(ctx_, ItemId::wdmWmPosiTile, 1);
  std::vector<BYTE> tiled(ctx_->settings, ctx_->settings + kDmSettingsBufferSize);
  Paint();
  EXPECT_EQ(std::vector<BYTE>(ctx_->settings, ctx_->settings + kDmSettingsBufferSize), tiled);
  EXPECT_NE(before, tiled);
}

TEST_F(StampPreviewTest, PaperUnderAnInchOrNoResolutionDrawsWithoutDividingByZero) {
  // The font height and the picture size divide by the shorter side in
  // inches: a side under one inch, or a resolution of 0, counts as one.
  for (LONG resolution : {600, 0}) {
    ItemSetById(ctx_, ItemId::zdmDstResolutionW, resolution);
    ItemSetById(ctx_, ItemId::zdmDstPaperWidthDot, 300);
    SetStamp(u"AB", 10, 30, 2, 1, 100, 1);
    EXPECT_NE(Paint(), Page()) << resolution;
    ItemSetById(ctx_, ItemId::zdmDstPaperWidthDot, 0);
    EXPECT_NE(Paint(), Page()) << resolution;
  }
}

// A picture file of w x h red pixels (24 bits, bottom-up), its header of
// headerSize bytes.
std::vector<BYTE> RedBmp(LONG w, LONG h, DWORD headerSize) {
  std::vector<BYTE> f(14 + 40);
  f[0] = 'B';
  f[1] = 'M';
  BITMAPINFOHEADER info{};
  info.biSize = headerSize;
  info.biWidth = w;
  info.biHeight = h;
  info.biPlanes = 1;
  info.biBitCount = 24;
  std::memcpy(f.data() + 14, &info, sizeof info);
  const DWORD offset = 54;
  std::memcpy(f.data() + 10, &offset, 4);
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
  for (LONG y = 0; y < h; ++y) {
    std::vector<BYTE> row(stride, 0);
    for (LONG x = 0; x < w; ++x) row[static_cast<size_t>(x) * 3 + 2] = 0xFF;
    f.insert(f.end(), row.begin(), row.end());
  }
  return f;
}

TEST_F(StampPreviewTest, APictureStampIsScaledToItsSizeOnThePaper) {
  // 40 pixels at 1,000 percent are 400 hundredths of an inch: 2,400 dots at
  // 600 dpi, 24 preview pixels on a shorter side of 4,960 dots, centred.
  CreateDirectoryW(u"C:\\pics", nullptr);
  const auto red = RedBmp(40, 40, 40);
  ASSERT_TRUE(imgtest::WriteWin(u"C:\\pics\\stamp.bmp", red.data(), red.size()));
  ItemSetById(ctx_, ItemId::zdmWmKind, 2);
  SetText(ItemId::wdmWmImage, u"C:\\pics\\stamp.bmp");
  ItemSetById(ctx_, ItemId::wdmWmFontScale, 1000);
  const Pixels p = Paint();
  const LONG x0 = kStampX + (kCanvasW - 24) / 2, y0 = kStampY + (kCanvasH - 24) / 2;
  for (const POINT& pt : {POINT{x0, y0}, POINT{x0 + 23, y0}, POINT{x0, y0 + 23}, POINT{x0 + 23, y0 + 23}})
    EXPECT_EQ(At(p, pt.x, pt.y), RGB(255, 0, 0)) << pt.x << "," << pt.y;
  EXPECT_NE(At(p, x0 - 1, y0), RGB(255, 0, 0));
  EXPECT_NE(At(p, x0 + 24, y0 + 24), RGB(255, 0, 0));
  // A picture whose header is not the 40-byte one, or a missing file,
  // draws nothing.
  const Pixels page = Page();
  const auto other = RedBmp(40, 40, 108);
  ASSERT_TRUE(imgtest::WriteWin(u"C:\\pics\\v5.bmp", other.data(), other.size()));
  SetText(ItemId::wdmWmImage, u"C:\\pics\\v5.bmp");
  EXPECT_EQ(Paint(), page);
  SetText(ItemId::wdmWmImage, u"C:\\pics\\missing.bmp");
  EXPECT_EQ(Paint(), page);
}

// The copy-guard preview over a control with the copy-guard page's id: the
// model has no copy-guard preview control, so its record is the preview's
// with the id of the text preview.
TEST_F(StampPreviewTest, CopyGuardRowsAlternateUpsideDownWithReverseAndRepeat) {
  ItemSetById(ctx_, ItemId::zdmFuncSelectWaterMark, 0);
  ItemSetById(ctx_, ItemId::zdmFuncSelectCopyProtect, 1);
  ItemSetById(ctx_, ItemId::zdmCopyProtectColor, 0);
  ItemSetById(ctx_, ItemId::zdmCopyProtectDensity, 5);
  ItemSetById(ctx_, ItemId::zdmCopyProtectFuncSelectCopyGuard, 0);
  ItemSetById(ctx_, ItemId::zdmCopyProtectFuncSelectRepeat, 1);
  ItemSetById(ctx_, ItemId::zdmCopyProtectLinePitch, 0);
  ItemSetById(ctx_, ItemId::zdmCopyProtectAngle, 0);
  ItemSetById(ctx_, ItemId::zdmCopyProtectFontPoint, 144);
  ItemSetById(ctx_, ItemId::zdmCopyProtectFontStyle, 1);
  SetText(ItemId::zdmCopyProtectChar, u"TTTTTT");
  SetText(ItemId::zdmCopyProtectFontName, u"DejaVu Sans");
  ControlRecord guard = *preview_;
  guard.controlId = 2943;
  guard.subRecord = nullptr;
  auto draw = [&](LONG reverse) {
    ItemSetById(ctx_, ItemId::zdmCopyProtectFuncSelectReverse, reverse);
    return PaintWith([&](HDC dc, const RECT& r) {
      ResBeginOffscreen(ctx_);
      ResDrawPicture(ctx_, page_, preview_, nullptr, dc, &r, 6004, 0, 0);
      UiDrawCopyGuardPreview(ctx_, &guard, 50, 69, nullptr, &r);
      ResEndOffscreen(ctx_, nullptr, dc, &r);
    });
  };
  // The rows are the text's cell high; the guard bitmap starts 1 above.
  LOGFONTW lf{};
  lf.lfHeight = StampPreviewFontHeight(144, 4960, 600, 0);
  lf.lfWeight = FW_BOLD;
  std::u16string face = u"DejaVu Sans";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT f = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, f);
  SIZE cell{};
  GetTextExtentPoint32W(dc, u"T", 1, &cell);
  SelectObject(dc, old);
  DeleteObject(f);
  DeleteDC(dc);
  // Dark pixels in the upper and lower half of a row: a "T" is heavy at
  // its top, upside down at its bottom.
  ItemSetById(ctx_, ItemId::zdmFuncSelectCopyProtect, 0);
  const Pixels page = draw(0);
  ItemSetById(ctx_, ItemId::zdmFuncSelectCopyProtect, 1);
  auto halves = [&](const Pixels& p, int row, int* upper, int* lower) {
    *upper = *lower = 0;
    const int y0 = -1 + row * cell.cy;
    for (int y = std::max(0, y0); y < std::min(kH, y0 + cell.cy); ++y)
      for (int x = 0; x < kW; ++x)
        if (At(p, x, y) != At(page, x, y) && GetRValue(At(p, x, y)) < 100) (y < y0 + cell.cy / 2 ? *upper : *lower) += 1;
  };
  const Pixels plain = draw(0), reversed = draw(1);
  for (int row = 0; row < 2; ++row) {
    int up = 0, low = 0, rup = 0, rlow = 0;
    halves(plain, row, &up, &low);
    halves(reversed, row, &rup, &rlow);
    EXPECT_GT(up, low) << "row " << row << " upright";
    if (row == 0) {
      EXPECT_GT(rup, rlow) << "the first row stays upright";
    } else {
      EXPECT_GT(rlow, rup) << "the second row is upside down";
    }
  }
  // The pattern sample (2931) is the colour over the whole bitmap, at the
  // shown density; another control shows no pattern.
  ItemSetById(ctx_, ItemId::zdmCopyProtectColor, 1);
  ItemSetById(ctx_, ItemId::zdmCopyProtectDensity, 5);
  guard.controlId = 2931;
  const Pixels sample = draw(0);
  for (const POINT& pt : {POINT{0, 0}, POINT{46, 0}, POINT{0, 64}, POINT{46, 64}, POINT{20, 30}})
    EXPECT_EQ(At(sample, pt.x, pt.y), RGB(255, 0, 0)) << pt.x << "," << pt.y;
  guard.controlId = 2116;
  EXPECT_EQ(draw(0), page);
  // With the copy-guard function off nothing is drawn over the page.
  EXPECT_NE(plain, page);
  ItemSetById(ctx_, ItemId::zdmFuncSelectWaterMark, 0);
  EXPECT_EQ(page, Page());
}

}  // namespace
