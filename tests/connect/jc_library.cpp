#include "connect/jc_library.h"

#include <filesystem>
#include <sstream>

#include "plat/loader.h"
#include "plat/plat.h"
#include "support/test_root.h"

namespace jctest {

JobControlLibrary::JobControlLibrary(const std::string& variant) {
  // The stand-in itself goes into the system folder; every other variant
  // into a folder of its own, since a shared object once loaded from a path
  // may stay mapped there for the rest of the process.
  if (variant == "norvajc") {
    char host[4096] = {};
    PlatMapPath(u"C:\\WINDOWS\\system32", host, sizeof host);
    folder_ = host;
  } else {
    folder_ = zematest::Root() + "/jc-" + variant;
  }
  std::filesystem::create_directories(folder_);
  const std::string target = folder_ + "/libnorvajc.so";
  if (variant == "garbage") {
    zematest::WriteText(target, "this is no shared object\n");
  } else if (variant != "none") {
    // Put in place by a rename, as an installer replaces a library: the
    // loader may keep a freed image of the file there mapped, and a file
    // rewritten in place would change under that mapping.
    std::filesystem::copy_file(zematest::LibDir() + "/lib" + variant + ".so", target + ".new",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(target + ".new", target);
  }
  PlatSetLibraryPath(folder_.c_str());
}

JobControlLibrary::~JobControlLibrary() { PlatSetLibraryPath(nullptr); }

void JobControlLibrary::Script(const std::string& text) {
  zematest::WriteText(folder_ + "/libnorvajc.so.script", text);
}

std::vector<std::string> JobControlLibrary::Log() const {
  std::vector<std::string> lines;
  std::istringstream in(zematest::ReadText(folder_ + "/libnorvajc.so.log"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int JobControlLibrary::Count(const std::string& prefix) const { return static_cast<int>(Lines(prefix).size()); }

std::vector<std::string> JobControlLibrary::Lines(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& l : Log())
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

void JobControlLibrary::ClearLog() { std::filesystem::remove(folder_ + "/libnorvajc.so.log"); }

std::vector<unsigned> KindsSent(const JobControlLibrary& library) {
  std::vector<unsigned> kinds;
  for (const auto& l : library.Lines("SetValue kind=")) kinds.push_back(std::stoul(l.substr(14)));
  return kinds;
}

}  // namespace jctest
