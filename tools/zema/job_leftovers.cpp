// Notes of the temporary job files of running prints (see job_leftovers.h).
// A note is a file "<root>/spooler/outputs/PID.XXXXXX" holding three
// lines: the temporary file's path, the process id and the process's start
// time (field 22 of /proc/PID/stat), so that an id reused by a later
// process is not taken for the print that made the note.
#include "job_leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "plat/plat.h"

namespace zemacli {
namespace {

std::string NotesDir() {
  const char* root = PlatRoot();
  return root && *root ? std::string(root) + "/spooler/outputs" : std::string();
}

// The start time of process pid in clock ticks since boot; "" when there is
// no such process. Read with the plain file calls: a print asks this of
// itself, and a stream would set up the C++ locale for one line.
std::string StartTime(long pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%ld/stat", pid);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char buf[1024];
  size_t have = 0;
  for (;;) {
    const ssize_t n = read(fd, buf + have, sizeof buf - 1 - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<size_t>(n);
    if (have == sizeof buf - 1) break;
  }
  close(fd);
  const std::string stat(buf, have);
  // The command name (field 2) is in parentheses and may hold blanks: the
  // fields are counted from its closing parenthesis.
  const size_t close_paren = stat.rfind(')');
  if (close_paren == std::string::npos) return "";
  size_t at = close_paren + 1;
  std::string field;
  for (int n = 3; n <= 22; ++n) {
    at = stat.find_first_not_of(" \t\n", at);
    if (at == std::string::npos) return "";
    const size_t end = std::min(stat.find_first_of(" \t\n", at), stat.size());
    field = stat.substr(at, end - at);
    at = end;
  }
  return field;
}

// A temporary job file as MakeTemp names it: ".NAME.zema-XXXXXX". A note
// that names anything else (a damaged or hostile note) removes nothing.
bool IsJobTemp(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t mark = base.rfind(".zema-");
  return base.size() > 1 && base[0] == '.' && mark != std::string::npos && mark > 0 &&
         base.size() == mark + 6 + 6;
}

}  // namespace

void LeftoverNoteAdd(const std::string& temp, std::string* note) {
  note->clear();
  const std::string dir = NotesDir();
  if (dir.empty() || (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)) return;
  const long pid = static_cast<long>(getpid());
  std::string path = dir + "/" + std::to_string(pid) + ".XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return;
  char cwd[4096];
  const std::string absolute =
      !temp.empty() && temp[0] == '/' ? temp : std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + temp;
  const std::string text = absolute + "\n" + std::to_string(pid) + "\n" + StartTime(pid) + "\n";
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  if (!written) {
    unlink(path.c_str());
    return;
  }
  *note = path;
}

void LeftoverNoteDrop(const char* note_path) {
  if (note_path && note_path[0]) unlink(note_path);
}

int LeftoversRemove() {
  const std::string dir = NotesDir();
  DIR* d = dir.empty() ? nullptr : opendir(dir.c_str());
  if (!d) return 0;
  int removed = 0;
  while (const dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const std::string note = dir + "/" + e->d_name;
    std::ifstream in(note);
    std::string temp, pidText, started;
    if (!std::getline(in, temp) || !std::getline(in, pidText)) continue;
    std::getline(in, started);
    char* end = nullptr;
    const long pid = strtol(pidText.c_str(), &end, 10);
    if (pid <= 0 || !end || *end) continue;
    // Still running (the same process, not a later one of that id): its
    // job is being written.
    const bool alive = kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
    if (alive && StartTime(pid) == started) continue;
    struct stat st;
    if (IsJobTemp(temp) && lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(temp.c_str()) == 0)
      ++removed;
    unlink(note.c_str());
  }
  closedir(d);
  return removed;
}

}  // namespace zemacli
