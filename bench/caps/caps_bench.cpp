// Speed of the capability answers that applications ask for again and
// again: a DC_PAPERS answer as an application gets it (a count call, then
// the codes), which walks the paper options with a rule check each, and the
// capability block of the common settings block, built for every devmode
// handed out (four available-value queries, the tray and resolution lists).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/bench_root.h"
#include "datafile/image_compile.h"
#include "datafile/parser.h"
#include "rules/rule_eval.h"
#include "plat/plat.h"
#include "devmode/caps_lists.h"
#include "devmode/common_block.h"
#include "settings/context.h"

namespace {

// A context without a printer holding the compiled model; made once.
DriverContext* ModelContext() {
  static DriverContext* ctx = [] {
    BenchMakeRoot("caps");
    std::ifstream in(CAPS_MODEL_FILE, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    DataImage* image = ImgSerialize(DfParseBuffer(text.data(), text.size(), nullptr));
    DriverContext* c = CtxCreateWithFlags(nullptr, nullptr, 0, 0, kCtxKindCaps, nullptr, nullptr);
    if (image == nullptr || c == nullptr) std::abort();
    c->image = image;
    if (RuleStackAlloc(c) != 0) std::abort();
    return c;
  }();
  return ctx;
}

void BM_DcPapersAnswer(benchmark::State& state) {
  DriverContext* ctx = ModelContext();
  std::vector<WORD> codes(64);
  LONG n = 0;
  for (auto _ : state) {
    n = CapsGetPapers(ctx, nullptr);
    if (n <= 0 || n > 64) {
      state.SkipWithError("no paper list");
      return;
    }
    benchmark::DoNotOptimize(CapsGetPapers(ctx, codes.data()));
  }
  state.counters["papers"] = static_cast<double>(n);
  state.counters["answers/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DcPapersAnswer);

void BM_CommonCapsBlock(benchmark::State& state) {
  DriverContext* ctx = ModelContext();
  for (auto _ : state) CommonBuildCapsBlock(ctx);
  state.counters["blocks/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CommonCapsBlock);

}  // namespace

BENCHMARK_MAIN();
