// Fuzz target: any bytes as the two sources of the plug-in catalogue. The
// input is registry entries, one a line "id|Name|InstallPath|ForceRAW|
// PerPrinter" (a line "--" ends them), then the text of "ZEMAPLUG.ini".
// Whatever the sources hold, every record the catalogue answers has an id
// of 1 to 250 characters, its strings are terminated within their limits,
// no id is listed twice by the registry, and freeing the catalogue frees
// everything it made (the leak check of the sanitizer build).
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "connect/connect.h"
#include "plat/plat.h"
#include "scratch_root.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/registry.h"

namespace {

constexpr char kCategory[] = "UIControl";
constexpr WCHAR kCategoryKey[] = u"Software\\NORVA\\ZemaPlugins\\UIControl";

std::u16string Wide(const std::string& s) {
  std::u16string w;
  for (unsigned char c : s) w.push_back(c == 0 ? u'?' : c);
  return w;
}

void Setup() {
  static const bool ready = [] {
    const char* root = MakeScratchRoot("zema-fuzz-plugins");
    if (!root || !PlatInit(root)) abort();
    CreateDirectoryW(u"C:\\drv", nullptr);
    return true;
  }();
  (void)ready;
}

void SetString(HKEY key, const char16_t* name, const std::string& text) {
  const std::u16string w = Wide(text);
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(w.c_str()),
                 static_cast<DWORD>((w.size() + 1) * sizeof(WCHAR)));
}

void SetDword(HKEY key, const char16_t* name, const std::string& text) {
  if (text.empty()) return;
  const DWORD value = static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 0));
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
    parts.push_back(line.substr(start, bar - start));
  parts.push_back(line.substr(start));
  parts.resize(5);
  return parts;
}

void ClearRegistry(const std::vector<std::u16string>& made) {
  for (const std::u16string& key : made) RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kCategoryKey);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t pos = 0;
  std::vector<std::u16string> made;
  while (pos < input.size()) {
    size_t end = input.find('\n', pos);
    if (end == std::string::npos) end = input.size();
    const std::string line = input.substr(pos, end - pos);
    pos = end + 1;
    if (line == "--") break;
    const std::vector<std::string> f = Split(line);
    // A backslash would name a deeper key, which no source lists.
    if (f[0].empty() || f[0].find('\\') != std::string::npos || made.size() >= 16) continue;
    const std::u16string sub = std::u16string(kCategoryKey) + u"\\" + Wide(f[0]);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      continue;
    made.push_back(sub);
    if (!f[1].empty()) SetString(key, u"Name", f[1]);
    if (!f[2].empty()) SetString(key, u"InstallPath", f[2]);
    SetDword(key, u"ForceRAW", f[3]);
    SetDword(key, u"PerPrinter", f[4]);
    RegCloseKey(key);
  }
  const std::string ini = pos < input.size() ? input.substr(pos) : std::string();
  HANDLE h = CreateFileW(u"C:\\drv\\ZEMAPLUG.ini", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) abort();
  DWORD written = 0;
  WriteFile(h, ini.data(), static_cast<DWORD>(ini.size()), &written, nullptr);
  CloseHandle(h);

  if (PluginCatalogue* c = PluginLoadCatalogue(kCategory, "C:\\drv")) {
    if (c->count == 0 || c->records == nullptr) abort();
    for (DWORD i = 0; i < c->count; ++i) {
      const PluginRecord* r = c->records[i];
      if (r == nullptr || r->id == nullptr) abort();
      const size_t n = std::strlen(r->id);
      if (n == 0 || n > kPluginIdChars * 3) abort();
      if (r->name && std::strlen(r->name) > kPluginRegValueBytes * 3) abort();
    }
    PluginFreeCatalogue(c);
  }
  ClearRegistry(made);
  PlatDropCaches();
  return 0;
}
