// Pictures of the pages: bitmaps of the two resource libraries or bitmap
// files a user picked, drawn into controls with their key colour made
// transparent, optionally through the user's colour adjustment, and
// composed off screen before one copy to the window. Also the drawing
// helpers the control classes share (button faces, solid fills, text
// measuring, the control's DC).
#pragma once

#include <cstddef>

#include "settings/context.h"
#include "settings/lookup_tables.h"
#include "win/gdi.h"

// ---------------------------------------------------------------------------
// Picture draw flags.
constexpr DWORD kPicTransparentNoTheme = 0x0001;  // key colour shows the target, no theme background
constexpr DWORD kPicStretch = 0x0002;             // stretched over the target (and colour-adjusted)
constexpr DWORD kPicOpaque = 0x0004;              // plain copy
constexpr DWORD kPicCentreX = 0x0010;
constexpr DWORD kPicRight = 0x0020;
constexpr DWORD kPicCentreY = 0x0040;
constexpr DWORD kPicBottom = 0x0080;
constexpr DWORD kPicBlendOr = 0x1000;    // layer ORed in
constexpr DWORD kPicBlendAnd = 0x2000;   // layer ANDed in
constexpr DWORD kPicBlendMerge = 0x4000; // layer merged (inverted source ORed in)

// Picture and icon ids are resource numbers: at most 16 bits.
constexpr DWORD kPicMaxId = 0xFFFF;

// The key colour of transparent pictures unless a caller set another, in
// the form of a colour-table entry (0x00RRGGBB).
constexpr DWORD kPicDefaultKey = 0x3300CC;

// The check picture of a row of a check list or of the option list: a box,
// ticked when on, drawn grey for a row that cannot be changed.
constexpr WORD ResCheckPicture(bool on, bool grey) {
  return grey ? (on ? 7004 : 7002) : (on ? 7003 : 7001);
}

// Which library holds a picture id: 1 the language library, 2 the bitmap
// library, 0 none.
int ResPictureLibrary(DWORD id);

// A bitmap of the library of the id's range (a new handle the caller
// deletes), or null.
HBITMAP ResLoadBitmap(DriverContext* ctx, DWORD id);
HBITMAP ResLoadBitmapByName(DriverContext* ctx, const WCHAR* name);
// The raw DIB (header, colour table, bits) of a picture id and its size in
// bytes; null when absent or malformed.
const BYTE* ResFindBitmapResource(DriverContext* ctx, DWORD id, size_t* size);

// ---------------------------------------------------------------------------
// Bitmap files.

// Largest width or height, and largest pixel block, a bitmap file may have.
constexpr LONG kBmpMaxSide = 16384;
constexpr size_t kBmpMaxImageBytes = size_t{64} << 20;

// A bitmap file checked before anything is allocated for it: its header, its
// colour table (entries the header asks for) and its pixel rows, all inside
// the bytes given.
struct BmpFileView {
  BITMAPINFOHEADER header;  // as read, biClrUsed the colour-table entries
  const BYTE* colours;      // colour table (biClrUsed entries)
  const BYTE* bits;         // pixel rows
  size_t imageBytes;        // ((bits * width + 31) / 32 * 4) * |height|
};
// Checks a whole bitmap file's bytes: a 40-byte header at offset 14, one
// plane, 1, 4, 8, 16, 24 or 32 bits without compression, sides of 1 to
// kBmpMaxSide (a negative height is a top-down picture), a colour table of
// at most 2^bits entries, and every byte of the table and the pixel rows
// inside the file. False refuses the file.
bool ResParseBmpFile(const BYTE* data, size_t size, BmpFileView* out);
// Opens a bitmap file (a path of at most 260 characters) and answers
// whether it is one: its header size field is 40. The handle is the
// caller's to close.
bool ResOpenBmpFile(const WCHAR* path, HANDLE* file);
// A bitmap made from a bitmap file (the caller deletes it), or null for a
// missing, short, oversized or malformed file.
HBITMAP ResCreateBmpBitmap(const WCHAR* path, LONG* width, LONG* height);

// ---------------------------------------------------------------------------
// Drawing.

// The colour through the context's six adjustments (all neutral: the colour
// itself); grey makes it the grey of its brightness.
COLORREF ResAdjustColour(DriverContext* ctx, COLORREF colour, int grey);
// Sets the context's adjustments (brightness, contrast, saturation, red,
// green, blue; 50 neutral) and reads them back.
void ResSetAdjustments(DriverContext* ctx, const LONG values[6]);
void ResGetAdjustments(DriverContext* ctx, LONG values[6]);
// The picture background colour (the button face unless set) and the key colour.
COLORREF ResBackgroundColour(DriverContext* ctx);
void ResSetBackgroundColour(DriverContext* ctx, COLORREF colour);
DWORD ResKeyColour(DriverContext* ctx);
// Sets the key colour (a colour-table entry, 0x00RRGGBB); the default again
// with kPicDefaultKey.
void ResSetKeyColour(DriverContext* ctx, DWORD key);

// Draws a picture into the control's window (its client rectangle), or,
// without a window, into dc within rect (flags then gain centring). dc null
// takes the control's DC.
void ResDrawPicture(DriverContext* ctx, PageRecord* page, ControlRecord* control, HWND window, HDC dc,
                    const RECT* rect, DWORD pictureId, DWORD flags, int noTheme);
// Watches the pictures ResDrawPicture is asked to draw (id and flags, before
// drawing): a trace of a paint for tools and tests, since most value ids
// have no bitmap to look at. Null stops watching.
using ResPictureWatcher = void (*)(void* user, DriverContext* ctx, DWORD pictureId, DWORD flags);
void ResWatchPictures(ResPictureWatcher watcher, void* user);
// The drawing core: picture is an id (below 0x10000), a file path whose
// second character is ':', or a name in the bitmap library; 0 draws the
// pending bitmap, centred. (x, y) is the anchor the flags place it at.
void ResDrawBitmap(DriverContext* ctx, PageRecord* page, ControlRecord* control, HDC dc, const RECT* rect, int x,
                   int y, const WCHAR* picture, DWORD flags, int noTheme);
// A transparent layer over what dc shows already; mode 0 draws nothing,
// mode bit 0x2 draws through the colour adjustment.
void ResDrawPreviewLayer(DriverContext* ctx, HDC dc, const RECT* rect, int x, int y, DWORD pictureId, DWORD mode);
// Composition off screen: begin, then every draw goes into a memory DC that
// the end copies (or stretches) to the window's client area or to dc
// within rect, and frees.
void ResBeginOffscreen(DriverContext* ctx);
void ResEndOffscreen(DriverContext* ctx, HWND window, HDC dc, const RECT* rect);
// The memory DC of the composition in progress (made by its first picture),
// whose (0, 0) is the top left of the composed area; null when none is.
HDC ResGetCompositionDc(DriverContext* ctx);

// Whether the display is palette-based (found once per process).
int ResIsPaletteDisplay();
// The process's palette: without a DC, whether the display is
// palette-based (1 or 0). On a palette display, index 0-255 sets that entry
// to the colour (answers 1); index < 0 makes a palette of the entries,
// selects it into the DC in the foreground, realises it and answers the
// palette the DC had (the caller selects it back and deletes the one it
// gets). Anything else, and every call on other displays, answers 0.
LONG_PTR ResPalette(HDC dc, int index, COLORREF colour);

// Icons of the language library: the icon's top left at (x, y) of the DC,
// or at the top left of the window.
void ResDrawIcon(DriverContext* ctx, HDC dc, int x, int y, DWORD iconId);
void ResDrawIconInWindow(DriverContext* ctx, HWND window, DWORD iconId);

// ---------------------------------------------------------------------------
// Picture layouts and the printer picture's hit areas.

// The tables a context draws and hit-tests with. A context takes the
// build's tables unless it was given its own (a model whose page set brings
// a printer picture and pictures of its values); null entries keep the
// build's, and a null tables argument gives every one back. The tables
// stay unchanged while a context has them.
struct ResPictureTables {
  const PictureLayoutRow* layouts;
  const PictureHitArea* sourceAreas;
  const PictureHitArea* outputAreas;
};
void ResSetPictureTables(DriverContext* ctx, const ResPictureTables* tables);
// The first layout row of the id (ids above 0xFFFF have none), or null.
const PictureLayoutRow* ResFindPictureLayout(DriverContext* ctx, DWORD id);
// The paper-source and output-tray areas of the printer picture for the
// context's model (never null; an empty table is its end row).
const PictureHitArea* ResSourceHitAreas(DriverContext* ctx);
const PictureHitArea* ResOutputHitAreas(DriverContext* ctx);
// comctl32's version as major * 100 + minor, 0 when it is missing.
int ResComctlVersion();

// ---------------------------------------------------------------------------
// Drawing helpers of the control classes.

// Button styles of UiDrawButtonFace (style & 0x0F), and the arrow bits of style 4.
constexpr int kUiFaceButton = 2;
constexpr int kUiFaceArrows = 4;

// A button face in rect: filled and framed, bevelled for style 2 (sunk
// when pressed), arrow pictures for style 4, and the caption of the
// WorkArea's pending caption id (0xFFFF none; 0 the window's own text),
// embossed when the window is disabled; focused draws the focus frame.
// Returns the caption's width.
int UiDrawButtonFace(DriverContext* ctx, PageRecord* page, ControlRecord* control, HWND window, HDC dc,
                     const RECT* rect, int style, int pressed, int focused);
// rect filled with a brush and framed with a pen of that colour.
void UiFillRectSolid(HDC dc, const RECT* rect, COLORREF colour);
// The text's extent; without a text, the average character width and the
// height of the DC's font.
void UiMeasureText(HDC dc, const WCHAR* text, SIZE* out);
// The off-screen DC while a composition is active, else the window's DC.
HDC UiGetControlDc(DriverContext* ctx, HWND window);
void UiReleaseControlDc(DriverContext* ctx, HWND window, HDC dc);
int UiTipFontHeight(HDC dc, int height);
inline WORD UiHiWord(DWORD value) { return static_cast<WORD>(value >> 16); }
inline int UiIsEqual(LONG a, LONG b) { return a == b ? 1 : 0; }
