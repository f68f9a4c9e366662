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
#include "parse_builder.h"
#include "plat/plat.h"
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
