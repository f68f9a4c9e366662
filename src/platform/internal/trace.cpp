// Store-call trace of the stand-in OS: while a test has it on, every write
// to a store (INI keys and sections; printer data and registry values when
// their stores report them) is recorded as one line, so a test can count
// exactly which values an operation wrote.
#include <cstring>
#include <mutex>
#include <string>

#include "internal/plat_internal.h"
#include "plat/plat.h"
#include "win/kernel.h"

namespace plat {
namespace {
std::mutex g_trace_mu;
bool g_trace_on = false;
std::string g_trace;
}  // namespace

bool TraceOn() {
  std::lock_guard<std::mutex> lock(g_trace_mu);
  return g_trace_on;
}

void Trace(std::string_view op, std::string_view where, std::string_view name, std::string_view value) {
  std::lock_guard<std::mutex> lock(g_trace_mu);
  if (!g_trace_on) return;
  auto put = [](std::string_view s) {
    // Tabs and line ends inside a field would break the line format.
    for (char c : s) g_trace += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
  };
  put(op);
  g_trace += '\t';
  put(where);
  g_trace += '\t';
  put(name);
  g_trace += '\t';
  put(value);
  g_trace += '\n';
}

}  // namespace plat

WINBASEAPI void PlatTraceStart() {
  std::lock_guard<std::mutex> lock(plat::g_trace_mu);
  plat::g_trace.clear();
  plat::g_trace_on = true;
}

WINBASEAPI void PlatTraceStop() {
  std::lock_guard<std::mutex> lock(plat::g_trace_mu);
  plat::g_trace_on = false;
}

WINBASEAPI DWORD PlatTraceRead(char* out, DWORD size) {
  std::lock_guard<std::mutex> lock(plat::g_trace_mu);
  DWORD need = static_cast<DWORD>(plat::g_trace.size() + 1);
  if (out && size >= need) memcpy(out, plat::g_trace.c_str(), need);
  else if (out && size > 0) out[0] = 0;
  return need;
}
