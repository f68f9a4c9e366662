// Named mutexes of the stand-in OS. Each process keeps one record per name:
// the owning thread and its recursion count, guarded by a process-local
// mutex and condition variable, and an open lock file
// <root>/locks/mutex/<name>.lock on which the owning process holds an
// exclusive flock. The kernel drops a flock when its process dies, which is
// how a dead owner releases the mutex; byte 0 of the lock file is 1 while the
// mutex is owned, so the next owner can tell that the last one died holding
// it (WAIT_ABANDONED); that byte is mapped shared, so taking and giving back
// the mutex reads and writes it without a system call. A second file,
// <name>.users, carries a shared flock of every process holding a handle,
// which is how "already exists" is known across processes.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "internal/plat_internal.h"
#include "win/kernel.h"
#include "win/synch.h"

namespace plat {
namespace {
using Clock = std::chrono::steady_clock;

struct Mutex {
  std::string key;    // file name stem; "" for a mutex without a name
  int fd = -1;        // lock file (exclusive flock while this process owns it)
  int users_fd = -1;  // presence file (shared flock while this process has a handle)
  pid_t pid = 0;      // process that opened the descriptors (fork check)
  char* mark = nullptr;  // byte 0 of the lock file, mapped shared; null: read and written by pread/pwrite
  std::mutex mu;
  std::condition_variable cv;
  pid_t owner = 0;  // owning thread of this process, 0 = none
  DWORD count = 0;  // recursion depth of the owner
  bool pending = false;  // owner chosen, still acquiring the file lock

  ~Mutex() {
    if (fd >= 0 && pid == ProcessId()) {
      if (owner != 0 && !pending) flock(fd, LOCK_UN);  // closed while owned: the marker stays, others see it abandoned
      close(fd);
    }
    if (users_fd >= 0 && pid == ProcessId()) close(users_fd);
    if (mark) munmap(mark, 1);
  }
};

// The owned marker, byte 0 of the lock file (a file too short for it reads
// as free). The flock taken around every use orders the reads and writes of
// two processes, as it orders their pread and pwrite.
bool ReadMark(const Mutex& m, char& held) {
  if (m.mark) {
    held = std::atomic_ref<char>(*m.mark).load(std::memory_order_relaxed);
    return true;
  }
  return pread(m.fd, &held, 1, 0) == 1;
}
bool WriteMark(const Mutex& m, char value) {
  if (m.mark) {
    std::atomic_ref<char>(*m.mark).store(value, std::memory_order_relaxed);
    return true;
  }
  return pwrite(m.fd, &value, 1, 0) == 1;
}

std::mutex g_names_mu;
std::map<std::string, std::weak_ptr<Mutex>>& Names() {
  static auto* names = new std::map<std::string, std::weak_ptr<Mutex>>;
  return *names;
}

pid_t ThreadId() { return CurrentThreadId(); }

bool ThreadGone(pid_t tid) {
  return syscall(SYS_tgkill, ProcessId(), tid, 0) != 0 && errno == ESRCH;
}

// Exact spelling of a mutex name as a file name stem: names are
// case-sensitive, so every byte outside [a-z0-9_-] (capitals included) is
// escaped.
std::string NameStem(std::u16string_view name) {
  std::string out;
  for (unsigned char c : ToUtf8(name)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// The name without its namespace prefix; false for a malformed name.
bool StripNamespace(LPCWSTR name, std::u16string& out) {
  std::u16string n(name);
  for (std::u16string prefix : {u"Global\\", u"Local\\"}) {
    if (n.size() >= prefix.size() && WEqualNoCase(std::u16string_view(n).substr(0, prefix.size()), prefix)) {
      n = n.substr(prefix.size());
      break;
    }
  }
  if (n.empty() || n.size() > MAX_PATH || n.find(u'\\') != std::u16string::npos) return false;
  out = n;
  return true;
}

std::string LockDir() { return Root() + "/locks/mutex"; }

// Opens the record's files in this process and registers its presence.
// *existed says whether another process already had the mutex open.
bool OpenFiles(Mutex& m, bool* existed) {
  std::string base = LockDir() + "/" + m.key;
  // The folder is mostly there: it is made when the open finds it missing.
  int fd = open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0 && errno == ENOENT && MakeDirs(LockDir())) fd = open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  int users = open((base + ".users").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (users < 0) {
    close(fd);
    return false;
  }
  // An exclusive try-lock succeeds only when no other process holds a
  // handle; either way we keep a shared lock from here on.
  bool alone = flock(users, LOCK_EX | LOCK_NB) == 0;
  if (existed) *existed = !alone;
  while (flock(users, LOCK_SH) != 0 && errno == EINTR) {
  }
  // The marker's byte is mapped, the file grown to hold it when new (a new
  // byte is 0, free, as the missing byte read before; two processes doing
  // so at once agree). Where it cannot be mapped, pread and pwrite do.
  struct stat st;
  if (fstat(fd, &st) == 0 && (st.st_size >= 1 || ftruncate(fd, 1) == 0)) {
    void* p = mmap(nullptr, 1, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) m.mark = static_cast<char*>(p);
  }
  m.fd = fd;
  m.users_fd = users;
  m.pid = ProcessId();
  return true;
}

// After fork the child shares the parent's open file descriptions (and so
// its flocks): it takes its own descriptors and starts with no owner.
void AfterFork(Mutex& m) {
  if (m.key.empty() || m.pid == ProcessId()) return;
  if (m.fd >= 0) close(m.fd);
  if (m.users_fd >= 0) close(m.users_fd);
  if (m.mark) munmap(m.mark, 1);
  m.mark = nullptr;
  m.fd = m.users_fd = -1;
  m.owner = 0;
  m.count = 0;
  m.pending = false;
  OpenFiles(m, nullptr);
}

// Takes the file lock, by blocking (INFINITE) or polling until deadline.
bool LockFile(int fd, bool forever, Clock::time_point deadline) {
  if (forever) {
    while (flock(fd, LOCK_EX) != 0)
      if (errno != EINTR) return false;
    return true;
  }
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (Clock::now() >= deadline) return false;
    usleep(2000);
  }
}

DWORD Wait(Mutex& m, DWORD ms) {
  bool forever = ms == INFINITE;
  auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : ms);
  pid_t me = ThreadId();
  std::unique_lock<std::mutex> lock(m.mu);
  AfterFork(m);
  if (m.owner == me && !m.pending) {
    if (m.count == 0xFFFFFFFFu) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return WAIT_FAILED;
    }
    ++m.count;
    return WAIT_OBJECT_0;
  }
  while (m.owner != 0) {
    // An owner thread of this process that ended without releasing: its
    // ownership passes to us, abandoned (the file lock stays with the
    // process).
    if (!m.pending && ThreadGone(m.owner)) {
      m.owner = me;
      m.count = 1;
      return WAIT_ABANDONED;
    }
    // Woken at least every 50 ms to look for a dead owner thread.
    auto slice = Clock::now() + std::chrono::milliseconds(50);
    if (!forever && deadline < slice) slice = deadline;
    m.cv.wait_until(lock, slice);
    if (!forever && Clock::now() >= deadline && m.owner != 0) return WAIT_TIMEOUT;
  }
  m.owner = me;
  if (m.key.empty()) {
    m.count = 1;
    return WAIT_OBJECT_0;
  }
  m.pending = true;
  int fd = m.fd;
  lock.unlock();
  bool got = fd >= 0 && LockFile(fd, forever, deadline);
  bool abandoned = false;
  if (got) {
    char held = 0;
    abandoned = ReadMark(m, held) && held == 1;
    if (!WriteMark(m, 1)) {
      // Without the marker a later death would not be seen; ownership itself
      // is still sound, so carry on.
    }
  }
  lock.lock();
  m.pending = false;
  if (!got) {
    m.owner = 0;
    m.cv.notify_all();
    if (fd < 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    return WAIT_TIMEOUT;
  }
  m.count = 1;
  // A load of this thread that began before the wait reads anew what the
  // previous holder may have stored.
  LoadForget();
  return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

BOOL Release(Mutex& m) {
  std::lock_guard<std::mutex> lock(m.mu);
  AfterFork(m);
  if (m.owner != ThreadId() || m.pending || m.count == 0) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  if (--m.count == 0) {
    if (!m.key.empty() && m.fd >= 0) {
      if (!WriteMark(m, 0)) {
        // A stale marker only makes the next owner see "abandoned".
      }
      flock(m.fd, LOCK_UN);
    }
    m.owner = 0;
    m.cv.notify_all();
  }
  return TRUE;
}

HANDLE OpenNamed(LPCWSTR name, bool create, BOOL initial_owner) {
  std::u16string bare;
  if (!StripNamespace(name, bare)) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  if (Root().empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  std::string key = NameStem(bare);
  // Records are found by lock path, so a process that changes its root folder
  // never meets a mutex of the old machine.
  std::string path = LockDir() + "/" + key;
  std::shared_ptr<Mutex> m;
  bool existed = false;
  {
    std::lock_guard<std::mutex> lock(g_names_mu);
    auto it = Names().find(path);
    if (it != Names().end()) m = it->second.lock();
    if (m) {
      existed = true;
    } else {
      m = std::make_shared<Mutex>();
      m->key = key;
      if (!OpenFiles(*m, &existed)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
      }
      if (!create && !existed) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
      }
      Names()[path] = m;
    }
  }
  HANDLE h = HandleAdd(HandleKind::Mutex, m);
  if (!h) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return nullptr;
  }
  if (create && initial_owner && !existed) Wait(*m, INFINITE);
  SetLastError(existed && create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}
}  // namespace
}  // namespace plat

WINBASEAPI HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCWSTR name) {
  if (attributes && attributes->lpSecurityDescriptor &&
      !IsValidSecurityDescriptor(attributes->lpSecurityDescriptor)) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return nullptr;
  }
  if (name) return plat::OpenNamed(name, true, initial_owner);
  auto m = std::make_shared<plat::Mutex>();
  m->pid = plat::ProcessId();
  HANDLE h = plat::HandleAdd(plat::HandleKind::Mutex, m);
  if (!h) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return nullptr;
  }
  if (initial_owner) plat::Wait(*m, INFINITE);
  SetLastError(ERROR_SUCCESS);
  return h;
}

WINBASEAPI HANDLE OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return plat::OpenNamed(name, false, FALSE);
}

WINBASEAPI BOOL ReleaseMutex(HANDLE mutex) {
  auto m = plat::HandleGet<plat::Mutex>(mutex, plat::HandleKind::Mutex);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return plat::Release(*m);
}

namespace plat {
// Waits on a process handle (process.cpp).
DWORD WaitProcess(HANDLE h, DWORD ms);
}  // namespace plat

WINBASEAPI DWORD WaitForSingleObject(HANDLE handle, DWORD ms) {
  if (auto m = plat::HandleGet<plat::Mutex>(handle, plat::HandleKind::Mutex)) return plat::Wait(*m, ms);
  if (plat::HandleKindOf(handle) == static_cast<int>(plat::HandleKind::Process)) return plat::WaitProcess(handle, ms);
  SetLastError(ERROR_INVALID_HANDLE);
  return WAIT_FAILED;
}
