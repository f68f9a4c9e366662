// Speed of the stamp preview: the orientation preview of page 1002 painted
// with a turned, framed text stamp over it (every repaint of a preview and
// every row of the preset list draws one), beside the same paint without
// the stamp, its peer in this run. Before the benchmarks, the first paint
// of this fresh process (the font looked up and opened) is timed beside a
// warm one and both are printed with their ratio to the peer:
//   "first stamp preview: S s (N x the page picture alone)"
// A warm paint must stay within kWarmLimit times the peer, or the program
// fails.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fixture/model_fixture.h"
#include "pages/controls/control_classes.h"
#include "pages/pages.h"
#include "rules/datafile_steps.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "support/bench_files.h"
#include "support/bench_root.h"
#include "ui/pictures.h"
#include "win/winspool.h"

namespace {

// A warm stamp preview may cost this many paints of the page picture alone.
constexpr double kWarmLimit = 10.0;

const std::u16string kDriverDir = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\";

void Install(const char* file) {
  const std::string bytes = BenchReadHost((std::string(UI_RES_BENCH_LIB_DIR) + "/" + file).c_str());
  const std::string name(file);
  if (bytes.empty() || !BenchWriteMachineFile((kDriverDir + std::u16string(name.begin(), name.end())).c_str(), bytes))
    std::abort();
}

struct Preview {
  DriverContext* ctx = nullptr;
  PageRecord* page = nullptr;
  ControlRecord* control = nullptr;
  HDC dc = nullptr;
};

void SetText(DriverContext* ctx, WORD id, const WCHAR* text) {
  if (ItemRecord* rec = ItemFindById(ctx, id)) ItemSetString(ctx, rec, text);
}

Preview& ThePreview() {
  static Preview p = [] {
    Preview out;
    BenchMakeRoot("ui-stamp-preview");
    std::string error;
    HANDLE printer = nullptr;
    if (!FixAddPrinter(u"Bench Printer", nullptr, &error) ||
        !OpenPrinterW(const_cast<LPWSTR>(u"Bench Printer"), &printer, nullptr))
      std::abort();
    for (const char* f : {"ZEMAUIUS.so", "ZEMAUIUS.strings", "ZEMACIXX.so"}) Install(f);
    CtxStepTable().loadImage = ImgStepLoadImage;
    CtxStepTable().freeImageUse = ImgStepFreeImageUse;
    out.ctx = CtxCreateWithFlags(printer, printer, 0, 0, kCtxKindUi, nullptr, nullptr);
    if (out.ctx == nullptr || PageBindControls(out.ctx) < 0) std::abort();
    out.page = CtxFindPageById(out.ctx, 1002);
    out.control = out.page ? CtxFindControlById(out.ctx, out.page, 2116) : nullptr;
    if (out.control == nullptr) std::abort();
    DriverContext* ctx = out.ctx;
    ItemSetById(ctx, ItemId::dmOrientation, 1);
    ItemSetById(ctx, ItemId::zdmWmKind, 1);
    SetText(ctx, ItemId::wdmWmChar, u"CONFIDENTIAL");
    SetText(ctx, ItemId::wdmWmFontName, u"DejaVu Sans");
    ItemSetById(ctx, ItemId::wdmWmFontPoint, 72);
    ItemSetById(ctx, ItemId::wdmWmAngle, 45);
    ItemSetById(ctx, ItemId::wdmWmEffect, 1);
    ItemSetById(ctx, ItemId::wdmWmColor, 1);
    ItemSetById(ctx, ItemId::wdmWmDensity, 60);
    ItemSetById(ctx, ItemId::wdmWmOpaque, 0);
    out.dc = CreateCompatibleDC(nullptr);
    SelectObject(out.dc, CreateCompatibleBitmap(out.dc, 50, 69));
    return out;
  }();
  return p;
}

void PaintOnce(Preview& p, LONG stampOn) {
  ItemSetById(p.ctx, ItemId::zdmFuncSelectWaterMark, stampOn);
  const RECT r{0, 0, 50, 69};
  CtlPaintPictureValues(p.ctx, p.page, p.control, p.dc, &r);
}

// The pixels of a paint: the benchmark stops when the stamp paints nothing
// or the page picture is missing, as its figures would mean nothing.
std::string Pixels(Preview& p, LONG stampOn) {
  PatBlt(p.dc, 0, 0, 50, 69, WHITENESS);
  PaintOnce(p, stampOn);
  std::string out;
  for (int y = 0; y < 69; ++y)
    for (int x = 0; x < 50; ++x) out += std::to_string(GetPixel(p.dc, x, y)) + ",";
  return out;
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double Timed(Preview& p, LONG stampOn, int rounds) {
  const double t0 = CpuSeconds();
  for (int i = 0; i < rounds; ++i) PaintOnce(p, stampOn);
  return (CpuSeconds() - t0) / rounds;
}

void BM_PreviewWithStamp(benchmark::State& state) {
  Preview& p = ThePreview();
  for (auto _ : state) PaintOnce(p, 1);
  state.counters["paints/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PreviewWithStamp);

// The peer: the same control painted with the stamp function off.
void BM_PreviewPageAlone(benchmark::State& state) {
  Preview& p = ThePreview();
  for (auto _ : state) PaintOnce(p, 0);
  state.counters["paints/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PreviewPageAlone);

}  // namespace

int main(int argc, char** argv) {
  Preview& p = ThePreview();
  // The page picture is loaded once first, so the first stamp paint counts
  // only what the stamp adds: the font's look-up and opening.
  const std::string page = Pixels(p, 0);
  std::string white;
  for (int i = 0; i < 50 * 69; ++i) white += "16777215,";
  if (page == white) {
    std::printf("the page picture is not drawn\n");
    return 1;
  }
  const double first = Timed(p, 1, 1);
  const double warm = Timed(p, 1, 200);
  const double peer = Timed(p, 0, 200);
  if (Pixels(p, 1) == page) {
    std::printf("the stamp preview draws nothing\n");
    return 1;
  }
  std::printf("first stamp preview: %.6f s (%.1f x the page picture alone)\n", first, first / peer);
  std::printf("warm stamp preview: %.6f s (%.1f x the page picture alone, limit %.0f)\n", warm, warm / peer,
              kWarmLimit);
  if (warm / peer > kWarmLimit) {
    std::printf("the warm stamp preview is past its limit\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
