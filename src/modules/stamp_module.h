// The stamps module: the stamp list's commands and enable rules, the font
// choice of the stamp, header/footer and copy-guard font combos, the
// stamp list's names, and the window-free part of the stamp and copy-guard
// previews (colour table, rotation, font height, the stamp picture's
// header and size). The page hook and the drawing are window code.
#pragma once

#include <cstddef>

#include "settings/context.h"
#include "settings/modules.h"

LONG StampPageCommand(DriverContext* ctx, WORD command, void* priv);
// The event callback and the events it acts on: the greying of the stamp
// buttons and the previews of the stamp list.
LONG StampPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);
inline constexpr ModuleEventSet kStampEvents =
    ModEventSetOf(StampPageEvent, {kModEvControlEnable, kModEvDrawValueImage});

// Draws the stamp and copy-guard previews over a picture control's page
// picture (event 7). Window code: the interface library's form draws
// (src/ui/stamp_preview.cpp); the other libraries' forms draw nothing.
void StampDrawPreviews(DriverContext* ctx, const ModEvDrawValueImageArgs* args);

// The list: stamps 0-4 are built in, at most kStampListMax stamps.
inline constexpr int kStampBuiltIn = 5;
inline constexpr int kStampListMax = 32;
inline constexpr int kStampNameChars = 33;

// 1 when stamp n may be deleted (not one of the built-in stamps).
int StampIsDeletable(int n);
// Deletes stamp n after the user confirmed: the later stamps move down,
// the stamp of zdmWmID (or stamp 0 when that is now past the end) is
// loaded and selected, and the stamp function is switched off. 0 (nothing
// changed) for a built-in stamp or one outside the list.
int StampDeleteConfirmed(DriverContext* ctx, int n);
// The enable rule of a list button: 1 when control (2406 delete; 2091,
// 2092, 2407 new stamps) is disabled for the selected stamp and the count.
int StampButtonDisabled(WORD control, int selected, int count);
// The names the stamp combo lists, one per stored stamp ("read error" for a
// stamp of another kind), into names[n] (kStampNameChars each, at most max).
// The settings are left byte for byte as they were. Answers the count.
int StampListNames(DriverContext* ctx, WCHAR (*names)[kStampNameChars], int max);

// The font combos: faces are the families listed (TrueType, no "@" faces).
// The index of the face item's value among them; a face not listed falls
// back to the default face (CtxGetDefaultFontName), then to entry 0, and
// the face item is rewritten to the chosen face. -1 for an empty list.
int StampChooseFace(DriverContext* ctx, const WCHAR* const* faces, int count, WORD faceItem);
// A dialog's default button puts its font combo back: the default face, or,
// while the settings lock is built and the defaults are locked, the face
// item's current (locked) value; a face not listed falls back to entry 0.
// The face item is rewritten to the chosen face; answers its index, -1 for
// an empty list.
int StampResetFace(DriverContext* ctx, const WCHAR* const* faces, int count, WORD faceItem);

// ---------------------------------------------------------------------------
// Preview geometry (integer arithmetic, as drawn).

// The stamp (or copy-guard) colour as 0x00BBGGRR: every component starts
// at 255 x (range - density) / range, rounded; the code sets components to
// 255 (1 red, 2 green, 3 blue, 4 cyan, 5 magenta, 6 yellow; others grey).
DWORD StampPreviewColor(LONG code, LONG density, LONG range);
// Sine and cosine x 100 of an angle in degrees, reduced into 0-359.
int StampSin100(LONG degrees);
int StampCos100(LONG degrees);
// Point (x, y) turned by angle a: x' = (cos(360-a) x - sin(360-a) y) / 100,
// y' = (sin(360-a) x + cos(360-a) y) / 100, integer division.
void StampRotatePoint(LONG angle, LONG x, LONG y, LONG* outX, LONG* outY);
// The preview font height: (points x 50 / 72) / (shorter side in whole
// inches), at least 2, or 3 when turned. A side under one inch or a zero
// resolution counts as one inch.
LONG StampPreviewFontHeight(LONG points, LONG shortSideDots, LONG resolution, int turned);
// The origin of the preview bitmap for a position code, for a bitmap of
// (w, h) and a stamp extent (ew, eh).
void StampPlace(LONG code, LONG w, LONG h, LONG ew, LONG eh, LONG* x, LONG* y);
// The extent of a text box (tw, th) turned by angle a (the corners about
// (0, 0), moved so the smallest x and y are 0), and the turned text origin.
void StampTurnedExtent(LONG angle, LONG tw, LONG th, LONG* ew, LONG* eh, LONG* ox, LONG* oy);

// The stamp picture: a .BMP file with a 40-byte header. Its pixel size
// into *width and *height (both 1-32767); 0 for anything else.
int StampReadBmpSize(const BYTE* bytes, size_t size, LONG* width, LONG* height);
// The picture's size in preview pixels: pixels x scale / 100 x
// (resolution / 100) dots, then x 50 / shorter side, at least 1; computed
// wide so no factor overflows, and bounded by limit.
LONG StampImagePreviewSize(LONG pixels, LONG scale, LONG resolution, LONG shortSideDots, LONG limit);
