// Feeds arbitrary text to the page-script reader: it must accept or refuse
// with a line-numbered message, never crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gdiplay/gdiplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gdiplay::PlayScript script;
  std::string error;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!gdiplay::PlayParseScript(text, &script, &error) && error.rfind("line ", 0) != 0) __builtin_trap();
  return 0;
}
