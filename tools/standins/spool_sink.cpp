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
#include <cstring>

#include "plat/plat.h"
#include "win/kernel.h"

namespace standin {

namespace {
// The write buffer: the file sees pieces of this size, not the caller's.
// A megabyte: the file system then takes the bytes in large pages, which
// costs it far less per byte than 64 KB pieces.
constexpr size_t kBufferSize = size_t{1} << 20;
// A single call of at least this many bytes is large enough to go to the
// file as it is: the buffer goes out first, then the call's bytes, uncopied.
constexpr size_t kDirectWrite = size_t{1} << 16;
// The most the graphics library hands over in one call. It sends each of
// its writes as full pieces of this size and a shorter last one, so a
// shorter call ends a write of the caller: the buffer goes to the file then,
// and a file that cannot take it fails that very call.
constexpr DWORD kFullPiece = 4096;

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

SpoolSink::SpoolSink(const char* prefix) : prefix_(prefix) {
  const char* log = getenv((prefix_ + "_LOG").c_str());
  if (log) log_path_ = log;
  fail_after_ = Env("FAIL_AFTER", -1);
  short_write_ = Env("SHORT_WRITE", 0);
  fail_cut_ = Env("FAIL_CUT", 0) != 0;
}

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
  in_file_ = 0;
  writes_ = 0;
  failed_ = false;
  reported_ = false;
  buffered_ = 0;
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
  // A file left by an earlier job is written over in place and cut to the
  // job's length when the job closes: its page-cache pages and disk blocks
  // are reused, where a new file (or one truncated to nothing) makes the
  // file system allocate every page again, which costs more than the copy
  // itself. A path that cannot be written still fails here.
  fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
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
  if (fail_after_ >= 0 && offset_ + count > static_cast<uint64_t>(fail_after_)) {
    take = offset_ >= static_cast<uint64_t>(fail_after_) ? 0 : static_cast<DWORD>(fail_after_ - offset_);
    result = FALSE;
  }
  // A short write: the K-th write takes one byte less and still succeeds.
  if (result && short_write_ == static_cast<long long>(writes_) && count > 0) take = count - 1;
  if ((take > 0 && !Put(bytes, take)) || (count < kFullPiece && !Flush()) || failed_) {
    // The file stopped taking bytes (now or earlier): nothing more is
    // accepted, and the caller has now heard of it.
    SetLastError(error_);
    reported_ = true;
    take = 0;
    result = FALSE;
  }
  offset_ += take;
  if (written) *written = take;
  return result;
}

bool SpoolSink::Put(const void* bytes, size_t n) {
  if (failed_) return false;
  if (!buffer_) buffer_.reset(new char[kBufferSize]);
  if ((buffered_ + n > kBufferSize || n >= kDirectWrite) && !Flush()) return false;
  if (n >= kDirectWrite) return WriteFile(bytes, n);
  memcpy(buffer_.get() + buffered_, bytes, n);
  buffered_ += n;
  return true;
}

bool SpoolSink::WriteFile(const void* bytes, size_t n) {
  const char* p = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < n) {
    ssize_t k = write(fd_, p + done, n - done);
    if (k < 0) {
      if (errno == EINTR) continue;
      // The caller learns why, as from a real output library: a file that
      // cannot grow is a full disk.
      error_ = errno == ENOSPC || errno == EFBIG || errno == EDQUOT ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
      SetLastError(error_);
      failed_ = true;
      return false;
    }
    done += static_cast<size_t>(k);
    in_file_ += static_cast<uint64_t>(k);
  }
  return true;
}

bool SpoolSink::Flush() {
  if (fd_ < 0) return true;  // no file: nothing is held
  if (failed_) return false;
  const size_t n = buffered_;
  buffered_ = 0;
  return n == 0 || WriteFile(buffer_.get(), n);
}

void SpoolSink::Close() {
  if (fd_ < 0) return;
  // Bytes that failed to reach the file after the last write call had been
  // told they were taken: no caller heard of the loss, so the file is
  // removed rather than left as a job that looks whole.
  Flush();
  bool lost = failed_ && !reported_;
  // What an earlier, longer job left past this job's end goes. A device or
  // pipe cannot be cut, and needs not be; a file that cannot be cut would
  // pass for a longer job with the earlier one's bytes at its end, so it
  // goes as a lost job does.
  const bool cut = !fail_cut_ && ftruncate(fd_, static_cast<off_t>(in_file_)) == 0;
  struct stat st {};
  if (!cut && fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) lost = true;
  close(fd_);
  fd_ = -1;
  if (lost) unlink(path_.c_str());
}

void SpoolSink::Log(const std::string& call, const std::string& extra) {
  if (log_path_.empty()) return;
  FILE* f = fopen(log_path_.c_str(), "a");
  if (!f) return;
  fprintf(f, "%s job=%u offset=%llu%s%s\n", call.c_str(), job_, static_cast<unsigned long long>(offset_),
          extra.empty() ? "" : " ", extra.c_str());
  fclose(f);
}

}  // namespace standin
