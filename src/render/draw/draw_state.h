// Drawing state of the graphics library in vector mode: the records of what
// the printer holds now (the five GsCache caches and the ClipCache), the
// per-call line and paint attributes, and the operations that turn GDI's
// line attributes, brushes, mixes and clips into state records 48-55 and 64,
// each written only when the printer's copy differs. Paths, text and images
// all set their state through these before their own record.
#pragma once

#include "render/draw/brush_record.h"
#include "win/ddi.h"
#include "win/types.h"

struct Pdev;

// ---- Caches (inside the Pdev) ----------------------------------------------

// Line attributes last sent (records 51-54).
struct GsLineCache {
  WORD valid;
  WORD width;
  DWORD dashMask;
  DWORD dashUnit;
  BYTE dashOffset;
  BYTE cap;
  BYTE join;
  DWORD miterLimit;
};

// ROP3 last sent (record 49), kept before the 0xF0 -> 0xCC substitution.
struct GsRopCache {
  WORD valid;
  BYTE rop3;
};

// Background mode last sent (record 50).
struct GsBackModeCache {
  WORD valid;
  BYTE mode;
};

// Brush kind and origin last sent (record 64); no record carries the origin.
struct GsBrushCache {
  WORD valid;
  WORD kind;
  WORD originX;
  WORD originY;
};

// Colours last sent (record 48).
struct GsColorCache {
  WORD valid;
  WORD backMode;
  WORD strokeAndFill;
  DWORD background;
  DWORD foreground;
  DWORD third;
  WORD paintKind;
  DWORD hostIcm;  // cached, never compared
};

// The five caches; DrvStartPage clears every valid flag.
struct GsCache {
  GsLineCache line;
  GsRopCache rop;
  GsBackModeCache backMode;
  GsBrushCache brush;
  GsColorCache colors;
};

// Clip kinds the printer can hold.
constexpr DWORD kClipKindNone = 0;
constexpr DWORD kClipKindRect = 1;
constexpr DWORD kClipKindComplex = 3;

// The clip the printer holds now. The kind survives ClipCacheReset, so the
// first unclipped drawing of a page after a clipped one sends a clip reset.
struct ClipCache {
  DWORD valid;
  DWORD clipId;  // the CLIPOBJ's iUniq when stored
  LONG result;   // non-zero token returned on a hit
  DWORD kind;    // kClipKind*
  RECTL rect;    // the rectangle of kind 1
};

// ---- Per-call attributes ----------------------------------------------------

// Line attributes of one call, in the printer's terms.
struct LineAttrs {
  WORD dashUnit;      // device pixels per mask bit (1..255); 0 for a solid line
  WORD join;          // 0 round, 1 bevel, 2 miter
  WORD cap;           // 0 round, 1 butt, 2 square
  WORD width;         // device pixels, at least 1
  WORD dashOffset;    // in 1/32 of the pattern
  DWORD miterLimit;   // 8.8 fixed point
  DWORD dashMask;     // 32 bits from the most significant; all ones for solid
  DWORD penColor;     // the pen's iSolidColor
};

// Paint kinds of record 48.
constexpr WORD kPaintFill = 0;
constexpr WORD kPaintStroke = 1;
constexpr WORD kPaintText = 2;
constexpr WORD kPaintStrokeAndFill = 3;
constexpr WORD kPaintImage = 4;

// Background modes of records 48 and 50.
constexpr WORD kBackTransparent = 1;
constexpr WORD kBackOpaque = 2;

// Colours and modes of one call.
struct DrawAttrs {
  WORD rop2;           // foreground ROP2 (low byte of the MIX)
  WORD backMode;       // kBack*
  DWORD background;
  DWORD foreground;
  DWORD third;         // pen colour of a stroke-and-fill
  WORD strokeAndFill;
  WORD paintKind;      // kPaint*
  DWORD hostIcm;       // BR_HOST_ICM of the brush
};

// ---- Operations --------------------------------------------------------------

// GDI's line attributes to the printer's. FALSE only for geometric lines that
// the printer cannot draw (an unusable transform, a dashed wide line, a dash
// pattern that cannot be cut into 32 bits). *geometric is 1 for LA_GEOMETRIC.
BOOL GsMakeLineAttrs(Pdev* pdev, const LINEATTRS* la, ULONG penColor, XFORMOBJ* pxo,
                     LineAttrs* out, BOOL* geometric);

// Scale of a transform in 1/256: -1 identity (or no transform), 0 unusable
// (a scale that differs between x and y), else the mean of |m11| and |m22|.
LONG GsGetXformScale(XFORMOBJ* pxo);

// The brush record of a call: the device's own for a solid brush, the
// realized one for a pattern; null without a brush or when GDI cannot realize it.
BrushRecord* GsGetBrushRecord(Pdev* pdev, SURFOBJ* pso, BRUSHOBJ* pbo, POINTL* brushOrg);

// Foreground ROP2 and background mode of a MIX, and the stroke-and-fill flag.
BOOL GsMixToAttrs(Pdev* pdev, MIX mix, DrawAttrs* attrs, WORD strokeAndFill);

// ROP2 (0-16; other values as 0) to the ROP3 byte the printer draws with.
BYTE GsRop2ToRop3(ULONG rop2);

// State records, each written only when the printer's copy differs; FALSE
// when a record cannot be reserved (the cache keeps its old values) or for a
// null record.
BOOL GsSetLineAttrs(Pdev* pdev, const LineAttrs* la);
BOOL GsSetBrush(Pdev* pdev, const BrushRecord* brush);
BOOL GsSetColors(Pdev* pdev, const DrawAttrs* attrs);
BOOL GsSetBackMode(Pdev* pdev, BYTE mode);
BOOL GsSetRop3(Pdev* pdev, BYTE rop3);

// 0x00RRGGBB <-> 0x00BBGGRR: bytes 0 and 2 swap, byte 3 becomes 0.
constexpr DWORD GsSwapRB(DWORD c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
// Swaps the foreground, background and (when non-zero) third colour.
void GsSwapAttrColors(DrawAttrs* attrs);

// Makes every drawing-state cache and the clip cache invalid, so the next
// call sends its state again (the start of every page).
void GsInvalidateCaches(Pdev* pdev);

// ---- Clip ---------------------------------------------------------------------

// A ClipCache from the device's arena (valid 0, kind 0); null when out of memory.
ClipCache* ClipCacheCreate(Pdev* pdev);
// Makes the cache invalid; the kind stays.
void ClipCacheReset(ClipCache* cache);
// The stored result when the cache holds this clip (kind 1: same rectangle,
// whatever the id; kind 3: same id), else 0.
LONG ClipCacheFind(const ClipCache* cache, DWORD clipId, DWORD kind, const RECTL* rect);
void ClipCacheStore(ClipCache* cache, DWORD clipId, LONG result, DWORD kind, const RECTL* rect);
// Gives the cache back to the device's arena.
void ClipCacheFree(Pdev* pdev, ClipCache* cache);

// Puts the call's clip on the printer: -1 failure (the call must not draw),
// 0 no clip in force, other: a clip is in force.
LONG ClipSelect(Pdev* pdev, CLIPOBJ* pco);
