// The simulated printer of the device-query stand-in for the connect tests:
// the library copied into a folder of the test root on the loader's search
// path under the driver's name for it, its script and its call log.
#pragma once

#include <string>
#include <vector>

namespace bidtest {

class SimulatedPrinter {
 public:
  // Installs the stand-in (or its variant "norvabidi_nov2", or a file that
  // is no library when variant is "garbage") as "libnorvabidi.so".
  explicit SimulatedPrinter(const std::string& variant = "norvabidi");
  ~SimulatedPrinter();
  // Replaces the script.
  void Script(const std::string& text);
  // The call log so far, one entry per line.
  std::vector<std::string> Log() const;
  // Log lines that start with prefix.
  int Count(const std::string& prefix) const;
  void ClearLog();
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
};

// A script of a printer with trays, paper, options and versions; extra
// lines are appended.
std::string BaseScript(const std::string& extra = "");

}  // namespace bidtest
