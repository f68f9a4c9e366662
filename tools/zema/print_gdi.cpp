// The GDI layer of `zema print` (see print_gdi.h). The layer is an
// in-process library: its DrvEnableDriver loads the real graphics library
// and hands the player the graphics library's own function table with the
// document calls routed through the layer, which sends the document event
// and then makes the graphics library's call. "gdi32.dll" is an in-process
// library too, whose ExtEscape reaches the graphics library of the job.
#include "print_gdi.h"

#include <cstring>
#include <mutex>

#include "plat/loader.h"
#include "win/ddi.h"
#include "win/kernel.h"
#include "win/loader.h"

namespace zemagdi {
namespace {

// Document-event codes GDI sends (the interface library's own names).
enum : int {
  kCreateDcPre = 1,
  kCreateDcPost = 2,
  kStartDoc = 5,
  kStartPage = 6,
  kEndPage = 7,
  kEndDoc = 8,
  kDeleteDc = 10,
  kStartDocPost = 13,
};

constexpr char kLayerName[] = "zemagdi";
constexpr WCHAR kLayerWideName[] = u"zemagdi";
constexpr WCHAR kGdiName[] = u"gdi32";

// The job in force and the graphics library behind the layer.
struct Layer {
  GdiJob* job = nullptr;
  HMODULE driver = nullptr;
  std::vector<DRVFN> table;  // the graphics library's table, calls rerouted
  PFN real[128] = {};        // its own functions by index
  HANDLE printer = nullptr;  // the hDriver of the device
  SURFOBJ* surface = nullptr;  // the device's surface while a document runs
  // The device context the interface library is told of: this layer.
  HDC Dc() { return reinterpret_cast<HDC>(this); }
};
Layer g_layer;
std::mutex g_mu;  // one job at a time

template <typename F>
F Real(ULONG index) {
  return index < 128 ? reinterpret_cast<F>(g_layer.real[index]) : nullptr;
}

void Event(int code) {
  GdiJob* job = g_layer.job;
  if (!job || !job->docEvent) return;
  const INT answer = job->docEvent(g_layer.printer, g_layer.Dc(), code, 0, nullptr, 0, nullptr);
  job->events.emplace_back(code, answer);
}

ULONG CallEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  auto esc = Real<PFN_DrvEscape>(INDEX_DrvEscape);
  if (!esc) return 0;
  const ULONG answer = esc(pso, iEsc, cjIn, pvIn, cjOut, pvOut);
  if (GdiJob* job = g_layer.job) {
    EscapeSeen seen;
    seen.escape = iEsc;
    seen.bytes = cjIn;
    if (pvIn && cjIn) seen.input.assign(static_cast<const BYTE*>(pvIn), static_cast<const BYTE*>(pvIn) + cjIn);
    seen.answer = answer;
    job->escapes.push_back(std::move(seen));
  }
  return answer;
}

// ---- The rerouted calls ---------------------------------------------------

DHPDEV LayerEnablePDEV(DEVMODEW* pdm, LPWSTR logAddress, ULONG cPat, HSURF* patterns, ULONG cjCaps,
                       ULONG* caps, ULONG cjDevInfo, DEVINFO* devinfo, HDEV hdev, LPWSTR deviceName,
                       HANDLE hDriver) {
  g_layer.printer = hDriver;
  Event(kCreateDcPre);
  DHPDEV pdev = Real<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV)(pdm, logAddress, cPat, patterns, cjCaps, caps,
                                                             cjDevInfo, devinfo, hdev, deviceName, hDriver);
  if (pdev) Event(kCreateDcPost);
  return pdev;
}

void LayerDisablePDEV(DHPDEV pdev) {
  Event(kDeleteDc);
  Real<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(pdev);
}

BOOL LayerStartDoc(SURFOBJ* pso, LPWSTR docName, DWORD jobId) {
  g_layer.surface = pso;
  Event(kStartDoc);
  const BOOL ok = Real<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(pso, docName, jobId);
  if (ok) Event(kStartDocPost);
  return ok;
}

BOOL LayerStartPage(SURFOBJ* pso) {
  g_layer.surface = pso;
  Event(kStartPage);
  return Real<PFN_DrvStartPage>(INDEX_DrvStartPage)(pso);
}

BOOL LayerSendPage(SURFOBJ* pso) {
  Event(kEndPage);
  return Real<PFN_DrvSendPage>(INDEX_DrvSendPage)(pso);
}

BOOL LayerEndDoc(SURFOBJ* pso, FLONG fl) {
  Event(kEndDoc);
  const BOOL ok = Real<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(pso, fl);
  g_layer.surface = nullptr;
  return ok;
}

ULONG LayerEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  return CallEscape(pso, iEsc, cjIn, pvIn, cjOut, pvOut);
}

struct Reroute {
  ULONG index;
  PFN fn;
};
const Reroute kReroutes[] = {
    {INDEX_DrvEnablePDEV, reinterpret_cast<PFN>(&LayerEnablePDEV)},
    {INDEX_DrvDisablePDEV, reinterpret_cast<PFN>(&LayerDisablePDEV)},
    {INDEX_DrvStartDoc, reinterpret_cast<PFN>(&LayerStartDoc)},
    {INDEX_DrvStartPage, reinterpret_cast<PFN>(&LayerStartPage)},
    {INDEX_DrvSendPage, reinterpret_cast<PFN>(&LayerSendPage)},
    {INDEX_DrvEndDoc, reinterpret_cast<PFN>(&LayerEndDoc)},
    {INDEX_DrvEscape, reinterpret_cast<PFN>(&LayerEscape)},
};

// ---- The layer's library ----------------------------------------------------

BOOL LayerEnableDriver(ULONG engineVersion, ULONG cj, DRVENABLEDATA* ded) {
  GdiJob* job = g_layer.job;
  if (!job || !ded || cj < sizeof(DRVENABLEDATA)) return FALSE;
  g_layer.driver = LoadLibraryW(job->driver.c_str());
  auto enable = g_layer.driver ? reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(g_layer.driver, "DrvEnableDriver"))
                               : nullptr;
  if (!enable) {
    job->error = "the graphics library could not be loaded";
    return FALSE;
  }
  DRVENABLEDATA real{};
  if (!enable(engineVersion, sizeof real, &real)) return FALSE;
  g_layer.table.assign(real.pdrvfn, real.pdrvfn + real.c);
  for (DRVFN& f : g_layer.table) {
    if (f.iFunc >= 128) continue;
    g_layer.real[f.iFunc] = f.pfn;
    for (const Reroute& r : kReroutes)
      if (r.index == f.iFunc) f.pfn = r.fn;
  }
  *ded = real;
  ded->pdrvfn = g_layer.table.data();
  return TRUE;
}

void LayerDisableDriver() {
  if (!g_layer.driver) return;
  if (auto disable = reinterpret_cast<PFN_DrvDisableDriver>(GetProcAddress(g_layer.driver, "DrvDisableDriver")))
    disable();
}

// GDI's ExtEscape on the job's device context: the graphics library's
// DrvEscape on the device's surface. -1 for another context or no device.
int GdiExtEscape(HDC hdc, int escape, int cbInput, LPCSTR input, int cbOutput, LPSTR output) {
  if (hdc != g_layer.Dc() || !g_layer.surface || cbInput < 0 || cbOutput < 0) return -1;
  return static_cast<int>(CallEscape(g_layer.surface, static_cast<ULONG>(escape), static_cast<ULONG>(cbInput),
                                     const_cast<char*>(input), static_cast<ULONG>(cbOutput), output));
}

const PlatExport kLayerExports[] = {
    {"DrvEnableDriver", reinterpret_cast<FARPROC>(&LayerEnableDriver)},
    {"DrvDisableDriver", reinterpret_cast<FARPROC>(&LayerDisableDriver)},
    {nullptr, nullptr},
};
const PlatExport kGdiExports[] = {
    {"ExtEscape", reinterpret_cast<FARPROC>(&GdiExtEscape)},
    {nullptr, nullptr},
};

}  // namespace

const char* GdiBegin(GdiJob* job) {
  g_mu.lock();
  g_layer = Layer{};
  g_layer.job = job;
  PlatRegisterModule(kLayerWideName, kLayerExports);
  PlatRegisterModule(kGdiName, kGdiExports);
  return kLayerName;
}

void GdiEnd() {
  PlatRegisterModule(kLayerWideName, nullptr);
  PlatRegisterModule(kGdiName, nullptr);
  if (g_layer.driver) FreeLibrary(g_layer.driver);
  g_layer = Layer{};
  g_mu.unlock();
}

}  // namespace zemagdi
