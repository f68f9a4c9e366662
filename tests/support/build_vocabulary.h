// The build's own name tables as a compiler vocabulary, for the tests that
// compile fixture data files written in the shipped names.
#pragma once

#include "datafile/vocabulary.h"
#include "settings/item_names.h"
#include "settings/item_table.h"

namespace imgtest {

inline const DfVocabulary* BuildVocabulary() {
  static const DfVocabulary vocab = {
      [](const char* name, DfFeatureName* out) {
        const FeatureNameEntry* e = ItemFindFeatureName(name);
        if (!e) return 0;
        *out = DfFeatureName{e->itemId, e->key};
        return 1;
      },
      [](const char* name, int32_t* valueId) {
        const ValueNameEntry* e = ItemFindValueByName(name);
        if (!e) return 0;
        *valueId = e->shownId;
        return 1;
      },
      [](const char* name, uint16_t* key) {
        const MessageNameEntry* e = ItemFindMessageByName(name);
        if (!e) return 0;
        *key = e->key;
        return 1;
      },
      DfVocabNoPage,
      DfVocabNoControl,
  };
  return &vocab;
}

}  // namespace imgtest
