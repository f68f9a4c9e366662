// A temporary root folder for one benchmark program: made and handed to the
// stand-in OS on first use, removed with everything in it when the program
// ends, so repeated runs leave nothing behind in /tmp.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "plat/plat.h"

// Makes /tmp/zema-bench-TAG-XXXXXX, makes it the root and returns its path;
// the same path on later calls. Aborts when either step fails, since no
// figure measured without a root would mean anything. With ZEMA_BENCH_ROOT
// set, that folder is the root and is kept: a program set up in it once and
// later programs started fresh in the same state time the first calls of a
// new process (see run_peer.sh).
inline const char* BenchMakeRoot(const char* tag) {
  static const std::string root = [tag] {
    if (const char* kept = getenv("ZEMA_BENCH_ROOT")) {
      if (!PlatInit(kept)) std::abort();
      return std::string(kept);
    }
    std::string tmpl = std::string("/tmp/zema-bench-") + tag + "-XXXXXX";
    if (!mkdtemp(tmpl.data()) || !PlatInit(tmpl.c_str())) std::abort();
    static std::string removeAtExit;
    removeAtExit = tmpl;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(removeAtExit, ec);
    });
    return tmpl;
  }();
  return root.c_str();
}
