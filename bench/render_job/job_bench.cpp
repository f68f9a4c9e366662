// Benchmarks of the job road: whole jobs of a page of many paths and fills
// played through the GDI player on the graphics library (compiled in, with
// the model's data file and the output library stand-in), in pages and
// stream bytes per second; and the cost of bringing a device up to a
// started document (DrvEnablePDEV + DrvStartDoc).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/bench_root.h"
#include "rules/datafile_steps.h"
#include "datafile/image_cache.h"
#include "fixture/model_fixture.h"
#include "gdiplay/gdiplay.h"
#include "plat/ddi_objects.h"
#include "plat/loader.h"
#include "plat/plat.h"
#include "render/device/ddi_functions.h"
#include "render/device/driver_entry.h"
#include "render/device/pdev.h"
#include "settings/build_constants.h"
#include "settings/context.h"
#include "settings/context_cache.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/item_store.h"
#include "win/kernel.h"

// The built-in printer, opened for use (bench_printer.cpp).
HANDLE BenchOpenPrinter();

namespace {

const PlatExport kExports[] = {
    {"DrvEnableDriver", reinterpret_cast<FARPROC>(DrvEnableDriver)},
    {"DrvDisableDriver", reinterpret_cast<FARPROC>(DrvDisableDriver)},
    {"DrvQueryDriverInfo", reinterpret_cast<FARPROC>(DrvQueryDriverInfo)},
    {nullptr, nullptr},
};
int g_module = 0;

struct Machine {
  HANDLE printer = nullptr;
  std::vector<BYTE> devmode;
  std::string spool;
};

// One machine for the whole run: a temporary root with the built-in printer.
Machine& TheMachine() {
  static Machine m = [] {
    Machine out;
    const char* root = BenchMakeRoot("job");
    std::string lib = ZEMA_BENCH_LIB_DIR;
    setenv("ZEMA_LIB_PATH", lib.c_str(), 1);
    PlatSetLibraryPath(lib.c_str());
    std::string error;
    if (!FixSetupRoot(lib, "", &error)) std::abort();
    CtxStepTable().loadImage = ImgStepLoadImage;
    CtxStepTable().freeImageUse = ImgStepFreeImageUse;
    GrSetModule(reinterpret_cast<HMODULE>(&g_module));
    PlatRegisterModule(u"zemagrbench", kExports);
    out.printer = BenchOpenPrinter();
    if (!out.printer) std::abort();
    DriverContext* ctx = CtxCreateBasic(out.printer, out.printer, 0, kCtxKindGraphicsCaller);
    if (!ctx) std::abort();
    // A4 at 600 dpi, which the engine does not compute yet.
    const std::pair<WORD, LONG> a4[] = {{14, 600},  {40, 7016}, {41, 4960}, {42, 6816}, {43, 4760},
                                        {44, 100},  {45, 100},  {49, 6816}, {50, 4760}};
    for (const auto& [id, v] : a4) ItemSetById(ctx, id, v);
    const BYTE* dm = CtxGetDevmode(ctx);
    out.devmode.assign(dm, dm + kDmTotalSize);
    CtxReleaseEx(ctx, kReleaseDestroy);
    out.spool = std::string(root) + "/job.prn";
    setenv("ZEMA_SPOOL_FILE", out.spool.c_str(), 1);
    return out;
  }();
  return m;
}

// One page of n paths in all: stroked polylines and filled figures by
// turns, the pen and the brush changing colour as they go. (Each path is one
// drawing call, so "10000" means 10,000 paths on the page, not 10,000 of each
// kind.)
std::string ManyPathsPageBody(int n) {
  std::string s = "page\n";
  for (int i = 0; i < n; ++i) {
    const int k = i / 2;
    const int x = 50 + (k % 40) * 100, y = 50 + (k / 40) * 120;
    if (i % 2 == 0) {
      s += "pen width=1 color=#" + std::string(k % 2 ? "FF0000" : "000000") + "\n";
      s += "polyline " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 60) + " " +
           std::to_string(y + 30) + " " + std::to_string(x + 90) + " " + std::to_string(y + 5) + "\n";
    } else {
      s += "brush solid color=#" + std::string(k % 3 ? "00A000" : "0000FF") + "\n";
      s += "fill M " + std::to_string(x) + " " + std::to_string(y + 40) + " L " + std::to_string(x + 80) + " " +
           std::to_string(y + 40) + " " + std::to_string(x + 40) + " " + std::to_string(y + 100) + " Z\n";
    }
  }
  return s + "endpage\n";
}

// A job of pages pages, each of n paths (ManyPathsPageBody).
std::string ManyPathsJob(int n, int pages) {
  std::string s = "doc name=\"Bench\" job=9\n";
  for (int p = 0; p < pages; ++p) s += ManyPathsPageBody(n);
  return s;
}

// Jobs of `pages` pages of `paths` paths each, one job per iteration (the
// context cache expired between jobs, outside the timing); pages/s counts
// pages, not jobs.
void RunManyPathJobs(benchmark::State& state, int paths, int pages) {
  Machine& m = TheMachine();
  gdiplay::PlayScript script;
  std::string error;
  if (!gdiplay::PlayParseScript(ManyPathsJob(paths, pages), &script, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  gdiplay::PlayOptions options;
  options.driver = "zemagrbench";
  options.printer = m.printer;
  options.devmode = reinterpret_cast<DEVMODEW*>(m.devmode.data());
  options.trace = false;  // the job, not the player's record of it
  int64_t bytes = 0;
  for (auto _ : state) {
    gdiplay::PlayReport report;
    if (!gdiplay::PlayRun(script, options, &report)) {
      state.SkipWithError(report.error.c_str());
      return;
    }
    state.PauseTiming();
    FILE* f = fopen(m.spool.c_str(), "rb");
    if (f) {
      fseek(f, 0, SEEK_END);
      bytes += ftell(f);
      fclose(f);
    }
    CtxCacheExpire(1);
    state.ResumeTiming();
  }
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * pages,
                                                 benchmark::Counter::kIsRate);
  state.SetBytesProcessed(bytes);
}

void BM_JobOfManyPaths(benchmark::State& state) { RunManyPathJobs(state, static_cast<int>(state.range(0)), 1); }
void BM_JobOfManyPathPages(benchmark::State& state) {
  RunManyPathJobs(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}
BENCHMARK(BM_JobOfManyPaths)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JobOfManyPathPages)->Args({10000, 10})->Unit(benchmark::kMillisecond);

// DrvEnablePDEV and DrvStartDoc (binding and loading the output library,
// opening the spool job) per device; everything else outside the timing.
void BM_EnablePdevAndStartDoc(benchmark::State& state) {
  Machine& m = TheMachine();
  DRVENABLEDATA ded{};
  if (!DrvEnableDriver(DDI_DRIVER_VERSION_NT5, sizeof(ded), &ded)) {
    state.SkipWithError("DrvEnableDriver");
    return;
  }
  HDEV hdev = EngPlatCreateDevice(&ded);
  for (auto _ : state) {
    GDIINFO gdi{};
    DEVINFO devinfo{};
    DHPDEV dh = DrvEnablePDEV(reinterpret_cast<DEVMODEW*>(m.devmode.data()), nullptr, 0, nullptr,
                              sizeof(gdi), reinterpret_cast<ULONG*>(&gdi), sizeof(devinfo), &devinfo,
                              hdev, nullptr, m.printer);
    state.PauseTiming();
    if (!dh) {
      state.SkipWithError("DrvEnablePDEV");
      break;
    }
    EngPlatSetDevicePdev(hdev, dh);
    DrvCompletePDEV(dh, hdev);
    HSURF hs = DrvEnableSurface(dh);
    SURFOBJ* so = hs ? EngLockSurface(hs) : nullptr;
    state.ResumeTiming();
    const BOOL started = so && DrvStartDoc(so, const_cast<LPWSTR>(u"Bench"), 9);
    state.PauseTiming();
    if (started) DrvEndDoc(so, 0);
    if (so) EngUnlockSurface(so);
    DrvDisableSurface(dh);
    DrvDisablePDEV(dh);
    CtxCacheExpire(1);
    state.ResumeTiming();
    if (!started) {
      state.SkipWithError("DrvStartDoc");
      break;
    }
  }
  EngPlatDeleteDevice(hdev);
}
BENCHMARK(BM_EnablePdevAndStartDoc)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
