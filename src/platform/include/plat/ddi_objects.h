// Control surface of the stand-in graphics engine for the GDI player and for
// tests: the engine's device record, failure switches, the call log, and
// builders that make the engine objects (paths, clip regions, brushes,
// transforms, colour tables, bitmaps) a driver receives. Drivers never
// include this; they see only win/ddi.h.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "win/ddi.h"

#if defined(ZEMAPLAT_BUILD)
#define PLATCLASS __attribute__((visibility("default")))
#else
#define PLATCLASS
#endif

// ---- Engine device and switches -------------------------------------------

// Makes the engine's device (HDEV) for a driver: a copy of its function table.
WINBASEAPI HDEV EngPlatCreateDevice(const DRVENABLEDATA* ded);
WINBASEAPI void EngPlatDeleteDevice(HDEV hdev);
// Records the driver's device (from DrvEnablePDEV); EngAssociateSurface
// copies it into the SURFOBJ.
WINBASEAPI void EngPlatSetDevicePdev(HDEV hdev, DHPDEV dhpdev);
// The driver's function of GDI index iFunc, or null when it does not hook it.
WINBASEAPI PFN EngPlatDriverFunction(HDEV hdev, ULONG iFunc);
// The hooks a surface was associated with, and whether it is a banding surface.
WINBASEAPI FLONG EngPlatSurfaceHooks(HSURF hsurf);
WINBASEAPI BOOL EngPlatIsBandingSurface(HSURF hsurf);

// Makes the n-th EngCreateBitmap call from now fail (1 = the next one;
// 0 = none), to reach a driver's low-memory paths.
WINBASEAPI void EngPlatFailBitmapAt(ULONG n);
// Makes every EngAssociateSurface fail while set.
WINBASEAPI void EngPlatFailAssociate(BOOL fail);
// Overrides the code pages EngGetCurrentCodePage reports and
// EngUnicodeToMultiByteN converts to; 0 follows the machine's configuration
// (GetACP, GetOEMCP).
WINBASEAPI void EngPlatSetCodePage(USHORT ansi, USHORT oem);
// Registers a resource that EngFindResource(module, name, type) returns.
WINBASEAPI BOOL EngPlatAddResource(HANDLE module, int iType, int iName, const void* bytes,
                                   ULONG size);
// Registers every entry of a resource image file (the "<library>.res" the
// loader reads beside a library) for module; FALSE when the file is missing
// or malformed.
WINBASEAPI BOOL EngPlatAddResourceFile(HANDLE module, const char* path);
WINBASEAPI void EngPlatClearResources();

// Engine objects still alive (leak checks in tests).
WINBASEAPI ULONG EngPlatLiveSurfaces();
WINBASEAPI ULONG EngPlatLivePalettes();
WINBASEAPI ULONG EngPlatLivePaths();

// The engine's record of calls it only recorded (drawing on device surfaces,
// text), one line each, e.g. "EngFillPath curves=6000 figures=1".
WINBASEAPI const char* EngPlatCallLog();
WINBASEAPI void EngPlatClearCallLog();

namespace ddi {

// Pixels to FIX 28.4.
constexpr FIX Fix(LONG pixels) { return pixels * 16; }
constexpr POINTFIX Pt(LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; }

// A path built figure by figure, enumerated by PATHOBJ_bEnum in batches of
// at most the batch limit of points (a Bezier batch keeps whole triples).
// cCurves counts line segments plus Bezier segments; a figure's start point
// and its closing are not curves.
class PLATCLASS PathBuilder {
 public:
  PathBuilder();
  ~PathBuilder();
  PathBuilder(const PathBuilder&) = delete;
  PathBuilder& operator=(const PathBuilder&) = delete;

  // Starts a new figure at p (ends the open one).
  PathBuilder& MoveTo(POINTFIX p);
  // A line segment from the current point (starts a figure at p when none is open).
  PathBuilder& LineTo(POINTFIX p);
  // A cubic Bezier segment from the current point.
  PathBuilder& BezierTo(POINTFIX c1, POINTFIX c2, POINTFIX end);
  // Closes the open figure; the next segment starts a new one.
  PathBuilder& Close();
  // A figure of lines at once: MoveTo(start), LineTo of each point of to,
  // then Close when closed.
  PathBuilder& Polyline(POINTFIX start, std::span<const POINTFIX> to, bool closed);
  // Reset, then Polyline: a path of one figure of lines made in one call,
  // which is most of what a page draws. The object Get returned is up to
  // date afterwards (its curve count and flags set), so a caller that
  // kept it need not ask again.
  PathBuilder& ResetPolyline(POINTFIX start, std::span<const POINTFIX> to, bool closed);
  // Raw mode: the path hands out exactly these batches (any flags, any
  // counts), for drivers' tests of malformed input. cCurves is then the
  // number of points after each batch's start point (Bezier points / 3).
  PathBuilder& AddBatch(FLONG flags, std::span<const POINTFIX> pts);
  // Points per batch (at least 1; a Bezier batch holds at least one triple).
  void SetBatchLimit(ULONG points);
  // Forgets every figure and batch.
  void Clear();
  // Clear, and the batch limit and enumeration count of a new builder: a
  // caller that draws path after path reuses one builder (and its room).
  void Reset();
  // Moves every point by (dx, dy) in FIX units (band replay).
  void Offset(FIX dx, FIX dy);

  // The object a driver receives; valid as long as the builder.
  PATHOBJ* Get();
  // PATHOBJ_bEnum calls made so far.
  ULONG EnumCalls() const;
  // Number of figures.
  size_t Figures() const;

  struct Impl;  // engine-side state (src/platform/ddi)
 private:
  Impl* impl_;
};

// A clip region: trivial, or a list of rectangles. One rectangle is DC_RECT,
// more are DC_COMPLEX. iUniq comes from a process counter on every change,
// unless SetUniq fixes it.
class PLATCLASS Region {
 public:
  Region();
  ~Region();
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;

  // Back to the state of a new region (trivial, computed complexity, no
  // batch limit, nothing enumerated): a caller that clips call after call
  // reuses one region.
  void Reset();
  void SetTrivial();
  // Empty rectangles are dropped; no rectangle left makes the region trivial.
  void SetRects(std::span<const RECTL> rects);
  // Forces iDComplexity (tests of unusual values); 0xFF returns to computed.
  void SetComplexity(BYTE dc);
  void SetUniq(ULONG uniq);
  // Rectangles per CLIPOBJ_bEnum call at most (0: as many as the buffer holds).
  void SetBatchLimit(ULONG rects);
  // Keeps only the parts inside r (band replay); may leave the region empty.
  void Intersect(const RECTL& r);
  void Offset(LONG dx, LONG dy);

  CLIPOBJ* Get();
  const std::vector<RECTL>& Rects() const;
  bool IsTrivial() const;
  // True when an intersection left nothing: drawing under it draws nothing.
  bool IsEmpty() const;

  struct Impl;
 private:
  Impl* impl_;
};

// A colour translation table (source index -> destination colour).
class PLATCLASS Xlate {
 public:
  Xlate();
  ~Xlate();
  Xlate(const Xlate&) = delete;
  Xlate& operator=(const Xlate&) = delete;

  void SetTrivial();
  void SetTable(std::span<const ULONG> table, USHORT srcType = PAL_INDEXED,
                USHORT dstType = PAL_BGR);
  void SetFlags(FLONG extra);  // adds XO_HOST_ICM and the like
  XLATEOBJ* Get();

  struct Impl;
 private:
  Impl* impl_;
};

// A brush: solid colour, hatch 0-5 with foreground and background, or a
// pattern bitmap with its colour table. BRUSHOBJ_pvGetRbrush has the
// driver realize it once (DrvRealizeBrush of the target surface's device,
// or the realizer given here).
class PLATCLASS Brush {
 public:
  Brush();
  ~Brush();
  Brush(const Brush&) = delete;
  Brush& operator=(const Brush&) = delete;

  void SetSolid(ULONG color);
  // Hatch cell 8 x 8, 1 bit: a 1 bit takes fg (colour table entry 1).
  BOOL SetHatch(ULONG iHatch, ULONG fg, ULONG bg);
  // The caller keeps pattern and xlate alive while the brush is used.
  void SetPattern(SURFOBJ* pattern, XLATEOBJ* xlate);
  void SetColorType(FLONG fl);
  // The surface the brush draws on; its device's DrvRealizeBrush realizes it.
  void SetTarget(SURFOBJ* target);
  void SetRealizer(PFN_DrvRealizeBrush fn);
  // Forgets the realization (the next pvGetRbrush realizes again).
  void ForgetRealization();

  BRUSHOBJ* Get();
  ULONG RealizeCalls() const;

  struct Impl;
 private:
  Impl* impl_;
};

// A font behind a FONTOBJ. By default a synthetic one: 1,000 design units per em, ascent 800,
// descent 200; glyph handles are the UTF-16 codes; glyph i advances
// 400 + (i mod 7) x 100 units (600 for all with a fixed pitch). Glyph
// bitmaps are a one-pixel frame with the glyph handle's low bits across the
// middle row; outlines are the same frame as a closed rectangle.
class PLATCLASS Font {
 public:
  Font();
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Face name, em height in device pixels, pitch (fixed or variable).
  void Set(const std::u16string& face, LONG em_pixels, bool fixed_pitch);
  // A real font file instead, rasterised by FreeType at em pixels and
  // turned angle degrees counter-clockwise: metrics, embedding rights
  // (fsType) and names from the file, glyph handles the UTF-16 codes,
  // glyph bitmaps (FO_GLYPHBITS) and outlines (FO_PATHOBJ) from its
  // outlines. FALSE (the font unchanged) when the file cannot be read.
  BOOL SetFile(const std::string& path, LONG em_pixels, LONG angle = 0);
  // Replaces the family and face names the metrics carry (an empty string
  // keeps the name).
  void SetNames(const std::u16string& family, const std::u16string& face);
  // The font's rotation in degrees (SetFile) and whether it has a fixed pitch.
  LONG Angle() const;
  bool FixedPitch() const;
  // A device font: iFace (1-based) and FO_TYPE_DEVICE instead of TrueType.
  void SetDevice(ULONG iFace);
  // A printer's resident font as its driver describes it: the metrics record
  // the driver answered (DrvQueryFont, copied whole with its names), scaled
  // to em pixels per em and turned angle degrees counter-clockwise. Its
  // characters are then those given by SetDeviceGlyph; others keep their
  // UTF-16 code as handle and the metrics' average width.
  void SetDeviceFont(ULONG iFace, const IFIMETRICS& metrics, LONG em_pixels, LONG angle = 0);
  // Character c of a device font: its glyph handle and advance in 28.4
  // device units (as DrvQueryAdvanceWidths gives it).
  void SetDeviceGlyph(char16_t c, HGLYPH hg, LONG advance_fix);
  // The glyph handle of character c (its code, unless a device font maps it).
  HGLYPH GlyphOf(char16_t c) const;
  // Extra FONTOBJ flags (FO_SIM_BOLD, FO_SIM_ITALIC, FO_VERT_FACE ...).
  void SetFlags(FLONG fl);
  // The font's transform (FONTOBJ_pxoGetXform): scale em / 1000 by default.
  void SetXform(const XFORML& m);
  // The metrics FONTOBJ_pifi hands out (names are kept after the record).
  IFIMETRICS& Metrics();

  FONTOBJ* Get();
  // Advance of glyph hg in device pixels.
  LONG Advance(HGLYPH hg) const;
  LONG Em() const;

  struct Impl;
 private:
  Impl* impl_;
};

// A run of text behind a STROBJ: glyph positions laid out with the font's
// advances from an origin, horizontally (SO_HORIZONTAL) or downwards
// (SO_VERTICAL), reversed with SO_REVERSED.
class PLATCLASS TextRun {
 public:
  TextRun();
  ~TextRun();
  TextRun(const TextRun&) = delete;
  TextRun& operator=(const TextRun&) = delete;

  // A rotated font (Font::Angle) lays the glyphs out along its baseline
  // and the run is neither horizontal nor vertical.
  // accel adds to the layout flags (SO_GLYPHINDEX_TEXTOUT ...); with
  // give_pgp the STROBJ carries all positions in pgp, else pgp is null and
  // STROBJ_bEnum hands them out batch glyphs at a time.
  void Set(Font& font, const std::u16string& text, POINTL origin, FLONG accel, bool give_pgp, ULONG batch = 16);
  STROBJ* Get();

  struct Impl;
 private:
  Impl* impl_;
};

// A transform: 2 x 2 matrix and offset.
class PLATCLASS Xform {
 public:
  Xform();
  ~Xform();
  Xform(const Xform&) = delete;
  Xform& operator=(const Xform&) = delete;

  void Set(const XFORML& m);
  XFORMOBJ* Get();

  struct Impl;
 private:
  Impl* impl_;
};

// An engine bitmap, created and locked for the life of the object.
class PLATCLASS Bitmap {
 public:
  Bitmap(LONG cx, LONG cy, ULONG format, FLONG fl = BMF_TOPDOWN);
  ~Bitmap();
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  bool ok() const { return so_ != nullptr; }
  SURFOBJ* so() const { return so_; }
  HSURF handle() const { return hsurf_; }
  BYTE* Row(LONG y) const;  // top row is 0, whatever the orientation

 private:
  HSURF hsurf_ = nullptr;
  SURFOBJ* so_ = nullptr;
};

// Reads and writes one pixel of a bitmap as its raw value: an index for 1,
// 4 and 8 bits, the 5-5-5 word for 16 bits, 0x00RRGGBB for 24 and 32 bits.
// Pixels outside the bitmap read 0 and are not written.
PLATCLASS ULONG GetPixel(SURFOBJ* so, LONG x, LONG y);
PLATCLASS void SetPixel(SURFOBJ* so, LONG x, LONG y, ULONG value);

}  // namespace ddi
