// The DriverMutex (sys_mutex.h): the named mutex "Global\ZemaMutexTse"
// that serialises image loads, stored-item and settings-file transfers and
// installation across all three libraries and every process. One handle per
// process, made on first use; recursive for its owning thread, an abandoned
// mutex counts as taken, and a mutex that cannot be made is skipped.
#include <atomic>
#include <mutex>

#include "settings/sys_mutex.h"
#include "win/files.h"
#include "win/security.h"
#include "win/synch.h"

namespace {

std::atomic<HANDLE> g_mutex{nullptr};
// Two threads that both find no handle must not both create one: the
// second handle would leak and the first be lost.
std::mutex g_createGuard;

HANDLE MutexHandle() {
  HANDLE h = g_mutex.load();
  if (h != nullptr) return h;
  std::lock_guard<std::mutex> guard(g_createGuard);
  h = g_mutex.load();
  if (h == nullptr) {
    h = SysCreateGlobalMutex();
    g_mutex.store(h);
  }
  return h;
}

bool UsesMutex(DriverContext* ctx) {
  return ctx == nullptr || ctx->work == nullptr || ctx->work->useMutex != 0;
}

}  // namespace

HANDLE SysCreateGlobalMutex() {
  // A present but NULL DACL: every caller of every session may use it.
  SECURITY_DESCRIPTOR sd{};
  if (!InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION)) return nullptr;
  if (!SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE)) return nullptr;
  SECURITY_ATTRIBUTES sa{sizeof sa, &sd, FALSE};
  return CreateMutexW(&sa, FALSE, ZEMA_DRIVER_MUTEX_NAME);
}

void SysWaitMutex(DriverContext* ctx) {
  if (!UsesMutex(ctx)) return;
  HANDLE h = MutexHandle();
  // The result is not examined: WAIT_ABANDONED leaves the caller owning it.
  if (h != nullptr) WaitForSingleObject(h, INFINITE);
}

void SysReleaseMutex(DriverContext* ctx) {
  if (!UsesMutex(ctx)) return;
  HANDLE h = g_mutex.load();
  if (h != nullptr) ReleaseMutex(h);
}

void SysCloseDriverMutex() {
  std::lock_guard<std::mutex> guard(g_createGuard);
  HANDLE h = g_mutex.exchange(nullptr);
  if (h != nullptr) CloseHandle(h);
}
