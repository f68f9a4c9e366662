// zema: plays the print system for people and tests. Subcommands act on a
// machine kept under a root folder (--root DIR, default a per-user folder).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plat/plat.h"
#include "zemadump/stream_dump.h"

namespace {
int Usage() {
  fprintf(stderr,
          "usage: zema [--root DIR] COMMAND ...\n"
          "commands:\n"
          "  printer list              list the printers of the machine\n"
          "  dump FILE                 list and check a job stream\n");
  return 2;
}

std::string DefaultRoot() {
  const char* home = getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.zema/root";
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string root;
  size_t i = 0;
  while (i < args.size() && args[i].rfind("--", 0) == 0) {
    if (args[i] == "--root" && i + 1 < args.size()) {
      root = args[i + 1];
      i += 2;
    } else {
      return Usage();
    }
  }
  // dump reads a file and touches no machine state: it needs no root.
  if (i < args.size() && args[i] == "dump")
    return ZemaDumpMain(std::vector<std::string>(args.begin() + i + 1, args.end()));
  if (root.empty()) root = DefaultRoot();
  if (!PlatInit(root.c_str())) {
    fprintf(stderr, "zema: cannot use root folder %s\n", root.c_str());
    return 1;
  }
  if (i >= args.size()) return Usage();
  if (args[i] == "printer" && i + 1 < args.size() && args[i + 1] == "list") {
    printf("(no printers yet)\n");
    return 0;
  }
  return Usage();
}
