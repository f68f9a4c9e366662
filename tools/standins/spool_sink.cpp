// The spool file of the output stand-ins: where a job's bytes land, the
// call log with byte offsets, and the write faults (fail after N bytes, a
// short write) that let the driver's error paths be tested.
#include "spool_sink.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "plat/plat.h"
#include "win/kernel.h"

namespace standin {

namespace {
bool MakeDirs(const std::string& path) {
  for (size_t pos = 1; pos != std::string::npos; ++pos) {
    pos = path.find('/', pos);
    std::string dir = path.substr(0, pos);
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (pos == std::string::npos) break;
  }
  return true;
}
}  // namespace

std::mutex& StandinLock() {
  static std::mutex mu;
  return mu;
}

SpoolSink::SpoolSink(const char* prefix) : prefix_(prefix) {}

SpoolSink::~SpoolSink() { Close(); }

long long SpoolSink::Env(const char* name, long long fallback) const {
  const char* v = getenv((prefix_ + "_" + name).c_str());
  if (!v || !*v) return fallback;
  char* end = nullptr;
  long long n = strtoll(v, &end, 0);
  return *end ? fallback : n;
}

bool SpoolSink::Open(DWORD job_id) {
  Close();
  job_ = job_id;
  offset_ = 0;
  writes_ = 0;
  const char* explicit_path = getenv("ZEMA_SPOOL_FILE");
  if (explicit_path && *explicit_path) {
    path_ = explicit_path;
  } else {
    const char* root = PlatRoot();
    if (!root || !*root) return false;
    path_ = std::string(root) + "/spooler/jobs/" + std::to_string(job_id) + ".prn";
  }
  size_t slash = path_.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirs(path_.substr(0, slash))) return false;
  fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return fd_ >= 0;
}

BOOL SpoolSink::Write(const void* bytes, DWORD count, DWORD* written) {
  if (written) *written = 0;
  if (fd_ < 0 || (!bytes && count)) return FALSE;
  ++writes_;
  DWORD take = count;
  BOOL result = TRUE;
  // Fail after N bytes: the write that would pass N takes what fits and
  // fails; every later write takes nothing and fails.
  const long long limit = Env("FAIL_AFTER", -1);
  if (limit >= 0 && offset_ + count > static_cast<uint64_t>(limit)) {
    take = offset_ >= static_cast<uint64_t>(limit) ? 0 : static_cast<DWORD>(limit - offset_);
    result = FALSE;
  }
  // A short write: the K-th write takes one byte less and still succeeds.
  if (result && Env("SHORT_WRITE", 0) == static_cast<long long>(writes_) && count > 0) take = count - 1;
  const char* p = static_cast<const char*>(bytes);
  DWORD done = 0;
  while (done < take) {
    ssize_t n = write(fd_, p + done, take - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The caller learns why, as from a real output library: a file that
      // cannot grow is a full disk.
      SetLastError(errno == ENOSPC || errno == EFBIG || errno == EDQUOT ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
      result = FALSE;
      break;
    }
    done += static_cast<DWORD>(n);
  }
  offset_ += done;
  if (written) *written = done;
  return result;
}

void SpoolSink::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void SpoolSink::Log(const std::string& call, const std::string& extra) {
  const char* path = getenv((prefix_ + "_LOG").c_str());
  if (!path || !*path) return;
  FILE* f = fopen(path, "a");
  if (!f) return;
  fprintf(f, "%s job=%u offset=%llu%s%s\n", call.c_str(), job_, static_cast<unsigned long long>(offset_),
          extra.empty() ? "" : " ", extra.c_str());
  fclose(f);
}

}  // namespace standin
