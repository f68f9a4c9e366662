// Fuzz target: the printer-profile header test over any bytes. It must
// never read past the bytes given, and it answers 1 exactly when the five
// four-byte fields stand at their offsets.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "modules/color_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so that a read past it is caught.
  std::vector<BYTE> bytes(data, data + size);
  const int answer = ColorPageIsPrinterProfileHeader(bytes.data(), bytes.size());
  const bool expected = size >= 52 && memcmp(data + 4, "NCMS", 4) == 0 && memcmp(data + 12, "prtr", 4) == 0 &&
                        memcmp(data + 20, "RGB ", 4) == 0 && memcmp(data + 36, "acsp", 4) == 0 &&
                        memcmp(data + 48, "NORV", 4) == 0;
  if (answer != (expected ? 1 : 0)) abort();
  return 0;
}
