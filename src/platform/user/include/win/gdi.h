// Drawing in windows for the stand-in window system: device contexts over
// 32-bit pixel surfaces (a window's DC draws into its top-level window's
// backing store, a memory DC into a bitmap), solid brushes and pens, fills,
// lines, blits with any ROP3, and text in the one fixed UI font rasterised
// by FreeType. System colours and metrics are fixed, so a picture of a
// window is the same on every run. Exported from libzemauser.
#pragma once

#include "win/logfont.h"
#include "win/user.h"

typedef DWORD COLORREF;
#define RGB(r, g, b) \
  (static_cast<COLORREF>((static_cast<BYTE>(r)) | (static_cast<DWORD>(static_cast<BYTE>(g)) << 8) | \
                         (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (static_cast<BYTE>((c) & 0xFF))
#define GetGValue(c) (static_cast<BYTE>(((c) >> 8) & 0xFF))
#define GetBValue(c) (static_cast<BYTE>(((c) >> 16) & 0xFF))
#define CLR_INVALID 0xFFFFFFFF

// Raster operations (the same values as the driver interface's).
#ifndef SRCCOPY
#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define NOTSRCCOPY 0x00330008
#define PATCOPY 0x00F00021
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062
#endif
#define MERGEPAINT 0x00BB0226
#define MERGECOPY 0x00C000CA
#define PATPAINT 0x00FB0A09

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17

// Pens.
#define PS_SOLID 0
#define PS_NULL 5

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// ExtTextOutW options.
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

// DrawTextW formats.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_END_ELLIPSIS 0x00008000
// With DT_END_ELLIPSIS on one line: the text is changed to what is shown
// (the buffer must hold 4 more characters).
#define DT_MODIFYSTRING 0x00010000

// System colours (GetSysColor, GetSysColorBrush, a class brush COLOR_x + 1).
#define COLOR_WINDOW 5
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_3DDKSHADOW 21
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT

// System metrics.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_CXEDGE 45
#define SM_CYEDGE 46

// Device contexts and objects.
WINUSERAPI HDC GetDC(HWND hwnd);
WINUSERAPI int ReleaseDC(HWND hwnd, HDC hdc);
WINUSERAPI HDC CreateCompatibleDC(HDC hdc);
WINUSERAPI BOOL DeleteDC(HDC hdc);
WINUSERAPI HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
WINUSERAPI HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
WINUSERAPI HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
WINUSERAPI BOOL DeleteObject(HGDIOBJ obj);
WINUSERAPI HGDIOBJ GetStockObject(int which);
WINUSERAPI HBRUSH CreateSolidBrush(COLORREF color);
WINUSERAPI HPEN CreatePen(int style, int width, COLORREF color);
WINUSERAPI COLORREF GetSysColor(int index);
WINUSERAPI HBRUSH GetSysColorBrush(int index);
WINUSERAPI int GetSystemMetrics(int index);

// Colours and modes of a DC; each returns the previous value.
WINUSERAPI COLORREF SetTextColor(HDC hdc, COLORREF color);
WINUSERAPI COLORREF SetBkColor(HDC hdc, COLORREF color);
WINUSERAPI int SetBkMode(HDC hdc, int mode);
WINUSERAPI COLORREF GetPixel(HDC hdc, int x, int y);

// Fills, lines and blits.
WINUSERAPI int FillRect(HDC hdc, const RECT* rc, HBRUSH brush);
WINUSERAPI BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
WINUSERAPI BOOL MoveToEx(HDC hdc, int x, int y, POINT* old);
WINUSERAPI BOOL LineTo(HDC hdc, int x, int y);
WINUSERAPI BOOL PatBlt(HDC hdc, int x, int y, int cx, int cy, DWORD rop);
WINUSERAPI BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, DWORD rop);

// Text in the default UI font.
WINUSERAPI BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCWSTR text, UINT count,
                            const INT* dx);
WINUSERAPI BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count);
WINUSERAPI BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* out);
WINUSERAPI int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rc, UINT format);

// Logical fonts: a font made from a LOGFONTW is found among the machine's
// fonts by its face name, weight and italic flag (fontconfig's best match,
// a missing face taking the system's default family) and rasterised by
// FreeType. lfHeight < 0 asks for that character height in pixels, > 0 for
// that cell height, 0 for the UI font's size. lfEscapement turns the text
// counter-clockwise in tenths of a degree about the top-left of its cell
// (TextOutW's point); extents and ABC widths are those of the unturned
// text. Selecting the stock font again draws in the UI font. GetObjectW of
// a font fills a LOGFONTW.
#define FW_NORMAL 400
#define FW_BOLD 700
#define DEFAULT_CHARSET 1
WINUSERAPI HFONT CreateFontIndirectW(const LOGFONTW* lf);
struct ABC {
  int abcA;   // space before the glyph (negative: it reaches back)
  UINT abcB;  // the glyph's width
  int abcC;   // space after it
};
// The A, B and C widths of the characters first..last of the DC's font.
WINUSERAPI BOOL GetCharABCWidthsW(HDC hdc, UINT first, UINT last, ABC* out);

// Shapes, filled with the DC's brush (none with the null brush) and
// outlined with its pen (none with the null pen), in logical coordinates.
// A polygon fills by alternation; its outline closes it. An ellipse fills
// and outlines the ellipse inscribed in the rectangle (right and bottom
// edges left out, as Rectangle does).
WINUSERAPI BOOL Polygon(HDC hdc, const POINT* points, int count);
WINUSERAPI BOOL Polyline(HDC hdc, const POINT* points, int count);
WINUSERAPI BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);

// Paths: between BeginPath and EndPath, text in a logical font adds its
// glyph outlines, and Polygon and Polyline add their figures, instead of
// drawing (other drawing calls draw as usual). StrokePath then draws the figures with
// the pen and FillPath fills them with the brush (by alternation); either
// ends the path. A path not yet ended cannot be drawn.
WINUSERAPI BOOL BeginPath(HDC hdc);
WINUSERAPI BOOL EndPath(HDC hdc);
WINUSERAPI BOOL AbortPath(HDC hdc);
WINUSERAPI BOOL StrokePath(HDC hdc);
WINUSERAPI BOOL FillPath(HDC hdc);

// Stretch modes (SetStretchBltMode): how StretchBlt and StretchDIBits
// merge the source pixels that fall on one destination pixel when they
// shrink a picture. BLACKONWHITE (the default) keeps the darker bits (AND),
// WHITEONBLACK the lighter (OR), COLORONCOLOR the pixel at the middle and
// HALFTONE their average. Enlarging repeats the nearest source pixel.
#ifndef BLACKONWHITE
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#endif
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE
WINUSERAPI int SetStretchBltMode(HDC hdc, int mode);
WINUSERAPI int GetStretchBltMode(HDC hdc);
// A blit that scales the source rectangle onto the destination one; a
// negative width or height on one side only mirrors the picture.
WINUSERAPI BOOL StretchBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, int sw, int sh, DWORD rop);
// Every surface is 32-bit true colour: the colour itself, unless a test
// made the display a palette display (PlatUserSetPaletteDisplay), where it
// is the nearest colour of the DC's palette.
WINUSERAPI COLORREF GetNearestColor(HDC hdc, COLORREF color);

// Palettes: a DC starts with the sixteen-colour default palette. Realising
// maps the selected palette's entries on a palette display (the count is
// answered) and none elsewhere; pixels stay true colour either way.
#ifndef GDI_ERROR
#define GDI_ERROR 0xFFFFFFFFu
#endif
typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY;
typedef struct tagLOGPALETTE {
  WORD palVersion;  // 0x300
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE;
// A palette of 1 to 256 entries of a version-0x300 block.
WINUSERAPI HPALETTE CreatePalette(const LOGPALETTE* plpal);
// The DC's palette before; null for a handle that is no palette.
WINUSERAPI HPALETTE SelectPalette(HDC hdc, HPALETTE hpal, BOOL forceBackground);
WINUSERAPI UINT RealizePalette(HDC hdc);
// An inverted dotted frame just inside rc; drawn twice it is gone again.
WINUSERAPI BOOL DrawFocusRect(HDC hdc, const RECT* rc);

// Device-independent bitmaps: a 40-byte header, a colour table of RGBQUADs
// for 1, 4 and 8 bits per pixel, and rows padded to 32 bits, bottom-up for
// a positive height, top-down for a negative one. BI_RLE8 and BI_RLE4
// streams are read (their size in biSizeImage), never written. A header
// that is not 40 bytes, has sizes out of range, more colours than its bits
// can index, or a biSizeImage smaller than its rows is refused with
// ERROR_INVALID_PARAMETER before any pixel is read; only DIB_RGB_COLORS
// tables are taken.
#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define CBM_INIT 0x04
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");
typedef BITMAPINFOHEADER* LPBITMAPINFOHEADER;
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4, "RGBQUAD is 4 bytes");
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];  // as many as the header says
};
typedef BITMAPINFO* LPBITMAPINFO;
// What GetObjectW tells of a bitmap: a DIB section's own format and bits,
// 32 bits per pixel and no bits for any other bitmap.
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};
WINUSERAPI int GetObjectW(HGDIOBJ obj, int size, LPVOID out);
// A bitmap whose pixels the program reads and writes in its own format at
// *bits (1, 4, 8, 24 or 32 bits per pixel, BI_RGB); drawing into it and
// the program's writes are seen by each other at every GDI call. `section`
// must be null (no file mappings).
WINUSERAPI HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE section,
                                    DWORD offset);
// A bitmap of the header's size, with the DIB's pixels when init has CBM_INIT.
WINUSERAPI HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                                  const BITMAPINFO* bmi, UINT usage);
// Copies `lines` scan lines of a DIB, from scan `start` (scans count from
// the DIB's first row in memory), to the DC: the part (sx, sy, cx, cy) of
// the DIB, sy counted from its bottom row for a bottom-up DIB, to (x, y).
// The bits hold only those scan lines. Answers the lines copied, 0 on a fault.
WINUSERAPI int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD cx, DWORD cy, int sx, int sy, UINT start, UINT lines,
                                 const void* bits, const BITMAPINFO* bmi, UINT usage);
// StretchBlt from a DIB (source y counted as for SetDIBitsToDevice).
// Answers the source lines, 0 on a fault.
WINUSERAPI int StretchDIBits(HDC hdc, int x, int y, int cx, int cy, int sx, int sy, int sw, int sh, const void* bits,
                             const BITMAPINFO* bmi, UINT usage, DWORD rop);
// The bitmap's pixels as a DIB in the format bmi's header asks (its width
// and height the bitmap's; 1, 4, 8, 24 or 32 bits, BI_RGB), scan lines
// `start` to start + lines into bits, and for 8 bits or less the colour
// table into bmi (a DIB section's own table, else a fixed one: black and
// white; the 16 basic colours; a 3-3-2 cube). With bits null and a bit
// count of 0 it fills in the header only. Answers the lines copied.
WINUSERAPI int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* bmi, UINT usage);

// GetCurrentObject types.
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_FONT 6
#define OBJ_BITMAP 7

// The object handles are distinct types here; these take each kind where a
// HGDIOBJ is asked for, as a program's calls expect.
#define ZEMA_GDI_OBJECT_OVERLOADS(H)                                                              \
  inline HGDIOBJ SelectObject(HDC hdc, H obj) { return SelectObject(hdc, reinterpret_cast<HGDIOBJ>(obj)); } \
  inline BOOL DeleteObject(H obj) { return DeleteObject(reinterpret_cast<HGDIOBJ>(obj)); } \
  inline int GetObjectW(H obj, int size, LPVOID out) { return GetObjectW(reinterpret_cast<HGDIOBJ>(obj), size, out); }
ZEMA_GDI_OBJECT_OVERLOADS(HBRUSH)
ZEMA_GDI_OBJECT_OVERLOADS(HPEN)
ZEMA_GDI_OBJECT_OVERLOADS(HBITMAP)
ZEMA_GDI_OBJECT_OVERLOADS(HFONT)
#undef ZEMA_GDI_OBJECT_OVERLOADS
