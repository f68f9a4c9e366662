// Benchmarks of settings files on a printer of the built-in model: a plain
// save and a plain load of a full settings file (with the files the stand-in
// OS opens per load), and a transfer over a section whose keys are all
// missing among N other lines, which must grow linearly with N; and
// switching between two presets, from their cached values and from their
// files.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "fixture/model_fixture.h"
#include "plat/plat.h"
#include "rules/datafile_steps.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/settings_files.h"
#include "storage/user_lists.h"
#include "support/bench_root.h"
#include "support/open_count.h"
#include "win/files.h"
#include "win/winspool.h"

namespace {

constexpr WCHAR kPrinter[] = u"Bench Files";
constexpr WCHAR kFile[] = u"C:\\bench\\full.zst";
constexpr WCHAR kMissingFile[] = u"C:\\bench\\missing.zst";

DriverContext* Context() {
  static DriverContext* ctx = [] {
    BenchMakeRoot("files");
    std::string error;
    if (!FixInstallModelDriver("", "", &error) || !FixAddPrinter(kPrinter, nullptr, &error)) abort();
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, nullptr) || !printer) abort();
    DirCreateMachineDataFor(printer);
    CreateDirectoryW(u"C:\\bench", nullptr);
    CtxStepTable().loadImage = ImgStepLoadImage;
    CtxStepTable().freeImageUse = ImgStepFreeImageUse;
    DriverContext* c = CtxCreateBasic(printer, printer, 0, kCtxKindUi);
    if (!c || !c->image) abort();
    if (!StoreSaveSettingsFile(printer, kFile, 0, c)) abort();
    return c;
  }();
  return ctx;
}

void BM_SaveFullSettingsFile(benchmark::State& state) {
  DriverContext* ctx = Context();
  for (auto _ : state) benchmark::DoNotOptimize(StoreSaveSettingsFile(ctx->printer, kFile, 0, ctx));
}
BENCHMARK(BM_SaveFullSettingsFile)->Unit(benchmark::kMicrosecond);

void BM_LoadFullSettingsFile(benchmark::State& state) {
  DriverContext* ctx = Context();
  long opens = 0;
  for (auto _ : state) {
    const long before = BenchOpenCount();
    benchmark::DoNotOptimize(StoreLoadSettingsFile(ctx->printer, kFile, 0, ctx));
    opens += BenchOpenCount() - before;
  }
  state.counters["opens_per_load"] =
      benchmark::Counter(static_cast<double>(opens) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_LoadFullSettingsFile)->Unit(benchmark::kMicrosecond);

// The printer's section first in the file, holding the header and N lines
// that name no item: every item key is missing.
void BM_TransferWithMissingKeys(benchmark::State& state) {
  DriverContext* ctx = Context();
  std::string text = "[";
  for (const WCHAR* p = PrnGetName(ctx); *p; ++p) text.push_back(static_cast<char>(*p));
  text += "]\r\nZstVersion=322\r\nZstMachine=90\r\nZstLanguage=" +
          std::to_string(static_cast<long>(ItemGetById(ctx, ItemId::zdmLanguageID))) + "\r\n";
  for (long i = 0; i < state.range(0); ++i) text += "unknownKey" + std::to_string(i) + "=1\r\n";
  HANDLE f = CreateFileW(kMissingFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD done = 0;
  if (f == INVALID_HANDLE_VALUE ||
      !WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &done, nullptr))
    abort();
  CloseHandle(f);
  for (auto _ : state)
    benchmark::DoNotOptimize(SettingsFileTransfer(ctx->printer, kMissingFile, 1, ctx));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TransferWithMissingKeys)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);

// Two presets of the printer, saved once.
void TwoPresets(DriverContext* ctx) {
  static const bool made = [ctx] {
    for (int n = 0; n < 2; ++n) {
      WCHAR file[kPathChars] = {};
      if (!PresetMakeUserFileName(ctx, file) || !PresetAppendToList(ctx, file, u"bench", u"")) abort();
      ItemSetById(ctx, ItemId::dmCopies, 2 + n);
      if (!PresetSave(ctx, n)) abort();
    }
    return true;
  }();
  (void)made;
}

// Switching presets once both are cached: the values are copied back.
void BM_SwitchPresetFromCache(benchmark::State& state) {
  DriverContext* ctx = Context();
  TwoPresets(ctx);
  PresetApply(ctx, 0);
  PresetApply(ctx, 1);
  int n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(PresetApply(ctx, n ^= 1));
}
BENCHMARK(BM_SwitchPresetFromCache)->Unit(benchmark::kMicrosecond);

// Switching presets with the cache dropped each time: the file is read.
void BM_SwitchPresetFromFile(benchmark::State& state) {
  DriverContext* ctx = Context();
  TwoPresets(ctx);
  int n = 0;
  for (auto _ : state) {
    PresetCacheValues(ctx, nullptr, 3);
    benchmark::DoNotOptimize(PresetApply(ctx, n ^= 1));
  }
}
BENCHMARK(BM_SwitchPresetFromFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
