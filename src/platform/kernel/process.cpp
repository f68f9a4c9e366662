// Processes of the stand-in OS: the pseudo handles that name the caller in
// the token and process calls, and CreateProcessW for the install programs
// a driver runs, which are executables placed under the root folder. A
// process handle remembers the child's exit status once it is reaped, so
// several waits and GetExitCodeProcess agree.
#include <errno.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "internal/plat_internal.h"
#include "win/kernel.h"
#include "win/process.h"
#include "win/synch.h"

namespace plat {
namespace {
struct Process {
  pid_t pid = 0;
  std::mutex mu;
  bool done = false;
  DWORD exit_code = STILL_ACTIVE;
};

// Reaps the child when it has ended (blocking or not); true when it has.
bool Reap(Process& p, bool block) {
  std::lock_guard<std::mutex> lock(p.mu);
  if (p.done) return true;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(p.pid, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return false;
  p.done = true;
  if (r < 0) p.exit_code = 1;  // reaped elsewhere: its status is lost
  else if (WIFEXITED(status)) p.exit_code = static_cast<DWORD>(WEXITSTATUS(status));
  else p.exit_code = 0xC0000000u | static_cast<DWORD>(WTERMSIG(status));  // killed: an NTSTATUS-like failure
  return true;
}

// Splits a command line the Windows way: spaces separate words, double
// quotes group, a backslash run before a quote halves and may escape it.
std::vector<std::string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::string> words;
  std::u16string cur;
  bool in_word = false, quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char16_t c = line[i];
    if (c == u'\\') {
      size_t n = 0;
      while (i < line.size() && line[i] == u'\\') ++n, ++i;
      if (i < line.size() && line[i] == u'"') {
        cur.append(n / 2, u'\\');
        if (n % 2) cur += u'"';
        else quoted = !quoted;
      } else {
        cur.append(n, u'\\');
        --i;
      }
      in_word = true;
    } else if (c == u'"') {
      quoted = !quoted;
      in_word = true;
    } else if ((c == u' ' || c == u'\t') && !quoted) {
      if (in_word) words.push_back(ToUtf8(cur));
      cur.clear();
      in_word = false;
    } else {
      cur += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(ToUtf8(cur));
  return words;
}

// The host file of a Windows program path: the mapped file, or the same
// path without ".exe"; it must be an executable regular file.
bool FindProgram(const std::u16string& win_path, std::string& host) {
  std::string mapped;
  if (!MapPath(win_path.c_str(), mapped)) return false;
  std::vector<std::string> tries{mapped};
  if (mapped.size() > 4 && (mapped.compare(mapped.size() - 4, 4, ".exe") == 0 ||
                            mapped.compare(mapped.size() - 4, 4, ".EXE") == 0))
    tries.push_back(mapped.substr(0, mapped.size() - 4));
  for (const auto& t : tries) {
    struct stat st;
    if (stat(t.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(t.c_str(), X_OK) == 0) {
      host = t;
      return true;
    }
  }
  return false;
}
}  // namespace

DWORD WaitProcess(HANDLE h, DWORD ms) {
  auto p = HandleGet<Process>(h, HandleKind::Process);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  if (ms == INFINITE) return Reap(*p, true) ? WAIT_OBJECT_0 : WAIT_FAILED;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (Reap(*p, false)) return WAIT_OBJECT_0;
    if (std::chrono::steady_clock::now() >= deadline) return WAIT_TIMEOUT;
    usleep(2000);
  }
}

}  // namespace plat

WINBASEAPI HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }
WINBASEAPI HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }

WINBASEAPI BOOL CreateProcessW(LPCWSTR application, LPWSTR command_line, LPSECURITY_ATTRIBUTES process_attributes,
                               LPSECURITY_ATTRIBUTES thread_attributes, BOOL inherit_handles, DWORD flags,
                               LPVOID environment, LPCWSTR current_dir, LPSTARTUPINFOW startup,
                               LPPROCESS_INFORMATION info) {
  if (!info || !startup || (!application && !command_line)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<std::string> words = command_line ? plat::SplitCommandLine(command_line) : std::vector<std::string>{};
  std::u16string program = application ? std::u16string(application)
                                       : (words.empty() ? u"" : plat::ToUtf16(words[0]));
  std::string host;
  if (program.empty() || !plat::FindProgram(program, host)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::string cwd;
  if (current_dir && (!plat::MapPath(current_dir, cwd) || access(cwd.c_str(), F_OK) != 0)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  // argv: the program, then every word after the first (the first word of
  // the command line names the program, as on Windows).
  std::vector<std::string> args{host};
  for (size_t i = 1; i < words.size(); ++i) args.push_back(words[i]);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The program reads the files as they are on disk: what a batch of this
  // process holds is written first (a write that fails is reported by the
  // batch's end, as it would have been there).
  plat::WriteHeldIniWrites();
  plat::WriteHeldDataWrites();
  pid_t pid = fork();
  if (pid < 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  if (pid == 0) {
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    execv(host.c_str(), argv.data());
    _exit(127);
  }
  // What ran, for the tests and tools that look: the program as the caller
  // named it, its folder and its arguments.
  std::string arguments;
  for (size_t i = 1; i < args.size(); ++i) arguments += (i > 1 ? " " : "") + args[i];
  plat::Trace("process.run", plat::ToUtf8(program), current_dir ? plat::ToUtf8(current_dir) : "", arguments);
  auto p = std::make_shared<plat::Process>();
  p->pid = pid;
  HANDLE process = plat::HandleAdd(plat::HandleKind::Process, p);
  // The thread handle names the same process (waiting on it is not offered).
  HANDLE thread = plat::HandleAdd(plat::HandleKind::Other, p);
  info->hProcess = process;
  info->hThread = thread;
  info->dwProcessId = static_cast<DWORD>(pid);
  info->dwThreadId = static_cast<DWORD>(pid);
  return TRUE;
}

WINBASEAPI BOOL GetExitCodeProcess(HANDLE process, LPDWORD code) {
  auto p = plat::HandleGet<plat::Process>(process, plat::HandleKind::Process);
  if (!p || !code) {
    SetLastError(p ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *code = plat::Reap(*p, false) ? p->exit_code : STILL_ACTIVE;
  return TRUE;
}
