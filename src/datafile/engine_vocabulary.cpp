// The engine's own vocabulary for the data-file compiler: the build's
// static name tables (their lookups keep the first entry of a repeated
// name) and the static page table for page and control names. While the
// page table is empty, page and control names answer "not found", which
// drops the page targets of Action rows and the focus fields of AlertAction
// rows exactly as an unknown name does.
#include <cstring>
#include <string_view>
#include <unordered_map>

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

// The first page of the table named `name`, in table order; -1 for none.
SHORT WalkForPage(const PageTable* table, const char* name) {
  for (SHORT i = 0; i < table->count; ++i)
    if (table->pages[i].name && strcmp(table->pages[i].name, name) == 0) return i;
  return -1;
}

// The template's pages by name, as WalkForPage finds them. Action rows ask
// for a page by every name they meet, most of them no page's, and walking
// the table for each compared the name with every page. The names are the
// build's own (a page's run-time fields are its window and modal state), so
// the index is made once, on the first look-up, and answers for the table
// it was made from.
class PageIndex {
 public:
  explicit PageIndex(const PageTable* table) : table_(table), pages_(table->pages), count_(table->count) {
    for (SHORT i = 0; i < count_; ++i)
      if (const char* name = pages_[i].name) byName_.emplace(name, i);  // the first stays
  }
  bool Covers(const PageTable* table) const {
    return table == table_ && table->pages == pages_ && table->count == count_;
  }
  SHORT Find(const char* name) const {
    const auto it = byName_.find(name);
    return it == byName_.end() ? SHORT{-1} : it->second;
  }

 private:
  const PageTable* table_;
  const PageRecord* pages_;
  SHORT count_;
  std::unordered_map<std::string_view, SHORT> byName_;
};

int FindPage(const char* name, uint16_t* pageId) {
  const PageTable* table = TabGetPageTable();
  if (!table || !table->pages) return 0;
  static const PageIndex index(table);
  const SHORT i = index.Covers(table) ? index.Find(name) : WalkForPage(table, name);
  if (i < 0) return 0;
  *pageId = table->pages[i].pageId;
  return 1;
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
