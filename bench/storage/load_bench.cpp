// Benchmark of StoreLoadAll on a printer of the built-in model whose stored
// settings exist (printer data, INI file, font tables from the model's data
// file): the time of one load and the files opened per load. The stand-in OS keeps printer data and INI
// files as real files, so the open count shows how often a load goes to
// disk; it is counted by wrapping the C library's open calls.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <fstream>

#include "fixture/model_fixture.h"
#include "support/bench_root.h"
#include "support/open_count.h"
#include "datafile/data_file_path.h"
#include "datafile/image_cache.h"
#include "rules/rule_eval.h"
#include "plat/plat.h"
#include "settings/build_constants.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/item_store.h"
#include "storage/data_dirs.h"
#include "storage/item_storage.h"
#include "win/winspool.h"

namespace {

constexpr WCHAR kPrinter[] = u"Bench Printer";
constexpr WCHAR kDataFile[] = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\ZEMA.ZPD";

// Contexts load the printer's data image, as the libraries' creation does.
BOOL LoadImageStep(DriverContext* ctx) {
  WCHAR* path = DfGetDataFilePath(ctx->printer);
  ctx->image = path ? ImgLoadPath(path, ctx->model ? ctx->model->driverVersionText : nullptr)
                    : nullptr;
  GlobalFree(reinterpret_cast<HGLOBAL>(path));
  return ctx->image && RuleStackAlloc(ctx) == 0;
}

// Copies the built-in model's data file into the driver folder.
bool InstallDataFile() {
  char host[4096];
  if (!PlatMapPath(kDataFile, host, sizeof host)) return false;
  std::string dir(host);
  dir.resize(dir.rfind('/'));
  if (system(("mkdir -p '" + dir + "'").c_str()) != 0) return false;
  std::ifstream in(STORE_BENCH_MODEL_FILE, std::ios::binary);
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
  return in && out;
}

HANDLE SetUpPrinter() {
  static HANDLE printer = [] {
    BenchMakeRoot("storage");
    if (!InstallDataFile()) abort();
    CtxStepTable().loadImage = LoadImageStep;
    CtxStepTable().freeImageUse = [](DriverContext* ctx) { RuleStackFree(ctx); };
    HANDLE h = FixAddTestPrinter(kPrinter, PRINTER_ATTRIBUTE_LOCAL);
    if (!h) abort();
    DirCreateMachineDataFor(h);
    // Store every item once, as a printer in use has them.
    DriverContext* c = CtxCreateBasic(h, nullptr, 0, kCtxKindUi);
    if (c == nullptr || c->image == nullptr) abort();
    StoreSaveItems(h, c, 2, kStoreSaveForce);
    StoreSaveDocumentItems(h, c);
    CtxReleaseEx(c, kReleaseDestroy);
    return h;
  }();
  return printer;
}

void BM_StoreLoadAll(benchmark::State& state) {
  HANDLE printer = SetUpPrinter();
  DriverContext* c = CtxCreateBasic(printer, nullptr, 0, kCtxKindUi);
  long opens = 0;
  for (auto _ : state) {
    long before = BenchOpenCount();
    StoreLoadAll(c);
    opens += BenchOpenCount() - before;
  }
  state.counters["opens_per_load"] =
      benchmark::Counter(static_cast<double>(opens) / static_cast<double>(state.iterations()));
  CtxReleaseEx(c, kReleaseDestroy);
}
BENCHMARK(BM_StoreLoadAll)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
