// Creation, reset and destruction of a graphics device: DrvEnablePDEV builds
// the Pdev, its settings context and capability records; DrvCompletePDEV,
// DrvResetPDEV and DrvDisablePDEV follow GDI's lifecycle. The settings of
// the job are read here once, by item id, into the Pdev's fields.
#include "render/device/pdev.h"

#include <cstring>

#include "render/device/ddi_functions.h"
#include "render/device/device_caps.h"
#include "render/draw/device_fonts.h"
#include "render/draw/text_glyph_cache.h"
#include "settings/item_ids.h"
#include "render/device/gr_services.h"
#include "render/job/job_engine.h"
#include "win/icm.h"
#include "plat/load.h"
#include "win/kernel.h"
#include "win/sysinfo.h"
#include "win/wcrt.h"
#include "settings/devmode_layout.h"

namespace {

HMODULE g_module = nullptr;

// The print helper that runs 32-bit drivers' jobs for 64-bit applications;
// inside it the EMF spool extension is forced on.
constexpr WCHAR kSplwow64[] = u"splwow64.exe";

// A driver path longer than this is refused (the path buffers of the
// library hold 260 characters; the output library name is appended).
constexpr size_t kDriverPathMax = 240;
// PATH is joined in a local buffer when it fits, else in an arena block.
constexpr DWORD kPathJoinLocal = 4096;

}  // namespace

HMODULE GrGetModule() { return g_module; }
void GrSetModule(HMODULE module) { g_module = module; }

Pdev* PdevFromHandle(DHPDEV dhpdev) {
  Pdev* pdev = reinterpret_cast<Pdev*>(dhpdev);
  if (!PdevIsValid(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return pdev;
}

Pdev* PdevFromSurface(SURFOBJ* pso) {
  if (!pso) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return PdevFromHandle(pso->dhpdev);
}

void PdevReadPaper(Pdev* pdev) {
  DriverContext* ctx = pdev->context;
  GrPaperSize(ctx, &pdev->paperWidth, &pdev->paperLength);
  pdev->paperWidthDots = GrItemGet(ctx, ItemId::zdmSrcPaperWidthDot);
  pdev->paperLengthDots = GrItemGet(ctx, ItemId::zdmSrcPaperLengthDot);
  pdev->printableWidthDots = GrItemGet(ctx, ItemId::zdmSrcPaperPrnWidthDot);
  pdev->printableLengthDots = GrItemGet(ctx, ItemId::zdmSrcPaperPrnLengthDot);
  pdev->printableWidth01mm = 0;
  pdev->printableLength01mm = 0;
  if (pdev->resolution != 0) {
    // 64-bit products: dots of a large custom paper at 1200 dpi times 254
    // still fit, but not in 32 bits for every value a devmode can carry.
    pdev->printableWidth01mm =
        static_cast<LONG>(int64_t{pdev->printableWidthDots} * 254 / pdev->resolution);
    pdev->printableLength01mm =
        static_cast<LONG>(int64_t{pdev->printableLengthDots} * 254 / pdev->resolution);
  }
  pdev->paperSize = GrItemGet(ctx, ItemId::dmPaperSize);
  pdev->offsetX = GrItemGet(ctx, ItemId::zdmSrcXOffset);
  pdev->offsetY = GrItemGet(ctx, ItemId::zdmSrcYOffset);
}

void PdevReadSettings(Pdev* pdev) {
  DriverContext* ctx = pdev->context;
  pdev->flags = 0;
  pdev->pageNumber = 0;

  const LONG resolution = GrItemGet(ctx, ItemId::dmPrintQuality);
  pdev->resolution = static_cast<WORD>(resolution > 0 && resolution <= 0xFFFF ? resolution : 600);
  pdev->orientation = static_cast<SHORT>(GrItemGet(ctx, ItemId::dmOrientation) - 1);
  pdev->colorProcess = static_cast<SHORT>(GrItemGet(ctx, ItemId::zdmColorProcess));
  pdev->rasterMode = static_cast<SHORT>(GrItemGet(ctx, ItemId::zdmImagePrint));
  pdev->language = static_cast<SHORT>(GrItemGet(ctx, ItemId::zdmLanguageID));

  // Pass-through sends the application's own bytes on page 1: there is no
  // band bitmap to send then, so raster mode is off.
  pdev->passThrough = (GrItemGet(ctx, ItemId::zdmKavelo) & 1) ? 1 : 0;
  if (pdev->passThrough) pdev->rasterMode = 0;

  pdev->colorMachine = static_cast<DWORD>(GrItemGet(ctx, ItemId::zdmMachineTypeColor));
  pdev->emfSpoolExtension = static_cast<DWORD>(GrItemGet(ctx, ItemId::zdmExtOutputEMFSpool));
  pdev->color = static_cast<DWORD>(GrItemGet(ctx, ItemId::dmColor));
  pdev->copies = static_cast<SHORT>(GrItemGet(ctx, ItemId::dmCopies));
  pdev->colorMatching = static_cast<BYTE>(GrItemGet(ctx, ItemId::zdmColorMatching));
  pdev->icmType = static_cast<BYTE>(GrItemGet(ctx, ItemId::zdmICMType));
  pdev->printAreaUnit = static_cast<SHORT>(GrItemGet(ctx, ItemId::zdmExtPrintArea));
  pdev->defaultFontSwitch = static_cast<DWORD>(GrItemGet(ctx, ItemId::zdmHiddenFunc4));
  pdev->gaiji = (GrItemGet(ctx, ItemId::zdmHiddenFunc15) != 0 || (GrItemGet(ctx, ItemId::zdmFrontFunc) & 0x80)) ? 1 : 0;
  pdev->drawingSuppressed = static_cast<DWORD>(GrItemGet(ctx, ItemId::zdmHiddenFunc18));
  pdev->monoDeviceSurface = static_cast<SHORT>(GrItemGet(ctx, ItemId::zdmHiddenFunc30));
  pdev->noStretchRopHook = static_cast<SHORT>(GrItemGet(ctx, ItemId::zdmHiddenFunc5));

  if (!pdev->rasterMode && !pdev->colorProcess && GrItemGet(ctx, ItemId::zdmHidden2Func9) != 0)
    pdev->colorProcess = 2;

  pdev->largePathSwitch = static_cast<DWORD>(GrItemGet(ctx, ItemId::zdmHidden2Func11));
  const LONG textBitmap = GrItemGet(ctx, ItemId::zdmQualityFuncTextBitmapSupport) != 0 ? GrItemGet(ctx, ItemId::zdmQualityFuncTextBitmap)
                                                                 : GrItemGet(ctx, ItemId::zdmHiddenFunc26);
  pdev->textAsBitmap = textBitmap != 0 ? 1 : 0;
  pdev->printMethod = static_cast<DWORD>(GrItemGet(ctx, ItemId::zdmPrnMethod));
  pdev->takeOver = GrItemGet(ctx, ItemId::zdmPrnFuncTakeOver) != 0 ? 1 : 0;

  PdevReadPaper(pdev);
  pdev->printMethod7 = pdev->printMethod == 7 ? 1 : 0;

  // Plain fit: the page is printed as it comes, with no reduction, N-up,
  // scaling or special print method in the way.
  const bool nupFree = GrItemGet(ctx, ItemId::zdmFuncSelectNup) == 0 || GrItemGet(ctx, ItemId::zdmNUPPOSTKind) != 9;
  pdev->plainFit =
      (GrItemGet(ctx, ItemId::zdmSrcPaperPrnLengthDot) >= GrItemGet(ctx, ItemId::zdmDstPaperPrnLengthDot) &&
       GrItemGet(ctx, ItemId::zdmSrcPaperPrnWidthDot) >= GrItemGet(ctx, ItemId::zdmDstPaperPrnWidthDot) && nupFree &&
       GrItemGet(ctx, ItemId::zdmScaleH) <= 100 && GrItemGet(ctx, ItemId::zdmScaleV) <= 100 &&
       pdev->printMethod != 7 && pdev->printMethod != 5)
          ? 1
          : 0;

  // Filter plug-ins are catalogued per driver directory.
  pdev->filterPresent = 0;
  pdev->filterForcesRaw = 0;
  WCHAR dir[MAX_PATH];
  if (PdevGetOutputLibraryPath(pdev, pdev->printer, dir, MAX_PATH, FALSE)) {
    char dirAnsi[2 * MAX_PATH + 2] = {};
    ULONG bytes = 0;
    EngUnicodeToMultiByteN(dirAnsi, sizeof(dirAnsi) - 1, &bytes, dir,
                           static_cast<ULONG>(WStrLen(dir) * sizeof(WCHAR)));
    dirAnsi[bytes < sizeof(dirAnsi) ? bytes : sizeof(dirAnsi) - 1] = '\0';
    DWORD forceRaw = 0;
    if (pdev->filterCatalogue) GrFilterCatalogueFree(pdev->filterCatalogue);
    pdev->filterCatalogue = GrFilterCatalogueLoad(dirAnsi, &forceRaw);
    if (pdev->filterCatalogue) {
      pdev->filterPresent = 1;
      pdev->filterForcesRaw = forceRaw ? 1 : 0;
    }
  }

  pdev->outputLibraryName = GrOutputLibraryName(ctx);

  // Inside the 64-bit print helper the job is always an EMF job and a filter
  // may not force RAW output (systems after 6.1 only).
  OSVERSIONINFOW os{};
  os.dwOSVersionInfoSize = sizeof(os);
  if (GetVersionExW(&os) &&
      (os.dwMajorVersion > 6 || (os.dwMajorVersion == 6 && os.dwMinorVersion > 1))) {
    WCHAR helper[MAX_PATH];
    WCHAR exe[MAX_PATH];
    if (SysGetWindowsFilePath(helper, MAX_PATH, kSplwow64) && GrGetExecutablePath(exe, MAX_PATH) &&
        WStrICmp(exe, helper) == 0) {
      pdev->emfSpoolExtension = 1;
      pdev->filterForcesRaw = 0;
    }
  }

  PdevSetImageProfile(pdev);
  pdev->stream.owner = pdev;
}

void PdevSetImageProfile(Pdev* pdev) {
  pdev->stream.flags &= ~(kStreamGreyImages | kStreamWholeImages);
  if (pdev->colorMachine == 0 || pdev->color == 1) pdev->stream.flags |= kStreamGreyImages;
  // The simple profile: images whole and as they are, for the print
  // methods that replay the job and for jobs that another program takes
  // over (API use) or previews.
  if (pdev->printMethod == 5 || pdev->printMethod == 7 || pdev->apiUse || pdev->previewReady)
    pdev->stream.flags |= kStreamWholeImages;
}

BOOL SysGetWindowsFilePath(WCHAR* dst, DWORD size, const WCHAR* name) {
  if (!dst || size == 0) return FALSE;
  dst[0] = 0;
  WCHAR dir[MAX_PATH];
  const UINT n = GetWindowsDirectoryW(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return FALSE;
  const size_t nameLen = WStrLen(name);
  if (size < n + nameLen + 2) return FALSE;
  memcpy(dst, dir, n * sizeof(WCHAR));
  dst[n] = u'\\';
  memcpy(dst + n + 1, name, nameLen * sizeof(WCHAR));
  dst[n + 1 + nameLen] = 0;
  return TRUE;
}

BOOL PdevGetOutputLibraryPath(Pdev* pdev, HANDLE printer, WCHAR* buffer, DWORD bufferChars,
                              BOOL withName) {
  if (!buffer || bufferChars == 0) return FALSE;
  buffer[0] = 0;
  WCHAR driverPath[kDriverPathMax + 1];
  BOOL ok = FALSE;
  do {
    if (!GrGetDriverPath(printer, driverPath, kDriverPathMax + 1)) break;
    const size_t pathLen = WStrLen(driverPath);
    if (pathLen == 0 || pathLen >= bufferChars) break;
    // The driver directory: the driver path cut at its last backslash.
    size_t cut = pathLen;
    while (cut > 0 && driverPath[cut - 1] != u'\\') --cut;
    if (cut == 0) break;
    memcpy(buffer, driverPath, (cut - 1) * sizeof(WCHAR));
    buffer[cut - 1] = 0;
    const size_t dirLen = cut - 1;

    // Output and filter libraries load from the driver directory by name, so
    // the directory goes on the process PATH once.
    const DWORD pathChars = GetEnvironmentVariableW(u"PATH", nullptr, 0);
    if (pathChars + dirLen + 1 < kPathJoinLocal) {
      WCHAR joined[kPathJoinLocal];
      const DWORD got = GetEnvironmentVariableW(u"PATH", joined, kPathJoinLocal);
      if (got < kPathJoinLocal) {
        joined[got] = 0;
        if (!WStrStr(joined, buffer)) {
          size_t at = got;
          if (at > 0) joined[at++] = u';';
          memcpy(joined + at, buffer, dirLen * sizeof(WCHAR));
          joined[at + dirLen] = 0;
          SetEnvironmentVariableW(u"PATH", joined);
        }
      }
    } else {
      const size_t chars = size_t{pathChars} + dirLen + 2;
      auto* joined = static_cast<WCHAR*>(ArenaAlloc(pdev->arena, chars * sizeof(WCHAR)));
      if (joined) {
        const DWORD got = GetEnvironmentVariableW(u"PATH", joined, static_cast<DWORD>(chars));
        if (got < chars - dirLen - 1) {
          joined[got] = 0;
          if (!WStrStr(joined, buffer)) {
            size_t at = got;
            if (at > 0) joined[at++] = u';';
            memcpy(joined + at, buffer, dirLen * sizeof(WCHAR));
            joined[at + dirLen] = 0;
            SetEnvironmentVariableW(u"PATH", joined);
          }
        }
        ArenaFree(pdev->arena, joined);
      }
    }

    if (withName) {
      const WCHAR* name = pdev->outputLibraryName;
      const size_t nameLen = WStrLen(name);
      if (nameLen == 0 || dirLen + 1 + nameLen >= bufferChars) {
        buffer[0] = 0;
        break;
      }
      buffer[dirLen] = u'\\';
      memcpy(buffer + dirLen + 1, name, nameLen * sizeof(WCHAR));
      buffer[dirLen + 1 + nameLen] = 0;
    }
    ok = TRUE;
  } while (false);
  if (!ok) buffer[0] = 0;
  return ok;
}

void PdevFree(Pdev* pdev) {
  if (!pdev) return;
  Arena* arena = pdev->arena;
  if (pdev->devmodeCopy) {
    ArenaFree(arena, pdev->devmodeCopy);
    pdev->devmodeCopy = nullptr;
  }
  pdev->module = nullptr;
  GrContextRelease(pdev->context);
  pdev->context = nullptr;
  StreamFree(&pdev->stream);
  // Clear the magic before the memory goes, so a stale handle fails the test
  // as long as the block is not reused.
  pdev->headMagic = 0;
  pdev->tailMagic = 0;
  ArenaFreeAll(arena);
}

void PdevColorTransformRelease(Pdev* pdev) {
  if (pdev->colorTransform) {
    DeleteColorTransform(pdev->colorTransform);
    pdev->colorTransform = nullptr;
  }
  if (pdev->colorProfile) {
    CloseColorProfile(pdev->colorProfile);
    pdev->colorProfile = nullptr;
  }
}

// ---- DDI ----------------------------------------------------------------------

DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                     ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                     LPWSTR pwszDeviceName, HANDLE hDriver) {
  // The device reads the printer's stored state as one load: each stored
  // file is checked once, however many of its values the set-up asks.
  const PlatLoadScope load;
  // A devmode whose dmSize does not reach past its own size fields cannot
  // be measured: its copy would be shorter than the fields DrvStartDoc
  // reads back from it.
  if (pdm) {
    WORD dmSize = 0;
    memcpy(&dmSize, reinterpret_cast<const BYTE*>(pdm) + kDmOffSize, sizeof(dmSize));
    if (dmSize < kDmOffDriverExtra + sizeof(WORD)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  Arena* arena = ArenaCreate();
  if (!arena) return nullptr;
  auto* pdev = static_cast<Pdev*>(ArenaAlloc(arena, sizeof(Pdev)));
  if (!pdev) {
    ArenaFreeAll(arena);
    return nullptr;
  }
  memset(pdev, 0, sizeof(*pdev));
  pdev->arena = arena;
  pdev->headMagic = kPdevMagic;
  pdev->tailMagic = kPdevMagic;
  pdev->printer = hDriver;
  pdev->module = GrGetModule();
  if (!pdev->module || !StreamInit(&pdev->stream, hDriver)) {
    PdevFree(pdev);
    return nullptr;
  }
  pdev->stream.owner = pdev;

  pdev->context = GrContextCreate(hDriver);
  if (!pdev->context) {
    PdevFree(pdev);
    return nullptr;
  }
  if (pdm) {
    // GDI hands over a devmode of dmSize + dmDriverExtra bytes.
    const auto* raw = reinterpret_cast<const BYTE*>(pdm);
    WORD dmSize = 0;
    WORD dmDriverExtra = 0;
    memcpy(&dmSize, raw + kDmOffSize, sizeof(dmSize));
    memcpy(&dmDriverExtra, raw + kDmOffDriverExtra, sizeof(dmDriverExtra));
    const DWORD bytes = DWORD{dmSize} + dmDriverExtra;
    if (!GrMergeDevmode(pdev->context, pdm, bytes, kGrMergeEnable)) {
      PdevFree(pdev);
      return nullptr;
    }
    pdev->devmodeCopy = static_cast<DEVMODEW*>(ArenaAlloc(arena, bytes));
    if (!pdev->devmodeCopy) {
      PdevFree(pdev);
      return nullptr;
    }
    memcpy(pdev->devmodeCopy, pdm, bytes);
  } else if (!GrMergeDevmode(pdev->context, nullptr, 0, kGrMergeEnable)) {
    PdevFree(pdev);
    return nullptr;
  }

  PdevReadSettings(pdev);

  GDIINFO gdi;
  PdevFillGdiInfo(pdev, sizeof(gdi), &gdi);
  if (pdevcaps) memcpy(pdevcaps, &gdi, cjCaps < sizeof(gdi) ? cjCaps : sizeof(gdi));

  DEVINFO devinfo;
  if (!PdevFillDevInfo(pdev, sizeof(devinfo), &devinfo, gdi.ulHTPatternSize)) {
    PdevFree(pdev);
    return nullptr;
  }
  // Device fonts are offered only in vector mode and for a driver type that
  // has them; the device-font table is loaded by the font code.
  if (pdev->rasterMode || GrItemGet(pdev->context, ItemId::zdmDriverType) == 1) {
    pdev->deviceFontCount = 0;
    pdev->deviceFonts = nullptr;
  } else {
    LONG count = 0;
    pdev->deviceFonts = FontTableCreate(pdev, pdev->module, &count);
    pdev->deviceFontCount = pdev->deviceFonts ? count : 0;
  }
  devinfo.cFonts = static_cast<ULONG>(pdev->deviceFontCount);
  if (pdi) memcpy(pdi, &devinfo, cjDevInfo < sizeof(devinfo) ? cjDevInfo : sizeof(devinfo));

  if (phsurfPatterns) memset(phsurfPatterns, 0, sizeof(HSURF) * cPat);

  // A device without its clip cache could not tell which clip the printer
  // holds; it is refused rather than run with clipping guessed.
  pdev->clipCache = ClipCacheCreate(pdev);
  if (!pdev->clipCache) {
    PdevFree(pdev);
    return nullptr;
  }
  pdev->osVersion.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  GetVersionExW(&pdev->osVersion);
  return reinterpret_cast<DHPDEV>(pdev);
}

void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  Pdev* pdev = PdevFromHandle(dhpdev);
  if (!pdev) return;
  pdev->hdev = hdev;
}

BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  Pdev* old = PdevFromHandle(dhpdevOld);
  if (!old) return FALSE;
  Pdev* pdev = PdevFromHandle(dhpdevNew);
  if (!pdev) return FALSE;
  if (!(old->flags & kPdevDocStarted)) return TRUE;

  pdev->pageNumber = old->pageNumber;
  old->flags |= kPdevContinued;
  pdev->flags |= kPdevContinued | kPdevDocStarted;
  pdev->jobId = old->jobId;

  if (!StreamFlush(&old->stream)) {
    PdevOutputFailed(old);
    return FALSE;
  }
  // The new stream writes through the old binding; its buffer stays empty
  // until the first page of the continued document resets it.
  pdev->stream.module = old->stream.module;
  pdev->stream.spool = old->stream.spool;
  pdev->stream.write = old->stream.write;
  pdev->stream.splWrite = old->stream.splWrite;

  pdev->filterPresent = old->filterPresent;
  pdev->filterOps = old->filterOps;
  pdev->filterGetInterface = old->filterGetInterface;
  pdev->filterDisposeInterface = old->filterDisposeInterface;

  if (old->jobName && old->jobNameLength > 0) {
    const size_t bytes = static_cast<size_t>(old->jobNameLength) + 1;
    auto* name = static_cast<char*>(ArenaAlloc(pdev->arena, bytes));
    if (name) {
      memcpy(name, old->jobName, bytes - 1);
      name[bytes - 1] = '\0';
      pdev->jobName = name;
      pdev->jobNameLength = old->jobNameLength;
    }
  }

  // The colour transform goes on with the document: the new device takes
  // it over and the old one forgets it, so that it is deleted once, by
  // whichever device holds it last.
  if (old->colorTransform || old->colorProfile) {
    PdevColorTransformRelease(pdev);
    pdev->colorTransform = old->colorTransform;
    pdev->colorProfile = old->colorProfile;
    old->colorTransform = nullptr;
    old->colorProfile = nullptr;
  }

  if (pdev->rasterMode) {
    static constexpr WORD kJobStrings[] = {ItemId::zdmUserCode,     ItemId::zdmOwnerName,
                                           ItemId::zdmJOBPassword,  ItemId::zdmUserID,
                                           ItemId::zdmDocumentName, ItemId::zdmTelNo,
                                           ItemId::zdmTelLine,      ItemId::zdmStoredPassword};
    for (WORD id : kJobStrings) GrItemCopy(old->context, pdev->context, id);
    if (GrJobControlEnabled(old->context)) {
      GrItemCopy(old->context, pdev->context, ItemId::wdmAuthenticationUserName);
      GrItemCopy(old->context, pdev->context, ItemId::wdmAuthenticationNetworkKey);
      GrItemCopy(old->context, pdev->context, ItemId::wdmAuthenticationPassword);
    }
  }

  // The printer's glyphs of the old device are not the new one's.
  GlyphCacheClear(old);
  pdev->downloadCounter = old->downloadCounter;
  pdev->takeOver = old->takeOver;

  // A job that takes over its settings keeps them across the reset: the
  // new devmode takes the old one's job-wide values (its page-level ones
  // stay), and with it the old pass-through and print method.
  if (pdev->takeOver && JobMergePageDevmode(old->devmodeCopy, pdev->devmodeCopy)) {
    pdev->passThrough = old->passThrough;
    pdev->printMethod = old->printMethod;
    pdev->printMethod7 = old->printMethod7;
  }
  // API use and preview-ready are the document's, read at its start: the
  // new device goes on in the same profile.
  pdev->apiUse = old->apiUse;
  pdev->previewReady = old->previewReady;
  if (pdev->apiUse || pdev->previewReady) pdev->plainFit = 0;
  PdevSetImageProfile(pdev);
  return TRUE;
}

void DrvDisablePDEV(DHPDEV dhpdev) {
  Pdev* pdev = PdevFromHandle(dhpdev);
  if (!pdev) return;
  ClipCacheFree(pdev, pdev->clipCache);
  pdev->clipCache = nullptr;
  if (pdev->palette) {
    EngDeletePalette(pdev->palette);
    pdev->palette = nullptr;
  }
  FontTableFree(pdev, static_cast<DeviceFontTable*>(pdev->deviceFonts));
  pdev->deviceFonts = nullptr;
  pdev->deviceFontCount = 0;
  if (pdev->filterCatalogue) {
    GrFilterCatalogueFree(pdev->filterCatalogue);
    pdev->filterCatalogue = nullptr;
  }
  PdevColorTransformRelease(pdev);
  PdevFree(pdev);
}
