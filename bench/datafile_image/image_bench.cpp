// Speed of the compiled data file on an image of realistic size (about 400
// features with 8 options each, a judge pair per option and a Transact per
// feature: some 400 KB): checking an image, loading the BcsFile from disk
// and serialising a parse.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "datafile/bcs_file.h"
#include "datafile/image_cache.h"
#include "datafile/image_check.h"
#include "datafile/image_compile.h"
#include "datafile/image_query.h"
#include "datafile/rule_eval.h"
#include "parse_builder.h"
#include "plat/plat.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/item_store.h"
#include "win/files.h"

namespace {

constexpr int kFeatures = 400;
constexpr int kOptions = 8;

// A parse of the shape of a full model file, scaled by the constants above.
imgtest::ParseBuilder ScaledParse() {
  imgtest::ParseBuilder b;
  b.Version(u"9.00");
  uint32_t judge = 1;
  for (int f = 0; f < kFeatures; ++f) {
    const uint16_t key = static_cast<uint16_t>(100 + f);
    const uint16_t item = static_cast<uint16_t>(f < 600 ? f + 1 : 10001 + f - 600);
    auto* items = b.Entry(b.st->items, static_cast<uint32_t>(f + 1));
    auto* rec = b.Feature(key, item, kUiPickOne);
    for (int o = 0; o < kOptions; ++o) {
      b.Option(rec, static_cast<uint16_t>(1000 + o), "@PJL SET VALUE=ON");
      // (other item == value) || (third item != value)
      b.Judge(judge, {{1, static_cast<uint16_t>((f + 7) % 600 + 1)}, {2, static_cast<uint16_t>(o)}, {3, 1},
                      {1, static_cast<uint16_t>((f + 13) % 600 + 1)}, {2, 3}, {3, 2}, {3, 4}});
      b.AddRow(items, DfItemRow{nullptr, static_cast<uint16_t>(1000 + o), RULE_TAG_JUDGE | judge,
                                RULE_TAG_JUDGE | judge, 0});
      ++judge;
    }
    auto* action = b.Entry(b.st->actions, static_cast<uint32_t>(f + 1));
    b.AddRow(action, DfActionRow{nullptr, static_cast<uint16_t>((f + 3) % 600 + 1), 0, 1000});
    auto* transact = b.Entry(b.st->transacts, static_cast<uint32_t>(f + 1));
    b.AddRow(transact, DfTransactRow{nullptr, RULE_TAG_JUDGE | (judge - 1), static_cast<uint32_t>(f + 1)});
    b.AddRow(transact, DfTransactRow{nullptr, RULE_TAG_JUDGE | (judge - 1), static_cast<uint32_t>(f + 1)});
    b.Exclusive(key, 0, 0, static_cast<uint32_t>(f + 1), 0, static_cast<uint32_t>(f + 1));
  }
  return b;
}

struct Env {
  DataImage* image = nullptr;
  Env() {
    char tmpl[] = "/tmp/zema_bench_XXXXXX";
    if (!mkdtemp(tmpl) || !PlatInit(tmpl)) std::abort();
    image = ImgSerialize(ScaledParse().st);
    CreateDirectoryW(u"C:\\drv", nullptr);
    HANDLE f = CreateFileW(u"C:\\drv\\ZEMA.ZPD", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD done;
    WriteFile(f, "*FileVersion: 9.00\n", 19, &done, nullptr);
    CloseHandle(f);
    if (!image || !ImgWriteBcs(image, u"C:\\drv\\ZEMA.ZPD")) std::abort();
  }
};

Env& TheEnv() {
  static Env env;
  return env;
}

void BM_ImgCheck(benchmark::State& state) {
  const DataImage* image = TheEnv().image;
  for (auto _ : state) benchmark::DoNotOptimize(ImgCheck(ImgBytes(image), ImgTotalSize(image)));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ImgTotalSize(image));
  state.counters["image_bytes"] = ImgTotalSize(image);
}
BENCHMARK(BM_ImgCheck)->Unit(benchmark::kMicrosecond);

void BM_BcsFileLoad(benchmark::State& state) {
  TheEnv();
  for (auto _ : state) {
    DataImage* copy = ImgReadBcs(u"C:\\drv\\ZEMA.ZPD", nullptr);
    if (!copy) state.SkipWithError("BcsFile not read");
    ImgFree(copy);
  }
}
BENCHMARK(BM_BcsFileLoad)->Unit(benchmark::kMicrosecond);

// A later load of the same data file in the process: the data file's time
// is read and the cache list searched.
void BM_ProcessCacheHit(benchmark::State& state) {
  TheEnv();
  const DataImage* first = ImgLoadPath(u"C:\\drv\\ZEMA.ZPD", u"9.00");
  if (!first) state.SkipWithError("no image");
  for (auto _ : state) benchmark::DoNotOptimize(ImgLoadPath(u"C:\\drv\\ZEMA.ZPD", u"9.00"));
}
BENCHMARK(BM_ProcessCacheHit)->Unit(benchmark::kMicrosecond);

// A context of the template holding the scaled image, as after a load.
DriverContext* BenchContext() {
  static DriverContext* ctx = [] {
    TheEnv();
    DriverContext* c = CtxCreateWithFlags(nullptr, nullptr, 0, 0, kCtxKindUi, nullptr, nullptr);
    if (!c) std::abort();
    c->image = TheEnv().image;
    if (RuleStackAlloc(c) != 0) std::abort();
    return c;
  }();
  return ctx;
}

// What a page refresh asks of the rules: the disabling and cautioning
// judges of every option of every feature.
void BM_AvailabilityRefresh(benchmark::State& state) {
  DriverContext* ctx = BenchContext();
  const DataImage* image = ctx->image;
  int64_t pairs = 0;
  for (auto _ : state) {
    int answers = 0;
    for (DWORD rec = ImgU32(image, kHdrFeatureHead); rec; rec = ImgRec<UiRecord>(image, rec).next) {
      for (DWORD opt = ImgRec<UiRecord>(image, rec).options; opt; opt = ImgRec<OptionNode>(image, opt).next) {
        const WORD value = ImgRec<OptionNode>(image, opt).valueId;
        answers += RuleIsValueDisabled(rec, value, ctx) + RuleIsValueCautioned(rec, value, ctx);
        pairs += 2;
      }
    }
    benchmark::DoNotOptimize(answers);
  }
  state.counters["judges"] = benchmark::Counter(static_cast<double>(pairs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AvailabilityRefresh)->Unit(benchmark::kMicrosecond);

// One Transact after a change: the feature's first Transact list.
void BM_OneTransact(benchmark::State& state) {
  DriverContext* ctx = BenchContext();
  const DWORD rec = ImgFindUiRecordByKey(ctx->image, 100 + kFeatures / 2);
  for (auto _ : state) benchmark::DoNotOptimize(RuleApplyTransact(rec, ctx));
}
BENCHMARK(BM_OneTransact)->Unit(benchmark::kMicrosecond);

void BM_Serialize(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    imgtest::ParseBuilder b = ScaledParse();
    state.ResumeTiming();
    ImgFree(ImgSerialize(b.st));
  }
}
BENCHMARK(BM_Serialize)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
