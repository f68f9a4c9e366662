// Benchmarks of the graphics driver's core: DrvEnablePDEV + DrvDisablePDEV
// per device, path records per second through DrvFillPath and
// DrvStrokePath (alone, and in the job benchmark's page pattern of a stroke
// and a fill in changing colours), and glyphs per second through DrvTextOut (device text,
// cached and uncached glyph bitmaps of a real font) on a device surface
// (the display list is dropped whenever it passes 1 MB, as a page flush
// would), and image bytes per second into the stream for a 24-bit A4 page
// at 600 dpi with that page's peak memory.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "support/bench_root.h"
#include "fake_services.h"
#include "plat/ddi_objects.h"
#include "plat/plat.h"
#include "render/device/ddi_functions.h"
#include "render/device/driver_entry.h"
#include "render/device/pdev.h"
#include "render/draw/text_glyph_cache.h"
#include "settings/item_ids.h"

namespace {

int g_module;
int g_printer;

struct Device {
  HDEV hdev = nullptr;
  Pdev* pdev = nullptr;
  HSURF hsurf = nullptr;
  SURFOBJ* so = nullptr;

  explicit Device(const std::map<WORD, LONG>& items = {}) {
    FakeReset();
    for (const auto& [id, v] : items) Fake().values[id] = v;
    GrSetModule(reinterpret_cast<HMODULE>(&g_module));
    DRVENABLEDATA ded{};
    DrvEnableDriver(DDI_DRIVER_VERSION_NT5, sizeof(ded), &ded);
    hdev = EngPlatCreateDevice(&ded);
    GDIINFO gdi{};
    DEVINFO devinfo{};
    DHPDEV dh = DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof(gdi),
                              reinterpret_cast<ULONG*>(&gdi), sizeof(devinfo), &devinfo, hdev,
                              nullptr, &g_printer);
    if (!dh) std::abort();
    pdev = reinterpret_cast<Pdev*>(dh);
    EngPlatSetDevicePdev(hdev, dh);
    DrvCompletePDEV(dh, hdev);
    hsurf = DrvEnableSurface(dh);
    so = EngLockSurface(hsurf);
    if (!so) std::abort();
  }
  ~Device() {
    EngUnlockSurface(so);
    DrvDisableSurface(reinterpret_cast<DHPDEV>(pdev));
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
    EngPlatDeleteDevice(hdev);
  }
  // Drops the buffered list once it is large, as the page's flush would.
  void Drain() {
    if (pdev->stream.pending > 0x100000) StreamReset(&pdev->stream);
  }
};

void MakeRoot() {
  static bool done = false;
  if (done) return;
  BenchMakeRoot("driver");
  done = true;
}

void BM_EnableDisablePdev(benchmark::State& state) {
  MakeRoot();
  FakeReset();
  GrSetModule(reinterpret_cast<HMODULE>(&g_module));
  DRVENABLEDATA ded{};
  DrvEnableDriver(DDI_DRIVER_VERSION_NT5, sizeof(ded), &ded);
  HDEV hdev = EngPlatCreateDevice(&ded);
  for (auto _ : state) {
    GDIINFO gdi{};
    DEVINFO devinfo{};
    DHPDEV dh = DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof(gdi),
                              reinterpret_cast<ULONG*>(&gdi), sizeof(devinfo), &devinfo, hdev,
                              nullptr, &g_printer);
    if (!dh) std::abort();
    DrvDisablePDEV(dh);
  }
  EngPlatDeleteDevice(hdev);
}
BENCHMARK(BM_EnableDisablePdev);

// Fills of a polygon of n points with unchanged state: path records only.
void BM_FillPath(benchmark::State& state) {
  MakeRoot();
  Device d;
  ddi::PathBuilder path;
  path.MoveTo(ddi::Pt(0, 0));
  for (int i = 1; i < state.range(0); ++i) path.LineTo(ddi::Pt(i * 7 % 500, i * 13 % 700));
  path.Close();
  ddi::Brush brush;
  brush.SetSolid(0x336699);
  for (auto _ : state) {
    if (!DrvFillPath(d.so, path.Get(), nullptr, brush.Get(), nullptr, 0x0D0D, FP_WINDINGMODE))
      std::abort();
    d.Drain();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["points/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FillPath)->Arg(4)->Arg(64)->Arg(1024);

// Dashed cosmetic strokes with a colour change every call: line attributes
// are built each time, colours and the path are sent each time.
void BM_StrokeDashedChangingColour(benchmark::State& state) {
  MakeRoot();
  Device d;
  ddi::PathBuilder path;
  path.MoveTo(ddi::Pt(10, 10)).LineTo(ddi::Pt(400, 10)).BezierTo(ddi::Pt(450, 50), ddi::Pt(450, 90),
                                                               ddi::Pt(400, 130));
  ddi::Brush pen;
  FLOAT_LONG style[2];
  style[0].l = 3;
  style[1].l = 1;
  LINEATTRS la{};
  la.fl = LA_STYLED;
  la.cstyle = 2;
  la.pstyle = style;
  ULONG colour = 0;
  for (auto _ : state) {
    pen.SetSolid(colour++ & 0xFFFFFF);
    if (!DrvStrokePath(d.so, path.Get(), nullptr, nullptr, pen.Get(), nullptr, &la, 0x0D0D))
      std::abort();
    d.Drain();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StrokeDashedChangingColour);

// Strokes of 8 figures, one closed: one record per figure.
void BM_StrokePerFigure(benchmark::State& state) {
  MakeRoot();
  Device d;
  ddi::PathBuilder path;
  for (int f = 0; f < 8; ++f) {
    path.MoveTo(ddi::Pt(f * 20, 0)).LineTo(ddi::Pt(f * 20 + 10, 0)).LineTo(ddi::Pt(f * 20 + 10, 10));
    if (f == 0) path.Close();
  }
  ddi::Brush pen;
  pen.SetSolid(0);
  LINEATTRS la{};
  for (auto _ : state) {
    if (!DrvStrokePath(d.so, path.Get(), nullptr, nullptr, pen.Get(), nullptr, &la, 0x0D0D))
      std::abort();
    d.Drain();
  }
  state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_StrokePerFigure);

// The job benchmark's page pattern, one path pair per iteration: a stroked
// 3-point polyline with a 1-pixel pen and a filled closed triangle, the pen
// and the brush changing colour from path to path, under a trivial clip and
// an identity transform (as the page player passes them). Each path sends a
// colour record and its path record: the driver's own cost per path.
void BM_PagePathPairs(benchmark::State& state) {
  MakeRoot();
  Device d;
  ddi::Region clip;
  clip.SetTrivial();
  ddi::Xform xform;
  ddi::PathBuilder line;
  line.MoveTo(ddi::Pt(50, 50)).LineTo(ddi::Pt(110, 80)).LineTo(ddi::Pt(140, 55));
  ddi::PathBuilder triangle;
  triangle.MoveTo(ddi::Pt(50, 90)).LineTo(ddi::Pt(130, 90)).LineTo(ddi::Pt(90, 150)).Close();
  ddi::Brush pens[2];
  pens[0].SetSolid(0x000000);
  pens[1].SetSolid(0x0000FF);
  ddi::Brush brushes[2];
  brushes[0].SetSolid(0xFF0000);
  brushes[1].SetSolid(0x00A000);
  LINEATTRS la{};
  la.elWidth.l = 1;
  la.eMiterLimit = 10.0f;
  POINTL org{0, 0};
  unsigned i = 0;
  for (auto _ : state) {
    if (!DrvStrokePath(d.so, line.Get(), clip.Get(), xform.Get(), pens[i & 1].Get(), &org, &la,
                       0x0D0D))
      std::abort();
    if (!DrvFillPath(d.so, triangle.Get(), clip.Get(), brushes[i % 3 != 0].Get(), &org, 0x0D0D,
                     FP_ALTERNATEMODE))
      std::abort();
    ++i;
    d.Drain();
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_PagePathPairs);

constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::u16string kLine = u"The quick brown fox jumps over the lazy dog 0123456789";

// Device text: one proportional string run per call.
void BM_TextDevice(benchmark::State& state) {
  MakeRoot();
  Device d;
  ddi::Font font;
  if (!font.SetFile(kSans, 50)) std::abort();
  ddi::TextRun run;
  run.Set(font, kLine, POINTL{100, 200}, 0, true);
  ddi::Brush fore;
  fore.SetSolid(0);
  for (auto _ : state) {
    if (!DrvTextOut(d.so, run.Get(), font.Get(), nullptr, nullptr, nullptr, fore.Get(), nullptr, nullptr, 0x0D0D))
      std::abort();
    d.Drain();
  }
  state.counters["glyphs/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kLine.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TextDevice);

// Glyph bitmaps at 50 pixels per em: with range 1 the printer holds every
// glyph (one run record a call), with 0 each call starts a new page, so
// every glyph is rendered, coded and downloaded again.
void BM_TextGlyphs(benchmark::State& state) {
  MakeRoot();
  Device d({{ItemId::zdmQualityFuncTextBitmapSupport, 1}, {ItemId::zdmQualityFuncTextBitmap, 1}});
  ddi::Font font;
  if (!font.SetFile(kSans, 50)) std::abort();
  ddi::TextRun run;
  run.Set(font, kLine, POINTL{100, 200}, 0, true);
  ddi::Brush fore;
  fore.SetSolid(0);
  const bool cached = state.range(0) != 0;
  for (auto _ : state) {
    if (!cached) {
      GlyphCacheClear(d.pdev);
      d.pdev->fontSelect.valid = 0;
    }
    if (!DrvTextOut(d.so, run.Get(), font.Get(), nullptr, nullptr, nullptr, fore.Get(), nullptr, nullptr, 0x0D0D))
      std::abort();
    d.Drain();
  }
  state.counters["glyphs/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kLine.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TextGlyphs)->ArgName("cached")->Arg(1)->Arg(0);

// The process's resident-set figure (kB) of /proc/self/status line `key`.
long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n);
  return 0;
}

// Restarts the peak resident-set count from the current size.
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// One 24-bit image of a whole A4 page at 600 dpi (4960 x 7016, about
// 104 MB) copied onto the page: bytes of image per second into the stream,
// and the page's peak memory above what the process held with the image
// already made (the display list the page buffers, and any temporary
// bitmaps of the copy), as "page_peak_MB".
void BM_ImageA4At600Dpi(benchmark::State& state) {
  MakeRoot();
  Device d({{ItemId::dmColor, 2}});
  const SIZEL size{4960, 7016};
  HSURF bm = reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
  SURFOBJ* src = bm ? EngLockSurface(bm) : nullptr;
  if (!src) std::abort();
  auto* bits = static_cast<BYTE*>(src->pvScan0);
  for (LONG y = 0; y < size.cy; ++y) {
    BYTE* row = bits + static_cast<ptrdiff_t>(y) * src->lDelta;
    for (LONG x = 0; x < size.cx * 3; ++x) row[x] = static_cast<BYTE>(x * 7 + y * 3);
  }
  RECTL dst{0, 0, size.cx, size.cy};
  POINTL at{0, 0};
  long peakKb = 0;
  for (auto _ : state) {
    const long before = StatusKb("VmRSS:");
    ResetPeak();
    if (!DrvCopyBits(d.so, src, nullptr, nullptr, &dst, &at)) std::abort();
    const long peak = StatusKb("VmHWM:") - before;
    if (peak > peakKb) peakKb = peak;
    StreamReset(&d.pdev->stream);  // the page's flush
  }
  const int64_t bytes = int64_t{size.cx} * 3 * size.cy;
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["page_peak_MB"] = static_cast<double>(peakKb) / 1024.0;
  EngUnlockSurface(src);
  EngDeleteSurface(bm);
}
BENCHMARK(BM_ImageA4At600Dpi)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
