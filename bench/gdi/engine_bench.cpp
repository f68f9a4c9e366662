// Speed of the stand-in graphics engine where a raster-mode job spends its
// time: erasing and filling 24-bit bands, copying them, the scanline path
// fill, and walking a large path in batches.
#include <benchmark/benchmark.h>

#include "plat/ddi_objects.h"
#include "win/ddi.h"

namespace {
// A band of a 4,800-dot-wide page at 24 bits: 544 rows (17 blocks of 32).
constexpr LONG kBandWidth = 4800;
constexpr LONG kBandRows = 544;

// Times a white erase and a solid fill of the same band together. The bitmap and brush are made
// before the loop, so their setup is not timed.
void BandEraseAndFill(benchmark::State& state) {
  ddi::Bitmap band(kBandWidth, kBandRows, BMF_24BPP);
  ddi::Brush brush;
  brush.SetSolid(0x336699);
  RECTL all{0, 0, kBandWidth, kBandRows};
  for (auto _ : state) {
    EngEraseSurface(band.so(), &all, 0xFFFFFF);
    // 0xF0F0 copies the brush for both foreground and background, so source and mask can be null.
    EngBitBlt(band.so(), nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, brush.Get(), nullptr, 0xF0F0);
  }
  // Doubled because each pass writes the whole band twice.
  state.SetBytesProcessed(state.iterations() * 2 * int64_t{band.so()->cjBits});
}
BENCHMARK(BandEraseAndFill)->Unit(benchmark::kMillisecond);

void BandCopyToTwentyFourBits(benchmark::State& state) {
  const ULONG fmt = static_cast<ULONG>(state.range(0));
  ddi::Bitmap src(kBandWidth, kBandRows, fmt), dst(kBandWidth, kBandRows, BMF_24BPP);
  ULONG table[256];
  // Repeats the index in three bytes, so 0x80 becomes the grey 0x808080.
  for (ULONG i = 0; i < 256; ++i) table[i] = i * 0x010101;
  ddi::Xlate xl;
  xl.SetTable(std::span<const ULONG>(table, fmt == BMF_1BPP ? 2 : 256));
  RECTL all{0, 0, kBandWidth, kBandRows};
  POINTL o{0, 0};
  for (auto _ : state) EngCopyBits(dst.so(), src.so(), nullptr, xl.Get(), &all, &o);
  // Counts destination bytes, the same for each source format, so the rates compare directly.
  state.SetBytesProcessed(state.iterations() * int64_t{dst.so()->cjBits});
}
BENCHMARK(BandCopyToTwentyFourBits)->Arg(BMF_1BPP)->Arg(BMF_8BPP)->Arg(BMF_24BPP)->Unit(benchmark::kMillisecond);

void ScanlineFillOfCurves(benchmark::State& state) {
  ddi::Bitmap band(1200, 1200, BMF_24BPP);
  ddi::Brush brush;
  brush.SetSolid(0);
  ddi::PathBuilder pb;
  for (int i = 0; i < state.range(0); ++i) {
    // x and y stay at or below 1099 and the curve adds at most 100, so figures end inside the
    // 1200-pixel band. For i = 30, x is 10 and y is 490.
    LONG x = (i * 37) % 1100, y = (i * 53) % 1100;
    pb.MoveTo(ddi::Pt(x, y)).BezierTo(ddi::Pt(x + 80, y), ddi::Pt(x + 100, y + 60), ddi::Pt(x + 50, y + 100)).Close();
  }
  for (auto _ : state)
    EngFillPath(band.so(), pb.Get(), nullptr, brush.Get(), nullptr, 0x0D0D, FP_ALTERNATEMODE);
  state.SetItemsProcessed(state.iterations() * state.range(0));  // figures
}
BENCHMARK(ScanlineFillOfCurves)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);

void PathEnumeration(benchmark::State& state) {
  ddi::PathBuilder pb;
  pb.MoveTo(ddi::Pt(0, 0));
  for (int i = 0; i < 6000; ++i) pb.LineTo(ddi::Pt(i, i % 100));
  pb.SetBatchLimit(static_cast<ULONG>(state.range(0)));
  PATHOBJ* po = pb.Get();
  for (auto _ : state) {
    // Rewinds the path; without this, later passes would not start from its first point.
    PATHOBJ_vEnumStart(po);
    PATHDATA pd;
    ULONG points = 0;
    while (PATHOBJ_bEnum(po, &pd)) points += pd.count;
    // PATHOBJ_bEnum returns FALSE along with the last batch, so that batch is added here, after
    // the loop has ended.
    benchmark::DoNotOptimize(points += pd.count);
  }
  // One MoveTo plus 6000 LineTo points.
  state.SetItemsProcessed(state.iterations() * 6001);  // points
}
BENCHMARK(PathEnumeration)->Arg(16)->Arg(256);
}  // namespace

BENCHMARK_MAIN();
