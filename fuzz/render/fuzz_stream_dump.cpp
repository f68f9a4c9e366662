// Fuzz target: the job-stream decoder must list any byte string without
// reading outside it, and must call a stream malformed whenever its own
// listing shows an error line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "zemadump/stream_dump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string out;
  const int problems = DumpStream(data, size, &out);
  const bool errorLine = out.rfind("error: ", 0) == 0 || out.find("\nerror: ") != std::string::npos;
  if ((problems > 0) != errorLine) abort();
  return 0;
}
