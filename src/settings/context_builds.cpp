// Kept builds of new contexts (context_builds.h).
//
// A build is kept only when it can be given again exactly: the store
// generation and the process's state stamp did not move while it ran, the
// steps in use are the engine's, and besides the settings, the item
// records' flags and a few plain WorkArea fields (paths, names, flags and
// counts that the steps fill in) the steps changed nothing of the context:
// no table, model record, module data, undo or copy buffer, resource
// library or pointer. A build that does anything more is simply not kept.
// A later context matches when it was cloned to the same bytes (owned
// pointers aside), through handles of the same printers with the same
// rights, for the same flags, image and step table, and both numbers are
// still those the build read.
#include "settings/context_builds.h"

// The hash is compiled in, as the image's checksum is: with no call left
// into the shared xxhash library, a program that loads a library of ours
// does not load that one too.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "settings/build_constants.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/font_tables.h"
#include "settings/handle_table.h"
#include "settings/item_store.h"
#include "settings/modules.h"
#include "settings/sys_memory.h"
#include "plat/load.h"
#include "win/kernel.h"

namespace {

constexpr int kKeptBuilds = 4;

// What is kept lives on the C heap, apart from the blocks the contexts own:
// a kept build is no block of any context.
void* KeepAlloc(size_t n) { return std::calloc(1, n); }
void KeepFree(void* p) { std::free(p); }
// A kept copy of n bytes: not cleared first, as the copy fills it whole.
void* KeepCopy(const void* from, size_t n) {
  void* p = std::malloc(n);
  if (p != nullptr) std::memcpy(p, from, n);
  return p;
}

// What a build may change in an item record.
struct ItemMut {
  uint16_t attribute;
  uint16_t state;
  uint32_t runtimeFlags;
};
static_assert(sizeof(ItemMut) == 8, "item flags are 8 bytes");

// The WorkArea fields a build may fill: plain values, no pointers. A kept
// result gives them their built values; a change anywhere else in the
// block keeps the build from being kept.
struct Field {
  size_t offset;
  size_t size;
};
#define ZEMA_WA_FIELD(f) Field{offsetof(WorkArea, f), sizeof(WorkArea::f)}
constexpr Field kBuiltFields[] = {
    ZEMA_WA_FIELD(printerIniPath), ZEMA_WA_FIELD(changed),          ZEMA_WA_FIELD(languageCode),
    ZEMA_WA_FIELD(driverName),     ZEMA_WA_FIELD(scratch),          ZEMA_WA_FIELD(printerName),
    ZEMA_WA_FIELD(savedPrinterName), ZEMA_WA_FIELD(freeSizes),      ZEMA_WA_FIELD(freeSizeSelected),
    ZEMA_WA_FIELD(undoRefresh),    ZEMA_WA_FIELD(refreshFlags),     ZEMA_WA_FIELD(fileStatus),
    ZEMA_WA_FIELD(driverIniPath),  ZEMA_WA_FIELD(driverDir),        ZEMA_WA_FIELD(adminIniPath),
    ZEMA_WA_FIELD(installIniPath), ZEMA_WA_FIELD(mergeFlags),       ZEMA_WA_FIELD(modelFlags),
    ZEMA_WA_FIELD(connection),     ZEMA_WA_FIELD(attributesKnown),  ZEMA_WA_FIELD(attributes),
    ZEMA_WA_FIELD(rawPrinterName), ZEMA_WA_FIELD(serverPrinterName), ZEMA_WA_FIELD(fitSaves),
};
#undef ZEMA_WA_FIELD

// The WorkArea with the blocks each context owns set aside, so that two
// contexts cloned alike compare equal. The getter cache is a cache of
// pointers into the context's own item table.
void MaskOwned(WorkArea* w) {
  for (BYTE*& b : w->undo) b = nullptr;
  w->ruleStack = nullptr;
  w->baseline = nullptr;
  w->lockDefault = nullptr;
  w->modules = nullptr;
  w->driverInfo = nullptr;
  w->printerInfo = nullptr;
  std::memset(&w->getters, 0, sizeof w->getters);
}

WorkArea* MaskedCopy(const WorkArea* w) {
  auto* copy = static_cast<WorkArea*>(KeepCopy(w, sizeof(WorkArea)));
  if (copy == nullptr) return nullptr;
  MaskOwned(copy);
  return copy;
}

ItemMut* ItemFlags(const ItemTable* t) {
  if (t == nullptr || t->count <= 0) return nullptr;
  auto* m = static_cast<ItemMut*>(std::malloc(sizeof(ItemMut) * t->count));  // filled whole below
  if (m == nullptr) return nullptr;
  for (int i = 0; i < t->count; ++i) m[i] = {t->records[i].attribute, t->records[i].state, t->records[i].runtimeFlags};
  return m;
}

bool ItemFlagsEqual(const ItemTable* t, const ItemMut* m, int count) {
  if (t == nullptr || t->count != count) return false;
  for (int i = 0; i < count; ++i) {
    const ItemRecord& r = t->records[i];
    if (r.attribute != m[i].attribute || r.state != m[i].state || r.runtimeFlags != m[i].runtimeFlags) return false;
  }
  return true;
}

// True when every byte of the block is zero; a missing block counts as
// zero.
bool AllZero(const BYTE* block, size_t bytes) {
  if (block == nullptr) return true;
  uint64_t any = 0;
  size_t i = 0;
  for (; i + sizeof any <= bytes; i += sizeof any) {
    uint64_t word;
    std::memcpy(&word, block + i, sizeof word);
    any |= word;
  }
  for (; i < bytes; ++i) any |= block[i];
  return any == 0;
}

// True when the undo, baseline and locked-default buffers are still as a
// new context has them before its build: all zero. A build is kept only
// when they are so before and after it, which says it left them alone
// without a digest of their bytes.
bool SettingsCopiesClear(const DriverContext* ctx) {
  const WorkArea* wa = ctx->work;
  if (wa == nullptr) return true;
  for (const BYTE* b : wa->undo)
    if (!AllZero(b, kDmSettingsBufferSize)) return false;
  return AllZero(wa->baseline, kDmSettingsBufferSize) && AllZero(wa->lockDefault, kDmSettingsBufferSize);
}

// A digest of everything else of the context that a kept build cannot give
// again: its tables, model record, module data and its resource libraries.
XXH64_hash_t Untouchables(DriverContext* ctx) {
  XXH3_state_t* s = XXH3_createState();
  if (s == nullptr) return 0;
  XXH3_64bits_reset(s);
  auto add = [s](const void* p, size_t n) {
    if (p != nullptr && n != 0) XXH3_64bits_update(s, p, n);
  };
  add(&ctx->langDll, sizeof ctx->langDll);
  add(&ctx->commonDll, sizeof ctx->commonDll);
  add(&ctx->pageId, sizeof ctx->pageId);
  add(ctx->model, sizeof(ModelRecord));
  if (const ItemTable* t = ctx->items; t != nullptr && t->count > 0) {
    // The records a run at a time, whole, with the flags a build may set
    // cleared: one digest call per run rather than one per field. The
    // ItemExtras are one block when every record points at its own entry
    // of the first record's block, as a clone makes them.
    constexpr int kRun = 64;
    ItemRecord run[kRun];
    const ItemExtra* extras = t->records[0].extra;
    bool oneBlock = extras != nullptr;
    for (int at = 0; at < t->count; at += kRun) {
      const int n = t->count - at < kRun ? t->count - at : kRun;
      std::memcpy(static_cast<void*>(run), &t->records[at], sizeof(ItemRecord) * n);
      for (int i = 0; i < n; ++i) {
        run[i].attribute = 0;
        run[i].state = 0;
        run[i].runtimeFlags = 0;
        oneBlock = oneBlock && run[i].extra == extras + at + i;
      }
      add(run, sizeof(ItemRecord) * n);
    }
    if (oneBlock) {
      add(extras, sizeof(ItemExtra) * t->count);
    } else {
      for (int i = 0; i < t->count; ++i) add(t->records[i].extra, sizeof(ItemExtra));
    }
  }
  if (const PageTable* p = ctx->pages) {
    for (int i = 0; i < p->count; ++i) {
      add(&p->pages[i], sizeof(PageRecord));
      add(p->pages[i].controls, sizeof(ControlRecord) * (p->pages[i].controlCount > 0 ? p->pages[i].controlCount : 0));
    }
  }
  if (const WorkArea* wa = ctx->work) {
    if (const ModuleList* m = wa->modules) {
      for (LONG i = 0; i < m->count; ++i) {
        add(&m->modules[i], sizeof(FeatureModule));
        if (m->modules[i].privateSize > 0) add(m->modules[i].privateData, static_cast<size_t>(m->modules[i].privateSize));
      }
    }
  }
  const XXH64_hash_t h = XXH3_64bits_digest(s);
  XXH3_freeState(s);
  return h;
}

// Only the engine's own build steps are kept: a replaced step (a test's)
// is asked every time, as it may answer differently.
bool EngineSteps() {
  const CtxSteps& now = CtxStepTable();
  const CtxSteps& def = CtxStepDefaults();
  return now.buildDefault == def.buildDefault && now.loadStoredItems == def.loadStoredItems &&
         now.adminPush == def.adminPush;
}

// What a handle of the context stands for in a build: the printer it
// names and whether it may write that printer's data (a build may store
// what it read, and stores through a handle that may not are refused). Two
// handles of one printer with one right build alike, so a build made
// through one is given to a context of the other. A handle that names no
// printer is taken as its value.
struct HandleId {
  WCHAR printer[kPlatPrinterIdentityChars];
  BOOL mayWrite;
  HANDLE value;  // set only when the handle names no printer
};

HandleId IdOf(HANDLE h) {
  HandleId id{};
  if (h != nullptr && !PlatPrinterIdentity(h, id.printer, kPlatPrinterIdentityChars, &id.mayWrite)) {
    id = HandleId{};
    id.value = h;
  }
  return id;
}

bool SameId(const HandleId& a, const HandleId& b) {
  return a.value == b.value && a.mayWrite == b.mayWrite &&
         std::memcmp(a.printer, b.printer, sizeof a.printer) == 0;
}

struct Key {
  HandleId printer;
  HandleId second;
  WORD flags;
  DWORD docMode;
  const DataImage* image;
  ULONGLONG generation;
  ULONGLONG stamp;
  CtxSteps steps;  // the step table the build ran with
};

bool SameKey(const Key& a, const Key& b) {
  return SameId(a.printer, b.printer) && SameId(a.second, b.second) && a.flags == b.flags && a.docMode == b.docMode &&
         a.image == b.image && a.generation == b.generation && a.stamp == b.stamp &&
         std::memcmp(&a.steps, &b.steps, sizeof(CtxSteps)) == 0;
}

struct Kept {
  Key key;
  WorkArea* before;  // the WorkArea as cloned, owned blocks masked
  ItemMut* itemsBefore;
  int itemCount;
  WorkArea* after;   // as built
  ItemMut* itemsAfter;
  BYTE* settings;    // the built settings; font tables in fonts
  // The built font tables' blocks, byte for byte (kFontTableKinds order);
  // null where the settings hold no table.
  BYTE* fonts[3];
  SIZE_T fontBytes[3];
  uint64_t lastUse;
};

void FreeKept(Kept* k) {
  if (k == nullptr) return;
  KeepFree(k->before);
  KeepFree(k->itemsBefore);
  KeepFree(k->after);
  KeepFree(k->itemsAfter);
  KeepFree(k->settings);
  for (BYTE* f : k->fonts) KeepFree(f);
  KeepFree(k);
}

std::mutex g_lock;
Kept* g_kept[kKeptBuilds];
// Whether the process has built a context before (see CtxBuildRecall).
std::atomic<bool> g_builtBefore{false};
uint64_t g_clock;
LONG g_hits;

Key KeyOf(DriverContext* ctx, WORD flags, DWORD docMode, ULONGLONG generation, ULONGLONG stamp) {
  Key k{};
  k.printer = IdOf(ctx->printer);
  k.second = ctx->second == ctx->printer ? k.printer : IdOf(ctx->second);
  k.flags = flags;
  k.docMode = docMode;
  k.image = ctx->image;
  k.generation = generation;
  k.stamp = stamp;
  k.steps = CtxStepTable();
  return k;
}

// Gives ctx the kept result (under g_lock). False when memory is short;
// nothing of ctx is changed then.
bool Apply(DriverContext* ctx, const Kept& k) {
  // Not cleared first: the copy fills the block whole.
  auto* settings = static_cast<BYTE*>(SysAllocUncleared(kDmSettingsBufferSize));
  if (settings == nullptr) return false;
  std::memcpy(settings, k.settings, kDmSettingsBufferSize);
  // Each table a block of its own, as the build allocated it.
  DWORD fonts[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (k.fonts[i] == nullptr) continue;
    void* block = SysAllocZeroed(k.fontBytes[i]);
    if (block != nullptr) {
      std::memcpy(block, k.fonts[i], k.fontBytes[i]);
      fonts[i] = HandleTableAdd(block);
      if (fonts[i] == 0) SysFree(block);
    }
    if (fonts[i] == 0) {
      for (DWORD f : fonts) FontTableFree(f);
      SysFree(settings);
      return false;
    }
  }
  for (int i = 0; i < 3; ++i) ItemWriteIn(settings, ItemFindById(ctx, kFontTableKinds[i].listItem), fonts[i]);
  ctx->settings = settings;
  for (int i = 0; i < k.itemCount; ++i) {
    ItemRecord& r = ctx->items->records[i];
    r.attribute = k.itemsAfter[i].attribute;
    r.state = k.itemsAfter[i].state;
    r.runtimeFlags = k.itemsAfter[i].runtimeFlags;
  }
  auto* wa = reinterpret_cast<BYTE*>(ctx->work);
  const auto* built = reinterpret_cast<const BYTE*>(k.after);
  for (const Field& f : kBuiltFields) std::memcpy(wa + f.offset, built + f.offset, f.size);
  CtxClearGetterCache(ctx);
  return true;
}

// True when the build changed the WorkArea only in its built fields.
bool OnlyBuiltFieldsChanged(const WorkArea* before, const WorkArea* after) {
  const auto* a = reinterpret_cast<const BYTE*>(before);
  const auto* b = reinterpret_cast<const BYTE*>(after);
  for (size_t i = 0; i < sizeof(WorkArea); ++i) {
    if (a[i] == b[i]) continue;
    bool inField = false;
    for (const Field& f : kBuiltFields) {
      if (i >= f.offset && i < f.offset + f.size) {
        inField = true;
        i = f.offset + f.size - 1;  // the rest of the field may differ too
        break;
      }
    }
    if (!inField) return false;
  }
  return true;
}

}  // namespace

struct CtxBuildNote {
  Key key;
  WorkArea* before;
  ItemMut* itemsBefore;
  int itemCount;
  XXH64_hash_t untouchables;
};

namespace {
void FreeNote(CtxBuildNote* n) {
  if (n == nullptr) return;
  KeepFree(n->before);
  KeepFree(n->itemsBefore);
  KeepFree(n);
}
}  // namespace

BOOL CtxBuildRecall(DriverContext* ctx, WORD flags, DWORD docMode, const void* printerInfo,
                    const void* driverInfo, CtxBuildNote** note) {
  *note = nullptr;
  if (ctx == nullptr || ctx->work == nullptr || ctx->items == nullptr || ctx->image == nullptr) return FALSE;
  if (printerInfo != nullptr || driverInfo != nullptr || !EngineSteps()) return FALSE;
  // The first build of a process is neither recalled (nothing is kept yet)
  // nor noted: the note (copies of the WorkArea and item flags, a digest of
  // the tables before and after) costs a good part of the build itself,
  // and a program that makes one context, to ask zemaexc one thing say,
  // would never use it. The second build is noted and kept for the third.
  if (!g_builtBefore.exchange(true, std::memory_order_relaxed)) return FALSE;
  // Both numbers are read before anything else: a change made while the
  // steps run moves them past what is kept with the result.
  const ULONGLONG generation = PlatStoreGeneration();
  const ULONGLONG stamp = PlatStateStamp();
  if (generation == 0 || stamp == 0) return FALSE;
  const Key key = KeyOf(ctx, flags, docMode, generation, stamp);
  WorkArea* before = MaskedCopy(ctx->work);
  if (before == nullptr) return FALSE;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    for (Kept* k : g_kept) {
      if (k == nullptr || !SameKey(k->key, key)) continue;
      if (std::memcmp(k->before, before, sizeof(WorkArea)) != 0) continue;
      if (!ItemFlagsEqual(ctx->items, k->itemsBefore, k->itemCount)) continue;
      if (!Apply(ctx, *k)) break;
      k->lastUse = ++g_clock;
      ++g_hits;
      KeepFree(before);
      return TRUE;
    }
  }
  auto* n = static_cast<CtxBuildNote*>(KeepAlloc(sizeof(CtxBuildNote)));
  if (n == nullptr) {
    KeepFree(before);
    return FALSE;
  }
  n->key = key;
  n->before = before;
  n->itemCount = ctx->items->count;
  n->itemsBefore = ItemFlags(ctx->items);
  n->untouchables = Untouchables(ctx);
  if (n->itemsBefore == nullptr || n->untouchables == 0 || !SettingsCopiesClear(ctx)) {
    FreeNote(n);
    return FALSE;
  }
  *note = n;
  return FALSE;
}

void CtxBuildKeep(DriverContext* ctx, CtxBuildNote* note) {
  if (note == nullptr) return;
  Kept* k = nullptr;
  bool keep = ctx != nullptr && ctx->settings != nullptr && ctx->work != nullptr &&
              PlatStoreGeneration() == note->key.generation && PlatStateStamp() == note->key.stamp &&
              ctx->image == note->key.image && SettingsCopiesClear(ctx) && Untouchables(ctx) == note->untouchables;
  if (keep) {
    k = static_cast<Kept*>(KeepAlloc(sizeof(Kept)));
    keep = k != nullptr;
  }
  if (keep) {
    k->key = note->key;
    k->before = note->before;
    k->itemsBefore = note->itemsBefore;
    k->itemCount = note->itemCount;
    note->before = nullptr;
    note->itemsBefore = nullptr;
    k->after = MaskedCopy(ctx->work);
    k->itemsAfter = ItemFlags(ctx->items);
    k->settings = static_cast<BYTE*>(KeepAlloc(kDmSettingsBufferSize));
    keep = k->after != nullptr && k->itemsAfter != nullptr && k->settings != nullptr &&
           OnlyBuiltFieldsChanged(k->before, k->after);
  }
  if (keep) {
    std::memcpy(k->settings, ctx->settings, kDmSettingsBufferSize);
    // The font tables are kept as bytes of their own (the context frees
    // its tables with itself, and a kept build holds no handle). A handle
    // that names no block cannot be given again.
    for (int i = 0; i < 3 && keep; ++i) {
      const DWORD live = static_cast<DWORD>(ItemReadIn(ctx->settings, ItemFindById(ctx, kFontTableKinds[i].listItem)));
      if (live == 0) continue;
      void* block = HandleTableGet(live);
      const SIZE_T bytes = block != nullptr ? GlobalSize(static_cast<HGLOBAL>(block)) : 0;
      k->fonts[i] = bytes != 0 ? static_cast<BYTE*>(KeepAlloc(bytes)) : nullptr;
      keep = k->fonts[i] != nullptr;
      if (keep) {
        std::memcpy(k->fonts[i], block, bytes);
        k->fontBytes[i] = bytes;
      }
    }
  }
  FreeNote(note);
  if (!keep) {
    FreeKept(k);
    return;
  }
  Kept* evicted = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    k->lastUse = ++g_clock;
    int slot = 0;
    for (int i = 0; i < kKeptBuilds; ++i) {
      if (g_kept[i] == nullptr) {
        slot = i;
        break;
      }
      if (g_kept[i]->lastUse < g_kept[slot]->lastUse) slot = i;
    }
    evicted = g_kept[slot];
    g_kept[slot] = k;
  }
  FreeKept(evicted);
}

void CtxBuildForgetAll() {
  Kept* out[kKeptBuilds];
  {
    std::lock_guard<std::mutex> guard(g_lock);
    for (int i = 0; i < kKeptBuilds; ++i) {
      out[i] = g_kept[i];
      g_kept[i] = nullptr;
    }
  }
  for (Kept* k : out) FreeKept(k);
}

int CtxBuildKeptCount() {
  std::lock_guard<std::mutex> guard(g_lock);
  int n = 0;
  for (Kept* k : g_kept) n += k != nullptr;
  return n;
}

LONG CtxBuildHits() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_hits;
}
