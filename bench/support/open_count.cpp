// The open counter of open_count.h.
#include "support/open_count.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>

#include <atomic>

namespace {
std::atomic<long> g_opens{0};
}  // namespace

// Every open of the process passes here and on to the C library.
extern "C" int open(const char* path, int flags, ...) {
  using OpenFn = int (*)(const char*, int, ...);
  static OpenFn real = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open"));
  g_opens.fetch_add(1, std::memory_order_relaxed);
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = static_cast<mode_t>(va_arg(ap, int));
    va_end(ap);
  }
  return real(path, flags, mode);
}

long BenchOpenCount() { return g_opens.load(); }
