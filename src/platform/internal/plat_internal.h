// Shared helpers inside the stand-in OS: the root folder, UTF-16/UTF-8
// conversion, atomic file replacement and cross-process file locks. Nothing
// outside src/platform includes this header.
#pragma once

#include <string>
#include <string_view>

#include "win/types.h"

namespace plat {

// Root folder of the machine (no trailing slash); "" when none is set.
const std::string& Root();

// UTF-16 <-> UTF-8.
std::string ToUtf8(std::u16string_view s);
std::u16string ToUtf16(std::string_view s);

// Length of a zero-terminated wide string.
size_t WLen(const WCHAR* s);

// Creates every missing folder of path (like mkdir -p). TRUE on success.
bool MakeDirs(const std::string& path);

// Writes data to a temporary file beside path and renames it over path, so a
// reader or a crash sees the old file or the new one, never a mix.
bool WriteFileAtomic(const std::string& path, std::string_view data);

// Reads a whole file; false when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::string& out);

// An exclusive flock on a lock file under <root>/locks/<area>/, held for the
// life of the object; excludes other processes and other threads alike.
class FileLock {
 public:
  FileLock(const char* area, std::string_view key);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// A file or folder name made safe and case-folded for storage on disk:
// lower case ASCII, every byte outside [a-z0-9._-] as %XX of its UTF-8.
std::string EncodeName(std::u16string_view name);

}  // namespace plat

namespace plat {

// Maps a Windows path ("C:\dir\file", "\\server\share\file", or relative to
// the current folder) to a path under the root. Lookup is case-insensitive
// component by component; components that do not exist keep the case given,
// so creation keeps the caller's case. False for an empty or malformed path
// or when no root is set.
bool MapPath(const WCHAR* win_path, std::string& out);

}  // namespace plat
