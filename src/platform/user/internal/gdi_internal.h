// Drawing state shared by the window system's parts: the pixel surfaces
// behind windows and bitmaps, and the few drawing helpers the controls use
// that the public interface does not offer. Not a public header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/gdi.h"

namespace winsys {

// A 32-bit pixel surface, rows top-down, each pixel 0x00RRGGBB.
struct Surface {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  void Resize(int w, int h) {
    width = w;
    height = h;
    pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  }
};

// The pixel value of a colour.
inline uint32_t Pixel(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF Colour(uint32_t p) { return (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16; }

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

// A new bitmap holding w x h pixels (rows top-down, 0x00RRGGBB).
HBITMAP BitmapFromPixels(int w, int h, const std::vector<uint32_t>& pixels);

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
