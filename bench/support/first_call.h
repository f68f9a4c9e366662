// The first call of a fresh process, as a program meets it: the process's
// CPU time and the growth of its peak resident memory over one call,
// printed as "NAME SECONDS BYTES" on standard output. run_peer.sh starts a
// child per round for the engine and for the peer alike, each in a state
// set up before by another process, so nothing the call touches is warm
// but what the operating system keeps (the files' pages).
#pragma once

#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

inline double FirstCallCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline long FirstCallPeakBytes() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss * 1024L;
}

// Runs call() once and prints its figures under name; returns what call
// returned.
template <typename Call>
bool FirstCallTimed(const char* name, Call call) {
  const long peak0 = FirstCallPeakBytes();
  const double t0 = FirstCallCpuSeconds();
  const bool ok = call();
  const double t1 = FirstCallCpuSeconds();
  const long peak1 = FirstCallPeakBytes();
  printf("%s %.9f %ld\n", name, t1 - t0, peak1 - peak0);
  return ok;
}

// The main of a benchmark program that also times first calls:
// "--first=KIND" runs first(KIND) once in this fresh process and exits
// with what it returns; anything else runs the benchmarks.
inline int FirstCallOrBenchmarks(int argc, char** argv, int (*first)(const std::string& kind)) {
  if (argc > 1 && std::string(argv[1]).rfind("--first=", 0) == 0) return first(argv[1] + 8);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
