// Speed of the document property sheet of the built-in printer as a user
// meets it: opening it with every page made (each tab picked once, then
// Cancel), one paper-size change on the paper page with the refresh the
// change causes, the refresh of the largest page of the sheet, and the lock
// status list of page 4032 that every paint of its edit builds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "datafile/image_cache.h"
#include "fixture/model_fixture.h"
#include "modules/summary_module.h"
#include "pages/pages.h"
#include "plat/loader.h"
#include "plat/ui_harness.h"
#include "rules/datafile_steps.h"
#include "settings/context_steps.h"
#include "settings/item_store.h"
#include "support/bench_root.h"
#include "ui/ui_entry.h"
#include "win/prsht.h"

namespace {

constexpr DWORD kPromptMode = DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER;
constexpr int kPaperPageTab = 1;
constexpr int kPaperSizeCombo = 2017;
// Shown value ids of A3 and A4 (their public paper numbers).
constexpr LPARAM kShownA3 = 8;
constexpr LPARAM kShownA4 = 9;
constexpr WORD kLockStatusPage = 4032;
constexpr WORD kLockStatusEdit = 3164;

struct Machine {
  HANDLE printer = nullptr;
  std::vector<BYTE> devmode;
};

// One machine for the whole run: a temporary root with the built-in printer.
Machine& TheMachine() {
  static Machine m = [] {
    Machine out;
    BenchMakeRoot("pages");
    const std::string lib = ZEMA_BENCH_LIB_DIR;
    PlatSetLibraryPath(lib.c_str());
    std::string error;
    auto fail = [](const std::string& what) {
      std::fprintf(stderr, "bench_pages: %s\n", what.c_str());
      std::abort();
    };
    if (!FixSetupRoot(lib, "", &error)) fail("the printer root: " + error);
    // Contexts read the model's data file, as in the libraries.
    CtxStepTable().loadImage = ImgStepLoadImage;
    CtxStepTable().freeImageUse = ImgStepFreeImageUse;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(const_cast<LPWSTR>(kFixModelPrinter), &out.printer, &defaults)) fail("no printer");
    out.devmode.assign(kDmTotalSize, 0);
    if (DrvDocumentProperties(nullptr, out.printer, const_cast<LPWSTR>(kFixModelPrinter),
                              reinterpret_cast<DEVMODEW*>(out.devmode.data()), nullptr, DM_OUT_BUFFER) != 1)
      fail("no default settings");
    return out;
  }();
  return m;
}

// Opens the document sheet with a prompt; script runs as the user in it.
LONG OpenSheet(uiharness::Harness& ui, std::function<void(HWND)> script) {
  Machine& m = TheMachine();
  std::vector<BYTE> out(m.devmode.size());
  ui.OnModal(std::move(script));
  return DrvDocumentProperties(nullptr, m.printer, const_cast<LPWSTR>(kFixModelPrinter),
                               reinterpret_cast<DEVMODEW*>(out.data()),
                               reinterpret_cast<DEVMODEW*>(m.devmode.data()), kPromptMode);
}

// Every tab picked once (each page made and refreshed), then Cancel.
void BM_OpenDocumentSheetEveryPage(benchmark::State& state) {
  TheMachine();
  uiharness::Harness ui;
  int pages = 0;
  for (auto _ : state) {
    pages = 0;
    const LONG r = OpenSheet(ui, [&](HWND sheet) {
      while (ui.SelectTab(sheet, pages)) ++pages;
      ui.Click(sheet, IDCANCEL);
    });
    if (r != 2 || pages == 0) {
      state.SkipWithError("the sheet did not open and cancel");
      return;
    }
  }
  state.counters["pages"] = pages;
  state.counters["sheets/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_OpenDocumentSheetEveryPage)->Unit(benchmark::kMillisecond);

// The paper size picked on the paper page, A3 and A4 in turn: the rules,
// the alerts and the page refresh that follow one change.
void BM_PaperSizeChangeWithRefresh(benchmark::State& state) {
  TheMachine();
  uiharness::Harness ui;
  bool failed = false;
  OpenSheet(ui, [&](HWND sheet) {
    if (!ui.SelectTab(sheet, kPaperPageTab)) {
      failed = true;
    } else {
      HWND page = ui.CurrentPage(sheet);
      bool a3 = true;
      for (auto _ : state) {
        if (!ui.SelectData(page, kPaperSizeCombo, a3 ? kShownA3 : kShownA4)) {
          failed = true;
          break;
        }
        a3 = !a3;
      }
    }
    ui.Click(sheet, IDCANCEL);
  });
  if (failed) state.SkipWithError("the paper size could not be picked");
  state.counters["changes/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PaperSizeChangeWithRefresh)->Unit(benchmark::kMicrosecond);

// A forced refresh of the sheet's page with the most controls.
void BM_RefreshLargestPage(benchmark::State& state) {
  TheMachine();
  uiharness::Harness ui;
  int controls = 0;
  bool failed = true;
  OpenSheet(ui, [&](HWND sheet) {
    for (int tab = 0; ui.SelectTab(sheet, tab); ++tab) {
    }
    HWND any = ui.CurrentPage(sheet);
    auto* ctx = any ? reinterpret_cast<DriverContext*>(GetWindowLongPtrW(any, DWLP_USER)) : nullptr;
    PageRecord* largest = nullptr;
    for (int i = 0; ctx != nullptr && i < ctx->pages->count; ++i) {
      PageRecord& p = ctx->pages->pages[i];
      if (p.window != nullptr && (largest == nullptr || p.controlCount > largest->controlCount)) largest = &p;
    }
    if (largest != nullptr) {
      failed = false;
      controls = largest->controlCount;
      for (auto _ : state) PageRefresh(ctx, largest, 1);
    }
    ui.Click(sheet, IDCANCEL);
  });
  if (failed) state.SkipWithError("no page of the sheet was made");
  state.counters["controls"] = controls;
  state.counters["refreshes/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RefreshLargestPage)->Unit(benchmark::kMicrosecond);

// The lock status list of page 4032 (171 candidate lines, the rule tests
// and value texts of each) built as its edit's every paint builds it, on
// the open sheet's context. "frame_share" is the build's time against one
// frame of a 60 Hz display, the limit a paint has to stay well inside.
void BM_LockStatusText(benchmark::State& state) {
  TheMachine();
  uiharness::Harness ui;
  int count = 0;
  int chars = 0;
  double seconds = 0;
  bool failed = true;
  OpenSheet(ui, [&](HWND sheet) {
    HWND any = ui.CurrentPage(sheet);
    auto* ctx = any ? reinterpret_cast<DriverContext*>(GetWindowLongPtrW(any, DWLP_USER)) : nullptr;
    const SummaryLineEntry* lines = SummaryFindLines(kLockStatusPage, kLockStatusEdit, &count);
    if (ctx != nullptr && lines != nullptr) {
      failed = false;
      std::vector<WCHAR> text(kSummaryTextChars);
      const auto start = std::chrono::steady_clock::now();
      for (auto _ : state) {
        chars = SummaryBuildLines(ctx, lines, count, text.data(), kSummaryTextChars);
        benchmark::DoNotOptimize(text.data());
      }
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ui.Click(sheet, IDCANCEL);
  });
  if (failed) state.SkipWithError("no context or no line list");
  state.counters["lines"] = count;
  state.counters["chars"] = chars;
  state.counters["builds/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  // One build's time over one frame's (1/60 s), measured in this run.
  if (state.iterations() > 0) state.counters["frame_share"] = seconds / static_cast<double>(state.iterations()) * 60.0;
}
BENCHMARK(BM_LockStatusText)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
