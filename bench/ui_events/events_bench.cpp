// Speed of the document events GDI sends around every job: STARTPAGE runs
// on every page (the printer's information from the spooler and the
// per-user check), so its cost is the per-page overhead zemaui adds to a
// job; STARTDOC adds the document strings escape once per document. The
// escape goes to a GDI double that takes it and does nothing.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "fixture/model_fixture.h"
#include "plat/loader.h"
#include "support/bench_root.h"
#include "ui/events.h"

namespace {

int TakeEscape(HDC, int, int, LPCSTR, int, LPSTR) { return 1; }
const PlatExport kGdi[] = {{"ExtEscape", reinterpret_cast<FARPROC>(&TakeEscape)}, {nullptr, nullptr}};

HANDLE BenchPrinter() {
  static HANDLE printer = [] {
    BenchMakeRoot("ui-events");
    HANDLE h = FixAddTestPrinter(u"Bench Printer", 0);
    if (!h || !PlatRegisterModule(u"gdi32", kGdi)) std::abort();
    return h;
  }();
  return printer;
}

void BM_StartPageEvent(benchmark::State& state) {
  HANDLE printer = BenchPrinter();
  HDC hdc = reinterpret_cast<HDC>(&state);
  for (auto _ : state) {
    if (DrvDocumentEvent(printer, hdc, kDocEventStartPage, 0, nullptr, 0, nullptr) != kDocEventSuccess) {
      state.SkipWithError("STARTPAGE failed");
      return;
    }
  }
  state.counters["pages/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StartPageEvent)->Unit(benchmark::kMicrosecond);

void BM_StartDocEvent(benchmark::State& state) {
  HANDLE printer = BenchPrinter();
  HDC hdc = reinterpret_cast<HDC>(&state);
  for (auto _ : state) {
    if (DrvDocumentEvent(printer, hdc, kDocEventStartDoc, 0, nullptr, 0, nullptr) != kDocEventSuccess) {
      state.SkipWithError("STARTDOC failed");
      return;
    }
  }
  state.counters["documents/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StartDocEvent)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
