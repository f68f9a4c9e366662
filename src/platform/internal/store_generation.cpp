// The machine's store generation (plat/load.h, PlatStoreGeneration): one
// counter that every change of stored state moves, shared by all processes
// of a root through a small page mapped from "locks/store.generation". A
// reader that notes the number before it reads knows, from the same number
// later, that nothing was changed since: one load from memory instead of a
// stat of every file the answer depends on.
//
// Each FileChangeNote moves the counter when its change is done (after the
// rename, the write, the delete), so a reader that took the number before
// its reads never keeps an old answer under a number the change had not
// yet moved. The page is mapped once per root; SetRoot drops it, and the
// epoch of the root in the high bits keeps numbers of two roots apart.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "internal/plat_internal.h"
#include "plat/load.h"

namespace plat {
namespace {

// The page file: the counter at offset 0, the rest left for later fields.
constexpr char kGenerationFile[] = "/locks/store.generation";
constexpr off_t kGenerationBytes = 64;
// The root's epoch in the top 16 bits, the shared counter below it.
constexpr int kEpochShift = 48;
constexpr uint64_t kCounterMask = (uint64_t{1} << kEpochShift) - 1;

static_assert(std::atomic_ref<uint64_t>::is_always_lock_free, "the shared counter needs lock-free 8-byte atomics");

std::mutex g_page_mu;
// The mapped counter of the current root; null until mapped or when the
// root has none (no root, a root that may not be written).
std::atomic<uint64_t*> g_counter{nullptr};
// Set once mapping was tried for the current root, whether it worked.
std::atomic<bool> g_tried{false};
// Moves with every SetRoot; numbers of the old root never equal the new's.
std::atomic<uint64_t> g_epoch{1};

// Above 0 while the thread sets a root up (see StoreSetUp): its folders'
// change notes must not come back here for the page of a root not yet set.
thread_local int t_set_up = 0;

// Maps the current root's page (a missing file is made and sized; two
// processes doing so at once agree, as both only grow it to the same size).
uint64_t* MapCounter() {
  std::lock_guard<std::mutex> lock(g_page_mu);
  if (g_tried.load(std::memory_order_acquire)) return g_counter.load(std::memory_order_acquire);
  uint64_t* counter = nullptr;
  const StoreSetUp setUp;  // finding the root may make its folders
  const std::string& root = Root();
  if (!root.empty() && (mkdir((root + "/locks").c_str(), 0777) == 0 || errno == EEXIST)) {
    const std::string path = root + kGenerationFile;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && (st.st_size >= kGenerationBytes || ftruncate(fd, kGenerationBytes) == 0)) {
      void* p = mmap(nullptr, kGenerationBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (p != MAP_FAILED) counter = static_cast<uint64_t*>(p);
    }
    if (fd >= 0) close(fd);  // the mapping keeps the page
  }
  g_counter.store(counter, std::memory_order_release);
  g_tried.store(true, std::memory_order_release);
  return counter;
}

// The mapped counter, mapped on first use. errno is kept: a change note
// runs after its call failed, and the caller turns errno into the error
// it reports (a full disk, a folder that may not be written).
uint64_t* Counter() {
  if (g_tried.load(std::memory_order_acquire)) return g_counter.load(std::memory_order_acquire);
  if (t_set_up > 0) return nullptr;
  const int saved = errno;
  uint64_t* counter = MapCounter();
  errno = saved;
  return counter;
}

// What this process can tell of changes made by other processes. The
// counter as this process's own changes left it: a change of its own that
// finds the counter there moves it one on, and a counter found anywhere
// else was moved by another process, which moves the foreign count. Two
// threads of the process changing at once may count each other as
// foreign: that only costs a look too many.
std::atomic<uint64_t> g_own_counter{0};
std::atomic<uint64_t> g_foreign{1};

void NoteCounter(uint64_t expected, uint64_t now) {
  if (!g_own_counter.compare_exchange_strong(expected, now, std::memory_order_acq_rel)) {
    g_own_counter.store(now, std::memory_order_release);
    g_foreign.fetch_add(1, std::memory_order_acq_rel);
  }
}

}  // namespace

StoreSetUp::StoreSetUp() { ++t_set_up; }
StoreSetUp::~StoreSetUp() { --t_set_up; }

void StoreChanged() {
  if (uint64_t* counter = Counter()) {
    const uint64_t before = std::atomic_ref<uint64_t>(*counter).fetch_add(1, std::memory_order_acq_rel);
    NoteCounter(before, before + 1);
  }
}

uint64_t StoreForeignMark() {
  uint64_t* counter = Counter();
  if (!counter) return 0;
  const uint64_t now = std::atomic_ref<uint64_t>(*counter).load(std::memory_order_acquire);
  // A counter other than this process left it was moved by another one.
  if (now != g_own_counter.load(std::memory_order_acquire)) {
    g_own_counter.store(now, std::memory_order_release);
    g_foreign.fetch_add(1, std::memory_order_acq_rel);
  }
  return g_foreign.load(std::memory_order_acquire);
}

// The process's state stamp (PlatStateStamp); starts at 1, as 0 says
// "cannot tell".
std::atomic<uint64_t> g_state_stamp{1};

void ProcessStateChanged() { g_state_stamp.fetch_add(1, std::memory_order_acq_rel); }

// The registry's number (PlatRegistryGeneration): one count, moved by the
// registry changes of this process and whenever the foreign mark is found
// moved since the count was last read (another process changed stored
// state, or the root changed).
std::mutex g_registry_mu;
uint64_t g_registry_mark = 0;
uint64_t g_registry_count = 1;

void RegistryChanged() {
  std::lock_guard<std::mutex> lock(g_registry_mu);
  ++g_registry_count;
}

void StoreRootChanged() {
  ProcessStateChanged();
  std::lock_guard<std::mutex> lock(g_page_mu);
  // The old page stays mapped: a thread may be reading it this moment, and
  // a page per root a process ever used is little.
  g_counter.store(nullptr, std::memory_order_release);
  g_tried.store(false, std::memory_order_release);
  g_epoch.fetch_add(1, std::memory_order_acq_rel);
  g_foreign.fetch_add(1, std::memory_order_acq_rel);  // what was learnt of the old root is not the new one's
}

}  // namespace plat

WINBASEAPI ULONGLONG PlatStoreGeneration() {
  for (;;) {
    const uint64_t epoch = plat::g_epoch.load(std::memory_order_acquire);
    uint64_t* counter = plat::Counter();
    if (!counter) return 0;
    const uint64_t n = std::atomic_ref<uint64_t>(*counter).load(std::memory_order_acquire);
    // A root changed meanwhile: the counter may be the new root's.
    if (plat::g_epoch.load(std::memory_order_acquire) == epoch)
      return (epoch << plat::kEpochShift) | (n & plat::kCounterMask);
  }
}

WINBASEAPI ULONGLONG PlatStateStamp() {
  if (plat::ThreadImpersonating()) return 0;
  return plat::g_state_stamp.load(std::memory_order_acquire);
}

WINBASEAPI ULONGLONG PlatRegistryGeneration() {
  const uint64_t mark = plat::StoreForeignMark();
  if (mark == 0) return 0;
  std::lock_guard<std::mutex> lock(plat::g_registry_mu);
  if (mark != plat::g_registry_mark) {
    plat::g_registry_mark = mark;
    ++plat::g_registry_count;
  }
  return plat::g_registry_count;
}
