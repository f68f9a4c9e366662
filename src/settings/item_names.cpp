// Lookups over the static item catalogue and the name tables of the data-file
// vocabulary. The tables are generated (item_catalogue.cpp,
// vocabulary_tables.cpp); the searches here keep the first match, first table
// first, which is what the data-file compiler relies on when a name repeats.
#include "settings/item_names.h"

#include <cstring>
#include <string_view>
#include <functional>
#include <vector>

#include "settings/item_table.h"

namespace {

// The data-file compiler looks up every name it reads, so the linear scans
// of the tables are replaced by indexes built once per process: open
// addressing over a power-of-two array of entry pointers, at most half
// full, one block each, the names read where they lie in the generated
// pool. An entry whose key is already there is not added, so a lookup finds
// the first entry of a key, which is the entry a scan would have found.
template <class Entry>
class FlatIndex {
 public:
  explicit FlatIndex(size_t entries) {
    size_t capacity = 16;
    while (capacity < entries * 2) capacity <<= 1;
    slots_.assign(capacity, nullptr);
  }
  // keyOf(entry) gives an entry's key, compared with == to the key given.
  template <class Key, class KeyOf>
  void Add(const Entry* e, const Key& key, size_t hash, KeyOf keyOf) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      if (slots_[i] == nullptr) {
        slots_[i] = e;
        return;
      }
      if (keyOf(*slots_[i]) == key) return;
    }
  }
  template <class Key, class KeyOf>
  const Entry* Find(const Key& key, size_t hash, KeyOf keyOf) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask; slots_[i] != nullptr; i = (i + 1) & mask)
      if (keyOf(*slots_[i]) == key) return slots_[i];
    return nullptr;
  }

 private:
  std::vector<const Entry*> slots_;
};

uint64_t ItemShownKey(uint16_t itemId, int32_t shownId) {
  return (static_cast<uint64_t>(itemId) << 32) | static_cast<uint32_t>(shownId);
}

size_t HashName(std::string_view name) { return std::hash<std::string_view>{}(name); }
size_t HashShown(uint64_t key) {
  key ^= key >> 29;
  key *= 0xBF58476D1CE4E5B9ull;
  return static_cast<size_t>(key ^ (key >> 32));
}
std::string_view FeatureNameOf(const FeatureNameEntry& e) { return FeatureEntryName(e); }
std::string_view ValueNameOf(const ValueNameEntry& e) { return ValueEntryName(e); }
uint64_t ShownKeyOf(const ValueNameEntry& e) { return ItemShownKey(e.itemId, e.shownId); }

// Each index is built at its first lookup, apart from the others: a
// program that only turns value ids into names (the capability answers)
// hashes no name of the vocabulary, and one that only looks names up
// builds no id index.
std::vector<const FeatureNameEntry*> BuildFeatureByKey() {
  std::vector<const FeatureNameEntry*> byKey;
  for (const FeatureNameEntry& e : ItemFeatureNames()) {
    if (e.key >= byKey.size()) byKey.resize(e.key + 1u, nullptr);
    if (byKey[e.key] == nullptr) byKey[e.key] = &e;
  }
  return byKey;
}

FlatIndex<FeatureNameEntry> BuildFeatureByName() {
  FlatIndex<FeatureNameEntry> index(ItemFeatureNames().size());
  for (const FeatureNameEntry& e : ItemFeatureNames()) {
    const std::string_view name = FeatureNameOf(e);
    index.Add(&e, name, HashName(name), FeatureNameOf);
  }
  return index;
}

// The value names of both tables, first to second, under the key keyOf
// gives with its hash.
template <class Key, class KeyOf, class Hash>
FlatIndex<ValueNameEntry> BuildValueIndex(KeyOf keyOf, Hash hash) {
  FlatIndex<ValueNameEntry> index(ItemValueNamesFirst().size() + ItemValueNamesSecond().size());
  for (auto table : {ItemValueNamesFirst(), ItemValueNamesSecond()}) {
    for (const ValueNameEntry& e : table) {
      const Key key = keyOf(e);
      index.Add(&e, key, hash(key), keyOf);
    }
  }
  return index;
}

// Thread-safe one-time builds.
const std::vector<const FeatureNameEntry*>& FeatureByKey() {
  static const std::vector<const FeatureNameEntry*> index = BuildFeatureByKey();
  return index;
}

const FlatIndex<FeatureNameEntry>& FeatureByName() {
  static const FlatIndex<FeatureNameEntry> index = BuildFeatureByName();
  return index;
}

const FlatIndex<ValueNameEntry>& ValueByName() {
  static const FlatIndex<ValueNameEntry> index = BuildValueIndex<std::string_view>(ValueNameOf, HashName);
  return index;
}

const FlatIndex<ValueNameEntry>& ValueByItemShown() {
  static const FlatIndex<ValueNameEntry> index = BuildValueIndex<uint64_t>(ShownKeyOf, HashShown);
  return index;
}

}  // namespace

const ItemStaticRecord* ItemFindStaticById(uint16_t id) {
  // Ids are dense in two runs, so the record index is computed, not searched.
  const std::span<const ItemStaticRecord> records = ItemStaticRecords();
  size_t index;
  if (id >= 1 && id <= kItemFirstRunLast) {
    index = id - 1u;
  } else if (id >= kItemSecondRunFirst && id <= kItemSecondRunLast) {
    index = kItemFirstRunLast + (id - kItemSecondRunFirst);
  } else {
    return nullptr;
  }
  if (index >= records.size() || records[index].id != id) return nullptr;
  return &records[index];
}

const FeatureNameEntry* ItemFindFeatureNameByKey(uint16_t key) {
  const auto& byKey = FeatureByKey();
  return key < byKey.size() ? byKey[key] : nullptr;
}

const FeatureNameEntry* ItemFindFeatureName(const char* name) {
  if (name == nullptr) return nullptr;
  const std::string_view key(name);
  return FeatureByName().Find(key, HashName(key), FeatureNameOf);
}

const ValueNameEntry* ItemFindValueName(uint16_t itemId, int32_t shownId) {
  const uint64_t key = ItemShownKey(itemId, shownId);
  return ValueByItemShown().Find(key, HashShown(key), ShownKeyOf);
}

const ValueNameEntry* ItemFindValueByName(const char* name) {
  if (name == nullptr) return nullptr;
  const std::string_view key(name);
  return ValueByName().Find(key, HashName(key), ValueNameOf);
}

const MessageNameEntry* ItemFindMessageByKey(uint16_t key) {
  for (const MessageNameEntry& e : ItemMessageNames()) {
    if (e.key == key) return &e;
  }
  return nullptr;
}

const MessageNameEntry* ItemFindMessageByName(const char* name) {
  if (name == nullptr) return nullptr;
  for (const MessageNameEntry& e : ItemMessageNames()) {
    if (std::strcmp(MessageEntryName(e), name) == 0) return &e;
  }
  return nullptr;
}
