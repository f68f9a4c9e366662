// Benchmarks of the graphics driver's core: DrvEnablePDEV + DrvDisablePDEV
// per device, path records per second through DrvFillPath and
// DrvStrokePath, and glyphs per second through DrvTextOut (device text,
// cached and uncached glyph bitmaps of a real font) on a device surface
// (the display list is dropped whenever it passes 1 MB, as a page flush
// would).
#include <benchmark/benchmark.h>

#include <cstdlib>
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

}  // namespace

BENCHMARK_MAIN();
