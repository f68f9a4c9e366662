// The undo stack, item-state copies and font tables (snapshots.h).
#include "settings/item_ids.h"
#include "settings/snapshots.h"

#include <cstring>

#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/handle_table.h"
#include "settings/item_store.h"
#include "settings/modules.h"
#include "settings/res_text.h"

namespace {

// Frees the font tables whose handles a settings copy holds and zeroes
// them there.
void FreeFontsIn(DriverContext* ctx, BYTE* buffer) {
  if (buffer == nullptr) return;
  for (const FontTableKind& k : kFontTableKinds) {
    ItemRecord* list = ItemFindById(ctx, k.listItem);
    FontTableFree(static_cast<DWORD>(ItemReadIn(buffer, list)));
    ItemWriteIn(buffer, list, 0);
    ItemWriteIn(buffer, ItemFindById(ctx, k.countItem), 0);
  }
}

// Replaces the font-table handles of a copy just made from another buffer
// by handles of its own duplicates (0 and count 0 when a duplicate fails).
void OwnFontsIn(DriverContext* ctx, BYTE* buffer) {
  if (buffer == nullptr) return;
  for (const FontTableKind& k : kFontTableKinds) {
    ItemRecord* list = ItemFindById(ctx, k.listItem);
    ItemRecord* count = ItemFindById(ctx, k.countItem);
    LONG n = static_cast<LONG>(ItemReadIn(buffer, count));
    DWORD copy = FontTableDup(static_cast<DWORD>(ItemReadIn(buffer, list)), n, k.entrySize);
    ItemWriteIn(buffer, list, copy);
    ItemWriteIn(buffer, count, copy ? n : 0);
  }
}

// A level a keeping push moved out from under level 2, with the font
// tables its buffer names; the most recent first.
struct KeptLevel {
  KeptLevel* next;
  DWORD refresh;
  BYTE settings[kDmSettingsBufferSize];
};

// Level 0 := 1 (its tables move with it), then level 1 := a copy of level 2
// (level 2 keeps its content and its tables, so level 1 gets duplicates).
// When a level is kept below level 2, everything moves up one instead and
// the kept level becomes level 2 again.
void ShiftUp(DriverContext* ctx) {
  WorkArea* wa = ctx->work;
  std::memcpy(wa->undo[0], wa->undo[1], kDmSettingsBufferSize);
  wa->undoRefresh[0] = wa->undoRefresh[1];
  if (auto* kept = static_cast<KeptLevel*>(wa->undoKept)) {
    std::memcpy(wa->undo[1], wa->undo[2], kDmSettingsBufferSize);
    wa->undoRefresh[1] = wa->undoRefresh[2];
    std::memcpy(wa->undo[2], kept->settings, kDmSettingsBufferSize);
    wa->undoRefresh[2] = kept->refresh;
    wa->undoKept = kept->next;
    SysFree(kept);
    return;
  }
  std::memcpy(wa->undo[1], wa->undo[2], kDmSettingsBufferSize);
  wa->undoRefresh[1] = wa->undoRefresh[2];
  OwnFontsIn(ctx, wa->undo[1]);
}

// The three undo levels, made zero-filled here when the context was
// created without them (the programming interfaces' contexts); false when
// the context has no settings or a level cannot be made.
bool HasStack(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr || ctx->settings == nullptr) return false;
  for (BYTE*& b : wa->undo) {
    if (b == nullptr) b = static_cast<BYTE*>(SysAllocZeroed(kDmSettingsBufferSize));
    if (b == nullptr) return false;
  }
  return true;
}

// The list behind a handle item when it really holds entry n, else null.
const FontListEntry* FontList(DriverContext* ctx, WORD listItem, LONG count, LONG n) {
  DWORD h = static_cast<DWORD>(ItemGetById(ctx, listItem));
  if (n >= FontTableEntries(h, count, sizeof(FontListEntry))) return nullptr;
  return static_cast<const FontListEntry*>(HandleTableGet(h));
}

}  // namespace

namespace {

void Push(DriverContext* ctx, bool keep) {
  if (!HasStack(ctx)) return;
  WorkArea* wa = ctx->work;
  // A keeping push (and any push made while a level is kept, so that the
  // kept levels stay in order) moves the oldest level aside with its
  // tables; a plain push loses it at the fourth nesting, tables and all.
  KeptLevel* kept = nullptr;
  if (keep || wa->undoKept != nullptr) kept = static_cast<KeptLevel*>(SysAllocZeroed(sizeof(KeptLevel)));
  if (kept != nullptr) {
    std::memcpy(kept->settings, wa->undo[2], kDmSettingsBufferSize);
    kept->refresh = wa->undoRefresh[2];
    kept->next = static_cast<KeptLevel*>(wa->undoKept);
    wa->undoKept = kept;
  } else {
    FreeFontsIn(ctx, wa->undo[2]);
  }
  std::memcpy(wa->undo[2], wa->undo[1], kDmSettingsBufferSize);
  wa->undoRefresh[2] = wa->undoRefresh[1];
  std::memcpy(wa->undo[1], wa->undo[0], kDmSettingsBufferSize);
  wa->undoRefresh[1] = wa->undoRefresh[0];
  std::memcpy(wa->undo[0], ctx->settings, kDmSettingsBufferSize);
  wa->undoRefresh[0] = wa->refreshFlags;
  OwnFontsIn(ctx, wa->undo[0]);
  ModBroadcast(ctx, kModEvSnapshotPushed, nullptr);
}

}  // namespace

void CtxPushSnapshot(DriverContext* ctx) { Push(ctx, false); }

void CtxPushSnapshotKeep(DriverContext* ctx) { Push(ctx, true); }

void CtxPopSnapshot(DriverContext* ctx, int restore) {
  if (!HasStack(ctx)) return;
  WorkArea* wa = ctx->work;
  if (restore) {
    // The live tables are the replacements made since the push: they go,
    // and level 0's copies become the live ones.
    FreeFontsIn(ctx, ctx->settings);
    std::memcpy(ctx->settings, wa->undo[0], kDmSettingsBufferSize);
    std::memset(wa->undo[0], 0, kDmSettingsBufferSize);
    wa->refreshFlags = wa->undoRefresh[0];
    wa->changed = 0;
    if (ItemTable* t = ctx->items) {
      for (int i = 0; i < t->count; ++i) t->records[i].state &= ~kItemChangeMarkMask;
    }
    ModBroadcast(ctx, kModEvSnapshotRestored, nullptr);
  } else {
    // The state before the change is dropped with level 0's tables.
    FreeFontsIn(ctx, wa->undo[0]);
  }
  ShiftUp(ctx);
}

void CtxPopSnapshotTo(DriverContext* ctx, BYTE* before) {
  if (ctx == nullptr || ctx->settings == nullptr || before == nullptr) return;
  if (HasStack(ctx)) {
    // A plain restoring pop lets go of the tables the live buffer names,
    // which are the ones `before` names: they are kept out of its reach,
    // and a live table `before` does not name (made since the push) goes.
    for (const FontTableKind& k : kFontTableKinds) {
      ItemRecord* list = ItemFindById(ctx, k.listItem);
      const DWORD live = static_cast<DWORD>(ItemReadIn(ctx->settings, list));
      if (live != static_cast<DWORD>(ItemReadIn(before, list))) FontTableFree(live);
      ItemWriteIn(ctx->settings, list, 0);
    }
    CtxPopSnapshot(ctx, 1);
    FreeFontsIn(ctx, ctx->settings);  // the level's duplicates, now live
  }
  std::memcpy(ctx->settings, before, kDmSettingsBufferSize);
}

void CtxFreeSnapshotFonts(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr) return;
  while (auto* kept = static_cast<KeptLevel*>(wa->undoKept)) {
    if (ctx->items != nullptr) FreeFontsIn(ctx, kept->settings);
    wa->undoKept = kept->next;
    SysFree(kept);
  }
  if (ctx->items == nullptr) return;
  for (BYTE* b : wa->undo) FreeFontsIn(ctx, b);
}

ItemStateBlock* CtxSaveItemStates(DriverContext* ctx) {
  if (ctx == nullptr || ctx->items == nullptr) return nullptr;
  auto* block = static_cast<ItemStateBlock*>(SysAllocZeroed(sizeof(ItemStateBlock)));
  if (block == nullptr) return nullptr;
  const int n = ctx->items->count > 0 ? ctx->items->count : 0;
  // The copy below writes every record whole, so the block is not cleared
  // first (some 95 KB); the one record of an empty table, which nothing
  // reads, is.
  block->records =
      static_cast<ItemRecord*>(n ? SysAllocUncleared(sizeof(ItemRecord) * n) : SysAllocZeroed(sizeof(ItemRecord)));
  if (block->records == nullptr) {
    SysFree(block);
    return nullptr;
  }
  block->count = static_cast<SHORT>(n);
  std::memcpy(block->records, ctx->items->records, sizeof(ItemRecord) * n);
  return block;
}

void CtxRestoreItemStates(DriverContext* ctx, ItemStateBlock* block) {
  if (block == nullptr) return;
  if (ctx != nullptr && ctx->items != nullptr) {
    // The context's own count decides; a block from a smaller table only
    // restores what it has.
    int n = ctx->items->count < block->count ? ctx->items->count : block->count;
    std::memcpy(ctx->items->records, block->records, sizeof(ItemRecord) * (n > 0 ? n : 0));
  }
  SysFree(block->records);
  SysFree(block);
}

// ---------------------------------------------------------------------------
// Fonts.

int CtxGetDeviceFontCount(DriverContext* ctx) {
  return static_cast<int>(ItemGetById(ctx, ItemId::zdmDeviceFontNum) + ItemGetById(ctx, ItemId::zdmOptionFontNum));
}

namespace {
int CopyField(WCHAR* buffer, int chars, const WCHAR* field, size_t fieldChars) {
  if (buffer == nullptr || chars < 1) return 0;
  size_t n = DmFieldTextLength(field, fieldChars * sizeof(WCHAR));
  if (n > static_cast<size_t>(chars - 1)) n = static_cast<size_t>(chars - 1);
  std::memcpy(buffer, field, n * sizeof(WCHAR));
  buffer[n] = 0;
  return static_cast<int>(n);
}
}  // namespace

int CtxGetDeviceFontName(DriverContext* ctx, int n, WCHAR* buffer, int chars) {
  if (buffer == nullptr || chars < 1) return 0;
  buffer[0] = 0;
  if (n < 0) return 0;
  LONG devices = static_cast<LONG>(ItemGetById(ctx, ItemId::zdmDeviceFontNum));
  LONG options = static_cast<LONG>(ItemGetById(ctx, ItemId::zdmOptionFontNum));
  const FontListEntry* list = nullptr;
  if (n < devices) {
    list = FontList(ctx, ItemId::zdmDeviceFont, devices, n);
  } else if (n - devices < options) {
    list = FontList(ctx, ItemId::zdmOptionFont, options, n - devices);
    n -= devices;
  }
  if (list == nullptr) return 0;
  return CopyField(buffer, chars, list[n].name, 32);
}

void CtxSetFontSubstTable(DriverContext* ctx, LONG count, FontSubstEntry* table) {
  if (ctx == nullptr || ctx->settings == nullptr) {
    SysFree(table);
    return;
  }
  ItemRecord* list = ItemFindById(ctx, ItemId::zdmFontTable);
  ItemRecord* num = ItemFindById(ctx, ItemId::zdmFontTableNum);
  FontTableFree(static_cast<DWORD>(ItemRead(ctx, list)));
  ItemWrite(ctx, list, 0);
  ItemWrite(ctx, num, 0);
  if (table == nullptr) {
    CtxStepTable().loadDefaultFontTable(ctx);
    return;
  }
  DWORD h = HandleTableAdd(table);
  if (h == 0) {
    SysFree(table);
    return;
  }
  ItemWrite(ctx, list, h);
  ItemWrite(ctx, num, count);
}

void CtxFindFontSubst(DriverContext* ctx, const WCHAR* face, WCHAR* buffer, int chars) {
  DWORD h = static_cast<DWORD>(ItemGetById(ctx, ItemId::zdmFontTable));
  auto* table = static_cast<const FontSubstEntry*>(HandleTableGet(h));
  LONG count = FontTableEntries(h, static_cast<LONG>(ItemGetById(ctx, ItemId::zdmFontTableNum)),
                                sizeof(FontSubstEntry));
  if (table != nullptr && face != nullptr) {
    for (LONG i = 0; i < count; ++i) {
      size_t n = DmFieldTextLength(table[i].face, sizeof table[i].face);
      if (ResWideLength(face) == n && std::memcmp(face, table[i].face, n * sizeof(WCHAR)) == 0) {
        CopyField(buffer, chars, table[i].device, 32);
        return;
      }
    }
  }
  CtxGetDeviceFontName(ctx, 0, buffer, chars);
}

void CtxGetDefaultFontName(DriverContext* ctx, WCHAR* buffer, int chars) {
  WCHAR path[kPathChars];
  CtxStepTable().resourceDllPath(ctx, path);
  // The two characters before the extension name the language.
  size_t len = ResWideLength(path);
  size_t dot = len;
  while (dot > 0 && path[dot - 1] != u'.' && path[dot - 1] != u'\\') --dot;
  bool japanese = false;
  if (dot >= 3 && path[dot - 1] == u'.') {
    WCHAR a = path[dot - 3], b = path[dot - 2];
    japanese = (a == u'J' || a == u'j') && (b == u'P' || b == u'p');
  }
  ResWideCopy(buffer, chars, japanese ? u"ＭＳ Ｐゴシック" : u"Arial");
}
