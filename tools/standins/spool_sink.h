// The spool file the output stand-ins write a job into, with the call log
// and the write faults their tests turn on through environment variables
// (see README.md).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "win/types.h"

namespace standin {

// One job's spool file. The path is $ZEMA_SPOOL_FILE, else
// <root>/spooler/jobs/<job id>.prn; it is emptied when the job starts.
class SpoolSink {
 public:
  // prefix names the environment variables: "ZEMA_PORT" or "ZEMA_FILTER".
  explicit SpoolSink(const char* prefix);
  ~SpoolSink();
  SpoolSink(const SpoolSink&) = delete;
  SpoolSink& operator=(const SpoolSink&) = delete;

  // Opens (and empties) the job's file; false when it cannot be made.
  bool Open(DWORD job_id);
  // Appends bytes, obeying the fault switches; written gets what was taken.
  BOOL Write(const void* bytes, DWORD count, DWORD* written);
  void Close();

  // Appends "<call> job=<id> offset=<bytes so far>[ extra]" to the log file
  // named by $<prefix>_LOG, when set.
  void Log(const std::string& call, const std::string& extra = "");
  uint64_t offset() const { return offset_; }
  DWORD job() const { return job_; }

  // Reads $<prefix>_<name> as a number; fallback when unset or not a number.
  long long Env(const char* name, long long fallback) const;

 private:
  std::string prefix_;
  DWORD job_ = 0;
  int fd_ = -1;
  uint64_t offset_ = 0;
  uint64_t writes_ = 0;
  std::string path_;
};

// The stand-ins hand out small integers as handles, never addresses, so a
// stale or foreign handle is recognised and refused.
std::mutex& StandinLock();

}  // namespace standin
