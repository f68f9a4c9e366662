// The process's handle table: every kernel object of the stand-in (files,
// mappings, searches, mutexes, tokens) is reached through it, so a handle
// that was closed, never opened or is of another kind is refused rather
// than dereferenced, and CloseHandle closes any kind.
#include <mutex>
#include <vector>

#include "internal/plat_internal.h"
#include "win/files.h"
#include "win/kernel.h"

namespace plat {
namespace {

// Handle value = (slot + 1) * 4 + kBase: a multiple of 4 like Windows
// handles, never null, never INVALID_HANDLE_VALUE, and well inside 32 bits
// for the slots we allow.
constexpr uintptr_t kBase = 0x1000;
constexpr size_t kMaxSlots = 1u << 20;

struct Slot {
  HandleKind kind{};
  std::shared_ptr<void> obj;
};

std::mutex g_mu;
std::vector<Slot> g_slots;
std::vector<size_t> g_free;

bool SlotOf(HANDLE h, size_t& slot) {
  auto v = reinterpret_cast<uintptr_t>(h);
  if (v <= kBase || (v & 3) || v - kBase > kMaxSlots * 4) return false;
  slot = (v - kBase) / 4 - 1;
  return slot < g_slots.size() && g_slots[slot].obj != nullptr;
}

}  // namespace

HANDLE HandleAdd(HandleKind kind, std::shared_ptr<void> obj) {
  if (!obj) return nullptr;
  std::lock_guard<std::mutex> lock(g_mu);
  size_t slot;
  if (!g_free.empty()) {
    slot = g_free.back();
    g_free.pop_back();
  } else {
    if (g_slots.size() >= kMaxSlots) return nullptr;
    slot = g_slots.size();
    g_slots.emplace_back();
  }
  g_slots[slot].kind = kind;
  g_slots[slot].obj = std::move(obj);
  return reinterpret_cast<HANDLE>(kBase + (slot + 1) * 4);
}

std::shared_ptr<void> HandleGetAny(HANDLE h, HandleKind kind) {
  std::lock_guard<std::mutex> lock(g_mu);
  size_t slot;
  if (!SlotOf(h, slot) || g_slots[slot].kind != kind) return nullptr;
  return g_slots[slot].obj;
}

int HandleKindOf(HANDLE h) {
  std::lock_guard<std::mutex> lock(g_mu);
  size_t slot;
  return SlotOf(h, slot) ? static_cast<int>(g_slots[slot].kind) : 0;
}

bool HandleRemove(HANDLE h, int kind) {
  std::shared_ptr<void> dying;  // released after the lock: a destructor may take other locks
  {
    std::lock_guard<std::mutex> lock(g_mu);
    size_t slot;
    if (!SlotOf(h, slot)) return false;
    int have = static_cast<int>(g_slots[slot].kind);
    if (kind ? have != kind : have == static_cast<int>(HandleKind::Find)) return false;
    dying = std::move(g_slots[slot].obj);
    g_slots[slot].obj = nullptr;
    g_free.push_back(slot);
  }
  return true;
}

}  // namespace plat

WINBASEAPI BOOL CloseHandle(HANDLE h) {
  // A search handle belongs to FindClose, as on Windows.
  if (!plat::HandleRemove(h, 0)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
