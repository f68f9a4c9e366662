// The judge id index of one parse (see parse_index.h): an open-addressing
// table from id to the first JudgeEntry registered with it.
#include "datafile/parse_index.h"

#include "datafile/df_alloc.h"
#include "datafile/parse_model.h"

namespace {

uint32_t HashId(uint32_t id) { return id * 2654435761u; }

}  // namespace

int DfIndexAddJudge(DfParseIndex* index, JudgeEntry* judge) {
  if (DfIndexFindJudge(index, judge->id)) return 1;  // the first stays
  if ((index->judgeIdCount + 1) * 2 > index->judgeIdCapacity) {
    uint32_t capacity = index->judgeIdCapacity ? index->judgeIdCapacity * 2 : 256;
    DfJudgeIdSlot* slots = static_cast<DfJudgeIdSlot*>(DfAlloc(sizeof(DfJudgeIdSlot) * capacity));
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

void DfIndexClear(DfParseIndex* index) {
  for (DfNameMap& map : index->ruleNames) DfNameMapFree(&map);
  DfNameMapFree(&index->featureCache);
  DfNameMapFree(&index->valueCache);
  DfFree(index->judgeIds);
  index->judgeIds = nullptr;
  index->judgeIdCapacity = 0;
  index->judgeIdCount = 0;
}
