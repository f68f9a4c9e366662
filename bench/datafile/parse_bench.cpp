// Speed of the data-file compiler: statements read per second and bytes
// compiled per second, on the shipped model file and on a copy scaled to
// about 600 KB (a model with many paper variants and rule families), with
// the engine's name tables. The version peek is what every load that finds
// a compiled cache pays.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "datafile/parse_model.h"
#include "datafile/parser.h"
#include "datafile/tokenizer.h"

namespace {

const std::string& Text(const char* path) {
  static std::string model, scaled;
  std::string& text = std::string(path) == DF_MODEL_FILE ? model : scaled;
  if (text.empty()) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
  }
  return text;
}

void Parse(benchmark::State& state, const char* path) {
  const std::string& text = Text(path);
  if (text.empty()) {
    state.SkipWithError("data file missing");
    return;
  }
  uint32_t statements = 0;
  for (auto _ : state) {
    ParseState* s = DfParseBuffer(text.data(), text.size(), nullptr);
    if (!s) {
      state.SkipWithError("parse failed");
      return;
    }
    statements = s->stats.statements;
    DfParseStateFree(s);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["statements/s"] =
      benchmark::Counter(static_cast<double>(statements), benchmark::Counter::kIsIterationInvariantRate);
}

void Tokenize(benchmark::State& state, const char* path) {
  const std::string& text = Text(path);
  DfLineTokens* tokens = DfTokensCreate();
  uint64_t statements = 0;
  for (auto _ : state) {
    DfStream* stream = DfOpenStreamOnBuffer(text.data(), text.size());
    int r;
    while ((r = DfReadStatement(tokens, stream)) == DF_OK || r == DF_SYNTAX) ++statements;
    DfCloseStream(stream);
  }
  DfTokensFree(tokens);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["statements/s"] = benchmark::Counter(static_cast<double>(statements), benchmark::Counter::kIsRate);
}

void PeekVersion(benchmark::State& state, const char* path) {
  const std::string& text = Text(path);
  WCHAR version[16] = {};
  for (auto _ : state) {
    DfPeekFileVersionBuffer(text.data(), text.size(), version);
    benchmark::DoNotOptimize(version[0]);
  }
}

// A data file whose one option statement carries a command text of `bytes`
// characters: the cost of one long statement.
std::string LongStatementFile(size_t bytes) {
  return "*FileVersion: 9.00\n*OpenUI *ZPD_dmPaperSize: PickPage\n*ZPD_dmPaperSize IDS_PAPERSIZE_A4: \"" +
         std::string(bytes, 'x') + "\"\n*CloseUI\n";
}

double CompileSeconds(const std::string& text) {
  const auto start = std::chrono::steady_clock::now();
  ParseState* s = DfParseBuffer(text.data(), text.size(), nullptr);
  const auto stop = std::chrono::steady_clock::now();
  DfParseStateFree(s);
  return std::chrono::duration<double>(stop - start).count();
}

// One statement of 2 MB and one of 4 MB. The time of each, and the ratio of
// the two ("ratio", about 2 when reading a statement is linear in its
// length; a fixed growth step of the token buffer once made it about 4).
void LongStatement(benchmark::State& state) {
  static const std::string two = LongStatementFile(size_t{2} << 20), four = LongStatementFile(size_t{4} << 20);
  double t2 = 0, t4 = 0;
  for (auto _ : state) {
    const double a = CompileSeconds(two), b = CompileSeconds(four);
    t2 += a;
    t4 += b;
    state.SetIterationTime(a + b);
  }
  state.counters["2MB_ms"] = 1000 * t2 / static_cast<double>(state.iterations());
  state.counters["4MB_ms"] = 1000 * t4 / static_cast<double>(state.iterations());
  state.counters["ratio"] = t2 > 0 ? t4 / t2 : 0;
}

}  // namespace

BENCHMARK(LongStatement)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Parse, ModelFile, DF_MODEL_FILE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Parse, Scaled600K, DF_MODEL_SCALED_FILE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Tokenize, ModelFile, DF_MODEL_FILE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Tokenize, Scaled600K, DF_MODEL_SCALED_FILE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PeekVersion, ModelFile, DF_MODEL_FILE);

BENCHMARK_MAIN();
