// Lookups over the static item catalogue and the name tables of the data-file
// vocabulary. The tables are generated (item_catalogue.cpp,
// vocabulary_tables.cpp); the searches here keep the first match, first table
// first, which is what the data-file compiler relies on when a name repeats.
#include "settings/item_names.h"

#include <cstring>
#include <span>
#include <string_view>

#include "settings/item_table.h"
#include "settings/vocabulary_index.h"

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
  // The index is generated with the tables (vocabulary_index.h).
  const std::span<const uint16_t> byKey = ItemFeatureKeyIndex();
  return key < byKey.size() && byKey[key] != 0 ? &ItemFeatureNames()[byKey[key] - 1u] : nullptr;
}

const FeatureNameEntry* ItemFindFeatureName(const char* name) {
  if (name == nullptr) return nullptr;
  const std::string_view key(name);
  const std::span<const FeatureNameEntry> features = ItemFeatureNames();
  const long n = FindInIndex(ItemFeatureNameIndex(), key, vocabulary_index::HashOfName(key),
                             [features](size_t i) { return std::string_view(FeatureEntryName(features[i])); });
  return n < 0 ? nullptr : &features[static_cast<size_t>(n)];
}

namespace {

// The entry of the value names that a look-up in a value index finds:
// keyOf(entry) gives an entry's key, compared with == to `key`.
template <class Key, class KeyOf>
const ValueNameEntry* FindValue(std::span<const uint16_t> index, const Key& key, uint32_t hash, KeyOf keyOf) {
  const std::span<const ValueNameEntry> first = ItemValueNamesFirst(), second = ItemValueNamesSecond();
  const auto entry = [first, second](size_t n) -> const ValueNameEntry& {
    return vocabulary_index::ValueAt(first, second, n);
  };
  const long n = FindInIndex(index, key, hash, [&](size_t i) { return keyOf(entry(i)); });
  return n < 0 ? nullptr : &entry(static_cast<size_t>(n));
}

}  // namespace

const ValueNameEntry* ItemFindValueName(uint16_t itemId, int32_t shownId) {
  const uint64_t key = vocabulary_index::ShownKey(itemId, shownId);
  return FindValue(ItemValueShownIndex(), key, name_hash::HashNumber(key), vocabulary_index::ShownKeyOf);
}

const ValueNameEntry* ItemFindValueByName(const char* name) {
  if (name == nullptr) return nullptr;
  const std::string_view key(name);
  return FindValue(ItemValueNameIndex(), key, vocabulary_index::HashOfName(key),
                   [](const ValueNameEntry& e) { return std::string_view(ValueEntryName(e)); });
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
