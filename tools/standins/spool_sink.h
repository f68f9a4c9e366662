// The spool file the output stand-ins write a job into, with the call log
// and the write faults their tests turn on through environment variables
// (see README.md).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "win/types.h"

namespace standin {

// One job's spool file. The path is $ZEMA_SPOOL_FILE, else
// <root>/spooler/jobs/<job id>.prn; a file already there is written over in
// place and cut to the job's length when the job is closed.
// Writes are gathered in a 1 MB buffer and go to the file in large pieces:
// when the buffer fills, after a call of less than a full 4 KB piece (the
// end of one of the caller's writes), at each page end, at the end of the
// document and when the job is closed; a call of 64 KB or more goes to the
// file at once. The log file and the write faults are read from the
// environment once, when the sink is made (once per job).
class SpoolSink {
 public:
  // prefix names the environment variables: "ZEMA_PORT" or "ZEMA_FILTER".
  explicit SpoolSink(const char* prefix);
  ~SpoolSink();
  SpoolSink(const SpoolSink&) = delete;
  SpoolSink& operator=(const SpoolSink&) = delete;

  // Opens the job's file, made when missing; false when it cannot be opened.
  bool Open(DWORD job_id);
  // Appends bytes, obeying the fault switches; written gets what was taken.
  // A failed file write (the buffer going out) fails this call and every
  // later one, as a full disk would.
  BOOL Write(const void* bytes, DWORD count, DWORD* written);
  // Sends the buffered bytes to the file; false when they could not all go.
  bool Flush();
  // Flushes and closes the file. A job whose bytes could not all reach the
  // file leaves no file behind, so it never passes for a whole job.
  void Close();

  // Appends "<call> job=<id> offset=<bytes so far>[ extra]" to the log file
  // named by $<prefix>_LOG, when set.
  void Log(const std::string& call, const std::string& extra = "");
  bool Logging() const { return !log_path_.empty(); }
  uint64_t offset() const { return offset_; }
  DWORD job() const { return job_; }

  // Reads $<prefix>_<name> as a number; fallback when unset or not a number.
  long long Env(const char* name, long long fallback) const;

 private:
  // Appends to the buffer, sending it to the file when full; false when the
  // file cannot take the bytes.
  bool Put(const void* bytes, size_t n);
  bool WriteFile(const void* bytes, size_t n);

  std::string prefix_;
  std::string log_path_;     // $<prefix>_LOG; empty: no log
  long long fail_after_;     // $<prefix>_FAIL_AFTER; -1: off
  long long short_write_;    // $<prefix>_SHORT_WRITE; 0: off
  bool fail_cut_ = false;    // $<prefix>_FAIL_CUT: the file cannot be cut at close
  DWORD job_ = 0;
  int fd_ = -1;
  bool failed_ = false;      // a file write failed: the job is lost
  bool reported_ = false;    // a write call has failed because of it
  DWORD error_ = 0;          // the last error of the failed file write
  uint64_t offset_ = 0;
  uint64_t writes_ = 0;
  std::string path_;
  std::unique_ptr<char[]> buffer_;
  size_t buffered_ = 0;
  // Bytes that reached the file this job: where the file ends at close.
  uint64_t in_file_ = 0;
};

// The stand-ins hand out small integers as handles, never addresses, so a
// stale or foreign handle is recognised and refused.
std::mutex& StandinLock();

}  // namespace standin
