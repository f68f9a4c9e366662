// Speed of the entry points applications call again and again: document
// properties without a sheet when the context comes from the cache (and,
// for comparison, merging a caller's devmode, which builds one), and a
// burst of twelve device-capability questions as an application asks them
// before printing, which should build one context and reuse it for the
// other eleven.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "datafile/image_cache.h"
#include "fixture/model_fixture.h"
#include "plat/loader.h"
#include "rules/datafile_steps.h"
#include "settings/context_cache.h"
#include "settings/context_steps.h"
#include "support/bench_root.h"
#include "ui/ui_entry.h"

namespace {

struct Machine {
  HANDLE printer = nullptr;
  std::vector<BYTE> devmode;
};

int g_contextsBuilt = 0;
BOOL CountingLoadImage(DriverContext* ctx) {
  ++g_contextsBuilt;
  return ImgStepLoadImage(ctx);
}

// One machine for the whole run: a temporary root with the built-in printer.
Machine& TheMachine() {
  static Machine m = [] {
    Machine out;
    BenchMakeRoot("ui");
    const std::string lib = ZEMA_BENCH_LIB_DIR;
    PlatSetLibraryPath(lib.c_str());
    std::string error;
    if (!FixSetupRoot(lib, "", &error)) std::abort();
    CtxStepTable().loadImage = CountingLoadImage;
    CtxStepTable().freeImageUse = ImgStepFreeImageUse;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(const_cast<LPWSTR>(kFixModelPrinter), &out.printer, &defaults)) std::abort();
    out.devmode.assign(kDmTotalSize, 0);
    if (DrvDocumentProperties(nullptr, out.printer, const_cast<LPWSTR>(kFixModelPrinter),
                              reinterpret_cast<DEVMODEW*>(out.devmode.data()), nullptr, DM_OUT_BUFFER) != 1)
      std::abort();
    return out;
  }();
  return m;
}

// An application asking for the printer's settings (DM_OUT_BUFFER, nothing
// to merge): the context parked by one call serves the next within the
// cache's window, so the loop builds none ("contexts built" 0).
void BM_DocumentPropertiesCached(benchmark::State& state) {
  Machine& m = TheMachine();
  std::vector<BYTE> out(kDmTotalSize);
  // The first call builds the context; every later one finds it parked.
  DrvDocumentProperties(nullptr, m.printer, const_cast<LPWSTR>(kFixModelPrinter),
                        reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_OUT_BUFFER);
  const int before = g_contextsBuilt;
  for (auto _ : state) {
    const LONG r = DrvDocumentProperties(nullptr, m.printer, const_cast<LPWSTR>(kFixModelPrinter),
                                         reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_OUT_BUFFER);
    if (r != 1) {
      state.SkipWithError("document properties failed");
      return;
    }
  }
  state.counters["calls/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["contexts built"] = static_cast<double>(g_contextsBuilt - before);
}
BENCHMARK(BM_DocumentPropertiesCached);

// The same call merging the caller's devmode (DM_IN_BUFFER | DM_OUT_BUFFER):
// a context that took in a caller's devmode is not parked for the next
// caller, so every call builds one ("contexts built" per iteration).
void BM_DocumentPropertiesMerge(benchmark::State& state) {
  Machine& m = TheMachine();
  std::vector<BYTE> out(kDmTotalSize);
  auto* in = reinterpret_cast<DEVMODEW*>(m.devmode.data());
  const int before = g_contextsBuilt;
  for (auto _ : state) {
    const LONG r = DrvDocumentProperties(nullptr, m.printer, const_cast<LPWSTR>(kFixModelPrinter),
                                         reinterpret_cast<DEVMODEW*>(out.data()), in, DM_IN_BUFFER | DM_OUT_BUFFER);
    if (r != 1) {
      state.SkipWithError("document properties failed");
      return;
    }
  }
  state.counters["calls/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["contexts built"] =
      benchmark::Counter(static_cast<double>(g_contextsBuilt - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DocumentPropertiesMerge);

void BM_CapsBurstOf12(benchmark::State& state) {
  Machine& m = TheMachine();
  const DWORD burst[] = {DC_PAPERS, DC_PAPERSIZE, DC_PAPERNAMES, DC_BINS,    DC_BINNAMES, DC_ENUMRESOLUTIONS,
                         DC_COLLATE, DC_STAPLE,   DC_FIELDS,     DC_TRUETYPE, DC_MEDIAREADY, DC_COPIES};
  std::vector<BYTE> out(64 * 1024);
  double built = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CtxCacheExpire(1);  // each burst starts with no parked context
    const int before = g_contextsBuilt;
    state.ResumeTiming();
    for (DWORD cap : burst) {
      const DWORD n = DrvDeviceCapabilities(m.printer, nullptr, cap, nullptr, nullptr);
      if (n != static_cast<DWORD>(-1) && n > 0 && n < 256)
        DrvDeviceCapabilities(m.printer, nullptr, cap, out.data(), nullptr);
    }
    built = g_contextsBuilt - before;
  }
  state.counters["contexts built"] = built;
  state.counters["bursts/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CapsBurstOf12)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
