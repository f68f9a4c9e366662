// Benchmarks of the settings engine: cloning a context from the template
// (the cold path of every entry point), a cache hit (the warm path of
// repeated capability queries), and item get/set by id over every item.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "support/bench_root.h"
#include "plat/plat.h"
#include "settings/context.h"
#include "settings/context_cache.h"
#include "settings/item_store.h"
#include "settings/sys_locks.h"
#include "win/winspool.h"

namespace {

// A root folder with one printer; made once per process.
HANDLE Printer() {
  static HANDLE h = [] {
    BenchMakeRoot("settings");
    DRIVER_INFO_3W di{};
    di.cVersion = 3;
    di.pName = const_cast<LPWSTR>(u"TERVOX MODELC ZEMA");
    di.pDriverPath = const_cast<LPWSTR>(u"libzemagr.dll");
    di.pDataFile = const_cast<LPWSTR>(u"ZEMA.ZPD");
    di.pConfigFile = const_cast<LPWSTR>(u"libzemaui.dll");
    AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di));
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = const_cast<LPWSTR>(u"Bench Printer");
    pi.pDriverName = di.pName;
    pi.pPortName = const_cast<LPWSTR>(u"LPT1:");
    HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    if (added) ClosePrinter(added);
    HANDLE opened = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(u"Bench Printer"), &opened, nullptr)) std::abort();
    SysInitLocks();
    return opened;
  }();
  return h;
}

void BM_CloneFromTemplate(benchmark::State& state) {
  HANDLE h = Printer();
  for (auto _ : state) {
    DriverContext* ctx = CtxCreateWithFlags(h, nullptr, 0, 0, kCtxKindUi, nullptr, nullptr);
    benchmark::DoNotOptimize(ctx);
    CtxReleaseEx(ctx, kReleaseDestroy);
  }
}
BENCHMARK(BM_CloneFromTemplate);

void BM_CacheHit(benchmark::State& state) {
  HANDLE h = Printer();
  PlatSetTickCount(1000);  // the clock stands still: every lookup is within 500 ms
  DriverContext* ctx = CtxCreateWithFlags(h, nullptr, 0, 0, kCtxKindCaps, nullptr, nullptr);
  CtxReleaseEx(ctx, kReleaseParkCaps);
  for (auto _ : state) {
    ctx = CtxCreateWithFlags(h, nullptr, 0, 0, kCtxKindCaps, nullptr, nullptr);
    benchmark::DoNotOptimize(ctx);
    CtxReleaseEx(ctx, kReleaseParkCaps);
  }
  CtxCacheExpire(1);
  PlatClearTickCount();
}
BENCHMARK(BM_CacheHit);

std::vector<WORD> AllIds(DriverContext* ctx) {
  std::vector<WORD> ids;
  for (int i = 0; i < ctx->items->count; ++i) ids.push_back(ctx->items->records[i].id);
  return ids;
}

void BM_ItemGetById(benchmark::State& state) {
  DriverContext* ctx = CtxCreateWithFlags(nullptr, nullptr, 0, 0, kCtxKindUi, nullptr, nullptr);
  std::vector<WORD> ids = AllIds(ctx);
  for (auto _ : state) {
    for (WORD id : ids) benchmark::DoNotOptimize(ItemGetById(ctx, id));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ids.size()));
  CtxReleaseEx(ctx, kReleaseDestroy);
}
BENCHMARK(BM_ItemGetById);

void BM_ItemSetById(benchmark::State& state) {
  DriverContext* ctx = CtxCreateWithFlags(nullptr, nullptr, 0, 0, kCtxKindUi, nullptr, nullptr);
  std::vector<WORD> ids;
  // Numbers and bits only: a string or block write copies from the value as
  // an address.
  for (int i = 0; i < ctx->items->count; ++i) {
    const ItemRecord& r = ctx->items->records[i];
    unsigned t = ItemDescType(r.desc);
    if ((t >= 1 && t <= 6) || ItemIsBitType(t)) ids.push_back(r.id);
  }
  for (auto _ : state) {
    for (WORD id : ids) benchmark::DoNotOptimize(ItemSetById(ctx, id, 1));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ids.size()));
  CtxReleaseEx(ctx, kReleaseDestroy);
}
BENCHMARK(BM_ItemSetById);

}  // namespace

BENCHMARK_MAIN();
