// Benchmark of the client-side-rendering checks on a printer with no ".zsr"
// companions. The first-use check asks for the machine INI's state; with no
// companions the cleanup never writes its marker, so every check finds the
// INI due again, reads and scans it whole. Measured for per-printer INI files
// of a few sizes, with the files opened per check. The entry frame's clean-up
// of an unpublished printer (every store of cleanup type 4, nothing to
// remove) is measured beside it.
#include <benchmark/benchmark.h>

#include <string>

#include "fixture/model_fixture.h"
#include "support/bench_root.h"
#include "support/open_count.h"
#include "settings/sys_memory.h"
#include "settings/sys_mutex.h"
#include "settings/sys_printer.h"
#include "storage/csr_cleanup.h"
#include "storage/data_dirs.h"
#include "win/files.h"
#include "win/winspool.h"

namespace {

constexpr WCHAR kPrinter[] = u"Csr Bench Printer";

HANDLE SetUpPrinter() {
  static HANDLE printer = [] {
    BenchMakeRoot("csr");
    HANDLE h = FixAddTestPrinter(kPrinter, PRINTER_ATTRIBUTE_LOCAL);
    if (!h || !DirCreateMachineDataFor(h)) abort();
    return h;
  }();
  return printer;
}

// A per-printer INI of about bytes bytes: sections of item keys, none of
// them a client-side-rendering section.
void WriteIni(HANDLE printer, const PRINTER_INFO_2W* info, size_t bytes) {
  WCHAR path[kPathChars] = {};
  if (!PathGetPrinterIniForInfo(path, 0, 0, printer, info)) abort();
  std::string text = "[COMMON]\r\nVersion=1\r\n";
  for (int s = 0; text.size() < bytes; ++s) {
    text += "[Printer " + std::to_string(s) + "]\r\n";
    for (int k = 0; k < 40 && text.size() < bytes; ++k) text += "zdmItem" + std::to_string(k) + "=" + std::to_string(k * 7) + "\r\n";
  }
  HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD done = 0;
  if (f == INVALID_HANDLE_VALUE || !WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &done, nullptr)) abort();
  CloseHandle(f);
}

// The check of the first use: the state, and the cleanup it calls for, under
// the mutex as the check takes it.
void BM_CsrCheckWithoutCompanions(benchmark::State& state) {
  HANDLE printer = SetUpPrinter();
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(SysGetPrinter(printer, 2));
  WriteIni(printer, info, static_cast<size_t>(state.range(0)));
  long opens = 0;
  for (auto _ : state) {
    const long before = BenchOpenCount();
    SysWaitMutex(nullptr);
    if (CleanGetCsrIniState(printer, info, 0) == 2) CleanCsrIniFiles(printer, info, 0, 1);
    SysReleaseMutex(nullptr);
    opens += BenchOpenCount() - before;
  }
  state.counters["opens_per_check"] =
      benchmark::Counter(static_cast<double>(opens) / static_cast<double>(state.iterations()));
  SysFree(info);
}
BENCHMARK(BM_CsrCheckWithoutCompanions)->Arg(4 << 10)->Arg(32 << 10)->Arg(256 << 10)->Unit(benchmark::kMicrosecond);

// The entry frame's clean-up of an unpublished printer with nothing to
// remove: both per-printer INI files, the regional and administrator INI
// files and the eleven job-code keys.
void BM_CsrCleanupLockedNothingToClean(benchmark::State& state) {
  HANDLE printer = SetUpPrinter();
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(SysGetPrinter(printer, 2));
  WriteIni(printer, info, 32 << 10);
  long opens = 0;
  for (auto _ : state) {
    const long before = BenchOpenCount();
    CleanCsrDataLocked(printer, info);
    opens += BenchOpenCount() - before;
  }
  state.counters["opens_per_cleanup"] =
      benchmark::Counter(static_cast<double>(opens) / static_cast<double>(state.iterations()));
  SysFree(info);
}
BENCHMARK(BM_CsrCleanupLockedNothingToClean)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
