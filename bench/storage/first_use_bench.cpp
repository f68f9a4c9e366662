// Benchmark of the warm first-use check that runs before nearly every entry
// point: a user already set up (state 0), on a plain machine and on a
// terminal server (where it also looks up the profile, the correction
// marker and the install records of both INI files), with the files the
// stand-in OS opens per check.
#include <benchmark/benchmark.h>

#include <string>

#include "fixture/model_fixture.h"
#include "plat/plat.h"
#include "settings/sys_memory.h"
#include "settings/sys_printer.h"
#include "settings/sys_version.h"
#include "storage/data_dirs.h"
#include "storage/first_use.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "support/bench_root.h"
#include "support/open_count.h"
#include "win/files.h"
#include "win/winspool.h"

namespace {

constexpr WCHAR kPrinter[] = u"First Use Bench Printer";

HANDLE SetUpPrinter() {
  static HANDLE printer = [] {
    BenchMakeRoot("firstuse");
    HANDLE h = FixAddTestPrinter(kPrinter, PRINTER_ATTRIBUTE_LOCAL);
    if (!h || !DirCreateMachineDataFor(h)) abort();
    return h;
  }();
  return printer;
}

// Up to Windows XP the system answers the terminal-server test itself.
void SetTerminalServer(bool on) {
  PlatSetConfigValue("os", "major", on ? "5" : "6");
  PlatSetConfigValue("os", "minor", "1");
  PlatSetConfigValue("os", "terminal_server", on ? "yes" : "no");
  SysResetCachedAnswers();
}

// The records of a user who is current: the machine installed before the
// user's set-up, the lists corrected.
void WriteCurrentUser(HANDLE printer, const PRINTER_INFO_2W* info) {
  WCHAR machine[kPathChars] = {}, user[kPathChars] = {}, name[kNameChars] = {};
  if (!PathGetPrinterIniForInfo(machine, 0, 0, printer, info) || !PathGetPrinterIniForInfo(user, 0, 1, printer, info) ||
      !PrnCopyNameFromInfo(printer, name, kNameChars, info)) {
    abort();
  }
  std::u16string folder = user;
  folder.resize(folder.rfind(u'\\'));
  CreateDirectoryW(folder.c_str(), nullptr);
  IniWriteString(name, u"DrvFirstInstTime", u"20260101000000", machine);
  IniWriteString(name, u"DrvInstTime", u"20260101000000", machine);
  IniWriteString(name, u"DrvInstTime", u"20260102000000", user);
  IniWriteString(name, u"Count", u"0", user);
  IniWriteString(name, u"TSIniCorrectDone", u"1", user);
}

void BM_FirstUseCheckWarm(benchmark::State& state) {
  HANDLE printer = SetUpPrinter();
  SetTerminalServer(state.range(0) != 0);
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(SysGetPrinter(printer, 2));
  auto* driver = reinterpret_cast<DRIVER_INFO_3W*>(SysGetPrinterDriver(printer, 3));
  WriteCurrentUser(printer, info);
  WORD userState = 9;
  if (state.range(0) != 0 && (!UpgradeGetUserInstallState(printer, &userState, info) || userState != 0)) abort();
  long opens = 0;
  for (auto _ : state) {
    const long before = BenchOpenCount();
    if (!UpgradeCheckUserSetup(printer, 1, info, driver)) abort();
    opens += BenchOpenCount() - before;
  }
  state.counters["opens_per_check"] =
      benchmark::Counter(static_cast<double>(opens) / static_cast<double>(state.iterations()));
  SysFree(reinterpret_cast<BYTE*>(driver));
  SysFree(reinterpret_cast<BYTE*>(info));
  SetTerminalServer(false);
}
BENCHMARK(BM_FirstUseCheckWarm)->ArgName("terminal_server")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
