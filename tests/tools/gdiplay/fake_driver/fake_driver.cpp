// A graphics driver for the player's tests: records every call it gets,
// with the paths, clips and brushes enumerated through the engine, in a log
// the test reads back. It offers a vector device surface or a banding
// bitmap, and can fail one named call on demand.
#include <cstdio>
#include <cstring>
#include <string>

#include "win/ddi.h"

// The engine finds the handlers through g_fns, which DrvEnableDriver hands over. Each handler
// writes its log line before it asks Fails, so a call told to fail still shows in the log. g_cfg
// and g_log are shared by all devices, and FakeDriverSetup has to run before a job because it
// replaces one and empties the other. Drawing calls on a band go on to the matching Eng function,
// which gives NextBand pixels to count; on the device surface they are only recorded.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
struct Config {
  bool banding = false;
  LONG width = 100, height = 100, band = 40;
  // Compared whole and without the Drv prefix, as in "FillPath". Only handlers that ask Fails
  // react to it, so naming CopyBits, StretchBlt or TextOut changes nothing.
  std::string fail;  // the call that returns failure
};
Config g_cfg;
std::string g_log;

// One device's state, allocated in EnablePDEV and freed in DisablePDEV; in between it travels
// through the engine as the DHPDEV handle.
struct Pdev {
  // Null until CompletePDEV; EnableSurface needs it to associate the surface.
  HDEV hdev = nullptr;
  HSURF surf = nullptr;
  HPALETTE pal = nullptr;
  // Top left of the current band in page pixels; only y ever moves.
  POINTL band{0, 0};
};
Pdev* P(DHPDEV d) { return static_cast<Pdev*>(static_cast<void*>(d)); }

void Log(const std::string& s) {
  g_log += s;
  g_log += '\n';
}
bool Fails(const char* call) { return g_cfg.fail == call; }

// FIX is 28.4 fixed point, 16 units to a pixel: 160 prints as "10" and 168 as "10.5".
std::string Num(FIX v) {  // pixels, with a fraction only when there is one
  char buf[32];
  if (v % 16 == 0) snprintf(buf, sizeof buf, "%d", v / 16);
  else snprintf(buf, sizeof buf, "%.4g", v / 16.0);
  return buf;
}

// Each batch is written as its flag letters followed by its points, with a space between batches.
// A closed five-point path enumerated three points at a time gives "[B(0,0)(1,0)(2,0)
// ZE(3,0)(4,4)]".
std::string Path(PATHOBJ* ppo) {
  std::string s = "curves=" + std::to_string(ppo->cCurves) + " [";
  PATHOBJ_vEnumStart(ppo);
  PATHDATA pd;
  BOOL more;
  do {
    // The result says whether more batches follow, not whether this one is valid, so the last
    // batch is still written after FALSE comes back.
    more = PATHOBJ_bEnum(ppo, &pd);
    if (pd.flags & PD_BEGINSUBPATH) s += 'B';
    if (pd.flags & PD_BEZIERS) s += 'C';
    if (pd.flags & PD_CLOSEFIGURE) s += 'Z';
    if (pd.flags & PD_ENDSUBPATH) s += 'E';
    for (ULONG i = 0; i < pd.count; ++i) s += "(" + Num(pd.pptfx[i].x) + "," + Num(pd.pptfx[i].y) + ")";
    s += more ? " " : "";
  } while (more);
  return s + "]";
}

std::string Clip(CLIPOBJ* pco) {
  if (!pco || pco->iDComplexity == DC_TRIVIAL) return "clip=trivial";
  std::string s = "clip=" + std::string(pco->iDComplexity == DC_RECT ? "rect" : "complex");
  // Logged as "set" or "0" rather than as a number, so expected lines do not depend on which value
  // the engine assigned.
  s += " uniq=" + std::string(pco->iUniq ? "set" : "0") + " rects=";
  CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
  // The count followed by its rectangles, the layout CLIPOBJ_bEnum fills. There is room for two,
  // so a clip of three or more needs several calls and exercises the loop.
  struct {
    ULONG c;
    RECTL r[2];
  } buf;
  BOOL more;
  do {
    more = CLIPOBJ_bEnum(pco, sizeof buf, &buf.c);
    for (ULONG i = 0; i < buf.c; ++i) {
      const RECTL& r = buf.r[i];
      s += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
    }
  } while (more);
  return s;
}

std::string Brush(BRUSHOBJ* pbo) {
  if (!pbo) return "brush=none";
  char buf[64];
  // A solid brush carries its colour here; 0xFFFFFFFF marks a brush that has to be realized as a
  // pattern.
  if (pbo->iSolidColor != 0xFFFFFFFF) {
    snprintf(buf, sizeof buf, "brush=%06X", pbo->iSolidColor);
    return buf;
  }
  // The first request for a brush makes the engine call RealizeBrush below. Callers build their
  // line before logging it, so the "RealizeBrush" line comes ahead of the drawing call that caused
  // it.
  auto* rb = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(pbo));
  if (!rb) return "brush=unrealized";
  snprintf(buf, sizeof buf, "brush=pattern#%u:%06X/%06X:%02X", rb[0], rb[1], rb[2], rb[3]);
  return buf;
}

std::string Source(SURFOBJ* src, XLATEOBJ* xlo) {
  if (!src) return "";
  // Indexed by the BMF_ format number: BMF_1BPP is 1 and gives 1 bit, BMF_24BPP is 5 and gives 24.
  // Formats from 7 up have no fixed pixel size and are logged as 0.
  static const int bits[] = {0, 1, 4, 8, 16, 24, 32};
  char buf[96];
  // A negative lDelta means the rows are stored bottom-up, logged as in "src=1:3x2up".
  snprintf(buf, sizeof buf, " src=%d:%dx%d%s", src->iBitmapFormat < 7 ? bits[src->iBitmapFormat] : 0,
           src->sizlBitmap.cx, src->sizlBitmap.cy, src->lDelta < 0 ? "up" : "");
  std::string s = buf;
  if (xlo && (xlo->flXlate & XO_TABLE)) {
    s += " xlate=";
    for (ULONG i = 0; i < xlo->cEntries; ++i) {
      snprintf(buf, sizeof buf, "%s%06X", i ? "," : "", xlo->pulXlate[i]);
      s += buf;
    }
  }
  return s;
}

// The source's pixels as the driver reads them, a line of their own after
// the call: "pixels " and each row (top first, its (cx * bpp + 7) / 8 bytes)
// in hex, rows separated by '/'. Only small sources, to keep the log short.
void LogPixels(SURFOBJ* src) {
  static const int bits[] = {0, 1, 4, 8, 16, 24, 32};
  if (!src || src->iBitmapFormat >= 7) return;
  // Bytes that hold pixels, without the row's padding: 9 pixels at 1 bit give (9 + 7) / 8 = 2.
  const size_t row = (static_cast<size_t>(src->sizlBitmap.cx) * bits[src->iBitmapFormat] + 7) / 8;
  if (row * static_cast<size_t>(src->sizlBitmap.cy) > 256) return;
  std::string s = "pixels ";
  char buf[4];
  for (LONG y = 0; y < src->sizlBitmap.cy; ++y) {
    // pvScan0 is the top row whichever way the bitmap is stored, so stepping by a signed lDelta
    // reads top first in both cases.
    const BYTE* p = static_cast<const BYTE*>(src->pvScan0) + y * src->lDelta;
    if (y) s += '/';
    for (size_t i = 0; i < row; ++i) {
      snprintf(buf, sizeof buf, "%02X", p[i]);
      s += buf;
    }
  }
  Log(s);
}

// The fake keeps the band white and counts the pixels drawn on it.
ULONG Ink(SURFOBJ* so) {
  // Three bytes to a pixel, so this holds only for the 24-bit bitmap that EnableSurface makes for
  // banding.
  ULONG n = 0;
  for (LONG y = 0; y < so->sizlBitmap.cy; ++y) {
    const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + y * so->lDelta;
    for (LONG x = 0; x < so->sizlBitmap.cx; ++x)
      if (row[3 * x] != 0xFF || row[3 * x + 1] != 0xFF || row[3 * x + 2] != 0xFF) ++n;
  }
  return n;
}

DHPDEV EnablePDEV(DEVMODEW*, LPWSTR, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                  ULONG cjDevInfo, DEVINFO* pdi, HDEV, LPWSTR, HANDLE) {
  Log("EnablePDEV cjCaps=" + std::to_string(cjCaps) + " cjDevInfo=" + std::to_string(cjDevInfo));
  // Leaves before anything is allocated, so a failed enable has nothing to release.
  if (Fails("EnablePDEV")) return nullptr;
  GDIINFO gi{};
  gi.ulVersion = GDI_DRIVER_VERSION;
  gi.ulTechnology = DT_RASPRINTER;
  gi.ulHorzRes = static_cast<ULONG>(g_cfg.width);
  gi.ulVertRes = static_cast<ULONG>(g_cfg.height);
  gi.cBitsPixel = 24;
  gi.cPlanes = 1;
  // Copies no more than the caller has room for, and no more than this structure holds.
  memcpy(pdevcaps, &gi, cjCaps < sizeof gi ? cjCaps : sizeof gi);
  DEVINFO di{};
  di.flGraphicsCaps = GCAPS_BEZIERS | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL;
  auto* pdev = new Pdev;
  // Owned by the device and released in DisablePDEV; the tests check that no palette is left alive
  // after a job.
  pdev->pal = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  di.hpalDefault = pdev->pal;
  di.iDitherFormat = BMF_24BPP;
  memcpy(pdi, &di, cjDevInfo < sizeof di ? cjDevInfo : sizeof di);
  for (ULONG i = 0; i < cPat; ++i) phsurfPatterns[i] = nullptr;
  return reinterpret_cast<DHPDEV>(pdev);
}

void CompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  P(dhpdev)->hdev = hdev;
  Log("CompletePDEV");
}

void DisablePDEV(DHPDEV dhpdev) {
  // The handle lives in the Pdev, so the palette has to go before the structure does.
  EngDeletePalette(P(dhpdev)->pal);
  delete P(dhpdev);
  Log("DisablePDEV");
}

// Nothing is carried from the old device to the new one; only the logged call and its result
// matter.
BOOL ResetPDEV(DHPDEV, DHPDEV) {
  Log("ResetPDEV");
  return !Fails("ResetPDEV");
}

HSURF EnableSurface(DHPDEV dhpdev) {
  Log(std::string("EnableSurface ") + (g_cfg.banding ? "banding" : "device"));
  HSURF h;
  FLONG hooks;
  if (g_cfg.banding) {
    // A band is never taller than the page: 40 rows for a height of 100, but 30 for a height of
    // 30.
    LONG rows = g_cfg.band < g_cfg.height ? g_cfg.band : g_cfg.height;
    h = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{g_cfg.width, rows}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
    if (h) EngMarkBandingSurface(h);
    // Path calls are left out, so the engine draws paths into the band itself and they show up
    // only in the ink count.
    hooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT;
  } else {
    h = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(dhpdev), SIZEL{g_cfg.width, g_cfg.height}, BMF_24BPP);
    hooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
            HOOK_STROKEANDFILLPATH | HOOK_COPYBITS | HOOK_STRETCHBLTROP;
  }
  // Needs the HDEV stored by CompletePDEV. If the association fails, the new surface is deleted
  // here, since surf has not been set and DisableSurface could not find it.
  if (!h || !EngAssociateSurface(h, P(dhpdev)->hdev, hooks)) {
    if (h) EngDeleteSurface(h);
    return nullptr;
  }
  P(dhpdev)->surf = h;
  return h;
}

void DisableSurface(DHPDEV dhpdev) {
  EngDeleteSurface(P(dhpdev)->surf);
  P(dhpdev)->surf = nullptr;
  Log("DisableSurface");
}

ULONG Escape(SURFOBJ*, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG, PVOID) {
  std::string s = "Escape " + std::to_string(iEsc) + " cjIn=" + std::to_string(cjIn);
  if (iEsc == 122 && pvIn && cjIn >= 8) {
    const BYTE* b = static_cast<const BYTE*>(pvIn);
    // Two little-endian 16-bit words: bytes DB 02 read as 0xDB + 0x200 = 731.
    s += " first=" + std::to_string(b[0] | b[1] << 8) + "/" + std::to_string(b[2] | b[3] << 8);
  }
  Log(s);
  return 1;
}

BOOL StartDoc(SURFOBJ* pso, LPWSTR name, DWORD job) {
  std::string n;
  // Keeps the low byte of each UTF-16 unit, so ASCII names come through unchanged; a null name
  // logs as "".
  for (const WCHAR* p = name; p && *p; ++p) n += static_cast<char>(*p);
  Log("StartDoc \"" + n + "\" job=" + std::to_string(job) + " dhpdev=" + (pso->dhpdev ? "set" : "null"));
  return !Fails("StartDoc");
}
BOOL EndDoc(SURFOBJ*, FLONG fl) {
  Log("EndDoc fl=" + std::to_string(fl));
  return TRUE;
}
BOOL StartPage(SURFOBJ*) {
  Log("StartPage");
  return !Fails("StartPage");
}
BOOL SendPage(SURFOBJ*) {
  Log("SendPage");
  return !Fails("SendPage");
}

BOOL StartBanding(SURFOBJ* pso, POINTL* pptl) {
  P(pso->dhpdev)->band = POINTL{0, 0};
  *pptl = P(pso->dhpdev)->band;
  // Back to white before any drawing, as Ink counts every pixel that is not white.
  EngEraseSurface(pso, nullptr, 0xFFFFFF);
  Log("StartBanding");
  return TRUE;
}

// Closes the current band and moves to the next. With a height of 100 and 40 rows, y goes 0, 40,
// 80; the next would be 120, past the end, so the third call ends the page.
BOOL NextBand(SURFOBJ* pso, POINTL* pptl) {
  Pdev* pd = P(pso->dhpdev);
  // Count the ink before the erase below wipes the band.
  Log("NextBand y=" + std::to_string(pd->band.y) + " ink=" + std::to_string(Ink(pso)));
  LONG next = pd->band.y + pso->sizlBitmap.cy;
  if (next >= g_cfg.height) {
    *pptl = POINTL{-1, -1};
    EngEraseSurface(pso, nullptr, 0xFFFFFF);
    // After the last band the driver sends the page itself, so a failure set for "SendPage" comes
    // back through this call. The position (-1,-1) tells the caller that no band follows.
    return SendPage(pso);
  }
  pd->band = POINTL{0, next};
  *pptl = pd->band;
  EngEraseSurface(pso, nullptr, 0xFFFFFF);
  return TRUE;
}

BOOL StrokePath(SURFOBJ*, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL*, LINEATTRS* la,
                MIX mix) {
  char buf[96];
  // The width is read as an integer, which suits cosmetic lines: one pixel wide with no style logs
  // as "la=0/1/0".
  snprintf(buf, sizeof buf, " mix=%04X la=%u/%d/%u xform=%u", mix, la->fl, la->elWidth.l, la->cstyle,
           XFORMOBJ_iGetXform(pxo, nullptr));
  Log("StrokePath " + Path(ppo) + " " + Clip(pco) + " " + Brush(pbo) + buf);
  return !Fails("StrokePath");
}

BOOL FillPath(SURFOBJ*, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*, MIX mix, FLONG fl) {
  char buf[48];
  // fl is the fill mode: 1 for alternate, 2 for winding.
  snprintf(buf, sizeof buf, " mix=%04X fl=%u", mix, fl);
  Log("FillPath " + Path(ppo) + " " + Clip(pco) + " " + Brush(pbo) + buf);
  return !Fails("FillPath");
}

BOOL StrokeAndFillPath(SURFOBJ*, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ*, BRUSHOBJ* pen, LINEATTRS*, BRUSHOBJ* pbo,
                       POINTL*, MIX mix, FLONG fl) {
  char buf[48];
  snprintf(buf, sizeof buf, " mix=%04X fl=%u", mix, fl);
  // substr(5) drops the word "brush" and keeps the rest, turning "brush=000000" into "pen=000000".
  // It relies on every result of Brush starting with that word.
  Log("StrokeAndFillPath " + Path(ppo) + " " + Clip(pco) + " pen" + Brush(pen).substr(5) + " " + Brush(pbo) + buf);
  return !Fails("StrokeAndFillPath");
}

BOOL BitBlt(SURFOBJ* pso, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* xlo, RECTL* r, POINTL* ps,
            POINTL* pm, BRUSHOBJ* pbo, POINTL* pb, ROP4 rop4) {
  char buf[96];
  snprintf(buf, sizeof buf, "BitBlt rop=%04X rect=(%d,%d,%d,%d) ", rop4, r->left, r->top, r->right, r->bottom);
  Log(buf + Clip(pco) + " " + Brush(pbo) + Source(src, xlo) + (mask ? " mask" : ""));
  // Has to come straight after the call's own line, because the PNG tests take the line before
  // "pixels " as the call.
  LogPixels(src);
  if (Fails("BitBlt")) return FALSE;
  // On a band the engine draws; on the device surface the fake only records.
  if (pso->iType == STYPE_BITMAP) return EngBitBlt(pso, src, mask, pco, xlo, r, ps, pm, pbo, pb, rop4);
  return TRUE;
}

BOOL CopyBits(SURFOBJ* pso, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* xlo, RECTL* r, POINTL* ps) {
  char buf[96];
  snprintf(buf, sizeof buf, "CopyBits rect=(%d,%d,%d,%d) ", r->left, r->top, r->right, r->bottom);
  Log(buf + Clip(pco) + Source(src, xlo));
  LogPixels(src);
  if (pso->iType == STYPE_BITMAP) return EngCopyBits(pso, src, pco, xlo, r, ps);
  return TRUE;
}

BOOL StretchBlt(SURFOBJ* pso, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* xlo, COLORADJUSTMENT* pca,
                POINTL* ht, RECTL* d, RECTL* sr, POINTL* pm, ULONG mode) {
  // The rectangle is logged as received, so a mirrored image shows a right edge below its left, as
  // in (5,5,-15,15).
  char buf[128];
  snprintf(buf, sizeof buf, "StretchBlt dst=(%d,%d,%d,%d) srcrect=(%d,%d,%d,%d) mode=%u ", d->left, d->top, d->right,
           d->bottom, sr->left, sr->top, sr->right, sr->bottom, mode);
  Log(buf + Clip(pco) + Source(src, xlo));
  LogPixels(src);
  if (pso->iType == STYPE_BITMAP) return EngStretchBlt(pso, src, mask, pco, xlo, pca, ht, d, sr, pm, mode);
  return TRUE;
}

BOOL TextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* extra, RECTL* opaque, BRUSHOBJ* fore,
             BRUSHOBJ* back, POINTL* org, MIX mix) {
  std::string s = "TextOut glyphs=" + std::to_string(pstro->cGlyphs) + " pgp=" + (pstro->pgp ? "set" : "null") +
                  " charinc=" + std::to_string(pstro->ulCharInc) + " at=";
  STROBJ_vEnumStart(pstro);
  ULONG c;
  GLYPHPOS* gp;
  BOOL more;
  do {
    // As with paths, FALSE still comes with a last batch of glyphs. Each batch gets its own
    // brackets.
    more = STROBJ_bEnum(pstro, &c, &gp);
    s += "[";
    for (ULONG i = 0; i < c; ++i)
      s += (i ? " " : "") + std::to_string(gp[i].ptl.x) + "," + std::to_string(gp[i].ptl.y);
    s += "]";
  } while (more);
  // dpwszFaceName is a byte offset from the start of the metrics, hence the BYTE pointer below.
  // Without metrics the face is logged empty.
  IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  std::string face;
  if (ifi)
    for (const WCHAR* p = reinterpret_cast<const WCHAR*>(reinterpret_cast<BYTE*>(ifi) + ifi->dpwszFaceName); *p; ++p)
      face += static_cast<char>(*p);
  s += " face=" + face + " iFace=" + std::to_string(pfo->iFace) + " " + Brush(fore) + (opaque ? " opaque" : "");
  Log(s);
  if (pso->iType == STYPE_BITMAP) return EngTextOut(pso, pstro, pfo, pco, extra, opaque, fore, back, org, mix);
  return TRUE;
}

// The realization the fake keeps: hatch number, fg, bg, first pattern row.
BOOL RealizeBrush(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ* pat, SURFOBJ*, XLATEOBJ* xlo, ULONG iHatch) {
  // The memory belongs to the engine, which keeps it with the brush. Brush reads these four values
  // back by position, so the two must change together.
  auto* rb = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(pbo, 4 * sizeof(ULONG)));
  if (!rb) return FALSE;
  rb[0] = iHatch;
  // The pattern is monochrome: entry 1 of the translation is the foreground and entry 0 the
  // background.
  rb[1] = xlo && xlo->cEntries > 1 ? xlo->pulXlate[1] : 0;
  rb[2] = xlo && xlo->cEntries > 0 ? xlo->pulXlate[0] : 0;
  rb[3] = pat ? static_cast<BYTE*>(pat->pvScan0)[0] : 0;
  pbo->pvRbrush = rb;
  Log("RealizeBrush " + std::to_string(iHatch));
  return TRUE;
}

// The engine looks functions up by index, so the order here is free. The casts hide any signature
// mismatch from the compiler, so each function must match its DDI prototype exactly.
DRVFN g_fns[] = {
    {INDEX_DrvEnablePDEV, reinterpret_cast<PFN>(EnablePDEV)},
    {INDEX_DrvCompletePDEV, reinterpret_cast<PFN>(CompletePDEV)},
    {INDEX_DrvDisablePDEV, reinterpret_cast<PFN>(DisablePDEV)},
    {INDEX_DrvResetPDEV, reinterpret_cast<PFN>(ResetPDEV)},
    {INDEX_DrvEnableSurface, reinterpret_cast<PFN>(EnableSurface)},
    {INDEX_DrvDisableSurface, reinterpret_cast<PFN>(DisableSurface)},
    {INDEX_DrvEscape, reinterpret_cast<PFN>(Escape)},
    {INDEX_DrvStartDoc, reinterpret_cast<PFN>(StartDoc)},
    {INDEX_DrvEndDoc, reinterpret_cast<PFN>(EndDoc)},
    {INDEX_DrvStartPage, reinterpret_cast<PFN>(StartPage)},
    {INDEX_DrvSendPage, reinterpret_cast<PFN>(SendPage)},
    {INDEX_DrvStartBanding, reinterpret_cast<PFN>(StartBanding)},
    {INDEX_DrvNextBand, reinterpret_cast<PFN>(NextBand)},
    {INDEX_DrvStrokePath, reinterpret_cast<PFN>(StrokePath)},
    {INDEX_DrvFillPath, reinterpret_cast<PFN>(FillPath)},
    {INDEX_DrvStrokeAndFillPath, reinterpret_cast<PFN>(StrokeAndFillPath)},
    {INDEX_DrvBitBlt, reinterpret_cast<PFN>(BitBlt)},
    {INDEX_DrvCopyBits, reinterpret_cast<PFN>(CopyBits)},
    {INDEX_DrvTextOut, reinterpret_cast<PFN>(TextOut)},
    {INDEX_DrvStretchBlt, reinterpret_cast<PFN>(StretchBlt)},
    {INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(RealizeBrush)},
};
}  // namespace

FAKE_EXPORT BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  Log("EnableDriver");
  // A structure shorter than DRVENABLEDATA is refused, as the writes below would run past its end.
  if (cj < sizeof(DRVENABLEDATA) || Fails("EnableDriver")) return FALSE;
  pded->iDriverVersion = DDI_DRIVER_VERSION_NT5;
  pded->c = sizeof g_fns / sizeof g_fns[0];
  pded->pdrvfn = g_fns;
  return TRUE;
}

FAKE_EXPORT void DrvDisableDriver() { Log("DisableDriver"); }

// Test controls: reset the log and choose the surface and the failing call.
FAKE_EXPORT void FakeDriverSetup(BOOL banding, LONG width, LONG height, LONG band, const char* fail) {
  // The name is copied, so the caller's string need not outlive this call; null means no call
  // fails.
  g_cfg = Config{banding != FALSE, width, height, band, fail ? fail : ""};
  // The log is emptied only here, so it can still be read after the driver has been disabled.
  g_log.clear();
}

// The pointer goes stale with the next logged call or setup, so callers copy the text at once.
FAKE_EXPORT const char* FakeDriverLog() { return g_log.c_str(); }
