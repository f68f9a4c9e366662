// Open-addressing string hash map behind the compiler's name tables (see
// name_map.h). Linear probing over a power-of-two table kept at most half
// full; names are copied so that callers may pass text that they reuse.
#include "datafile/name_map.h"

#include <cstring>

#include "datafile/df_alloc.h"

namespace {

// FNV-1a: short names, cheap and good enough spread for a probe table.
uint32_t HashName(const char* name) {
  uint32_t h = 2166136261u;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
    h ^= *p;
    h *= 16777619u;
  }
  return h;
}

DfNameSlot* Probe(DfNameSlot* slots, uint32_t capacity, const char* name, uint32_t hash) {
  uint32_t mask = capacity - 1;
  for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
    DfNameSlot* s = &slots[i];
    if (!s->name || (s->hash == hash && strcmp(s->name, name) == 0)) return s;
  }
}

int Grow(DfNameMap* map) {
  uint32_t capacity = map->capacity ? map->capacity * 2 : 64;
  if (capacity < map->capacity) return 0;
  DfNameSlot* slots = static_cast<DfNameSlot*>(DfAlloc(sizeof(DfNameSlot) * capacity));
  if (!slots) return 0;
  for (uint32_t i = 0; i < map->capacity; ++i) {
    DfNameSlot* old = &map->slots[i];
    if (old->name) *Probe(slots, capacity, old->name, old->hash) = *old;
  }
  DfFree(map->slots);
  map->slots = slots;
  map->capacity = capacity;
  return 1;
}

}  // namespace

int DfNameMapFind(const DfNameMap* map, const char* name, int32_t* value, int32_t* extra) {
  if (!map->slots) return 0;
  const DfNameSlot* s = Probe(map->slots, map->capacity, name, HashName(name));
  if (!s->name) return 0;
  if (value) *value = s->value;
  if (extra) *extra = s->extra;
  return 1;
}

int DfNameMapAdd(DfNameMap* map, const char* name, int32_t value, int32_t extra) {
  uint32_t hash = HashName(name);
  if (map->slots) {
    DfNameSlot* s = Probe(map->slots, map->capacity, name, hash);
    if (s->name) return 1;  // first entry wins
  }
  // Keep the table at most half full so probes stay short.
  if ((map->count + 1) * 2 > map->capacity && !Grow(map)) return 0;
  char* copy = DfStrDup(name);
  if (!copy) return 0;
  DfNameSlot* s = Probe(map->slots, map->capacity, name, hash);
  s->name = copy;
  s->hash = hash;
  s->value = value;
  s->extra = extra;
  ++map->count;
  return 1;
}

void DfNameMapFree(DfNameMap* map) {
  for (uint32_t i = 0; i < map->capacity; ++i) DfFree(map->slots[i].name);
  DfFree(map->slots);
  map->slots = nullptr;
  map->capacity = 0;
  map->count = 0;
}
