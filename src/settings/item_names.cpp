// Lookups over the static item catalogue and the name tables of the data-file
// vocabulary. The tables are generated (item_catalogue.cpp,
// vocabulary_tables.cpp); the searches here keep the first match, first table
// first, which is what the data-file compiler relies on when a name repeats.
#include <cstring>

#include "settings/item_table.h"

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
  for (const FeatureNameEntry& e : ItemFeatureNames()) {
    if (e.key == key) return &e;
  }
  return nullptr;
}

const FeatureNameEntry* ItemFindFeatureName(const char* name) {
  if (name == nullptr) return nullptr;
  for (const FeatureNameEntry& e : ItemFeatureNames()) {
    if (std::strcmp(e.name, name) == 0) return &e;
  }
  return nullptr;
}

const ValueNameEntry* ItemFindValueName(uint16_t itemId, int32_t shownId) {
  for (auto table : {ItemValueNamesFirst(), ItemValueNamesSecond()}) {
    for (const ValueNameEntry& e : table) {
      if (e.itemId == itemId && e.shownId == shownId) return &e;
    }
  }
  return nullptr;
}

const ValueNameEntry* ItemFindValueByName(const char* name) {
  if (name == nullptr) return nullptr;
  for (auto table : {ItemValueNamesFirst(), ItemValueNamesSecond()}) {
    for (const ValueNameEntry& e : table) {
      if (std::strcmp(e.name, name) == 0) return &e;
    }
  }
  return nullptr;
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
    if (std::strcmp(e.name, name) == 0) return &e;
  }
  return nullptr;
}
