// File helpers for the image tests, through the stand-in OS's Windows file
// calls: write and read whole files, set a file's last-write time, list a
// folder.
#pragma once

#include <string>
#include <vector>

#include "win/files.h"

namespace imgtest {

inline bool WriteWin(const char16_t* path, const void* data, size_t size) {
  HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  const bool ok = WriteFile(f, data, static_cast<DWORD>(size), &done, nullptr) && done == size;
  CloseHandle(f);
  return ok;
}

inline bool WriteWin(const char16_t* path, const std::string& text) { return WriteWin(path, text.data(), text.size()); }

inline std::string ReadWin(const char16_t* path) {
  HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return {};
  std::string out(GetFileSize(f, nullptr), '\0');
  DWORD done = 0;
  if (!out.empty()) ReadFile(f, out.data(), static_cast<DWORD>(out.size()), &done, nullptr);
  CloseHandle(f);
  out.resize(done);
  return out;
}

inline bool Exists(const char16_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// Sets the last-write time (100 ns units since 1601, as FILETIME).
inline bool SetWriteTime(const char16_t* path, ULONGLONG time) {
  HANDLE f = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  FILETIME ft{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
  const bool ok = SetFileTime(f, nullptr, nullptr, &ft);
  CloseHandle(f);
  return ok;
}

// The last-write time (100 ns units since 1601, as FILETIME); 0 when the
// file does not open.
inline ULONGLONG WriteTime(const char16_t* path) {
  HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 0;
  FILETIME ft{};
  GetFileTime(f, nullptr, nullptr, &ft);
  CloseHandle(f);
  return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// Names in a folder (pattern "dir\\*"), without "." and "..".
inline std::vector<std::u16string> List(const char16_t* pattern) {
  std::vector<std::u16string> names;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(pattern, &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    std::u16string n(fd.cFileName);
    if (n != u"." && n != u"..") names.push_back(n);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return names;
}

}  // namespace imgtest
