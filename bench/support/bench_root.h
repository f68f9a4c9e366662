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
// figure measured without a root would mean anything.
inline const char* BenchMakeRoot(const char* tag) {
  static const std::string root = [tag] {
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
