// The job tests' printer (see job_printer.h).
#include "job_printer.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "plat/plat.h"
#include "support/test_printer.h"
#include "support/test_root.h"
#include "win/loader.h"
#include "win/winspool.h"

namespace jobtest {
namespace {

HANDLE g_printer = nullptr;
// The driver folder of the stand-in spooler, where the driver files live.
constexpr char16_t kDriverDir[] = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3";

std::string HostPath(const std::u16string& win) {
  char out[4096];
  if (!PlatMapPath(win.c_str(), out, sizeof(out))) return "";
  return out;
}

bool CopyHostFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  std::string dir = to.substr(0, to.rfind('/'));
  std::string cmd = "mkdir -p '" + dir + "'";
  if (system(cmd.c_str()) != 0) return false;
  // A new file under the name, never new bytes in the old file: a library
  // still mapped from it must not change under the process.
  const std::string part = to + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    if (!out) return false;
  }
  return rename(part.c_str(), to.c_str()) == 0;
}

}  // namespace

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void* Printer() { return g_printer; }

bool SetUpPrinter(const char16_t* name) {
  setenv("ZEMA_LIB_PATH", zematest::LibDir().c_str(), 1);
  // The job header carries the date and time: a fixed clock keeps streams
  // comparable byte for byte.
  const SYSTEMTIME clock{2026, 3, 2, 10, 9, 30, 15, 0};
  PlatSetLocalTime(&clock);
  g_printer = AddTestPrinter(name);
  // The output library lives beside the driver, as installed.
  return g_printer != nullptr && UseOutputLibrary("");
}

bool UseOutputLibrary(const std::string& variant) {
  const std::string target = HostPath(std::u16string(kDriverDir) + u"\\zemaport.so");
  if (target.empty()) return false;
  return CopyHostFile(zematest::LibDir() + "/lib" + (variant.empty() ? "zemaport" : variant) + ".so", target);
}

bool RemoveOutputLibrary() {
  const std::string target = HostPath(std::u16string(kDriverDir) + u"\\zemaport.so");
  return !target.empty() && (unlink(target.c_str()) == 0 || errno == ENOENT);
}

bool UseTerminalServerDouble(bool on) {
  const std::string target = HostPath(std::u16string(kDriverDir) + u"\\libnorvatse.so");
  if (target.empty()) return false;
  if (!on) return unlink(target.c_str()) == 0 || errno == ENOENT;
  return CopyHostFile(zematest::LibDir() + "/libnorvatse.so", target);
}

std::string SpoolPath() { return zematest::Root() + "/job.prn"; }
std::string PortLogPath() { return zematest::Root() + "/port.log"; }

std::vector<SpoolRec> SplitStream(const std::vector<uint8_t>& s, bool* wellFormed) {
  std::vector<SpoolRec> out;
  size_t at = 0;
  bool ok = true;
  while (at < s.size()) {
    if (at + 8 > s.size() || s[at + 1] || s[at + 2] || s[at + 3]) {
      ok = false;
      break;
    }
    const size_t n = s[at + 4] | s[at + 5] << 8 | s[at + 6] << 16 | size_t{s[at + 7]} << 24;
    if (at + 8 + n > s.size()) {
      ok = false;
      break;
    }
    out.push_back({s[at], std::vector<uint8_t>(s.begin() + at + 8, s.begin() + at + 8 + n)});
    at += 8 + n;
  }
  if (wellFormed) *wellFormed = ok;
  return out;
}

}  // namespace jobtest
