// Kernel services of the stand-in OS: per-thread last error, the zero-filling
// global heap, the 32-bit tick clock (settable by tests), critical sections
// and local time.
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "plat/memory.h"
#include "plat/plat.h"
#include "internal/plat_internal.h"
#include "win/kernel.h"

namespace {
// Kept per thread, so a failure in one thread never overwrites the code another is about to read.
// The successful paths here leave it as it was, so it means something only after a call that
// reported failure.
thread_local DWORD t_last_error = 0;

// Each global block carries its size in a header so GlobalSize answers.
struct BlockHeader {
  SIZE_T size;
  SIZE_T pad;  // keeps the payload 16-byte aligned
};

// Live global blocks and the allocation-failure injection of the tests:
// g_fail_after counts the allocations still allowed before one fails (-1:
// none fails).
std::atomic<LONG> g_live_blocks{0};
std::atomic<LONG> g_fail_after{-1};
std::atomic<LONG> g_refused{0};

// True when this allocation is the one chosen to fail.
bool InjectedFailure() {
  // Each allocation takes one from the counter by compare-and-swap, and the one that finds 0
  // fails. With 2 set, two allocations move it 2 to 1 to 0, the third moves it to -1 and fails,
  // and later ones pass because the counter is negative. A lost race reloads left, so two threads
  // cannot both take the same step.
  LONG left = g_fail_after.load();
  while (left >= 0) {
    if (g_fail_after.compare_exchange_weak(left, left - 1)) return left == 0;
  }
  return false;
}

std::atomic<bool> g_tick_fixed{false};
std::atomic<DWORD> g_tick_value{0};

// Guards the flag and the record together: a SYSTEMTIME is several fields, and a reader must not
// see half of a new one.
std::mutex g_time_mu;
bool g_time_fixed = false;
SYSTEMTIME g_fixed_time{};

// A critical section is a recursive pthread mutex owned by the record.
struct CsImpl {
  pthread_mutex_t mu;
};
}  // namespace

WINBASEAPI void SetLastError(DWORD code) { t_last_error = code; }
WINBASEAPI DWORD GetLastError() { return t_last_error; }

namespace {
// A block of bytes behind its header, zero-filled or not; null (last error
// set) when too large, refused by the injection or when memory is short.
HGLOBAL AllocBlock(SIZE_T bytes, bool zeroed) {
  // The limit of 2^40 bytes also keeps the header's addition from wrapping on 64-bit sizes. It
  // comes before the injection, so an oversized request uses up none of the allowed count.
  if (bytes > (SIZE_T{1} << 40)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (InjectedFailure()) {
    ++g_refused;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The header is part of the allocation, so a request for 0 bytes still gets a block of its own.
  void* p = zeroed ? calloc(1, sizeof(BlockHeader) + bytes) : malloc(sizeof(BlockHeader) + bytes);
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  ++g_live_blocks;
  static_cast<BlockHeader*>(p)->size = bytes;
  // The caller gets the address just past the header. Such a block must go back through GlobalFree
  // or LocalFree, which step back to the real start; a plain free would get the wrong address.
  return reinterpret_cast<HGLOBAL>(static_cast<BlockHeader*>(p) + 1);
}
}  // namespace

// The flags are ignored: every block is cleared and fixed in place, which is why GlobalLock can
// return the handle itself as the address.
WINBASEAPI HGLOBAL GlobalAlloc(UINT, SIZE_T bytes) { return AllocBlock(bytes, true); }

WINBASEAPI HGLOBAL PlatGlobalAllocUncleared(SIZE_T bytes) { return AllocBlock(bytes, false); }

WINBASEAPI HGLOBAL GlobalFree(HGLOBAL mem) {
  if (mem) {
    free(reinterpret_cast<BlockHeader*>(mem) - 1);
    --g_live_blocks;
  }
  return nullptr;
}

// 0 makes the very next allocation fail; any negative value turns the injection off.
WINBASEAPI void PlatFailGlobalAllocAfter(LONG allowed) { g_fail_after.store(allowed < 0 ? -1 : allowed); }
WINBASEAPI LONG PlatGlobalAllocRefused() { return g_refused.load(); }
WINBASEAPI LONG PlatGlobalBlocks() { return g_live_blocks.load(); }

WINBASEAPI SIZE_T GlobalSize(HGLOBAL mem) {
  return mem ? (reinterpret_cast<BlockHeader*>(mem) - 1)->size : 0;
}

WINBASEAPI LPVOID GlobalLock(HGLOBAL mem) { return mem; }
WINBASEAPI BOOL GlobalUnlock(HGLOBAL mem) { return mem != nullptr; }
WINBASEAPI HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
  return reinterpret_cast<HLOCAL>(GlobalAlloc(flags, bytes));
}
WINBASEAPI HLOCAL LocalFree(HLOCAL mem) {
  GlobalFree(reinterpret_cast<HGLOBAL>(mem));
  return nullptr;
}

WINBASEAPI DWORD GetTickCount() {
  if (g_tick_fixed.load()) return g_tick_value.load();
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The cast keeps the low 32 bits, so the count wraps after about 49.7 days: 4294967301 ms reads
  // as 5. Intervals should be taken by unsigned subtraction, which stays right across one wrap.
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<DWORD>(ms);
}

WINBASEAPI void PlatSetTickCount(DWORD ticks) {
  // The value is stored before the flag, so a thread that sees the clock as fixed also sees this
  // value or a later one.
  g_tick_value.store(ticks);
  g_tick_fixed.store(true);
}
WINBASEAPI void PlatClearTickCount() { g_tick_fixed.store(false); }

WINBASEAPI void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  InitializeCriticalSectionAndSpinCount(cs, 0);
}

WINBASEAPI BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spin) {
  if (!cs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* impl = new (std::nothrow) CsImpl;
  if (!impl) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // The owning thread may enter again without blocking itself, and must leave as often as it
  // entered.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&impl->mu, &attr);
  pthread_mutexattr_destroy(&attr);
  cs->impl = impl;
  // The spin count is only recorded; entering goes straight to the mutex.
  cs->spin = static_cast<LONG>(spin);
  return TRUE;
}

WINBASEAPI void EnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs && cs->impl) pthread_mutex_lock(&static_cast<CsImpl*>(cs->impl)->mu);
}
WINBASEAPI BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  return cs && cs->impl && pthread_mutex_trylock(&static_cast<CsImpl*>(cs->impl)->mu) == 0;
}
WINBASEAPI void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs && cs->impl) pthread_mutex_unlock(&static_cast<CsImpl*>(cs->impl)->mu);
}
WINBASEAPI void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs || !cs->impl) return;
  auto* impl = static_cast<CsImpl*>(cs->impl);
  pthread_mutex_destroy(&impl->mu);
  delete impl;
  // Clearing the pointer turns a repeated delete, or a later enter or leave, into a no-op. No
  // thread may still hold or wait for the section at this point.
  cs->impl = nullptr;
}

WINBASEAPI DWORD GetCurrentThreadId() { return static_cast<DWORD>(plat::CurrentThreadId()); }
WINBASEAPI DWORD GetCurrentProcessId() { return static_cast<DWORD>(plat::ProcessId()); }

namespace {
void FillTime(LPSYSTEMTIME st, bool local) {
  {
    std::lock_guard<std::mutex> lock(g_time_mu);
    // A fixed time is returned as it was set for local and system time alike, with no zone
    // conversion.
    if (g_time_fixed) {
      *st = g_fixed_time;
      return;
    }
  }
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  time_t t = ts.tv_sec;
  tm parts;
  if (local)
    localtime_r(&t, &parts);
  else
    gmtime_r(&t, &parts);
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  st->wYear = static_cast<WORD>(parts.tm_year + 1900);
  st->wMonth = static_cast<WORD>(parts.tm_mon + 1);
  st->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
  st->wDay = static_cast<WORD>(parts.tm_mday);
  st->wHour = static_cast<WORD>(parts.tm_hour);
  st->wMinute = static_cast<WORD>(parts.tm_min);
  st->wSecond = static_cast<WORD>(parts.tm_sec);
  st->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}
}  // namespace

WINBASEAPI void GetLocalTime(LPSYSTEMTIME st) {
  if (st) FillTime(st, true);
}
WINBASEAPI void GetSystemTime(LPSYSTEMTIME st) {
  if (st) FillTime(st, false);
}
WINBASEAPI void PlatSetLocalTime(const SYSTEMTIME* st) {
  std::lock_guard<std::mutex> lock(g_time_mu);
  g_time_fixed = st != nullptr;
  if (st) g_fixed_time = *st;
  // Runs with g_time_mu held, and that mutex is not recursive, so nothing called from here may ask
  // for the time.
  plat::ProcessStateChanged();
}

WINBASEAPI void Sleep(DWORD ms) { usleep(static_cast<useconds_t>(ms) * 1000u); }

WINBASEAPI int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  // The product needs 64 bits: 100000 * 100000 already exceeds an int, while the largest possible
  // product is 2^62.
  int64_t v = static_cast<int64_t>(number) * numerator;
  // Rounds half away from zero, as Windows does.
  int64_t half = (denominator > 0 ? denominator : -static_cast<int64_t>(denominator)) / 2;
  // Half the divisor's size is added away from zero before the truncating division: 7 * 1 / 2
  // gives (7 + 1) / 2 = 4, and -7 * 1 / 2 gives (-7 - 1) / 2 = -4.
  int64_t r = ((v >= 0) == (denominator > 0)) ? (v + (v >= 0 ? half : -half)) / denominator
                                               : (v + (v >= 0 ? half : -half)) / denominator;
  // Overflow answers -1, as a zero denominator does, so a caller cannot tell either from a true
  // result of -1.
  if (r > INT32_MAX || r < INT32_MIN) return -1;
  return static_cast<int>(r);
}
