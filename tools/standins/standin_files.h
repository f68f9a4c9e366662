// What the service stand-ins share: the path they were loaded from (their
// script and call log sit beside it), appending a line to the log when a
// test asks for it, and trimming a script word.
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace standin {

// The file of the stand-in library that compiles this in (each library has
// its own copy of this function, so the address names that library);
// fallback when the loader cannot tell.
inline std::string OwnLibraryPath(const char* fallback) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnLibraryPath), &info) && info.dli_fname) return info.dli_fname;
  return fallback;
}

// The call log is for tests that check what the driver asked of the maker's
// library, and is kept only when ZEMA_STANDIN_LOG is set (the tests set it,
// as the output library's log is asked for by ZEMA_PORT_LOG): a user's
// command then leaves no log growing beside the library in the program's
// folder, nor pays a file opened for every call.
inline void AppendLine(const std::string& path, const std::string& line) {
  const char* wanted = getenv("ZEMA_STANDIN_LOG");
  if (!wanted || !*wanted) return;
  std::ofstream out(path, std::ios::app);
  out << line << "\n";
}

// s without its leading and trailing blanks, tabs and carriage returns.
inline std::string TrimBlanks(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// The "key = value" lines of a stand-in's script into keys (cleared first);
// lines without "=" are skipped.
inline void ReadKeyScript(const std::string& path, std::map<std::string, std::string>& keys) {
  keys.clear();
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    keys[TrimBlanks(line.substr(0, eq))] = TrimBlanks(line.substr(eq + 1));
  }
}

}  // namespace standin
