// Stand-in of an output filter plug-in ("zemafilter"): hands out the
// eight-slot function table of interface version 256 through
// IZEMAGetInterface and writes the job into its spool file like the output
// library stand-in, with its own log and faults (see README.md).
#include <cstring>
#include <memory>

#include "spool_sink.h"

#define FILTER_EXPORT extern "C" __attribute__((visibility("default")))

// The table of functions, in slot order; slot 0 is reserved and never called.
// It is the driver's FilterOps by name (outside any unnamed namespace), so
// the exports have exactly the types the driver calls them through.
struct FilterOps {
  void* reserved;
  BOOL (*open)(HANDLE* spool, char** args);
  BOOL (*close)(HANDLE spool);
  BOOL (*start_doc)(HANDLE spool, HANDLE printer, DWORD job);
  BOOL (*end_doc)(HANDLE spool);
  BOOL (*start_page)(HANDLE spool);
  BOOL (*end_page)(HANDLE spool);
  BOOL (*write)(HANDLE spool, const void* bytes, DWORD count, DWORD* written);
};
static_assert(sizeof(FilterOps) == 8 * sizeof(void*));

namespace {
using standin::SpoolSink;

// The only interface version this filter (and zemagr) knows.
constexpr DWORD kFilterVersion = 256;


// One job at a time: the filter of a device serves one document.
std::unique_ptr<SpoolSink> g_sink;
long long g_end_pages = 0;
// The handle FilterOpen gives out; anything else is refused.
const HANDLE kSpool = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0xF17E));

SpoolSink* Sink(HANDLE h) { return h == kSpool && g_sink ? g_sink.get() : nullptr; }

BOOL Open(HANDLE* spool, char** args) {
  std::lock_guard<std::mutex> lock(standin::StandinLock());
  g_sink = std::make_unique<SpoolSink>("ZEMA_FILTER");
  g_end_pages = 0;
  std::string list;
  for (char** a = args; a && *a; ++a) list += std::string(list.empty() ? "" : ",") + *a;
  const BOOL ok = !g_sink->Env("FAIL_OPEN", 0) && spool;
  g_sink->Log("FilterOpen", "args=" + list + " result=" + std::to_string(ok));
  if (!ok) {
    g_sink.reset();
    return FALSE;
  }
  *spool = kSpool;
  return TRUE;
}

BOOL Close(HANDLE h) {
  std::lock_guard<std::mutex> lock(standin::StandinLock());
  SpoolSink* s = Sink(h);
  if (!s) return FALSE;
  s->Log("FilterClose");
  g_sink.reset();
  return TRUE;
}

BOOL StartDoc(HANDLE h, HANDLE printer, DWORD job) {
  std::lock_guard<std::mutex> lock(standin::StandinLock());
  SpoolSink* s = Sink(h);
  if (!s) return FALSE;
  BOOL ok = s->Open(job);
  s->Log("FilterStartDoc", "result=" + std::to_string(ok));
  return ok;
}

BOOL EndDoc(HANDLE h) {
  std::lock_guard<std::mutex> lock(standin::StandinLock());
  if (SpoolSink* s = Sink(h)) {
    s->Flush();
    s->Log("FilterEndDoc");
  }
  return TRUE;
}

BOOL StartPage(HANDLE h) {
  std::lock_guard<std::mutex> lock(standin::StandinLock());
  if (SpoolSink* s = Sink(h)) s->Log("FilterStartPage");
  return TRUE;
}

// The N-th end of page fails when ZEMA_FILTER_FAIL_ENDPAGE=N.
BOOL EndPage(HANDLE h) {
  std::lock_guard<std::mutex> lock(standin::StandinLock());
  SpoolSink* s = Sink(h);
  if (!s) return FALSE;
  // The page's bytes go to the file first; a file that cannot take them
  // fails the page.
  const bool flushed = s->Flush();
  const BOOL ok = s->Env("FAIL_ENDPAGE", 0) != ++g_end_pages && flushed;
  s->Log("FilterEndPage", "result=" + std::to_string(ok));
  return ok;
}

BOOL Write(HANDLE h, const void* bytes, DWORD count, DWORD* written) {
  std::lock_guard<std::mutex> lock(standin::StandinLock());
  SpoolSink* s = Sink(h);
  if (!s) {
    if (written) *written = 0;
    return FALSE;
  }
  const uint64_t at = s->offset();
  DWORD took = 0;
  BOOL ok = s->Write(bytes, count, &took);
  if (written) *written = took;
  s->Log("FilterWrite", "at=" + std::to_string(at) + " count=" + std::to_string(count) +
                            " written=" + std::to_string(took) + " result=" + std::to_string(ok));
  return ok;
}

FilterOps g_ops = {nullptr, Open, Close, StartDoc, EndDoc, StartPage, EndPage, Write};
int g_handed_out = 0;
}  // namespace

// The function table of the given version; FALSE for any version but 256,
// or when ZEMA_FILTER_FAIL_INTERFACE is set.
FILTER_EXPORT BOOL IZEMAGetInterface(DWORD version, FilterOps** ops) {
  if (!ops) return FALSE;
  *ops = nullptr;
  const char* fail = getenv("ZEMA_FILTER_FAIL_INTERFACE");
  if (version != kFilterVersion || (fail && *fail && strcmp(fail, "0") != 0)) return FALSE;
  std::lock_guard<std::mutex> lock(standin::StandinLock());
  ++g_handed_out;
  *ops = &g_ops;
  return TRUE;
}

// Releases a table IZEMAGetInterface gave out (the driver takes no answer;
// a table it did not give out is ignored).
FILTER_EXPORT void IZEMADisposeInterface(FilterOps* ops) {
  std::lock_guard<std::mutex> lock(standin::StandinLock());
  if (ops != &g_ops || g_handed_out == 0) return;
  --g_handed_out;
}
