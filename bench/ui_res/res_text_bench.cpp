// Speed of resource strings as the interface loads them: every control
// set-up, tip and capability name list loads strings, many of them with
// their dynamic parts completed (tray names, free sizes), so the cost of
// one string decides the cost of a page refresh or a DC_* name list.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "fixture/model_fixture.h"
#include "rules/datafile_steps.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_strings.h"
#include "support/bench_files.h"
#include "support/bench_root.h"
#include "win/winspool.h"

namespace {

const std::u16string kDriverDir = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\";

void Install(const char* name) {
  for (const char* ext : {".so", ".strings"}) {
    const std::string bytes = BenchReadHost((std::string(UI_RES_BENCH_LIB_DIR) + "/" + name + ext).c_str());
    std::string file = std::string(name) + ext;
    if (bytes.empty() || !BenchWriteMachineFile((kDriverDir + std::u16string(file.begin(), file.end())).c_str(), bytes))
      std::abort();
  }
}

DriverContext* BenchContext() {
  static DriverContext* ctx = [] {
    BenchMakeRoot("ui-res");
    // A printer of the built-in model, whose data file names the language
    // library.
    std::string error;
    HANDLE printer = nullptr;
    if (!FixAddPrinter(u"Bench Printer", nullptr, &error) ||
        !OpenPrinterW(const_cast<LPWSTR>(u"Bench Printer"), &printer, nullptr))
      std::abort();
    Install("ZEMAUIUS");
    CtxStepTable().loadImage = ImgStepLoadImage;
    CtxStepTable().freeImageUse = ImgStepFreeImageUse;
    DriverContext* c = CtxCreateWithFlags(printer, printer, 0, 0, kCtxKindUi, nullptr, nullptr);
    if (c == nullptr || ResGetLangDll(c) == nullptr) std::abort();
    ItemSetString(c, ItemFindById(c, ItemId::wdmPrintPostTray1Name), u"Finisher");
    return c;
  }();
  return ctx;
}

void BM_LoadStringPlain(benchmark::State& state) {
  DriverContext* ctx = BenchContext();
  WCHAR text[64];
  for (auto _ : state) benchmark::DoNotOptimize(ResLoadString(ctx, 10024, text, 64, 0));
  state.counters["strings/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LoadStringPlain);

void BM_LoadStringTrayName(benchmark::State& state) {
  DriverContext* ctx = BenchContext();
  WCHAR text[64];
  for (auto _ : state) {
    ResLoadString(ctx, 29, text, 64, 1);
    benchmark::DoNotOptimize(text);
  }
  state.counters["strings/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LoadStringTrayName);

// A paper-name list of 64-character slots (DC_PAPERNAMES): ten user sizes
// completed with their dimensions, ten paper names plain.
void BM_CapabilityNameList(benchmark::State& state) {
  DriverContext* ctx = BenchContext();
  WCHAR slots[20][64];
  for (auto _ : state) {
    for (int i = 0; i < 10; ++i) ResLoadString(ctx, static_cast<UINT>(109 + i), slots[i], 64, 1);
    for (int i = 0; i < 10; ++i) ResLoadString(ctx, static_cast<UINT>(1 + i), slots[10 + i], 64, 0);
    benchmark::DoNotOptimize(slots);
  }
  state.counters["lists/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CapabilityNameList)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
