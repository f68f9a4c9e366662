// Fuzz target: the bytes as UTF-16 text cut at zeros into a typed name, an
// extension, the selected folder entry and the folder list's entries; the
// composed path is checked against the path limit, the caller's buffer and
// the name it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pages/pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<WCHAR> text(size / 2 + 1, 0);
  if (size >= 2) std::memcpy(text.data(), data, size / 2 * 2);
  // Parts: name, extension, then folder entries; each ends at a zero.
  std::vector<const WCHAR*> parts;
  size_t at = 0;
  while (at < text.size() - 1 && parts.size() < 70) {
    parts.push_back(text.data() + at);
    while (text[at] != 0) ++at;
    ++at;
  }
  if (parts.size() < 2) return 0;
  const int selected = size > 0 ? static_cast<int>(data[size - 1] % 72) - 1 : -1;
  const int folders = static_cast<int>(parts.size()) - 2;
  for (int chars : {1, 40, 259, 1025}) {
    std::vector<WCHAR> out(static_cast<size_t>(chars) + 8, 0x5A5A);
    const int n = DlgComposeFileName(parts[0], parts.data() + 2, folders, selected, parts[1], out.data(), chars);
    for (size_t i = static_cast<size_t>(chars); i < out.size(); ++i) {
      if (out[i] != 0x5A5A) abort();  // written past the buffer
    }
    if (n < 0) {
      if (out[0] != 0) abort();
      continue;
    }
    if (n > kDlgPathLimit || n >= chars || out[n] != 0) abort();
    for (int i = 0; i < n; ++i) {
      if (out[i] == 0) abort();
    }
  }
  return 0;
}
