// The peer of the data-file engine: the PPD engine of the system's printing
// library, timed on the largest printer descriptions of the distribution's
// PPD collection. A cold open (ppdOpenFile + ppdMarkDefaults) is the peer of
// a cold compile and of a cached-image load; ppdConflicts, which re-tests
// every constraint against the marked choices, is the peer of a full
// availability refresh. Only this program links the library; nothing of it
// reaches the product.
//
// The descriptions are taken from the collection's driver program
// ("openprinting-ppds cat URI") into a temporary folder when the program
// starts: by default the ones of 300 KB and more whose names the driver
// lists under ZEMA_PEER_PPD_MATCH (default "Canon/cnp"), or the files named
// in ZEMA_PEER_PPDS (colon-separated host paths).
//
// `bench_peer_ppd --fetch=DIR` takes the descriptions into DIR and prints
// their paths for ZEMA_PEER_PPDS; `bench_peer_ppd --first=FILE` times the
// first open of FILE in this fresh process (CPU time and the growth of the
// peak resident memory, support/first_call.h), the peer of a first compile.
#include <benchmark/benchmark.h>
#include <cups/ppd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/first_call.h"

namespace {

constexpr const char* kDriver = "/usr/lib/cups/driver/openprinting-ppds";
constexpr long kMinBytes = 300 * 1024;

struct Ppd {
  std::string path;
  std::string name;  // the file name, for the benchmark's label
  long bytes = 0;
};

std::string Run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Quotes a text for the shell (single quotes, each embedded one closed and
// reopened).
std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::vector<Ppd> FetchPpds(const char* into = nullptr) {
  std::vector<Ppd> out;
  if (const char* named = getenv("ZEMA_PEER_PPDS")) {
    std::string list = named;
    for (size_t start = 0; start <= list.size();) {
      size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      const std::string path = list.substr(start, end - start);
      std::error_code ec;
      if (!path.empty()) out.push_back({path, std::filesystem::path(path).filename(), long(std::filesystem::file_size(path, ec))});
      start = end + 1;
    }
    return out;
  }
  if (access(kDriver, X_OK) != 0) return out;
  static std::string dir = into ? std::string(into) : [] {
    std::string tmpl = "/tmp/zema-bench-ppd-XXXXXX";
    if (!mkdtemp(tmpl.data())) return std::string();
    static std::string removeAtExit;
    removeAtExit = tmpl;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(removeAtExit, ec);
    });
    return tmpl;
  }();
  if (dir.empty()) return out;
  const char* match = getenv("ZEMA_PEER_PPD_MATCH");
  const std::string pattern = match ? match : "Canon/cnp";
  const std::string listing = Run(std::string(kDriver) + " list 2>/dev/null");
  for (size_t pos = 0; pos < listing.size();) {
    size_t end = listing.find('\n', pos);
    if (end == std::string::npos) end = listing.size();
    const std::string line = listing.substr(pos, end - pos);
    pos = end + 1;
    // Each line starts with the quoted URI of one description.
    if (line.size() < 2 || line[0] != '"') continue;
    const std::string uri = line.substr(1, line.find('"', 1) - 1);
    if (uri.find(pattern) == std::string::npos) continue;
    const std::string name = std::filesystem::path(uri).filename();
    const std::string path = dir + "/" + name;
    if (system((std::string(kDriver) + " cat " + Quoted(uri) + " > " + Quoted(path) + " 2>/dev/null").c_str()) != 0)
      continue;
    std::error_code ec;
    const long bytes = long(std::filesystem::file_size(path, ec));
    if (!ec && bytes >= kMinBytes) out.push_back({path, name, bytes});
  }
  return out;
}

const std::vector<Ppd>& Ppds() {
  static const std::vector<Ppd> ppds = FetchPpds();
  return ppds;
}

// A cold open: parse the description and mark its defaults, as a program
// does before it reads any option.
void PpdOpenMarkDefaults(benchmark::State& state, size_t n) {
  const Ppd& ppd = Ppds()[n];
  for (auto _ : state) {
    ppd_file_t* f = ppdOpenFile(ppd.path.c_str());
    if (!f) {
      state.SkipWithError("ppdOpenFile failed");
      return;
    }
    ppdMarkDefaults(f);
    ppdClose(f);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * ppd.bytes);
  state.counters["bytes"] = double(ppd.bytes);
}

// Every constraint re-tested against the marked choices; the counters give
// the constraints the description declares and those the library tests.
// The format asks for each constraint to be declared both ways ("*A a *B b"
// and "*B b *A a"); the library drops the second of such a mirrored pair
// when it loads the constraints and tests each pair once, so the time per
// constraint tested is the time divided by "constraints_tested" (what the
// library loaded into its list of constraints at the first call).
void PpdConflicts(benchmark::State& state, size_t n) {
  const Ppd& ppd = Ppds()[n];
  ppd_file_t* f = ppdOpenFile(ppd.path.c_str());
  if (!f) {
    state.SkipWithError("ppdOpenFile failed");
    return;
  }
  ppdMarkDefaults(f);
  int conflicts = 0;
  for (auto _ : state) benchmark::DoNotOptimize(conflicts = ppdConflicts(f));
  state.counters["constraints"] = double(f->num_consts);
  state.counters["constraints_tested"] = f->cups_uiconstraints ? double(cupsArrayCount(f->cups_uiconstraints)) : 0.0;
  state.counters["conflicts"] = double(conflicts);
  ppdClose(f);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode.rfind("--fetch=", 0) == 0) {
    std::string paths;
    for (const Ppd& p : FetchPpds(argv[1] + 8)) paths += (paths.empty() ? "" : ":") + p.path;
    printf("%s\n", paths.c_str());
    return paths.empty() ? 1 : 0;
  }
  if (mode.rfind("--first=", 0) == 0) {
    const char* path = argv[1] + 8;
    std::error_code ec;
    const long bytes = long(std::filesystem::file_size(path, ec));
    ppd_file_t* f = nullptr;
    const bool ok = FirstCallTimed("open", [&] {
      if ((f = ppdOpenFile(path))) ppdMarkDefaults(f);
      return f != nullptr;
    });
    printf("bytes %ld 0\n", bytes);
    if (f) ppdClose(f);
    return ok ? 0 : 1;
  }
  const std::vector<Ppd>& ppds = Ppds();
  if (ppds.empty()) {
    fprintf(stderr,
            "bench_peer_ppd: no printer descriptions of 300 KB or more (install openprinting-ppds, or set "
            "ZEMA_PEER_PPDS)\n");
    return 1;
  }
  for (size_t i = 0; i < ppds.size(); ++i) {
    benchmark::RegisterBenchmark(("PpdOpenMarkDefaults/" + ppds[i].name).c_str(), PpdOpenMarkDefaults, i)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("PpdConflicts/" + ppds[i].name).c_str(), PpdConflicts, i)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
