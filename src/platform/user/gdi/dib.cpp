// Device-independent bitmaps: DIB sections (a bitmap whose pixels the
// program holds in its own format), bitmaps made from DIBs, copying and
// stretching DIBs to a DC, and reading a bitmap back as a DIB.
//
// A DIB handed in by pointer is checked whole before a pixel is read: the
// header must be the 40-byte one with sizes in range, its colour table no
// longer than its bits can index, and a stated image size no smaller than
// its rows; the pixels are then decoded by the same reader as resource
// pictures, bounded by the size the header promises.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "internal/gdi_internal.h"
#include "resources/resource_image.h"
#include "win/kernel.h"

namespace winsys {

namespace {

bool Refuse() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

// The checks of a header given by pointer; on success the number of colour
// table entries and the bytes of pixels that follow it.
bool CheckHeader(const BITMAPINFOHEADER& h, bool allowRle, uint32_t* colours, uint64_t* bitsSize) {
  if (h.biSize != sizeof(BITMAPINFOHEADER) || h.biPlanes != 1) return Refuse();
  if (h.biWidth <= 0 || h.biWidth > kMaxDibSide || h.biHeight == 0 || h.biHeight < -kMaxDibSide ||
      h.biHeight > kMaxDibSide)
    return Refuse();
  int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return Refuse();
  bool rle = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
  if (!(h.biCompression == BI_RGB || (allowRle && h.biCompression == BI_RLE8 && bpp == 8) ||
        (allowRle && h.biCompression == BI_RLE4 && bpp == 4)))
    return Refuse();
  if (rle && h.biHeight < 0) return Refuse();
  *colours = 0;
  if (bpp <= 8) {
    uint32_t most = 1u << bpp;
    *colours = h.biClrUsed ? h.biClrUsed : most;
    if (*colours > most) return Refuse();
  } else if (h.biClrUsed) {
    return Refuse();
  }
  uint64_t stride = (uint64_t{static_cast<uint32_t>(h.biWidth)} * static_cast<uint32_t>(bpp) + 31) / 32 * 4;
  uint64_t rows = stride * static_cast<uint64_t>(std::abs(static_cast<int64_t>(h.biHeight)));
  if (rle) {
    // A compressed stream's length is only known from the header.
    if (h.biSizeImage == 0) return Refuse();
    *bitsSize = h.biSizeImage;
  } else {
    if (h.biSizeImage != 0 && h.biSizeImage < rows) return Refuse();
    *bitsSize = rows;
  }
  return true;
}

// Decodes a DIB given as header, table and bits, of `height` rows (the
// header's own when 0, with the header's sign); false with
// ERROR_INVALID_PARAMETER on any fault.
bool ReadDib(const BITMAPINFO* bmi, const void* bits, UINT usage, LONG height, DecodedDib* out) {
  if (!bmi || !bits || usage != DIB_RGB_COLORS) return Refuse();
  BITMAPINFOHEADER h = bmi->bmiHeader;
  if (height) h.biHeight = height;
  uint32_t colours;
  uint64_t bitsSize;
  if (!CheckHeader(h, true, &colours, &bitsSize)) return false;
  if (h.biCompression == BI_RGB) h.biSizeImage = 0;
  // One block as a resource holds it, so that one reader decodes both.
  size_t table = size_t{colours} * sizeof(RGBQUAD);
  std::vector<unsigned char> block(sizeof(BITMAPINFOHEADER) + table + static_cast<size_t>(bitsSize));
  std::memcpy(block.data(), &h, sizeof h);
  if (table) std::memcpy(block.data() + sizeof h, bmi->bmiColors, table);
  std::memcpy(block.data() + sizeof h + table, bits, static_cast<size_t>(bitsSize));
  std::string why;
  if (!DecodeDib(block.data(), block.size(), out, &why)) return Refuse();
  return true;
}

uint32_t Quad(const RGBQUAD& q) {
  return static_cast<uint32_t>(q.rgbRed) << 16 | static_cast<uint32_t>(q.rgbGreen) << 8 | q.rgbBlue;
}

// The nearest entry of a colour table (squared distance; the first of equals).
struct Nearest {
  const std::vector<uint32_t>& table;
  std::unordered_map<uint32_t, uint8_t> memo;
  uint8_t operator()(uint32_t px) {
    auto it = memo.find(px);
    if (it != memo.end()) return it->second;
    int best = 0;
    int64_t bestD = INT64_MAX;
    for (size_t i = 0; i < table.size(); ++i) {
      int64_t dr = static_cast<int64_t>(px >> 16 & 0xFF) - (table[i] >> 16 & 0xFF);
      int64_t dg = static_cast<int64_t>(px >> 8 & 0xFF) - (table[i] >> 8 & 0xFF);
      int64_t db = static_cast<int64_t>(px & 0xFF) - (table[i] & 0xFF);
      int64_t dist = dr * dr + dg * dg + db * db;
      if (dist < bestD) {
        bestD = dist;
        best = static_cast<int>(i);
      }
    }
    return memo[px] = static_cast<uint8_t>(best);
  }
};

// One row of pixels into a DIB row of `bpp` bits.
void PackRow(const uint32_t* px, int width, int bpp, Nearest* nearest, uint8_t* row, size_t stride) {
  std::fill(row, row + stride, uint8_t{0});
  for (int x = 0; x < width; ++x) {
    uint32_t p = px[x];
    auto ux = static_cast<size_t>(x);
    switch (bpp) {
      case 1: row[ux / 8] = static_cast<uint8_t>(row[ux / 8] | ((*nearest)(p) & 1) << (7 - ux % 8)); break;
      case 4: row[ux / 2] = static_cast<uint8_t>(row[ux / 2] | ((*nearest)(p) & 0xF) << ((ux & 1) ? 0 : 4)); break;
      case 8: row[ux] = (*nearest)(p); break;
      case 24:
        row[ux * 3] = static_cast<uint8_t>(p);
        row[ux * 3 + 1] = static_cast<uint8_t>(p >> 8);
        row[ux * 3 + 2] = static_cast<uint8_t>(p >> 16);
        break;
      default:
        row[ux * 4] = static_cast<uint8_t>(p);
        row[ux * 4 + 1] = static_cast<uint8_t>(p >> 8);
        row[ux * 4 + 2] = static_cast<uint8_t>(p >> 16);
        row[ux * 4 + 3] = 0;
        break;
    }
  }
}

// One DIB row of `bpp` bits into pixels; an index past the table is black.
void UnpackRow(const uint8_t* row, int width, int bpp, const std::vector<uint32_t>& table, uint32_t* px) {
  auto colour = [&](unsigned i) { return i < table.size() ? table[i] : 0u; };
  for (int x = 0; x < width; ++x) {
    auto ux = static_cast<size_t>(x);
    switch (bpp) {
      case 1: px[x] = colour(row[ux / 8] >> (7 - ux % 8) & 1); break;
      case 4: px[x] = colour((ux & 1) ? (row[ux / 2] & 0xF) : (row[ux / 2] >> 4)); break;
      case 8: px[x] = colour(row[ux]); break;
      case 24:
        px[x] = static_cast<uint32_t>(row[ux * 3 + 2]) << 16 | static_cast<uint32_t>(row[ux * 3 + 1]) << 8 |
                row[ux * 3];
        break;
      default:
        px[x] = static_cast<uint32_t>(row[ux * 4 + 2]) << 16 | static_cast<uint32_t>(row[ux * 4 + 1]) << 8 |
                row[ux * 4];
        break;
    }
  }
}

// The table GetDIBits gives a bitmap that has none of its own.
std::vector<uint32_t> FixedTable(int bpp) {
  std::vector<uint32_t> t;
  if (bpp == 1) {
    t = {0x000000, 0xFFFFFF};
  } else if (bpp == 4) {
    t = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
         0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  } else {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = (i >> 5) * 255 / 7, g = (i >> 2 & 7) * 255 / 7, b = (i & 3) * 255 / 3;
      t.push_back(r << 16 | g << 8 | b);
    }
  }
  return t;
}

// A source place or size so far out that sums with it could wrap.
bool Far(int v) { return std::abs(static_cast<int64_t>(v)) > (int64_t{1} << 28); }

size_t StrideOf(int width, int bpp) {
  return (static_cast<size_t>(width) * static_cast<size_t>(bpp) + 31) / 32 * 4;
}

}  // namespace

void DibIn(Surface& s) {
  DibSection& d = *s.dib;
  s.flatCount = 0;  // the program's bits may hold anything
  for (int y = 0; y < s.height; ++y) {
    size_t row = static_cast<size_t>(d.topDown ? y : s.height - 1 - y);
    UnpackRow(d.bits.data() + row * d.stride, s.width, d.bpp, d.colours,
              s.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(s.width));
  }
}

void DibOut(Surface& s) {
  DibSection& d = *s.dib;
  Nearest nearest{d.colours, {}};
  for (int y = 0; y < s.height; ++y) {
    size_t row = static_cast<size_t>(d.topDown ? y : s.height - 1 - y);
    PackRow(s.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(s.width), s.width, d.bpp, &nearest,
            d.bits.data() + row * d.stride, d.stride);
  }
}

}  // namespace winsys

using namespace winsys;

WINUSERAPI HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE section, DWORD) {
  if (bits) *bits = nullptr;
  if (hdc && !IsDc(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  uint32_t colours;
  uint64_t size;
  if (!bmi || section || usage != DIB_RGB_COLORS || !CheckHeader(bmi->bmiHeader, false, &colours, &size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  auto dib = std::make_shared<DibSection>();
  dib->bpp = h.biBitCount;
  dib->topDown = h.biHeight < 0;
  dib->stride = StrideOf(h.biWidth, dib->bpp);
  for (uint32_t i = 0; i < colours; ++i) dib->colours.push_back(Quad(bmi->bmiColors[i]));
  // A new section is all zero bits, as the program finds it.
  dib->bits.assign(static_cast<size_t>(size), 0);
  auto surface = std::make_shared<Surface>();
  surface->Resize(h.biWidth, std::abs(h.biHeight));
  surface->dib = dib;
  DibIn(*surface);
  HBITMAP out = BitmapOver(surface);
  if (bits) *bits = dib->bits.data();
  return out;
}

WINUSERAPI HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                                  const BITMAPINFO* bmi, UINT usage) {
  if (hdc && !IsDc(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!header || header->biSize != sizeof(BITMAPINFOHEADER) || header->biWidth <= 0 ||
      header->biWidth > kMaxDibSide || header->biHeight == 0 || header->biHeight < -kMaxDibSide ||
      header->biHeight > kMaxDibSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto surface = std::make_shared<Surface>();
  surface->Resize(header->biWidth, std::abs(header->biHeight));
  if (init & CBM_INIT) {
    DecodedDib dib;
    if (!ReadDib(bmi, bits, usage, 0, &dib)) return nullptr;
    // The DIB fills the bitmap from its top-left; a smaller one leaves the
    // rest black.
    int w = std::min(dib.width, surface->width), h = std::min(dib.height, surface->height);
    surface->Changing(RECT{0, 0, w, h});
    for (int y = 0; y < h; ++y)
      std::copy_n(dib.pixels.begin() + static_cast<ptrdiff_t>(y) * dib.width, w,
                  surface->pixels.begin() + static_cast<ptrdiff_t>(y) * surface->width);
  }
  return BitmapOver(surface);
}

WINUSERAPI int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD cx, DWORD cy, int sx, int sy, UINT start, UINT lines,
                                 const void* bits, const BITMAPINFO* bmi, UINT usage) {
  if (!IsDc(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!bmi || cx > static_cast<DWORD>(kMaxDibSide) || cy > static_cast<DWORD>(kMaxDibSide) || Far(sx) || Far(sy)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LONG full = bmi->bmiHeader.biHeight;
  LONG rows = full < 0 ? -full : full;
  bool rle = bmi->bmiHeader.biCompression != BI_RGB;
  // The bits hold scans start .. start + n - 1 only (a compressed DIB is
  // always whole).
  if (rle) start = 0;
  if (full == 0 || rows > kMaxDibSide || start >= static_cast<UINT>(rows) || lines == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LONG n = rle ? rows : std::min<LONG>(static_cast<LONG>(std::min<UINT>(lines, kMaxDibSide)),
                                       rows - static_cast<LONG>(start));
  DecodedDib part;
  if (!ReadDib(bmi, bits, usage, full < 0 ? -n : n, &part)) return 0;
  // Where the part's top row is in the whole DIB (rows top-down), and where
  // the source rectangle's top is.
  auto s0 = static_cast<LONG>(start);
  LONG partTop = full < 0 ? s0 : rows - s0 - n;
  LONG srcTop = full < 0 ? sy : rows - sy - static_cast<LONG>(cy);
  Surface src;
  src.width = part.width;
  src.height = part.height;
  src.pixels = std::move(part.pixels);
  auto w = static_cast<int>(cx), h = static_cast<int>(cy);
  if (!StretchSurface(hdc, x, y, w, h, src, RECT{0, 0, src.width, src.height}, sx, srcTop - partTop, w, h, SRCCOPY))
    return 0;
  return static_cast<int>(n);
}

WINUSERAPI int StretchDIBits(HDC hdc, int x, int y, int cx, int cy, int sx, int sy, int sw, int sh, const void* bits,
                             const BITMAPINFO* bmi, UINT usage, DWORD rop) {
  if (!IsDc(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (std::abs(static_cast<int64_t>(cx)) > kMaxDibSide * 4 || std::abs(static_cast<int64_t>(cy)) > kMaxDibSide * 4 ||
      Far(sx) || Far(sy) || Far(sw) || Far(sh)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DecodedDib dib;
  if (!ReadDib(bmi, bits, usage, 0, &dib)) return 0;
  bool bottomUp = bmi->bmiHeader.biHeight > 0;
  int srcTop = bottomUp ? dib.height - sy - sh : sy;
  Surface src;
  src.width = dib.width;
  src.height = dib.height;
  src.pixels = std::move(dib.pixels);
  if (!StretchSurface(hdc, x, y, cx, cy, src, RECT{0, 0, src.width, src.height}, sx, srcTop, sw, sh, rop)) return 0;
  return src.height;
}

WINUSERAPI int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* bmi, UINT usage) {
  std::shared_ptr<Surface> s = SurfaceOf(reinterpret_cast<HGDIOBJ>(bitmap));
  if (!IsDc(hdc) || !s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!bmi || usage != DIB_RGB_COLORS || bmi->bmiHeader.biSize != sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  BITMAPINFOHEADER& h = bmi->bmiHeader;
  if (!bits && h.biBitCount == 0) {
    // The header only: the bitmap's size in its own format.
    int bpp = s->dib ? s->dib->bpp : 32;
    h.biWidth = s->width;
    h.biHeight = s->height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bpp);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(StrideOf(s->width, bpp) * static_cast<size_t>(s->height));
    h.biClrUsed = 0;
    return 1;
  }
  uint32_t colours;
  uint64_t size;
  if (!CheckHeader(h, false, &colours, &size) || h.biWidth != s->width ||
      std::abs(static_cast<int64_t>(h.biHeight)) != s->height) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int bpp = h.biBitCount;
  std::vector<uint32_t> table;
  if (bpp <= 8) {
    table = s->dib && s->dib->bpp == bpp ? s->dib->colours : FixedTable(bpp);
    table.resize(std::min<size_t>(table.size(), colours));
    // The table goes out whole, as many entries as the header says.
    for (uint32_t i = 0; i < colours; ++i) {
      uint32_t c = i < table.size() ? table[i] : 0;
      bmi->bmiColors[i] = RGBQUAD{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0};
    }
  }
  if (start >= static_cast<UINT>(s->height)) return 0;
  auto n = static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(s->height) - start));
  if (!bits) return n;
  DibTouch touch(s.get(), false);
  Nearest nearest{table, {}};
  size_t stride = StrideOf(s->width, bpp);
  bool topDown = h.biHeight < 0;
  for (int k = 0; k < n; ++k) {
    int scan = static_cast<int>(start) + k;
    int y = topDown ? scan : s->height - 1 - scan;
    PackRow(s->pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(s->width), s->width, bpp, &nearest,
            static_cast<uint8_t*>(bits) + static_cast<size_t>(k) * stride, stride);
  }
  return n;
}

WINUSERAPI int GetObjectW(HGDIOBJ obj, int size, LPVOID out) {
  LOGFONTW lf;
  if (FontLogOf(obj, &lf)) {
    if (!out) return static_cast<int>(sizeof(LOGFONTW));
    if (size < static_cast<int>(sizeof(LOGFONTW))) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    std::memcpy(out, &lf, sizeof lf);
    return static_cast<int>(sizeof(LOGFONTW));
  }
  std::shared_ptr<Surface> s = SurfaceOf(obj);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!out) return static_cast<int>(sizeof(BITMAP));
  if (size < static_cast<int>(sizeof(BITMAP))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  BITMAP b{};
  b.bmWidth = s->width;
  b.bmHeight = s->height;
  b.bmPlanes = 1;
  b.bmBitsPixel = static_cast<WORD>(s->dib ? s->dib->bpp : 32);
  b.bmWidthBytes = static_cast<LONG>(s->dib ? s->dib->stride : static_cast<size_t>(s->width) * 4);
  b.bmBits = s->dib ? s->dib->bits.data() : nullptr;
  std::memcpy(out, &b, sizeof b);
  return static_cast<int>(sizeof(BITMAP));
}
