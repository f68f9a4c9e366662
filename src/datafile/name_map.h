// A small string-keyed hash map for the compiler's name tables: the rule
// names of one parse and the caches in front of the vocabulary. Adding a
// name that is already present keeps the first entry, which is the
// first-match rule of every name table the data file speaks to.
#pragma once

#include <cstddef>
#include <cstdint>

struct DfNameSlot {
  char* name;     // copy in the map's names, null for an empty slot
  uint32_t hash;
  uint32_t length;  // bytes of the name
  int32_t value;
  int32_t extra;
};

// The names of a map, packed one after another into blocks of their own
// that go with the map (not into the parse's arena, which lives until the
// image is written): a parse's tables are freed when its statements are
// read, and the image writer then reuses their memory.
struct DfNamePool;

struct DfNameMap {
  DfNameSlot* slots;  // owned array of `capacity` (a power of two) or null
  uint32_t capacity;
  uint32_t count;
  DfNamePool* names;  // owned chain of blocks, the newest first, or null
};

// Every name is given with its length in bytes: the callers read their
// names out of a statement and know where each ends, so that no look-up
// measures its name again.

// 1 and the stored value(s) when `name` is present, 0 otherwise.
int DfNameMapFind(const DfNameMap* map, const char* name, size_t length, int32_t* value, int32_t* extra);

// Adds `name` unless present (the first entry stays). 1 on success or when
// already present, 0 when memory runs out (the map is unchanged then).
int DfNameMapAdd(DfNameMap* map, const char* name, size_t length, int32_t value, int32_t extra);

// The slot of `name`, added with both values 0 (and *added set) when it is
// not present: one hash and one probe for a look-up that adds on a miss.
// Null when memory runs out (the map is unchanged then).
DfNameSlot* DfNameMapFindOrAdd(DfNameMap* map, const char* name, size_t length, bool* added);

// A look-up kept in `map`: the values kept for `name`, or on its first
// look-up those ask(value, extra) gives, which are kept. A map out of
// memory only costs the keeping: the answer stands. Returns the name's
// slot, whose values the caller may change while it adds no other name,
// or null when the answer could not be kept.
template <class Ask>
DfNameSlot* DfNameMapKept(DfNameMap* map, const char* name, size_t length, int32_t* value, int32_t* extra, Ask ask) {
  bool added = false;
  DfNameSlot* slot = DfNameMapFindOrAdd(map, name, length, &added);
  if (slot && !added) {
    *value = slot->value;
    *extra = slot->extra;
    return slot;
  }
  ask(value, extra);
  if (slot) {
    slot->value = *value;
    slot->extra = *extra;
  }
  return slot;
}

// Makes room for `names` names in all, so that adding them does not grow
// the table (and move every name it holds) again and again. 0 when memory
// runs out (the map is unchanged then, and grows as names come).
int DfNameMapReserve(DfNameMap* map, uint32_t names);

// Empties the map and frees its memory; the map can be used again.
void DfNameMapFree(DfNameMap* map);
