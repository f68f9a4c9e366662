// Brush realization: GDI's hatch and pattern brushes become a BrushRecord
// with a 32 x 32 pattern, one bit per pixel where two colours do, else 24
// bits (blue, green, red), top row first. Record 64 sends it.
#include "render/draw/realize_brush.h"

#include <algorithm>
#include <cstring>

#include "render/device/ddi_functions.h"
#include "render/device/pdev.h"
#include "render/draw/blt_image.h"
#include "win/kernel.h"

namespace {

constexpr LONG kSide = 32;
constexpr DWORD kBits1Bytes = kSide * kSide / 8;      // 128
constexpr DWORD kBits24Bytes = kSide * kSide * 3;     // 3,072

// The 8 x 8 hatch cells, rows top to bottom, most significant bit leftmost.
constexpr BYTE kHatch[HS_DDI_MAX][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

const BYTE* RowOf(SURFOBJ* so, LONG y) {
  return static_cast<const BYTE*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta;
}

bool Bit1(SURFOBJ* so, LONG x, LONG y) { return (RowOf(so, y)[x >> 3] >> (7 - (x & 7))) & 1; }

ULONG Pixel24(SURFOBJ* so, LONG x, LONG y) {
  const BYTE* p = RowOf(so, y) + 3 * x;
  return p[0] | (p[1] << 8) | (p[2] << 16);
}

void SetBit(BYTE* bits, LONG x, LONG y) { bits[y * 4 + (x >> 3)] |= static_cast<BYTE>(0x80 >> (x & 7)); }

ULONG PaletteEntry(XLATEOBJ* pxlo, ULONG index, ULONG grey) {
  if (pxlo && pxlo->pulXlate && index < pxlo->cEntries) return pxlo->pulXlate[index];
  return grey;  // no table: the default grey palettes
}

// The colour of pattern pixel (x, y) as blue, green, red bytes in one value.
ULONG SourceColour(SURFOBJ* so, XLATEOBJ* pxlo, LONG x, LONG y) {
  const BYTE* row = RowOf(so, y);
  switch (so->iBitmapFormat) {
    case BMF_4BPP: {
      const ULONG v = (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
      return PaletteEntry(pxlo, v, v * 0x111111);
    }
    case BMF_8BPP: return PaletteEntry(pxlo, row[x], row[x] * 0x010101u);
    case BMF_16BPP: {
      const ULONG v = row[2 * x] | (row[2 * x + 1] << 8);
      const ULONG b = (v & 0x1F) * 255 >> 5, g = ((v >> 5) & 0x1F) * 255 >> 5,
                  r = ((v >> 10) & 0x1F) * 255 >> 5;
      return b | (g << 8) | (r << 16);
    }
    case BMF_24BPP: return Pixel24(so, x, y);
    case BMF_32BPP: {
      const BYTE* p = row + 4 * x;
      return p[0] | (p[1] << 8) | (p[2] << 16);
    }
    default: return 0;
  }
}

void Put24(BYTE* bits, LONG x, LONG y, ULONG c) {
  BYTE* p = bits + (y * kSide + x) * 3;
  p[0] = static_cast<BYTE>(c);
  p[1] = static_cast<BYTE>(c >> 8);
  p[2] = static_cast<BYTE>(c >> 16);
}

// Fills the 24-bit pattern by repeating the w x h pixels of so.
void Repeat24(BYTE* bits, SURFOBJ* so, XLATEOBJ* pxlo, LONG w, LONG h) {
  for (LONG y = 0; y < kSide; ++y)
    for (LONG x = 0; x < kSide; ++x) Put24(bits, x, y, SourceColour(so, pxlo, x % w, y % h));
}

}  // namespace

BOOL BrushTwoColors(SURFOBJ* pattern, ULONG* first, ULONG* second, ULONG* count) {
  *count = 0;
  if (pattern->iBitmapFormat != BMF_24BPP || pattern->sizlBitmap.cx != 8 || pattern->sizlBitmap.cy != 8)
    return FALSE;
  *first = Pixel24(pattern, 0, 0);
  *second = 0;
  *count = 1;
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) {
      const ULONG c = Pixel24(pattern, x, y);
      if (c == *first) continue;
      if (*count == 1) {
        *second = c;
        *count = 2;
      } else if (c != *second) {
        return FALSE;
      }
    }
  return TRUE;
}

void BrushScalePattern(Pdev* pdev, SURFOBJ* pattern, XLATEOBJ* pxlo, BYTE* bits) {
  const LONG w = pattern->sizlBitmap.cx, h = pattern->sizlBitmap.cy;
  const LONG t = w < 3 ? 4 : w < 5 ? 8 : w < 11 ? 16 : 32;
  HSURF handle = nullptr;
  SURFOBJ* temp = BltCreateTempBitmap(pdev, t, t, BMF_24BPP, &handle);
  bool scaled = false;
  if (temp) {
    RECTL dst{0, 0, t, t}, src{0, 0, w, h};
    const ULONG f = pattern->iBitmapFormat;
    XLATEOBJ* xl = (f == BMF_4BPP || f == BMF_8BPP) ? pxlo : nullptr;
    scaled = EngStretchBlt(temp, pattern, nullptr, nullptr, xl, nullptr, nullptr, &dst, &src, nullptr,
                           COLORONCOLOR) != FALSE;
    if (scaled) Repeat24(bits, temp, nullptr, t, t);
    EngUnlockSurface(temp);
    EngDeleteSurface(handle);
  }
  // Without a scaled copy the pattern is repeated as it is.
  if (!scaled) Repeat24(bits, pattern, pxlo, w, h);
}

BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                     XLATEOBJ* pxlo, ULONG iHatch) {
  Pdev* pdev = PdevFromSurface(psoTarget);
  if (!pdev) return FALSE;
  if (!pbo) return FALSE;
  const bool hatch = iHatch < HS_DDI_MAX;
  if (!hatch && (!psoPattern || !psoPattern->pvScan0 || psoPattern->sizlBitmap.cx <= 0 ||
                 psoPattern->sizlBitmap.cy <= 0))
    return FALSE;
  const ULONG* table = pxlo && pxlo->pulXlate ? pxlo->pulXlate : nullptr;
  const ULONG entries = table ? pxlo->cEntries : 0;

  ULONG first = 0, second = 0, colours = 0;
  const bool oneBit = hatch || psoPattern->iBitmapFormat == BMF_1BPP ||
                      BrushTwoColors(psoPattern, &first, &second, &colours);
  const DWORD patternBytes = oneBit ? kBits1Bytes : kBits24Bytes;
  auto* rec = static_cast<BrushRecord*>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(BrushRecord) + patternBytes));
  if (!rec) return FALSE;
  BYTE* bits = reinterpret_cast<BYTE*>(rec + 1);
  memset(rec, 0, sizeof(BrushRecord) + patternBytes);
  rec->side = kSide;
  rec->pattern = bits;

  if (hatch) {
    // Entry 1 is the hatch's own colour, entry 0 the gaps.
    rec->kind = kBrushHatch;
    rec->bitsPerPixel = 1;
    rec->foreground = entries > 1 ? table[1] : 0x000000;
    rec->background = entries > 0 ? table[0] : 0xFFFFFF;
    for (LONG y = 0; y < kSide; ++y)
      for (LONG x = 0; x < kSide; ++x)
        if ((kHatch[iHatch][y / 4] >> (7 - x / 4)) & 1) SetBit(bits, x, y);
  } else if (oneBit) {
    rec->kind = kBrushHatch;
    rec->bitsPerPixel = 1;
    const LONG w = psoPattern->sizlBitmap.cx, h = psoPattern->sizlBitmap.cy;
    const bool mono = psoPattern->iBitmapFormat == BMF_1BPP;
    if (mono) {
      // A 0 bit is drawn in entry 0's colour: it becomes a foreground 1 bit.
      rec->foreground = entries > 0 ? table[0] : 0x000000;
      rec->background = entries > 1 ? table[1] : 0xFFFFFF;
    } else {
      rec->foreground = first;
      rec->background = colours > 1 ? second : 0x000000;
    }
    const bool cell8 = w == 8 && h == 8;
    for (LONG y = 0; y < kSide; ++y)
      for (LONG x = 0; x < kSide; ++x) {
        // An 8 x 8 cell doubles to 16 x 16 and repeats; other sizes repeat as they are.
        const LONG sx = cell8 ? (x / 2) % 8 : x % w, sy = cell8 ? (y / 2) % 8 : y % h;
        const bool on = mono ? !Bit1(psoPattern, sx, sy) : Pixel24(psoPattern, sx, sy) == first;
        if (on) SetBit(bits, x, y);
      }
  } else {
    rec->kind = kBrushPattern;
    rec->bitsPerPixel = 24;
    rec->foreground = 0x000000;
    rec->background = 0xFFFFFF;
    const ULONG f = psoPattern->iBitmapFormat;
    const LONG w = psoPattern->sizlBitmap.cx, h = psoPattern->sizlBitmap.cy;
    if (f == BMF_4BPP || f == BMF_8BPP || f == BMF_16BPP || f == BMF_24BPP || f == BMF_32BPP) {
      // An 8 x 8 cell repeats 4 x 4 times; any other size is scaled first,
      // reading only the pixels the surface holds.
      if (w == 8 && h == 8) Repeat24(bits, psoPattern, pxlo, 8, 8);
      else BrushScalePattern(pdev, psoPattern, pxlo, bits);
    }
  }
  pbo->pvRbrush = rec;
  return TRUE;
}
