// Stand-in of the output library the model names ("zemaport"): the spool
// functions zemagr calls to hand over a job. Every written piece is appended
// to the job's spool file, every call can be logged with the byte offset it
// came at, and writes fail on demand (see README.md). Variants built with
// PORT_NO_* leave out a group of exports.
#include <atomic>
#include <map>
#include <memory>

#include "spool_sink.h"

#define PORT_EXPORT extern "C" __attribute__((visibility("default")))

// Nothing of one document is left for the next (a job's sink lives from its
// start to its end; the handle counter only keeps handles unique), so the
// loader may keep this library's image mapped between documents instead of
// mapping it afresh for each.
PORT_EXPORT const int PlatImageReusable = 1;

namespace {
using standin::SpoolSink;

std::map<uintptr_t, std::unique_ptr<SpoolSink>>& Jobs() {
  static std::map<uintptr_t, std::unique_ptr<SpoolSink>> jobs;
  return jobs;
}
uintptr_t g_next = 0;

// The write path finds a job without the lock: each live job also sits in
// the slot its handle names, set and cleared under the lock. A caller uses
// a handle from one thread at a time and never while closing it.
struct Slot {
  std::atomic<uintptr_t> handle{0};
  std::atomic<SpoolSink*> sink{nullptr};
};
constexpr uintptr_t kSlots = 64;
Slot g_slots[kSlots];
Slot& SlotOf(uintptr_t h) { return g_slots[(h >> 2) % kSlots]; }

// A job's sink by handle; null for a handle this library did not give out.
// Call with the lock held.
SpoolSink* Find(HANDLE h) {
  auto it = Jobs().find(reinterpret_cast<uintptr_t>(h));
  return it == Jobs().end() ? nullptr : it->second.get();
}

// The same for the write path: the slot first, the locked map otherwise
// (a job whose slot another live job holds, or a handle not ours).
[[maybe_unused]] SpoolSink* FindForWrite(HANDLE h) {
  const auto key = reinterpret_cast<uintptr_t>(h);
  Slot& slot = SlotOf(key);
  if (key && slot.handle.load(std::memory_order_acquire) == key) return slot.sink.load(std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(standin::StandinLock());
  return Find(h);
}

[[maybe_unused]] HANDLE Start(const char* call, HANDLE printer, DWORD job) {
  std::lock_guard<std::mutex> lock(standin::StandinLock());
  auto sink = std::make_unique<SpoolSink>("ZEMA_PORT");
  if (sink->Env("FAIL_START", 0) || !sink->Open(job)) {
    sink->Log(call, "result=0");
    return nullptr;
  }
  // Handles count up from 0x100 in steps of 4, so they look like handles
  // and are never mistaken for small integers or addresses.
  const uintptr_t h = 0x100 + 4 * (++g_next);
  sink->Log(call, "handle=" + std::to_string(h));
  Slot& slot = SlotOf(h);
  if (slot.handle.load(std::memory_order_relaxed) == 0) {
    slot.sink.store(sink.get(), std::memory_order_relaxed);
    slot.handle.store(h, std::memory_order_release);
  }
  Jobs()[h] = std::move(sink);
  return reinterpret_cast<HANDLE>(h);
}

// A page or document end: the buffered bytes go to the file, then the log.
void Notify(const char* call, HANDLE h, bool flush) {
  std::lock_guard<std::mutex> lock(standin::StandinLock());
  if (SpoolSink* s = Find(h)) {
    if (flush) s->Flush();
    s->Log(call);
  }
}
}  // namespace

#ifndef PORT_NO_STARTDOC
#ifndef PORT_NO_STARTDOCEX
// Starts a job on the printer: opens its spool file; the handle, or null.
PORT_EXPORT HANDLE DrvSplStartDocEx(HANDLE printer, DWORD jobId) { return Start("DrvSplStartDocEx", printer, jobId); }
#endif
PORT_EXPORT HANDLE DrvSplStartDoc(HANDLE printer, DWORD jobId) { return Start("DrvSplStartDoc", printer, jobId); }
#endif

#ifndef PORT_NO_WRITE
// Appends count bytes; TRUE only when all were taken (*written says how many).
PORT_EXPORT BOOL DrvSplWritePrinter(HANDLE h, LPVOID bytes, DWORD count, DWORD* written) {
  SpoolSink* s = FindForWrite(h);
  if (!s) {
    if (written) *written = 0;
    return FALSE;
  }
  const uint64_t at = s->offset();
  DWORD took = 0;
  BOOL ok = s->Write(bytes, count, &took);
  if (written) *written = took;
  // Logged with the offset the piece started at.
  if (s->Logging())
    s->Log("DrvSplWritePrinter", "at=" + std::to_string(at) + " count=" + std::to_string(count) +
                                   " written=" + std::to_string(took) + " result=" + std::to_string(ok));
  return ok;
}
#endif

#ifndef PORT_NO_PAGES
PORT_EXPORT BOOL DrvSplStartPage(HANDLE h) {
  Notify("DrvSplStartPage", h, false);
  return TRUE;
}
PORT_EXPORT BOOL DrvSplEndPage(HANDLE h) {
  Notify("DrvSplEndPage", h, true);
  return TRUE;
}
#endif

PORT_EXPORT BOOL DrvSplEndDoc(HANDLE h) {
  Notify("DrvSplEndDoc", h, true);
  return TRUE;
}

// Ends the job: closes the spool file and forgets the handle.
PORT_EXPORT BOOL DrvSplClose(HANDLE h) {
  std::lock_guard<std::mutex> lock(standin::StandinLock());
  auto it = Jobs().find(reinterpret_cast<uintptr_t>(h));
  if (it == Jobs().end()) return FALSE;
  it->second->Log("DrvSplClose");
  Slot& slot = SlotOf(it->first);
  if (slot.handle.load(std::memory_order_relaxed) == it->first) {
    slot.handle.store(0, std::memory_order_release);
    slot.sink.store(nullptr, std::memory_order_relaxed);
  }
  Jobs().erase(it);
  return TRUE;
}
