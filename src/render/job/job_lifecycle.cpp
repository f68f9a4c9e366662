// The document and page calls: DrvStartDoc binds the device's output stream
// to the output library (or a filter plug-in) and opens the spool job;
// DrvStartPage writes the job header records on the first page and the page
// header on every page; DrvSendPage flushes the page's display list and
// writes the page end; DrvEndDoc closes the job and unloads the library.
// The output library and filter are told of every page boundary before the
// page's bytes are sent, so neither may assume the bytes fall inside a page.
#include <cstring>
#include <string>

#include "render/device/ddi_functions.h"
#include "render/stream/display_list.h"
#include "render/stream/spool_format.h"
#include "render/draw/draw_state.h"
#include "render/draw/text_glyph_cache.h"
#include "render/job/filter_ops.h"
#include "settings/item_ids.h"
#include "render/device/gr_services.h"
#include "render/job/job_engine.h"
#include "render/job/job_name.h"
#include "devmode/job_spooler.h"
#include "render/device/pdev.h"
#include "devmode/pjl_header.h"
#include "settings/devmode_layout.h"
#include "win/ddi.h"
#include "plat/load.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/wcrt.h"

namespace {

// Merge flags of the job's settings refresh at the start of a document.
constexpr DWORD kMergeStartDoc = 0x20008;

// The output library's exports (the spooler's driver spool functions).
typedef HANDLE (*SplStartDocFn)(HANDLE printer, DWORD jobId);
typedef BOOL (*SplHandleFn)(HANDLE spool);

template <class Fn>
Fn Export(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Fn>(GetProcAddress(module, name)) : nullptr;
}

// Calls a DrvSpl* boundary function when the module has it; results are
// ignored, as the library only takes note.
void TellOutput(HMODULE module, const char* name, HANDLE spool) {
  if (auto fn = Export<SplHandleFn>(module, name)) fn(spool);
}

void DropFilter(Pdev* pdev) {
  if (pdev->filterCatalogue) {
    GrFilterCatalogueFree(pdev->filterCatalogue);
    pdev->filterCatalogue = nullptr;
  }
  FilterFreeArgs(static_cast<FilterArgs*>(pdev->filterNames));
  pdev->filterNames = nullptr;
  pdev->filterPresent = 0;
}

// Finds the plug-in's two exports and asks for its table.
BOOL FilterBind(Pdev* pdev) {
  HMODULE module = pdev->stream.module;
  pdev->filterGetInterface = Export<FilterGetInterfaceFn>(module, "IZEMAGetInterface");
  pdev->filterDisposeInterface = Export<FilterDisposeInterfaceFn>(module, "IZEMADisposeInterface");
  if (!pdev->filterGetInterface) return FALSE;
  FilterOps* ops = nullptr;
  if (!pdev->filterGetInterface(kFilterInterfaceVersion, &ops) || !ops) return FALSE;
  pdev->filterOps = ops;
  return TRUE;
}

bool UsingFilter(const Pdev* pdev) { return pdev->filterPresent && pdev->filterOps; }

// Binds the output: a filter plug-in when one is catalogued and loads,
// else the output library. FALSE when nothing usable was loaded.
BOOL BindOutput(Pdev* pdev) {
  WCHAR path[MAX_PATH];
  const BOOL havePath = PdevGetOutputLibraryPath(pdev, pdev->printer, path, MAX_PATH, TRUE);
  HMODULE module = nullptr;
  if (pdev->filterPresent) {
    char pathAnsi[2 * MAX_PATH + 2] = {};
    if (havePath) {
      ULONG bytes = 0;
      EngUnicodeToMultiByteN(pathAnsi, sizeof(pathAnsi) - 1, &bytes, path,
                             static_cast<ULONG>(WStrLen(path) * sizeof(WCHAR)));
      pathAnsi[bytes < sizeof(pathAnsi) ? bytes : sizeof(pathAnsi) - 1] = '\0';
    }
    auto* args = FilterBuildArgs(pdev->filterCatalogue, pathAnsi);
    pdev->filterNames = args;
    if (!args) {
      DropFilter(pdev);
    } else if (args->count <= 2) {
      // No catalogued filter names an install path: the list holds only the
      // output library, which is no filter. Printing goes to it directly.
      DropFilter(pdev);
    } else {
      module = LoadLibraryA(args->args[0]);
      if (!module) DropFilter(pdev);
    }
  }
  if (!pdev->filterPresent && havePath) module = LoadLibraryW(path);
  pdev->stream.module = module;

  if (pdev->filterPresent) {
    if (!module || !FilterBind(pdev)) {
      if (module) FreeLibrary(module);
      pdev->stream.module = nullptr;
      pdev->filterOps = nullptr;
      DropFilter(pdev);
      return FALSE;
    }
    pdev->stream.write = pdev->filterOps->FilterWrite;
    return TRUE;
  }
  if (!module) return FALSE;
  pdev->stream.splWrite = Export<StreamSplWriteFn>(module, "DrvSplWritePrinter");
  return TRUE;
}

// Opens the spool job on the bound output.
BOOL OpenSpoolJob(Pdev* pdev, DWORD jobId) {
  if (UsingFilter(pdev)) {
    auto* args = static_cast<FilterArgs*>(pdev->filterNames);
    if (!pdev->filterOps->FilterOpen ||
        !pdev->filterOps->FilterOpen(&pdev->stream.spool, args ? args->args : nullptr))
      return FALSE;
    if (pdev->filterOps->FilterStartDoc)
      pdev->filterOps->FilterStartDoc(pdev->stream.spool, pdev->printer, jobId);
    return TRUE;
  }
  HMODULE module = pdev->stream.module;
  auto start = Export<SplStartDocFn>(module, "DrvSplStartDocEx");
  if (!start) start = Export<SplStartDocFn>(module, "DrvSplStartDoc");
  if (start) pdev->stream.spool = start(pdev->printer, jobId);
  return TRUE;
}

// Unloads what BindOutput loaded and forgets the binding.
void UnbindOutput(Pdev* pdev) {
  if (pdev->stream.module && FreeLibrary(pdev->stream.module)) pdev->stream.module = nullptr;
  pdev->stream.write = nullptr;
  pdev->stream.splWrite = nullptr;
  pdev->filterOps = nullptr;
}

void FreeJobName(Pdev* pdev) {
  if (pdev->jobName) ArenaFree(pdev->arena, pdev->jobName);
  pdev->jobName = nullptr;
  pdev->jobNameLength = 0;
}

// Keeps the document name in the ANSI code page as the job name.
void StoreJobName(Pdev* pdev, const WCHAR* docName) {
  size_t chars = WStrLen(docName);
  if (chars == 0) return;
  if (chars > kJobNameMaxChars) chars = kJobNameMaxChars;
  const size_t bytes = 2 * chars + 2;
  auto* name = static_cast<char*>(ArenaAlloc(pdev->arena, bytes));
  if (!name) return;
  memset(name, 0, bytes);
  ULONG written = 0;
  EngUnicodeToMultiByteN(name, static_cast<ULONG>(bytes - 1), &written, const_cast<WCHAR*>(docName),
                         static_cast<ULONG>(chars * sizeof(WCHAR)));
  if (written >= bytes) written = static_cast<ULONG>(bytes - 1);
  name[written] = '\0';
  pdev->jobName = name;
  pdev->jobNameLength = static_cast<SHORT>(written);
}

BOOL WriteJobName(Pdev* pdev) {
  char payload[kJobNamePayloadMax];
  const size_t n = JobFormatNameRecord(pdev->jobName, static_cast<size_t>(pdev->jobNameLength), payload);
  // Header and payload both decide: a record cut after its header would
  // announce bytes that never come.
  return SpoolWriteRecord(&pdev->stream, kSpoolJobHeader, payload, static_cast<DWORD>(n));
}

// Room for a header's text generated in one pass: the model's job header is
// under a kilobyte; a larger one is measured first.
constexpr DWORD kHeaderRoom = 2048;

// Writes a PJL header record whose text the generator makes from the
// settings. The text is generated once, into a block with room for the
// usual headers, and sent with its record header in one write; only a text
// that does not fit that room is measured and generated again at its size
// (SpoolWriteTemplate), so the bytes sent are the same either way.
BOOL WriteHeaderRecord(OutputStream* stream, DriverContext* ctx, BYTE tag, PjlGenerator generator) {
  auto* block = static_cast<BYTE*>(ArenaAlloc(stream->arena, kSpoolRecordHeaderSize + kHeaderRoom));
  if (!block) return FALSE;
  DWORD length = 0;
  const bool fits = generator(ctx, kHeaderRoom, block + kSpoolRecordHeaderSize, &length) >= 0 && length <= kHeaderRoom;
  BOOL ok = FALSE;
  if (fits) {
    SpoolPutHeader(block, tag, length);
    ok = StreamWrite(stream, block, kSpoolRecordHeaderSize + length);
  }
  ArenaFree(stream->arena, block);
  return fits ? ok : SpoolWriteTemplate(stream, ctx, tag, generator);
}

BOOL WriteNotification(Pdev* pdev) {
  DriverContext* ctx = pdev->context;
  const DWORD supported = static_cast<DWORD>(GrItemGet(ctx, ItemId::zdmSupportFunc2SelectJobComplete) +
                                             2 * GrItemGet(ctx, ItemId::zdmSupportFunc2SelectJobErr));
  const DWORD selected = static_cast<DWORD>(GrItemGet(ctx, ItemId::zdmFunc2SelectJobComplete) +
                                            2 * GrItemGet(ctx, ItemId::zdmFunc2SelectJobErr));
  char payload[64];
  const size_t n = JobFormatNotification(supported & selected, payload, sizeof(payload));
  return SpoolWriteRecord(&pdev->stream, kSpoolJobHeader, payload, static_cast<DWORD>(n));
}

BOOL WriteDevmodeBytes(Pdev* pdev);

// The job's devmode as the printer's preview needs it: at least the whole
// 1,236 bytes, never more than the settings buffer holds.
BOOL WriteDevmodeRecord(Pdev* pdev) {
  DriverContext* ctx = pdev->context;
  // The printer receives the paper values the application chose: the job's
  // paper fits are undone for the record and applied again after it.
  const LONG front = GrItemGet(ctx, ItemId::zdmFrontFunc);
  const bool fitOutput = (front & 0x8) != 0;
  const bool fitStandard = (front & 0x20) != 0;
  if (fitOutput) JobUnfitOutputPaper(ctx);
  if (fitStandard) JobUnfitStandardSize(ctx);
  const BOOL written = WriteDevmodeBytes(pdev);
  if (fitOutput && JobFitSavedA(ctx)) {
    JobFitOutputPaper(ctx);
    JobSetFitSavedA(ctx, FALSE);
  }
  if (fitStandard && JobFitSavedB(ctx)) {
    JobFitStandardSize(ctx);
    JobSetFitSavedB(ctx, FALSE);
  }
  return written;
}

BOOL WriteDevmodeBytes(Pdev* pdev) {
  DWORD have = 0;
  const BYTE* settings = JobSettingsBuffer(pdev->context, &have);
  if (!settings || have < kDevmodeFullSize) return FALSE;
  WORD dmSize = 0;
  WORD dmDriverExtra = 0;
  memcpy(&dmSize, settings + kDmOffSize, sizeof(dmSize));
  memcpy(&dmDriverExtra, settings + kDmOffDriverExtra, sizeof(dmDriverExtra));
  DWORD length = DWORD{dmSize} + dmDriverExtra;
  if (length < kDevmodeFullSize) length = kDevmodeFullSize;
  // A devmode that claims more than the buffer holds would send the bytes
  // after it: the record is cut to the buffer.
  if (length > have) length = have;
  return SpoolWriteRecord(&pdev->stream, kSpoolDevmode, settings, length);
}

bool PassThroughPage(const Pdev* pdev) { return pdev->passThrough && pdev->pageNumber == 1; }

}  // namespace

BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  Pdev* pdev = PdevFromSurface(pso);
  if (!pdev) return FALSE;
  // The job's start reads the printer's stored state as one load.
  const PlatLoadScope load;
  DriverContext* ctx = pdev->context;
  if (dwJobId) pdev->jobId = dwJobId;

  // The job's own settings: the stored settings and the devmode the device
  // was made with, keeping the job strings the escapes set.
  DWORD dmBytes = 0;
  if (pdev->devmodeCopy) {
    const auto* raw = reinterpret_cast<const BYTE*>(pdev->devmodeCopy);
    WORD dmSize = 0;
    WORD dmDriverExtra = 0;
    memcpy(&dmSize, raw + kDmOffSize, sizeof(dmSize));
    memcpy(&dmDriverExtra, raw + kDmOffDriverExtra, sizeof(dmDriverExtra));
    dmBytes = DWORD{dmSize} + dmDriverExtra;
  }
  JobRefreshSettings(ctx, pdev->devmodeCopy, dmBytes, kMergeStartDoc, pdev->printer, pdev->jobId);

  pdev->apiUse = static_cast<DWORD>(GrItemGet(ctx, ItemId::zdmAPIUseFlag));
  pdev->previewReady = JobPreviewReady(ctx) != 0 ? 1 : 0;
  if (pdev->apiUse || pdev->previewReady) pdev->plainFit = 0;
  PdevSetImageProfile(pdev);

  // A print method changed in the printer's INI since the devmode was made
  // wins: the settings are merged again without the devmode.
  LONG stored = 0;
  if (JobStoredPrintMethod(ctx, &stored) && stored != GrItemGet(ctx, ItemId::zdmPrnMethod) &&
      !GrMergeDevmode(ctx, nullptr, 0, kMergeStartDoc))
    return FALSE;

  const bool continued = (pdev->flags & kPdevContinued) != 0;
  if (!continued) {
    if (!BindOutput(pdev)) return FALSE;
    if (!OpenSpoolJob(pdev, dwJobId)) {
      UnbindOutput(pdev);
      DropFilter(pdev);
      return FALSE;
    }
  }

  pdev->flags |= kPdevDocStarted;
  if (!continued) {
    pdev->pageNumber = 0;
    pdev->flags &= ~kPdevPageOpen;
  }
  FreeJobName(pdev);

  // With the EMF spool extension the spooler's name of the job wins; the
  // room for it (32 KB) is made only then.
  std::u16string spooled;
  const WCHAR* docName = pwszDocName;
  if (pdev->emfSpoolExtension) {
    spooled.assign(kJobNameMaxChars + 1, u'\0');
    if (JobSpoolerDocumentName(pdev->printer, pdev->jobId, spooled.data(), spooled.size())) docName = spooled.data();
  }
  if (docName) StoreJobName(pdev, docName);
  return TRUE;
}

BOOL DrvStartPage(SURFOBJ* pso) {
  Pdev* pdev = PdevFromSurface(pso);
  if (!pdev) return FALSE;
  pdev->pageStarted = 1;
  if (UsingFilter(pdev)) {
    if (pdev->filterOps->FilterStartPage) pdev->filterOps->FilterStartPage(pdev->stream.spool);
  } else {
    TellOutput(pdev->stream.module, "DrvSplStartPage", pdev->stream.spool);
  }
  if (PdevOutputFailed(pdev)) return FALSE;
  if (pdev->flags & kPdevPageOpen) return TRUE;

  pdev->flags |= kPdevPageOpen;
  ++pdev->pageNumber;
  OutputStream* stream = &pdev->stream;
  DriverContext* ctx = pdev->context;
  const bool firstPage = pdev->pageNumber == 1;
  // With pass-through the application's own bytes are page 1: its display
  // list is never sent.
  if (PassThroughPage(pdev)) stream->flags |= kStreamDiscardList;
  else stream->flags &= ~kStreamDiscardList;

  if (firstPage || (pdev->flags & kPdevContinued)) {
    pdev->flags &= ~kPdevContinued;
    StreamReset(stream);
    if (!WriteHeaderRecord(stream, ctx, kSpoolJobHeader, PjlGenJobStart)) return FALSE;
    if (firstPage && pdev->jobName && pdev->jobNameLength > 0 && !WriteJobName(pdev)) return FALSE;
    if (firstPage &&
        (JobItemShown(ctx, ItemId::zdmFunc2SelectJobComplete) || JobItemShown(ctx, ItemId::zdmFunc2SelectJobErr)) &&
        !WriteNotification(pdev))
      return FALSE;
    if (pdev->previewReady && !WriteDevmodeRecord(pdev)) return FALSE;
  }

  if (!PassThroughPage(pdev)) {
    if (!WriteHeaderRecord(stream, ctx, kSpoolPageHeader, PjlGenPageStart)) return FALSE;
    if (!SpoolWriteHeader(stream, kSpoolPageDataStart, 0)) return FALSE;
  }

  // Clip, drawing-state and font-select caches: all sent again on this page.
  GsInvalidateCaches(pdev);

  if (!PassThroughPage(pdev) &&
      !DlPutBeginPage(stream, static_cast<DWORD>(pdev->printableWidthDots),
                      static_cast<DWORD>(pdev->printableLengthDots), pdev->resolution,
                      pdev->resolution))
    return FALSE;
  // From here the page's display list is flushed at the page's end, never
  // thrown away: image rows may leave for the output library early.
  stream->flags |= kStreamPageOpen;
  return TRUE;
}

BOOL DrvSendPage(SURFOBJ* pso) {
  Pdev* pdev = PdevFromSurface(pso);
  if (!pdev) return FALSE;
  OutputStream* stream = &pdev->stream;
  // The glyph cache is emptied with each page; a new download generation
  // starts with the next page.
  GlyphCacheClear(pdev);
  stream->flags &= ~kStreamPageOpen;

  if (UsingFilter(pdev)) {
    if (pdev->filterOps->FilterEndPage && !pdev->filterOps->FilterEndPage(stream->spool))
      return FALSE;
  } else {
    TellOutput(stream->module, "DrvSplEndPage", stream->spool);
  }
  const bool passThrough = PassThroughPage(pdev);
  if (!passThrough && !DlPutEndPage(stream)) return FALSE;
  if (!StreamFlush(stream)) {
    PdevOutputFailed(pdev);
    return FALSE;
  }
  if (!passThrough && !WriteHeaderRecord(stream, pdev->context, kSpoolPageEnd, PjlGenPageEnd)) {
    PdevOutputFailed(pdev);
    return FALSE;
  }
  if (!(pdev->flags & kPdevPageOpen)) ++pdev->pageNumber;
  pdev->flags &= ~kPdevPageOpen;
  pdev->pageStarted = 0;
  return TRUE;
}

BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl) {
  Pdev* pdev = PdevFromSurface(pso);
  if (!pdev) return FALSE;
  OutputStream* stream = &pdev->stream;
  if (UsingFilter(pdev)) {
    FilterOps* ops = pdev->filterOps;
    if (ops->FilterEndDoc) ops->FilterEndDoc(stream->spool);
    if (ops->FilterClose) ops->FilterClose(stream->spool);
    if (pdev->filterDisposeInterface) pdev->filterDisposeInterface(ops);
  } else if (stream->module) {
    TellOutput(stream->module, "DrvSplEndDoc", stream->spool);
    TellOutput(stream->module, "DrvSplClose", stream->spool);
  }
  UnbindOutput(pdev);
  FilterFreeArgs(static_cast<FilterArgs*>(pdev->filterNames));
  pdev->filterNames = nullptr;
  FreeJobName(pdev);
  pdev->flags &= ~(kPdevDocStarted | kPdevContinued);
  return TRUE;
}
