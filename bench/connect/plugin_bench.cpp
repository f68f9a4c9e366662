// Benchmark of DmMergeInput for an interactive entry (document properties
// with the sheet) on the built-in model, with 0, 1 and 2 UI-control
// plug-ins in the registry's catalogue: the merge asks every plug-in each
// time, loading and freeing its library. The figure with none is the peer
// the other two are read against.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/image_cache.h"
#include "datafile/image_compile.h"
#include "devmode/dm_merge.h"
#include "plat/plat.h"
#include "rules/rule_eval.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "support/bench_model.h"
#include "win/files.h"
#include "win/registry.h"

namespace {

constexpr WCHAR kCategoryKey[] = u"Software\\NORVA\\ZemaPlugins\\UIControl";

DriverContext* ModelContext() {
  static DriverContext* ctx = [] {
    DriverContext* c = BenchModelContext("plugins", PLUGIN_BENCH_MODEL_FILE);
    // Two copies of the stand-in, each claiming nothing (so both are asked
    // for both functions: the longest path).
    CreateDirectoryW(u"C:\\plug", nullptr);
    for (const char16_t* name : {u"C:\\plug\\one.dll", u"C:\\plug\\two.dll"}) {
      char host[4096] = {};
      if (!PlatMapPath(name, host, sizeof host)) abort();
      std::filesystem::copy_file(PLUGIN_BENCH_STANDIN, host, std::filesystem::copy_options::overwrite_existing);
    }
    return c;
  }();
  return ctx;
}

// The catalogue lists the first n copies.
void ListPlugins(int n) {
  const char16_t* names[] = {u"one", u"two"};
  const char16_t* paths[] = {u"C:\\plug\\one.dll", u"C:\\plug\\two.dll"};
  for (int i = 0; i < 2; ++i) {
    const std::u16string sub = std::u16string(kCategoryKey) + u"\\" + names[i];
    if (i >= n) {
      RegDeleteKeyW(HKEY_LOCAL_MACHINE, sub.c_str());
      continue;
    }
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      abort();
    const std::u16string path = paths[i];
    RegSetValueExW(key, u"InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>((path.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
  }
}

void BM_MergeWithUiControlPlugins(benchmark::State& state) {
  DriverContext* ctx = ModelContext();
  ListPlugins(static_cast<int>(state.range(0)));
  const std::vector<BYTE> in(ctx->settings, ctx->settings + kDmTotalSize);
  for (auto _ : state) {
    if (!DmMergeInput(ctx, in.data(), kMergeInBuffer | kMergeInteractive)) state.SkipWithError("merge failed");
  }
}
// Rows "BM_MergeWithUiControlPlugins/plugins:N": one merge with N plug-ins
// in the catalogue (the stand-in's call log is written on each call, as the
// driver's own work is not the only cost of a real plug-in either).
BENCHMARK(BM_MergeWithUiControlPlugins)->ArgName("plugins")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
