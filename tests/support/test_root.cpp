// Temporary root folders and small file helpers for tests.
#include "support/test_root.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "plat/plat.h"

namespace zematest {
namespace {
// Keeps the path of the current test's root folder, which MakeRoot replaces and Root and
// InAnotherProcess read. MakeRoot has to run before either is useful, since it also exports
// ZEMA_ROOT and initialises the platform layer on the folder. The file helpers take full paths and
// do not consult the root.
std::string g_root;

std::string EnvOr(const char* name, const char* fallback) {
  const char* v = getenv(name);
  // A variable set to an empty string counts as unset.
  return v && *v ? v : fallback;
}
}  // namespace

const std::string& Root() { return g_root; }

std::string MakeRoot() {
  // mkdtemp replaces the X's in place, so it needs this writable string.
  std::string tmpl = EnvOr("TMPDIR", "/tmp") + "/zema-test-XXXXXX";
  char* made = mkdtemp(tmpl.data());
  g_root = made ? made : "";
  if (!g_root.empty()) {
    setenv("ZEMA_ROOT", g_root.c_str(), 1);
    PlatInit(g_root.c_str());
  }
  return g_root;
}

void RemoveTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

bool WriteText(const std::string& path, const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string BinDir() { return EnvOr("ZEMA_TEST_BIN", ZEMA_BUILD_BIN_DIR); }
std::string LibDir() { return EnvOr("ZEMA_TEST_LIB", ZEMA_BUILD_LIB_DIR); }
std::string SourceDir() { return EnvOr("ZEMA_SOURCE_DIR", ZEMA_SOURCE_ROOT_DIR); }

bool InAnotherProcess(const std::function<bool()>& fn) {
  const std::string root = Root();
  const pid_t child = fork();
  if (child < 0) return false;
  // _exit ends the child without running the exit handlers or flushing the buffers it inherited
  // from the test process.
  if (child == 0) _exit(PlatInit(root.c_str()) && fn() ? 0 : 1);
  int status = 0;
  // A child killed by a signal counts as false, like one whose fn returned false.
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace zematest
