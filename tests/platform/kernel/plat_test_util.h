// Small helpers shared by the stand-in OS tests: UTF-16 <-> UTF-8 for
// messages and host paths, and the host path behind a Windows path.
#pragma once

#include <sys/stat.h>

#include <string>
#include <tuple>

#include "plat/plat.h"

namespace plattest {

inline std::string U8(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The host file behind a Windows path; "" when it does not map.
inline std::string Host(const char16_t* win) {
  char buf[4096];
  return PlatMapPath(win, buf, sizeof buf) ? std::string(buf) : std::string();
}

// What tells a replaced file from one left alone: its inode and write
// time (zeros when it is missing).
inline std::tuple<ino_t, time_t, long> FileIdentity(const std::string& host) {
  struct stat st {};
  if (stat(host.c_str(), &st) != 0) return {};
  return {st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

}  // namespace plattest
