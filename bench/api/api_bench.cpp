// Speed of zemaexc's calls that other programs make again and again, on a
// printer of the built-in model whose stored settings exist: one PJL-line
// update (rebuild, diff and merge of the base), one list of the values a
// variable may take without forcing other lines (a trial per value), and
// the status interface's devmode export in each mode (modes 1 and 2 build
// defaults and reload every stored item), one status write of a simple and
// of a rule-heavy id and of the own watermark, status reads of a simple
// value, the own watermark and a tray, and one capability list. Each
// reports the files the stand-in OS opened per call (its INI files and
// printer data are real files), counted by wrapping the C library's open.
// Enable+Init+Disable is timed warm in-process.
// `bench_api --first=prepare` with ZEMA_BENCH_ROOT set sets up the printer
// in that root, for the fresh processes of bench_api_library, which time
// the same calls through the real libzemaexc.so as a program meets them.
// `bench_api --first=enable` (and `--first=allcaps`, the handle made
// before the clock starts) times the first call of a fresh process of this
// program, printed as "engine_enable" ("engine_allcaps"): the engine
// linked into this executable, so its thread-local and static data are set
// up with the program's start and not paid in the call as in the library
// (shown beside the library's figure only).
// The calls meet the engine as the library sets it up: zemaexc's module
// table and its own image step (the image of the process, recalled within
// the cache window).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "api/api_helpers.h"
#include "api/exc_modules.h"
#include "api/zemaexc_api.h"
#include "api/zemaexc_pjl.h"
#include "fixture/model_fixture.h"
#include "plat/plat.h"
#include "rules/datafile_steps.h"
#include "settings/build_constants.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "storage/data_dirs.h"
#include "storage/item_storage.h"
#include "support/bench_root.h"
#include "support/first_call.h"
#include "support/open_count.h"
#include "win/profile.h"
#include "win/winspool.h"

namespace {

constexpr WCHAR kPrinterW[] = u"Bench Printer";
constexpr char kPrinter[] = "Bench Printer";
constexpr WCHAR kDataFile[] = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\ZEMA.ZPD";
constexpr char kBase[] =
    "@PJL SET APLPAGESIZE = A4 \r\n"
    "@PJL SET APLPAGELAYOUT = PORTRAIT \r\n"
    "@PJL SET PAPER = A4 \r\n"
    "@PJL SET TRAY = TRAY1 \r\n"
    "@PJL SET DUPLEX = ON \r\n"
    "@PJL SET BINDING = LEFT \r\n";

// The library's own image steps (the fixture links the stand-alone ones,
// which load nothing): the process's image, recalled for the printer
// within the cache window and checked against the store after it.
void UseLibraryImageSteps() {
  CtxStepTable().loadImage = ImgStepLoadImage;
  CtxStepTable().freeImageUse = ImgStepFreeImageUse;
}

// What the library's DllMain gives the engine that these calls meet: its
// own module table, with the reduced callbacks.
void UseLibraryModules() { ExcUseModuleTable(); }

bool InstallDataFile() {
  char host[4096];
  if (!PlatMapPath(kDataFile, host, sizeof host)) return false;
  std::string dir(host);
  dir.resize(dir.rfind('/'));
  if (system(("mkdir -p '" + dir + "'").c_str()) != 0) return false;
  std::ifstream in(API_BENCH_MODEL_FILE, std::ios::binary);
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
  return in && out;
}

// The printer, its stored settings written once as a printer in use has
// them.
void SetUpPrinter() {
  static const bool done = [] {
    BenchMakeRoot("api");
    UseLibraryModules();
    if (!InstallDataFile()) abort();
    UseLibraryImageSteps();
    HANDLE h = FixAddTestPrinter(kPrinterW, PRINTER_ATTRIBUTE_LOCAL);
    if (!h) abort();
    DirCreateMachineDataFor(h);
    // The printer offers the interface's newest API version, under which
    // every status id exists.
    WCHAR ini[kPathChars] = {};
    if (!PathGetApiIni(h, ini, kPathChars) || !WritePrivateProfileStringW(u"ZEMAAPI", u"ZEMAAPIVer", u"16", ini))
      abort();
    DriverContext* c = CtxCreateBasic(h, h, 0, kCtxKindUi);
    if (c == nullptr || c->image == nullptr) abort();
    StoreSaveItems(h, c, 2, kStoreSaveForce);
    StoreSaveDocumentItems(h, c);
    CtxReleaseEx(c, kReleaseDestroy);
    return true;
  }();
  (void)done;
}

void ReportOpens(benchmark::State& state, long opens) {
  state.counters["opens_per_call"] =
      benchmark::Counter(static_cast<double>(opens) / static_cast<double>(state.iterations()));
}

void BM_ExcUpdateCommand(benchmark::State& state) {
  SetUpPrinter();
  ExcHandle* h = ExcGetExclusive(kPrinter);
  uint32_t change = 0;
  if (!h || ExcSetCommandBase(h, kBase, &change) < 0) {
    state.SkipWithError("no PJL handle");
    return;
  }
  const char* lines[] = {"@PJL SET DUPLEX = OFF \r\n", "@PJL SET DUPLEX = ON \r\n"};
  std::vector<char> text(1 << 16);
  long opens = 0;
  size_t i = 0;
  for (auto _ : state) {
    const long before = BenchOpenCount();
    if (ExcUpdateCommand(h, lines[i++ & 1], &change) < 0) state.SkipWithError("update failed");
    opens += BenchOpenCount() - before;
    // The change is fetched as a caller does, so the next update starts clean.
    uint32_t len = 0;
    ExcGetCommandChange(h, static_cast<uint32_t>(text.size()), text.data(), &len);
  }
  ReportOpens(state, opens);
  ExcFreeExclusive(h);
}
BENCHMARK(BM_ExcUpdateCommand)->Unit(benchmark::kMicrosecond);

void BM_ExcAvailableValues(benchmark::State& state) {
  SetUpPrinter();
  ExcHandle* h = ExcGetExclusive(kPrinter);
  uint32_t change = 0;
  if (!h || ExcSetCommandBase(h, kBase, &change) < 0) {
    state.SkipWithError("no PJL handle");
    return;
  }
  std::vector<char> list(1 << 16);
  long opens = 0;
  for (auto _ : state) {
    const long before = BenchOpenCount();
    uint32_t len = 0;
    if (ExcGetCommandValue(h, "TRAY", 1, static_cast<uint32_t>(list.size()), list.data(), &len) != 0)
      state.SkipWithError("no value list");
    opens += BenchOpenCount() - before;
  }
  ReportOpens(state, opens);
  ExcFreeExclusive(h);
}
BENCHMARK(BM_ExcAvailableValues)->Unit(benchmark::kMicrosecond);

// ZEMADrvGetDevmode (or, for 8, ZEMADrvGetDevmodeEx with the current
// settings as input) in the mode of the argument.
void BM_ZemaDrvGetDevmode(benchmark::State& state) {
  SetUpPrinter();
  ZemaApiHandle h = ZEMADrvEnable(kPrinter);
  if (!h) {
    state.SkipWithError("no status handle");
    return;
  }
  const ZemaApiInitRecord init{0, 16};
  ZEMADrvInit(h, &init);
  const auto mode = static_cast<uint32_t>(state.range(0));
  std::vector<BYTE> out(ZEMA_DEVMODEW_TOTAL), in(ZEMA_DEVMODEW_TOTAL);
  auto* dm = reinterpret_cast<ZemaDevmodeW*>(out.data());
  ZEMADrvGetDevmode(h, ZEMA_DEVMODE_CURRENT, reinterpret_cast<ZemaDevmodeW*>(in.data()));
  long opens = 0;
  for (auto _ : state) {
    const long before = BenchOpenCount();
    const int32_t r = mode == ZEMA_DEVMODE_MERGE
                          ? ZEMADrvGetDevmodeEx(h, mode, dm, reinterpret_cast<ZemaDevmodeW*>(in.data()), 0)
                          : ZEMADrvGetDevmode(h, mode, dm);
    opens += BenchOpenCount() - before;
    if (r != static_cast<int32_t>(ZEMA_DEVMODEW_TOTAL)) state.SkipWithError("devmode failed");
  }
  ReportOpens(state, opens);
  ZEMADrvDisable(h);
}
BENCHMARK(BM_ZemaDrvGetDevmode)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

ZemaApiHandle StatusHandle(benchmark::State& state) {
  SetUpPrinter();
  ZemaApiHandle h = ZEMADrvEnable(kPrinter);
  if (!h) {
    state.SkipWithError("no status handle");
    return nullptr;
  }
  const ZemaApiInitRecord init{0, 16};
  ZEMADrvInit(h, &init);
  return h;
}

// One ZEMADrvSetStatus with its change bitmap, switching between two
// accepted values so that each call changes the setting: orientation (a
// simple value) and duplex (a function the rules follow: trial, Transacts,
// re-merge and the whole bitmap walk).
void BM_ZemaDrvSetStatus(benchmark::State& state) {
  ZemaApiHandle h = StatusHandle(state);
  if (!h) return;
  const auto id = static_cast<uint32_t>(state.range(0));
  ZemaStsValueRecord records[2] = {};
  for (ZemaStsValueRecord& r : records) r.version = 1;
  if (id == ZEMA_STS_ORIENTATION) {
    records[0].value = 2;
    records[1].value = 1;
  } else if (id == ZEMA_STS_WATERMARK) {
    // The handle's own stamp, on and off: a check of the stored stamp.
    for (ZemaStsValueRecord& r : records) r.value = 256;
    records[0].onOff = 1;
  } else {
    records[0].value = 1;
    records[0].onOff = 1;
    records[1].value = 1;
    records[1].onOff = 0;
  }
  uint8_t bitmap[ZEMA_STS_BITMAP_LARGE];
  long opens = 0;
  size_t i = 0;
  for (auto _ : state) {
    const long before = BenchOpenCount();
    const int32_t r = ZEMADrvSetStatus(h, id, &records[i++ & 1], bitmap, ZEMA_STS_MODE_NORMAL);
    opens += BenchOpenCount() - before;
    if (r != 0) state.SkipWithError("the set was refused");
  }
  ReportOpens(state, opens);
  ZEMADrvDisable(h);
}
BENCHMARK(BM_ZemaDrvSetStatus)
    ->Arg(ZEMA_STS_ORIENTATION)
    ->Arg(ZEMA_STS_DUPLEX)
    ->Arg(ZEMA_STS_WATERMARK)
    ->Unit(benchmark::kMicrosecond);

// One ZEMADrvGetStatus: a simple value (paper size), the handle's own
// watermark (its stamp loaded into a snapshot and put back) and what a
// tray holds (the tray list's trials and the limit walk).
void BM_ZemaDrvGetStatus(benchmark::State& state) {
  ZemaApiHandle h = StatusHandle(state);
  if (!h) return;
  const auto id = static_cast<uint32_t>(state.range(0));
  std::vector<uint8_t> record(824, 0);
  long opens = 0;
  for (auto _ : state) {
    record.assign(record.size(), 0);
    const int32_t tray = 1;
    if (id == ZEMA_STS_TRAY_INFO) memcpy(record.data() + 4, &tray, 4);
    const long before = BenchOpenCount();
    const int32_t n = ZEMADrvGetStatus(h, id, record.data(), 0);
    opens += BenchOpenCount() - before;
    if (n <= 0) state.SkipWithError("the read was refused");
  }
  ReportOpens(state, opens);
  ZEMADrvDisable(h);
}
BENCHMARK(BM_ZemaDrvGetStatus)
    ->Arg(ZEMA_STS_PAPER_SIZE)
    ->Arg(ZEMA_STS_WATERMARK_EDIT)
    ->Arg(ZEMA_STS_TRAY_INFO)
    ->Unit(benchmark::kMicrosecond);

// One ZEMADrvGetCaps of the media types: a trial of every value.
void BM_ZemaDrvGetCaps(benchmark::State& state) {
  ZemaApiHandle h = StatusHandle(state);
  if (!h) return;
  std::vector<int32_t> values(256);
  long opens = 0;
  for (auto _ : state) {
    const long before = BenchOpenCount();
    const int32_t n = ZEMADrvGetCaps(h, ZEMA_CAPS_MEDIA_TYPES, values.data());
    opens += BenchOpenCount() - before;
    if (n <= 0) state.SkipWithError("no media types");
  }
  ReportOpens(state, opens);
  ZEMADrvDisable(h);
}
BENCHMARK(BM_ZemaDrvGetCaps)->Unit(benchmark::kMicrosecond);

// The all-capabilities record of the newest version: caps 0 and 150 caps
// ids, each list asked twice and the trial lists run, then its free.
bool CollectAndFreeAllCaps(ZemaApiHandle h) {
  const int32_t r = ZEMADrvGetCaps(h, ZEMA_CAPS_COLLECT_ALL, nullptr);
  if (r <= 0) return false;
  void* rec = reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(r)));
  return ZEMADrvGetCaps(h, ZEMA_CAPS_FREE_ALL, rec) == 1;
}

void BM_ZemaDrvCollectAllCaps(benchmark::State& state) {
  ZemaApiHandle h = StatusHandle(state);
  if (!h) return;
  long opens = 0;
  for (auto _ : state) {
    const long before = BenchOpenCount();
    if (!CollectAndFreeAllCaps(h)) state.SkipWithError("no record");
    opens += BenchOpenCount() - before;
  }
  ReportOpens(state, opens);
  ZEMADrvDisable(h);
}
BENCHMARK(BM_ZemaDrvCollectAllCaps)->Unit(benchmark::kMillisecond);

// What a program that loads zemaexc to ask one thing does: a handle, its
// set-up and its end, warm (the process has done it before).
bool EnableInitDisable() {
  ZemaApiHandle h = ZEMADrvEnable(kPrinter);
  if (!h) return false;
  const ZemaApiInitRecord init{0, 16};
  ZEMADrvInit(h, &init);
  ZEMADrvDisable(h);
  return true;
}

void BM_ZemaDrvEnableInitDisable(benchmark::State& state) {
  SetUpPrinter();
  for (auto _ : state)
    if (!EnableInitDisable()) state.SkipWithError("no status handle");
}
BENCHMARK(BM_ZemaDrvEnableInitDisable)->Unit(benchmark::kMicrosecond);

int FirstCall(const std::string& kind) {
  if (!getenv("ZEMA_BENCH_ROOT")) {
    fprintf(stderr, "bench_api: --first needs ZEMA_BENCH_ROOT\n");
    return 2;
  }
  if (kind == "prepare") {
    SetUpPrinter();
    return EnableInitDisable() ? 0 : 1;
  }
  if (kind != "enable" && kind != "allcaps") {
    fprintf(stderr, "bench_api: unknown first call %s\n", kind.c_str());
    return 2;
  }
  BenchMakeRoot("api");
  UseLibraryModules();
  UseLibraryImageSteps();
  if (kind == "allcaps") {
    // The handle is made before the clock starts: the first collection
    // of a process is what is timed.
    ZemaApiHandle h = ZEMADrvEnable(kPrinter);
    if (!h) return 1;
    const ZemaApiInitRecord init{0, 16};
    ZEMADrvInit(h, &init);
    const bool ok = FirstCallTimed("engine_allcaps", [&] { return CollectAndFreeAllCaps(h); });
    ZEMADrvDisable(h);
    return ok ? 0 : 1;
  }
  return FirstCallTimed("engine_enable", EnableInitDisable) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) { return FirstCallOrBenchmarks(argc, argv, FirstCall); }
