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

// Points are copied out of GDI's batches in runs of this many (a multiple
// of 3, so a run of a Bezier batch holds whole segments).
constexpr ULONG kPointRun = 63;

enum class PathStatus { kOk, kEmpty, kMalformed, kOverrun };

// Appends n points of one batch (lines or Bezier triples) to the open sub-path.
bool AddPoints(DlPathWriter* w, const POINTFIX* pts, ULONG n, bool bezier, LONG dx, LONG dy) {
  if (bezier && n % 3 != 0) {
    w->malformed = TRUE;
    return false;
  }
  POINT run[kPointRun];
  while (n > 0) {
    const ULONG k = n < kPointRun ? n : kPointRun;
    for (ULONG i = 0; i < k; ++i) run[i] = POINT{pts[i].x, pts[i].y};
    if (bezier) DlPathAddBeziers(w, run, k, dx, dy);
    else DlPathAddLines(w, run, k, dx, dy);
    if (w->malformed) return false;
    pts += k;
    n -= k;
  }
  return true;
}

// One batch into the writer: opens a sub-path at its first point when the
// batch begins one, else continues the open one. False when malformed.
bool AddBatch(DlPathWriter* w, const PATHDATA& pd, LONG dx, LONG dy) {
  const POINTFIX* pts = pd.pptfx;
  ULONG n = pd.count;
  if (n > 0 && !pts) return false;
  if (pd.flags & PD_BEGINSUBPATH) {
    if (n == 0) return false;
    DlPathStartSubpath(w, POINT{pts[0].x, pts[0].y}, dx, dy);
    ++pts;
    --n;
  } else if (!w->open) {
    return false;  // points with no figure to belong to
  }
  if (n > 0 && !AddPoints(w, pts, n, (pd.flags & PD_BEZIERS) != 0, dx, dy)) return false;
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

RECT PathBounds(PATHOBJ* ppo) {
  RECTFX b{};
  PATHOBJ_vGetBounds(ppo, &b);
  return RECT{b.xLeft, b.yTop, b.xRight, b.yBottom};
}


// Brush state of a call; FALSE with ERROR_NOT_ENOUGH_MEMORY when the brush
// has no record or the record cannot be written.
BrushRecord* SetBrushOf(Pdev* pdev, SURFOBJ* pso, BRUSHOBJ* pbo, POINTL* org) {
  BrushRecord* brush = GsGetBrushRecord(pdev, pso, pbo, org);
  if (!brush || !GsSetBrush(pdev, brush)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return brush;
}

bool IsPattern(const BRUSHOBJ* pbo) { return pbo && pbo->iSolidColor == 0xFFFFFFFF; }

BOOL DrawStrokePath(Pdev* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                    BRUSHOBJ* pbo, POINTL* org, LINEATTRS* plineattrs, MIX mix) {
  // The printer strokes with a colour only.
  if (!ppo || !pbo || !plineattrs || IsPattern(pbo)) return FALSE;
  LineAttrs la;
  BOOL geometric = FALSE;
  if (!GsMakeLineAttrs(pdev, plineattrs, pbo->iSolidColor, pxo, &la, &geometric)) return FALSE;
  if (!GsSetLineAttrs(pdev, &la)) return FALSE;
  if (!SetBrushOf(pdev, pso, pbo, org)) return FALSE;
  DrawAttrs a{};
  GsMixToAttrs(pdev, mix, &a, 0);
  if (!GsSetBackMode(pdev, static_cast<BYTE>(a.backMode))) return FALSE;
  if (!GsSetRop3(pdev, GsRop2ToRop3(a.rop2))) return FALSE;
  if (ClipSelect(pdev, pco) < 0) return FALSE;
  a.foreground = la.penColor;
  a.background = 0xFFFFFF;
  a.third = 0;
  a.strokeAndFill = 0;
  GsSwapAttrColors(&a);
  a.paintKind = kPaintStroke;
  a.hostIcm = (pbo->flColorType & BR_HOST_ICM) ? 1 : 0;
  if (!GsSetColors(pdev, &a)) return FALSE;
  if (!DrawPathFits(pdev, ppo) && geometric)
    return EngStrokePath(pso, ppo, pco, pxo, pbo, org, plineattrs, mix);
  return DrawEmitPath(pdev, ppo, kDrawModeStroke) ? TRUE : FALSE;
}

BOOL DrawFillPath(Pdev* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                  POINTL* org, MIX mix, FLONG flOptions) {
  if (!ppo) return FALSE;
  BrushRecord* brush = SetBrushOf(pdev, pso, pbo, org);
  if (!brush) return FALSE;
  DrawAttrs a{};
  GsMixToAttrs(pdev, mix, &a, 0);
  a.foreground = brush->foreground;
  a.background = brush->background;
  a.third = 0;
  a.strokeAndFill = 0;
  GsSwapAttrColors(&a);
  a.paintKind = kPaintFill;
  a.hostIcm = brush->hostIcm;
  if (!GsSetColors(pdev, &a)) return FALSE;
  // A pattern bitmap paints its own background.
  const BYTE back = brush->kind == kBrushPattern ? kBackOpaque : static_cast<BYTE>(a.backMode);
  if (!GsSetBackMode(pdev, back)) return FALSE;
  if (!GsSetRop3(pdev, GsRop2ToRop3(a.rop2))) return FALSE;
  if (ClipSelect(pdev, pco) < 0) return FALSE;
  if (!DrawPathFits(pdev, ppo)) return EngFillPath(pso, ppo, pco, pbo, org, mix, flOptions);
  const BYTE mode = flOptions == FP_WINDINGMODE ? kDrawModeFillWinding : kDrawModeFillAlternate;
  return DrawEmitPath(pdev, ppo, mode) ? TRUE : FALSE;
}

}  // namespace

BOOL DrawPathFits(Pdev* pdev, PATHOBJ* ppo) {
  return !(pdev->largePathSwitch && ppo->cCurves >= kLargePathCurves);
}

BYTE* DrawEmitPath(Pdev* pdev, PATHOBJ* ppo, BYTE mode) {
  OutputStream* s = &pdev->stream;
  DWORD size = 0;
  BYTE* rec = DlReservePath(s, ppo->cCurves, &size);
  if (!rec) return nullptr;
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
  if (!GsMakeLineAttrs(pdev, plineattrs, pboStroke->iSolidColor, pxo, &la, &geometric))
    return FALSE;
  const BOOL fits = DrawPathFits(pdev, ppo);
  if (!fits && !geometric) return fillThenStroke();

  if (!GsSetLineAttrs(pdev, &la)) return FALSE;
  BrushRecord* brush = SetBrushOf(pdev, pso, pboFill, pptlBrushOrg);
  if (!brush) return FALSE;
  DrawAttrs a{};
  GsMixToAttrs(pdev, mixFill, &a, 1);
  const BYTE back = brush->kind == kBrushPattern ? kBackOpaque : static_cast<BYTE>(a.backMode);
  if (!GsSetBackMode(pdev, back)) return FALSE;
  if (!GsSetRop3(pdev, GsRop2ToRop3(a.rop2))) return FALSE;
  if (ClipSelect(pdev, pco) < 0) return FALSE;
  a.foreground = brush->foreground;
  a.background = brush->background;
  a.third = la.penColor;
  a.strokeAndFill = 1;
  a.paintKind = kPaintStrokeAndFill;
  a.hostIcm = brush->hostIcm;
  GsSwapAttrColors(&a);
  if (!GsSetColors(pdev, &a)) return FALSE;
  if (!fits)
    return EngStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg,
                                mixFill, flOptions);
  const BYTE mode =
      flOptions == FP_WINDINGMODE ? kDrawModeStrokeFillWinding : kDrawModeStrokeFillAlternate;
  return DrawEmitPath(pdev, ppo, mode) ? TRUE : FALSE;
}
