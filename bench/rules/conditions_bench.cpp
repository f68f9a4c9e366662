// Speed of the computed rule conditions on a context of the built-in model:
// the average computed predicate (every answered id but the resolution
// check), each finisher condition kind, one read of the resolution check
// (it derives the resolution and page geometry items again), and a full
// availability refresh (the disabling and cautioning judges of every option
// of every feature) in time per judge, on the shipped model file and on the
// copy scaled to about 600 KB.
#include <benchmark/benchmark.h>

#include <cstddef>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/bench_files.h"
#include "support/bench_root.h"
#include "datafile/image_cache.h"
#include "datafile/image_compile.h"
#include "datafile/image_query.h"
#include "rules/judge_computed.h"
#include "rules/rule_eval.h"
#include "settings/context.h"
#include "settings/context_cache.h"
#include "settings/context_steps.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "win/files.h"
#include "win/kernel.h"

namespace {

struct Model {
  const char* source;        // host path of the data file
  const char16_t* machine;   // where the context's image is compiled from
  const DataImage* image = nullptr;
  DriverContext* ctx = nullptr;
};

Model g_models[] = {
    {DF_MODEL_FILE, u"C:\\drv\\ZEMAMODELA.ZPD"},
    {DF_MODEL_SCALED_FILE, u"C:\\drv\\ZEMA600K.ZPD"},
};
constexpr int kShipped = 0;
constexpr int kScaled = 1;

const DataImage* g_image = nullptr;  // the image the next context gets

BOOL GiveImage(DriverContext* ctx) {
  ctx->image = g_image;
  return ctx->image && RuleStackAlloc(ctx) == 0;
}
void FreeImageUse(DriverContext* ctx) { RuleStackFree(ctx); }

// A busy but ordinary job: the FIN2 finisher (families F7 and F8), A4 in
// two trays fed both ways under automatic selection, staple and punch on.
void Settings(DriverContext* ctx) {
  ItemSetById(ctx, ItemId::zdmOutputOption2TypeFIN2NA, 1);
  ItemSetById(ctx, ItemId::dmPaperSize, 9);
  ItemSetById(ctx, ItemId::zdmOutPaperSize, 9);
  ItemSetById(ctx, ItemId::dmDefaultSource, 7);
  ItemSetById(ctx, ItemId::zdmTray1Paper, 9);
  ItemSetById(ctx, ItemId::zdmTrayOrient0, 0);
  ItemSetById(ctx, ItemId::zdmTray2Paper, 9);
  ItemSetById(ctx, ItemId::zdmTrayOrient1, 1);
  ItemSetById(ctx, ItemId::zdmFuncSelectStaple, 1);
  ItemSetById(ctx, ItemId::zdmStapleType, 33);
  ItemSetById(ctx, ItemId::zdmFuncSelectPunch, 1);
  ItemSetById(ctx, ItemId::zdmPunchType, 1);
}

Model& TheModel(int n) {
  static const bool ready = [] {
    BenchMakeRoot("conditions");
    CreateDirectoryW(u"C:\\drv", nullptr);
    CtxStepTable().loadImage = GiveImage;
    CtxStepTable().freeImageUse = FreeImageUse;
    for (Model& m : g_models) {
      if (!BenchWriteMachineFile(m.machine, BenchReadHost(m.source))) return false;
      m.image = ImgCompileWithVersion(m.machine, FALSE, u"9.00");
      if (!m.image) return false;
      g_image = m.image;
      m.ctx = CtxCreateWithFlags(nullptr, nullptr, 0, 0, kCtxKindUi, nullptr, nullptr);
      if (!m.ctx || !m.ctx->settings) return false;
      Settings(m.ctx);
    }
    return true;
  }();
  if (!ready) {
    fprintf(stderr, "bench_rules_conditions: cannot set up the model contexts\n");
    std::abort();
  }
  return g_models[n];
}

// Every computed id, but the resolution check (ids without a case answer
// at once, as the evaluator meets them).
std::vector<WORD> AnsweredIds() {
  std::vector<WORD> ids;
  for (WORD id = ItemId::zdmBidiFunc + 1; id < ItemId::wdmFreeSizeName; ++id) {
    if (id == ItemId::ResolutionOverCheck) continue;
    ids.push_back(id);
  }
  return ids;
}

void AveragePredicate(benchmark::State& state) {
  DriverContext* ctx = TheModel(kShipped).ctx;
  const std::vector<WORD> ids = AnsweredIds();
  for (auto _ : state) {
    LONG sum = 0;
    for (WORD id : ids) sum += JudgeComputedItem(ctx, id);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["predicate"] = benchmark::Counter(static_cast<double>(ids.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

// One condition of each finisher kind (family F7 in this job), the feed
// class and a same-size tray.
void OnePredicate(benchmark::State& state, WORD id) {
  DriverContext* ctx = TheModel(kShipped).ctx;
  for (auto _ : state) benchmark::DoNotOptimize(JudgeComputedItem(ctx, id));
}

void ResolutionCheck(benchmark::State& state) {
  DriverContext* ctx = TheModel(kShipped).ctx;
  for (auto _ : state) benchmark::DoNotOptimize(JudgeComputedItem(ctx, ItemId::ResolutionOverCheck));
}

// The first option of a feature record whose kind has a list of options;
// 0 for Boolean, Numeric and String, whose option link names a value block
// that a walk of options would misread as option nodes. Fields are read on
// their own, as the rule engine's readers do.
DWORD ListOptionsOf(const DataImage* image, DWORD rec) {
  const WORD type = ImgRec<WORD>(image, rec + offsetof(UiRecord, type));
  return type & (kUiPickOne | kUiPickMany) ? ImgU32(image, rec + offsetof(UiRecord, options)) : 0;
}

// What a refresh of every list asks of the rules: the disabling and the
// cautioning judge of every option of every feature of the image.
void AvailabilityRefresh(benchmark::State& state, int n) {
  DriverContext* ctx = TheModel(n).ctx;
  const DataImage* image = ctx->image;
  int64_t judges = 0;
  for (DWORD rec = ImgU32(image, kHdrFeatureHead); rec; rec = ImgU32(image, rec + offsetof(UiRecord, next))) {
    for (DWORD opt = ListOptionsOf(image, rec); opt; opt = ImgU32(image, opt + offsetof(OptionNode, next))) {
      judges += 2;
    }
  }
  for (auto _ : state) {
    int answers = 0;
    for (DWORD rec = ImgU32(image, kHdrFeatureHead); rec; rec = ImgU32(image, rec + offsetof(UiRecord, next))) {
      for (DWORD opt = ListOptionsOf(image, rec); opt; opt = ImgU32(image, opt + offsetof(OptionNode, next))) {
        const WORD value = ImgRec<WORD>(image, opt + offsetof(OptionNode, valueId));
        // Both judges of the option from one look-up of its row, as a
        // page refreshing its lists asks them.
        const int judged = RuleGetValueState(rec, value, ctx);
        answers += (judged & kRuleValueDisabled ? 1 : 0) + (judged & kRuleValueCautioned ? 1 : 0);
      }
    }
    benchmark::DoNotOptimize(answers);
  }
  state.counters["judge"] = benchmark::Counter(static_cast<double>(judges),
                                               benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
  state.counters["judges_per_refresh"] = static_cast<double>(judges);
}

}  // namespace

BENCHMARK(AveragePredicate)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OnePredicate, PortSet, ItemId::FinKBExPortSet);
BENCHMARK_CAPTURE(OnePredicate, LandSet, ItemId::FinKBExLandSet);
BENCHMARK_CAPTURE(OnePredicate, StapleSupportSize, ItemId::FinKBExStapleSupportSize);
BENCHMARK_CAPTURE(OnePredicate, PunchTypeSupport, ItemId::FinKBExPunchTypeSupport);
BENCHMARK_CAPTURE(OnePredicate, StapleTypeSupport, ItemId::FinKBExStapleTypeSupport);
BENCHMARK_CAPTURE(OnePredicate, ForceFeedPort, ItemId::ForceFeedPort);
BENCHMARK_CAPTURE(OnePredicate, SameSizeAuto, ItemId::SameSizeAuto);
BENCHMARK(ResolutionCheck);
BENCHMARK_CAPTURE(AvailabilityRefresh, ModelFile, kShipped)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AvailabilityRefresh, Scaled600K, kScaled)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
