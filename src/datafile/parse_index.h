// Private to the compiler: the hash indexes of one parse. The rule name
// tables live here (one set per parse rather than process-wide, so two
// compilations can never see each other's names), with caches in front of
// the vocabulary so that a name used a thousand times is looked up once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "datafile/name_map.h"

struct JudgeEntry;
struct JudgePair;
struct DfUiRecord;

// Rule name table kinds.
enum DfRuleKind : int {
  RULE_KIND_JUDGE = 0,
  RULE_KIND_ITEM = 1,
  RULE_KIND_ACTION = 2,
  RULE_KIND_TRANSACT = 3,
  RULE_KIND_ALERTACTION = 4,
  RULE_KIND_ALERT = 5,
  RULE_KIND_COUNT = 6
};

// uint32 id -> first JudgeEntry with that id.
struct DfJudgeIdSlot {
  uint32_t id;
  JudgeEntry* judge;  // null for an empty slot
};

// uint32 id -> first feature record registered with it.
struct DfFeatureIdSlot {
  uint32_t id;
  DfUiRecord* record;  // null for an empty slot
};

// The first feature record of each key, and of each key and variant, so
// that opening a block finds its base without walking the feature list.
struct DfFeatureIndex {
  DfFeatureIdSlot* slots;  // owned open-addressing table
  uint32_t capacity;
  uint32_t count;
};

struct DfParseIndex {
  DfNameMap ruleNames[RULE_KIND_COUNT];  // name -> statement number
  DfNameMap featureCache;  // name -> (found, itemId | key << 16)
  DfNameMap valueCache;    // name -> (found, value id)
  DfNameMap pageCache;     // name -> (found, page id)
  DfJudgeIdSlot* judgeIds; // owned open-addressing table
  uint32_t judgeIdCapacity;
  uint32_t judgeIdCount;
  DfFeatureIndex featureByKey;      // key -> first record
  DfFeatureIndex featureByVariant;  // key << 16 | variant -> first record
  // Working memory of the expression compiler, kept from one expression to
  // the next (a parse compiles some thousands) and freed with the tables:
  // the token being read and the code being built, heap blocks of their
  // own (DfAllocOwn) that grow when an expression needs more room.
  char* workToken;
  size_t workTokenRoom;
  JudgePair* workCode;
  uint32_t workCodeRoom;  // pairs
};

// Registers `judge` under its id unless a judge with that id is already
// registered (the first stays). 0 when memory runs out.
int DfIndexAddJudge(DfParseIndex* index, JudgeEntry* judge);

// The first judge registered with `id`, or null.
JudgeEntry* DfIndexFindJudge(const DfParseIndex* index, uint32_t id);

// Registers a feature record just appended to the feature list under its
// key and under its key and variant, where none is registered yet (the
// first stays). 0 when memory runs out.
int DfIndexAddFeature(DfParseIndex* index, DfUiRecord* record);

// The first record of the feature list with `key` / with `key` and
// `variant`, as registered by DfIndexAddFeature; null when none.
DfUiRecord* DfIndexFindFeature(const DfParseIndex* index, uint16_t key);
DfUiRecord* DfIndexFindFeatureVariant(const DfParseIndex* index, uint16_t key, uint16_t variant);

// Sizes the name tables for a data file of `sourceBytes` bytes before its
// parse adds names to them (a table that runs out of memory here stays as
// it was and grows while the parse runs).
void DfIndexReserve(DfParseIndex* index, size_t sourceBytes);

// Empties every table and frees the working memory (the end of a parse,
// and its state's end).
void DfIndexClear(DfParseIndex* index);
