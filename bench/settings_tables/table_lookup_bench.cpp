// Lookups over the static settings tables: every feature and value name of
// the vocabulary resolved once per iteration (what compiling a data file
// costs in name lookups), every item id, and valid-value checks.
#include <benchmark/benchmark.h>

#include "settings/item_names.h"
#include "settings/item_table.h"
#include "settings/lookup_tables.h"

namespace {

void BM_FeatureNameLookupAll(benchmark::State& state) {
  const auto names = ItemFeatureNames();
  for (auto _ : state) {
    for (const FeatureNameEntry& e : names) benchmark::DoNotOptimize(ItemFindFeatureName(FeatureEntryName(e)));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_FeatureNameLookupAll);

void BM_ValueNameLookupAll(benchmark::State& state) {
  const auto names = ItemValueNamesFirst();
  for (auto _ : state) {
    for (const ValueNameEntry& e : names) benchmark::DoNotOptimize(ItemFindValueByName(ValueEntryName(e)));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_ValueNameLookupAll);

void BM_ItemFindStaticByIdAll(benchmark::State& state) {
  const auto records = ItemStaticRecords();
  for (auto _ : state) {
    for (const ItemStaticRecord& r : records) benchmark::DoNotOptimize(ItemFindStaticById(r.id));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.size()));
}
BENCHMARK(BM_ItemFindStaticByIdAll);

void BM_ItemIsValidValueLastRow(benchmark::State& state) {
  // Item 1511 is the last row: the worst case of the first-match scan.
  for (auto _ : state) benchmark::DoNotOptimize(ItemIsValidValue(1511, 1040));
}
BENCHMARK(BM_ItemIsValidValueLastRow);

}  // namespace

BENCHMARK_MAIN();
