// Drawing state of the graphics library in vector mode: the records of what
// the printer holds now (the five GsCache caches and the ClipCache), the
// per-call line and paint attributes, and the operations that turn GDI's
// line attributes, brushes, mixes and clips into state records 48-55 and 64,
// each written only when the printer's copy differs. Paths, text and images
// all set their state through these before their own record.
#pragma once

#include <cstdint>

#include "render/draw/brush_record.h"
#include "render/stream/display_list.h"
#include "render/stream/output_stream.h"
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
  BYTE plain;  // the values are those of a plain cosmetic line (GsPlainCosmeticAttrs)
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

// Colours last sent (record 48): the values whose change sends it again,
// packed in three words compared whole (see GsColorKey).
struct GsColorCache {
  WORD valid;
  uint64_t colors;  // foreground, background << 32
  uint64_t modes;   // paintKind, backMode << 16, strokeAndFill << 32
  DWORD third;      // the third colour of a stroke and fill, else 0
  DWORD hostIcm;    // cached, never compared
};

// The five caches; DrvStartPage clears every valid flag.
struct GsCache {
  GsLineCache line;
  GsRopCache rop;
  GsBackModeCache backMode;
  GsBrushCache brush;
  GsColorCache colors;
  // Set by a stroke or fill of a solid colour once the printer holds a solid
  // brush and the background mode and ROP3 of solidMix, so the next such
  // call with the same MIX need not look at those three caches; cleared by
  // every change of them and by GsInvalidateCaches.
  WORD solidMixHeld;
  MIX solidMix;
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
//
// Every path, text run and image of a page makes these calls, most of them
// finding the printer's copy unchanged; the small ones and the checks are
// inline, on the caches and stream they work on (the Pdev forms call them).

// Miter limit of lines that are neither geometric nor styled: 10.0 in 8.8.
constexpr DWORD kGsDefaultMiter = 0xA00;

// Line attributes of a cosmetic line that is not styled (neither
// LA_GEOMETRIC nor LA_STYLED): always the same but for the colour.
inline bool GsIsPlainCosmetic(const LINEATTRS* la) {
  return (la->fl & (LA_GEOMETRIC | LA_STYLED)) == 0;
}
inline void GsPlainCosmeticAttrs(ULONG penColor, LineAttrs* out) {
  out->dashUnit = 0;
  out->join = 0;
  out->cap = 0;
  out->width = 1;
  out->dashOffset = 0;
  out->miterLimit = kGsDefaultMiter;
  out->dashMask = 0xFFFFFFFF;
  out->penColor = penColor;
}

// GDI's line attributes to the printer's. FALSE only for geometric lines that
// the printer cannot draw (an unusable transform, a dashed wide line, a dash
// pattern that cannot be cut into 32 bits). *geometric is 1 for LA_GEOMETRIC.
BOOL GsMakeLineAttrs(Pdev* pdev, const LINEATTRS* la, ULONG penColor, XFORMOBJ* pxo,
                     LineAttrs* out, BOOL* geometric);

// Scale of a transform in 1/256: -1 identity (or no transform), 0 unusable
// (a scale that differs between x and y), else the mean of |m11| and |m22|.
LONG GsGetXformScale(XFORMOBJ* pxo);

// The device's own solid brush record (*rec) set to a solid colour.
inline BrushRecord* GsSolidBrush(BrushRecord* rec, ULONG color, FLONG flColorType) {
  rec->kind = kBrushSolid;
  rec->originX = 0;
  rec->originY = 0;
  rec->foreground = color;
  rec->background = 0xFFFFFF;
  rec->bitsPerPixel = 0;
  rec->side = 0;
  rec->pattern = nullptr;
  rec->hostIcm = (flColorType & BR_HOST_ICM) ? 1 : 0;
  return rec;
}

// The brush record of a call: the device's own for a solid brush, the
// realized one for a pattern; null without a brush or when GDI cannot realize it.
BrushRecord* GsGetBrushRecord(Pdev* pdev, SURFOBJ* pso, BRUSHOBJ* pbo, POINTL* brushOrg);

// Foreground ROP2 and background mode of a MIX, and the stroke-and-fill flag.
inline BOOL GsMixToAttrs(Pdev*, MIX mix, DrawAttrs* attrs, WORD strokeAndFill) {
  attrs->rop2 = static_cast<WORD>(mix & 0xFF);
  attrs->backMode = ((mix >> 8) & 0xFF) == R2_NOP ? kBackTransparent : kBackOpaque;
  attrs->strokeAndFill = strokeAndFill;
  return TRUE;
}

// ROP2 -> ROP3, indexed by the ROP2 (0-16). R2_BLACK (1) maps to 0xFF and
// R2_WHITE (16) to 0x00, the printer's sense of black and white; between
// them (ROP2 - 1) x 0x11, so R2_COPYPEN (13) is 0xCC.
inline constexpr BYTE kGsRop2ToRop3[17] = {0xCC, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                           0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x00};

// ROP2 (0-16; other values as 0) to the ROP3 byte the printer draws with.
inline BYTE GsRop2ToRop3(ULONG rop2) { return rop2 <= 16 ? kGsRop2ToRop3[rop2] : 0xCC; }

// State records, each written only when the printer's copy differs; FALSE
// when a record cannot be reserved (the cache keeps its old values) or for a
// null record.
BOOL GsSetLineAttrs(Pdev* pdev, const LineAttrs* la);
BOOL GsSetBrush(Pdev* pdev, const BrushRecord* brush);
BOOL GsSetColors(Pdev* pdev, const DrawAttrs* attrs);
BOOL GsSetBackMode(Pdev* pdev, BYTE mode);
BOOL GsSetRop3(Pdev* pdev, BYTE rop3);

// True when the printer holds the line records of a plain cosmetic line.
inline bool GsLineHoldsPlain(const GsLineCache& c) { return c.valid && c.plain; }

// True when the printer holds all four line records of la (GsSetLineAttrs
// then sends nothing).
inline bool GsLineHolds(const GsLineCache& c, const LineAttrs* la) {
  return c.valid && c.width == la->width && c.dashMask == la->dashMask &&
         c.dashUnit == la->dashUnit && c.dashOffset == static_cast<BYTE>(la->dashOffset) &&
         c.cap == static_cast<BYTE>(la->cap) && c.join == static_cast<BYTE>(la->join) &&
         c.miterLimit == la->miterLimit;
}

// GsSetRop3 and GsSetBackMode on the caches and stream they use.
inline BOOL GsSetRop3On(GsCache* gs, OutputStream* s, BYTE rop3) {
  GsRopCache* c = &gs->rop;
  if (c->valid && c->rop3 == rop3) return TRUE;
  gs->solidMixHeld = 0;
  if (!DlPutRop3(s, rop3)) return FALSE;  // the encoder sends 0xF0 as 0xCC
  c->rop3 = rop3;
  c->valid = 1;
  return TRUE;
}
inline BOOL GsSetBackModeOn(GsCache* gs, OutputStream* s, BYTE mode) {
  GsBackModeCache* c = &gs->backMode;
  if (c->valid && c->mode == mode) return TRUE;
  gs->solidMixHeld = 0;
  if (!DlPutBackMode(s, mode)) return FALSE;
  c->mode = mode;
  c->valid = 1;
  return TRUE;
}

// GsSetBrush on the caches and stream it uses.
inline BOOL GsSetBrushOn(GsCache* gs, OutputStream* s, const BrushRecord* brush) {
  if (!brush) return FALSE;
  GsBrushCache* c = &gs->brush;
  gs->solidMixHeld = 0;
  // A pattern is always sent: the cache keeps no pattern bytes to compare.
  const bool send = !c->valid || brush->kind != kBrushSolid || brush->kind != c->kind;
  if (send && !DlPutBrush(s, brush->kind, brush->bitsPerPixel, brush->side,
                          brush->hostIcm ? TRUE : FALSE, brush->pattern))
    return FALSE;
  DlPutBrushOrigin(s, brush->originX, brush->originY);
  c->kind = brush->kind;
  c->originX = brush->originX;
  c->originY = brush->originY;
  c->valid = 1;
  return TRUE;
}

// Whether the printer holds a solid brush and the background mode and ROP3
// of mix, as the last stroke or fill of a solid colour left them.
inline bool GsSolidMixHeld(const GsCache& gs, MIX mix) {
  return gs.solidMixHeld && gs.solidMix == mix;
}
// Marks them held: call only once the brush, background mode and ROP3 of a
// solid colour and this mix are set.
inline void GsHoldSolidMix(GsCache* gs, MIX mix) {
  gs->solidMix = mix;
  gs->solidMixHeld = 1;
}

// Record 48's flag byte for a set of attributes.
inline BYTE GsColorFlags(const DrawAttrs* a) {
  BYTE flags = kDlColorsBase;
  if (a->backMode == kBackOpaque) flags |= kDlColorsBackground;
  if (a->strokeAndFill) flags |= kDlColorsThird;
  if (a->paintKind == kPaintText) flags |= kDlColorsText;
  if (a->hostIcm) flags |= kDlColorsHostIcm;
  return flags;
}

// The compared values of a set of attributes, as GsColorCache holds them:
// record 48 goes out again when the paint kind, background mode,
// stroke-and-fill flag, foreground or background differ, or, for a stroke
// and fill, the third colour.
struct GsColorKey {
  uint64_t colors;
  uint64_t modes;
  DWORD third;
};
inline GsColorKey GsColorKeyOf(const DrawAttrs* a) {
  return GsColorKey{a->foreground | (uint64_t{a->background} << 32),
                    a->paintKind | (uint64_t{a->backMode} << 16) |
                        (uint64_t{a->strokeAndFill} << 32),
                    a->strokeAndFill ? a->third : 0};
}

// GsSetColors on the cache and stream it uses.
inline BOOL GsSetColorsOn(GsColorCache* c, OutputStream* s, const DrawAttrs* a) {
  if (!a) return FALSE;
  const GsColorKey key = GsColorKeyOf(a);
  const bool send =
      !c->valid || c->colors != key.colors || c->modes != key.modes || c->third != key.third;
  if (send && !DlPutColors(s, GsColorFlags(a), a->foreground, a->background, a->third))
    return FALSE;
  c->colors = key.colors;
  c->modes = key.modes;
  c->third = key.third;
  c->hostIcm = a->hostIcm;
  c->valid = 1;
  return TRUE;
}

// 0x00RRGGBB <-> 0x00BBGGRR: bytes 0 and 2 swap, byte 3 becomes 0.
constexpr DWORD GsSwapRB(DWORD c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
// Swaps the foreground, background and (when non-zero) third colour.
inline void GsSwapAttrColors(DrawAttrs* attrs) {
  attrs->foreground = GsSwapRB(attrs->foreground);
  attrs->background = GsSwapRB(attrs->background);
  if (attrs->third) attrs->third = GsSwapRB(attrs->third);
}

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

// True when the call draws unclipped and the printer holds no clip, so
// ClipSelect would send nothing and return 0 (cache: the device's ClipCache).
inline bool ClipNothingToSend(const ClipCache* cache, const CLIPOBJ* pco) {
  return (!pco || pco->iDComplexity == DC_TRIVIAL) && (!cache || cache->kind == kClipKindNone);
}
