// Pictures of the pages: which library an id comes from, the colour
// adjustment, bitmap files checked before anything is allocated for them,
// and the pixels a transparent picture leaves on a memory raster of the
// window system (the bitmaps of the build's resource libraries).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plat/loader.h"
#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "settings/item_ids.h"
#include "settings/item_values.h"
#include "support/win_files.h"
#include "ui/pictures.h"
#include "ui/res_fixture.h"
#include "ui/res_text.h"
#include "win/controls.h"
#include "win/user.h"

namespace {

// The visual theme and comctl32 of a desktop with themes: Linux has
// neither, so the library's theme pane is only reached through these
// doubles. They are registered before any test runs (the library looks
// the theme up once per process) and answer "no theme" unless a test
// switches the theme on.
namespace theme {
BOOL g_active = FALSE;
DWORD g_version = 600;  // major * 100 + minor
constexpr COLORREF kPane = RGB(10, 200, 30);
RECT g_pane{}, g_clip{};
int g_drawn = 0;
int g_token = 0;
void* Open(HWND, const WCHAR* cls) { return cls && std::u16string(cls) == u"Tab" ? &g_token : nullptr; }
LONG Close(void*) { return 0; }
LONG Draw(void*, HDC dc, int part, int, const RECT* rect, const RECT* clip) {
  if (part != 9 || rect == nullptr || clip == nullptr) return 1;
  ++g_drawn;
  g_pane = *rect;
  g_clip = *clip;
  RECT fill{std::max(rect->left, clip->left), std::max(rect->top, clip->top), std::min(rect->right, clip->right),
            std::min(rect->bottom, clip->bottom)};
  HBRUSH b = CreateSolidBrush(kPane);
  FillRect(dc, &fill, b);
  DeleteObject(b);
  return 0;
}
BOOL Active() { return g_active; }
HRESULT CALLBACK GetVersion(DLLVERSIONINFO* v) {
  v->dwMajorVersion = g_version / 100;
  v->dwMinorVersion = g_version % 100;
  return 0;
}
const PlatExport kUxTheme[] = {{"OpenThemeData", reinterpret_cast<FARPROC>(&Open)},
                               {"CloseThemeData", reinterpret_cast<FARPROC>(&Close)},
                               {"DrawThemeBackground", reinterpret_cast<FARPROC>(&Draw)},
                               {"IsThemeActive", reinterpret_cast<FARPROC>(&Active)},
                               {nullptr, nullptr}};
const PlatExport kComctl[] = {{"DllGetVersion", reinterpret_cast<FARPROC>(&GetVersion)}, {nullptr, nullptr}};
const bool g_registered = PlatRegisterModule(u"UxTheme", kUxTheme) && PlatRegisterModule(u"comctl32", kComctl);
}  // namespace theme

class PicturesTest : public ResourcePrinterTest {
 protected:
  PicturesTest() : ResourcePrinterTest(u"Pictures Printer") {}
  void SetUp() override {
    ResourcePrinterTest::SetUp();
    mem_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(mem_, 16, 8);
    old_ = SelectObject(mem_, bitmap_);
    Fill(RGB(1, 2, 3));
  }
  void TearDown() override {
    SelectObject(mem_, old_);
    DeleteObject(bitmap_);
    DeleteDC(mem_);
    ResourcePrinterTest::TearDown();
  }
  void Fill(COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    RECT all{0, 0, 16, 8};
    FillRect(mem_, &all, b);
    DeleteObject(b);
  }
  void Draw(DWORD id, DWORD flags) {
    RECT r{0, 0, 16, 8};
    ResDrawBitmap(ctx_, nullptr, nullptr, mem_, &r, 0, 0, MAKEINTRESOURCEW(id), flags, 1);
  }
  uiharness::Harness ui_;
  HDC mem_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

constexpr COLORREF kAround = RGB(1, 2, 3);

}  // namespace

TEST(PictureLibraries, TheFirstRangeHoldingTheIdNamesTheLibrary) {
  struct Case {
    DWORD id;
    int library;
  } cases[] = {
      {6100, 1}, {6230, 2}, {9000, 2},  {6001, 1},  {6228, 1}, {6229, 2}, {6238, 2}, {6239, 1},
      {7954, 2}, {7955, 1}, {8100, 2},  {8101, 1},  {8212, 1}, {8213, 2}, {10000, 2}, {10001, 0},
      {6000, 0}, {0, 0},    {220, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ResPictureLibrary(c.id), c.library) << c.id;
}

TEST_F(PicturesTest, ColourAdjustmentFollowsEachSliderAndGrey) {
  struct Case {
    const char* what;
    LONG s[6];
    COLORREF in;
    int grey;
    COLORREF out;
  } cases[] = {
      {"neutral", {50, 50, 50, 50, 50, 50}, RGB(100, 150, 200), 0, RGB(100, 150, 200)},
      {"neutral stays itself even grey", {50, 50, 50, 50, 50, 50}, RGB(100, 150, 200), 1, RGB(100, 150, 200)},
      // Y = 140; k = 15; Y' = (113 * 140 + 255 * 15) / 128 = 153.
      {"brightness", {60, 50, 50, 50, 50, 50}, RGB(100, 150, 200), 0, RGB(113, 162, 213)},
      // (2 * 70 + 156) v / 256 - 120 + 100.
      {"contrast", {50, 70, 50, 50, 50, 50}, RGB(100, 150, 200), 0, RGB(95, 153, 211)},
      // k = -30: R' = -40 * 98 / 128 = -30, B' = 60 * 98 / 128 = 45.
      {"saturation", {50, 50, 30, 50, 50, 50}, RGB(100, 150, 200), 0, RGB(110, 147, 185)},
      {"red", {50, 50, 50, 80, 50, 50}, RGB(100, 150, 200), 0, RGB(130, 150, 200)},
      {"green down to zero", {50, 50, 50, 50, 0, 50}, RGB(10, 20, 230), 0, RGB(10, 0, 230)},
      {"blue up to 255", {50, 50, 50, 50, 50, 100}, RGB(10, 20, 230), 0, RGB(10, 20, 255)},
      {"grey wins over the colour sliders", {50, 50, 50, 80, 20, 50}, RGB(100, 150, 200), 1, RGB(140, 140, 140)},
  };
  for (const Case& c : cases) {
    ResSetAdjustments(ctx_, c.s);
    EXPECT_EQ(ResAdjustColour(ctx_, c.in, c.grey), c.out) << c.what;
  }
  const LONG neutral[6] = {50, 50, 50, 50, 50, 50};
  ResSetAdjustments(ctx_, neutral);
}

TEST_F(PicturesTest, TransparentPicturesShowTheBackgroundOrTheTargetWhereTheKeyColourIs) {
  // Picture 6401 (bitmap library, 8 bits): rows "0123" and "4321", colour
  // 0 the key 3300CC, then black, white, green, blue. No visual theme here,
  // so the key shows the picture background colour.
  ResSetBackgroundColour(ctx_, RGB(200, 0, 0));
  Draw(6401, 0);
  const COLORREF top[] = {RGB(200, 0, 0), RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 255, 0)};
  const COLORREF bottom[] = {RGB(0, 0, 255), RGB(0, 255, 0), RGB(255, 255, 255), RGB(0, 0, 0)};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(GetPixel(mem_, x, 0), top[x]) << x;
    EXPECT_EQ(GetPixel(mem_, x, 1), bottom[x]) << x;
  }
  EXPECT_EQ(GetPixel(mem_, 5, 0), kAround) << "outside the picture the target stays";
  EXPECT_EQ(GetPixel(mem_, 0, 3), kAround);
  // Flag 1: the key shows what the target held.
  Fill(kAround);
  Draw(6401, kPicTransparentNoTheme);
  EXPECT_EQ(GetPixel(mem_, 0, 0), kAround);
  EXPECT_EQ(GetPixel(mem_, 1, 0), RGB(0, 0, 0));
  // A key colour set by a caller replaces the default one: now white is
  // transparent and the 3300CC pixel is drawn as itself.
  Fill(kAround);
  ResSetKeyColour(ctx_, 0xFFFFFF);
  Draw(6401, kPicTransparentNoTheme);
  EXPECT_EQ(GetPixel(mem_, 2, 0), kAround);
  EXPECT_EQ(GetPixel(mem_, 0, 0), RGB(0x33, 0x00, 0xCC));
  ResSetKeyColour(ctx_, kPicDefaultKey);
  EXPECT_EQ(ResKeyColour(ctx_), kPicDefaultKey);
}

TEST_F(PicturesTest, KeyColourOfFourBitAndDeeperPictures) {
  // 6229 (4 bits): the key is the colour of the first pixel in memory (the
  // bottom row's first, index 1, black); 3300CC is drawn as itself.
  ResSetBackgroundColour(ctx_, RGB(0, 0, 200));
  Draw(6229, 0);
  EXPECT_EQ(GetPixel(mem_, 0, 2), RGB(0, 0, 200)) << "black bottom-left pixel is the key";
  EXPECT_EQ(GetPixel(mem_, 0, 0), RGB(0x33, 0x00, 0xCC));
  EXPECT_EQ(GetPixel(mem_, 2, 1), RGB(255, 255, 255));
  // 8213 (4 bits, compressed): the key is the loaded picture's bottom-left
  // pixel (colour 1, black), so the black run of the top row is key too.
  Fill(kAround);
  Draw(8213, kPicTransparentNoTheme);
  EXPECT_EQ(GetPixel(mem_, 0, 2), kAround);
  EXPECT_EQ(GetPixel(mem_, 7, 0), kAround);
  EXPECT_EQ(GetPixel(mem_, 0, 1), RGB(255, 255, 255));
  // 6230 (24 bits) has no key: every pixel is drawn, its 3300CC ones too.
  Fill(kAround);
  Draw(6230, kPicTransparentNoTheme);
  EXPECT_EQ(GetPixel(mem_, 0, 0), RGB(0x33, 0x00, 0xCC));
  EXPECT_EQ(GetPixel(mem_, 2, 0), RGB(0x10, 0x20, 0x30));
  EXPECT_EQ(GetPixel(mem_, 3, 0), kAround);
}

TEST_F(PicturesTest, ACompositionReachesTheTargetOnlyAtItsEnd) {
  // Two layers, the second an overlay: nothing shows before the end.
  RECT r{0, 0, 16, 8};
  ResBeginOffscreen(ctx_);
  ResDrawPicture(ctx_, nullptr, nullptr, nullptr, mem_, &r, 6401, 0, 1);
  ResDrawPicture(ctx_, nullptr, nullptr, nullptr, mem_, &r, 6229, kPicTransparentNoTheme, 1);
  EXPECT_EQ(GetPixel(mem_, 7, 3), kAround);
  ResEndOffscreen(ctx_, nullptr, mem_, &r);
  EXPECT_EQ(CtxWork(ctx_)->picture.offscreenDc, nullptr);
  // Centred in 16 x 8: 6401 (4 x 2) at (6, 3), 6229 (5 x 3) at (6, 3) over it.
  EXPECT_EQ(GetPixel(mem_, 6, 3), RGB(0x33, 0x00, 0xCC)) << "6229's top-left, drawn as itself";
  EXPECT_EQ(GetPixel(mem_, 9, 4), RGB(255, 255, 255)) << "6229's white over 6401's black";
  EXPECT_EQ(GetPixel(mem_, 5, 3), kAround);

  // A stretched picture goes through the colour adjustment and is
  // stretched over the rectangle at the end: 4 x 2 pixels become 4 x 4
  // blocks, every colour (the key too: stretching is opaque) 50 redder.
  Fill(kAround);
  ItemSetShownById(ctx_, ItemId::zdmMachineTypeColor, 1);
  ASSERT_EQ(ItemGetShownById(ctx_, ItemId::zdmMachineTypeColor), 1);
  const LONG redder[6] = {50, 50, 50, 100, 50, 50};
  ResSetAdjustments(ctx_, redder);
  ResBeginOffscreen(ctx_);
  ResDrawPicture(ctx_, nullptr, nullptr, nullptr, mem_, &r, 6401, kPicStretch, 1);
  ResEndOffscreen(ctx_, nullptr, mem_, &r);
  const LONG neutral[6] = {50, 50, 50, 50, 50, 50};
  ResSetAdjustments(ctx_, neutral);
  struct Pixel {
    int x, y;
    COLORREF c;
  } pixels[] = {
      {0, 0, RGB(101, 0, 204)}, {3, 3, RGB(101, 0, 204)}, {4, 0, RGB(50, 0, 0)},    {8, 2, RGB(255, 255, 255)},
      {15, 3, RGB(50, 255, 0)}, {0, 4, RGB(50, 0, 255)},  {15, 7, RGB(50, 0, 0)},
  };
  for (const Pixel& p : pixels) EXPECT_EQ(GetPixel(mem_, p.x, p.y), p.c) << p.x << "," << p.y;
  // Grey on a monochrome machine: the same picture in the grey of each colour.
  ItemSetShownById(ctx_, ItemId::zdmMachineTypeColor, 0);
  ASSERT_EQ(ItemGetShownById(ctx_, ItemId::zdmMachineTypeColor), 0);
  ResSetAdjustments(ctx_, redder);
  ResBeginOffscreen(ctx_);
  ResDrawPicture(ctx_, nullptr, nullptr, nullptr, mem_, &r, 6401, kPicStretch, 1);
  ResEndOffscreen(ctx_, nullptr, mem_, &r);
  ResSetAdjustments(ctx_, neutral);
  EXPECT_EQ(GetPixel(mem_, 15, 3), RGB(150, 150, 150)) << "green's grey: 59 * 255 / 100";
}

TEST_F(PicturesTest, MissingPicturesDrawNothing) {
  Draw(6002, 0);   // language library range, no such bitmap
  Draw(10001, 0);  // in no range
  Draw(0, 0);      // no pending bitmap
  for (int x = 0; x < 16; ++x) EXPECT_EQ(GetPixel(mem_, x, 0), kAround) << x;
}

// ---------------------------------------------------------------------------
// Bitmap files.

namespace {

// A bitmap file: file header, 40-byte header, colours, rows.
std::vector<BYTE> BmpFile(LONG width, LONG height, WORD bits, DWORD coloursUsed,
                          const std::vector<DWORD>& colours, const std::vector<BYTE>& rows) {
  std::vector<BYTE> f(14 + 40);
  f[0] = 'B';
  f[1] = 'M';
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bits;
  h.biClrUsed = coloursUsed;
  std::memcpy(f.data() + 14, &h, sizeof h);
  for (DWORD c : colours) {
    const BYTE q[4] = {static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0};
    f.insert(f.end(), q, q + 4);
  }
  f.insert(f.end(), rows.begin(), rows.end());
  return f;
}

// 2 x 2, 24 bits, bottom-up: bottom row blue, red; top row green, white.
std::vector<BYTE> Valid24() {
  return BmpFile(2, 2, 24, 0, {},
                 {0xFF, 0, 0, 0, 0, 0xFF, 0, 0,          // bottom: blue, red, padding
                  0, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0});  // top: green, white, padding
}

void SetDword(std::vector<BYTE>& f, size_t at, DWORD v) { std::memcpy(f.data() + at, &v, 4); }

}  // namespace

TEST(BitmapFiles, TheHeaderIsBelievedOnlyWhenTheFileHoldsWhatItDescribes) {
  struct Case {
    const char* what;
    std::vector<BYTE> file;
    bool ok;
  };
  std::vector<Case> cases;
  cases.push_back({"valid 24-bit", Valid24(), true});
  cases.push_back({"valid 8-bit with a short colour table",
                   BmpFile(1, 1, 8, 2, {0x112233, 0x445566}, {1, 0, 0, 0}), true});
  {
    const auto rows = Valid24();
    cases.push_back({"valid top-down", BmpFile(2, -2, 24, 0, {}, std::vector<BYTE>(rows.begin() + 54, rows.end())),
                     true});
  }
  {
    auto f = Valid24();
    SetDword(f, 14, 12);
    cases.push_back({"header size 12", f, false});
  }
  {
    auto f = Valid24();
    f.resize(f.size() - 1);
    cases.push_back({"last row cut short", f, false});
  }
  {
    auto f = Valid24();
    f.resize(14);
    cases.push_back({"nothing but the file header", f, false});
  }
  // Sizes that would ask for gigabytes, or overflow 32 bits, from a few bytes.
  cases.push_back({"absurd width", BmpFile(0x7FFFFFFF, 1, 32, 0, {}, {0, 0, 0, 0}), false});
  cases.push_back({"absurd height", BmpFile(1, 0x40000000, 32, 0, {}, {0, 0, 0, 0}), false});
  cases.push_back({"most negative height", BmpFile(1, INT32_MIN, 32, 0, {}, {0, 0, 0, 0}), false});
  cases.push_back({"rows would wrap 32 bits", BmpFile(16384, 16384, 32, 0, {}, {0, 0, 0, 0}), false});
  cases.push_back({"zero width", BmpFile(0, 1, 24, 0, {}, {0, 0, 0, 0}), false});
  cases.push_back({"more colours than 8 bits index", BmpFile(1, 1, 8, 257, {}, {0, 0, 0, 0}), false});
  cases.push_back({"colour table past the end", BmpFile(1, 1, 8, 0, {0x112233}, {0, 0, 0, 0}), false});
  cases.push_back({"odd bit count", BmpFile(1, 1, 7, 0, {}, {0, 0, 0, 0}), false});
  {
    auto f = Valid24();
    f[0] = 'X';
    cases.push_back({"not a bitmap file", f, false});
  }
  for (const Case& c : cases) {
    BmpFileView view{};
    EXPECT_EQ(ResParseBmpFile(c.file.data(), c.file.size(), &view), c.ok) << c.what;
  }
}

TEST_F(PicturesTest, BitmapFilesBecomeBitmapsOnlyWhenWhole) {
  CreateDirectoryW(u"C:\\pics", nullptr);
  const auto valid = Valid24();
  ASSERT_TRUE(imgtest::WriteWin(u"C:\\pics\\ok.bmp", valid.data(), valid.size()));
  LONG w = 0, h = 0;
  HBITMAP bitmap = ResCreateBmpBitmap(u"C:\\pics\\ok.bmp", &w, &h);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 255, 0));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);

  // A hostile file: a header asking for 16384 x 16384 x 32 bits (1 GiB) in
  // a file of a few bytes is refused before anything is allocated.
  const auto hostile = BmpFile(16384, 16384, 32, 0, {}, {0, 0, 0, 0});
  ASSERT_TRUE(imgtest::WriteWin(u"C:\\pics\\huge.bmp", hostile.data(), hostile.size()));
  EXPECT_EQ(ResCreateBmpBitmap(u"C:\\pics\\huge.bmp", &w, &h), nullptr);
  auto small = Valid24();
  SetDword(small, 14, 108);
  ASSERT_TRUE(imgtest::WriteWin(u"C:\\pics\\v5.bmp", small.data(), small.size()));
  HANDLE f = nullptr;
  EXPECT_FALSE(ResOpenBmpFile(u"C:\\pics\\v5.bmp", &f)) << "a header size other than 40 is refused";
  EXPECT_EQ(ResCreateBmpBitmap(u"C:\\pics\\missing.bmp", &w, &h), nullptr);

  // A file picture draws through the path form of ResDrawBitmap: copied
  // with flag 4, else ORed over what the target shows.
  RECT r{0, 0, 16, 8};
  ResDrawBitmap(ctx_, nullptr, nullptr, mem_, &r, 3, 3, u"C:\\pics\\ok.bmp", kPicOpaque, 1);
  EXPECT_EQ(GetPixel(mem_, 3, 3), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(mem_, 4, 4), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem_, 2, 3), kAround);
  Fill(kAround);
  ResDrawBitmap(ctx_, nullptr, nullptr, mem_, &r, 3, 3, u"C:\\pics\\ok.bmp", 0, 1);
  EXPECT_EQ(GetPixel(mem_, 3, 3), RGB(1, 255, 3));
}

TEST_F(PicturesTest, ArrowFacesDrawTheirPicturesInBothHalvesMirroredBelow) {
  // 32 x 16: picture 220 (style bits 0x10) over the left half, 222 (bits
  // 0x40) over the right, each in the upper half and mirrored in the lower.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP b = CreateCompatibleBitmap(dc, 32, 16);
  HGDIOBJ old = SelectObject(dc, b);
  CtxWork(ctx_)->pendingCaptionId = 0xFFFF;
  RECT r{0, 0, 32, 16};
  EXPECT_EQ(UiDrawButtonFace(ctx_, nullptr, nullptr, nullptr, dc, &r, kUiFaceArrows | 0x10 | 0x40, 0, 0), 0);
  struct Pixel {
    const char* what;
    int x, y;
    COLORREF c;
  } pixels[] = {
      {"220 row 0, colour 0", 0, 0, RGB(0, 0, 0)},
      {"220 row 0, colour 3", 15, 0, RGB(0, 0, 255)},
      {"220 row 1, colour 1", 15, 7, RGB(0, 0, 0)},
      {"220 mirrored: row 0 at the bottom", 15, 15, RGB(0, 0, 255)},
      {"222 row 0, colour 0", 16, 0, RGB(0x33, 0x00, 0xCC)},
      {"222 row 0, colour 1", 20, 0, RGB(255, 255, 255)},
      {"222 mirrored", 16, 15, RGB(0x33, 0x00, 0xCC)},
  };
  for (const Pixel& p : pixels) EXPECT_EQ(GetPixel(dc, p.x, p.y), p.c) << p.what;
  CtxWork(ctx_)->pendingCaptionId = 0;
  SelectObject(dc, old);
  DeleteObject(b);
  DeleteDC(dc);
}

// ---------------------------------------------------------------------------
// Layout rows. The built-in model's layout table is empty (its values have
// no pictures), so the rows are the context's own, over the bitmap
// library's pictures.

namespace {
constexpr PictureLayoutRow kEnd{0, 0, 0, 0, 0, 0, 0, 0, 0};

struct LayoutScope {
  DriverContext* ctx;
  LayoutScope(DriverContext* c, const PictureLayoutRow* rows) : ctx(c) {
    const ResPictureTables t{rows, nullptr, nullptr};
    ResSetPictureTables(ctx, &t);
  }
  ~LayoutScope() { ResSetPictureTables(ctx, nullptr); }
};
}  // namespace

TEST_F(PicturesTest, ALayoutRowMovesThePictureAndLendsItsBackgroundColour) {
  const PictureLayoutRow rows[] = {
      {6401, 0, 3, 2, 0, 4, 2, kPictureLayoutBackgroundColour, RGB(0, 0, 200)}, {6401, 0, -5, -5, 0, 4, 2, 0, 0}, kEnd};
  LayoutScope scope(ctx_, rows);
  ASSERT_EQ(ResFindPictureLayout(ctx_, 6401), &rows[0]) << "the first row of an id applies";
  EXPECT_EQ(ResFindPictureLayout(ctx_, 6229), nullptr);
  ResSetBackgroundColour(ctx_, RGB(200, 0, 0));
  RECT r{0, 0, 16, 8};
  ResDrawPicture(ctx_, nullptr, nullptr, nullptr, mem_, &r, 6401, 0, 1);
  // Centred in the rectangle moved by (3, 2): the 4 x 2 picture at (9, 5).
  struct Pixel {
    int x, y;
    COLORREF c;
  } pixels[] = {{9, 5, RGB(0, 0, 200)}, {10, 5, RGB(0, 0, 0)}, {12, 5, RGB(0, 255, 0)},
                {9, 6, RGB(0, 0, 255)}, {6, 3, kAround},       {8, 5, kAround}};
  for (const Pixel& p : pixels) EXPECT_EQ(GetPixel(mem_, p.x, p.y), p.c) << p.x << "," << p.y;
  EXPECT_EQ(ResBackgroundColour(ctx_), RGB(200, 0, 0)) << "the row's colour lasts for its picture only";
}

TEST_F(PicturesTest, ALayoutRowsBackgroundPictureIsBlendedUnderThePicture) {
  // 6229 (5 x 3) behind 6401 (4 x 2), both centred at (8, 4), so both
  // start at (6, 3), over black.
  struct Case {
    const char* what;
    DWORD flags;
    COLORREF at63, at64, at103;
  } cases[] = {
      // The background merged in (its inverse), the picture ANDed over it:
      // 6229's key inverted is CCFF33, and 6401's blue AND it is 000033.
      {"merged, then ANDed", 0, RGB(0, 0, 0), RGB(0, 0, 0x33), RGB(0xCC, 0xFF, 0x33)},
      // With 0x1000 the background is ANDed (black stays black) and the
      // picture ORed in, its key colour as itself.
      {"ANDed, then ORed", kPicBlendOr, RGB(0x33, 0x00, 0xCC), RGB(0, 0, 255), RGB(0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PictureLayoutRow rows[] = {{6401, 6229, 0, 0, c.flags, 4, 2, 0, 0}, kEnd};
    LayoutScope scope(ctx_, rows);
    Fill(RGB(0, 0, 0));
    RECT r{0, 0, 16, 8};
    ResDrawPicture(ctx_, nullptr, nullptr, nullptr, mem_, &r, 6401, 0, 1);
    EXPECT_EQ(GetPixel(mem_, 6, 3), c.at63);
    EXPECT_EQ(GetPixel(mem_, 6, 4), c.at64);
    EXPECT_EQ(GetPixel(mem_, 10, 3), c.at103);
    EXPECT_EQ(GetPixel(mem_, 9, 3), RGB(0, 255, 0)) << "6401's green over 6229's black in both";
  }
}

TEST_F(PicturesTest, IdsBeyondSixteenBitsAreNoPictures) {
  // A picture id is a resource number: a wider one would be read as the
  // address of a bitmap's name.
  const PictureLayoutRow rows[] = {{0xFFFF, 0, 0, 0, 0, 1, 1, 0, 0}, kEnd};
  LayoutScope scope(ctx_, rows);
  RECT r{0, 0, 16, 8};
  for (DWORD id : {DWORD{0x10000}, DWORD{0x12345}, DWORD{0x10000} + 6401}) {
    ResDrawPicture(ctx_, nullptr, nullptr, nullptr, mem_, &r, id, 0, 1);
    CtxWork(ctx_)->picture.previewLayer = 1;
    ResDrawPicture(ctx_, nullptr, nullptr, nullptr, mem_, &r, id, kPicStretch, 1);
    CtxWork(ctx_)->picture.previewLayer = 0;
    ResDrawPreviewLayer(ctx_, mem_, &r, 0, 0, id, kPicStretch);
    ResDrawIcon(ctx_, mem_, 0, 0, id);
    EXPECT_EQ(ResFindPictureLayout(ctx_, id), nullptr);
  }
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 8; ++y) ASSERT_EQ(GetPixel(mem_, x, y), kAround) << x << "," << y;
}

TEST_F(PicturesTest, IconsOfTheLanguageLibraryAreDrawnAtTheirPlace) {
  // Icon 7006, the information picture: 20 x 20, a blue disc with a white
  // "i" on the dialog's face colour; its top left corner is face, (5, 5)
  // the disc, (9, 4) the dot of the "i" and (4, 3) the disc's rim.
  ResDrawIcon(ctx_, mem_, 2, 1, 7006);
  const COLORREF face = RGB(0xF0, 0xF0, 0xF0), blue = RGB(0x1F, 0x4E, 0x9E), white = RGB(0xFF, 0xFF, 0xFF),
                 rim = RGB(0x8F, 0xA6, 0xCE);
  struct Pixel {
    int x, y;
    COLORREF c;
  } pixels[] = {{2, 1, face}, {7, 6, blue}, {11, 5, white}, {6, 4, rim}, {1, 1, kAround}, {2, 0, kAround}};
  for (const Pixel& p : pixels) EXPECT_EQ(GetPixel(mem_, p.x, p.y), p.c) << p.x << "," << p.y;
  Fill(kAround);
  ResDrawIcon(ctx_, mem_, 0, 0, 7005);  // no such icon
  ResDrawIcon(ctx_, mem_, 0, 0, 6401);  // a bitmap, not an icon
  ResDrawIcon(ctx_, nullptr, 0, 0, 7006);
  EXPECT_EQ(GetPixel(mem_, 1, 0), kAround);
  // Into a window: at its top left.
  HWND w = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  ResDrawIconInWindow(ctx_, w, 7006);
  HDC dc = GetDC(w);
  EXPECT_EQ(GetPixel(dc, 5, 5), blue);
  EXPECT_EQ(GetPixel(dc, 0, 0), face);
  ReleaseDC(w, dc);
  DestroyWindow(w);
}

// On a palette display: the palette block's entries, the palette made of
// them, and a stretched picture's adjusted colours realised for its copy.
// Ends the process with a bit set for each check that failed.
[[noreturn]] void PaletteDisplayChecks(DriverContext* ctx, HDC mem) {
  PlatUserSetPaletteDisplay(TRUE);
  int failed = 0;
  auto check = [&](bool ok, int bit) { failed |= ok ? 0 : 1 << bit; };
  check(ResPalette(nullptr, 0, 0) == 1, 0);
  check(ResPalette(mem, 256, RGB(1, 1, 1)) == 0, 1);  // the block has 256 entries
  check(ResPalette(mem, 0, RGB(10, 20, 30)) == 1, 2);
  auto previous = reinterpret_cast<HPALETTE>(ResPalette(mem, -1, 0));
  check(previous != nullptr, 3);
  check(GetNearestColor(mem, RGB(12, 22, 28)) == RGB(10, 20, 30), 4);
  HPALETTE made = SelectPalette(mem, previous, FALSE);
  check(made != nullptr && DeleteObject(reinterpret_cast<HGDIOBJ>(made)), 5);
  // A stretched picture passes its adjusted colours into the palette
  // for its copy; afterwards the DC has its own palette again.
  const LONG redder[6] = {50, 50, 50, 100, 50, 50};
  ResSetAdjustments(ctx, redder);
  ItemSetShownById(ctx, ItemId::zdmMachineTypeColor, 1);
  RECT r{0, 0, 16, 8};
  ResDrawPicture(ctx, nullptr, nullptr, nullptr, mem, &r, 6401, kPicStretch, 1);
  check(GetNearestColor(mem, RGB(101, 0, 204)) != RGB(101, 0, 204), 6);
  previous = reinterpret_cast<HPALETTE>(ResPalette(mem, -1, 0));
  check(GetNearestColor(mem, RGB(101, 0, 204)) == RGB(101, 0, 204), 7);  // 3300CC, 50 redder
  made = SelectPalette(mem, previous, FALSE);
  check(made != nullptr && DeleteObject(reinterpret_cast<HGDIOBJ>(made)), 8);
  std::_Exit(failed);
}

TEST_F(PicturesTest, OnAPaletteDisplayThePicturesColoursAreRealisedAndTheDcsPaletteComesBack) {
  // Whether the display has a palette is asked once per process: the
  // palette display runs in a process of its own, before anything here
  // asks on the stand-in's true-colour display.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(PaletteDisplayChecks(ctx_, mem_), testing::ExitedWithCode(0), "");
  // The stand-in's own display is true colour: nothing is set or made.
  EXPECT_EQ(ResPalette(nullptr, 0, 0), 0);
  EXPECT_EQ(ResPalette(mem_, 0, RGB(1, 2, 3)), 0);
  EXPECT_EQ(ResPalette(mem_, -1, 0), 0);
}

TEST_F(PicturesTest, TheThemesTabPaneShowsThroughTheKeyColourOnlyWhenEverythingAllows) {
  ASSERT_TRUE(theme::g_registered);
  HWND pageWindow =
      CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 60, nullptr, nullptr, nullptr, nullptr);
  HWND controlWindow =
      CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 10, 20, 16, 8, pageWindow, nullptr, nullptr, nullptr);
  ASSERT_NE(controlWindow, nullptr);
  PageRecord page{};
  page.window = pageWindow;
  ControlRecord control{};
  control.window = controlWindow;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  struct Case {
    const char* what;
    BOOL active;
    DWORD version;
    int noTheme;
    DWORD modal;
    bool otherBackground;
    COLORREF key;
  } cases[] = {
      {"theme on", TRUE, 600, 0, 0, false, theme::kPane},
      {"theme off", FALSE, 600, 0, 0, false, face},
      {"old common controls", TRUE, 582, 0, 0, false, face},
      {"the caller wants none", TRUE, 600, 1, 0, false, face},
      {"a modal page", TRUE, 600, 0, 1, false, face},
      {"another background colour", TRUE, 600, 0, 0, true, RGB(0, 0, 200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    theme::g_active = c.active;
    theme::g_version = c.version;
    theme::g_drawn = 0;
    page.modal = c.modal;
    if (c.otherBackground) ResSetBackgroundColour(ctx_, RGB(0, 0, 200));
    ResDrawPicture(ctx_, &page, &control, controlWindow, nullptr, nullptr, 6401, 0, c.noTheme);
    HDC dc = GetDC(controlWindow);
    EXPECT_EQ(GetPixel(dc, 0, 0), c.key) << "6401's key colour";
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 0));
    ReleaseDC(controlWindow, dc);
    if (c.key == theme::kPane) {
      // The pane is the page's client area seen from the control at (10, 20).
      EXPECT_EQ(theme::g_drawn, 1);
      EXPECT_EQ(theme::g_pane.left, -10);
      EXPECT_EQ(theme::g_pane.top, -20);
      EXPECT_EQ(theme::g_pane.right, 90);
      EXPECT_EQ(theme::g_pane.bottom, 40);
      EXPECT_EQ(theme::g_clip.right, 16);
      EXPECT_EQ(theme::g_clip.bottom, 8);
    }
    CtxWork(ctx_)->picture.backgroundSet = 0;
  }
  theme::g_active = FALSE;
  theme::g_version = 600;
  DestroyWindow(pageWindow);
}
