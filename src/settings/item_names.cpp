// Lookups over the static item catalogue and the name tables of the data-file
// vocabulary. The tables are generated (item_catalogue.cpp,
// vocabulary_tables.cpp); the searches here keep the first match, first table
// first, which is what the data-file compiler relies on when a name repeats.
#include "settings/item_names.h"

#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "settings/item_table.h"

namespace {

// The data-file compiler looks up every name it reads, so the linear scans
// of the tables are replaced by indexes built once per process. emplace keeps
// the first entry of a name, which is the entry a scan would have found.
struct NameIndex {
  std::vector<const FeatureNameEntry*> featureByKey;  // index = key
  std::unordered_map<std::string_view, const FeatureNameEntry*> featureByName;
  std::unordered_map<std::string_view, const ValueNameEntry*> valueByName;
  std::unordered_map<uint64_t, const ValueNameEntry*> valueByItemShown;
};

uint64_t ItemShownKey(uint16_t itemId, int32_t shownId) {
  return (static_cast<uint64_t>(itemId) << 32) | static_cast<uint32_t>(shownId);
}

NameIndex BuildIndex() {
  NameIndex idx;
  for (const FeatureNameEntry& e : ItemFeatureNames()) {
    if (e.key >= idx.featureByKey.size()) idx.featureByKey.resize(e.key + 1u, nullptr);
    if (idx.featureByKey[e.key] == nullptr) idx.featureByKey[e.key] = &e;
    idx.featureByName.emplace(FeatureEntryName(e), &e);
  }
  for (auto table : {ItemValueNamesFirst(), ItemValueNamesSecond()}) {
    for (const ValueNameEntry& e : table) {
      idx.valueByName.emplace(ValueEntryName(e), &e);
      idx.valueByItemShown.emplace(ItemShownKey(e.itemId, e.shownId), &e);
    }
  }
  return idx;
}

const NameIndex& Index() {
  static const NameIndex index = BuildIndex();  // thread-safe one-time build
  return index;
}

template <typename Map, typename Key>
auto Lookup(const Map& map, const Key& key) -> typename Map::mapped_type {
  auto it = map.find(key);
  return it == map.end() ? nullptr : it->second;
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
  const auto& byKey = Index().featureByKey;
  return key < byKey.size() ? byKey[key] : nullptr;
}

const FeatureNameEntry* ItemFindFeatureName(const char* name) {
  if (name == nullptr) return nullptr;
  return Lookup(Index().featureByName, std::string_view(name));
}

const ValueNameEntry* ItemFindValueName(uint16_t itemId, int32_t shownId) {
  return Lookup(Index().valueByItemShown, ItemShownKey(itemId, shownId));
}

const ValueNameEntry* ItemFindValueByName(const char* name) {
  if (name == nullptr) return nullptr;
  return Lookup(Index().valueByName, std::string_view(name));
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
