// Speed of the compiled data file, on the shipped model file and on a copy
// scaled to about 600 KB by its generator: a compile repeated in one
// process (bytes of data file per second), the same with the BcsFile write
// a first load does, checking an image, loading the BcsFile, a later load
// that the process cache answers inside its window and after it, a
// capability context from the context cache inside its window and after
// it, a full availability refresh (the disabling and cautioning judges of
// every option of every feature, and how many of them exist; the same as
// the pages ask it, one question per judge) and one
// Transact, on a context of the model.
//
// Started as `bench_datafile_image --first=KIND` with ZEMA_BENCH_ROOT set,
// it times one first call of a fresh process instead (first_call.h):
// "prepare" sets the printers up in the root, "compile" compiles the scaled
// data file, "bcs" reads its BcsFile.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/bench_files.h"
#include "support/first_call.h"
#include "support/bench_root.h"
#include "datafile/bcs_file.h"
#include "rules/datafile_steps.h"
#include "datafile/image_cache.h"
#include "datafile/image_check.h"
#include "datafile/image_compile.h"
#include "rules/image_load.h"
#include "rules/rule_eval.h"
#include "plat/plat.h"
#include "settings/context.h"
#include "settings/context_cache.h"
#include "settings/context_steps.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/winspool.h"

namespace {

// One printer per data file, so that a context finds its file as the
// libraries' contexts do: through the printer's driver information.
struct Model {
  const char* source;      // host path of the data file
  const char16_t* driver;  // driver whose data file it is
  const char16_t* dataFile;
  const char16_t* printer;
  HANDLE handle = nullptr;
  std::u16string path;  // the data file's path on the machine
  size_t bytes = 0;
  DriverContext* ctx = nullptr;  // a context of the printer, with its image
};

Model g_models[] = {
    {DF_MODEL_FILE, u"NORVA MODELA ZEMA", u"ZEMAMODELA.ZPD", u"Model"},
    {DF_MODEL_SCALED_FILE, u"NORVA MODELA ZEMA 600K", u"ZEMA600K.ZPD", u"Model 600K"},
};
constexpr int kShipped = 0;
constexpr int kScaled = 1;

std::u16string DataFileOf(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  std::string info(needed, '\0');
  if (!needed || !GetPrinterDriverW(printer, nullptr, 2, reinterpret_cast<LPBYTE>(info.data()), needed, &needed))
    return {};
  return reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pDataFile;
}

bool SetUp(Model& m) {
  const std::string text = BenchReadHost(m.source);
  DRIVER_INFO_3W di{};
  di.cVersion = 3;
  di.pName = const_cast<LPWSTR>(m.driver);
  di.pDriverPath = const_cast<LPWSTR>(u"libzemagr.dll");
  di.pDataFile = const_cast<LPWSTR>(m.dataFile);
  di.pConfigFile = const_cast<LPWSTR>(u"libzemaui.dll");
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = const_cast<LPWSTR>(m.printer);
  pi.pDriverName = const_cast<LPWSTR>(m.driver);
  pi.pPortName = const_cast<LPWSTR>(u"LPT1:");
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (text.empty() || !AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di))) return false;
  if (HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi))) ClosePrinter(added);
  if (!OpenPrinterW(const_cast<LPWSTR>(m.printer), &m.handle, &defaults)) return false;
  m.path = DataFileOf(m.handle);
  m.bytes = text.size();
  if (m.path.empty() || !BenchWriteMachineFile(m.path.c_str(), text)) return false;
  // The first context compiles the file, writes its BcsFile and caches the
  // image; its settings start from the data file's defaults.
  m.ctx = CtxCreateWithFlags(m.handle, m.handle, 0, 0, kCtxKindUi, nullptr, nullptr);
  if (!m.ctx || !m.ctx->image) return false;
  DataImage* disk = ImgReadBcs(m.path.c_str(), nullptr);
  ImgFree(disk);
  return disk != nullptr;
}

// The machine of the run: a temporary root with one printer per file, whose
// contexts load their image as the libraries' do.
Model& TheModel(int n) {
  static const bool ready = [] {
    BenchMakeRoot("image");
    CtxStepTable().loadImage = ImgStepLoadImage;
    CtxStepTable().freeImageUse = ImgStepFreeImageUse;
    for (Model& m : g_models)
      if (!SetUp(m)) return false;
    return true;
  }();
  if (!ready) {
    fprintf(stderr, "bench_datafile_image: cannot set up the model printers\n");
    std::abort();
  }
  return g_models[n];
}

// Compiling the data file from scratch, as a process that finds no usable
// BcsFile does (without writing one), repeated in one process: its tables,
// code and memory are warm after the first round.
void ColdCompile(benchmark::State& state, int n) {
  const Model& m = TheModel(n);
  size_t imageBytes = 0;
  for (auto _ : state) {
    DataImage* image = ImgCompileWithVersion(m.path.c_str(), FALSE, u"9.00");
    if (!image) {
      state.SkipWithError("compile failed");
      return;
    }
    imageBytes = ImgTotalSize(image);
    ImgFree(image);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.bytes));
  state.counters["data_file_bytes"] = static_cast<double>(m.bytes);
  state.counters["image_bytes"] = static_cast<double>(imageBytes);
}

// The same with the BcsFile written, as the first load of a data file does.
void ColdCompileAndWrite(benchmark::State& state, int n) {
  const Model& m = TheModel(n);
  for (auto _ : state) {
    DataImage* image = ImgCompileWithVersion(m.path.c_str(), TRUE, nullptr);
    if (!image) {
      state.SkipWithError("compile failed");
      return;
    }
    ImgFree(image);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.bytes));
  state.counters["data_file_bytes"] = static_cast<double>(m.bytes);
}

// Validating an image of the size of the model's (what every BcsFile load pays).
void Check(benchmark::State& state, int n) {
  const DataImage* image = TheModel(n).ctx->image;
  for (auto _ : state) benchmark::DoNotOptimize(ImgCheck(ImgBytes(image), ImgTotalSize(image)));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ImgTotalSize(image));
}

// Reading and checking the BcsFile: the first load of a process whose
// driver version is the data file's, here repeated in one process.
void BcsFileLoad(benchmark::State& state, int n) {
  const Model& m = TheModel(n);
  for (auto _ : state) {
    DataImage* copy = ImgReadBcs(m.path.c_str(), nullptr);
    if (!copy) {
      state.SkipWithError("BcsFile not read");
      return;
    }
    ImgFree(copy);
  }
}

// A later load in the same process, as every new context does it: within
// the cache window the printer handle's last load answers it; after the
// window, the store generation unchanged since that load answers it too,
// and only a changed one has the printer's data-file path from the
// spooler, the file's write time and the cache search check it again (the
// DriverMutex only when the file must be read or compiled, never for an
// image the cache holds).
void ProcessCacheHit(benchmark::State& state, int n) {
  DriverContext* ctx = TheModel(n).ctx;
  for (auto _ : state) {
    const DataImage* image = ImgLoad(ctx);
    if (image != ctx->image) {
      state.SkipWithError("not answered by the process cache");
      return;
    }
  }
}

// The same load once the window has passed, as a print manager asking
// every few seconds meets it: each call is the first after the window,
// with nothing stored changed since the last full load.
void ProcessCacheHitAfterWindow(benchmark::State& state, int n) {
  DriverContext* ctx = TheModel(n).ctx;
  DWORD now = 1000;
  for (auto _ : state) {
    now += 501;  // two stores: cheaper than pausing the timer
    PlatSetTickCount(now);
    const DataImage* image = ImgLoad(ctx);
    if (image != ctx->image) {
      state.SkipWithError("not answered by the process cache");
      break;
    }
  }
  PlatClearTickCount();
}

// A capability context taken back from the context cache, as every entry
// point after the first one of a burst does: the clock stands still, so
// each lookup is inside the cache's window.
void HotContext(benchmark::State& state, int n) {
  const Model& m = TheModel(n);
  PlatSetTickCount(1000);
  DriverContext* ctx = CtxCreateWithFlags(m.handle, m.handle, 0, 0, kCtxKindCaps, nullptr, nullptr);
  if (!ctx) {
    state.SkipWithError("no context");
    PlatClearTickCount();
    return;
  }
  CtxReleaseEx(ctx, kReleaseParkCaps);
  for (auto _ : state) {
    ctx = CtxCreateWithFlags(m.handle, m.handle, 0, 0, kCtxKindCaps, nullptr, nullptr);
    benchmark::DoNotOptimize(ctx);
    CtxReleaseEx(ctx, kReleaseParkCaps);
  }
  CtxCacheExpire(1);
  PlatClearTickCount();
}

// The same once the window has passed: every lookup is the first after
// the window, as entry points a few seconds apart meet it. The parked
// context is destroyed and a new one cloned; with nothing stored changed
// since, its settings come from the build kept by the first context
// (settings/context_builds.h) instead of the build steps.
void HotContextAfterWindow(benchmark::State& state, int n) {
  const Model& m = TheModel(n);
  DWORD now = 1000;
  PlatSetTickCount(now);
  DriverContext* ctx = CtxCreateWithFlags(m.handle, m.handle, 0, 0, kCtxKindCaps, nullptr, nullptr);
  if (!ctx) {
    state.SkipWithError("no context");
    PlatClearTickCount();
    return;
  }
  CtxReleaseEx(ctx, kReleaseParkCaps);
  for (auto _ : state) {
    now += 501;  // two stores: cheaper than pausing the timer
    PlatSetTickCount(now);
    ctx = CtxCreateWithFlags(m.handle, m.handle, 0, 0, kCtxKindCaps, nullptr, nullptr);
    benchmark::DoNotOptimize(ctx);
    CtxReleaseEx(ctx, kReleaseParkCaps);
  }
  CtxCacheExpire(1);
  PlatClearTickCount();
}

// The first option of a feature record whose kind has a list of options;
// 0 for Boolean, Numeric and String, whose option link names a value block
// that a walk of options would misread as option nodes. Fields are read on
// their own, as the rule engine's readers do.
DWORD ListOptionsOf(const DataImage* image, DWORD rec) {
  const WORD type = ImgRec<WORD>(image, rec + offsetof(UiRecord, type));
  return type & (kUiPickOne | kUiPickMany) ? ImgU32(image, rec + offsetof(UiRecord, options)) : 0;
}

// The judges an option really has: its feature's entry, or the value's
// slot in the entry's index, names a disabling and a cautioning judge or
// not (an option without either is answered without evaluating anything).
int JudgesOf(const DataImage* image, DWORD rec, WORD value) {
  const DWORD entry = ImgU32(image, rec + offsetof(UiRecord, exclusive));
  if (!entry) return 0;
  if (value == 0) {
    const ExclusiveEntry e = ImgRec<ExclusiveEntry>(image, entry);
    return (e.disable ? 1 : 0) + (e.caution ? 1 : 0);
  }
  const DWORD at = ImgIndexValueSlotAt(image, entry, value);
  if (!at) return 0;
  const WORD forms = ImgRec<ValueRuleSlot>(image, at).forms;
  return ((forms & kSlotFormMask) != kSlotJudgeNone ? 1 : 0) +
         (((forms >> kSlotCautionShift) & kSlotFormMask) != kSlotJudgeNone ? 1 : 0);
}

// What a refresh of every list asks of the rules: the disabling and the
// cautioning judge of every option of every feature of the image. The
// counters give both judges of every option ("judges") and the judges that
// exist ("real_judges"), each per second.
void AvailabilityRefresh(benchmark::State& state, int n) {
  DriverContext* ctx = TheModel(n).ctx;
  const DataImage* image = ctx->image;
  int64_t pairs = 0;
  int64_t real = 0;
  for (DWORD rec = ImgU32(image, kHdrFeatureHead); rec; rec = ImgU32(image, rec + offsetof(UiRecord, next)))
    for (DWORD opt = ListOptionsOf(image, rec); opt; opt = ImgU32(image, opt + offsetof(OptionNode, next)))
      real += JudgesOf(image, rec, ImgRec<WORD>(image, opt + offsetof(OptionNode, valueId)));
  const int64_t realPerRefresh = real;
  real = 0;
  for (auto _ : state) {
    int answers = 0;
    // Each record read once, and only the fields the walk needs.
    for (DWORD rec = ImgU32(image, kHdrFeatureHead); rec; rec = ImgU32(image, rec + offsetof(UiRecord, next))) {
      for (DWORD opt = ListOptionsOf(image, rec); opt; opt = ImgU32(image, opt + offsetof(OptionNode, next))) {
        const WORD value = ImgRec<WORD>(image, opt + offsetof(OptionNode, valueId));
        // Both judges of the option from one look-up of its row, as a
        // page refreshing its lists asks them.
        const int judged = RuleGetValueState(rec, value, ctx);
        answers += (judged & kRuleValueDisabled ? 1 : 0) + (judged & kRuleValueCautioned ? 1 : 0);
        pairs += 2;
      }
    }
    benchmark::DoNotOptimize(answers);
    real += realPerRefresh;
  }
  state.counters["judges"] = benchmark::Counter(static_cast<double>(pairs), benchmark::Counter::kIsRate);
  state.counters["real_judges"] = benchmark::Counter(static_cast<double>(real), benchmark::Counter::kIsRate);
  state.counters["real_judges_per_refresh"] = static_cast<double>(realPerRefresh);
  state.counters["judges_per_refresh"] =
      static_cast<double>(state.iterations() ? pairs / static_cast<int64_t>(state.iterations()) : 0);
}

// The same refresh as the pages' list controls ask it: for every option
// the disabling judge, then the cautioning one, each a question of its own
// (RuleIsValueDisabled, RuleIsValueCautioned), as a list greys and marks
// its entries.
void AvailabilityRefreshAsPages(benchmark::State& state, int n) {
  DriverContext* ctx = TheModel(n).ctx;
  const DataImage* image = ctx->image;
  int64_t real = 0;
  for (DWORD rec = ImgU32(image, kHdrFeatureHead); rec; rec = ImgU32(image, rec + offsetof(UiRecord, next)))
    for (DWORD opt = ListOptionsOf(image, rec); opt; opt = ImgU32(image, opt + offsetof(OptionNode, next)))
      real += JudgesOf(image, rec, ImgRec<WORD>(image, opt + offsetof(OptionNode, valueId)));
  for (auto _ : state) {
    int answers = 0;
    for (DWORD rec = ImgU32(image, kHdrFeatureHead); rec; rec = ImgU32(image, rec + offsetof(UiRecord, next))) {
      for (DWORD opt = ListOptionsOf(image, rec); opt; opt = ImgU32(image, opt + offsetof(OptionNode, next))) {
        const WORD value = ImgRec<WORD>(image, opt + offsetof(OptionNode, valueId));
        answers += RuleIsValueDisabled(rec, value, ctx) != 0 ? 1 : 0;
        answers += RuleIsValueCautioned(rec, value, ctx) != 0 ? 1 : 0;
      }
    }
    benchmark::DoNotOptimize(answers);
  }
  state.counters["real_judges"] = benchmark::Counter(static_cast<double>(real * static_cast<int64_t>(state.iterations())),
                                                     benchmark::Counter::kIsRate);
  state.counters["real_judges_per_refresh"] = static_cast<double>(real);
}

// One Transact after a change: the longest Transact list of the image that
// an ExclusiveEntry applies on change.
DWORD LongestTransact(const DataImage* image, int* rows) {
  DWORD best = 0;
  *rows = 0;
  for (DWORD e = ImgU32(image, kHdrExclusiveHead); e; e = ImgRec<ExclusiveEntry>(image, e).next) {
    const DWORD first = ImgRec<ExclusiveEntry>(image, e).transact1;
    int count = 0;
    for (DWORD row = first; row; row = ImgRec<TransactRow>(image, ImgRuleTarget(row)).next) ++count;
    if (count > *rows) {
      *rows = count;
      best = first;
    }
  }
  return best;
}

void OneTransact(benchmark::State& state, int n) {
  DriverContext* ctx = TheModel(n).ctx;
  int rows = 0;
  const DWORD first = LongestTransact(ctx->image, &rows);
  if (!first) {
    state.SkipWithError("no Transact in the image");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(RuleApplyTransactRows(first, ctx));
  state.counters["rows"] = rows;
}

// One first call in this fresh process (see the top of the file); the
// root was set up by a "prepare" run before.
int FirstCall(const std::string& kind) {
  if (!getenv("ZEMA_BENCH_ROOT")) {
    fprintf(stderr, "bench_datafile_image: --first needs ZEMA_BENCH_ROOT\n");
    return 2;
  }
  if (kind == "prepare") {
    TheModel(kScaled);
    return 0;
  }
  BenchMakeRoot("image");
  Model& m = g_models[kScaled];
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(const_cast<LPWSTR>(m.printer), &m.handle, &defaults)) return 1;
  m.path = DataFileOf(m.handle);
  m.bytes = BenchReadHost(m.source).size();
  DataImage* image = nullptr;
  bool ok = false;
  if (kind == "compile")
    ok = FirstCallTimed("compile", [&] { return (image = ImgCompileWithVersion(m.path.c_str(), FALSE, u"9.00")); });
  else if (kind == "bcs")
    ok = FirstCallTimed("bcs", [&] { return (image = ImgReadBcs(m.path.c_str(), nullptr)); });
  else
    fprintf(stderr, "bench_datafile_image: unknown first call %s\n", kind.c_str());
  printf("data_file_bytes %zu 0\n", m.bytes);
  ImgFree(image);
  ClosePrinter(m.handle);
  return ok ? 0 : 1;
}

}  // namespace

BENCHMARK_CAPTURE(ColdCompile, ModelFile, kShipped)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ColdCompile, Scaled600K, kScaled)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ColdCompileAndWrite, Scaled600K, kScaled)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Check, ModelFile, kShipped)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Check, Scaled600K, kScaled)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BcsFileLoad, ModelFile, kShipped)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BcsFileLoad, Scaled600K, kScaled)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ProcessCacheHit, ModelFile, kShipped)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ProcessCacheHit, Scaled600K, kScaled)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ProcessCacheHitAfterWindow, Scaled600K, kScaled)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(HotContext, ModelFile, kShipped)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(HotContext, Scaled600K, kScaled)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(HotContextAfterWindow, Scaled600K, kScaled)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AvailabilityRefresh, ModelFile, kShipped)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AvailabilityRefresh, Scaled600K, kScaled)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AvailabilityRefreshAsPages, ModelFile, kShipped)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AvailabilityRefreshAsPages, Scaled600K, kScaled)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OneTransact, ModelFile, kShipped)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OneTransact, Scaled600K, kScaled)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return FirstCallOrBenchmarks(argc, argv, FirstCall); }
