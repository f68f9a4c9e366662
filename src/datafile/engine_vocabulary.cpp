// The engine's own vocabulary for the data-file compiler: the static name
// tables of the build (settings/item_table.h). The tables are searched
// linearly by their own lookups; a data file names thousands of features and
// values, so the first compile of the process builds a hash index over them
// once, keeping the first entry of a repeated name as the linear search
// does. Page and control names need the template's page table; until that
// table is part of the build they answer "not found", which drops the page
// targets of Action rows and the focus fields of AlertAction rows exactly as
// an unknown name does.
#include <mutex>

#include "datafile/name_map.h"
#include "datafile/vocabulary.h"
#include "settings/item_table.h"

namespace {

struct EngineIndex {
  DfNameMap features;  // name -> item id, key
  DfNameMap values;    // name -> shown value id
  bool ready;          // false: the index could not be built, search linearly
};

// Built once per process and kept until it ends.
const EngineIndex& Index() {
  static EngineIndex index;
  static std::once_flag once;
  std::call_once(once, [] {
    bool ok = true;
    for (const FeatureNameEntry& e : ItemFeatureNames())
      ok = ok && DfNameMapAdd(&index.features, e.name, e.itemId, e.key);
    for (auto table : {ItemValueNamesFirst(), ItemValueNamesSecond()})
      for (const ValueNameEntry& e : table) ok = ok && DfNameMapAdd(&index.values, e.name, e.shownId, 0);
    if (!ok) {
      DfNameMapFree(&index.features);
      DfNameMapFree(&index.values);
    }
    index.ready = ok;
  });
  return index;
}

int FindFeature(const char* name, DfFeatureName* out) {
  const EngineIndex& index = Index();
  if (index.ready) {
    int32_t itemId = 0, key = 0;
    if (!DfNameMapFind(&index.features, name, &itemId, &key)) return 0;
    *out = {static_cast<uint16_t>(itemId), static_cast<uint16_t>(key)};
    return 1;
  }
  const FeatureNameEntry* e = ItemFindFeatureName(name);
  if (!e) return 0;
  *out = {e->itemId, e->key};
  return 1;
}

int FindValue(const char* name, int32_t* valueId) {
  const EngineIndex& index = Index();
  if (index.ready) return DfNameMapFind(&index.values, name, valueId, nullptr);
  const ValueNameEntry* e = ItemFindValueByName(name);
  if (!e) return 0;
  *valueId = e->shownId;
  return 1;
}

int FindMessage(const char* name, uint16_t* key) {
  const MessageNameEntry* e = ItemFindMessageByName(name);
  if (!e) return 0;
  *key = e->key;
  return 1;
}

const DfVocabulary g_engineVocabulary = {FindFeature, FindValue, FindMessage, DfVocabNoPage,
                                         DfVocabNoControl};

}  // namespace

int DfVocabNoPage(const char*, uint16_t*) { return 0; }
int DfVocabNoControl(const char*, uint16_t*) { return 0; }

const DfVocabulary* DfEngineVocabulary() { return &g_engineVocabulary; }
