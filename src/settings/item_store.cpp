// Item lookup, value address and typed access: the core of the item store
// (item_store.h). Every setting value of every area passes through
// ItemGetById and ItemSetById, so the id lookup is a direct index and values
// are read in place with unaligned-safe copies.
#include "settings/item_ids.h"
#include "settings/item_names.h"
#include "settings/item_store.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "settings/context_steps.h"
#include "settings/devmode_layout.h"

namespace {

// Process-wide gap index: the index of the first record of the second dense
// run (1555 in this build), computed from the first table that needs it.
// Every thread computes the same value from identical tables, so a relaxed
// race is harmless.
std::atomic<DWORD> g_gapIndex{0};

DWORD GapIndex(const ItemTable* t) {
  DWORD g = g_gapIndex.load(std::memory_order_relaxed);
  if (g != 0) return g;
  for (int i = 1; i < t->count; ++i) {
    if (t->records[i].id != t->records[i - 1].id + 1) {
      g = static_cast<DWORD>(i);
      break;
    }
  }
  if (g == 0) return 0;  // one run only: every id is found directly
  g_gapIndex.store(g, std::memory_order_relaxed);
  return g;
}

ItemTable* TableOf(DriverContext* ctx) {
  if (ctx == nullptr) ctx = CtxGetTemplate();
  return ctx ? ctx->items : nullptr;
}

// Bytes a value of this type touches from its offset: the fixed-width
// types their width, bit types up to the byte that holds the bit, others
// (strings, blocks) their size.
unsigned TouchedBytes(unsigned type, unsigned size) {
  switch (type) {
    case ItemValueType::kSigned8:
    case ItemValueType::kUnsigned8: return 1;
    case ItemValueType::kSigned16:
    case ItemValueType::kUnsigned16: return 2;
    case ItemValueType::kWord32:
    case ItemValueType::kUnsigned32: return 4;
    default: break;
  }
  if (ItemIsBitType(type)) return (type - ItemValueType::kBitFirst) / 8 + 1;
  return size;
}

// Bit number and byte offset of a bit type.
void SplitBit(unsigned type, unsigned* byteOffset, unsigned* bit) {
  unsigned n = type - ItemValueType::kBitFirst;
  *byteOffset = n / 8;
  *bit = n % 8;
}

}  // namespace

// ---------------------------------------------------------------------------
// Lookup.

ItemRecord* ItemFindByIdSearch(DriverContext* ctx, WORD id) {
  ItemTable* t = TableOf(ctx);
  if (t == nullptr || t->records == nullptr || t->count <= 0 || id == 0) return nullptr;
  const int count = t->count;
  ItemRecord* r = t->records;
  long index;
  if (id < kItemSecondRunFirst) {
    index = static_cast<long>(id) - 1;
  } else {
    index = static_cast<long>(id) - kItemSecondRunFirst + static_cast<long>(GapIndex(t));
  }
  if (index >= 0 && index < count && r[index].id == id) return &r[index];
  // Not where the two dense runs put it: ends, binary search, then a
  // backward scan (a table that is not two dense runs still works).
  if (r[0].id == id) return &r[0];
  if (r[count - 1].id == id) return &r[count - 1];
  int lo = 0;
  int hi = count - 1;
  while (lo + 1 < hi) {
    int mid = (lo + hi) / 2;
    if (r[mid].id < id) lo = mid; else hi = mid;
  }
  if (r[lo].id == id) return &r[lo];
  if (r[hi].id == id) return &r[hi];
  for (int i = count - 1; i >= 0; --i) {
    if (r[i].id == id) return &r[i];
  }
  return nullptr;
}

ItemRecord* ItemFindByKey(DriverContext* ctx, WORD key) {
  ItemTable* t = TableOf(ctx);
  if (t == nullptr || key == 0) return nullptr;
  // A record carries the key of the feature name that names its item, and
  // no item is named twice (the catalogue is made so, and its tests hold
  // it): the named item's record, when it carries the key, is the one
  // record of the key, found by its id without a walk of the table.
  ItemRecord* named = ItemFindByNamedKey(ctx, key);
  if (named != nullptr && named->key == key) return named;
  for (int i = 0; i < t->count; ++i) {
    if (t->records[i].key == key) return &t->records[i];
  }
  return named;
}

ItemRecord* ItemFindByNamedKey(DriverContext* ctx, WORD key) {
  const FeatureNameEntry* e = key != 0 ? ItemFindFeatureNameByKey(key) : nullptr;
  if (e == nullptr || e->itemId == 0) return nullptr;
  return ItemFindById(ctx, e->itemId);
}

const WCHAR* ItemGetName(DriverContext* ctx, WORD id) {
  ItemRecord* r = ItemFindById(ctx, id);
  return (r && r->extra) ? r->extra->name : nullptr;
}

// Message lookups always search the template's shared tables.
int CtxGetMessageCount(DriverContext*) { return static_cast<int>(ItemMessageNames().size()); }

const MessageNameEntry* CtxGetMessageEntry(DriverContext*, int n) {
  auto m = ItemMessageNames();
  if (n < 0 || static_cast<size_t>(n) >= m.size()) return nullptr;
  return &m[static_cast<size_t>(n)];
}

const MessageNameEntry* CtxFindMessageById(DriverContext*, WORD key) {
  return ItemFindMessageByKey(key);
}

const MessageNameEntry* CtxFindMessageByName(DriverContext*, const char* name) {
  return ItemFindMessageByName(name);
}

// ---------------------------------------------------------------------------
// Pages and controls.

namespace {
PageTable* PagesOf(DriverContext* ctx) {
  if (ctx == nullptr) return CtxGetTemplate()->pages;
  return CtxPageTable(ctx);
}

template <typename Pred>
PageRecord* FindPage(DriverContext* ctx, Pred pred) {
  PageTable* t = PagesOf(ctx);
  if (t == nullptr || t->pages == nullptr) return nullptr;
  for (int i = 0; i < t->count; ++i) {
    if (pred(t->pages[i])) return &t->pages[i];
  }
  return nullptr;
}

template <typename Pred>
ControlRecord* FindControl(DriverContext* ctx, PageRecord* page, Pred pred) {
  auto scan = [&](PageRecord* p) -> ControlRecord* {
    if (p == nullptr || p->controls == nullptr) return nullptr;
    for (int i = 0; i < p->controlCount; ++i) {
      if (pred(p->controls[i])) return &p->controls[i];
    }
    return nullptr;
  };
  if (page != nullptr) return scan(page);
  PageTable* t = PagesOf(ctx);
  if (t == nullptr || t->pages == nullptr) return nullptr;
  for (int i = 0; i < t->count; ++i) {
    if (ControlRecord* c = scan(&t->pages[i])) return c;
  }
  return nullptr;
}
}  // namespace

PageRecord* CtxFindPageById(DriverContext* ctx, WORD pageId) {
  return FindPage(ctx, [&](const PageRecord& p) { return p.pageId == pageId; });
}

PageRecord* CtxFindPageByHwnd(DriverContext* ctx, HWND window) {
  return FindPage(ctx, [&](const PageRecord& p) { return p.window == window; });
}

PageRecord* CtxFindPageByName(DriverContext* ctx, const char* name) {
  if (name == nullptr) return nullptr;
  return FindPage(ctx, [&](const PageRecord& p) {
    return p.name != nullptr && std::strcmp(p.name, name) == 0;
  });
}

ControlRecord* CtxGetPageControl(PageRecord* page, int n) {
  if (page == nullptr || page->controls == nullptr || n < 0 || n >= page->controlCount) {
    return nullptr;
  }
  return &page->controls[n];
}

ControlRecord* CtxFindControlById(DriverContext* ctx, PageRecord* page, WORD controlId) {
  return FindControl(ctx, page, [&](const ControlRecord& c) { return c.controlId == controlId; });
}

ControlRecord* CtxFindControlByHwnd(DriverContext* ctx, PageRecord* page, HWND window) {
  return FindControl(ctx, page, [&](const ControlRecord& c) { return c.window == window; });
}

ControlRecord* CtxFindControlByKey(DriverContext* ctx, PageRecord* page, WORD key) {
  return FindControl(ctx, page, [&](const ControlRecord& c) { return c.featureKey == key; });
}

ControlRecord* CtxFindControlByName(DriverContext* ctx, PageRecord* page, const char* name) {
  const FeatureNameEntry* e = ItemFindFeatureName(name);
  return e ? CtxFindControlByKey(ctx, page, e->key) : nullptr;
}

// ---------------------------------------------------------------------------
// Value address. The region starts stored at devmode offsets 361/363/365
// are not trusted: a devmode taken in from outside may carry anything
// there, and an item write through a bad start would land outside the
// buffer. The starts are the fixed 0/1236/6500 of the layout, and a value
// must lie wholly inside its region.

BYTE* ItemValueAddressIn(BYTE* buffer, const ItemRecord* rec) {
  if (buffer == nullptr || rec == nullptr) return nullptr;
  unsigned region = ItemDescRegion(rec->desc);
  if (region == ItemRegion::kNone) return nullptr;
  unsigned type = ItemDescType(rec->desc);
  unsigned need = TouchedBytes(type, ItemDescSize(rec->desc));
  if (static_cast<unsigned>(rec->offset) + need > DmRegionSize(region)) return nullptr;
  return buffer + DmRegionStart(region) + rec->offset;
}

BYTE* ItemValueAddress(DriverContext* ctx, const ItemRecord* rec) {
  return ctx ? ItemValueAddressIn(ctx->settings, rec) : nullptr;
}

BYTE* ItemValueAddressBaseline(DriverContext* ctx, const ItemRecord* rec) {
  return (ctx && ctx->work) ? ItemValueAddressIn(ctx->work->baseline, rec) : nullptr;
}

BYTE* ItemValueAddressLockDefault(DriverContext* ctx, const ItemRecord* rec) {
  return (ctx && ctx->work) ? ItemValueAddressIn(ctx->work->lockDefault, rec) : nullptr;
}

// ---------------------------------------------------------------------------
// Typed access.

namespace {

ItemValue ReadAt(BYTE* p, const ItemRecord* rec) {
  if (p == nullptr) return 0;
  unsigned type = ItemDescType(rec->desc);
  switch (type) {
    case ItemValueType::kSigned8: return static_cast<int8_t>(p[0]);
    case ItemValueType::kSigned16: return static_cast<int16_t>(DmLoadU16(p, 0));
    case ItemValueType::kWord32: return static_cast<int32_t>(DmLoadU32(p, 0));
    case ItemValueType::kUnsigned8: return p[0];
    case ItemValueType::kUnsigned16: return DmLoadU16(p, 0);
    case ItemValueType::kUnsigned32: return static_cast<ItemValue>(DmLoadU32(p, 0));
    default: break;
  }
  if (ItemIsBitType(type)) {
    unsigned byteOffset, bit;
    SplitBit(type, &byteOffset, &bit);
    return (p[byteOffset] >> bit) & 1;
  }
  return reinterpret_cast<ItemValue>(p);
}

void StoreAt(BYTE* p, const ItemRecord* rec, ItemValue value) {
  unsigned type = ItemDescType(rec->desc);
  switch (type) {
    case ItemValueType::kSigned8:
    case ItemValueType::kUnsigned8: p[0] = static_cast<BYTE>(value); return;
    case ItemValueType::kSigned16:
    case ItemValueType::kUnsigned16: DmStoreU16(p, 0, static_cast<uint16_t>(value)); return;
    case ItemValueType::kWord32:
    case ItemValueType::kUnsigned32: DmStoreU32(p, 0, static_cast<uint32_t>(value)); return;
    default: break;
  }
  if (ItemIsBitType(type)) {
    unsigned byteOffset, bit;
    SplitBit(type, &byteOffset, &bit);
    if (value != 0) p[byteOffset] = static_cast<BYTE>(p[byteOffset] | (1u << bit));
    else p[byteOffset] = static_cast<BYTE>(p[byteOffset] & ~(1u << bit));
    return;
  }
  // Strings and blocks: size bytes from the source address, or zeros.
  const unsigned size = ItemDescSize(rec->desc);
  const void* src = reinterpret_cast<const void*>(value);
  if (src == nullptr) std::memset(p, 0, size);
  else if (src != p) std::memmove(p, src, size);
}

// Item aliases: the first item reads and writes the value of the second.
// Only these items ever carry kItemRtSharesValue, so the records that can
// share a written value are found here, not by a walk of the whole table.
struct ItemAlias {
  WORD item;
  WORD of;
};
constexpr ItemAlias kItemAliases[] = {
    {ItemId::wdmNUPType, ItemId::zdmNUPType},
    {ItemId::wdmDuplexType, ItemId::zdmDuplexType},
    {ItemId::wdmPunchType, ItemId::zdmPunchType},
    {ItemId::wdmStapleType, ItemId::zdmStapleType},
    {ItemId::wdmFoldType, ItemId::zdmFoldType},
    {ItemId::wdmCopyProtectTileMask, ItemId::zdmCopyProtectTileMask},
    {ItemId::wdmPaperFreeSizeOrient2, ItemId::zdmPaperFreeSizeOrient},
    {ItemId::wdmPaperFreeSizeOrient3, ItemId::zdmPaperFreeSizeOrient},
    {ItemId::wdmPrintFreeSizeOrient2, ItemId::zdmPrintFreeSizeOrient},
    {ItemId::wdmPrintFreeSizeOrient3, ItemId::zdmPrintFreeSizeOrient},
    {ItemId::wdmFreeSizeOrient2, ItemId::wdmFreeSizeOrient},
    {ItemId::wdmFreeSizeOrient3, ItemId::wdmFreeSizeOrient},
};

// Marks changed every other sharing record whose value lies where rec's
// does (an item may appear in several rows; marking twice is harmless).
void MarkSharersChanged(DriverContext* ctx, const ItemRecord* rec) {
  for (const ItemAlias& a : kItemAliases) {
    for (WORD id : {a.item, a.of}) {
      ItemRecord* other = ItemFindById(ctx, id);
      if (other != nullptr && other != rec && (other->runtimeFlags & kItemRtSharesValue) != 0 &&
          other->desc == rec->desc && other->offset == rec->offset) {
        other->state = static_cast<WORD>((other->state & ~kItemChangeMarkMask) | 1);
      }
    }
  }
}

}  // namespace

void ItemShareAliasedValues(DriverContext* ctx) {
  for (const ItemAlias& a : kItemAliases) {
    ItemRecord* rec = ItemFindById(ctx, a.item);
    ItemRecord* of = ItemFindById(ctx, a.of);
    if (rec == nullptr || of == nullptr) continue;
    rec->desc = of->desc;
    rec->offset = of->offset;
    rec->runtimeFlags |= kItemRtSharesValue;
    of->runtimeFlags |= kItemRtSharesValue;
  }
}

ItemValue ItemReadIn(BYTE* buffer, const ItemRecord* rec) {
  return ReadAt(ItemValueAddressIn(buffer, rec), rec);
}

ItemValue ItemReadOther(DriverContext* ctx, const ItemRecord* rec) {
  return ReadAt(ItemValueAddress(ctx, rec), rec);
}

ItemValue ItemReadBaseline(DriverContext* ctx, const ItemRecord* rec) {
  return ReadAt(ItemValueAddressBaseline(ctx, rec), rec);
}

ItemValue ItemReadLockDefault(DriverContext* ctx, const ItemRecord* rec) {
  return ReadAt(ItemValueAddressLockDefault(ctx, rec), rec);
}

void ItemWriteIn(BYTE* buffer, const ItemRecord* rec, ItemValue value) {
  BYTE* p = ItemValueAddressIn(buffer, rec);
  if (p != nullptr) StoreAt(p, rec, value);
}

ItemValue ItemWrite(DriverContext* ctx, ItemRecord* rec, ItemValue value) {
  BYTE* p = ItemValueAddress(ctx, rec);
  if (p == nullptr) return 0;
  StoreAt(p, rec, value);
  rec->state = static_cast<WORD>((rec->state & ~kItemChangeMarkMask) | 1);
  if (ctx->work) ctx->work->changed = 1;
  if ((rec->runtimeFlags & kItemRtSharesValue) != 0 && ctx->items != nullptr) MarkSharersChanged(ctx, rec);
  if (rec->id == ItemId::zdmScaleH && ItemGetById(ctx, ItemId::zdmScaleType) == 1) {
    ItemSetById(ctx, ItemId::zdmScaleV, value);
  }
  // Only the group bits under the mask are raised by a write; the low-half
  // code of RefreshFlags is set by CtxSetRefreshFlags callers directly.
  DWORD groups = rec->runtimeFlags & kItemRtRefreshMask;
  if (groups != 0) CtxSetRefreshFlags(ctx, groups);
  return 1;
}

ItemValue ItemWriteBaseline(DriverContext* ctx, const ItemRecord* rec, ItemValue value) {
  BYTE* p = ItemValueAddressBaseline(ctx, rec);
  if (p == nullptr) return 0;
  StoreAt(p, rec, value);
  return 1;
}

ItemValue ItemGetById(DriverContext* ctx, WORD id, ItemRecord** outRec) {
  ItemRecord* r = ItemFindById(ctx, id);
  if (outRec) *outRec = r;
  return ItemRead(ctx, r);
}

ItemValue ItemGetBaselineById(DriverContext* ctx, WORD id, ItemRecord** outRec) {
  ItemRecord* r = ItemFindById(ctx, id);
  if (outRec) *outRec = r;
  return ItemReadBaseline(ctx, r);
}

ItemValue ItemGetLockDefaultById(DriverContext* ctx, WORD id, ItemRecord** outRec) {
  ItemRecord* r = ItemFindById(ctx, id);
  if (outRec) *outRec = r;
  return ItemReadLockDefault(ctx, r);
}

ItemValue ItemSetById(DriverContext* ctx, WORD id, ItemValue value) {
  return ItemWrite(ctx, ItemFindById(ctx, id), value);
}

ItemValue ItemSetBaselineById(DriverContext* ctx, WORD id, ItemValue value) {
  return ItemWriteBaseline(ctx, ItemFindById(ctx, id), value);
}

// ---------------------------------------------------------------------------
// RefreshFlags and file status.

void CtxSetRefreshFlags(DriverContext* ctx, DWORD bits) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr) return;
  if (bits == 0) {
    wa->refreshFlags = 0;
    return;
  }
  if ((bits & 0xFFFF) != 0) wa->refreshFlags &= 0xFFFF0000u;
  wa->refreshFlags |= bits;
}

DWORD CtxGetRefreshFlags(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  return wa ? wa->refreshFlags : 0;
}

void CtxClearRefreshFlags(DriverContext* ctx, DWORD bits) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr) return;
  wa->refreshFlags &= ~bits;
  if (bits >= 0x10000000u) {
    for (DWORD& w : wa->undoRefresh) w &= ~bits;
  }
}

void CtxSetFileStatus(DriverContext* ctx, LONG code) {
  if (WorkArea* wa = CtxWork(ctx)) wa->fileStatus = code;
}

LONG CtxGetFileStatus(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  return wa ? wa->fileStatus : 0;
}

// ---------------------------------------------------------------------------
// Table copies.

namespace {

// The records and ItemExtras a clone of the static catalogue starts from,
// made once per process: every context copies them whole and only points
// its records at its own ItemExtras.
struct CloneImage {
  const ItemStaticRecord* source;
  int count;
  ItemRecord* records;
  ItemExtra* extras;
};
std::mutex g_cloneImageLock;
std::atomic<const CloneImage*> g_cloneImage{nullptr};

// Writes every byte of the records and extras, a record's padding included
// (each record is cleared as it is filled), so the blocks need no clearing
// beforehand.
void FillRecords(const ItemStaticTable& source, int count, ItemRecord* recs, ItemExtra* extras) {
  for (int i = 0; i < count; ++i) {
    const ItemStaticRecord& s = source.records[i];
    ItemRecord& d = recs[i];
    std::memset(&d, 0, sizeof d);
    d.id = s.id;
    d.key = s.key;
    d.desc = s.desc;
    d.offset = s.offset;
    d.storage = s.storage;
    d.section = ItemStaticSection(s);
    d.storageKey = ItemStaticStorageKey(s);
    d.attribute = static_cast<uint16_t>(s.attributes & 0xFFFF);
    d.state = static_cast<uint16_t>((s.attributes >> 16) & 0x3FF);
    extras[i].valueMap = ItemStaticValueMap(s);
    extras[i].name = ItemStaticName(s);
    d.extra = &extras[i];
    d.runtimeFlags = 0;
  }
}

// Whether a clone of the static catalogue was made before: the image is
// made by the second clone, not the first. A process that makes a single
// context (a program that asks zemaexc one thing) then fills that one
// table straight from the catalogue, instead of filling the image and
// copying it, which touches twice the memory.
std::atomic<bool> g_clonedBefore{false};

// The image of the static catalogue (the build's only one); null for any
// other source, for the first clone of the catalogue and when memory is
// short.
const CloneImage* CloneImageOf(const ItemStaticTable& source, int count) {
  const CloneImage* image = g_cloneImage.load(std::memory_order_acquire);
  if (image == nullptr) {
    std::lock_guard<std::mutex> guard(g_cloneImageLock);
    image = g_cloneImage.load(std::memory_order_relaxed);
    if (image == nullptr && count > 0 && source.records == ItemGetStaticTable().records &&
        !g_clonedBefore.exchange(true, std::memory_order_relaxed))
      return nullptr;
    if (image == nullptr && count > 0) {
      // Outlives every context; freed at library detach.
      auto* made = new (std::nothrow) CloneImage{source.records, count, new (std::nothrow) ItemRecord[count](),
                                                 new (std::nothrow) ItemExtra[count]()};
      if (made != nullptr && made->records != nullptr && made->extras != nullptr) {
        FillRecords(source, count, made->records, made->extras);
        g_cloneImage.store(made, std::memory_order_release);
        image = made;
      }
    }
  }
  return image != nullptr && image->source == source.records && image->count == count ? image : nullptr;
}

}  // namespace

ItemTable* ItemTableClone(const ItemStaticTable& source) {
  const int count = source.count > 0 ? source.count : 0;
  auto* table = static_cast<ItemTable*>(SysAllocZeroed(sizeof(ItemTable)));
  if (table == nullptr) return nullptr;
  // Records and their ItemExtras are two blocks; an ItemExtra belongs to
  // its record for the table's life. Copied from the catalogue's image or
  // filled record by record, the blocks are written whole (padding
  // included), so they are not cleared first; the one record of an empty
  // table, which nothing reads, is.
  const CloneImage* image = CloneImageOf(source, count);
  auto* recs = static_cast<ItemRecord*>(count > 0 ? SysAllocUncleared(sizeof(ItemRecord) * count)
                                                  : SysAllocZeroed(sizeof(ItemRecord)));
  auto* extras = count > 0 ? static_cast<ItemExtra*>(SysAllocUncleared(sizeof(ItemExtra) * count)) : nullptr;
  if (recs == nullptr || (count > 0 && extras == nullptr)) {
    SysFree(recs);
    SysFree(extras);
    SysFree(table);
    return nullptr;
  }
  if (image != nullptr) {
    std::memcpy(recs, image->records, sizeof(ItemRecord) * count);
    std::memcpy(extras, image->extras, sizeof(ItemExtra) * count);
    for (int i = 0; i < count; ++i) recs[i].extra = &extras[i];
  } else {
    FillRecords(source, count, recs, extras);
  }
  table->count = static_cast<int16_t>(count);
  table->records = recs;
  for (int i = 1; i < count; ++i) {
    if (recs[i].id != recs[i - 1].id + 1) {
      table->secondRunAt = static_cast<int16_t>(i);
      break;
    }
  }
  return table;
}

void ItemTableFreeCloneImage() {
  std::lock_guard<std::mutex> guard(g_cloneImageLock);
  const CloneImage* image = g_cloneImage.exchange(nullptr, std::memory_order_acq_rel);
  g_clonedBefore.store(false, std::memory_order_relaxed);
  if (image == nullptr) return;
  delete[] image->records;
  delete[] image->extras;
  delete image;
}

void ItemTableFree(ItemTable* table) {
  if (table == nullptr) return;
  if (table->records != nullptr && table->count > 0) SysFree(table->records[0].extra);
  SysFree(table->records);
  SysFree(table);
}
