// Stroke, fill and stroke-and-fill of vector mode: each call sets the state
// the printer needs (line attributes, brush, colours, background mode, ROP3,
// clip) and then writes the path as a record 17/18 straight into the output
// stream, or hands a very large path to the engine.
#include "render/draw/draw_path.h"

#include <cstring>

#include "render/device/ddi_functions.h"
#include "render/stream/display_list.h"
#include "render/draw/draw_state.h"
#include "render/device/pdev.h"
#include "win/kernel.h"

namespace {

enum class PathStatus { kOk, kEmpty, kMalformed, kOverrun };

// One batch into the writer: opens a sub-path at its first point when the
// batch begins one, else continues the open one; the engine's points go
// straight into the record. False when malformed (a Bezier batch not of
// whole segments, points with no figure to belong to).
inline bool AddBatch(DlPathWriter* w, const PATHDATA& pd, LONG dx, LONG dy) {
  const POINTFIX* pts = pd.pptfx;
  ULONG n = pd.count;
  if (n > 0 && !pts) return false;
  if (pd.flags & PD_BEGINSUBPATH) {
    if (n == 0) return false;
    DlPathStartSubpath(w, pts[0], dx, dy);
    ++pts;
    --n;
  } else if (!w->open) {
    return false;  // points with no figure to belong to
  }
  if (n > 0) {
    if (pd.flags & PD_BEZIERS) DlPathAddBeziers(w, pts, n, dx, dy);
    else DlPathAddLines(w, pts, n, dx, dy);
    if (w->malformed) return false;
  }
  if (pd.flags & PD_CLOSEFIGURE) DlPathClose(w);
  if (pd.flags & PD_ENDSUBPATH) DlPathEndSubpath(w);
  return !w->malformed;
}

// True for the batch that ends an empty enumeration.
bool EndsEmpty(BOOL more, const PATHDATA& pd) {
  return !more && pd.count == 0 && !(pd.flags & PD_ENDSUBPATH);
}

// Writes every sub-path of the path into w (counting only, when w has no
// space). Overrun is reported after the whole path, so w->needed is complete.
PathStatus WriteSubpaths(PATHOBJ* ppo, DlPathWriter* w, LONG dx, LONG dy) {
  PATHOBJ_vEnumStart(ppo);
  BOOL more;
  do {
    PATHDATA pd{};
    more = PATHOBJ_bEnum(ppo, &pd);
    if (EndsEmpty(more, pd)) return PathStatus::kEmpty;
    if (!AddBatch(w, pd, dx, dy)) return PathStatus::kMalformed;
  } while (more);
  DlPathEndSubpath(w);
  if (w->subpaths == 0) return PathStatus::kEmpty;
  return w->overrun ? PathStatus::kOverrun : PathStatus::kOk;
}

// What the one-pass writer found of a path it wrote whole.
struct OnePass {
  BYTE* end;        // one past the last sub-path byte
  DWORD lines;      // line points
  DWORD beziers;    // Bezier segments
  DWORD subpaths;   // figures
  bool closed;      // some figure was closed
};

// Every path of a page goes through here first, from its first batch pd
// (more: further batches follow): its batches straight into the reservation
// [p, end), the writer's state in registers and one space check per batch.
// It handles the paths that are written as they come; anything else (an
// empty batch or path, a malformed one, one that does not fit) answers
// false, and the caller writes the path again with the checked writer
// (WriteSubpaths), which gives it its proper outcome. What it writes is
// byte for byte what WriteSubpaths writes.
inline bool WriteOnePass(PATHOBJ* ppo, PATHDATA pd, BOOL more, BYTE* p, BYTE* const end,
                         OnePass* out) {
  BYTE* head = nullptr;  // the open figure's head, or null
  DWORD segments = 0, lines = 0, beziers = 0, subpaths = 0;
  bool closed = false;
  for (;;) {
    const POINTFIX* pts = pd.pptfx;
    DWORD n = pd.count;
    if (n == 0 || !pts) return false;
    const FLONG flags = pd.flags;
    if (flags & PD_BEGINSUBPATH) {
      if (head) DlPathPutSegmentCount(head, segments);
      if (static_cast<size_t>(end - p) < kDlSubpathHeadSize) return false;
      head = p;
      p = DlPathPutSubpathHead(p, pts[0]);
      segments = 0;
      ++subpaths;
      ++pts;
      --n;
    } else if (!head) {
      return false;
    }
    if (flags & PD_BEZIERS) {
      const DWORD k = n / 3;
      if (k * 3 != n || static_cast<size_t>(end - p) < size_t{kDlBezierSegmentSize} * k)
        return false;
      p = DlPathPutBeziers(p, pts, k);
      beziers += k;
      segments += k;
    } else {
      if (static_cast<size_t>(end - p) < size_t{kDlLineSegmentSize} * n) return false;
      p = DlPathPutLines(p, pts, n);
      lines += n;
      segments += n;
    }
    if (flags & PD_CLOSEFIGURE) closed = true;
    if (flags & PD_ENDSUBPATH) {
      DlPathPutSegmentCount(head, segments);
      head = nullptr;
    }
    if (!more) break;
    pd = PATHDATA{};
    more = PATHOBJ_bEnum(ppo, &pd);
  }
  if (head) DlPathPutSegmentCount(head, segments);
  *out = OnePass{p, lines, beziers, subpaths, closed};
  return true;
}

RECT PathBounds(PATHOBJ* ppo) {
  RECTFX b{};
  PATHOBJ_vGetBounds(ppo, &b);
  return RECT{b.xLeft, b.yTop, b.xRight, b.yBottom};
}

// The rest of DrawEmitPath, for a path that is not one batch of one whole
// figure of lines: rec is its reservation of size bytes, pd and more the
// path's first batch (the enumeration started).
BYTE* EmitPathRest(Pdev* pdev, PATHOBJ* ppo, BYTE mode, BYTE* rec, DWORD size,
                   const PATHDATA& pd, BOOL more) {
  OutputStream* s = &pdev->stream;
  OnePass one;
  if (WriteOnePass(ppo, pd, more, DlPathFirstSubpath(rec), rec + size, &one) &&
      !(mode == kDrawModeStroke && one.closed && one.subpaths > 1)) {
    const DWORD length = static_cast<DWORD>(one.end - rec);
    DlPathPutHeader(rec, one.beziers != 0, mode, one.subpaths > 1, one.closed, length,
                    PathBounds(ppo), DlPathEstimateOf(one.lines, one.beziers, one.subpaths));
    StreamGiveBack(s, size - length);
    return rec;
  }
  DlPathWriter w;
  DlPathBegin(&w, DlPathFirstSubpath(rec), rec + size);
  PathStatus status = WriteSubpaths(ppo, &w, 0, 0);
  if (status == PathStatus::kOverrun) {
    // More figures than the per-curve budget allows (single-point figures
    // cost bytes but no curve): write again into exactly what it needs.
    StreamTrim(s, rec);
    const uint64_t need = uint64_t{kDlPathHeaderSize} + w.needed;
    if (need > UINT32_MAX) return nullptr;
    rec = StreamReserve(s, static_cast<DWORD>(need));
    if (!rec) return nullptr;
    DlPathBegin(&w, DlPathFirstSubpath(rec), rec + need);
    status = WriteSubpaths(ppo, &w, 0, 0);
  }
  if (status != PathStatus::kOk) {
    StreamTrim(s, rec);
    return nullptr;
  }
  if (mode == kDrawModeStroke && w.closed && w.subpaths > 1) {
    StreamTrim(s, rec);
    return DrawEmitPathPerFigure(pdev, ppo, mode);
  }
  const DWORD length = DlPathFinish(&w, rec, mode, PathBounds(ppo), FALSE);
  if (length == 0) {
    StreamTrim(s, rec);
    return nullptr;
  }
  StreamTrim(s, rec + length);
  return rec;
}

// DrawEmitPath, inline in the stroke and fill entry points: nearly every
// path is one batch holding one whole figure of lines, written here; any
// other goes on in EmitPathRest.
[[gnu::always_inline]] inline BYTE* EmitPath(Pdev* pdev, PATHOBJ* ppo, BYTE mode) {
  OutputStream* s = &pdev->stream;
  DWORD size = 0;
  BYTE* rec = DlReservePath(s, ppo->cCurves, &size);
  if (!rec) return nullptr;
  PATHOBJ_vEnumStart(ppo);
  PATHDATA pd{};
  const BOOL more = PATHOBJ_bEnum(ppo, &pd);
  const DWORD n = pd.count;
  if (!more && n > 0 && pd.pptfx &&
      (pd.flags & (PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_BEZIERS)) ==
          (PD_BEGINSUBPATH | PD_ENDSUBPATH) &&
      uint64_t{kDlLineSegmentSize} * n <= size - kDlPathHeaderSize) {
    // The head and n - 1 line segments, 12 bytes each; estimate 3 x n.
    BYTE* const first = DlPathFirstSubpath(rec);
    DlPathPutLines(DlPathPutSubpathHead(first, pd.pptfx[0]), pd.pptfx + 1, n - 1);
    DlPathPutSegmentCount(first, n - 1);
    const DWORD length = kDlPathHeaderSize + kDlLineSegmentSize * n;
    DlPathPutHeader(rec, false, mode, false, (pd.flags & PD_CLOSEFIGURE) != 0, length,
                    PathBounds(ppo), 3 * n);
    StreamGiveBack(s, size - length);
    return rec;
  }
  return EmitPathRest(pdev, ppo, mode, rec, size, pd, more);
}

// Whether the path goes to the printer: not a large path with the
// large-path switch on.
inline bool Fits(const Pdev* pdev, const PATHOBJ* ppo) {
  return !(pdev->largePathSwitch && ppo->cCurves >= kLargePathCurves);
}

// Brush state of a call; FALSE with ERROR_NOT_ENOUGH_MEMORY when the brush
// has no record or the record cannot be written.
inline BrushRecord* SetBrushOf(Pdev* pdev, SURFOBJ* pso, BRUSHOBJ* pbo, POINTL* org) {
  BrushRecord* brush =
      (pbo && pbo->iSolidColor != 0xFFFFFFFF)
          ? GsSolidBrush(&pdev->solidBrush, pbo->iSolidColor, pbo->flColorType)
          : GsGetBrushRecord(pdev, pso, pbo, org);
  if (!brush || !GsSetBrushOn(&pdev->gs, &pdev->stream, brush)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return brush;
}

// The brush state of a solid colour (pbo->iSolidColor is not 0xFFFFFFFF),
// as SetBrushOf sets it: when the printer holds a solid brush already, no
// record goes out and only the cached origin changes, so the device's
// solid record need not be filled.
inline bool SetSolidBrush(Pdev* pdev, SURFOBJ* pso, BRUSHOBJ* pbo, POINTL* org) {
  GsBrushCache& c = pdev->gs.brush;
  if (!c.valid || c.kind != kBrushSolid) return SetBrushOf(pdev, pso, pbo, org) != nullptr;
  c.originX = 0;
  c.originY = 0;
  return true;
}

// Line attributes of a call into *la; FALSE when the printer cannot draw them.
inline BOOL MakeLineAttrs(Pdev* pdev, const LINEATTRS* plineattrs, ULONG penColor,
                          XFORMOBJ* pxo, LineAttrs* la, BOOL* geometric) {
  if (GsIsPlainCosmetic(plineattrs)) {
    *geometric = FALSE;
    GsPlainCosmeticAttrs(penColor, la);
    return TRUE;
  }
  return GsMakeLineAttrs(pdev, plineattrs, penColor, pxo, la, geometric);
}

// The line records, background mode, ROP3 and clip of a call, each sent
// only when the printer's copy differs (the checks inline: every path makes
// them).
inline BOOL SetLineAttrs(Pdev* pdev, const LineAttrs* la) {
  return GsLineHolds(pdev->gs.line, la) || GsSetLineAttrs(pdev, la);
}
inline BOOL SetBackMode(Pdev* pdev, BYTE mode) {
  return GsSetBackModeOn(&pdev->gs, &pdev->stream, mode);
}
inline BOOL SetRop3(Pdev* pdev, BYTE rop3) {
  return GsSetRop3On(&pdev->gs, &pdev->stream, rop3);
}
inline bool SelectClip(Pdev* pdev, CLIPOBJ* pco) {
  return ClipNothingToSend(pdev->clipCache, pco) || ClipSelect(pdev, pco) >= 0;
}
inline BOOL SetColors(Pdev* pdev, const DrawAttrs* a) {
  return GsSetColorsOn(&pdev->gs.colors, &pdev->stream, a);
}

bool IsPattern(const BRUSHOBJ* pbo) { return pbo && pbo->iSolidColor == 0xFFFFFFFF; }

// Inline into each entry point: every path of a page comes this way.
[[gnu::always_inline]] inline BOOL DrawStrokePath(Pdev* pdev, SURFOBJ* pso, PATHOBJ* ppo,
                                                  CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                                  POINTL* org, LINEATTRS* plineattrs, MIX mix) {
  // The printer strokes with a colour only.
  if (!ppo || !pbo || !plineattrs || IsPattern(pbo)) return FALSE;
  BOOL geometric = FALSE;
  if (!GsIsPlainCosmetic(plineattrs)) {
    LineAttrs la;
    if (!GsMakeLineAttrs(pdev, plineattrs, pbo->iSolidColor, pxo, &la, &geometric)) return FALSE;
    if (!SetLineAttrs(pdev, &la)) return FALSE;
  } else if (!GsLineHoldsPlain(pdev->gs.line)) {
    LineAttrs la;
    GsPlainCosmeticAttrs(pbo->iSolidColor, &la);
    if (!GsSetLineAttrs(pdev, &la)) return FALSE;
  }
  DrawAttrs a{};
  GsMixToAttrs(pdev, mix, &a, 0);
  if (!GsSolidMixHeld(pdev->gs, mix)) {
    if (!SetSolidBrush(pdev, pso, pbo, org)) return FALSE;
    if (!SetBackMode(pdev, static_cast<BYTE>(a.backMode))) return FALSE;
    if (!SetRop3(pdev, GsRop2ToRop3(a.rop2))) return FALSE;
    GsHoldSolidMix(&pdev->gs, mix);
  }
  if (!SelectClip(pdev, pco)) return FALSE;
  a.foreground = pbo->iSolidColor;  // the pen colour
  a.background = 0xFFFFFF;
  a.third = 0;
  a.strokeAndFill = 0;
  GsSwapAttrColors(&a);
  a.paintKind = kPaintStroke;
  a.hostIcm = (pbo->flColorType & BR_HOST_ICM) ? 1 : 0;
  if (!SetColors(pdev, &a)) return FALSE;
  if (!Fits(pdev, ppo) && geometric)
    return EngStrokePath(pso, ppo, pco, pxo, pbo, org, plineattrs, mix);
  return EmitPath(pdev, ppo, kDrawModeStroke) ? TRUE : FALSE;
}

[[gnu::always_inline]] inline BOOL DrawFillPath(Pdev* pdev, SURFOBJ* pso, PATHOBJ* ppo,
                                                CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* org, MIX mix,
                                                FLONG flOptions) {
  if (!ppo) return FALSE;
  DrawAttrs a{};
  GsMixToAttrs(pdev, mix, &a, 0);
  WORD brushKind = kBrushSolid;
  const bool solid = pbo && pbo->iSolidColor != 0xFFFFFFFF;
  // A solid colour with the brush, background mode and ROP3 of this MIX
  // already on the printer: only the colours can differ.
  const bool held = solid && GsSolidMixHeld(pdev->gs, mix);
  if (solid) {
    // The brush record's colours are the brush's own.
    if (!held && !SetSolidBrush(pdev, pso, pbo, org)) return FALSE;
    a.foreground = pbo->iSolidColor;
    a.background = 0xFFFFFF;
    a.hostIcm = (pbo->flColorType & BR_HOST_ICM) ? 1 : 0;
  } else {
    BrushRecord* brush = SetBrushOf(pdev, pso, pbo, org);
    if (!brush) return FALSE;
    brushKind = brush->kind;
    a.foreground = brush->foreground;
    a.background = brush->background;
    a.hostIcm = brush->hostIcm;
  }
  a.third = 0;
  a.strokeAndFill = 0;
  GsSwapAttrColors(&a);
  a.paintKind = kPaintFill;
  if (!SetColors(pdev, &a)) return FALSE;
  // A pattern bitmap paints its own background.
  if (!held) {
    const BYTE back = brushKind == kBrushPattern ? kBackOpaque : static_cast<BYTE>(a.backMode);
    if (!SetBackMode(pdev, back)) return FALSE;
    if (!SetRop3(pdev, GsRop2ToRop3(a.rop2))) return FALSE;
    if (solid) GsHoldSolidMix(&pdev->gs, mix);
  }
  if (!SelectClip(pdev, pco)) return FALSE;
  if (!Fits(pdev, ppo)) return EngFillPath(pso, ppo, pco, pbo, org, mix, flOptions);
  const BYTE mode = flOptions == FP_WINDINGMODE ? kDrawModeFillWinding : kDrawModeFillAlternate;
  return EmitPath(pdev, ppo, mode) ? TRUE : FALSE;
}

}  // namespace

BOOL DrawPathFits(Pdev* pdev, PATHOBJ* ppo) { return Fits(pdev, ppo); }

BYTE* DrawEmitPath(Pdev* pdev, PATHOBJ* ppo, BYTE mode) { return EmitPath(pdev, ppo, mode); }

BYTE* DrawEmitPathPerFigure(Pdev* pdev, PATHOBJ* ppo, BYTE mode) {
  OutputStream* s = &pdev->stream;
  const RECT bounds = PathBounds(ppo);
  BYTE* last = nullptr;
  BYTE* rec = nullptr;
  DlPathWriter w;
  BOOL bezierMark = FALSE;

  // Ends the open figure's record; false when it cannot be finished.
  auto finish = [&]() -> bool {
    if (w.beziers) bezierMark = TRUE;
    const DWORD length = DlPathFinish(&w, rec, mode, bounds, bezierMark);
    if (length == 0) {
      StreamTrim(s, rec);
      rec = nullptr;
      return false;
    }
    StreamTrim(s, rec + length);
    last = rec;
    rec = nullptr;
    return true;
  };

  PATHOBJ_vEnumStart(ppo);
  BOOL more;
  do {
    PATHDATA pd{};
    more = PATHOBJ_bEnum(ppo, &pd);
    if (EndsEmpty(more, pd)) break;
    if (pd.flags & PD_BEGINSUBPATH) {
      if (rec && !finish()) return nullptr;
      // One figure never needs more than the whole path's worst case.
      DWORD size = 0;
      rec = DlReservePath(s, ppo->cCurves, &size);
      if (!rec) return nullptr;
      DlPathBegin(&w, DlPathFirstSubpath(rec), rec + size);
    } else if (!rec) {
      return nullptr;
    }
    if (!AddBatch(&w, pd, 0, 0) || w.overrun) {
      StreamTrim(s, rec);
      return nullptr;
    }
    if ((pd.flags & PD_ENDSUBPATH) && !finish()) return nullptr;
  } while (more);
  if (rec && !finish()) return nullptr;
  return last;
}

DWORD DrawCopyPathPoints(Pdev* pdev, PATHOBJ* ppo, BOOL* closed, BYTE* buffer, DWORD size,
                         LONG dx, LONG dy) {
  if (!buffer || size < 4) return 0;
  DlPathWriter w;
  DlPathBegin(&w, buffer + 4, buffer + size);
  if (WriteSubpaths(ppo, &w, dx, dy) != PathStatus::kOk) return 0;
  const DWORD estimate = DlPathEstimate(&w);
  memcpy(buffer, &estimate, sizeof(estimate));
  if (closed) *closed = w.closed;
  return static_cast<DWORD>(4 + w.needed);
}

// ---- DDI ----------------------------------------------------------------------

BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                   POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  BOOL result;
  Pdev* pdev = PdevBeginDrawing(pso, &result);
  if (!pdev) return result;
  return DrawStrokePath(pdev, pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}

BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                 MIX mix, FLONG flOptions) {
  BOOL result;
  Pdev* pdev = PdevBeginDrawing(pso, &result);
  if (!pdev) return result;
  return DrawFillPath(pdev, pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                          BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                          POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions) {
  BOOL result;
  Pdev* pdev = PdevBeginDrawing(pso, &result);
  if (!pdev) return result;
  if (!ppo || !pboStroke || !pboFill || !plineattrs) return FALSE;

  // A pattern on either side: the printer has one brush, so fill, then stroke.
  auto fillThenStroke = [&]() -> BOOL {
    if (!DrawFillPath(pdev, pso, ppo, pco, pboFill, pptlBrushOrg, mixFill, flOptions))
      return FALSE;
    return DrawStrokePath(pdev, pso, ppo, pco, pxo, pboStroke, pptlBrushOrg, plineattrs, mixFill);
  };
  if (IsPattern(pboFill) || IsPattern(pboStroke)) return fillThenStroke();

  LineAttrs la;
  BOOL geometric = FALSE;
  if (!MakeLineAttrs(pdev, plineattrs, pboStroke->iSolidColor, pxo, &la, &geometric))
    return FALSE;
  const bool fits = Fits(pdev, ppo);
  if (!fits && !geometric) return fillThenStroke();

  if (!SetLineAttrs(pdev, &la)) return FALSE;
  BrushRecord* brush = SetBrushOf(pdev, pso, pboFill, pptlBrushOrg);
  if (!brush) return FALSE;
  DrawAttrs a{};
  GsMixToAttrs(pdev, mixFill, &a, 1);
  const BYTE back = brush->kind == kBrushPattern ? kBackOpaque : static_cast<BYTE>(a.backMode);
  if (!SetBackMode(pdev, back)) return FALSE;
  if (!SetRop3(pdev, GsRop2ToRop3(a.rop2))) return FALSE;
  if (!SelectClip(pdev, pco)) return FALSE;
  a.foreground = brush->foreground;
  a.background = brush->background;
  a.third = la.penColor;
  a.strokeAndFill = 1;
  a.paintKind = kPaintStrokeAndFill;
  a.hostIcm = brush->hostIcm;
  GsSwapAttrColors(&a);
  if (!SetColors(pdev, &a)) return FALSE;
  if (!fits)
    return EngStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg,
                                mixFill, flOptions);
  const BYTE mode =
      flOptions == FP_WINDINGMODE ? kDrawModeStrokeFillWinding : kDrawModeStrokeFillAlternate;
  return DrawEmitPath(pdev, ppo, mode) ? TRUE : FALSE;
}
