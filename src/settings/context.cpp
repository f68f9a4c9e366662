// DriverContext creation, destruction and the settings snapshot (context.h).
// A context is cloned from the template: its own item table (with one
// ItemExtra per record), page table with control arrays, model record and
// WorkArea; then the creation steps (context_steps.h) load the data image,
// build the default settings and load the stored items.
#include "settings/context.h"
#include "settings/context_cache.h"
#include "settings/context_builds.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/font_tables.h"
#include "settings/item_store.h"
#include "settings/build_constants.h"
#include "settings/context_services.h"
#include "settings/modules.h"
#include "settings/res_text.h"
#include "settings/res_strings.h"
#include "settings/snapshots.h"
#include "settings/sys_printer.h"
#include "plat/load.h"
#include "win/kernel.h"
#include "win/winspool.h"

namespace {

// The template's all-zero WorkArea image.
WorkArea g_templateWork{};
DriverContext g_template{};
// The template is built on first use and freed at library detach
// (CtxFreeTemplate); a library attached again builds it anew, which a
// once-only flag would not allow.
std::mutex g_templateLock;
std::atomic<bool> g_templateBuilt{false};
// The template's own item table is built apart, when a caller first looks
// items up on the template itself: a context clones its table from the
// static catalogue, so a process that only creates contexts never pays for
// the template's copy.
std::atomic<bool> g_templateItemsBuilt{false};

void BuildTemplate() {
  g_template.pages = const_cast<PageTable*>(TabGetPageTable());
  g_template.featureNames = ItemFeatureNames();
  g_template.valueNamesFirst = ItemValueNamesFirst();
  g_template.valueNamesSecond = ItemValueNamesSecond();
  g_template.messageNames = ItemMessageNames();
  g_template.model = const_cast<ModelRecord*>(TabGetModelRecord());
  g_template.work = &g_templateWork;
}

// A deep copy of a page table: header, page array and each control array.
PageTable* CopyPageTable(const PageTable* src) {
  auto* t = static_cast<PageTable*>(SysAllocZeroed(sizeof(PageTable)));
  if (t == nullptr) return nullptr;
  if (src == nullptr || src->count <= 0 || src->pages == nullptr) return t;
  t->pages = static_cast<PageRecord*>(SysAllocZeroed(sizeof(PageRecord) * src->count));
  if (t->pages == nullptr) {
    SysFree(t);
    return nullptr;
  }
  t->count = src->count;
  for (int i = 0; i < src->count; ++i) {
    t->pages[i] = src->pages[i];
    t->pages[i].controls = nullptr;
    const PageRecord& sp = src->pages[i];
    if (sp.controlCount > 0 && sp.controls != nullptr) {
      // Not cleared first: the copy fills the array whole.
      auto* c = static_cast<ControlRecord*>(SysAllocUncleared(sizeof(ControlRecord) * sp.controlCount));
      if (c == nullptr) return t;  // caller sees the missing array and gives up
      std::memcpy(c, sp.controls, sizeof(ControlRecord) * sp.controlCount);
      t->pages[i].controls = c;
    }
  }
  return t;
}

constexpr DWORD kProgrammingKinds = kCtxKindStatusApi | kCtxKindPjlApi;

bool PageTableComplete(const PageTable* t, const PageTable* src) {
  if (t == nullptr) return false;
  if (src == nullptr) return true;
  for (int i = 0; i < t->count; ++i) {
    if (src->pages[i].controlCount > 0 && src->pages[i].controls && !t->pages[i].controls) {
      return false;
    }
  }
  return true;
}

void FreePageTable(PageTable* t) {
  if (t == nullptr) return;
  for (int i = 0; i < t->count; ++i) SysFree(t->pages[i].controls);
  SysFree(t->pages);
  SysFree(t);
}

// Frees what the context holds and the context itself, in the documented
// order. Tolerates a context that creation left half built.
void DestroyNow(DriverContext* ctx, WORD mode) {
  WorkArea* wa = ctx->work;
  if (wa != nullptr) {
    CtxFreeFontLists(ctx);
    SysFree(wa->baseline);
    wa->baseline = nullptr;
    SysFree(wa->lockDefault);
    wa->lockDefault = nullptr;
  }
  // Modes 0, 4 and 5 free the live font buffers; any other mode leaves them
  // to the caller that took them over.
  if (mode == kReleasePark || mode == kReleaseParkCaps || mode == kReleaseDestroy) {
    CtxStepTable().freeFontBuffers(ctx);
  }
  ResFreeDlls(ctx);
  if (ctx->image != nullptr) CtxStepTable().freeImageUse(ctx);
  // The undo levels own their own font-table copies (snapshots.cpp); they
  // are found through the item table, so they go before it.
  if (wa != nullptr) CtxFreeSnapshotFonts(ctx);
  ItemTableFree(ctx->items);
  ctx->items = nullptr;
  CtxClearGetterCache(ctx);
  FreePageTable(ctx->pages);
  ctx->pages = nullptr;
  SysFree(ctx->model);
  SysFree(ctx->settings);
  ctx->settings = nullptr;
  if (wa != nullptr) {
    for (BYTE*& b : wa->undo) {
      SysFree(b);
      b = nullptr;
    }
    ModUnloadAll(ctx);
    // The sheets' two GDI objects are made and deleted by the window code
    // that owns them; the engine only carries the handles.
    SysFreeDriverInfoCopy(wa->driverInfo);
    SysFreePrinterInfoCopy(wa->printerInfo);
    SysFree(wa);
  }
  SysFree(ctx);
}

// Steps 5-10: everything but the image and the settings. False when an
// allocation failed (the caller destroys what was built).
// The template without its item table (see g_templateItemsBuilt).
DriverContext* TemplateBase() {
  if (!g_templateBuilt.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> guard(g_templateLock);
    if (!g_templateBuilt.load(std::memory_order_relaxed)) {
      BuildTemplate();
      g_templateBuilt.store(true, std::memory_order_release);
    }
  }
  return &g_template;
}

bool CloneFromTemplate(DriverContext* ctx, WORD flags, DWORD kind, DWORD docMode,
                       const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driverInfo) {
  DriverContext* tpl = TemplateBase();
  ctx->featureNames = tpl->featureNames;
  ctx->valueNamesFirst = tpl->valueNamesFirst;
  ctx->valueNamesSecond = tpl->valueNamesSecond;
  ctx->messageNames = tpl->messageNames;

  ctx->items = ItemTableClone(ItemGetStaticTable());
  if (ctx->items == nullptr) return false;
  // The programming interfaces' contexts show no pages: their copy of the
  // page table (some 60 KB in as many blocks as pages with controls) is
  // made when something first asks for it (CtxPageTable).
  if (!(kind & kProgrammingKinds)) {
    ctx->pages = CopyPageTable(tpl->pages);
    if (!PageTableComplete(ctx->pages, tpl->pages)) return false;
  }
  // The model record and the WorkArea are copied whole from the template,
  // so their blocks are not cleared first.
  ctx->model = static_cast<ModelRecord*>(SysAllocUncleared(sizeof(ModelRecord)));
  if (ctx->model == nullptr) return false;
  std::memcpy(ctx->model, tpl->model, sizeof(ModelRecord));

  auto* wa = static_cast<WorkArea*>(SysAllocUncleared(sizeof(WorkArea)));
  if (wa == nullptr) return false;
  ctx->work = wa;
  std::memcpy(wa, tpl->work, sizeof(WorkArea));
  // The slots of the template's block would name the template's table.
  CtxClearGetterCache(ctx);
  std::memset(&wa->jc, 0, sizeof wa->jc);
  wa->connection = 0;
  wa->attributesKnown = 0;
  wa->attributes = 0;
  wa->conflictGuardExtra = 0;
  SysCachePrinterInfo(info, ctx);
  if (driverInfo != nullptr) {
    wa->driverInfo = SysCopyDriverInfo(driverInfo);
    if (wa->driverInfo == nullptr) return false;
  }
  if (info != nullptr) {
    wa->printerInfo = SysCopyPrinterInfo(info);
    if (wa->printerInfo == nullptr) return false;
  }
  wa->undoKept = nullptr;
  // The programming interfaces seldom push a snapshot: their contexts get
  // the three undo levels (some 30 KB of fresh pages) at the first push
  // (snapshots.cpp); every other context has them from the start.
  for (BYTE*& b : wa->undo) {
    b = nullptr;
    if (kind & kProgrammingKinds) continue;
    b = static_cast<BYTE*>(SysAllocZeroed(kDmSettingsBufferSize));
    if (b == nullptr) return false;
  }
  std::memset(wa->drawCache, 0, sizeof wa->drawCache);
  wa->drawCacheExtra = 0;
  wa->gdiObjects[0] = wa->gdiObjects[1] = nullptr;
  wa->useMutex = (flags & kCtxFlagNoMutex) ? 0 : 1;
  wa->testAdmin = (flags & kCtxFlagSkipAdminTest) ? 0 : 1;
  wa->contextType = flags & kCtxTypeMask;
  wa->kind = kind;
  wa->sheet.fMode = docMode;

  // What the settings need before the creation steps run: the driver name
  // and model flags, the language section, the baseline (and, with the
  // settings lock, the locked-default) buffers, then the feature modules.
  const int type = flags & kCtxTypeMask;
  if (type == 0 || type == 1 || type == 3) CtxStepTable().fillDriverName(ctx);
  wa->modelFlags = CtxLookupModelFlags(ctx);
  CtxStepTable().initLanguageSection(ctx);
  wa->baseline = static_cast<BYTE*>(SysAllocZeroed(kDmSettingsBufferSize));
  if (wa->baseline == nullptr) return false;
  if (CtxSettingsLockBuilt(ctx)) {
    wa->lockDefault = static_cast<BYTE*>(SysAllocZeroed(kDmSettingsBufferSize));
    if (wa->lockDefault == nullptr) return false;
  }
  ModLoadAll(ctx);
  return true;
}

}  // namespace

void CtxClearGetterCache(DriverContext* ctx) {
  if (ctx != nullptr && ctx->work != nullptr) std::memset(&ctx->work->getters, 0, sizeof(GetterCache));
}

DriverContext* CtxGetTemplate() {
  DriverContext* tpl = TemplateBase();
  if (!g_templateItemsBuilt.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> guard(g_templateLock);
    if (!g_templateItemsBuilt.load(std::memory_order_relaxed)) {
      tpl->items = ItemTableClone(ItemGetStaticTable());
      g_templateItemsBuilt.store(true, std::memory_order_release);
    }
  }
  return tpl;
}

PageTable* CtxPageTable(DriverContext* ctx) {
  if (ctx == nullptr) return nullptr;
  if (ctx->pages == nullptr && ctx != &g_template) {
    const PageTable* src = TemplateBase()->pages;
    PageTable* copy = CopyPageTable(src);
    if (!PageTableComplete(copy, src)) {
      FreePageTable(copy);
      return nullptr;
    }
    ctx->pages = copy;
  }
  return ctx->pages;
}

void CtxFreeTemplate() {
  CtxBuildForgetAll();
  ItemTableFreeCloneImage();
  std::lock_guard<std::mutex> guard(g_templateLock);
  if (!g_templateBuilt.load(std::memory_order_relaxed)) return;
  ItemTableFree(g_template.items);
  g_template = DriverContext{};
  g_templateItemsBuilt.store(false, std::memory_order_release);
  g_templateBuilt.store(false, std::memory_order_release);
}

DriverContext* CtxCreate(HANDLE printer, HANDLE second, DWORD reserved, WORD flags, DWORD kind,
                         DWORD docMode, const PRINTER_INFO_2W* printerInfo,
                         const DRIVER_INFO_3W* driverInfo) {
  // The printer's stored state is read as one load: a file that the steps
  // below ask again and again (the printer and driver records, the
  // registry keys, the printer data) is checked once per context.
  const PlatLoadScope load;
  const CtxSteps& steps = CtxStepTable();
  // 1. Installation marks every kind (before the graphics kind is mapped,
  // so that 0x10000 becomes 0x50000 during installation).
  if (steps.isInstallInProgress()) kind |= kCtxKindInstall;
  // 3.
  if (kind == kCtxKindGraphicsCaller) kind = kCtxKindGraphics;
  // A parked context is found by the printer's name alone: without the
  // caller's information, the spooler's quick answer of names keys the
  // search, and the full information is fetched only when nothing is found.
  // With nothing parked for the kind (the expired contexts destroyed
  // first, as every lookup does) no name is asked for.
  const bool parked = CtxCacheParkedFor(kind) != 0;
  if (printerInfo == nullptr && parked) {
    if (PRINTER_INFO_4W* names = SysGetPrinterNames(printer)) {
      PRINTER_INFO_2W key{};
      key.pServerName = names->pServerName;
      key.pPrinterName = names->pPrinterName;
      key.Attributes = names->Attributes;
      DriverContext* parked = CtxCacheLookup(printer, second, reserved, flags, kind, docMode, &key);
      SysFree(names);
      if (parked != nullptr) return parked;
    }
  }
  // 2. The printer information: the caller's, or fetched and freed at the end.
  BYTE* fetched = nullptr;
  const PRINTER_INFO_2W* info = printerInfo;
  if (info == nullptr) {
    fetched = SysGetPrinter(printer, 2);
    info = reinterpret_cast<const PRINTER_INFO_2W*>(fetched);
  }
  // 4. A parked context comes back as it was.
  DriverContext* ctx = parked ? CtxCacheLookup(printer, second, reserved, flags, kind, docMode, info) : nullptr;
  if (ctx != nullptr) {
    SysFree(fetched);
    return ctx;
  }
  // 5.
  ctx = static_cast<DriverContext*>(SysAllocZeroed(sizeof(DriverContext)));
  if (ctx == nullptr) {
    SysFree(fetched);
    return nullptr;
  }
  ctx->printer = printer;
  ctx->second = second;
  // 6-10.
  if (!CloneFromTemplate(ctx, flags, kind, docMode, info, driverInfo)) {
    DestroyNow(ctx, kReleaseDestroy);
    SysFree(fetched);
    return nullptr;
  }
  const int type = flags & kCtxTypeMask;
  if (type <= 3) {
    // 11.
    if (!steps.loadImage(ctx)) {
      ctx->settings = nullptr;
      DestroyNow(ctx, kReleaseDestroy);
      SysFree(fetched);
      return nullptr;
    }
    // 12. A build kept from an earlier context cloned alike, with nothing
    // stored changed since, gives the settings the steps would give.
    CtxBuildNote* note = nullptr;
    if (!CtxBuildRecall(ctx, flags, docMode, printerInfo, driverInfo, &note)) {
      // Without default settings nothing after this can work: the stored
      // items and the snapshot would run on a null buffer.
      ctx->settings = steps.buildDefault(ctx, type);
      if (ctx->settings == nullptr) {
        CtxBuildKeep(ctx, note);
        DestroyNow(ctx, kReleaseDestroy);
        SysFree(fetched);
        return nullptr;
      }
      if (type == 0 || (flags & kCtxFlagLoadStored)) steps.loadStoredItems(ctx);
      if (type == 0) steps.adminPush(ctx);
      CtxBuildKeep(ctx, note);
    }
    CtxSnapshotSettings(ctx);
  }
  // 13.
  SysFree(fetched);
  return ctx;
}

DriverContext* CtxCreateBasic(HANDLE printer, HANDLE second, DWORD reserved, DWORD kind) {
  return CtxCreate(printer, second, reserved, 0, kind, 0, nullptr, nullptr);
}

DriverContext* CtxCreateWithPrinterInfo(HANDLE printer, HANDLE second, DWORD reserved,
                                        DWORD kind, const PRINTER_INFO_2W* printerInfo) {
  return CtxCreate(printer, second, reserved, 0, kind, 0, printerInfo, nullptr);
}

DriverContext* CtxCreateWithInfo(HANDLE printer, HANDLE second, DWORD reserved, DWORD kind,
                                 const PRINTER_INFO_2W* printerInfo,
                                 const DRIVER_INFO_3W* driverInfo) {
  return CtxCreate(printer, second, reserved, 0, kind, 0, printerInfo, driverInfo);
}

DriverContext* CtxCreateWithFlags(HANDLE printer, HANDLE second, DWORD reserved, WORD flags,
                                  DWORD kind, const PRINTER_INFO_2W* printerInfo,
                                  const DRIVER_INFO_3W* driverInfo) {
  return CtxCreate(printer, second, reserved, flags, kind, 0, printerInfo, driverInfo);
}

DriverContext* CtxCreateWithMode(HANDLE printer, HANDLE second, DWORD reserved, DWORD kind,
                                 DWORD docMode, const PRINTER_INFO_2W* printerInfo,
                                 const DRIVER_INFO_3W* driverInfo) {
  return CtxCreate(printer, second, reserved, 0, kind, docMode, printerInfo, driverInfo);
}

DriverContext* CtxCreateNoDriverInfo(HANDLE printer, HANDLE second, DWORD reserved, WORD flags,
                                     DWORD kind, DWORD docMode,
                                     const PRINTER_INFO_2W* printerInfo) {
  return CtxCreate(printer, second, reserved, flags, kind, docMode, printerInfo, nullptr);
}

void CtxRelease(DriverContext* ctx) { CtxReleaseEx(ctx, kReleasePark); }

void CtxDestroy(DriverContext* ctx, WORD mode) { CtxReleaseEx(ctx, mode); }

void CtxReleaseEx(DriverContext* ctx, WORD mode) {
  if (ctx == nullptr) return;
  if (mode == kReleaseDestroy) {
    DestroyNow(ctx, mode);
    return;
  }
  // CtxCachePark hands back what must go: ctx itself when it is not parked
  // (any mode but 0 and 4), or a context it evicted.
  DriverContext* out = CtxCachePark(ctx, mode);
  if (out == nullptr) return;
  // An evicted context is destroyed fully; ctx itself in its own mode.
  DestroyNow(out, out == ctx ? mode : kReleaseDestroy);
}

// ---------------------------------------------------------------------------
// Settings snapshot.

int CtxSnapshotSettings(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr || wa->baseline == nullptr || ctx->settings == nullptr) return 0;
  // The baseline owns its own font tables: free the previous copies before
  // the live bytes (with the live handles) are copied over them.
  CtxFreeFontLists(ctx);
  std::memcpy(wa->baseline, ctx->settings, kDmSettingsBufferSize);
  for (const FontTableKind& k : kFontTableKinds) {
    LONG count = static_cast<LONG>(ItemGetById(ctx, k.countItem));
    DWORD live = static_cast<DWORD>(ItemGetById(ctx, k.listItem));
    DWORD copy = (count != 0) ? FontTableDup(live, count, k.entrySize) : 0;
    ItemSetBaselineById(ctx, k.countItem, copy ? count : 0);
    ItemSetBaselineById(ctx, k.listItem, copy);
  }
  return 1;
}

int CtxFreeFontLists(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr || wa->baseline == nullptr) return 0;
  for (const FontTableKind& k : kFontTableKinds) {
    FontTableFree(static_cast<DWORD>(ItemGetBaselineById(ctx, k.listItem)));
    ItemSetBaselineById(ctx, k.listItem, 0);
    ItemSetBaselineById(ctx, k.countItem, 0);
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Accessors.

BYTE* CtxGetDevmode(DriverContext* ctx) { return ctx ? ctx->settings : nullptr; }

BYTE* CtxGetPrivatePart(DriverContext* ctx) {
  BYTE* dm = CtxGetDevmode(ctx);
  if (dm == nullptr) return nullptr;
  // dmSize comes with the devmode; a value past the devmode would put the
  // private part outside the buffer, so it falls back to the fixed offset.
  WORD size = DmLoadU16(dm, kDmOffSize);
  if (size == 0 || size >= kDmTotalSize) return DmGetPrivateFixed(dm);
  return dm + size;
}

BYTE* DmGetPrivateFixed(BYTE* devmode) { return devmode ? devmode + kDmPublicSize : nullptr; }

BYTE* CtxGetDeviceRegion(DriverContext* ctx) {
  BYTE* dm = CtxGetDevmode(ctx);
  return dm ? dm + kDmRegion2Start : nullptr;
}
