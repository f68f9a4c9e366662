// Pdev: the graphics library's record of one enabled device, from
// DrvEnablePDEV to DrvDisablePDEV. It holds the settings of the job read at
// enable time, the drawing-state caches, the output stream and the job's
// state; every graphics call takes it from GDI's device handle and tests its
// two magic words first. This header also declares the device operations
// shared by the drawing, job and capability code (the capability records
// themselves are in device_caps.h).
#pragma once

#include "render/stream/arena.h"
#include "render/draw/brush_record.h"
#include "render/draw/draw_state.h"
#include "render/stream/output_stream.h"
#include "win/ddi.h"
#include "win/sysinfo.h"
#include "win/types.h"

struct DriverContext;
struct DEVMODEW;

// Head and tail magic of a live Pdev.
constexpr DWORD kPdevMagic = 0x19651013;

// Pdev flags.
constexpr DWORD kPdevDocStarted = 0x4;       // DrvStartDoc .. DrvEndDoc
constexpr DWORD kPdevOutputFailed = 0x8;     // the first failed write .. the end of the device
constexpr DWORD kPdevPageOpen = 0x8000;      // DrvStartPage .. DrvSendPage
constexpr DWORD kPdevContinued = 0x100000;   // DrvResetPDEV .. the next DrvStartPage or DrvEndDoc
static_assert(kPdevOutputFailed == kStreamOutputFailed,
              "the stream's failure latch is the device's output-failed flag");

// Buckets of the glyph cache (text output keeps glyph lists per bucket).
constexpr int kGlyphCacheBuckets = 1024;

// Last font selected on the printer and its kind (text output).
struct FontSelectCache {
  WORD valid;
  WORD kind;
  ULONG fontId;
};

// The filter plug-in's function table (job lifecycle); opaque here.
struct FilterOps;
// IZEMAGetInterface (version, &ops) and IZEMADisposeInterface (ops).
typedef BOOL (*FilterGetInterfaceFn)(DWORD version, FilterOps** ops);
typedef void (*FilterDisposeInterfaceFn)(FilterOps* ops);

struct Pdev {
  DWORD headMagic;                 // kPdevMagic
  DriverContext* context;          // the device's settings context
  Arena* arena;                    // every per-device block; the Pdev is one of them
  HANDLE printer;                  // GDI's printer handle (hDriver)
  HDEV hdev;                       // from DrvCompletePDEV
  HSURF surface;                   // from DrvEnableSurface
  HPALETTE palette;                // the default palette
  DWORD flags;                     // kPdev*
  LONG paperWidth;                 // current paper size (0.1 mm)
  LONG paperLength;
  LONG paperWidthDots;             // zdmSrcPaperWidthDot
  LONG paperLengthDots;            // zdmSrcPaperLengthDot
  LONG printableWidthDots;         // zdmSrcPaperPrnWidthDot
  LONG printableLengthDots;        // zdmSrcPaperPrnLengthDot
  LONG printableWidth01mm;         // dots x 254 / resolution; 0 without a resolution
  LONG printableLength01mm;
  LONG paperSize;                  // dmPaperSize
  LONG offsetX;                    // zdmSrcXOffset, dots
  LONG offsetY;                    // zdmSrcYOffset, dots
  LONG pageNumber;                 // pages started in this document
  LONG deviceFontCount;            // device fonts offered to GDI
  HMODULE module;                  // this library
  SHORT copies;                    // dmCopies; SETCOPYCOUNT
  SHORT rasterMode;                // zdmImagePrint; 0 when pass-through is allowed
  SHORT colorProcess;              // zdmColorProcess (2 by zdmHidden2Func9, see PdevReadSettings)
  SHORT orientation;               // dmOrientation minus 1
  WORD resolution;                 // dmPrintQuality; 600 when 0
  SHORT language;                  // zdmLanguageID
  WORD passThrough;                // bit 0 of zdmKavelo
  DWORD colorMachine;              // zdmMachineTypeColor
  DWORD emfSpoolExtension;         // zdmExtOutputEMFSpool; 1 inside the 64-bit print helper process
  DWORD color;                     // dmColor: 1 monochrome, 2 colour
  SHORT printAreaUnit;             // zdmExtPrintArea; 2 selects millimetres for GDI
  DWORD defaultFontSwitch;         // zdmHiddenFunc4
  DWORD gaiji;                     // zdmHiddenFunc15, or bit 0x80 of zdmFrontFunc
  DWORD drawingSuppressed;         // zdmHiddenFunc18: drawing calls succeed without output
  SHORT monoDeviceSurface;         // zdmHiddenFunc30
  SHORT noStretchRopHook;          // zdmHiddenFunc5
  DWORD largePathSwitch;           // zdmHidden2Func11
  char* jobName;                   // multibyte document name of the job
  SHORT jobNameLength;             // its length in bytes (kept below 0x8000)
  void* deviceFonts;               // device-font table
  ClipCache* clipCache;            // the printer's clip
  BrushRecord solidBrush;          // the device's own solid brush record
  OutputStream stream;             // the one way out
  GsCache gs;                      // drawing-state caches
  FontSelectCache fontSelect;      // last font selected
  LONG bandX;                      // band origin
  LONG bandY;
  LONG bandWidth;                  // printable width in dots
  LONG pageHeight;                 // printable length in dots
  const WCHAR* outputLibraryName;  // the build's output library file name
  HANDLE colorTransform;           // ICM state, owned (PdevColorTransformRelease)
  HANDLE colorProfile;
  BYTE colorMatching;              // zdmColorMatching
  BYTE icmType;                    // zdmICMType
  DWORD textAsBitmap;              // zdmQualityFuncTextBitmap when
                                   // zdmQualityFuncTextBitmapSupport, else zdmHiddenFunc26
  void* glyphCache[kGlyphCacheBuckets];
  SHORT downloadCounter;           // font download counter
  DWORD printMethod;               // zdmPrnMethod
  DEVMODEW* devmodeCopy;           // dmSize + dmDriverExtra bytes of the caller's devmode, or null
  DWORD jobId;                     // spooler job id
  DWORD pageStarted;               // set by DrvStartPage; DrvStartBanding clears its own
  DWORD takeOver;                  // zdmPrnFuncTakeOver non-zero
  DWORD apiUse;                    // zdmAPIUseFlag, read at DrvStartDoc
  DWORD previewReady;              // wdmJudgeHookCore00, read at DrvStartDoc
  DWORD printMethod7;              // zdmPrnMethod is 7
  OSVERSIONINFOW osVersion;        // filled at DrvEnablePDEV
  DWORD plainFit;                  // see PdevReadSettings
  DWORD filterPresent;             // a filter plug-in is configured
  void* filterCatalogue;           // plug-in catalogue of the filter category
  void* filterNames;               // filter names for this output library
  DWORD filterForcesRaw;           // a catalogued filter has ForceRAW
  FilterOps* filterOps;
  FilterGetInterfaceFn filterGetInterface;
  FilterDisposeInterfaceFn filterDisposeInterface;
  DWORD tailMagic;                 // kPdevMagic
};

// True when p is a live device: not null and both magic words hold.
inline bool PdevIsValid(const Pdev* p) {
  return p && p->headMagic == kPdevMagic && p->tailMagic == kPdevMagic;
}

// The device of a surface (its dhpdev) when it is valid, else null with
// ERROR_INVALID_PARAMETER set. The first step of every graphics call.
Pdev* PdevFromSurface(SURFOBJ* pso);
// The same for GDI's device handle.
Pdev* PdevFromHandle(DHPDEV dhpdev);

// True once a write failed; takes the stream's latch into the flags.
inline bool PdevOutputFailed(Pdev* pdev) {
  if (StreamFailed(&pdev->stream)) pdev->flags |= kPdevOutputFailed;
  return (pdev->flags & kPdevOutputFailed) != 0;
}
// The common start of every drawing call: the device, or null when the call
// ends here with *result what it returns (FALSE for an invalid device or
// failed output, TRUE when drawing is suppressed). Inline: every path, text
// run and image of a page starts here.
inline Pdev* PdevBeginDrawing(SURFOBJ* pso, BOOL* result) {
  *result = FALSE;
  Pdev* pdev = pso ? reinterpret_cast<Pdev*>(pso->dhpdev) : nullptr;
  if (!PdevIsValid(pdev)) return PdevFromSurface(pso);  // null, with the error set
  if (pdev->drawingSuppressed) {
    *result = TRUE;
    return nullptr;
  }
  if (PdevOutputFailed(pdev)) return nullptr;
  return pdev;
}

// Reads the job's settings from the device's context into the Pdev (the
// order matters where one value depends on another).
void PdevReadSettings(Pdev* pdev);
// The stream's image profile from the device's settings: grey images on a
// device that prints no colour, the simple profile (whole, never grey) for
// print methods 5 and 7, API use and preview-ready jobs.
void PdevSetImageProfile(Pdev* pdev);
// The paper block: paper size, sizes in dots and 0.1 mm, printing offset.
void PdevReadPaper(Pdev* pdev);

// The driver directory (withName FALSE) or the output library's full path
// (withName TRUE) into buffer of bufferChars characters; also puts the driver
// directory on the process PATH. FALSE when a step fails (buffer empty).
BOOL PdevGetOutputLibraryPath(Pdev* pdev, HANDLE printer, WCHAR* buffer, DWORD bufferChars,
                              BOOL withName);

// The Windows directory, "\" and name into dst of size characters; FALSE
// (dst empty) when the directory is unknown or the result would not fit.
BOOL SysGetWindowsFilePath(WCHAR* dst, DWORD size, const WCHAR* name);

// Frees what the device holds and the whole arena, the Pdev with it.
void PdevFree(Pdev* pdev);
// Deletes the device's colour transform and closes its profile, when
// present, and forgets both. The device owns them: a new transform, a
// disabled device and a reset that hands them on all go through here.
void PdevColorTransformRelease(Pdev* pdev);

// The module handle of this library (kept by DllMain).
HMODULE GrGetModule();
void GrSetModule(HMODULE module);
