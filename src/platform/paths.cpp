// Windows paths of the stand-in OS: "X:\..." lives under <root>/drives/x/,
// UNC paths under <root>/unc/.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "internal/plat_internal.h"

namespace plat {
namespace {
// Finds an existing entry of dir whose name equals name ignoring ASCII case.
std::string MatchComponent(const std::string& dir, const std::string& name) {
  struct stat st;
  // An exact-case entry wins without a scan; otherwise the first entry readdir yields that differs
  // only in case is taken.
  if (stat((dir + "/" + name).c_str(), &st) == 0) return name;
  DIR* d = opendir(dir.c_str());
  if (!d) return name;
  // With no match the name stays as given, so a path to a file yet to be created still maps.
  std::string found = name;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}
}  // namespace

bool MapPath(const WCHAR* win_path, std::string& out) {
  const std::string& root = Root();
  if (root.empty() || !win_path || !win_path[0]) return false;
  std::string p = ToUtf8(win_path);
  // With no '/' left inside a component, each one adds exactly one '/' to cur, which the ".." step
  // relies on.
  for (char& c : p)
    if (c == '/') c = '\\';
  std::string base;
  size_t pos;
  if (p.size() >= 2 && p[1] == ':') {
    char drive = p[0];
    if (drive >= 'A' && drive <= 'Z') drive = static_cast<char>(drive - 'A' + 'a');
    if (drive < 'a' || drive > 'z') return false;
    base = root + "/drives/" + drive;
    // "C:foo" and "C:\foo" map alike, as empty components are skipped.
    pos = 2;
  } else if (p.rfind("\\\\", 0) == 0) {
    base = root + "/unc";
    pos = 2;
  } else {
    base = root + "/drives/c";
    pos = 0;
  }
  std::string cur = base;
  while (pos < p.size()) {
    size_t next = p.find('\\', pos);
    if (next == std::string::npos) next = p.size();
    std::string comp = p.substr(pos, next - pos);
    pos = next + 1;
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      // Stops at base: "C:\a\..\..\b" gives <root>/drives/c/b.
      if (cur.size() > base.size()) cur.resize(cur.rfind('/'));
      continue;
    }
    // Looks in the folder resolved so far, so components must be matched left to right.
    cur += "/" + MatchComponent(cur, comp);
  }
  out = cur;
  return true;
}

}  // namespace plat
