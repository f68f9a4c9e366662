// Pictures written as PNG files: what a PNG reader gets back from the file
// is each pixel of the window as it was painted, whatever the picture
// holds (few colours or many, runs of one colour, rows like the row above
// in whole or in part, more colours than a palette has).
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "plat/winsys.h"
#include "support/test_root.h"
#include "win/gdi.h"
#include "win/kernel.h"

namespace {

// The pixels the painter window draws: 0x00RRGGBB, rows top down.
struct Painting {
  int width = 0;
  int height = 0;
  // Holds width * height entries; pixel (x, y) is at y * width + x.
  std::vector<uint32_t> pixels;
};
// Shared state between the test and the window procedure: the test fills it before it creates the
// window, and painting only reads it, so it must not change while a window is up.
Painting g_painting;

// Paints the pixels as DIBs, in bands as wide as a DIB may be.
LRESULT CALLBACK PainterProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wp, lp);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  // A width of 4200 gives two bands: 4096 pixels at x0 = 0, then 104 at x0 = 4096. Narrower
  // pictures take one pass.
  constexpr int kBand = 4096;
  for (int x0 = 0; x0 < g_painting.width; x0 += kBand) {
    const int w = std::min(kBand, g_painting.width - x0);
    std::vector<uint32_t> band;
    for (int y = 0; y < g_painting.height; ++y) {
      // Each band needs its own packed copy, because the DIB's rows are w pixels long while rows
      // in the painting are g_painting.width apart.
      const auto row = g_painting.pixels.begin() + static_cast<ptrdiff_t>(y) * g_painting.width + x0;
      band.insert(band.end(), row, row + w);
    }
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -g_painting.height;  // top down
    bmi.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel, a BI_RGB value is 0x00RRGGBB, the painting's own layout, and rows need
    // no padding, so the vector can be passed as it is.
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(dc, x0, 0, w, g_painting.height, 0, 0, w, g_painting.height, band.data(), &bmi, DIB_RGB_COLORS,
                  SRCCOPY);
  }
  EndPaint(hwnd, &ps);
  return 0;
}

// A PNG file's pixels as 0x00RRGGBB, read by libpng; empty when it cannot.
std::vector<uint32_t> ReadPng(const std::string& path, int* width, int* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // Must be set between the two read calls: it makes libpng convert palette or grey files to three
  // bytes a pixel, and PNG_IMAGE_SIZE below is computed from it.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, which the index arithmetic below relies on. On
  // failure the caller's width and height stay untouched.
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  std::vector<uint32_t> out(rgb.size() / 3);
  // Bytes 0x12, 0x34, 0x56 become 0x123456.
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
  return out;
}

// A small, fixed sequence of numbers, so each run paints the same.
uint32_t Mix(uint32_t x) {
  // Unsigned arithmetic wraps modulo 2^32, so the result is the same on each platform.
  x = x * 2654435761u + 0x9E3779B9u;
  return (x ^ (x >> 15)) * 0x2C1B3C6Du;
}

// One of `count` colours, picked by a pixel's place: distinct colours
// that differ in each channel.
uint32_t OneOf(uint32_t count, int x, int y) {
  // Takes the upper 16 bits of the mix, then reduces them to 0..count - 1.
  const uint32_t k = (Mix(static_cast<uint32_t>(y * 7919 + x)) >> 16) % count;
  // k = 0 gives 0x0000FF, k = 1 gives 0x3B95FE. The multipliers are odd, so no channel repeats for
  // k below 256; count must not exceed 256, or 255 - k would wrap into the other channels.
  return ((k * 0x3B) & 0xFF) << 16 | ((k * 0x95) & 0xFF) << 8 | (255 - k);
}

struct Case {
  const char* what;
  int width, height;
  std::function<uint32_t(int x, int y)> pixel;
};

TEST(PictureFiles, APngReaderGetsBackEveryPixelOfTheWindow) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PainterProc;
  wc.lpszClassName = u"PictureFilePainter";
  RegisterClassW(&wc);
  const Case kCases[] = {
      {"one colour", 700, 40, [](int, int) { return 0xC0C0C0u; }},
      {"two colours", 101, 9, [](int x, int y) { return OneOf(2, x, y); }},
      {"four colours", 67, 13, [](int x, int y) { return OneOf(4, x, y); }},
      {"three colours in runs", 300, 12,
       [](int x, int y) { return x < 40 * y ? 0x000000u : (x % 50 < 25 ? 0xFFFFFFu : 0x808080u); }},
      {"sixteen colours", 33, 17, [](int x, int y) { return OneOf(16, x, y); }},
      {"five colours", 29, 5, [](int x, int y) { return OneOf(5, x, y); }},
      {"seventeen colours", 61, 19, [](int x, int y) { return OneOf(17, x, y); }},
      {"runs of every length near a copy's reach", 800, 6,
       [](int x, int y) { return x < 255 + y ? 0x102030u : 0xF0E0D0u; }},
      {"rows like the one above in part", 300, 50,
       [](int x, int y) {
         // Rows 4 and 5 agree up to x = 150; beyond that, row 5 is red where row 4 is white, and
         // the blue blocks stay the same.
         return (x / 7 + y / 9) % 3 == 0 ? 0x0000FFu : (y % 5 == 0 && x > 150 ? 0xFF0000u : 0xFFFFFFu);
       }},
      {"rows like the one above but for single pixels", 97, 30,
       [](int x, int y) { return (x * 31 + y * 17) % 29 == 0 ? OneOf(200, x, y) : 0xF0F0F0u; }},
      {"each pixel one level off the one above, in red, green or blue", 31, 6,
       [](int x, int y) { return 0x808080u ^ (static_cast<uint32_t>(y & 1) << (8 * (x % 3))); }},
      {"256 colours, few neighbours alike", 257, 31,
       [](int x, int y) { return 0x010101u * ((Mix(static_cast<uint32_t>(y * 257 + x)) >> 16) & 0xFF); }},
      {"257 colours, the last one in the last pixel", 64, 5,
       [](int x, int y) {
         // The first four rows already use all 256 greys. The last of the 320 pixels is not a
         // grey, so colour 257 turns up only at the very end.
         return y == 4 && x == 63 ? 0xABCDEFu : 0x010101u * static_cast<uint32_t>((y * 64 + x) & 0xFF);
       }},
      {"more colours than a palette holds", 300, 20,
       [](int x, int y) { return Mix(static_cast<uint32_t>(y * 300 + x)) & 0xFFFFFFu; }},
      {"rows wider than a block of sums", 4200, 3,
       [](int x, int y) { return (Mix(static_cast<uint32_t>(y * 4200 + x)) & 3) * 0x404040u; }},
      {"one pixel", 1, 1, [](int, int) { return 0x123456u; }},
      {"one column", 1, 70, [](int, int y) { return y % 3 == 0 ? 0u : 0xFFFFFFu; }},
  };
  const std::string dir = zematest::Root();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // The painting has to be complete before CreateWindowExW, since the window procedure takes its
    // size and pixels from here.
    g_painting.width = c.width;
    g_painting.height = c.height;
    g_painting.pixels.assign(static_cast<size_t>(c.width) * static_cast<size_t>(c.height), 0);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        g_painting.pixels[static_cast<size_t>(y) * static_cast<size_t>(c.width) + static_cast<size_t>(x)] =
            c.pixel(x, y);
    // WS_POPUP without a border or caption makes the client area the full window size, so the
    // picture should measure exactly width by height.
    HWND w = CreateWindowExW(0, u"PictureFilePainter", u"", WS_POPUP | WS_VISIBLE, 0, 0, c.width, c.height, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    const std::string path = dir + "/picture_file.png";
    ASSERT_TRUE(PlatUserWritePicture(w, path.c_str())) << PlatUserGdiError();
    // The painted pixels are fetched as well as the file, so a failure shows whether the painting
    // or the written PNG is wrong.
    const DWORD* painted = nullptr;
    int pw = 0, ph = 0;
    ASSERT_TRUE(PlatUserPaintPicture(w, &painted, &pw, &ph));
    ASSERT_EQ(pw, c.width);
    ASSERT_EQ(ph, c.height);
    int rw = 0, rh = 0;
    const std::vector<uint32_t> read = ReadPng(path, &rw, &rh);
    // A failed read leaves rw and rh at 0, and since no case is empty, the test stops here instead
    // of passing over an empty vector.
    ASSERT_EQ(rw, c.width);
    ASSERT_EQ(rh, c.height);
    int differ = 0;
    for (size_t i = 0; i < read.size(); ++i) {
      // Only the low 24 bits carry colour, so the top byte is masked off before comparing.
      ASSERT_EQ(painted[i] & 0xFFFFFFu, g_painting.pixels[i]) << "the painter's pixel " << i;
      // Differences are counted, so a bad file yields one failure with a total rather than one per
      // pixel.
      differ += read[i] != g_painting.pixels[i];
    }
    EXPECT_EQ(differ, 0);
    DestroyWindow(w);
    std::remove(path.c_str());
  }
}

}  // namespace
