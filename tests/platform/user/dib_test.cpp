// Device-independent bitmaps and stretching: DIB sections of every depth
// seen from both sides (the program's bits and GDI's drawing), reading a
// bitmap back with GetDIBits, StretchBlt under each stretch mode and with
// the ROPs that compose pictures, SetDIBitsToDevice and StretchDIBits with
// their source rows, and DIB headers that do not match their data refused
// before a pixel is read; and the UI font's fallback for characters it
// lacks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plat/ui_harness.h"
#include "win/gdi.h"
#include "win/kernel.h"

namespace {

// A DIB header and colour table, as a program lays them out.
struct Info {
  BITMAPINFOHEADER h{};
  RGBQUAD colours[256] = {};
  const BITMAPINFO* bmi() const { return reinterpret_cast<const BITMAPINFO*>(this); }
  BITMAPINFO* bmi() { return reinterpret_cast<BITMAPINFO*>(this); }
};

Info Header(LONG w, LONG h, WORD bpp, DWORD compression = BI_RGB, DWORD sizeImage = 0, DWORD used = 0) {
  Info i;
  i.h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, bpp, compression, sizeImage, 0, 0, used, 0};
  return i;
}

RGBQUAD Quad(COLORREF c) { return RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0}; }

size_t Stride(LONG w, int bpp) { return (static_cast<size_t>(w) * static_cast<size_t>(bpp) + 31) / 32 * 4; }

class Dibs : public testing::Test {
 protected:
  void SetUp() override {
    dc = CreateCompatibleDC(nullptr);
    target = CreateCompatibleBitmap(dc, 16, 16);
    old = SelectObject(dc, target);
    Fill(RGB(255, 255, 255));
  }
  void TearDown() override {
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(target));
    EXPECT_TRUE(DeleteDC(dc));
  }
  void Fill(COLORREF c, RECT r = RECT{0, 0, 16, 16}) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  // A source DC over a new w x h bitmap with pixels by (x, y).
  HDC Source(int w, int h, COLORREF (*at)(int, int)) {
    HDC s = CreateCompatibleDC(dc);
    HBITMAP b = CreateCompatibleBitmap(dc, w, h);
    srcOld = SelectObject(s, b);
    srcBmp = b;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        RECT r{x, y, x + 1, y + 1};
        HBRUSH br = CreateSolidBrush(at(x, y));
        FillRect(s, &r, br);
        DeleteObject(br);
      }
    return s;
  }
  void FreeSource(HDC s) {
    SelectObject(s, srcOld);
    DeleteObject(srcBmp);
    DeleteDC(s);
  }
  HDC dc = nullptr;
  HBITMAP target = nullptr, srcBmp = nullptr;
  HGDIOBJ old = nullptr, srcOld = nullptr;
};

TEST_F(Dibs, SectionsOfEveryDepthShowTheProgramsBitsAndTakeDrawing) {
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
  for (WORD bpp : {1, 4, 8, 24, 32})
    for (LONG sign : {1, -1}) {
      SCOPED_TRACE(std::to_string(bpp) + (sign > 0 ? " bottom-up" : " top-down"));
      Info info = Header(5, 3 * sign, bpp);
      if (bpp <= 8) {
        info.colours[0] = Quad(red);
        info.colours[1] = Quad(blue);
      }
      void* raw = nullptr;
      HBITMAP dib = CreateDIBSection(dc, info.bmi(), DIB_RGB_COLORS, &raw, nullptr, 0);
      ASSERT_TRUE(dib);
      ASSERT_TRUE(raw);
      auto* bits = static_cast<unsigned char*>(raw);
      size_t stride = Stride(5, bpp);
      // The program writes blue at (1, 0), the top row's second pixel, in
      // the section's own format.
      size_t top = sign > 0 ? 2 * stride : 0;
      switch (bpp) {
        case 1: bits[top] = 0x40; break;
        case 4: bits[top] = 0x01; break;
        case 8: bits[top + 1] = 1; break;
        default: bits[top + bpp / 8] = 0xFF; break;  // blue is the first byte
      }
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ prev = SelectObject(mem, dib);
      // A new section is all zero bits: entry 0 (red) or black.
      COLORREF zero = bpp <= 8 ? red : RGB(0, 0, 0);
      EXPECT_EQ(GetPixel(mem, 0, 0), zero);
      EXPECT_EQ(GetPixel(mem, 1, 0), blue);
      // Drawing lands in the program's bits: blue over the bottom row.
      RECT bottom{0, 2, 5, 3};
      HBRUSH b = CreateSolidBrush(blue);
      FillRect(mem, &bottom, b);
      DeleteObject(b);
      size_t low = sign > 0 ? 0 : 2 * stride;
      switch (bpp) {
        case 1: EXPECT_EQ(bits[low] & 0xF8, 0xF8); break;
        case 4: EXPECT_EQ(bits[low], 0x11); break;
        case 8: EXPECT_EQ(bits[low + 4], 1); break;
        default: EXPECT_EQ(bits[low + 4 * (bpp / 8)], 0xFF); break;
      }
      // A section is also a blit source.
      EXPECT_TRUE(BitBlt(dc, 0, 0, 5, 3, mem, 0, 0, SRCCOPY));
      EXPECT_EQ(GetPixel(dc, 1, 0), blue);
      EXPECT_EQ(GetPixel(dc, 3, 2), blue);
      BITMAP about{};
      ASSERT_EQ(GetObjectW(dib, sizeof about, &about), static_cast<int>(sizeof about));
      EXPECT_EQ(about.bmWidth, 5);
      EXPECT_EQ(about.bmHeight, 3);
      EXPECT_EQ(about.bmBitsPixel, bpp);
      EXPECT_EQ(about.bmWidthBytes, static_cast<LONG>(stride));
      EXPECT_EQ(about.bmBits, raw);
      SelectObject(mem, prev);
      DeleteDC(mem);
      EXPECT_TRUE(DeleteObject(dib));
    }
}

TEST_F(Dibs, GetDIBitsGivesTheHeaderAndRowsInTheAskedFormat) {
  Fill(RGB(10, 20, 30));
  Fill(RGB(255, 255, 255), RECT{0, 0, 16, 1});  // the top row white
  Info info = Header(0, 0, 0);
  SelectObject(dc, old);  // a bitmap is read while no DC holds it
  ASSERT_EQ(GetDIBits(dc, target, 0, 16, nullptr, info.bmi(), DIB_RGB_COLORS), 1);
  EXPECT_EQ(info.h.biWidth, 16);
  EXPECT_EQ(info.h.biHeight, 16);
  EXPECT_EQ(info.h.biBitCount, 32);
  EXPECT_EQ(info.h.biSizeImage, 16u * 16u * 4u);
  // 24 bits, bottom-up: the last row in memory is the white top row.
  info = Header(16, 16, 24);
  std::vector<unsigned char> rows(Stride(16, 24) * 16);
  ASSERT_EQ(GetDIBits(dc, target, 0, 16, rows.data(), info.bmi(), DIB_RGB_COLORS), 16);
  EXPECT_EQ(std::vector<unsigned char>(rows.begin(), rows.begin() + 3), (std::vector<unsigned char>{30, 20, 10}));
  EXPECT_EQ(rows[15 * Stride(16, 24)], 255);
  // 1 bit: the fixed black-and-white table, each pixel its nearest entry.
  info = Header(16, -16, 1);
  std::vector<unsigned char> mono(Stride(16, 1) * 16);
  ASSERT_EQ(GetDIBits(dc, target, 0, 16, mono.data(), info.bmi(), DIB_RGB_COLORS), 16);
  EXPECT_EQ(info.colours[1].rgbRed, 255);
  EXPECT_EQ(mono[0], 0xFF);                 // the white top row
  EXPECT_EQ(mono[Stride(16, 1)], 0x00);     // dark rows are black
  // A band of scans, and a format the bitmap cannot give.
  EXPECT_EQ(GetDIBits(dc, target, 14, 8, rows.data(), Header(16, 16, 24).bmi(), DIB_RGB_COLORS), 2);
  Info wrong = Header(8, 16, 24);
  EXPECT_EQ(GetDIBits(dc, target, 0, 16, rows.data(), wrong.bmi(), DIB_RGB_COLORS), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SelectObject(dc, target);
}

TEST_F(Dibs, StretchBltScalesByTheStretchModeAndMirrors) {
  // A 4 x 1 source of two dark and two light pixels, shrunk to 2 x 1: the
  // mode decides how each pair is merged.
  HDC src = Source(4, 1, [](int x, int) { return x % 2 ? RGB(0xF0, 0xF0, 0xF0) : RGB(0x30, 0x50, 0x70); });
  const struct {
    int mode;
    COLORREF want;
  } modes[] = {
      {BLACKONWHITE, RGB(0x30, 0x50, 0x70)},
      {WHITEONBLACK, RGB(0xF0, 0xF0, 0xF0)},
      {COLORONCOLOR, RGB(0xF0, 0xF0, 0xF0)},  // the middle pixel of the pair
      {HALFTONE, RGB(0x90, 0xA0, 0xB0)},
  };
  EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);
  for (auto& m : modes) {
    EXPECT_NE(SetStretchBltMode(dc, m.mode), 0);
    ASSERT_TRUE(StretchBlt(dc, 0, 0, 2, 1, src, 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(GetPixel(dc, 0, 0), m.want) << m.mode;
    EXPECT_EQ(GetPixel(dc, 1, 0), m.want) << m.mode;
  }
  EXPECT_EQ(SetStretchBltMode(dc, 7), 0);
  EXPECT_EQ(GetStretchBltMode(dc), HALFTONE);
  FreeSource(src);
  // Enlarged 2 x 2 -> 8 x 8, each pixel a 4 x 4 block; a negative width
  // mirrors it left to right.
  src = Source(2, 2, [](int x, int y) { return RGB(x ? 255 : 0, y ? 255 : 0, 0); });
  ASSERT_TRUE(StretchBlt(dc, 0, 0, 8, 8, src, 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 4, 3), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 7, 7), RGB(255, 255, 0));
  ASSERT_TRUE(StretchBlt(dc, 8, 0, 8, 8, src, 2, 0, -2, 2, SRCCOPY));
  EXPECT_EQ(GetPixel(dc, 8, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 15, 0), RGB(0, 0, 0));
  FreeSource(src);
}

TEST_F(Dibs, StretchBltCombinesWithTheRopsPicturesAreComposedWith) {
  // Destination 0x0F0F0F, source 0x333333, pattern 0x555555, as BitBlt's
  // table, through a stretch of 1 x 1 onto 4 x 4.
  HDC src = Source(1, 1, [](int, int) { return RGB(0x33, 0x33, 0x33); });
  HBRUSH pattern = CreateSolidBrush(0x555555);
  HGDIOBJ prevBrush = SelectObject(dc, pattern);
  const struct {
    DWORD rop;
    COLORREF want;
  } cases[] = {
      {SRCCOPY, 0x333333},
      {SRCAND, 0x333333 & 0x0F0F0F},
      {SRCPAINT, 0x333333 | 0x0F0F0F},
      {MERGEPAINT, (~0x333333u | 0x0F0F0F) & 0xFFFFFF},
      {NOTSRCCOPY, ~0x333333u & 0xFFFFFF},
      {MERGECOPY, 0x333333 & 0x555555},
      {DSTINVERT, ~0x0F0F0Fu & 0xFFFFFF},
  };
  for (auto& c : cases) {
    Fill(0x0F0F0F);
    ASSERT_TRUE(StretchBlt(dc, 2, 2, 4, 4, src, 0, 0, 1, 1, c.rop));
    EXPECT_EQ(GetPixel(dc, 5, 5), c.want) << std::hex << c.rop;
    EXPECT_EQ(GetPixel(dc, 6, 6), 0x0F0F0Fu) << std::hex << c.rop;  // outside: untouched
  }
  SelectObject(dc, prevBrush);
  DeleteObject(pattern);
  FreeSource(src);
}

TEST_F(Dibs, DibsAreCopiedAndStretchedFromTheirSourceRows) {
  // An 8-bit bottom-up 4 x 4 DIB: row y (from the top) is colour y.
  Info info = Header(4, 4, 8, BI_RGB, 0, 4);
  const COLORREF row[4] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(200, 200, 0)};
  for (int i = 0; i < 4; ++i) info.colours[i] = Quad(row[i]);
  unsigned char bits[16];
  for (int scan = 0; scan < 4; ++scan) std::memset(bits + scan * 4, 3 - scan, 4);  // scan 0 is the bottom row
  EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 4, 4, 0, 0, 0, 4, bits, info.bmi(), DIB_RGB_COLORS), 4);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(GetPixel(dc, 2, y), row[y]) << y;
  // A part: 2 x 2 from source (1, 1) counted from the bottom-left: rows 1
  // and 2 from the top.
  Fill(RGB(255, 255, 255));
  EXPECT_EQ(SetDIBitsToDevice(dc, 10, 10, 2, 2, 1, 1, 0, 4, bits, info.bmi(), DIB_RGB_COLORS), 4);
  EXPECT_EQ(GetPixel(dc, 10, 10), row[1]);
  EXPECT_EQ(GetPixel(dc, 11, 11), row[2]);
  EXPECT_EQ(GetPixel(dc, 12, 12), RGB(255, 255, 255));
  // A band: the bits hold scans 2 and 3 only (the two top rows); the rest
  // of the destination is left alone.
  Fill(RGB(255, 255, 255));
  EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 4, 4, 0, 0, 2, 2, bits + 8, info.bmi(), DIB_RGB_COLORS), 2);
  EXPECT_EQ(GetPixel(dc, 0, 0), row[0]);
  EXPECT_EQ(GetPixel(dc, 0, 1), row[1]);
  EXPECT_EQ(GetPixel(dc, 0, 2), RGB(255, 255, 255));
  // Stretched to 8 x 8 through SRCPAINT over grey: each row twice as tall.
  Fill(RGB(0x10, 0x10, 0x10));
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 8, 8, 0, 0, 4, 4, bits, info.bmi(), DIB_RGB_COLORS, SRCPAINT), 4);
  EXPECT_EQ(GetPixel(dc, 7, 1), RGB(200, 0, 0) | RGB(0x10, 0x10, 0x10));
  EXPECT_EQ(GetPixel(dc, 0, 2), RGB(0, 200, 0) | RGB(0x10, 0x10, 0x10));
  EXPECT_EQ(GetPixel(dc, 0, 7), RGB(200, 200, 0) | RGB(0x10, 0x10, 0x10));
  EXPECT_EQ(GetPixel(dc, 8, 8), RGB(0x10, 0x10, 0x10));
  // A bitmap made from the DIB has its pixels.
  HBITMAP made = CreateDIBitmap(dc, &info.h, CBM_INIT, bits, info.bmi(), DIB_RGB_COLORS);
  ASSERT_TRUE(made);
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ prev = SelectObject(mem, made);
  EXPECT_EQ(GetPixel(mem, 3, 0), row[0]);
  EXPECT_EQ(GetPixel(mem, 3, 3), row[3]);
  SelectObject(mem, prev);
  DeleteDC(mem);
  DeleteObject(made);
  // An RLE-8 stream: one run of 4 pixels of colour 2 per row, then the end.
  Info rle = Header(4, 2, 8, BI_RLE8, 8, 4);
  for (int i = 0; i < 4; ++i) rle.colours[i] = Quad(row[i]);
  const unsigned char stream[] = {4, 2, 0, 0, 4, 1, 0, 1};
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 2, 0, 0, 4, 2, stream, rle.bmi(), DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(GetPixel(dc, 0, 1), row[2]);  // the first row of the stream is the bottom one
  EXPECT_EQ(GetPixel(dc, 0, 0), row[1]);
}

TEST_F(Dibs, HeadersThatDoNotMatchTheirDataAreRefusedBeforeAPixelIsRead) {
  // Each bad header is given with data of exactly the size it could claim
  // (its rows or stream), so that a read past them is caught by the
  // sanitizer; every call refuses and draws nothing.
  const struct {
    const char* what;
    Info info;
    size_t data;
  } cases[] = {
      {"a header not of 40 bytes", [] { Info i = Header(4, 4, 8); i.h.biSize = 108; return i; }(), 16},
      {"a zero width", Header(0, 4, 8), 16},
      {"a negative width", Header(-4, 4, 8), 16},
      {"a zero height", Header(4, 0, 8), 16},
      {"a side too long", Header(5000, 1, 8), 5000},
      {"two planes", [] { Info i = Header(4, 4, 8); i.h.biPlanes = 2; return i; }(), 16},
      {"16 bits per pixel", Header(4, 4, 16), 32},
      {"more colours than the bits index", Header(4, 4, 4, BI_RGB, 0, 17), 8},
      {"a colour table on true colour", Header(4, 4, 24, BI_RGB, 0, 2), 48},
      {"an image size smaller than the rows", Header(8, 8, 8, BI_RGB, 16), 16},
      {"an RLE stream of no size", Header(4, 4, 8, BI_RLE8, 0), 16},
      {"RLE-8 on 4 bits", Header(4, 4, 4, BI_RLE8, 8), 8},
      {"a top-down RLE stream", Header(4, -4, 8, BI_RLE8, 8), 8},
      {"an RLE stream without its end", Header(4, 4, 8, BI_RLE8, 4), 4},
      {"an RLE run past the edge", Header(4, 4, 8, BI_RLE8, 4), 4},
      {"an RLE move past the edge", Header(4, 4, 8, BI_RLE8, 6), 6},
  };
  const std::vector<std::vector<unsigned char>> streams = {
      {},
      {4, 1, 0, 0},        // a run of 4, then nothing
      {9, 1, 0, 1},        // a run of 9 in a row of 4
      {0, 2, 9, 0, 0, 1},  // a move 9 to the right
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> data(c.data, 0);
    if (std::string(c.what) == "an RLE stream without its end") data = streams[1];
    if (std::string(c.what) == "an RLE run past the edge") data = streams[2];
    if (std::string(c.what) == "an RLE move past the edge") data = streams[3];
    Fill(RGB(255, 255, 255));
    SetLastError(0);
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 4, 4, data.data(), c.info.bmi(), DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 4, 4, 0, 0, 0, 4, data.data(), c.info.bmi(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(CreateDIBitmap(dc, &c.info.h, CBM_INIT, data.data(), c.info.bmi(), DIB_RGB_COLORS), nullptr);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(dc, c.info.bmi(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
  }
  // Palette indices and file mappings are not taken; nor is a null DIB.
  Info good = Header(1, 1, 24);
  unsigned char px[4] = {1, 2, 3, 0};
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 1, 1, 0, 0, 1, 1, px, good.bmi(), DIB_PAL_COLORS, SRCCOPY), 0);
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 1, 1, 0, 0, 1, 1, nullptr, good.bmi(), DIB_RGB_COLORS, SRCCOPY), 0);
  int mapping = 0;
  EXPECT_EQ(CreateDIBSection(dc, good.bmi(), DIB_RGB_COLORS, nullptr, &mapping, 0), nullptr);
  EXPECT_NE(StretchDIBits(dc, 0, 0, 1, 1, 0, 0, 1, 1, px, good.bmi(), DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(3, 2, 1));
  // Places and sizes so far out that sums with them would wrap are refused.
  const int far = 0x7FFFFFF0;
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 1, 1, 0, -far, 1, 1, px, good.bmi(), DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(StretchDIBits(dc, far, 0, 1, 1, 0, 0, 1, 1, px, good.bmi(), DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 1, 1, 0, -far, 0, 1, px, good.bmi(), DIB_RGB_COLORS), 0);
  HDC self = CreateCompatibleDC(dc);
  EXPECT_FALSE(StretchBlt(dc, 10, 0, far, 1, self, 0, 0, 1, 1, SRCCOPY));
  EXPECT_FALSE(StretchBlt(dc, 0, 0, 1, 1, self, far, 0, 1, 1, SRCCOPY));
  EXPECT_FALSE(StretchBlt(dc, 0, 0, 1, 1, self, 0, 0, 100000, 100000, SRCCOPY));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  DeleteDC(self);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(3, 2, 1));
}

TEST_F(Dibs, AGlyphTheUiFontLacksComesFromTheFallbackFont) {
  // The settings tree's full-width colon is not in the UI font: it is drawn
  // from the second font (two dots), not as the UI font's box, which a
  // character neither font has still gets.
  auto ink = [&](char16_t c, SIZE* size) {
    Fill(RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    EXPECT_TRUE(GetTextExtentPoint32W(dc, &c, 1, size)) << PlatUserGdiError();
    EXPECT_TRUE(TextOutW(dc, 1, 1, &c, 1));
    int n = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) n += GetPixel(dc, x, y) != RGB(255, 255, 255);
    return n;
  };
  SIZE colon{}, box{}, ascii{};
  int colonInk = ink(u'\uFF1A', &colon), boxInk = ink(u'\u0378', &box);
  ink(u':', &ascii);
  EXPECT_GT(colonInk, 0);
  EXPECT_LT(colonInk * 2, boxInk);
  EXPECT_NE(colon.cx, box.cx);
  EXPECT_GT(colon.cx, ascii.cx);  // full width
  EXPECT_EQ(colon.cy, ascii.cy);  // the line height stays the UI font's
}

}  // namespace
