// Output stream benchmarks: how fast the drawing code can append records,
// how fast image rows go through (copy or grey conversion), how many
// write calls the output library sees per megabyte, a page of image rows
// streamed into a real file beside write(2) of the same bytes into a file
// in the same state (and, shown only, the best an output library taking
// 4 KB pieces can do with that file, and a copy into an emptied file), and
// how fast glyph bitmaps are run-length coded.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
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

// Write calls per megabyte of stream: the floor is 256 (4 KB pieces); each
// 245 record's header goes out with its chunk's first bytes, and a flush's
// records as one run, so only a flush's last piece may be short.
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

// A real file in the temporary folder, emptied before every round, so both
// sides below pay the same file system.
struct ScratchFile {
  std::string path;
  int fd = -1;
  ScratchFile() {
    char tmpl[] = "/tmp/zema-bench-stream-XXXXXX";
    fd = mkstemp(tmpl);
    if (fd >= 0) path = tmpl;
  }
  ~ScratchFile() {
    if (fd >= 0) {
      close(fd);
      unlink(path.c_str());
    }
  }
  bool Rewind() const { return lseek(fd, 0, SEEK_SET) == 0 && ftruncate(fd, 0) == 0; }
};

BOOL FileWrite(HANDLE spool, const void* bytes, DWORD count, DWORD* written) {
  const int fd = static_cast<int>(reinterpret_cast<intptr_t>(spool));
  const ssize_t n = write(fd, bytes, count);
  *written = n > 0 ? DWORD(n) : 0;
  return n == ssize_t(count);
}

// The 24-bit image rows of an A4 page at 600 dpi in bands of 500 rows,
// streamed into a real file: records, chunks, flushes and the write calls
// of the output path. The bytes that reach the file are the measure.
constexpr DWORD kPageWidth = 4960, kBandRows = 500, kBands = 14;

void BM_StreamIntoFile(benchmark::State& state) {
  ScratchFile file;
  if (file.fd < 0) {
    state.SkipWithError("no scratch file");
    return;
  }
  std::unique_ptr<OutputStream> s(new OutputStream);
  StreamInit(s.get(), nullptr);
  s->module = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(1));
  s->spool = reinterpret_cast<HANDLE>(static_cast<intptr_t>(file.fd));
  s->write = FileWrite;
  // The rows are drawn on an open page, as the device's stream is between
  // DrvStartPage and DrvSendPage.
  s->flags = kStreamPageOpen;
  std::vector<BYTE> bits(size_t{kPageWidth} * 3 * kBandRows);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>(i * 31);
  int64_t bytes = 0;
  for (auto _ : state) {
    if (!file.Rewind()) {
      state.SkipWithError("rewind failed");
      break;
    }
    for (DWORD band = 0; band < kBands; ++band) {
      DlImage img{0, LONG(band * kBandRows), LONG(kPageWidth), LONG(kBandRows), 0, 0, kPageWidth, kBandRows,
                  kImgFormat24, bits.data(), nullptr, FALSE};
      if (!DlPutImage(s.get(), img)) state.SkipWithError("image not sent");
    }
    if (!StreamFlush(s.get())) state.SkipWithError("flush failed");
    bytes += lseek(file.fd, 0, SEEK_CUR);
  }
  StreamFree(s.get());
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_StreamIntoFile)->Unit(benchmark::kMillisecond);

// The same page through the output library stand-in the product loads
// (libzemaport.so): one job per round, written over the last round's file
// in place and cut to the job's length at its end (the scratch file's
// rewind empties its file instead); the library takes the 4 KB pieces and
// gathers them into large file writes.
void BM_StreamIntoFileThroughPort(benchmark::State& state) {
  ScratchFile file;
  void* lib = dlopen(ZEMA_BENCH_LIB_DIR "/libzemaport.so", RTLD_NOW | RTLD_LOCAL);
  if (file.fd < 0 || !lib) {
    state.SkipWithError("no scratch file or no output library");
    if (lib) dlclose(lib);
    return;
  }
  using StartFn = HANDLE (*)(HANDLE, DWORD);
  using CloseFn = BOOL (*)(HANDLE);
  auto start = reinterpret_cast<StartFn>(dlsym(lib, "DrvSplStartDoc"));
  auto close = reinterpret_cast<CloseFn>(dlsym(lib, "DrvSplClose"));
  auto write = reinterpret_cast<StreamWriteFn>(dlsym(lib, "DrvSplWritePrinter"));
  if (!start || !close || !write) {
    state.SkipWithError("output library lacks an export");
    dlclose(lib);
    return;
  }
  setenv("ZEMA_SPOOL_FILE", file.path.c_str(), 1);
  std::unique_ptr<OutputStream> s(new OutputStream);
  StreamInit(s.get(), nullptr);
  s->module = reinterpret_cast<HMODULE>(lib);
  s->write = write;
  // The rows are drawn on an open page, as the device's stream is between
  // DrvStartPage and DrvSendPage.
  s->flags = kStreamPageOpen;
  std::vector<BYTE> bits(size_t{kPageWidth} * 3 * kBandRows);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>(i * 31);
  int64_t bytes = 0;
  for (auto _ : state) {
    s->spool = start(nullptr, 1);
    if (!s->spool) {
      state.SkipWithError("job not started");
      break;
    }
    for (DWORD band = 0; band < kBands; ++band) {
      DlImage img{0, LONG(band * kBandRows), LONG(kPageWidth), LONG(kBandRows), 0, 0, kPageWidth, kBandRows,
                  kImgFormat24, bits.data(), nullptr, FALSE};
      if (!DlPutImage(s.get(), img)) state.SkipWithError("image not sent");
    }
    if (!StreamFlush(s.get())) state.SkipWithError("flush failed");
    close(s->spool);
    struct stat st {};
    if (stat(file.path.c_str(), &st) == 0) bytes += st.st_size;
  }
  StreamFree(s.get());
  unsetenv("ZEMA_SPOOL_FILE");
  dlclose(lib);
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_StreamIntoFileThroughPort)->Unit(benchmark::kMillisecond);

// Rounds of the page's bands written into a file in the state the output
// stand-in leaves its file in: opened over the last round's file without
// emptying it, every band written by `writeBands`, cut to length and
// closed, as the stand-in does with a job.
template <class WriteBands>
void WriteInPlaceRounds(benchmark::State& state, WriteBands writeBands) {
  ScratchFile file;
  if (file.fd < 0) {
    state.SkipWithError("no scratch file");
    return;
  }
  std::vector<BYTE> bits(size_t{kPageWidth} * 3 * kBandRows);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>(i * 31);
  int64_t bytes = 0;
  for (auto _ : state) {
    const int fd = open(file.path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      state.SkipWithError("file not opened");
      break;
    }
    writeBands(fd, bits);
    const off_t total = off_t(bits.size()) * kBands;
    if (ftruncate(fd, total) != 0) state.SkipWithError("file not cut");
    close(fd);
    bytes += total;
  }
  state.SetBytesProcessed(bytes);
}

// The same bytes written with write(2), each band as it lies, into a file
// in the stand-in's state. This is the peer of the stream into a file.
void BM_WriteIntoFileInPlace(benchmark::State& state) {
  WriteInPlaceRounds(state, [&](int fd, const std::vector<BYTE>& bits) {
    for (DWORD band = 0; band < kBands; ++band)
      if (write(fd, bits.data(), bits.size()) != ssize_t(bits.size())) state.SkipWithError("write failed");
  });
}
BENCHMARK(BM_WriteIntoFileInPlace)->Unit(benchmark::kMillisecond);

// What any output library that takes the stream in 4 KB pieces can do at
// best with the same file: each piece must be copied before its call
// returns (the caller reuses its memory) and a write(2) per piece costs far
// more than the copy, so the pieces are copied into a 1 MB buffer that goes
// to the file when full. The stand-in's row is bounded by this one: shown
// beside the peer, not compared.
void BM_PiecesCopiedIntoFileInPlace(benchmark::State& state) {
  std::vector<BYTE> buffer(1 << 20);
  WriteInPlaceRounds(state, [&](int fd, const std::vector<BYTE>& bits) {
    size_t fill = 0;
    for (DWORD band = 0; band < kBands; ++band) {
      for (size_t done = 0; done < bits.size(); done += kStreamWriteMax) {
        const size_t n = std::min<size_t>(kStreamWriteMax, bits.size() - done);
        if (fill + n > buffer.size()) {
          if (write(fd, buffer.data(), fill) != ssize_t(fill)) state.SkipWithError("write failed");
          fill = 0;
        }
        memcpy(buffer.data() + fill, bits.data() + done, n);
        fill += n;
      }
    }
    if (write(fd, buffer.data(), fill) != ssize_t(fill)) state.SkipWithError("write failed");
  });
}
BENCHMARK(BM_PiecesCopiedIntoFileInPlace)->Unit(benchmark::kMillisecond);

// The physical limit of the same work: the same number of bytes copied
// from memory into a 1 MB buffer and written to the same kind of file a
// megabyte at a time. The file is emptied before every round, which the
// output stand-in does not do (it writes over its last file in place), so
// this measures a file in another state: shown beside, not compared.
void BM_MemcpyIntoFile(benchmark::State& state) {
  ScratchFile file;
  if (file.fd < 0) {
    state.SkipWithError("no scratch file");
    return;
  }
  const size_t total = size_t{kPageWidth} * 3 * kBandRows * kBands;
  std::vector<BYTE> bits(size_t{kPageWidth} * 3 * kBandRows);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>(i * 31);
  std::vector<BYTE> buffer(1 << 20);
  int64_t bytes = 0;
  for (auto _ : state) {
    if (!file.Rewind()) {
      state.SkipWithError("rewind failed");
      break;
    }
    size_t done = 0, fill = 0;
    while (done < total) {
      const size_t n = std::min({buffer.size() - fill, total - done, bits.size() - done % bits.size()});
      memcpy(buffer.data() + fill, bits.data() + done % bits.size(), n);
      fill += n;
      done += n;
      if (fill == buffer.size() || done == total) {
        if (write(file.fd, buffer.data(), fill) != ssize_t(fill)) state.SkipWithError("write failed");
        fill = 0;
      }
    }
    bytes += int64_t(total);
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_MemcpyIntoFile)->Unit(benchmark::kMillisecond);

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
