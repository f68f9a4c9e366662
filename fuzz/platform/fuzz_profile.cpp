// Fuzz target: any bytes as an INI file. Every read must stay inside its
// buffer and end its lists with two NULs; a write must read back as
// written and must leave every other section's value as it was.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "plat/plat.h"
#include "scratch_root.h"
#include "win/profile.h"

namespace {

constexpr const char16_t* kFile = u"C:\\fuzz.ini";

const std::string& HostFile() {
  static std::string host = [] {
    const char* root = MakeScratchRoot("zema-fuzz");
    if (!root || !PlatInit(root)) abort();
    char buf[4096];
    if (!PlatMapPath(kFile, buf, sizeof buf)) abort();
    return std::string(buf);
  }();
  return host;
}

// The names of a double-NUL list.
std::vector<std::u16string> Names(const std::vector<WCHAR>& buf, DWORD n) {
  std::vector<std::u16string> out;
  std::u16string cur;
  for (DWORD i = 0; i < n; ++i) {
    if (buf[i]) {
      cur += buf[i];
    } else {
      out.push_back(cur);
      cur.clear();
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The stand-in keeps the parsed files of the last calls; each run ends
  // with none, so that its allocations balance and the fuzzer does not stop
  // to search for leaks after every input.
  struct DropCaches {
    ~DropCaches() { PlatDropCaches(); }
  } drop;
  {
    std::ofstream f(HostFile(), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // Small buffers exercise the cuts; a sentinel past the end catches overruns.
  for (DWORD cap : {1u, 2u, 5u, 64u}) {
    std::vector<WCHAR> buf(cap + 1, u'#');
    DWORD n = GetPrivateProfileSectionNamesW(buf.data(), cap, kFile);
    if (n >= cap && cap > 0) abort();
    if (buf[cap] != u'#') abort();
  }
  // The two large buffers are made once: a fresh 128 KB block per run cost
  // the sanitizer's allocator more than the whole parse.
  static std::vector<WCHAR> sections(65536), body(65536);
  DWORD n = GetPrivateProfileSectionNamesW(sections.data(), 65536, kFile);
  std::vector<std::u16string> names = Names(sections, n);
  for (const std::u16string& s : names) GetPrivateProfileSectionW(s.c_str(), body.data(), 65536, kFile);
  if (names.empty() || names[0].empty()) return 0;

  // Remember what another section holds, write into the first, compare.
  const std::u16string& first = names[0];
  std::u16string other = names.size() > 1 ? names.back() : u"";
  WCHAR before[256] = {}, after[256] = {};
  if (!other.empty()) GetPrivateProfileStringW(other.c_str(), u"k", u"<none>", before, 256, kFile);
  if (!WritePrivateProfileStringW(first.c_str(), u"FuzzKey", u"fuzz value", kFile)) return 0;
  WCHAR got[64];
  GetPrivateProfileStringW(first.c_str(), u"fuzzkey", u"", got, 64, kFile);
  if (std::u16string(got) != u"fuzz value") abort();
  if (!other.empty() && other != first) {
    GetPrivateProfileStringW(other.c_str(), u"k", u"<none>", after, 256, kFile);
    if (std::u16string(before) != std::u16string(after)) abort();
  }
  return 0;
}
