// Small helpers shared by the stand-in OS tests: UTF-16 <-> UTF-8 for
// messages and host paths, and the host path behind a Windows path.
#pragma once

#include <string>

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

}  // namespace plattest
