// Open-addressing string hash map behind the compiler's name tables (see
// name_map.h). Linear probing over a power-of-two table kept at most three
// quarters full; names are copied so that callers may pass text that they
// reuse.
#include "datafile/name_map.h"

#include <cstdint>
#include <cstring>

#include "datafile/df_alloc.h"
#include "settings/name_hash.h"

namespace {

using name_hash::HashName;
using name_hash::SameName;

// Inline in each caller: the lookup of every name the parse meets runs here,
// and a call cost about as much as the probe.
[[gnu::always_inline]] inline DfNameSlot* Probe(DfNameSlot* slots, uint32_t capacity, const char* name, size_t length, uint32_t hash) {
  uint32_t mask = capacity - 1;
  for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
    DfNameSlot* s = &slots[i];
    if (!s->name || (s->hash == hash && s->length == length && SameName(s->name, name, length))) return s;
  }
}

// Moves the names into a table of `capacity` slots (a power of two, room
// for every name). 0 when memory runs out (the map is unchanged then).
int Resize(DfNameMap* map, uint32_t capacity) {
  DfNameSlot* slots = static_cast<DfNameSlot*>(DfAllocOwn(sizeof(DfNameSlot) * capacity));
  if (!slots) return 0;
  for (uint32_t i = 0; i < map->capacity; ++i) {
    DfNameSlot* old = &map->slots[i];
    if (old->name) *Probe(slots, capacity, old->name, old->length, old->hash) = *old;
  }
  DfFree(map->slots);
  map->slots = slots;
  map->capacity = capacity;
  return 1;
}

// Whether `names` names fit `capacity` slots at most three quarters full.
bool Fits(uint64_t names, uint64_t capacity) { return names * 4 <= capacity * 3; }

}  // namespace

// A block of names: its bytes follow the record.
struct DfNamePool {
  DfNamePool* previous;
  uint32_t size;  // bytes after the record
  uint32_t used;
};

namespace {

// The first block holds a few hundred short names; each next one twice the
// last, up to a bound, so that a map of some thousands of names takes a
// handful of blocks.
constexpr uint32_t kFirstPool = 4096;
constexpr uint32_t kLargestPool = 64 * 1024;

// A zero-terminated copy of the name in the map's blocks, or null when
// memory runs out.
char* CopyName(DfNameMap* map, const char* name, size_t length) {
  DfNamePool* pool = map->names;
  if (!pool || pool->size - pool->used < length + 1) {
    uint32_t size = pool ? (pool->size < kLargestPool ? pool->size * 2 : pool->size) : kFirstPool;
    if (size < length + 1) size = static_cast<uint32_t>(length + 1);
    // Names are read only where they were written: the block is not cleared.
    auto* block = static_cast<DfNamePool*>(DfAllocOwnUncleared(sizeof(DfNamePool) + size));
    if (!block) return nullptr;
    *block = DfNamePool{pool, size, 0};
    map->names = pool = block;
  }
  char* copy = reinterpret_cast<char*>(pool + 1) + pool->used;
  std::memcpy(copy, name, length);
  copy[length] = 0;
  pool->used += static_cast<uint32_t>(length + 1);
  return copy;
}

}  // namespace

int DfNameMapFind(const DfNameMap* map, const char* name, size_t length, int32_t* value, int32_t* extra) {
  if (!map->slots) return 0;
  const DfNameSlot* s = Probe(map->slots, map->capacity, name, length, HashName(name, length));
  if (!s->name) return 0;
  if (value) *value = s->value;
  if (extra) *extra = s->extra;
  return 1;
}

DfNameSlot* DfNameMapFindOrAdd(DfNameMap* map, const char* name, size_t length, bool* added) {
  *added = false;
  if (length > UINT32_MAX / 2) return nullptr;
  const uint32_t hash = HashName(name, length);
  // The empty slot the probe ends on is where the name goes, unless the
  // table grows first.
  DfNameSlot* s = nullptr;
  if (map->slots) {
    s = Probe(map->slots, map->capacity, name, length, hash);
    if (s->name) return s;  // first entry wins
  }
  // Keep the table at most three quarters full: probes stay short (a name
  // is found within two or three slots of its start on average, the slots
  // side by side in memory), and a parse's tables, some thousands of names
  // each, take half the memory that a table kept half empty takes.
  if (!Fits(uint64_t{map->count} + 1, map->capacity)) {
    const uint32_t capacity = map->capacity ? map->capacity * 2 : 64;
    if (capacity < map->capacity || !Resize(map, capacity)) return nullptr;
    s = Probe(map->slots, map->capacity, name, length, hash);
  }
  char* copy = CopyName(map, name, length);
  if (!copy) return nullptr;
  *s = DfNameSlot{copy, hash, static_cast<uint32_t>(length), 0, 0};
  ++map->count;
  *added = true;
  return s;
}

int DfNameMapAdd(DfNameMap* map, const char* name, size_t length, int32_t value, int32_t extra) {
  bool added = false;
  DfNameSlot* s = DfNameMapFindOrAdd(map, name, length, &added);
  if (!s) return 0;
  if (added) {
    s->value = value;
    s->extra = extra;
  }
  return 1;
}

int DfNameMapReserve(DfNameMap* map, uint32_t names) {
  uint32_t capacity = map->capacity ? map->capacity : 64;
  while (!Fits(names, capacity)) {
    if (capacity > UINT32_MAX / 2) return 0;
    capacity *= 2;
  }
  return capacity == map->capacity || Resize(map, capacity);
}

void DfNameMapFree(DfNameMap* map) {
  DfFree(map->slots);
  map->slots = nullptr;
  map->capacity = 0;
  map->count = 0;
  for (DfNamePool* pool = map->names; pool;) {
    DfNamePool* previous = pool->previous;
    DfFree(pool);
    pool = previous;
  }
  map->names = nullptr;
}
