// zemaexc as a program meets it: libzemaexc.so loaded by name through the
// stand-in OS's loader (its DllMain runs, as for any program that loads the
// library), and every call made through the library's exported entry
// points. This program links none of the engine: what the calls touch for
// the first time (the library's data, thread-local and heap pages, its
// engine's process state) is the library's own, as in a program of a user.
//
// Started as `bench_api_library --first=enable` with ZEMA_BENCH_ROOT set to
// a root that `bench_api --first=prepare` set up, it times the first
// Enable+Init+Disable of a fresh process (support/first_call.h); with
// `--first=allcaps`, the first all-capabilities record of a fresh process,
// on a handle made before the clock starts. Not timed in either: the
// process's start, the stand-in OS's set-up of the root, the library's load
// (the dynamic loader's mapping and relocation, its constructors and
// DllMain's attach) and the look-up of its entry points. Timed: the calls
// and everything they do in the library for the first time.
//
// As a Google Benchmark program it repeats the same calls in one process
// (warm: the library and the printer's image already in the process), on a
// root set up by `bench_api --first=prepare`: the one of ZEMA_BENCH_ROOT,
// or, without it, a temporary one this program has set up so.
//
// The library is looked for on ZEMA_LIB_PATH, or else in the build's
// library folder beside this program's (bin/../lib).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "api/zemaexc_api.h"
#include "plat/loader.h"
#include "plat/plat.h"
#include "support/first_call.h"
#include "win/loader.h"

namespace {

constexpr char kPrinter[] = "Bench Printer";

// The exported entry points these measures call.
struct ExcLibrary {
  decltype(&ZEMADrvEnable) enable = nullptr;
  decltype(&ZEMADrvInit) init = nullptr;
  decltype(&ZEMADrvGetCaps) getCaps = nullptr;
  decltype(&ZEMADrvDisable) disable = nullptr;
};

std::string ProgramDir() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return ".";
  exe[n] = 0;
  std::string dir(exe);
  dir.resize(dir.rfind('/'));
  return dir;
}

template <typename F>
bool Bind(HMODULE lib, const char* name, F* out) {
  *out = reinterpret_cast<F>(GetProcAddress(lib, name));
  if (!*out) fprintf(stderr, "bench_api_library: libzemaexc lacks %s\n", name);
  return *out != nullptr;
}

// The stand-in OS up on root, libzemaexc loaded and its entry points
// found; false (with a message) when any step fails.
bool LoadLibraryOn(const char* root, ExcLibrary* exc) {
  if (!PlatInit(root)) {
    fprintf(stderr, "bench_api_library: cannot use the root %s\n", root);
    return false;
  }
  if (!getenv("ZEMA_LIB_PATH")) PlatSetLibraryPath((ProgramDir() + "/../lib").c_str());
  HMODULE lib = LoadLibraryW(u"zemaexc");
  if (!lib) {
    fprintf(stderr, "bench_api_library: libzemaexc could not be loaded\n");
    return false;
  }
  return Bind(lib, "ZEMADrvEnable", &exc->enable) && Bind(lib, "ZEMADrvInit", &exc->init) &&
         Bind(lib, "ZEMADrvGetCaps", &exc->getCaps) && Bind(lib, "ZEMADrvDisable", &exc->disable);
}

// What a program that loads zemaexc to ask one thing does: a handle, its
// set-up for the newest API version and its end.
bool EnableInitDisable(const ExcLibrary& exc) {
  ZemaApiHandle h = exc.enable(kPrinter);
  if (!h) return false;
  const ZemaApiInitRecord init{0, 16};
  exc.init(h, &init);
  exc.disable(h);
  return true;
}

// The all-capabilities record of the newest version, then its free.
bool CollectAndFreeAllCaps(const ExcLibrary& exc, ZemaApiHandle h) {
  const int32_t r = exc.getCaps(h, ZEMA_CAPS_COLLECT_ALL, nullptr);
  if (r <= 0) return false;
  void* rec = reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(r)));
  return exc.getCaps(h, ZEMA_CAPS_FREE_ALL, rec) == 1;
}

ZemaApiHandle EnableAndInit(const ExcLibrary& exc) {
  ZemaApiHandle h = exc.enable(kPrinter);
  if (!h) return nullptr;
  const ZemaApiInitRecord init{0, 16};
  exc.init(h, &init);
  return h;
}

int FirstCall(const std::string& kind) {
  const char* root = getenv("ZEMA_BENCH_ROOT");
  if (!root) {
    fprintf(stderr, "bench_api_library: --first needs ZEMA_BENCH_ROOT (set up by bench_api --first=prepare)\n");
    return 2;
  }
  if (kind != "enable" && kind != "allcaps") {
    fprintf(stderr, "bench_api_library: unknown first call %s\n", kind.c_str());
    return 2;
  }
  ExcLibrary exc;
  if (!LoadLibraryOn(root, &exc)) return 1;
  if (kind == "enable") return FirstCallTimed("enable", [&] { return EnableInitDisable(exc); }) ? 0 : 1;
  ZemaApiHandle h = EnableAndInit(exc);
  if (!h) return 1;
  const bool ok = FirstCallTimed("allcaps", [&] { return CollectAndFreeAllCaps(exc, h); });
  exc.disable(h);
  return ok ? 0 : 1;
}

// The root of the warm measures, set up once: ZEMA_BENCH_ROOT as given, or
// a temporary one that bench_api (beside this program) sets up and that is
// removed when this program ends.
const char* WarmRoot() {
  static const std::string root = [] {
    if (const char* kept = getenv("ZEMA_BENCH_ROOT")) return std::string(kept);
    std::string made = "/tmp/zema-bench-apilib-XXXXXX";
    if (!mkdtemp(made.data())) abort();
    static std::string removeAtExit;
    removeAtExit = made;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(removeAtExit, ec);
    });
    const std::string prepare = "ZEMA_BENCH_ROOT='" + made + "' '" + ProgramDir() + "/bench_api' --first=prepare";
    if (system(prepare.c_str()) != 0) {
      fprintf(stderr, "bench_api_library: %s failed\n", prepare.c_str());
      abort();
    }
    return made;
  }();
  return root.c_str();
}

const ExcLibrary* WarmLibrary() {
  static const ExcLibrary* loaded = [] {
    static ExcLibrary exc;
    return LoadLibraryOn(WarmRoot(), &exc) ? &exc : nullptr;
  }();
  return loaded;
}

void BM_LibraryEnableInitDisable(benchmark::State& state) {
  const ExcLibrary* exc = WarmLibrary();
  if (!exc) {
    state.SkipWithError("libzemaexc not loaded");
    return;
  }
  for (auto _ : state)
    if (!EnableInitDisable(*exc)) state.SkipWithError("no status handle");
}
BENCHMARK(BM_LibraryEnableInitDisable)->Unit(benchmark::kMicrosecond);

void BM_LibraryCollectAllCaps(benchmark::State& state) {
  const ExcLibrary* exc = WarmLibrary();
  ZemaApiHandle h = exc ? EnableAndInit(*exc) : nullptr;
  if (!h) {
    state.SkipWithError("no status handle");
    return;
  }
  for (auto _ : state)
    if (!CollectAndFreeAllCaps(*exc, h)) state.SkipWithError("no record");
  exc->disable(h);
}
BENCHMARK(BM_LibraryCollectAllCaps)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return FirstCallOrBenchmarks(argc, argv, FirstCall); }
