// The per-context module list and the three dispatchers (modules.h). All
// walk the context's copy of the module records in table order and stop at
// the first callback that answers non-zero; a callback may itself dispatch
// again on the same context and thread.
#include <atomic>

#include "settings/chapter_list.h"
#include "settings/context_steps.h"
#include "settings/modules.h"
#include "settings/ui_services.h"

namespace {

std::atomic<const FeatureModule*> g_table{nullptr};
std::atomic<LONG> g_count{0};

ModuleList* ListOf(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  return wa ? wa->modules : nullptr;
}

}  // namespace

const FeatureModule* ModGetTable(ModuleTableHeader* header) {
  const FeatureModule* t = g_table.load();
  LONG n = g_count.load();
  if (t == nullptr) {
    t = kModuleServices.table;
    n = kModuleServices.count;
  }
  if (header) header->count = n;
  return t;
}

void ModSetTable(const FeatureModule* table, LONG count) {
  g_count.store(table ? count : 0);
  g_table.store(table);
}

void ModLoadAll(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr) return;
  wa->chapterList = nullptr;
  wa->chapterListEntries = 0;
  wa->chapterListLoaded = 0;
  CtxStepTable().presetCacheValues(ctx, 0);

  auto* list = static_cast<ModuleList*>(SysAllocZeroed(sizeof(ModuleList)));
  if (list == nullptr) return;
  wa->modules = list;
  ModuleTableHeader header{};
  const FeatureModule* table = ModGetTable(&header);
  if (header.count > 0) {
    auto* mods = static_cast<FeatureModule*>(SysAllocZeroed(sizeof(FeatureModule) * header.count));
    if (mods != nullptr) {
      for (LONG i = 0; i < header.count; ++i) {
        mods[i] = table[i];
        mods[i].privateData = nullptr;
        // A module whose private data cannot be had is left out of the
        // dispatch rather than called with a null block it relies on.
        if (mods[i].privateSize > 0) {
          mods[i].privateData = SysAllocZeroed(static_cast<SIZE_T>(mods[i].privateSize));
          if (mods[i].privateData == nullptr) {
            mods[i].fnCommand = nullptr;
            mods[i].fnPageHook = nullptr;
            mods[i].fnEvent = nullptr;
          }
        }
      }
      list->modules = mods;
      list->count = header.count;
    }
  }
  ModBroadcast(ctx, kModEvLoaded, nullptr);
}

void ModUnloadAll(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr) return;
  ChapterListFree(ctx);
  CtxStepTable().presetCacheValues(ctx, 3);
  ModuleList* list = wa->modules;
  if (list == nullptr) return;
  ModBroadcast(ctx, kModEvUnloading, nullptr);
  for (LONG i = 0; i < list->count; ++i) SysFree(list->modules[i].privateData);
  SysFree(list->modules);
  SysFree(list);
  wa->modules = nullptr;
}

void ModSendCommand(DriverContext* ctx, WORD command) {
  ModuleList* list = ListOf(ctx);
  if (list == nullptr) return;
  for (LONG i = 0; i < list->count; ++i) {
    FeatureModule& m = list->modules[i];
    if (m.fnCommand && m.fnCommand(ctx, command, m.privateData) != 0) return;
  }
}

LONG ModDispatchPageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                         UINT message, WPARAM wParam, LPARAM lParam) {
  if (ctx == nullptr) {
    // A message that comes before any context is known (a list's row
    // height, asked while its page is made): the process's module table,
    // without private data.
    ModuleTableHeader header{};
    const FeatureModule* table = ModGetTable(&header);
    for (LONG i = 0; table != nullptr && i < header.count; ++i) {
      if (table[i].fnPageHook == nullptr) continue;
      const LONG r = table[i].fnPageHook(nullptr, nullptr, nullptr, message, wParam, lParam, nullptr);
      if (r != 0) return r;
    }
    return 0;
  }
  ModuleList* list = ListOf(ctx);
  if (list == nullptr) return 0;
  LONG r = PageBuiltinHook(ctx, page, control, message, wParam, lParam);
  if (r != 0) return r;
  // A hook whose set leaves the message out is not called: most messages
  // of a page's controls (colours, list and combo contents, fonts) are
  // none of any module's.
  const bool filtered = control != nullptr && message < ModulePageMessageSet::kCodes;
  const unsigned word = filtered ? message / 64 : 0;
  const uint64_t bit = uint64_t{1} << (message % 64);
  for (LONG i = 0; i < list->count; ++i) {
    FeatureModule& m = list->modules[i];
    const ModPageHookFn fn = m.fnPageHook;
    if (fn == nullptr || (filtered && m.pageMessages != nullptr && m.pageMessages->Passes(fn, word, bit))) continue;
    r = fn(ctx, page, control, message, wParam, lParam, m.privateData);
    if (r != 0) return r;
  }
  return 0;
}

// A module whose set leaves the event out is not called: it would answer 0
// and do nothing, and some events are sent once per stored item.
void ModBroadcast(DriverContext* ctx, LONG event, void* args) {
  ModuleList* list = ListOf(ctx);
  if (list == nullptr) return;
  for (LONG i = 0; i < list->count; ++i) {
    FeatureModule& m = list->modules[i];
    if (m.events.Passes(m.fnEvent, event) || m.fnEvent == nullptr) continue;
    if (m.fnEvent(ctx, event, args, m.privateData) != 0) return;
  }
}

LONG ModLoadData(DriverContext* ctx) {
  ModEvLoadDataArgs args{};
  args.answer = 1;
  ModBroadcast(ctx, kModEvLoadData, &args);
  return args.answer;
}

LONG ModJudgeHook(DriverContext* ctx, WORD id) { return kModuleServices.judgeItem(ctx, id); }
