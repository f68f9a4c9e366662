// Output stream benchmarks: how fast the drawing code can append records,
// how fast image rows go through (copy or grey conversion), how many
// write calls the output library sees per megabyte, and how fast glyph
// bitmaps are run-length coded.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "render/draw/text_rle.h"
#include "render/stream/display_list.h"
#include "render/stream/output_stream.h"

namespace {

// Counts what the output library would receive.
struct Sink {
  uint64_t calls = 0;
  uint64_t bytes = 0;
};

BOOL SinkWrite(HANDLE spool, const void*, DWORD count, DWORD* written) {
  auto* sink = static_cast<Sink*>(spool);
  ++sink->calls;
  sink->bytes += count;
  *written = count;
  return TRUE;
}

struct BenchStream {
  std::unique_ptr<OutputStream> s{new OutputStream};
  Sink sink;
  explicit BenchStream(DWORD flags = 0) {
    StreamInit(s.get(), nullptr);
    s->module = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(1));
    s->spool = &sink;
    s->write = SinkWrite;
    s->flags = flags;
  }
  ~BenchStream() { StreamFree(s.get()); }
};

// A typical vector-drawing mix: state changes, a rectangle and a path of a
// dozen line points per iteration (5 records).
void BM_RecordsPerSecond(benchmark::State& state) {
  BenchStream b;
  OutputStream* s = b.s.get();
  POINT pts[12];
  for (int i = 0; i < 12; ++i) pts[i] = POINT{i * 160, (i % 3) * 160};
  uint64_t records = 0;
  for (auto _ : state) {
    DlPutColors(s, 0, 0x102030, 0, 0);
    DlPutRop3(s, 0xF0);
    DlPutLineWidth(s, 1, 3, 0xFFFFFFFF);
    const RECT r{10, 20, 300, 400};
    DlPutRect(s, 1, r, r);
    DWORD size = 0;
    BYTE* rec = DlReservePath(s, 12, &size);
    DlPathWriter w;
    DlPathBegin(&w, DlPathFirstSubpath(rec), rec + size);
    DlPathStartSubpath(&w, POINT{0, 0}, 0, 0);
    DlPathAddLines(&w, pts, 12, 0, 0);
    StreamTrim(s, rec + DlPathFinish(&w, rec, 0, RECT{0, 0, 1760, 320}, FALSE));
    records += 5;
    if (s->pending > 4 * kStreamFlushThreshold) StreamFlush(s);
  }
  StreamFlush(s);
  state.counters["records/s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(int64_t(b.sink.bytes));
}
BENCHMARK(BM_RecordsPerSecond);

// One 24-bit image of 2,000 x 500 pixels per iteration, as colour rows or
// converted to grey; the stream is flushed as a page end would.
void BM_ImageMBPerSecond(benchmark::State& state) {
  const bool grey = state.range(0) != 0;
  BenchStream b(grey ? kStreamGreyImages : 0);
  const DWORD width = 2000, rows = 500;
  std::vector<BYTE> bits(size_t{width} * 3 * rows);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>(i * 31);
  DlImage img{0, 0, LONG(width), LONG(rows), 0, 0, width, rows, kImgFormat24, bits.data(), nullptr,
              FALSE};
  for (auto _ : state) {
    if (!DlPutImage(b.s.get(), img) || !StreamFlush(b.s.get())) {
      state.SkipWithError("image not sent");
      break;
    }
  }
  // Source bytes taken in; the sink saw a third of that for grey.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bits.size()));
  state.counters["sent MB/s"] =
      benchmark::Counter(double(b.sink.bytes) / (1024.0 * 1024.0), benchmark::Counter::kIsRate);
  state.SetLabel(grey ? "grey" : "colour");
}
BENCHMARK(BM_ImageMBPerSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Write calls per megabyte of stream: the floor is 256 (4 KB pieces); the
// 245 record headers add one small call per chunk.
void BM_WriteCallsPerMB(benchmark::State& state) {
  BenchStream b;
  std::vector<BYTE> rowBits(4000 * 3, 0x7F);
  DlImage img{0, 0, 4000, 1, 0, 0, 4000, 1, 0x84, rowBits.data(), nullptr, FALSE};
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      if (!DlPutImage(b.s.get(), img)) state.SkipWithError("image not sent");
    }
    StreamFlush(b.s.get());
  }
  const double mb = double(b.sink.bytes) / (1024.0 * 1024.0);
  state.counters["calls/MB"] = mb > 0 ? double(b.sink.calls) / mb : 0;
  state.SetBytesProcessed(int64_t(b.sink.bytes));
}
BENCHMARK(BM_WriteCallsPerMB);

// Run-length coding of glyph-like bitmaps: 64 x 64 pixels of strokes
// (runs of 0xFF, edges and blank space), MB of raw rows per second.
void BM_GlyphRunLength(benchmark::State& state) {
  constexpr int kSide = 64, kRow = kSide / 8;
  std::vector<BYTE> glyph(kRow * kSide, 0);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const bool ink = (x > 8 && x < 20) || (y > 28 && y < 36) || (std::abs(x - y) < 5);
      if (ink) glyph[y * kRow + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
  std::vector<BYTE> out(glyph.size());
  for (auto _ : state) {
    const WORD n = GlyphEncodeRuns(glyph.data(), glyph.size(), out.data(), out.size());
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * glyph.size()));
}
BENCHMARK(BM_GlyphRunLength);

}  // namespace

BENCHMARK_MAIN();
