/*
 * Puts a library file, its script and its call log side by side in one folder under the test root,
 * so a test writes the script, runs the query and then counts log lines.
 */
#include "connect/bidi_device.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "plat/loader.h"
#include "support/test_root.h"

namespace bidtest {

SimulatedPrinter::SimulatedPrinter(const std::string& variant) : folder_(zematest::Root() + "/bidi") {
  std::filesystem::create_directories(folder_);
  const std::string target = folder_ + "/libnorvabidi.so";
  if (variant == "garbage") {
    zematest::WriteText(target, "this is no shared object\n");
  } else {
    // The destructor leaves the files in place, so without overwrite_existing a second instance
    // would throw here.
    std::filesystem::copy_file(zematest::LibDir() + "/lib" + variant + ".so", target,
                               std::filesystem::copy_options::overwrite_existing);
  }
  PlatSetLibraryPath(folder_.c_str());
}

SimulatedPrinter::~SimulatedPrinter() { PlatSetLibraryPath(nullptr); }

void SimulatedPrinter::Script(const std::string& text) {
  zematest::WriteText(folder_ + "/libnorvabidi.so.script", text);
}

std::vector<std::string> SimulatedPrinter::Log() const {
  std::vector<std::string> lines;
  std::istringstream in(zematest::ReadText(folder_ + "/libnorvabidi.so.log"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int SimulatedPrinter::Count(const std::string& prefix) const {
  int n = 0;
  // Matches at position 0 only, so "load" does not count a line that merely contains it.
  for (const auto& l : Log()) n += l.rfind(prefix, 0) == 0;
  return n;
}

// Removing a file that does not exist is no error, so this may run before anything was logged.
void SimulatedPrinter::ClearLog() { std::filesystem::remove(folder_ + "/libnorvabidi.so.log"); }

std::string BaseScript(const std::string& extra) {
  // The extra lines come last because tests override defaults by repeating a key, as with "model =
  // MODEL B".
  return "# one simulated printer\n"
         "model = NORVA MODELA ZEMA\n"
         "trays = 3,5,101\n"
         "paper = 23,21,0\n"
         "traymedia = 1,3,0\n"
         "attributes = 4,4,0\n"
         "options = 1\n"
         "memory = 268435456\n"
         "version = SYS 1.20\n"
         "emulation = EMU 2.0\n"
         "memorytype = 1\n" +
         extra;
}

}  // namespace bidtest
