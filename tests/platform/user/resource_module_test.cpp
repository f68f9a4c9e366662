// Resource modules: the language, bitmap and help-text libraries built from
// data/resources, loaded by their Windows names as the driver loads them,
// and malformed images refused whole with a message naming the entry.
#include <gtest/gtest.h>

#include <cstring>

#include "plat/loader.h"
#include "support/label_fit.h"
#include "support/test_root.h"
#include "user_test_util.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/menus.h"
#include "win/prsht.h"
#include "win/resources.h"

namespace {

class ResourceModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { PlatSetLibraryPath(zematest::LibDir().c_str()); }
  void TearDown() override {
    for (HMODULE m : loaded_) FreeLibrary(m);
    PlatSetLibraryPath(nullptr);
  }
  HMODULE Load(const char16_t* name) {
    HMODULE m = LoadLibraryW(name);
    EXPECT_NE(m, nullptr) << uiharness::Utf8(name);
    if (m) loaded_.push_back(m);
    return m;
  }
  std::u16string String(HMODULE m, UINT id, int cap = 512) {
    std::vector<WCHAR> buf(static_cast<size_t>(cap) + 1, u'?');
    int n = LoadStringW(m, id, buf.data(), cap);
    EXPECT_EQ(buf[static_cast<size_t>(n)], 0);
    return std::u16string(buf.data(), static_cast<size_t>(n));
  }
  uiharness::Harness ui_;
  std::vector<HMODULE> loaded_;
};

TEST_F(ResourceModuleTest, LanguageLibrariesCarryTheirTexts) {
  struct Case {
    const char16_t* lib;
    UINT id;
    const char16_t* text;
  };
  const Case cases[] = {
      {u"ZEMAUIUS.DLL", 153, u"mm"},
      {u"ZEMAUIUS.DLL", 10024, u"The settings conflict. Change them?"},
      {u"zemauigm.dll", 154, u"Zoll"},
      {u"ZEMAUIGM.DLL", 4001, u"Vorgabe öffnen"},
      {u"ZEMAUIJP.DLL", 153, u"ミリ"},
      {u"ZEMAUIJP.DLL", 29, u"トレイ１"},
      {u"ZEMAHELP.DLL", 15000, u"Printer help"},
  };
  for (const Case& c : cases) {
    HMODULE m = Load(c.lib);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(String(m, c.id), c.text) << uiharness::Utf8(c.lib) << " " << c.id;
  }
  // A string the library does not hold loads empty.
  EXPECT_EQ(String(Load(u"ZEMAUIUS.DLL"), 9999), u"");
}

TEST_F(ResourceModuleTest, LongHelpTextIsCutToTheCaller) {
  HMODULE help = Load(u"ZEMAHELP.DLL");
  EXPECT_EQ(String(help, 15002).size(), 400u);
  // A record of 261 characters takes 260 and the terminator.
  std::u16string cut = String(help, 15002, 261);
  EXPECT_EQ(cut.size(), 260u);
  EXPECT_EQ(cut, String(help, 15002).substr(0, 260));
}

// Pixels of each kind of bitmap the readers take, through LoadBitmapW.
TEST_F(ResourceModuleTest, BitmapsOfEveryDepthDecode) {
  HMODULE lib = Load(u"ZEMACIXX.DLL");
  struct Case {
    WORD id;
    int w, h;
    int x, y;
    COLORREF colour;
  };
  const COLORREF key = RGB(0x33, 0x00, 0xCC);
  const Case cases[] = {
      {6229, 5, 3, 0, 0, key},                     // 4-bit, top-left is the key colour
      {6229, 5, 3, 3, 2, RGB(255, 0, 0)},          // bottom row comes last in the source
      {6401, 4, 2, 1, 0, RGB(0, 0, 0)},            // 8-bit
      {6401, 4, 2, 0, 1, RGB(0, 0, 255)},
      {8213, 8, 3, 5, 0, RGB(0, 0, 0)},            // RLE-4
      {8213, 8, 3, 0, 1, RGB(255, 255, 255)},
      {8213, 8, 3, 7, 2, RGB(0, 0, 0)},
      {6230, 3, 2, 2, 0, RGB(0x10, 0x20, 0x30)},  // 24-bit
      {6230, 3, 2, 2, 1, key},
      {8214, 10, 2, 9, 0, RGB(0, 0, 0)},           // RLE-8
  };
  HDC mem = CreateCompatibleDC(nullptr);
  for (const Case& c : cases) {
    HBITMAP bmp = LoadBitmapW(lib, MAKEINTRESOURCEW(c.id));
    ASSERT_NE(bmp, nullptr) << c.id << ": " << PlatUserResourceError();
    HGDIOBJ old = SelectObject(mem, bmp);
    EXPECT_EQ(GetPixel(mem, c.x, c.y), c.colour) << c.id << " at " << c.x << "," << c.y;
    EXPECT_EQ(GetPixel(mem, c.w - 1, c.h - 1) != CLR_INVALID, true) << c.id;
    EXPECT_EQ(GetPixel(mem, c.w, c.h - 1), CLR_INVALID) << c.id << " is " << c.w << " wide";
    SelectObject(mem, old);
    DeleteObject(bmp);
  }
  DeleteDC(mem);
}

TEST_F(ResourceModuleTest, RawResourcesAreTheDib) {
  HMODULE lib = Load(u"ZEMACIXX.DLL");
  HRSRC res = FindResourceW(lib, MAKEINTRESOURCEW(8213), RT_BITMAP);
  ASSERT_NE(res, nullptr);
  const auto* p = static_cast<const unsigned char*>(LockResource(LoadResource(lib, res)));
  ASSERT_NE(p, nullptr);
  DWORD size = SizeofResource(lib, res);
  ASSERT_GE(size, 40u);
  uint32_t headerSize, compression;
  uint16_t bpp;
  std::memcpy(&headerSize, p, 4);
  std::memcpy(&bpp, p + 14, 2);
  std::memcpy(&compression, p + 16, 4);
  EXPECT_EQ(headerSize, 40u);
  EXPECT_EQ(bpp, 4);
  EXPECT_EQ(compression, 2u) << "RLE-4";
  // "#<id>" names the same resource.
  EXPECT_EQ(FindResourceW(lib, u"#8213", RT_BITMAP), res);

  struct Miss {
    LPCWSTR name;
    LPCWSTR type;
    DWORD error;
  };
  const Miss misses[] = {
      {MAKEINTRESOURCEW(1), RT_BITMAP, ERROR_RESOURCE_NAME_NOT_FOUND},
      {MAKEINTRESOURCEW(8213), RT_MENU, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {u"PICTURE", RT_BITMAP, ERROR_RESOURCE_NAME_NOT_FOUND},
  };
  for (const Miss& m : misses) {
    SetLastError(0);
    EXPECT_EQ(FindResourceW(lib, m.name, m.type), nullptr);
    EXPECT_EQ(GetLastError(), m.error);
  }
  // A resource handle of another module is no resource of this one.
  HMODULE us = Load(u"ZEMAUIUS.DLL");
  EXPECT_EQ(LoadResource(us, res), nullptr);
  EXPECT_EQ(SizeofResource(us, res), 0u);
  // A library with no resources at all.
  HMODULE plain = Load(u"compstui.dll");
  SetLastError(0);
  EXPECT_EQ(FindResourceW(plain, MAKEINTRESOURCEW(1), RT_BITMAP), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
}

TEST_F(ResourceModuleTest, CursorsIconsAndMenus) {
  HMODULE us = Load(u"ZEMAUIUS.DLL");
  struct Case {
    HCURSOR cursor;
    int w, h, hotX, hotY;
  };
  HCURSOR drag = LoadCursorW(us, MAKEINTRESOURCEW(8000));
  const Case cases[] = {
      {drag, 4, 4, 0, 0},
      {LoadCursorW(us, MAKEINTRESOURCEW(8001)), 5, 5, 2, 2},
      {reinterpret_cast<HCURSOR>(LoadIconW(us, MAKEINTRESOURCEW(7006))), 20, 20, 10, 10},
      {LoadCursorW(nullptr, IDC_ARROW), 32, 32, 0, 0},
  };
  for (const Case& c : cases) {
    int w, h, x, y;
    ASSERT_TRUE(PlatUserPointerInfo(c.cursor, &w, &h, &x, &y, nullptr));
    EXPECT_EQ((std::vector<int>{w, h, x, y}), (std::vector<int>{c.w, c.h, c.hotX, c.hotY}));
  }
  EXPECT_EQ(LoadCursorW(us, MAKEINTRESOURCEW(8000)), drag) << "shared handles";
  // An icon drawn: its picture with its top left at the point.
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(mem, 8, 8);
  HGDIOBJ oldBmp = SelectObject(mem, bmp);
  RECT all{0, 0, 8, 8};
  FillRect(mem, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_TRUE(DrawIcon(mem, 3, 2, LoadIconW(us, MAKEINTRESOURCEW(7006))));
  // Its top left corner is the face colour, (3, 5) of it the blue disc.
  EXPECT_EQ(GetPixel(mem, 3, 2), RGB(0xF0, 0xF0, 0xF0));
  EXPECT_EQ(GetPixel(mem, 6, 7), RGB(0x1F, 0x4E, 0x9E));
  EXPECT_EQ(GetPixel(mem, 2, 2), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mem, 3, 1), RGB(255, 255, 255));
  EXPECT_FALSE(DrawIcon(mem, 0, 0, reinterpret_cast<HICON>(bmp)));
  SelectObject(mem, oldBmp);
  DeleteObject(bmp);
  DeleteDC(mem);
  EXPECT_EQ(LoadCursorW(us, MAKEINTRESOURCEW(8002)), nullptr);
  EXPECT_EQ(SetCursor(drag), nullptr);
  EXPECT_EQ(GetCursor(), drag);

  HMENU menu = LoadMenuW(us, MAKEINTRESOURCEW(20099));
  ASSERT_NE(menu, nullptr);
  HMENU popup = GetSubMenu(menu, 0);
  ASSERT_EQ(GetMenuItemCount(popup), 4);
  WCHAR text[32];
  EXPECT_EQ(GetMenuStringW(menu, 101, text, 32, MF_BYCOMMAND), 5);
  EXPECT_EQ(std::u16string(text), u"Store");
  EXPECT_EQ(GetMenuState(menu, 102, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(popup, 2, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
  EXPECT_EQ(GetMenuState(menu, 103, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(GetMenuItemID(popup, 3), 103u);
  DestroyMenu(menu);
  EXPECT_FALSE(IsMenu(popup)) << "a menu's popups go with it";
}

TEST_F(ResourceModuleTest, DialogsComeFromTheModule) {
  HMODULE us = Load(u"ZEMAUIUS.DLL");
  HWND dlg = CreateDialogParamW(us, MAKEINTRESOURCEW(4001), nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  for (int id : {1152, 1121, 1136, IDOK, IDCANCEL}) EXPECT_NE(GetDlgItem(dlg, id), nullptr) << id;
  DestroyWindow(dlg);
  SetLastError(0);
  EXPECT_EQ(CreateDialogParamW(us, MAKEINTRESOURCEW(4999), nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

// ---- malformed images, served by an in-process library ----

// The image served; each case keeps its own alive, so that no two images
// share an address (a library's image never changes while it is loaded).
const std::vector<unsigned char>* g_image = nullptr;
const unsigned char* ServeImage(size_t* size) {
  *size = g_image->size();
  return g_image->data();
}
const PlatExport kBadModule[] = {{"ZemaResourceImage", reinterpret_cast<FARPROC>(&ServeImage)}, {nullptr, nullptr}};

void Put16(std::vector<unsigned char>& v, size_t at, uint32_t x) {
  v[at] = static_cast<unsigned char>(x);
  v[at + 1] = static_cast<unsigned char>(x >> 8);
}
void Put32(std::vector<unsigned char>& v, size_t at, uint32_t x) {
  Put16(v, at, x & 0xFFFF);
  Put16(v, at + 2, x >> 16);
}

// An image of entries (type, id, bytes), laid out as the compiler does.
std::vector<unsigned char> Image(const std::vector<std::tuple<uint16_t, uint16_t, std::vector<unsigned char>>>& es) {
  std::vector<unsigned char> v(12 + 12 * es.size());
  std::memcpy(v.data(), "ZRES", 4);
  Put32(v, 4, 1);
  Put32(v, 8, static_cast<uint32_t>(es.size()));
  for (size_t k = 0; k < es.size(); ++k) {
    const auto& [type, id, bytes] = es[k];
    Put16(v, 12 + k * 12, type);
    Put16(v, 14 + k * 12, id);
    Put32(v, 16 + k * 12, static_cast<uint32_t>(v.size()));
    Put32(v, 20 + k * 12, static_cast<uint32_t>(bytes.size()));
    v.insert(v.end(), bytes.begin(), bytes.end());
  }
  return v;
}

// A DIB of `bpp` bits, two rows of `width` pixels, with `colours` colours
// (black, then white).
std::vector<unsigned char> Dib(uint16_t bpp, uint32_t compression = 0, std::vector<unsigned char> bits = {},
                               int32_t width = 2, uint32_t colours = 2) {
  std::vector<unsigned char> v(40 + 4 * size_t{colours});
  Put32(v, 0, 40);
  Put32(v, 4, static_cast<uint32_t>(width));
  Put32(v, 8, 2);
  Put16(v, 12, 1);
  Put16(v, 14, bpp);
  Put32(v, 16, compression);
  Put32(v, 32, colours);
  if (colours > 1) Put32(v, 44, 0x00FFFFFF);
  if (bits.empty()) bits.assign(8, 0);
  if (compression) Put32(v, 20, static_cast<uint32_t>(bits.size()));
  v.insert(v.end(), bits.begin(), bits.end());
  return v;
}

std::vector<unsigned char> Bytes(const char* s) { return std::vector<unsigned char>(s, s + std::strlen(s)); }

TEST_F(ResourceModuleTest, MalformedImagesAreRefusedWhole) {
  const char kDialog[] = "DIALOG 5 0 0 50 20\n{\n}\n";
  struct Case {
    const char* what;
    std::vector<unsigned char> image;
    const char* error;  // a part of PlatUserResourceError
  };
  std::vector<unsigned char> cut = Image({{2, 1, Dib(4)}});
  cut.resize(cut.size() - 3);
  std::vector<unsigned char> wrongOffset = Image({{2, 1, Dib(4)}});
  Put32(wrongOffset, 16, 0xFFFFFFF0u);
  std::vector<unsigned char> manyEntries = Image({});
  Put32(manyEntries, 8, 0x10000000u);
  std::vector<unsigned char> smallPalette = Dib(4);
  Put32(smallPalette, 32, 16);  // sixteen colours, eight bytes of table and bits
  // A whole 4096 x 4096 picture from an RLE stream of one end mark: one is
  // taken, the second passes the bound on all pictures together.
  std::vector<unsigned char> huge = Dib(8, 1, {0, 1});
  Put32(huge, 4, 4096);
  Put32(huge, 8, 4096);
  std::vector<unsigned char> badIndex = Dib(8, 0, {5, 0, 0, 0, 0, 0, 0, 0});
  // The last pixel of a 4-bit row of three is the high half of its second
  // byte; a 1-bit picture of one colour may set no pixel's bit.
  std::vector<unsigned char> badLastNibble = Dib(4, 0, {0x00, 0x50, 0, 0, 0, 0, 0, 0}, 3);
  // Of a whole byte of a 4-bit row, either half may name a missing colour.
  std::vector<unsigned char> badHighNibble = Dib(4, 0, {0x00, 0, 0, 0, 0x50, 0, 0, 0});
  std::vector<unsigned char> badLowNibble = Dib(4, 0, {0x00, 0, 0, 0, 0x05, 0, 0, 0});
  std::vector<unsigned char> badBit = Dib(1, 0, {0x40, 0, 0, 0, 0, 0, 0, 0}, 2, 1);
  const Case cases[] = {
      {"no header", Bytes("ZRE"), "no \"ZRES\" header"},
      {"version", [] { auto v = Image({}); Put32(v, 4, 2); return v; }(), "version 2"},
      {"entry table past the end", manyEntries, "entry table runs past the end"},
      {"entry past the end", wrongOffset, "entry 0 (bitmap 1): its bytes run past the end"},
      {"cut bits", cut, "entry 0 (bitmap 1): its bytes run past the end"},
      {"unknown type", Image({{9, 1, {}}}), "unknown type 9"},
      {"palette past the end", Image({{2, 1, smallPalette}}), "colour table runs past the end"},
      {"colour index past the table", Image({{2, 1, badIndex}}), "names a colour the table does not have"},
      {"4-bit row's last pixel past the table", Image({{2, 1, badLastNibble}}), "names a colour the table does not have"},
      {"4-bit high half past the table", Image({{2, 1, badHighNibble}}), "names a colour the table does not have"},
      {"4-bit low half past the table", Image({{2, 1, badLowNibble}}), "names a colour the table does not have"},
      {"1-bit pixel past a one-colour table", Image({{2, 1, badBit}}), "names a colour the table does not have"},
      {"RLE colour index past the table", Image({{2, 1, Dib(8, 1, {2, 5, 0, 1})}}),
       "names a colour the table does not have"},
      {"RLE run past the edge", Image({{2, 1, Dib(4, 2, {3, 0x11, 0, 1})}}), "goes past the edge"},
      {"RLE without end", Image({{2, 1, Dib(8, 1, {2, 1})}}), "without its end mark"},
      {"pictures too large together", Image({{2, 1, huge}, {2, 2, huge}}), "entry 1 (bitmap 2): the pictures hold more"},
      {"RLE on 24 bits", Image({{2, 1, Dib(24, 2)}}), "unsupported compression"},
      {"cursor hot spot", Image({{1, 1, [] { auto d = Dib(4); d.insert(d.begin(), {9, 0, 0, 0}); return d; }()}}),
       "hot spot lies outside"},
      {"dialog text", Image({{5, 5, Bytes("DIALOG 5 0 0 50 20\n{\n  CONTROL\n}\n")}}), "entry 0 (dialog 5): line 3"},
      {"dialog of another id", Image({{5, 6, Bytes(kDialog)}}), "exactly dialog 6"},
      {"menu text", Image({{4, 7, Bytes("MENU 7\n{\n  MENUITEM \"x\n}\n")}}), "(menu 7): line 3: a text has no closing quote"},
      {"twice", Image({{5, 5, Bytes(kDialog)}, {5, 5, Bytes(kDialog)}}), "entry 1 (dialog 5): the id is there twice"},
  };
  ASSERT_TRUE(PlatRegisterModule(u"BADRES.DLL", kBadModule));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_image = &c.image;
    HMODULE bad = LoadLibraryW(u"BADRES.DLL");
    ASSERT_NE(bad, nullptr);
    SetLastError(0);
    EXPECT_EQ(FindResourceW(bad, MAKEINTRESOURCEW(1), RT_BITMAP), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_NE(std::string(PlatUserResourceError()).find(c.error), std::string::npos) << PlatUserResourceError();
    EXPECT_EQ(std::string(PlatUserResourceError()).rfind("BADRES.DLL: ", 0), 0u) << PlatUserResourceError();
    // Nothing of a refused image is used, its good entries included.
    EXPECT_EQ(CreateDialogParamW(bad, MAKEINTRESOURCEW(5), nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(LoadMenuW(bad, MAKEINTRESOURCEW(7)), nullptr);
    FreeLibrary(bad);
  }
  // Mended, the same library serves its resources. The bits after a row's
  // last pixel are no pixel: whatever they hold, no colour is asked of them.
  std::vector<unsigned char> mended =
      Image({{5, 5, Bytes(kDialog)},
             {2, 1, Dib(1)},
             {2, 2, Dib(4, 0, {0x00, 0x0F, 0, 0, 0, 0, 0, 0}, 3)},
             {2, 3, Dib(1, 0, {0x3F, 0xFF, 0xFF, 0xFF, 0x3F, 0, 0, 0}, 2, 1)}});
  g_image = &mended;
  HMODULE good = LoadLibraryW(u"BADRES.DLL");
  HWND dlg = CreateDialogParamW(good, MAKEINTRESOURCEW(5), nullptr, nullptr, 0);
  EXPECT_NE(dlg, nullptr);
  DestroyWindow(dlg);
  for (int id : {1, 2, 3}) EXPECT_NE(FindResourceW(good, MAKEINTRESOURCEW(id), RT_BITMAP), nullptr) << id;
  FreeLibrary(good);
  PlatRegisterModule(u"BADRES.DLL", nullptr);
}

// A module that has its dialogs compiled on demand: a faulty dialog text is
// refused when that dialog is asked for, with its id and line, and only it;
// the pictures are still checked when the image is read.
int kOnDemand = 1;  // a mark: its value is never read
const PlatExport kOnDemandModule[] = {{"ZemaResourceImage", reinterpret_cast<FARPROC>(&ServeImage)},
                                      {"ZemaResourceDialogsOnDemand", reinterpret_cast<FARPROC>(&kOnDemand)},
                                      {nullptr, nullptr}};

TEST_F(ResourceModuleTest, DialogsCompiledOnDemandAreRefusedOneByOne) {
  ASSERT_TRUE(PlatRegisterModule(u"LATERES.DLL", kOnDemandModule));
  const std::vector<unsigned char> faulty =
      Image({{5, 5, Bytes("DIALOG 5 0 0 50 20\n{\n  CONTROL\n}\n")},
             {5, 6, Bytes("DIALOG 7 0 0 50 20\n{\n}\n")},
             {5, 8, Bytes("DIALOG 8 0 0 50 20\n{\n}\n")},
             {2, 1, Dib(1)}});
  g_image = &faulty;
  HMODULE lib = LoadLibraryW(u"LATERES.DLL");
  ASSERT_NE(lib, nullptr);
  EXPECT_NE(FindResourceW(lib, MAKEINTRESOURCEW(1), RT_BITMAP), nullptr) << PlatUserResourceError();
  struct Case {
    WORD id;
    const char* error;
  };
  // Each twice: a refused text is refused again, a good one made again.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : {Case{5, "LATERES.DLL: dialog 5: line 3"}, Case{6, "dialog 6: the text must hold exactly dialog 6"}}) {
      SetLastError(0);
      EXPECT_EQ(CreateDialogParamW(lib, MAKEINTRESOURCEW(c.id), nullptr, nullptr, 0), nullptr) << c.id;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << c.id;
      EXPECT_NE(std::string(PlatUserResourceError()).find(c.error), std::string::npos) << PlatUserResourceError();
    }
    HWND dlg = CreateDialogParamW(lib, MAKEINTRESOURCEW(8), nullptr, nullptr, 0);
    EXPECT_NE(dlg, nullptr) << PlatUserResourceError();
    DestroyWindow(dlg);
  }
  FreeLibrary(lib);
  // A faulty picture still refuses the whole image when it is read.
  const std::vector<unsigned char> badPicture =
      Image({{5, 8, Bytes("DIALOG 8 0 0 50 20\n{\n}\n")}, {2, 1, Dib(8, 0, {5, 0, 0, 0, 0, 0, 0, 0})}});
  g_image = &badPicture;
  lib = LoadLibraryW(u"LATERES.DLL");
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(CreateDialogParamW(lib, MAKEINTRESOURCEW(8), nullptr, nullptr, 0), nullptr);
  EXPECT_NE(std::string(PlatUserResourceError()).find("entry 1 (bitmap 1)"), std::string::npos) << PlatUserResourceError();
  FreeLibrary(lib);
  PlatRegisterModule(u"LATERES.DLL", nullptr);
}

// A sheet sizes its frame by its pages' templates and names its tabs by
// their captions: for a module whose dialogs are compiled on demand these
// come from each template's header, read without its body. The frame and
// the tabs are those of the same pages in a module that compiles every
// dialog when its image is read.
TEST_F(ResourceModuleTest, SheetOfDialogsCompiledOnDemandIsSizedAsOfCompiledOnes) {
  ASSERT_TRUE(PlatRegisterModule(u"LATERES.DLL", kOnDemandModule));
  ASSERT_TRUE(PlatRegisterModule(u"NOWRES.DLL", kBadModule));
  // The largest page is neither the first nor the last; headers with and
  // without STYLE and CAPTION lines, comments and blank lines before "{".
  const std::vector<unsigned char> pages =
      Image({{5, 21, Bytes("DIALOG 21 0 0 120 60\nCAPTION \"Small\"\n{\n  CONTROL 1 \"BUTTON\" \"a\" 4 4 40 12 0\n}\n")},
             {5, 22,
              Bytes("# the largest\nDIALOG 22 0 0 260 150\nSTYLE WS_CHILD | DS_CONTROL\n\nCAPTION \"Large \\\"page\\\"\"  // a comment\n"
                    "{\n  CONTROL 1 \"BUTTON\" \"b\" 4 4 40 12 0\n  CONTROL 2 \"EDIT\" \"\" 4 20 80 12 0\n}\n")},
             {5, 23, Bytes("DIALOG 23 0 0 200 170\nEXSTYLE 0\n{\n}\n")}});
  g_image = &pages;
  struct Seen {
    RECT frame{};
    std::vector<std::u16string> tabs;
  };
  auto run = [&](const char16_t* module) {
    Seen seen;
    HMODULE lib = LoadLibraryW(module);
    EXPECT_NE(lib, nullptr);
    std::vector<HPROPSHEETPAGE> handles;
    for (WORD id : {21, 22, 23}) {
      PROPSHEETPAGEW p{};
      p.dwSize = sizeof p;
      p.hInstance = reinterpret_cast<HINSTANCE>(lib);
      p.pszTemplate = MAKEINTRESOURCEW(id);
      p.pfnDlgProc = [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; };
      handles.push_back(CreatePropertySheetPageW(&p));
    }
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.hInstance = reinterpret_cast<HINSTANCE>(lib);
    h.pszCaption = u"Sheet";
    h.nPages = static_cast<UINT>(handles.size());
    h.phpage = handles.data();
    ui_.OnModal([&](HWND sheet) {
      GetClientRect(sheet, &seen.frame);
      HWND tabs = GetDlgItem(sheet, IDC_PS_TABCONTROL);
      const LRESULT count = SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0);
      for (LRESULT i = 0; i < count; ++i) {
        WCHAR text[32] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 32;
        SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        seen.tabs.push_back(text);
      }
      ui_.Click(sheet, IDCANCEL);
    });
    EXPECT_EQ(PropertySheetW(&h), 0) << uiharness::Utf8(module);
    FreeLibrary(lib);
    return seen;
  };
  const Seen compiled = run(u"NOWRES.DLL");
  const Seen onDemand = run(u"LATERES.DLL");
  EXPECT_EQ(compiled.tabs, (std::vector<std::u16string>{u"Small", u"Large \"page\"", u""}));
  EXPECT_EQ(onDemand.tabs, compiled.tabs);
  EXPECT_GT(compiled.frame.right, 0);
  EXPECT_EQ(onDemand.frame.right, compiled.frame.right);
  EXPECT_EQ(onDemand.frame.bottom, compiled.frame.bottom);
  PlatRegisterModule(u"LATERES.DLL", nullptr);
  PlatRegisterModule(u"NOWRES.DLL", nullptr);
}

// The built libraries have their dialogs compiled on demand, so a faulty
// dialog text would show only when that dialog is opened: every dialog
// entry of their images is created here.
TEST_F(ResourceModuleTest, EveryDialogOfTheBuiltLibrariesIsMade) {
  // The pages are child dialogs: they are made in a window of their own.
  HWND owner = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  struct Library {
    const char16_t* name;
    int leastDialogs;  // the language libraries carry the pages and dialogs
  };
  for (const auto& [name, leastDialogs] : {Library{u"ZEMAUIUS.DLL", 50}, Library{u"ZEMAUIGM.DLL", 50},
                                           Library{u"ZEMAUIJP.DLL", 50}, Library{u"ZEMACIXX.DLL", 0},
                                           Library{u"ZEMAHELP.DLL", 0}}) {
    HMODULE m = Load(name);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(GetProcAddress(m, "ZemaResourceDialogsOnDemand"), nullptr) << uiharness::Utf8(name);
    auto image = reinterpret_cast<const unsigned char* (*)(size_t*)>(GetProcAddress(m, "ZemaResourceImage"));
    ASSERT_NE(image, nullptr);
    size_t size = 0;
    const unsigned char* p = image(&size);
    ASSERT_GE(size, 12u);
    uint32_t count;
    std::memcpy(&count, p + 8, 4);
    int dialogs = 0;
    for (uint32_t k = 0; k < count; ++k) {
      uint16_t type, id;
      std::memcpy(&type, p + 12 + k * 12, 2);
      std::memcpy(&id, p + 14 + k * 12, 2);
      if (type != 5) continue;
      ++dialogs;
      HWND dlg = CreateDialogParamW(m, MAKEINTRESOURCEW(id), owner, nullptr, 0);
      EXPECT_NE(dlg, nullptr) << uiharness::Utf8(name) << " " << id << ": " << PlatUserResourceError();
      DestroyWindow(dlg);
    }
    EXPECT_GE(dialogs, leastDialogs) << uiharness::Utf8(name);
  }
  DestroyWindow(owner);
}

}  // namespace

namespace {

// Every label of every page and dialog of the language libraries holds its
// text on its one line (support/label_fit.h): each library's dialogs are
// created from their templates and each label's text is measured in its
// own font.
TEST_F(ResourceModuleTest, EveryLabelOfThePagesFitsItsWindowInEveryLanguage) {
  HWND owner = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  zematest::LabelFit fit;
  for (const char16_t* lib : {u"ZEMAUIUS.DLL", u"ZEMAUIGM.DLL", u"ZEMAUIJP.DLL"}) {
    HMODULE m = Load(lib);
    ASSERT_NE(m, nullptr);
    // The pages' and dialogs' ids: 1001-1099 and 4001-4099.
    for (WORD id = 1001; id < 4100; id = id == 1099 ? 4001 : id + 1) {
      HWND dlg = CreateDialogParamW(m, MAKEINTRESOURCEW(id), owner,
                                    [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
      if (dlg == nullptr) continue;
      zematest::MeasureLabels(dlg, uiharness::Utf8(lib) + " " + std::to_string(id), false, &fit);
      DestroyWindow(dlg);
    }
  }
  DestroyWindow(owner);
  EXPECT_GT(fit.labels, 300);
  EXPECT_EQ(fit.Cut(), "") << "labels cut to their first line";
}

}  // namespace
