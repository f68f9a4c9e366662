// Benchmarks of the INI functions on a 200-key section: a read by key (the
// whole file is read and parsed per call, no cache), a write of a changed
// value (lock, reread, atomic replace) and a whole-section read.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "support/bench_root.h"
#include "plat/plat.h"
#include "win/profile.h"

namespace {

constexpr const char16_t* kFile = u"C:\\WINDOWS\\bench.ini";
constexpr int kKeys = 200;

std::u16string Key(int i) {
  std::u16string k = u"Item";
  for (int d : {i / 100, i / 10 % 10, i % 10}) k += static_cast<char16_t>(u'0' + d);
  return k;
}

void SetUpRoot() {
  static bool done = [] {
    BenchMakeRoot("profile");
    for (int i = 0; i < kKeys; ++i)
      WritePrivateProfileStringW(u"Printer", Key(i).c_str(), u"a typical stored value 12345", kFile);
    return true;
  }();
  (void)done;
}

void BM_GetPrivateProfileString(benchmark::State& state) {
  SetUpRoot();
  WCHAR buf[256];
  int i = 0;
  for (auto _ : state) {
    std::u16string k = Key(i++ % kKeys);
    benchmark::DoNotOptimize(GetPrivateProfileStringW(u"Printer", k.c_str(), u"", buf, 256, kFile));
  }
}
BENCHMARK(BM_GetPrivateProfileString);

void BM_WritePrivateProfileString(benchmark::State& state) {
  SetUpRoot();
  int i = 0;
  for (auto _ : state) {
    std::u16string k = Key(i % kKeys);
    std::u16string v = (i++ & 1) ? u"value one" : u"value two";  // always a change
    benchmark::DoNotOptimize(WritePrivateProfileStringW(u"Printer", k.c_str(), v.c_str(), kFile));
  }
}
BENCHMARK(BM_WritePrivateProfileString);

void BM_GetPrivateProfileSection(benchmark::State& state) {
  SetUpRoot();
  static WCHAR buf[30720];  // the size the settings files use
  for (auto _ : state) benchmark::DoNotOptimize(GetPrivateProfileSectionW(u"Printer", buf, 30720, kFile));
}
BENCHMARK(BM_GetPrivateProfileSection);

}  // namespace

BENCHMARK_MAIN();
