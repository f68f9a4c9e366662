// Drawing state shared by the window system's parts: the pixel surfaces
// behind windows and bitmaps, and the few drawing helpers the controls use
// that the public interface does not offer. Not a public header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win/gdi.h"

namespace winsys {

// The memory of a DIB section: the program's view of its pixels in the
// section's own format (rows as the DIB has them, padded to 32 bits).
struct DibSection {
  int bpp = 32;
  bool topDown = false;
  size_t stride = 0;
  std::vector<uint32_t> colours;  // the colour table, 0x00RRGGBB
  std::vector<uint8_t> bits;
};

// A 32-bit pixel surface, rows top-down, each pixel 0x00RRGGBB. A DIB
// section's surface also has the section's memory; the two are brought
// level around every drawing call (DibIn before, DibOut after).
//
// A window is painted in layers that fill much of it with one colour again
// and again (the dialog's erase, a tab control's face, each page's erase),
// so a surface knows a few flat rectangles, every pixel of each of which
// has the rectangle's colour: a fill leaves alone what one of its colour
// covers (FillDevice). Every other write to the pixels first tells
// Changing which area it may change, and each flat rectangle shrinks to the
// largest parts of itself clear of it. A DIB section's pixels come from
// the program's memory, which changes unseen: it has none.
struct FlatArea {
  RECT area;  // surface coordinates
  uint32_t colour;
};
constexpr int kFlatAreas = 4;
struct Surface {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  std::shared_ptr<DibSection> dib;
  FlatArea flats[kFlatAreas] = {};
  int flatCount = 0;
  void Resize(int w, int h) {
    width = w;
    height = h;
    pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    flatCount = w > 0 && h > 0 ? 1 : 0;
    flats[0] = FlatArea{RECT{0, 0, w, h}, 0};
  }
  // The pixels of `area` (surface coordinates) may change.
  void Changing(const RECT& area);
};

// The largest window store the window system makes: 16384 pixels a side
// and 2^26 pixels (256 MB of 32-bit pixels) in all. A window is drawn into
// a store of its whole size, so a size from outside (a dialog template's
// 32767 x 32767 dialog units are some 15 GB of pixels) is checked against
// this before anything is allocated, and a window past it is not drawn.
constexpr int kMaxStoreSide = 16384;
constexpr size_t kMaxStorePixels = size_t{1} << 26;
inline bool StoreSizeOk(int w, int h) {
  return w >= 0 && h >= 0 && w <= kMaxStoreSide && h <= kMaxStoreSide &&
         static_cast<size_t>(w) * static_cast<size_t>(h) <= kMaxStorePixels;
}

// The pixel value of a colour.
inline uint32_t Pixel(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF Colour(uint32_t p) { return (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16; }

// The pixel `fg` laid over the pixel `bg` with coverage `a` (0 to 255), each
// channel (fg * a + bg * (255 - a) + 127) / 255: red and blue at once,
// sixteen bits apart in one word (no sum reaches the next channel), then
// green. x / 255 is (x + 1 + (x >> 8)) >> 8 for every x below 65535, and
// these sums stay below 65153.
inline uint32_t BlendPixel(uint32_t fg, uint32_t bg, unsigned a) {
  const unsigned b = 255 - a;
  uint32_t rb = (fg & 0xFF00FFu) * a + (bg & 0xFF00FFu) * b + 0x7F007Fu;
  uint32_t g = (fg >> 8 & 0xFFu) * a + (bg >> 8 & 0xFFu) * b + 0x7Fu;
  rb = (rb + 0x10001u + (rb >> 8 & 0xFF00FFu)) >> 8 & 0xFF00FFu;
  g = (g + 1 + (g >> 8)) >> 8;
  return rb | g << 8;
}

// What text drawing needs of a DC: its surface, where logical (0, 0) is on
// it, the area it may draw on (surface coordinates) and its colours.
struct DcView {
  Surface* target;
  POINT origin;
  RECT clip;
  COLORREF text;
  COLORREF back;
  int bkMode;
};
bool ViewOf(HDC hdc, DcView* out);

// The DC of a window, clipped further to `limit` (client coordinates) when
// given; the window's top-level window keeps the surface.
HDC WindowDc(HWND hwnd, const RECT* limit);

// The section's bits into the surface's pixels, and back (dib.cpp).
void DibIn(Surface& s);
void DibOut(Surface& s);
// Keeps a DIB section level while a drawing call uses its surface: reads
// the program's bits first and, when `writes`, writes the result back.
class DibTouch {
 public:
  DibTouch(Surface* s, bool writes) : s_(s && s->dib ? s : nullptr), writes_(writes) {
    if (s_) DibIn(*s_);
  }
  ~DibTouch() {
    if (s_ && writes_) DibOut(*s_);
  }
  DibTouch(const DibTouch&) = delete;
  DibTouch& operator=(const DibTouch&) = delete;

 private:
  Surface* s_;
  bool writes_;
};

// The surface of a bitmap (null when the handle is no bitmap), and a new
// bitmap over a surface.
std::shared_ptr<Surface> SurfaceOf(HGDIOBJ bitmap);
HBITMAP BitmapOver(std::shared_ptr<Surface> surface);
bool IsDc(HDC hdc);

// Scales the part (sx, sy, sw, sh) of `src` (surface coordinates; pixels
// outside `readable` are not there and leave the destination alone) onto
// (x, y, cx, cy) of the DC with a ROP3 and the DC's stretch mode.
bool StretchSurface(HDC dst, int x, int y, int cx, int cy, const Surface& src, RECT readable, int sx, int sy, int sw,
                    int sh, DWORD rop);

// A new bitmap holding w x h pixels (rows top-down, 0x00RRGGBB).
HBITMAP BitmapFromPixels(int w, int h, const std::vector<uint32_t>& pixels);

// The em size of the UI font in pixels (the stock font).
constexpr int kUiFontPixels = 11;

// A DC's path: figures in logical coordinates (fractions kept, glyph
// outlines are flattened into them), recorded between BeginPath and EndPath.
struct PathFigure {
  std::vector<double> xy;  // x0, y0, x1, y1, ...
  bool closed = false;
};
struct DcPath {
  bool recording = false;  // between BeginPath and EndPath
  bool ended = false;      // EndPath ran: the path may be drawn
  std::vector<PathFigure> figures;
};
DcPath* PathOf(HDC hdc);
// A line with the DC's pen (nothing with the null pen), the last point
// left out; logical coordinates.
void PenSegment(HDC hdc, int x0, int y0, int x1, int y1);
// The DC's brush colour; false for a null brush.
bool DcBrush(HDC hdc, COLORREF* out);
// The logical font of a font handle (the stock font describes the UI
// font); false when the handle is no font.
bool FontLogOf(HGDIOBJ font, LOGFONTW* out);
// The logical font selected in a DC; false while the stock UI font is.
bool DcLogFont(HDC hdc, LOGFONTW* out);

// Text in a logical font (font_faces.cpp): drawn at (x, y), the top left of
// its cell, turned by the escapement (or, while the DC records a path,
// added to it as outlines); measured unturned; ABC widths. False when no
// font file can be read.
bool LogFontTextOut(HDC hdc, const LOGFONTW& lf, int x, int y, const std::u16string& text, const RECT* limit,
                    const INT* dx);
bool LogFontExtent(const LOGFONTW& lf, const std::u16string& text, SIZE* out);
bool LogFontAbc(const LOGFONTW& lf, UINT first, UINT last, ABC* out);

// Fills polygons (device coordinates, fractions allowed) by alternation,
// sampling pixel centres, within the DC's clip (shapes.cpp).
void FillFiguresDevice(const DcView& v, const std::vector<PathFigure>& figures, uint32_t px);

// Frees every drawing object but the stock ones (PlatUserReset).
void ResetGdi();

// One pixel in logical coordinates, clipped as any drawing is.
void PutPixel(HDC hdc, int x, int y, COLORREF c);

// The colour of a brush, false for a null brush or a handle that is no
// brush (a class or WM_CTLCOLOR brush may also be COLOR_x + 1).
bool BrushColour(HBRUSH brush, COLORREF* out);

// Asks the parent of a control for its colours (WM_CTLCOLOR*): prepares
// the DC's defaults (text in COLOR_WINDOWTEXT or COLOR_GRAYTEXT when the
// control is disabled, transparent background), and returns the brush the
// parent gives, or the brush of `defaultColour` when the answer is no brush.
HBRUSH ControlColours(HWND control, HDC hdc, UINT msg, int defaultColour);

// A raised (or sunken) two-pixel frame just inside rc, as buttons have.
void Frame3D(HDC hdc, const RECT& rc, bool sunken);
// A one-pixel frame just inside rc in a system colour.
void FrameSys(HDC hdc, const RECT& rc, int colour);

// The height of a line of text in the UI font; 0 when the font cannot be
// read (see PlatUserGdiError).
int LineHeight();

// Text helpers: draws a string with DrawTextW's rules (format flags).
int DrawText16(HDC hdc, const std::u16string& text, RECT rc, UINT format);

}  // namespace winsys
