// Binding a context's copy of the page table to its items and its data
// image, once per sheet.
#include <algorithm>
#include <vector>

#include "datafile/image_format.h"
#include "datafile/image_query.h"
#include "pages/page_hook.h"
#include "pages/pages.h"
#include "rules/control_rules.h"
#include "settings/item_store.h"
#include "settings/item_table.h"

namespace {

// The context counts as bound when any control of its first page has a
// rule node, or once the binding ran (a context without a data image binds
// no rule node, and must not run the sheet's set-up again for every page).
bool IsBound(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  if (wa != nullptr && wa->pageFrame.bound) return true;
  PageTable* t = ctx->pages;
  if (t == nullptr || t->count <= 0 || t->pages == nullptr) return false;
  const PageRecord& first = t->pages[0];
  for (int i = 0; first.controls != nullptr && i < first.controlCount; ++i) {
    if (first.controls[i].uiRecord != 0) return true;
  }
  return false;
}

// The item and the feature record of each feature key the controls name.
// A sheet binds hundreds of controls, and a look-up one key at a time
// walks the whole item table: it is walked once here instead, into a table
// by key (the keys are the vocabulary's, dense from 1). A key keeps the
// first record (the one ItemFindByKey finds); a key no item record has is
// looked up in the feature-name table, as ItemFindByKey does after its
// walk (which would find nothing here). The feature records come from the
// image's own index of its feature list, which the rule steps use as well.
class KeyLookups {
 public:
  explicit KeyLookups(DriverContext* ctx) : ctx_(ctx) {
    if (const ItemTable* t = ctx->items; t != nullptr && t->records != nullptr) {
      walked_ = true;
      WORD last = 0;
      for (int i = 0; i < t->count; ++i) last = std::max(last, t->records[i].key);
      items_.assign(static_cast<size_t>(last) + 1, nullptr);
      for (int i = 0; i < t->count; ++i) {
        ItemRecord*& first = items_[t->records[i].key];
        if (t->records[i].key != 0 && first == nullptr) first = &t->records[i];
      }
    }
  }
  ItemRecord* ItemOf(WORD key) {
    if (key < items_.size() && items_[key] != nullptr) return items_[key];
    if (!walked_) return ItemFindByKey(ctx_, key);
    const FeatureNameEntry* e = NamedFeature(key);
    return e != nullptr && e->itemId != 0 ? ItemFindById(ctx_, e->itemId) : nullptr;
  }
  DWORD RecordOf(WORD key) const { return ImgFindUiRecordByKey(ctx_->image, key); }

 private:
  // The feature-name entry of a key (the first, as ItemFindByNamedKey
  // finds it), from the vocabulary's feature names laid out by key at the
  // first key asked: one walk of the names, where the process-wide name
  // index would hash every name of the vocabulary for a few dozen keys.
  const FeatureNameEntry* NamedFeature(WORD key) {
    if (!namesByKeyMade_) {
      namesByKeyMade_ = true;
      const auto names = ItemFeatureNames();
      size_t keys = 0;
      for (const FeatureNameEntry& e : names) keys = std::max<size_t>(keys, e.key + 1u);
      namesByKey_.assign(keys, nullptr);
      for (const FeatureNameEntry& e : names) {
        if (namesByKey_[e.key] == nullptr) namesByKey_[e.key] = &e;
      }
    }
    return key != 0 && key < namesByKey_.size() ? namesByKey_[key] : nullptr;
  }

  DriverContext* ctx_;
  bool walked_ = false;  // items_ holds every keyed record of the context's table
  std::vector<ItemRecord*> items_;  // index = key
  bool namesByKeyMade_ = false;
  std::vector<const FeatureNameEntry*> namesByKey_;  // index = key
};

}  // namespace

int PageBindControls(DriverContext* ctx) {
  if (ctx == nullptr || ctx->pages == nullptr) return 0;
  if (IsBound(ctx)) {
    PageMarkHiddenGesture(ctx);
    return 0;
  }
  // Controls that share a setting take its key before they are bound.
  PageSetUpControlIds(ctx);
  PageTable* t = ctx->pages;
  KeyLookups lookups(ctx);
  for (int p = 0; t->pages != nullptr && p < t->count; ++p) {
    PageRecord& page = t->pages[p];
    for (int i = 0; page.controls != nullptr && i < page.controlCount; ++i) {
      ControlRecord& c = page.controls[i];
      c.item = c.featureKey ? lookups.ItemOf(c.featureKey) : nullptr;
      c.uiRecord = 0;
      if (ctx->image != nullptr) {
        WORD key = c.featureKey;
        // A scroll bar shows the value of the control it is linked to.
        if (c.classId == kCtlClassSpin && c.linkedControl != 0) {
          if (ControlRecord* linked = CtxFindControlById(ctx, &page, c.linkedControl)) key = linked->featureKey;
        }
        c.uiRecord = key ? lookups.RecordOf(key) : 0;
      }
      if (c.altId == 0) c.altId = c.controlId;
    }
  }
  if (WorkArea* wa = CtxWork(ctx)) wa->pageFrame.bound = 1;
  CtxSetRefreshFlags(ctx, 0);
  return 1;
}

const ListCellSize* PageFindListCellSize(WORD controlId) {
  if (controlId == 0) return nullptr;
  for (const ListCellSize* row = TabGetListCellSizes(); row != nullptr && row->controlId != 0; ++row) {
    if (row->controlId == controlId) return row;
  }
  return nullptr;
}
