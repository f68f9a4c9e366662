// Pictures of the pages and the drawing helpers of the control classes.
#include "ui/pictures.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_strings.h"
#include "ui/res_text.h"
#include "win/controls.h"
#include "win/files.h"
#include "win/loader.h"
#include "win/resources.h"

namespace {

// ---------------------------------------------------------------------------
// Libraries by id range: the first row holding the id wins.
struct BitmapIdRange {
  DWORD first;
  DWORD last;
  int library;  // 1 language, 2 bitmap
};
constexpr BitmapIdRange kBitmapIdRanges[] = {
    {8213, 10000, 2}, {6001, 6228, 1}, {6239, 6400, 1}, {7955, 7972, 1},
    {7983, 7999, 1},  {8101, 8169, 1}, {8184, 8212, 1}, {6229, 6238, 2},
    {6401, 7954, 2},  {7973, 7982, 2}, {8000, 8100, 2}, {8170, 8183, 2},
};

HMODULE LibraryOf(DriverContext* ctx, DWORD id) {
  switch (ResPictureLibrary(id)) {
    case 1: return ResGetLangDll(ctx);
    case 2: return ResGetCommonDll(ctx);
    default: return nullptr;
  }
}

void InflateRect(RECT* r, int dx, int dy) {
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
}
void OffsetRect(RECT* r, int dx, int dy) {
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
}

PictureState* State(DriverContext* ctx) { return ctx && ctx->work ? &ctx->work->picture : nullptr; }

// The process's palette block: 256 entries, made on first use. The sheets
// of a process draw on one thread, one picture at a time, and each drawing
// sets the entries of its own picture before it realises them.
constexpr DWORD kPaletteEntries = 256;
LOGPALETTE* PaletteBlock() {
  static std::vector<BYTE> block;
  if (block.empty()) {
    block.assign(offsetof(LOGPALETTE, palPalEntry) + kPaletteEntries * sizeof(PALETTEENTRY), 0);
    auto* header = reinterpret_cast<LOGPALETTE*>(block.data());
    header->palVersion = 0x300;
    header->palNumEntries = static_cast<WORD>(kPaletteEntries);
  }
  return reinterpret_cast<LOGPALETTE*>(block.data());
}
PALETTEENTRY* PaletteEntries() {
  return reinterpret_cast<PALETTEENTRY*>(reinterpret_cast<BYTE*>(PaletteBlock()) + offsetof(LOGPALETTE, palPalEntry));
}

// ---------------------------------------------------------------------------
// A DIB in memory: header, colour table and bits, checked to lie inside
// the bytes it came from.
struct Dib {
  const BITMAPINFOHEADER* header = nullptr;
  const RGBQUAD* colours = nullptr;
  DWORD colourCount = 0;
  const BYTE* bits = nullptr;
  LONG width = 0;
  LONG height = 0;  // rows, whatever the direction
};

bool ReadDib(const BYTE* data, size_t size, Dib* out) {
  if (data == nullptr || size < sizeof(BITMAPINFOHEADER)) return false;
  const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(data);
  if (h->biSize != 40 || h->biWidth <= 0 || h->biWidth > kBmpMaxSide || h->biHeight == 0 ||
      h->biHeight < -kBmpMaxSide || h->biHeight > kBmpMaxSide)
    return false;
  DWORD colours = 0;
  if (h->biBitCount <= 8) {
    const DWORD most = DWORD{1} << h->biBitCount;
    colours = h->biClrUsed ? h->biClrUsed : most;
    if (colours > most) return false;
  }
  if (size - sizeof(BITMAPINFOHEADER) < size_t{colours} * 4) return false;
  out->header = h;
  out->colours = reinterpret_cast<const RGBQUAD*>(data + sizeof(BITMAPINFOHEADER));
  out->colourCount = colours;
  out->bits = data + sizeof(BITMAPINFOHEADER) + size_t{colours} * 4;
  out->width = h->biWidth;
  out->height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
  return true;
}

DWORD EntryOf(const RGBQUAD& q) {
  return (DWORD{q.rgbRed} << 16) | (DWORD{q.rgbGreen} << 8) | q.rgbBlue;
}
RGBQUAD QuadOf(DWORD entry) {
  return RGBQUAD{static_cast<BYTE>(entry), static_cast<BYTE>(entry >> 8), static_cast<BYTE>(entry >> 16), 0};
}
COLORREF ColourOfEntry(DWORD entry) { return RGB(entry >> 16, entry >> 8, entry); }
DWORD EntryOfColour(COLORREF c) { return (DWORD{GetRValue(c)} << 16) | (DWORD{GetGValue(c)} << 8) | GetBValue(c); }

// Draws the DIB at (x, y) with every colour-table entry passed through map.
template <typename Map>
void DrawDibMapped(HDC dc, int x, int y, const Dib& dib, Map map) {
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + size_t{dib.colourCount} * 4 + 4);
  std::memcpy(info.data(), dib.header, sizeof(BITMAPINFOHEADER));
  auto* table = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
  for (DWORD i = 0; i < dib.colourCount; ++i) table[i] = QuadOf(map(EntryOf(dib.colours[i])));
  SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(dib.width), static_cast<DWORD>(dib.height), 0, 0, 0,
                    static_cast<UINT>(dib.height), dib.bits, reinterpret_cast<const BITMAPINFO*>(info.data()),
                    DIB_RGB_COLORS);
}

// A picture ready to draw: its bitmap, and for a resource its DIB. A
// resource picture's bitmap is loaded when a draw first needs it
// (BitmapOf): a keyed picture of 8 bits or less is drawn from its DIB
// alone, each time with its colours mapped, and the bitmap's decode would be
// thrown away.
struct Picture {
  HBITMAP bitmap = nullptr;
  HMODULE module = nullptr;  // where a resource picture's bitmap is loaded from
  const WCHAR* name = nullptr;
  bool owned = true;  // deleted after the draw (not the pending bitmap)
  bool file = false;
  bool hasDib = false;
  Dib dib;
  LONG width = 0;
  LONG height = 0;
  int bitCount = 32;
  ~Picture() {
    if (bitmap && owned) DeleteObject(bitmap);
  }
};

bool SizeOf(HBITMAP bitmap, LONG* w, LONG* h) {
  BITMAP bm{};
  if (bitmap == nullptr || GetObjectW(bitmap, sizeof bm, &bm) == 0) return false;
  *w = bm.bmWidth;
  *h = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
  return true;
}

const BYTE* FindDib(HMODULE module, const WCHAR* name, size_t* size) {
  if (module == nullptr) return nullptr;
  HRSRC res = FindResourceW(module, name, RT_BITMAP);
  if (res == nullptr) return nullptr;
  HGLOBAL data = LoadResource(module, res);
  if (data == nullptr) return nullptr;
  *size = SizeofResource(module, res);
  return static_cast<const BYTE*>(LockResource(data));
}

bool LoadPicture(DriverContext* ctx, const WCHAR* picture, Picture* out) {
  const uintptr_t raw = reinterpret_cast<uintptr_t>(picture);
  HMODULE module = nullptr;
  const WCHAR* name = picture;
  if (raw < 0x10000) {
    if (raw == 0) {
      PictureState* ps = State(ctx);
      if (ps == nullptr || ps->pending == nullptr) return false;
      out->bitmap = ps->pending;
      out->owned = false;
      return SizeOf(out->bitmap, &out->width, &out->height);
    }
    module = LibraryOf(ctx, static_cast<DWORD>(raw));
  } else if (picture[0] != 0 && picture[1] == u':') {
    out->file = true;
    out->bitmap = ResCreateBmpBitmap(picture, &out->width, &out->height);
    return out->bitmap != nullptr;
  } else {
    module = ResGetCommonDll(ctx);
  }
  if (module == nullptr) return false;
  size_t size = 0;
  const BYTE* data = FindDib(module, name, &size);
  if (data && ReadDib(data, size, &out->dib)) {
    // The bitmap LoadBitmapW would make has the DIB's size.
    out->hasDib = true;
    out->bitCount = out->dib.header->biBitCount;
    out->width = out->dib.width;
    out->height = out->dib.height;
    out->module = module;
    out->name = name;
    return true;
  }
  out->bitmap = LoadBitmapW(reinterpret_cast<HINSTANCE>(module), name);
  return out->bitmap != nullptr && SizeOf(out->bitmap, &out->width, &out->height);
}

// The picture's bitmap, a resource picture's loaded at the first call.
HBITMAP BitmapOf(Picture& p) {
  if (p.bitmap == nullptr && p.module != nullptr)
    p.bitmap = LoadBitmapW(reinterpret_cast<HINSTANCE>(p.module), p.name);
  return p.bitmap;
}

// The key colour of a picture of 8 bits or less: the context's for 8-bit
// and smaller pictures, the colour of the first pixel's index for a 4-bit
// one, and the bottom-left pixel of a compressed 4-bit one.
DWORD KeyOf(DriverContext* ctx, Picture& p) {
  const BITMAPINFOHEADER& h = *p.dib.header;
  if (h.biBitCount == 4) {
    if (h.biCompression == BI_RLE4) {
      HDC mem = CreateCompatibleDC(nullptr);
      HGDIOBJ old = SelectObject(mem, BitmapOf(p));
      const COLORREF c = GetPixel(mem, 0, p.height - 1);
      SelectObject(mem, old);
      DeleteDC(mem);
      return EntryOfColour(c);
    }
    const DWORD index = p.dib.bits[0] >> 4;
    if (index < p.dib.colourCount) return EntryOf(p.dib.colours[index]);
  }
  return ResKeyColour(ctx);
}

// Whether the colours of the pictures are drawn grey: a monochrome machine.
int GreyPictures(DriverContext* ctx) {
  return ctx && ctx->items && ItemGetShownById(ctx, ItemId::zdmMachineTypeColor) == 0 ? 1 : 0;
}

// The picture's colour table, each entry through map, into the process's
// palette (palette displays only).
template <typename Map>
void SetPaletteEntries(HDC dc, const Dib& dib, Map map) {
  if (!ResIsPaletteDisplay()) return;
  for (DWORD i = 0; i < dib.colourCount && i < kPaletteEntries; ++i)
    ResPalette(dc, static_cast<int>(i), ColourOfEntry(map(EntryOf(dib.colours[i]))));
}

// The process's palette realised in a DC for one copy, and the DC's own
// palette back afterwards (the one made for the copy is deleted).
class RealizedPalette {
 public:
  RealizedPalette(HDC dc, bool wanted) : dc_(dc) {
    if (wanted && dc && ResIsPaletteDisplay())
      previous_ = reinterpret_cast<HPALETTE>(ResPalette(dc, -1, 0));
  }
  ~RealizedPalette() {
    if (previous_ == nullptr) return;
    if (HPALETTE made = SelectPalette(dc_, previous_, FALSE)) DeleteObject(reinterpret_cast<HGDIOBJ>(made));
  }
  RealizedPalette(const RealizedPalette&) = delete;
  RealizedPalette& operator=(const RealizedPalette&) = delete;

 private:
  HDC dc_;
  HPALETTE previous_ = nullptr;
};

// A memory DC with a new bitmap of the size, selected.
struct MemDc {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  MemDc(HDC like, int w, int h) {
    dc = CreateCompatibleDC(like);
    bitmap = CreateCompatibleBitmap(like ? like : dc, std::max(w, 1), std::max(h, 1));
    if (dc && bitmap) old = SelectObject(dc, bitmap);
  }
  ~MemDc() {
    if (dc) {
      if (old) SelectObject(dc, old);
      DeleteDC(dc);
    }
    if (bitmap) DeleteObject(bitmap);
  }
  MemDc(const MemDc&) = delete;
  MemDc& operator=(const MemDc&) = delete;
  bool ok() const { return dc && bitmap && old; }
};

DWORD BlendRop(DWORD flags) {
  if (flags & kPicOpaque) return SRCCOPY;
  if (flags & kPicBlendAnd) return SRCAND;
  if (flags & kPicBlendMerge) return MERGEPAINT;
  return SRCPAINT;
}

// ---------------------------------------------------------------------------
// The visual theme: its library is looked up once per process; without it
// (or any of its four entries) no theme background is ever drawn.
typedef void* HTHEME;
using OpenThemeDataFn = HTHEME (*)(HWND, const WCHAR*);
using CloseThemeDataFn = LONG (*)(HTHEME);
using DrawThemeBackgroundFn = LONG (*)(HTHEME, HDC, int, int, const RECT*, const RECT*);
using IsThemeActiveFn = BOOL (*)();
struct ThemeApi {
  OpenThemeDataFn open = nullptr;
  CloseThemeDataFn close = nullptr;
  DrawThemeBackgroundFn draw = nullptr;
  IsThemeActiveFn active = nullptr;
};
const ThemeApi& Theme() {
  static const ThemeApi api = [] {
    ThemeApi a;
    HMODULE lib = LoadLibraryW(u"UxTheme.DLL");
    if (lib == nullptr) return a;
    a.open = reinterpret_cast<OpenThemeDataFn>(GetProcAddress(lib, "OpenThemeData"));
    a.close = reinterpret_cast<CloseThemeDataFn>(GetProcAddress(lib, "CloseThemeData"));
    a.draw = reinterpret_cast<DrawThemeBackgroundFn>(GetProcAddress(lib, "DrawThemeBackground"));
    a.active = reinterpret_cast<IsThemeActiveFn>(GetProcAddress(lib, "IsThemeActive"));
    if (!a.open || !a.close || !a.draw || !a.active) {
      FreeLibrary(lib);
      a = ThemeApi{};
    }
    return a;
  }();
  return api;
}

// The theme's part that paints a tab's pane.
constexpr int kTabPanePart = 9;

// Draws the tab pane of the theme into the composition, whose (0, 0) is
// compOrigin of the control's client area; false when the theme is not to
// be used.
bool DrawThemePane(DriverContext* ctx, PageRecord* page, ControlRecord* control, HDC comp, const RECT& compRect,
                   POINT compOrigin, int noTheme) {
  const ThemeApi& t = Theme();
  if (t.open == nullptr || noTheme || page == nullptr || page->window == nullptr || page->modal ||
      (page->flags & kPageSubPage) || control == nullptr || control->window == nullptr)
    return false;
  if (ResBackgroundColour(ctx) != GetSysColor(COLOR_BTNFACE) || t.active() != 1 || ResComctlVersion() < 600)
    return false;
  HTHEME theme = t.open(page->window, u"Tab");
  if (theme == nullptr) return false;
  // The pane covers the page's client area; the composition shows the part
  // of it behind the control's rectangle, so the pane is moved by where
  // that rectangle lies on the page and clipped to the composition.
  RECT pane{};
  GetClientRect(page->window, &pane);
  RECT inScreen{};
  GetWindowRect(control->window, &inScreen);
  POINT at{inScreen.left + compOrigin.x, inScreen.top + compOrigin.y};
  ScreenToClient(page->window, &at);
  OffsetRect(&pane, -at.x, -at.y);
  t.draw(theme, comp, kTabPanePart, 0, &pane, &compRect);
  t.close(theme);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Libraries and bitmaps.

int ResPictureLibrary(DWORD id) {
  for (const BitmapIdRange& r : kBitmapIdRanges) {
    if (id >= r.first && id <= r.last) return r.library;
  }
  return 0;
}

HBITMAP ResLoadBitmap(DriverContext* ctx, DWORD id) {
  HMODULE module = LibraryOf(ctx, id);
  return module ? LoadBitmapW(reinterpret_cast<HINSTANCE>(module), MAKEINTRESOURCEW(id)) : nullptr;
}

HBITMAP ResLoadBitmapByName(DriverContext* ctx, const WCHAR* name) {
  HMODULE module = ResGetCommonDll(ctx);
  return module && name ? LoadBitmapW(reinterpret_cast<HINSTANCE>(module), name) : nullptr;
}

const BYTE* ResFindBitmapResource(DriverContext* ctx, DWORD id, size_t* size) {
  size_t n = 0;
  const BYTE* data = FindDib(LibraryOf(ctx, id), MAKEINTRESOURCEW(id), &n);
  Dib dib;
  if (data == nullptr || !ReadDib(data, n, &dib)) return nullptr;
  if (size) *size = n;
  return data;
}

// ---------------------------------------------------------------------------
// Bitmap files.

bool ResParseBmpFile(const BYTE* data, size_t size, BmpFileView* out) {
  constexpr size_t kHeaderAt = 14;
  if (data == nullptr || size < kHeaderAt + sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER h;
  std::memcpy(&h, data + kHeaderAt, sizeof h);
  if (data[0] != 'B' || data[1] != 'M' || h.biSize != 40 || h.biPlanes != 1 || h.biCompression != BI_RGB)
    return false;
  if (h.biWidth <= 0 || h.biWidth > kBmpMaxSide || h.biHeight == 0 || h.biHeight > kBmpMaxSide ||
      h.biHeight < -kBmpMaxSide)
    return false;
  const WORD bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  uint64_t colours = 0;
  if (bits <= 8) {
    const uint64_t most = uint64_t{1} << bits;
    colours = h.biClrUsed ? h.biClrUsed : most;
    if (colours > most) return false;
  } else if (h.biClrUsed != 0) {
    return false;  // the rows follow the header directly
  }
  // Every size in 64 bits: the sides are bounded, so nothing overflows.
  const uint64_t rowBytes = (uint64_t{bits} * static_cast<uint64_t>(h.biWidth) + 31) / 32 * 4;
  const uint64_t rows = static_cast<uint64_t>(h.biHeight < 0 ? -int64_t{h.biHeight} : int64_t{h.biHeight});
  const uint64_t image = rowBytes * rows;
  const uint64_t start = kHeaderAt + sizeof h + colours * 4;
  if (image > kBmpMaxImageBytes || start > size || image > size - start) return false;
  h.biClrUsed = static_cast<DWORD>(colours);
  out->header = h;
  out->colours = data + kHeaderAt + sizeof h;
  out->bits = data + start;
  out->imageBytes = static_cast<size_t>(image);
  return true;
}

bool ResOpenBmpFile(const WCHAR* path, HANDLE* file) {
  *file = INVALID_HANDLE_VALUE;
  if (path == nullptr) return false;
  size_t n = 0;
  while (path[n] && n < kPathChars) ++n;
  if (n == 0 || n >= kPathChars) return false;
  HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  BYTE head[18];
  DWORD got = 0;
  if (!ReadFile(f, head, sizeof head, &got, nullptr) || got != sizeof head ||
      (head[14] | head[15] << 8 | head[16] << 16 | static_cast<DWORD>(head[17]) << 24) != 40) {
    CloseHandle(f);
    return false;
  }
  SetFilePointer(f, 0, nullptr, FILE_BEGIN);
  *file = f;
  return true;
}

HBITMAP ResCreateBmpBitmap(const WCHAR* path, LONG* width, LONG* height) {
  HANDLE f = INVALID_HANDLE_VALUE;
  if (!ResOpenBmpFile(path, &f)) return nullptr;
  // The file's own length bounds what is read: the header's sizes are only
  // believed once the rows they describe are in the file.
  DWORD high = 0;
  const DWORD length = GetFileSize(f, &high);
  constexpr size_t kMaxFile = kBmpMaxImageBytes + 14 + 40 + 256 * 4;
  if (length == INVALID_FILE_SIZE || high != 0 || length > kMaxFile) {
    CloseHandle(f);
    return nullptr;
  }
  std::vector<BYTE> data(length);
  size_t at = 0;
  while (at < data.size()) {
    DWORD got = 0;
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(16384, data.size() - at));
    if (!ReadFile(f, data.data() + at, piece, &got, nullptr) || got == 0) break;
    at += got;
  }
  CloseHandle(f);
  BmpFileView view{};
  if (at != data.size() || !ResParseBmpFile(data.data(), data.size(), &view)) return nullptr;
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + size_t{view.header.biClrUsed} * 4 + 4);
  std::memcpy(info.data(), &view.header, sizeof view.header);
  std::memcpy(info.data() + sizeof view.header, view.colours, size_t{view.header.biClrUsed} * 4);
  HDC display = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBitmap(display, &view.header, CBM_INIT, view.bits,
                                  reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
  DeleteDC(display);
  if (bitmap == nullptr) return nullptr;
  if (width) *width = view.header.biWidth;
  if (height) *height = view.header.biHeight < 0 ? -view.header.biHeight : view.header.biHeight;
  return bitmap;
}

// ---------------------------------------------------------------------------
// Colours.

COLORREF ResAdjustColour(DriverContext* ctx, COLORREF colour, int grey) {
  LONG s[6] = {50, 50, 50, 50, 50, 50};
  ResGetAdjustments(ctx, s);
  if (std::all_of(s, s + 6, [](LONG v) { return v == 50; })) return colour;
  LONG r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  LONG y = (30 * r + 59 * g + 11 * b) / 100;
  if (s[0] != 50 || s[2] != 50) {
    LONG rd = r - y, bd = b - y;
    if (s[0] != 50) {
      const LONG k = (3 * s[0] - 150) / 2;
      y = y > 128 ? ((128 - k) * y + 255 * k) / 128 : y * (k + 128) / 128;
    }
    if (s[2] != 50) {
      const LONG k = (3 * s[2] - 150) / 2;
      auto sat = [k](LONG v) { return v <= 128 ? v * (k + 128) / 128 : ((128 - k) * v + 255 * k) / 128; };
      rd = sat(rd);
      bd = sat(bd);
    }
    g = std::max<LONG>(0, y - (30 * rd) / 59 - (11 * bd) / 59);
    r = std::max<LONG>(0, y + rd);
    b = std::max<LONG>(0, y + bd);
  }
  if (grey) {
    r = g = b = y;
  } else {
    r += s[3] - 50;
    g += s[4] - 50;
    b += s[5] - 50;
  }
  if (s[1] != 50) {
    auto con = [c = s[1]](LONG v) { return (2 * c + 156) * v / 256 - (c + 50) + 100; };
    r = con(r);
    g = con(g);
    b = con(b);
  }
  auto clamp = [](LONG v) { return static_cast<BYTE>(std::clamp<LONG>(v, 0, 255)); };
  return RGB(clamp(r), clamp(g), clamp(b));
}

void ResSetAdjustments(DriverContext* ctx, const LONG values[6]) {
  if (PictureState* ps = State(ctx)) {
    for (int i = 0; i < 6; ++i) ps->adjust[i] = values[i] - 50;
  }
}
void ResGetAdjustments(DriverContext* ctx, LONG values[6]) {
  const PictureState* ps = State(ctx);
  for (int i = 0; i < 6; ++i) values[i] = 50 + (ps ? ps->adjust[i] : 0);
}

COLORREF ResBackgroundColour(DriverContext* ctx) {
  const PictureState* ps = State(ctx);
  return ps && ps->backgroundSet ? ps->background : GetSysColor(COLOR_BTNFACE);
}
void ResSetBackgroundColour(DriverContext* ctx, COLORREF colour) {
  if (PictureState* ps = State(ctx)) {
    ps->backgroundSet = 1;
    ps->background = colour;
  }
}
DWORD ResKeyColour(DriverContext* ctx) {
  const PictureState* ps = State(ctx);
  return ps && ps->keySet ? ps->key : kPicDefaultKey;
}
void ResSetKeyColour(DriverContext* ctx, DWORD key) {
  if (PictureState* ps = State(ctx)) {
    ps->keySet = key != kPicDefaultKey ? 1 : 0;
    ps->key = key;
  }
}

int ResIsPaletteDisplay() {
  // A display that cannot show a colour exactly is palette-based; asked once.
  static const int palette = [] {
    HDC display = CreateCompatibleDC(nullptr);
    const int p = GetNearestColor(display, 0xFF3333) != 0xFF3333 ? 1 : 0;
    DeleteDC(display);
    return p;
  }();
  return palette;
}

LONG_PTR ResPalette(HDC dc, int index, COLORREF colour) {
  if (dc == nullptr) return ResIsPaletteDisplay();
  if (!ResIsPaletteDisplay()) return 0;
  if (index >= 0) {
    // The block has 256 entries: a larger index sets nothing.
    if (static_cast<DWORD>(index) >= kPaletteEntries) return 0;
    PaletteEntries()[index] = PALETTEENTRY{GetRValue(colour), GetGValue(colour), GetBValue(colour), 0};
    return 1;
  }
  HPALETTE palette = CreatePalette(PaletteBlock());
  if (palette == nullptr) return 0;
  HPALETTE previous = SelectPalette(dc, palette, FALSE);
  if (previous == nullptr) {
    DeleteObject(reinterpret_cast<HGDIOBJ>(palette));
    return 0;
  }
  RealizePalette(dc);
  return reinterpret_cast<LONG_PTR>(previous);
}

void ResDrawIcon(DriverContext* ctx, HDC dc, int x, int y, DWORD iconId) {
  HMODULE lang = ResGetLangDll(ctx);
  if (dc == nullptr || lang == nullptr || iconId == 0 || iconId > kPicMaxId) return;
  // Icons are shared handles of their library: nothing to free.
  if (HICON icon = LoadIconW(reinterpret_cast<HINSTANCE>(lang), MAKEINTRESOURCEW(iconId))) DrawIcon(dc, x, y, icon);
}

void ResDrawIconInWindow(DriverContext* ctx, HWND window, DWORD iconId) {
  if (window == nullptr) return;
  HDC dc = UiGetControlDc(ctx, window);
  if (dc == nullptr) return;
  ResDrawIcon(ctx, dc, 0, 0, iconId);
  UiReleaseControlDc(ctx, window, dc);
}

// ---------------------------------------------------------------------------
// Picture layouts and hit areas.

namespace {

// The first row of each id of the last layout table asked for: a picture's
// hot-spot test looks up each of its values on every mouse move, in a
// table of about a thousand rows. Rebuilt when another table is asked for
// or a context is given its tables; one per process, under a lock, since
// sheets of several threads may share it.
struct LayoutIndex {
  std::mutex lock;
  const PictureLayoutRow* table = nullptr;
  std::unordered_map<uint16_t, const PictureLayoutRow*> first;
};
LayoutIndex& Index() {
  static LayoutIndex index;
  return index;
}

}  // namespace

void ResSetPictureTables(DriverContext* ctx, const ResPictureTables* tables) {
  PictureState* ps = State(ctx);
  if (ps == nullptr) return;
  ps->layouts = tables ? tables->layouts : nullptr;
  ps->sourceAreas = tables ? tables->sourceAreas : nullptr;
  ps->outputAreas = tables ? tables->outputAreas : nullptr;
  std::lock_guard<std::mutex> hold(Index().lock);
  Index().table = nullptr;
}

const PictureLayoutRow* ResFindPictureLayout(DriverContext* ctx, DWORD id) {
  if (id == 0 || id > kPicMaxId) return nullptr;
  const PictureState* ps = State(ctx);
  const PictureLayoutRow* table = ps && ps->layouts ? ps->layouts : TabGetPictureLayouts();
  if (table == nullptr) return nullptr;
  LayoutIndex& index = Index();
  std::lock_guard<std::mutex> hold(index.lock);
  if (index.table != table) {
    index.first.clear();
    for (const PictureLayoutRow* row = table; row->pictureId != 0; ++row) index.first.emplace(row->pictureId, row);
    index.table = table;
  }
  const auto it = index.first.find(static_cast<uint16_t>(id));
  return it != index.first.end() ? it->second : nullptr;
}

namespace {
int ModelCode(DriverContext* ctx) {
  return ctx && ctx->items ? static_cast<int>(ItemGetById(ctx, ItemId::zdmMachineID)) : 0;
}
}  // namespace

const PictureHitArea* ResSourceHitAreas(DriverContext* ctx) {
  const PictureState* ps = State(ctx);
  return ps && ps->sourceAreas ? ps->sourceAreas : TabGetSourceHitAreas(ModelCode(ctx));
}

const PictureHitArea* ResOutputHitAreas(DriverContext* ctx) {
  const PictureState* ps = State(ctx);
  return ps && ps->outputAreas ? ps->outputAreas : TabGetOutputHitAreas(ModelCode(ctx));
}

int ResComctlVersion() {
  HMODULE lib = LoadLibraryW(u"comctl32.dll");
  if (lib == nullptr) return 0;
  int version = 0;
  if (auto fn = reinterpret_cast<DLLGETVERSIONPROC>(GetProcAddress(lib, "DllGetVersion"))) {
    DLLVERSIONINFO v{sizeof(DLLVERSIONINFO), 0, 0, 0, 0};
    if (fn(&v) == 0) version = static_cast<int>(v.dwMajorVersion * 100 + v.dwMinorVersion);
  }
  FreeLibrary(lib);
  return version;
}

// ---------------------------------------------------------------------------
// Drawing.

void ResBeginOffscreen(DriverContext* ctx) {
  if (PictureState* ps = State(ctx)) {
    ps->offscreenActive = 1;
    ps->stretched = 0;
  }
}

void ResEndOffscreen(DriverContext* ctx, HWND window, HDC dc, const RECT* rect) {
  PictureState* ps = State(ctx);
  if (ps == nullptr) return;
  if (ps->offscreenDc) {
    RECT to{0, 0, ps->offscreenWidth, ps->offscreenHeight};
    if (window) GetClientRect(window, &to);
    else if (rect) to = *rect;
    HDC target = dc ? dc : (window ? GetDC(window) : nullptr);
    if (target) {
      if (ps->stretched && ps->stretchWidth > 0 && ps->stretchHeight > 0)
        StretchBlt(target, to.left, to.top, to.right - to.left, to.bottom - to.top, ps->offscreenDc, 0, 0,
                   ps->stretchWidth, ps->stretchHeight, SRCCOPY);
      else
        BitBlt(target, to.left, to.top, to.right - to.left, to.bottom - to.top, ps->offscreenDc, 0, 0, SRCCOPY);
      if (!dc) ReleaseDC(window, target);
    }
    HGDIOBJ bitmap = SelectObject(ps->offscreenDc, ps->offscreenOld);
    DeleteObject(bitmap);
    DeleteDC(ps->offscreenDc);
  }
  ps->offscreenDc = nullptr;
  ps->offscreenOld = nullptr;
  ps->offscreenActive = 0;
  ps->stretched = 0;
  ps->stretchWidth = ps->stretchHeight = 0;
}

HDC ResGetCompositionDc(DriverContext* ctx) {
  PictureState* ps = State(ctx);
  return ps != nullptr && ps->offscreenActive ? ps->offscreenDc : nullptr;
}

namespace {
ResPictureWatcher g_watcher = nullptr;
void* g_watcherUser = nullptr;
}  // namespace

void ResWatchPictures(ResPictureWatcher watcher, void* user) {
  g_watcher = watcher;
  g_watcherUser = user;
}

void ResDrawPicture(DriverContext* ctx, PageRecord* page, ControlRecord* control, HWND window, HDC dc,
                    const RECT* rect, DWORD pictureId, DWORD flags, int noTheme) {
  PictureState* ps = State(ctx);
  if (ps == nullptr) return;
  if (g_watcher) g_watcher(g_watcherUser, ctx, pictureId, flags);
  // A picture id is a resource number: a larger value would be taken for
  // the address of a name.
  if (pictureId == 0 || pictureId > kPicMaxId) return;
  RECT r{};
  if (window && !dc) {
    GetClientRect(window, &r);
  } else if (rect) {
    r = *rect;
    flags |= kPicCentreX | kPicCentreY;
  } else {
    return;
  }
  // The picture's layout moves it and adds its flags.
  const PictureLayoutRow* row = ResFindPictureLayout(ctx, pictureId);
  if (row) {
    OffsetRect(&r, row->x, row->y);
    flags |= row->flags;
  }
  if (flags & kPicStretch) {
    // Stretched pictures are composed in their own pixels: each in its own
    // size at its layout place from the top left corner (several objects of
    // one control side by side), the whole then stretched over the control.
    Picture p;
    if (!LoadPicture(ctx, MAKEINTRESOURCEW(pictureId), &p)) return;
    const int px = row ? row->x : 0, py = row ? row->y : 0;
    r = RECT{px, py, px + p.width, py + p.height};
  }
  int x = r.left, y = r.top;
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (flags & kPicRight) x += w;
  else if (flags & kPicCentreX) x += w / 2;
  if (flags & kPicCentreY) y += h / 2;
  else if (flags & kPicBottom) y += h;
  HDC target = dc ? dc : UiGetControlDc(ctx, window);
  if (target == nullptr) return;
  // The background colour is the picture's own while it is drawn.
  const LONG keptSet = ps->backgroundSet;
  const DWORD kept = ps->background;
  if (row && row->kind == kPictureLayoutBackgroundColour) ResSetBackgroundColour(ctx, row->colour);
  if (row && row->backgroundId != 0) {
    // A picture behind it first: the two are blended, the front one
    // without the theme behind it.
    const bool orLayer = (flags & kPicBlendOr) != 0;
    ResDrawBitmap(ctx, page, control, target, &r, x, y, MAKEINTRESOURCEW(row->backgroundId),
                  flags | (orLayer ? kPicBlendAnd : kPicBlendMerge), noTheme);
    flags |= orLayer ? kPicTransparentNoTheme : (kPicTransparentNoTheme | kPicBlendAnd);
  }
  if (ps->previewLayer) {
    ResDrawPreviewLayer(ctx, target, &r, x, y, pictureId, flags);
    ps->previewLayer = 0;
  } else {
    ResDrawBitmap(ctx, page, control, target, &r, x, y, MAKEINTRESOURCEW(pictureId), flags, noTheme);
  }
  if (!dc) UiReleaseControlDc(ctx, window, target);
  ps->backgroundSet = keptSet;
  ps->background = kept;
}

void ResDrawBitmap(DriverContext* ctx, PageRecord* page, ControlRecord* control, HDC dc, const RECT* rect, int x,
                   int y, const WCHAR* picture, DWORD flags, int noTheme) {
  PictureState* ps = State(ctx);
  if (ps == nullptr || dc == nullptr || rect == nullptr) return;
  RECT r = *rect;
  HDC target = dc;
  const POINT origin{r.left, r.top};  // the composition's place in the control
  const bool stretch = (flags & kPicStretch) != 0;
  if (ps->offscreenActive) {
    // A stretched picture keeps its place in the composition, which then
    // reaches from the top left corner to the picture's far corner.
    const RECT span = stretch ? RECT{0, 0, r.right, r.bottom} : r;
    const int w = std::max<LONG>(span.right - span.left, 1), h = std::max<LONG>(span.bottom - span.top, 1);
    if (ps->offscreenDc == nullptr) {
      // The composition starts from what the target shows now.
      HDC mem = CreateCompatibleDC(dc);
      HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
      if (mem == nullptr || bitmap == nullptr) {
        if (mem) DeleteDC(mem);
        if (bitmap) DeleteObject(bitmap);
        return;
      }
      ps->offscreenOld = SelectObject(mem, bitmap);
      BitBlt(mem, 0, 0, w, h, dc, span.left, span.top, SRCCOPY);
      ps->offscreenDc = mem;
      ps->offscreenWidth = w;
      ps->offscreenHeight = h;
    } else if (stretch && (w > ps->offscreenWidth || h > ps->offscreenHeight)) {
      // A later picture reaches further: the composition grows, keeping
      // what it holds.
      const int gw = std::max<int>(w, ps->offscreenWidth), gh = std::max<int>(h, ps->offscreenHeight);
      HBITMAP bigger = CreateCompatibleBitmap(dc, gw, gh);
      HDC copy = CreateCompatibleDC(dc);
      if (bigger == nullptr || copy == nullptr) {
        if (bigger) DeleteObject(bigger);
        if (copy) DeleteDC(copy);
        return;
      }
      HGDIOBJ copyOld = SelectObject(copy, bigger);
      BitBlt(copy, 0, 0, gw, gh, dc, 0, 0, SRCCOPY);
      BitBlt(copy, 0, 0, ps->offscreenWidth, ps->offscreenHeight, ps->offscreenDc, 0, 0, SRCCOPY);
      SelectObject(copy, copyOld);
      DeleteDC(copy);
      DeleteObject(SelectObject(ps->offscreenDc, bigger));
      ps->offscreenWidth = gw;
      ps->offscreenHeight = gh;
    }
    target = ps->offscreenDc;
    if (!stretch) {
      x -= r.left;
      y -= r.top;
      r = RECT{0, 0, r.right - r.left, r.bottom - r.top};
    }
  }
  Picture p;
  if (!LoadPicture(ctx, picture, &p)) return;
  if (picture == nullptr) flags |= kPicCentreX | kPicCentreY;
  const bool smallDib = p.hasDib && p.bitCount <= 8;
  const bool plain = p.file || (flags & (kPicOpaque | kPicBlendOr | kPicBlendAnd | kPicBlendMerge));
  // A picture whose bitmap is drawn and cannot be had is not drawn.
  if ((stretch || plain || !smallDib) && BitmapOf(p) == nullptr) return;

  if (flags & kPicStretch) {
    if (p.file) {
      HDC mem = CreateCompatibleDC(target);
      HGDIOBJ old = SelectObject(mem, BitmapOf(p));
      StretchBlt(target, r.left, r.top, r.right - r.left, r.bottom - r.top, mem, 0, 0, p.width, p.height, SRCCOPY);
      SelectObject(mem, old);
      DeleteDC(mem);
    } else {
      HDC mem = CreateCompatibleDC(target);
      HGDIOBJ old = SelectObject(mem, BitmapOf(p));
      const int grey = GreyPictures(ctx);
      auto adjusted = [&](DWORD e) { return EntryOfColour(ResAdjustColour(ctx, ColourOfEntry(e), grey)); };
      if (smallDib) {
        DrawDibMapped(mem, 0, 0, p.dib, adjusted);
        SetPaletteEntries(target, p.dib, adjusted);
      }
      RealizedPalette palette(target, smallDib);
      BitBlt(target, r.left, r.top, p.width, p.height, mem, 0, 0, SRCCOPY);
      SelectObject(mem, old);
      DeleteDC(mem);
    }
    // The stretched area spans every picture composed so far.
    const bool more = ps->stretched != 0;
    ps->stretched = 1;
    ps->stretchWidth = std::max<LONG>(more ? ps->stretchWidth : 0, r.left + p.width);
    ps->stretchHeight = std::max<LONG>(more ? ps->stretchHeight : 0, r.top + p.height);
    return;
  }

  if (flags & kPicRight) x -= p.width;
  else if (flags & kPicCentreX) x -= p.width / 2;
  if (flags & kPicBottom) y -= p.height;
  else if (flags & kPicCentreY) y -= p.height / 2;
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  MemDc comp(target, w, h);
  if (!comp.ok()) return;
  const int px = x - r.left, py = y - r.top;  // the picture in the composition
  // What lies around the picture stays as the target shows it.
  BitBlt(comp.dc, 0, 0, w, h, target, r.left, r.top, SRCCOPY);
  // The key is read before the bitmap is selected for the blits (a
  // compressed picture's key is one of its loaded pixels).
  const DWORD key = smallDib ? KeyOf(ctx, p) : 0;
  // The bitmap itself is copied only plain or as a deeper picture; a keyed
  // one is drawn from its DIB.
  HDC picDc = nullptr;
  HGDIOBJ picOld = nullptr;
  if (plain || !smallDib) {
    picDc = CreateCompatibleDC(target);
    picOld = SelectObject(picDc, BitmapOf(p));
  }
  if (plain) {
    BitBlt(comp.dc, px, py, p.width, p.height, picDc, 0, 0, BlendRop(flags));
  } else if (!smallDib) {
    // A deeper picture has no key colour: drawn over black.
    PatBlt(comp.dc, px, py, p.width, p.height, BLACKNESS);
    BitBlt(comp.dc, px, py, p.width, p.height, picDc, 0, 0, SRCPAINT);
  } else {
    auto isKey = [&](DWORD e) { return e == key; };
    // The theme's tab pane (when there is one) behind the picture, else
    // the picture background colour where the key colour is: then the
    // picture is drawn once, its key entries in that colour (what the
    // picture with black keys over that colour where the keys are gives).
    bool themed = false;
    std::optional<MemDc> back;
    if (!(flags & kPicTransparentNoTheme)) {
      back.emplace(target, w, h);
      themed = back->ok() && DrawThemePane(ctx, page, control, back->dc, RECT{0, 0, w, h}, origin, noTheme);
      if (!themed) {
        const DWORD bg = EntryOfColour(ResBackgroundColour(ctx));
        DrawDibMapped(comp.dc, px, py, p.dib, [&](DWORD e) { return isKey(e) ? bg : e; });
      }
    }
    if (themed || (flags & kPicTransparentNoTheme)) {
      // Over the pane or what the target shows: the picture with its key
      // entries black, through the mask (key white).
      MemDc keyed(target, p.width, p.height);
      MemDc mask(target, p.width, p.height);
      if (keyed.ok() && mask.ok()) {
        DrawDibMapped(keyed.dc, 0, 0, p.dib, [&](DWORD e) { return isKey(e) ? 0u : e; });
        DrawDibMapped(mask.dc, 0, 0, p.dib, [&](DWORD e) { return isKey(e) ? 0xFFFFFFu : 0u; });
        if (themed) BitBlt(comp.dc, px, py, p.width, p.height, back->dc, px, py, SRCCOPY);
        BitBlt(comp.dc, px, py, p.width, p.height, mask.dc, 0, 0, SRCAND);
        BitBlt(comp.dc, px, py, p.width, p.height, keyed.dc, 0, 0, SRCPAINT);
      }
    }
  }
  if (picDc != nullptr) {
    SelectObject(picDc, picOld);
    DeleteDC(picDc);
  }
  BitBlt(target, r.left, r.top, w, h, comp.dc, 0, 0, SRCCOPY);
}

void ResDrawPreviewLayer(DriverContext* ctx, HDC dc, const RECT* rect, int x, int y, DWORD pictureId, DWORD mode) {
  PictureState* ps = State(ctx);
  if (mode == 0 || ps == nullptr || dc == nullptr || rect == nullptr || pictureId == 0 || pictureId > kPicMaxId)
    return;
  Picture p;
  if (!LoadPicture(ctx, MAKEINTRESOURCEW(pictureId), &p)) return;
  ps->stretched = 1;
  ps->stretchWidth = p.width;
  ps->stretchHeight = p.height;
  if (!(p.hasDib && p.bitCount <= 8)) {
    if (BitmapOf(p) == nullptr) return;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, BitmapOf(p));
    BitBlt(dc, x, y, p.width, p.height, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    return;
  }
  const DWORD key = KeyOf(ctx, p);
  const int grey = GreyPictures(ctx);
  MemDc keyed(dc, p.width, p.height);
  MemDc mask(dc, p.width, p.height);
  if (!keyed.ok() || !mask.ok()) return;
  auto adjusted = [&](DWORD e) {
    return (mode & kPicStretch) ? EntryOfColour(ResAdjustColour(ctx, ColourOfEntry(e), grey)) : e;
  };
  DrawDibMapped(keyed.dc, 0, 0, p.dib, [&](DWORD e) { return e == key ? 0u : adjusted(e); });
  DrawDibMapped(mask.dc, 0, 0, p.dib, [&](DWORD e) { return e == key ? 0xFFFFFFu : 0u; });
  if (mode & kPicStretch) SetPaletteEntries(dc, p.dib, adjusted);
  RealizedPalette palette(dc, (mode & kPicStretch) != 0);
  BitBlt(dc, x, y, p.width, p.height, mask.dc, 0, 0, SRCAND);
  BitBlt(dc, x, y, p.width, p.height, keyed.dc, 0, 0, SRCPAINT);
}

// ---------------------------------------------------------------------------
// Drawing helpers.

void UiFillRectSolid(HDC dc, const RECT* rect, COLORREF colour) {
  if (dc == nullptr || rect == nullptr) return;
  HBRUSH brush = CreateSolidBrush(colour);
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

void UiMeasureText(HDC dc, const WCHAR* text, SIZE* out) {
  *out = SIZE{0, 0};
  if (dc == nullptr) return;
  if (text) {
    int n = 0;
    while (text[n]) ++n;
    GetTextExtentPoint32W(dc, text, n, out);
    return;
  }
  // The average of the letters stands for the font's average width.
  static const WCHAR kLetters[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  SIZE all{};
  GetTextExtentPoint32W(dc, kLetters, 52, &all);
  out->cx = (all.cx / 26 + 1) / 2;
  out->cy = all.cy;
}

HDC UiGetControlDc(DriverContext* ctx, HWND window) {
  const PictureState* ps = State(ctx);
  if (ps && ps->offscreenDc) return ps->offscreenDc;
  return window ? GetDC(window) : nullptr;
}

void UiReleaseControlDc(DriverContext* ctx, HWND window, HDC dc) {
  const PictureState* ps = State(ctx);
  if (dc == nullptr || (ps && dc == ps->offscreenDc)) return;
  ReleaseDC(window, dc);
}

int UiTipFontHeight(HDC, int height) { return height; }

namespace {

void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// One bevel: top and left in one colour, bottom and right in the other.
void Bevel(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
  Line(dc, r.left, r.bottom - 1, r.left, r.top, topLeft);
  Line(dc, r.left, r.top, r.right - 1, r.top, topLeft);
  Line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, bottomRight);
  Line(dc, r.right - 1, r.bottom - 1, r.left - 1, r.bottom - 1, bottomRight);
}

// A filled triangle pointing left or right, centred in r.
void Triangle(HDC dc, const RECT& r, bool left, COLORREF colour) {
  const int h = std::max<int>(2, std::min<int>(r.bottom - r.top, r.right - r.left) / 2) | 1;
  const int cx = (r.left + r.right) / 2, top = (r.top + r.bottom) / 2 - h / 2;
  const int half = h / 2;
  for (int i = 0; i < h; ++i) {
    const int reach = half - (i <= half ? half - i : i - half);
    const int x0 = left ? cx - half / 2 + (half - reach) : cx - half / 2;
    const int x1 = left ? cx + half / 2 + 1 : cx - half / 2 + reach + 1;
    Line(dc, x0, top + i, x1, top + i, colour);
  }
}

}  // namespace

int UiDrawButtonFace(DriverContext* ctx, PageRecord*, ControlRecord*, HWND window, HDC dc, const RECT* rect,
                     int style, int pressed, int focused) {
  if (dc == nullptr || rect == nullptr) return 0;
  RECT r = *rect;
  UiFillRectSolid(dc, &r, GetSysColor(COLOR_BTNFACE));
  if (focused) InflateRect(&r, -1, -1);
  if ((style & 0x0F) == kUiFaceButton) {
    RECT inner = r;
    InflateRect(&inner, -1, -1);
    if (pressed) {
      Bevel(dc, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNFACE));
      Bevel(dc, inner, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    } else {
      Bevel(dc, r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
      Bevel(dc, inner, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNSHADOW));
    }
  } else if ((style & 0x0F) == kUiFaceArrows) {
    // Arrow pictures in both halves, each drawn in the upper quarter and
    // mirrored into the lower one.
    static const DWORD kLeft[] = {0, 220, 221, 222};
    static const DWORD kRight[] = {0, 222, 221, 220};
    const DWORD left = kLeft[(style >> 4) & 3], right = kRight[(style >> 6) & 3];
    const int midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
    const DWORD ids[2] = {left, right};
    for (int half = 0; half < 2; ++half) {
      if (ids[half] == 0) continue;
      // The arrows are pictures of the language library below the ranges
      // of picture ids, so they are loaded from it by id.
      HMODULE lang = ResGetLangDll(ctx);
      HBITMAP bitmap =
          lang ? LoadBitmapW(reinterpret_cast<HINSTANCE>(lang), MAKEINTRESOURCEW(ids[half])) : nullptr;
      LONG bw = 0, bh = 0;
      if (bitmap && SizeOf(bitmap, &bw, &bh)) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, bitmap);
        const int x0 = half == 0 ? r.left : midX, x1 = half == 0 ? midX : r.right;
        StretchBlt(dc, x0, r.top, x1 - x0, midY - r.top, mem, 0, 0, bw, bh, SRCCOPY);
        StretchBlt(dc, x0, r.bottom, x1 - x0, -(r.bottom - midY), mem, 0, 0, bw, bh, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
      }
      if (bitmap) DeleteObject(bitmap);
    }
    InflateRect(&r, -4, -2);
  }
  // The caption: the pending caption id's string, none for 0xFFFF, the
  // window's own text for 0 (its template or its caption-table text).
  const WORD captionId = ctx && ctx->work ? ctx->work->pendingCaptionId : 0;
  WCHAR text[kScratchChars];
  text[0] = 0;
  if (captionId == 0xFFFF) return 0;
  if (captionId != 0) ResLoadString(ctx, captionId, text, kScratchChars, 1);
  else if (window) GetWindowTextW(window, text, kScratchChars);
  int n = 0;
  while (text[n]) ++n;
  SIZE extent{};
  if (n > 0) GetTextExtentPoint32W(dc, text, n, &extent);
  const bool enabled = window == nullptr || IsWindowEnabled(window);
  if (n == 1 && (text[0] == u'<' || text[0] == u'>')) {
    Triangle(dc, r, text[0] == u'<', GetSysColor(enabled ? COLOR_MENUTEXT : COLOR_GRAYTEXT));
  } else if (n > 0) {
    SetBkMode(dc, TRANSPARENT);
    // Vertically centred: the height of the wrapped text first.
    RECT calc = r;
    DrawTextW(dc, text, n, &calc, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    RECT at = r;
    at.top += std::max<LONG>(0, ((r.bottom - r.top) - (calc.bottom - calc.top)) / 2);
    if (enabled) {
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      DrawTextW(dc, text, n, &at, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    } else {
      RECT white = at;
      OffsetRect(&white, 1, 1);
      SetTextColor(dc, RGB(255, 255, 255));
      DrawTextW(dc, text, n, &white, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
      RECT grey = at;
      OffsetRect(&grey, -1, -1);
      SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
      DrawTextW(dc, text, n, &grey, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    }
  }
  if (focused) {
    RECT f = *rect;
    InflateRect(&f, -2 - 1, -2 - 1);
    DrawFocusRect(dc, &f);
  }
  return extent.cx;
}
