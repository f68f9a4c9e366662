// The library's exported entry points: DllMain, DrvQueryDriverInfo,
// DrvEnableDriver (which hands GDI the table of 30 graphics functions with
// GDI's function indices) and DrvDisableDriver. Everything else reaches GDI
// only through that table.
#include <cstring>

#include "render/device/ddi_functions.h"
#include "render/device/driver_entry.h"
#include "render/device/gr_services.h"
#include "render/device/pdev.h"
#include "variants/export.h"
#include "win/kernel.h"

namespace {

// DllMain reasons.
constexpr DWORD kProcessDetach = 0;
constexpr DWORD kProcessAttach = 1;

// The engine version from which GDI's table layout is the one below.
constexpr ULONG kMinEngineVersion = 0x20000;
// What the library reports as its DDI version.
constexpr ULONG kDriverVersion = DDI_DRIVER_VERSION_NT5;

// Every DDI function has its own signature; the table carries them all as
// GDI's one generic function type and GDI casts back by index.
template <typename F>
constexpr PFN Fn(F* f) {
  return reinterpret_cast<PFN>(f);
}

// Set by DllMain's detach, cleared by its attach (and by DrvEnableDriver,
// which starts the state again): the state is given back
// once however the library goes.
bool g_detached = false;

void Detach() {
  if (g_detached) return;
  g_detached = true;
  GrProcessEnd();
}

// Unloaded by a plain dlclose (no DllMain), the library gives back what its
// devices left for the process; nothing else can reach it once it is gone.
__attribute__((destructor)) void Unload() {
  if (!GrProcessEnding()) Detach();
}

}  // namespace

// The table in the order it is handed out; the index is GDI's, not the slot.
const DRVFN kDdiTable[kDdiFunctionCount] = {
    {INDEX_DrvEnablePDEV, Fn(DrvEnablePDEV)},
    {INDEX_DrvDisablePDEV, Fn(DrvDisablePDEV)},
    {INDEX_DrvCompletePDEV, Fn(DrvCompletePDEV)},
    {INDEX_DrvResetPDEV, Fn(DrvResetPDEV)},
    {INDEX_DrvEnableSurface, Fn(DrvEnableSurface)},
    {INDEX_DrvDisableSurface, Fn(DrvDisableSurface)},
    {INDEX_DrvStartPage, Fn(DrvStartPage)},
    {INDEX_DrvSendPage, Fn(DrvSendPage)},
    {INDEX_DrvStartDoc, Fn(DrvStartDoc)},
    {INDEX_DrvEndDoc, Fn(DrvEndDoc)},
    {INDEX_DrvStartBanding, Fn(DrvStartBanding)},
    {INDEX_DrvNextBand, Fn(DrvNextBand)},
    {INDEX_DrvBitBlt, Fn(DrvBitBlt)},
    {INDEX_DrvStretchBlt, Fn(DrvStretchBlt)},
    {INDEX_DrvStrokePath, Fn(DrvStrokePath)},
    {INDEX_DrvFillPath, Fn(DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, Fn(DrvStrokeAndFillPath)},
    {INDEX_DrvRealizeBrush, Fn(DrvRealizeBrush)},
    {INDEX_DrvEscape, Fn(DrvEscape)},
    {INDEX_DrvGetGlyphMode, Fn(DrvGetGlyphMode)},
    {INDEX_DrvDitherColor, Fn(DrvDitherColor)},
    {INDEX_DrvCopyBits, Fn(DrvCopyBits)},
    {INDEX_DrvQueryFont, Fn(DrvQueryFont)},
    {INDEX_DrvQueryFontData, Fn(DrvQueryFontData)},
    {INDEX_DrvQueryFontTree, Fn(DrvQueryFontTree)},
    {INDEX_DrvIcmCreateColorTransform, Fn(DrvIcmCreateColorTransform)},
    {INDEX_DrvIcmDeleteColorTransform, Fn(DrvIcmDeleteColorTransform)},
    {INDEX_DrvStretchBltROP, Fn(DrvStretchBltROP)},
    {INDEX_DrvQueryAdvanceWidths, Fn(DrvQueryAdvanceWidths)},
    {INDEX_DrvTextOut, Fn(DrvTextOut)},
};

ZEMA_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == kProcessAttach) {
    g_detached = false;
    GrSetModule(reinterpret_cast<HMODULE>(instance));
    GrProcessStart();
  } else if (reason == kProcessDetach) {
    Detach();
  }
  return TRUE;
}

ZEMA_EXPORT BOOL DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
  if (mode != DRVQUERY_USERMODE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (needed) *needed = sizeof(DWORD);
  if (!buffer || size < sizeof(DWORD)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const DWORD userMode = 1;
  memcpy(buffer, &userMode, sizeof(userMode));
  return TRUE;
}

// cj is checked against this machine's DRVENABLEDATA: the record carries a
// pointer, so it is 16 bytes here where the 32-bit record is 12.
ZEMA_EXPORT BOOL DrvEnableDriver(ULONG engineVersion, ULONG cj, DRVENABLEDATA* ded) {
  if (engineVersion < kMinEngineVersion) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
  }
  if (cj < sizeof(DRVENABLEDATA) || !ded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ded->iDriverVersion = kDriverVersion;
  ded->c = kDdiFunctionCount;
  ded->pdrvfn = const_cast<DRVFN*>(kDdiTable);
  g_detached = false;
  GrProcessStart();
  return TRUE;
}

ZEMA_EXPORT void DrvDisableDriver() {}
