// The per-process handle table behind pointer-valued setting items (see
// handle_table.h). A handle is slot index + 1 in its low 24 bits and the
// slot's generation in its high 8 bits: a released handle that is still
// stored in some old settings copy then fails to resolve instead of naming
// the slot's next owner. A slot whose generation has run through all 255
// values is retired rather than reused, so no generation ever comes round
// again and a stale handle never resolves, however often slots are reused.
#include "settings/handle_table.h"

#include <mutex>
#include <vector>

namespace {

constexpr DWORD kIndexBits = 24;
constexpr DWORD kIndexMask = (1u << kIndexBits) - 1;
constexpr DWORD kMaxSlots = kIndexMask;  // index + 1 must fit 24 bits
constexpr BYTE kLastGeneration = 255;

struct Slot {
  void* pointer = nullptr;
  BYTE generation = 1;  // never 0, so no handle is 0
  bool live = false;
};

struct Table {
  std::mutex lock;
  std::vector<Slot> slots;
  std::vector<DWORD> freeList;
  DWORD live = 0;
};

// Constant-initialised and never destroyed: contexts parked in a cache may
// release handles from a library destructor after the ordinary static
// objects of this file are gone. Its memory goes back at library detach
// (HandleTableFree).
union TableStorage {
  Table table;
  constexpr TableStorage() : table() {}
  ~TableStorage() {}
};
constinit TableStorage g_storage;

Table& TheTable() { return g_storage.table; }

DWORD MakeHandle(DWORD index, BYTE generation) {
  return (static_cast<DWORD>(generation) << kIndexBits) | (index + 1);
}

// The slot a handle names when it is live, else null. Caller holds the lock.
Slot* FindSlot(Table& t, DWORD handle) {
  DWORD low = handle & kIndexMask;
  if (low == 0 || low > t.slots.size()) return nullptr;
  Slot& s = t.slots[low - 1];
  if (!s.live || s.generation != static_cast<BYTE>(handle >> kIndexBits)) return nullptr;
  return &s;
}

}  // namespace

DWORD HandleTableAdd(void* pointer) {
  if (pointer == nullptr) return 0;
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  DWORD index;
  if (!t.freeList.empty()) {
    index = t.freeList.back();
    t.freeList.pop_back();
  } else {
    if (t.slots.size() >= kMaxSlots) return 0;
    index = static_cast<DWORD>(t.slots.size());
    t.slots.emplace_back();
  }
  Slot& s = t.slots[index];
  s.pointer = pointer;
  s.live = true;
  ++t.live;
  return MakeHandle(index, s.generation);
}

void* HandleTableGet(DWORD handle) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  Slot* s = FindSlot(t, handle);
  return s ? s->pointer : nullptr;
}

void* HandleTableRemove(DWORD handle) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  Slot* s = FindSlot(t, handle);
  if (s == nullptr) return nullptr;
  void* p = s->pointer;
  s->pointer = nullptr;
  s->live = false;
  // The last generation retires the slot: it stays in the table, dead,
  // and is never handed out again (one slot per 255 releases).
  if (s->generation < kLastGeneration) {
    ++s->generation;
    t.freeList.push_back((handle & kIndexMask) - 1);
  }
  --t.live;
  return p;
}

DWORD HandleTableCount() {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.live;
}

void HandleTableFree() {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  std::vector<Slot>().swap(t.slots);
  std::vector<DWORD>().swap(t.freeList);
  t.live = 0;
}
