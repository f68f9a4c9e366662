// Benchmarks of the devmode on the built-in model: DmBuildDefault (every new
// context pays it: item defaults, the public-field table, the repair pass,
// the geometry) and DmMergeInput of an application's devmode under the
// flag sets of the main callers (document properties, the graphics
// library's DrvEnablePDEV, a capability query, which also runs every
// Transact).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "support/bench_model.h"
#include "datafile/image_cache.h"
#include "datafile/image_compile.h"
#include "rules/rule_eval.h"
#include "plat/plat.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "devmode/dm_build.h"
#include "devmode/dm_merge.h"
#include "win/files.h"
#include "win/winspool.h"

namespace {

// A context on the compiled built-in model (no printer).
DriverContext* ModelContext() {
  static DriverContext* ctx = BenchModelContext("devmode", DEVMODE_BENCH_MODEL_FILE);
  return ctx;
}

void BM_DmBuildDefault(benchmark::State& state) {
  DriverContext* ctx = ModelContext();
  for (auto _ : state) {
    BYTE* buffer = DmBuildDefault(ctx, 0);
    benchmark::DoNotOptimize(buffer);
    SysFree(buffer);
  }
}
BENCHMARK(BM_DmBuildDefault)->Unit(benchmark::kMicrosecond);

// An application's devmode: the context's own settings with landscape
// Letter, three copies and 600 dpi asked for.
std::vector<BYTE> ApplicationDevmode(DriverContext* ctx) {
  std::vector<BYTE> dm(ctx->settings, ctx->settings + kDmTotalSize);
  DmStoreU32(dm.data(), kDmOffFields, DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY);
  DmStoreU16(dm.data(), kDmOffOrientation, 2);
  DmStoreU16(dm.data(), kDmOffPaperSize, 1);
  DmStoreU16(dm.data(), kDmOffCopies, 3);
  DmStoreU16(dm.data(), kDmOffPrintQuality, 600);
  return dm;
}

void BM_DmMergeInput(benchmark::State& state) {
  DriverContext* ctx = ModelContext();
  const std::vector<BYTE> in = ApplicationDevmode(ctx);
  const auto flags = static_cast<DWORD>(state.range(0));
  for (auto _ : state) {
    if (!DmMergeInput(ctx, in.data(), flags)) state.SkipWithError("merge failed");
  }
}
// 0x8 a devmode handed in; 0x10008 DrvEnablePDEV; 0x1000008 a capability query.
BENCHMARK(BM_DmMergeInput)->Arg(0x8)->Arg(0x10008)->Arg(0x1000008)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
