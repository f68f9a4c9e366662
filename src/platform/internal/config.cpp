// Machine configuration of the stand-in OS: <root>/config/platform.ini sets
// the OS version, terminal server or not, the ANSI code page, the locale and
// the process identity. Read once, cached, reread after PlatReloadConfig.
// The file is plain "key=value" lines under [section] headers, read with our
// own small parser (the profile functions must not depend on the config they
// are configured by).
#include <strings.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

#include "internal/plat_internal.h"
#include "plat/plat.h"
#include "win/kernel.h"

namespace plat {
namespace {

std::mutex g_cfg_mu;
bool g_cfg_loaded = false;
PlatConfig g_cfg;
// 0 = not loaded yet; ConfigAcp then loads under the lock.
std::atomic<UINT> g_acp{0};

std::string Trim(std::string s) {
  size_t b = s.find_first_not_of(" \t\r");
  size_t e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool ParseBool(const std::string& v, bool fallback) {
  if (!strcasecmp(v.c_str(), "yes") || !strcasecmp(v.c_str(), "true") || v == "1") return true;
  if (!strcasecmp(v.c_str(), "no") || !strcasecmp(v.c_str(), "false") || v == "0") return false;
  return fallback;
}

// Numbers are decimal, or hexadecimal with 0x (LCIDs are usually written so).
bool ParseNumber(const std::string& v, long& out) {
  if (v.empty()) return false;
  char* end = nullptr;
  long n = strtol(v.c_str(), &end, 0);
  if (!end || *end) return false;
  out = n;
  return true;
}

void Apply(PlatConfig& c, const std::string& section, const std::string& key,
           const std::string& value, bool& country_given) {
  long n = 0;
  auto is = [&](const char* s, const char* k) {
    return !strcasecmp(section.c_str(), s) && !strcasecmp(key.c_str(), k);
  };
  if (is("os", "major") && ParseNumber(value, n) && n >= 0) c.os_major = static_cast<DWORD>(n);
  else if (is("os", "minor") && ParseNumber(value, n) && n >= 0) c.os_minor = static_cast<DWORD>(n);
  else if (is("os", "build") && ParseNumber(value, n) && n >= 0) c.os_build = static_cast<DWORD>(n);
  else if (is("os", "csd")) c.os_csd = ToUtf16(value);
  else if (is("os", "terminal_server")) c.terminal_server = ParseBool(value, c.terminal_server);
  // Only the code pages the conversions implement are taken; anything else
  // keeps 1252 rather than leaving every conversion failing.
  else if (is("locale", "acp") && ParseNumber(value, n) && (n == 1252 || n == 932)) c.acp = static_cast<UINT>(n);
  else if (is("locale", "lcid") && ParseNumber(value, n) && n > 0 && n <= 0xffff) c.lcid = static_cast<LCID>(n);
  else if (is("locale", "country") && ParseNumber(value, n) && n > 0) { c.country = static_cast<int>(n); country_given = true; }
  else if (is("user", "name") && !value.empty()) c.user_name = ToUtf16(value);
  else if (is("user", "admin")) c.user_admin = ParseBool(value, c.user_admin);
  else if (is("user", "profile")) c.user_profile = ParseBool(value, c.user_profile);
}

PlatConfig Load() {
  PlatConfig c;
  std::string text;
  const std::string& root = Root();
  bool country_given = false;
  if (!root.empty() && ReadWholeFile(root + "/config/platform.ini", text)) {
    std::string section;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t nl = text.find('\n', pos);
      if (nl == std::string::npos) nl = text.size();
      std::string line = Trim(text.substr(pos, nl - pos));
      pos = nl + 1;
      if (line.empty() || line[0] == ';' || line[0] == '#') continue;
      if (line[0] == '[') {
        size_t close = line.find(']');
        section = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        continue;
      }
      size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      Apply(c, section, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), country_given);
    }
  }
  if (!country_given) c.country = CountryOfLcid(c.lcid);
  return c;
}

const PlatConfig& LoadedLocked() {
  if (!g_cfg_loaded) {
    g_cfg = Load();
    g_cfg_loaded = true;
    g_acp.store(g_cfg.acp);
  }
  return g_cfg;
}

}  // namespace

PlatConfig Config() {
  std::lock_guard<std::mutex> lock(g_cfg_mu);
  return LoadedLocked();
}

UINT ConfigAcp() {
  UINT acp = g_acp.load(std::memory_order_relaxed);
  if (acp) return acp;
  std::lock_guard<std::mutex> lock(g_cfg_mu);
  return LoadedLocked().acp;
}

}  // namespace plat

WINBASEAPI void PlatReloadConfig() {
  std::lock_guard<std::mutex> lock(plat::g_cfg_mu);
  plat::g_cfg_loaded = false;
  plat::g_acp.store(0);
  plat::ProcessStateChanged();
}

WINBASEAPI BOOL PlatSetConfigValue(const char* section, const char* key, const char* value) {
  const std::string& root = plat::Root();
  if (root.empty() || !section || !key || !*section || !*key) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Rewrites the file with the one key replaced (or added, or removed when
  // value is null); other lines stay as they are.
  std::string path = root + "/config/platform.ini";
  plat::FileLock lock("config", path);
  std::string text;
  plat::ReadWholeFile(path, text);
  std::string out, cur;
  bool done = false, in_section = false;
  size_t pos = 0;
  auto emit_here = [&]() {
    if (!done && value) out += std::string(key) + "=" + value + "\n";
    done = true;
  };
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string::npos ? text.size() : nl + 1;
    std::string raw = text.substr(pos, end - pos);
    pos = end;
    std::string line = plat::Trim(raw);
    if (!line.empty() && line[0] == '[') {
      if (in_section) emit_here();
      size_t close = line.find(']');
      cur = plat::Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      in_section = !strcasecmp(cur.c_str(), section);
    } else if (in_section && !done) {
      size_t eq = line.find('=');
      if (eq != std::string::npos && !strcasecmp(plat::Trim(line.substr(0, eq)).c_str(), key)) {
        emit_here();
        continue;
      }
    }
    out += raw;
    if (raw.empty() || raw.back() != '\n') out += '\n';
  }
  if (in_section) emit_here();
  if (!done && value) out += std::string("[") + section + "]\n" + key + "=" + value + "\n";
  if (!plat::MakeDirs(root + "/config") || !plat::WriteFileAtomic(path, out)) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  PlatReloadConfig();
  return TRUE;
}
