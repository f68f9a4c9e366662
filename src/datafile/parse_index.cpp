// The judge id index of one parse (see parse_index.h): an open-addressing
// table from id to the first JudgeEntry registered with it.
#include "datafile/parse_index.h"

#include <cstdint>

#include "datafile/df_alloc.h"
#include "datafile/parse_model.h"

namespace {

uint32_t HashId(uint32_t id) { return id * 2654435761u; }

// Feature ids carry the key in their high half, which a plain multiply
// never brings down into the low bits the mask keeps: mix every bit in.
uint32_t HashFeatureId(uint32_t id) {
  id ^= id >> 16;
  id *= 0x85EBCA6Bu;
  id ^= id >> 13;
  id *= 0xC2B2AE35u;
  return id ^ (id >> 16);
}

DfUiRecord* FindFeatureId(const DfFeatureIndex& table, uint32_t id) {
  if (!table.slots) return nullptr;
  const uint32_t mask = table.capacity - 1;
  for (uint32_t j = HashFeatureId(id) & mask; table.slots[j].record; j = (j + 1) & mask)
    if (table.slots[j].id == id) return table.slots[j].record;
  return nullptr;
}

// Room for one more id, so that the insert after it cannot fail.
int ReserveFeatureId(DfFeatureIndex& table) {
  // At most three quarters full, as the name tables (name_map.cpp).
  if ((uint64_t{table.count} + 1) * 4 <= uint64_t{table.capacity} * 3) return 1;
  const uint32_t capacity = table.capacity ? table.capacity * 2 : 256;
  auto* slots = static_cast<DfFeatureIdSlot*>(DfAllocOwn(sizeof(DfFeatureIdSlot) * capacity));
  if (!slots) return 0;
  for (uint32_t i = 0; i < table.capacity; ++i) {
    const DfFeatureIdSlot& old = table.slots[i];
    if (!old.record) continue;
    uint32_t j = HashFeatureId(old.id) & (capacity - 1);
    while (slots[j].record) j = (j + 1) & (capacity - 1);
    slots[j] = old;
  }
  DfFree(table.slots);
  table.slots = slots;
  table.capacity = capacity;
  return 1;
}

void InsertFeatureId(DfFeatureIndex& table, uint32_t id, DfUiRecord* record) {
  if (FindFeatureId(table, id)) return;  // the first stays
  const uint32_t mask = table.capacity - 1;
  uint32_t j = HashFeatureId(id) & mask;
  while (table.slots[j].record) j = (j + 1) & mask;
  table.slots[j] = {id, record};
  ++table.count;
}

void ClearFeatureIds(DfFeatureIndex& table) {
  DfFree(table.slots);
  table = {};
}

}  // namespace

int DfIndexAddFeature(DfParseIndex* index, DfUiRecord* record) {
  // Both tables make room first: a record is registered in both or in none.
  if (!ReserveFeatureId(index->featureByKey) || !ReserveFeatureId(index->featureByVariant)) return 0;
  InsertFeatureId(index->featureByKey, record->key, record);
  InsertFeatureId(index->featureByVariant, uint32_t{record->key} << 16 | record->variant, record);
  return 1;
}

DfUiRecord* DfIndexFindFeature(const DfParseIndex* index, uint16_t key) {
  return FindFeatureId(index->featureByKey, key);
}

DfUiRecord* DfIndexFindFeatureVariant(const DfParseIndex* index, uint16_t key, uint16_t variant) {
  return FindFeatureId(index->featureByVariant, uint32_t{key} << 16 | variant);
}

int DfIndexAddJudge(DfParseIndex* index, JudgeEntry* judge) {
  if (DfIndexFindJudge(index, judge->id)) return 1;  // the first stays
  if ((uint64_t{index->judgeIdCount} + 1) * 4 > uint64_t{index->judgeIdCapacity} * 3) {
    uint32_t capacity = index->judgeIdCapacity ? index->judgeIdCapacity * 2 : 256;
    DfJudgeIdSlot* slots = static_cast<DfJudgeIdSlot*>(DfAllocOwn(sizeof(DfJudgeIdSlot) * capacity));
    if (!slots) return 0;
    for (uint32_t i = 0; i < index->judgeIdCapacity; ++i) {
      const DfJudgeIdSlot& old = index->judgeIds[i];
      if (!old.judge) continue;
      uint32_t j = HashId(old.id) & (capacity - 1);
      while (slots[j].judge) j = (j + 1) & (capacity - 1);
      slots[j] = old;
    }
    DfFree(index->judgeIds);
    index->judgeIds = slots;
    index->judgeIdCapacity = capacity;
  }
  uint32_t mask = index->judgeIdCapacity - 1;
  uint32_t j = HashId(judge->id) & mask;
  while (index->judgeIds[j].judge) j = (j + 1) & mask;
  index->judgeIds[j] = {judge->id, judge};
  ++index->judgeIdCount;
  return 1;
}

JudgeEntry* DfIndexFindJudge(const DfParseIndex* index, uint32_t id) {
  if (!index->judgeIds) return nullptr;
  uint32_t mask = index->judgeIdCapacity - 1;
  for (uint32_t j = HashId(id) & mask; index->judgeIds[j].judge; j = (j + 1) & mask)
    if (index->judgeIds[j].id == id) return index->judgeIds[j].judge;
  return nullptr;
}

namespace {

// How many names a table is given room for before a parse: one per so
// many bytes of the data file, up to a bound. Taken from the shipped model
// and its scaled copy: the rule names grow with the file (1449 judge names
// in 362 KB, 1749 in 629 KB), the caches are bounded by the vocabulary
// (1319 feature-or-value words, some 710 values, 98 pages in both). A
// parse then adds its names without its tables growing step by step from
// 64 slots, each step moving every name again; a table that is outgrown
// grows as before. The rule names' room is bounded too: the file is
// outside input, and a huge one (of comments, say) must not have its
// tables take memory up front for names it may not hold; ten times the
// shipped model's names still come without a step of growth.
struct TableRoom {
  uint32_t bytesPerName;
  uint32_t most;
};
constexpr uint32_t kRuleNamesMost = 16384;
constexpr TableRoom kRuleNameRoom[RULE_KIND_COUNT] = {
    {256, kRuleNamesMost},  {2048, kRuleNamesMost}, {2048, kRuleNamesMost},
    {2048, kRuleNamesMost}, {8192, kRuleNamesMost}, {4096, kRuleNamesMost},
};
constexpr TableRoom kFeatureCacheRoom = {256, 1536};
constexpr TableRoom kValueCacheRoom = {512, 768};
constexpr TableRoom kPageCacheRoom = {2048, 192};

void ReserveFor(DfNameMap* map, size_t sourceBytes, TableRoom room) {
  const size_t names = sourceBytes / room.bytesPerName;
  // Out of memory only costs the room: the table grows as names come.
  if (names) DfNameMapReserve(map, names < room.most ? static_cast<uint32_t>(names) : room.most);
}

}  // namespace

void DfIndexReserve(DfParseIndex* index, size_t sourceBytes) {
  for (int kind = 0; kind < RULE_KIND_COUNT; ++kind) ReserveFor(&index->ruleNames[kind], sourceBytes, kRuleNameRoom[kind]);
  ReserveFor(&index->featureCache, sourceBytes, kFeatureCacheRoom);
  ReserveFor(&index->valueCache, sourceBytes, kValueCacheRoom);
  ReserveFor(&index->pageCache, sourceBytes, kPageCacheRoom);
}

void DfIndexClear(DfParseIndex* index) {
  for (DfNameMap& map : index->ruleNames) DfNameMapFree(&map);
  DfNameMapFree(&index->featureCache);
  DfNameMapFree(&index->valueCache);
  DfNameMapFree(&index->pageCache);
  DfFree(index->judgeIds);
  index->judgeIds = nullptr;
  index->judgeIdCapacity = 0;
  index->judgeIdCount = 0;
  ClearFeatureIds(index->featureByKey);
  ClearFeatureIds(index->featureByVariant);
  DfFree(index->workToken);
  index->workToken = nullptr;
  index->workTokenRoom = 0;
  DfFree(index->workCode);
  index->workCode = nullptr;
  index->workCodeRoom = 0;
}
