// The job-control stand-in for the connect tests: the library put into the
// system folder (where the graphics library loads it by full path) under
// the driver's name for it, that folder on the loader's search path (where
// the other libraries find it by bare name), its script and its call log.
#pragma once

#include <string>
#include <vector>

namespace jctest {

class JobControlLibrary {
 public:
  // Installs the stand-in in the system folder, or its variant
  // "norvajc_noget" or "norvajc_nodispose", a file that is no library
  // ("garbage") or nothing ("none") in a folder of the variant's own, and
  // puts that folder on the search path.
  explicit JobControlLibrary(const std::string& variant = "norvajc");
  ~JobControlLibrary();
  // Replaces the script (read at each load).
  void Script(const std::string& text);
  // The call log so far, one entry per line.
  std::vector<std::string> Log() const;
  // Log lines that start with prefix.
  int Count(const std::string& prefix) const;
  // The log lines that start with prefix.
  std::vector<std::string> Lines(const std::string& prefix) const;
  void ClearLog();

 private:
  std::string folder_;
};

// The kinds the log shows sent by SetValue, in order.
std::vector<unsigned> KindsSent(const JobControlLibrary& library);

}  // namespace jctest
