// The engine's own vocabulary for the data-file compiler: the build's
// static name tables (their lookups keep the first entry of a repeated
// name) and the static page table for page and control names. While the
// page table is empty, page and control names answer "not found", which
// drops the page targets of Action rows and the focus fields of AlertAction
// rows exactly as an unknown name does.
#include <cstring>

#include "datafile/vocabulary.h"
#include "settings/item_names.h"
#include "settings/item_table.h"
#include "settings/page_records.h"

namespace {

int FindFeature(const char* name, DfFeatureName* out) {
  const FeatureNameEntry* e = ItemFindFeatureName(name);
  if (!e) return 0;
  *out = {e->itemId, e->key};
  return 1;
}

int FindValue(const char* name, int32_t* valueId) {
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

// The template's pages, in table order.
int FindPage(const char* name, uint16_t* pageId) {
  const PageTable* table = TabGetPageTable();
  if (!table || !table->pages) return 0;
  for (SHORT i = 0; i < table->count; ++i) {
    const PageRecord& page = table->pages[i];
    if (page.name && strcmp(page.name, name) == 0) {
      *pageId = page.pageId;
      return 1;
    }
  }
  return 0;
}

// The first control, in any page, whose feature key is the name's key.
int FindControl(const char* name, uint16_t* controlId) {
  const PageTable* table = TabGetPageTable();
  const FeatureNameEntry* e = ItemFindFeatureName(name);
  if (!table || !table->pages || !e) return 0;
  for (SHORT i = 0; i < table->count; ++i) {
    const PageRecord& page = table->pages[i];
    for (SHORT c = 0; page.controls && c < page.controlCount; ++c) {
      if (page.controls[c].featureKey == e->key) {
        *controlId = page.controls[c].controlId;
        return 1;
      }
    }
  }
  return 0;
}

const DfVocabulary g_engineVocabulary = {FindFeature, FindValue, FindMessage, FindPage, FindControl};

}  // namespace

const DfVocabulary* DfEngineVocabulary() { return &g_engineVocabulary; }
