// Speed of the pages' pictures: a transparent picture of the bitmap library
// drawn into a memory DC (every picture control's paint draws one per
// value), the same picture through the colour adjustment (the colour
// previews), and the layout look-up a picture's hot-spot test makes for
// each of its values on every mouse move, in a table of the size a full
// model ships (1,090 rows).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fixture/model_fixture.h"
#include "rules/datafile_steps.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/res_strings.h"
#include "support/bench_files.h"
#include "support/bench_root.h"
#include "ui/pictures.h"
#include "ui/res_text.h"
#include "win/winspool.h"

namespace {

const std::u16string kDriverDir = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\";

void Install(const char* file) {
  const std::string bytes = BenchReadHost((std::string(UI_RES_BENCH_LIB_DIR) + "/" + file).c_str());
  const std::string name(file);
  if (bytes.empty() || !BenchWriteMachineFile((kDriverDir + std::u16string(name.begin(), name.end())).c_str(), bytes))
    std::abort();
}

DriverContext* BenchContext() {
  static DriverContext* ctx = [] {
    BenchMakeRoot("ui-pictures");
    std::string error;
    HANDLE printer = nullptr;
    if (!FixAddPrinter(u"Bench Printer", nullptr, &error) ||
        !OpenPrinterW(const_cast<LPWSTR>(u"Bench Printer"), &printer, nullptr))
      std::abort();
    for (const char* f : {"ZEMAUIUS.so", "ZEMAUIUS.strings", "ZEMACIXX.so"}) Install(f);
    CtxStepTable().loadImage = ImgStepLoadImage;
    CtxStepTable().freeImageUse = ImgStepFreeImageUse;
    DriverContext* c = CtxCreateWithFlags(printer, printer, 0, 0, kCtxKindUi, nullptr, nullptr);
    if (c == nullptr || ResGetCommonDll(c) == nullptr) std::abort();
    return c;
  }();
  return ctx;
}

// A 64 x 32 memory DC to draw into.
struct Target {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 64, 32);
  HGDIOBJ old = SelectObject(dc, bitmap);
  ~Target() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

void BM_DrawPictureTransparent(benchmark::State& state) {
  DriverContext* ctx = BenchContext();
  Target t;
  RECT r{0, 0, 64, 32};
  for (auto _ : state) ResDrawPicture(ctx, nullptr, nullptr, nullptr, t.dc, &r, 6401, 0, 0);
  state.counters["draws/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DrawPictureTransparent);

void BM_DrawPictureAdjusted(benchmark::State& state) {
  DriverContext* ctx = BenchContext();
  Target t;
  RECT r{0, 0, 64, 32};
  const LONG warmer[6] = {60, 55, 40, 70, 50, 30};
  ResSetAdjustments(ctx, warmer);
  for (auto _ : state) {
    ResBeginOffscreen(ctx);
    ResDrawPicture(ctx, nullptr, nullptr, nullptr, t.dc, &r, 6401, kPicStretch, 1);
    ResEndOffscreen(ctx, nullptr, t.dc, &r);
  }
  const LONG neutral[6] = {50, 50, 50, 50, 50, 50};
  ResSetAdjustments(ctx, neutral);
  state.counters["draws/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DrawPictureAdjusted);

// One look-up per value of a picture control of 8 values, the values at the
// end of a 1,090-row table (the slowest place for them).
void BM_FindPictureLayoutsOfEightValues(benchmark::State& state) {
  DriverContext* ctx = BenchContext();
  std::vector<PictureLayoutRow> rows;
  for (uint16_t id = 6001; rows.size() < 1090; ++id) rows.push_back({id, 0, 0, 0, 0, 10, 10, 0, 0});
  rows.push_back({0, 0, 0, 0, 0, 0, 0, 0, 0});
  const ResPictureTables tables{rows.data(), nullptr, nullptr};
  ResSetPictureTables(ctx, &tables);
  const DWORD last = rows[rows.size() - 2].pictureId;
  for (auto _ : state) {
    for (DWORD v = last - 7; v <= last; ++v) benchmark::DoNotOptimize(ResFindPictureLayout(ctx, v));
  }
  ResSetPictureTables(ctx, nullptr);
  state.counters["tests/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FindPictureLayoutsOfEightValues);

}  // namespace

BENCHMARK_MAIN();
