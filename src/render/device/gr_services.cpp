// The graphics library's road into the settings engine (see gr_services.h):
// each function is a thin call into the engine's context, item store and
// process start, so the device code stays independent of how a context is
// laid out. Where a neighbour is not part of this library yet (the full
// devmode merge, the plug-in catalogue) the function does the least that is
// certainly right and says so.
#include "render/device/gr_services.h"

#include <cstring>
#include <vector>

#include "devmode/engine_process.h"
#include "devmode/job_spooler.h"
#include "settings/build_constants.h"
#include "settings/devmode_layout.h"
#include "settings/item_table.h"
#include "win/wcrt.h"
#include "win/winspool.h"

#if __has_include("win/loader.h")
#include "win/loader.h"
#define GR_HAVE_LOADER 1
#endif

#if __has_include("settings/item_store.h")
#include "connect/connect.h"
#include "datafile/image_cache.h"
#include "datafile/image_query.h"
#include "settings/item_ids.h"
#include "settings/context.h"
#include "settings/context_cache.h"
#include "devmode/dm_merge.h"
#include "settings/handle_table.h"
#include "settings/item_store.h"
#include "rules/paper_query.h"
#include "settings/sys_locks.h"
#define GR_HAVE_ENGINE 1
#endif

namespace {

// Text items carry at most this many bytes (the longest is 193).
constexpr size_t kTextItemMax = 1024;

}  // namespace

BOOL GrGetExecutablePath(WCHAR* buffer, DWORD chars) {
  if (!buffer || chars == 0) return FALSE;
  buffer[0] = 0;
#if defined(GR_HAVE_LOADER)
  const DWORD n = GetModuleFileNameW(nullptr, buffer, chars);
  if (n == 0 || n >= chars) {
    buffer[0] = 0;
    return FALSE;
  }
  return TRUE;
#else
  return FALSE;
#endif
}

BOOL GrGetDriverPath(HANDLE printer, WCHAR* buffer, DWORD chars) {
  return JobDriverPath(printer, buffer, chars);
}

#if defined(GR_HAVE_ENGINE)
// The output filters of the plug-in catalogue ("iZEMAFilter") of the driver
// folder; RAW is forced when any of them asks for it.
void* GrFilterCatalogueLoad(const char* driverDir, DWORD* forceRaw) {
  if (forceRaw) *forceRaw = 0;
  char dir[2 * MAX_PATH + 2] = {};
  if (driverDir != nullptr) std::strncpy(dir, driverDir, sizeof dir - 1);
  // The catalogue takes the folder without its trailing backslash.
  for (size_t n = std::strlen(dir); n > 0 && dir[n - 1] == '\\'; --n) dir[n - 1] = 0;
  PluginCatalogue* catalogue = PluginLoadCatalogue("iZEMAFilter", dir);
  if (catalogue != nullptr && forceRaw != nullptr) {
    for (DWORD i = 0; i < catalogue->count; ++i)
      if (catalogue->records[i] != nullptr && catalogue->records[i]->forceRaw != 0) *forceRaw = 1;
  }
  return catalogue;
}

void GrFilterCatalogueFree(void* catalogue) { PluginFreeCatalogue(static_cast<PluginCatalogue*>(catalogue)); }
#else
// Without the engine no catalogue is read: output goes straight to the
// output library.
void* GrFilterCatalogueLoad(const char*, DWORD* forceRaw) {
  if (forceRaw) *forceRaw = 0;
  return nullptr;
}

void GrFilterCatalogueFree(void*) {}
#endif

bool GrJobControlEnabled(DriverContext* ctx) { return SysIsFeatureOn(ctx, 0) != FALSE; }

#if defined(GR_HAVE_ENGINE)

DriverContext* GrContextCreate(HANDLE printer) {
  DriverContext* ctx = CtxCreateBasic(printer, printer, 0, kGrContextKind);
  // A data file that declares no paper feature (a damaged one) backs no
  // settings, even when the printer's stored devmode gave the context its
  // bytes: the printer cannot be set up, as when it has no devmode.
  if (ctx != nullptr && ctx->image != nullptr && ImgLookupUiRecord(ctx->image, ItemId::dmPaperSize) == 0) {
    CtxReleaseEx(ctx, kReleaseDestroy);
    return nullptr;
  }
  return ctx;
}

void GrContextRelease(DriverContext* ctx) {
  if (ctx) CtxRelease(ctx);
}

LONG GrItemGet(DriverContext* ctx, WORD id) {
  if (!ctx) return 0;
  return static_cast<LONG>(ItemGetById(ctx, id));
}

BOOL GrItemSet(DriverContext* ctx, WORD id, LONG value) {
  if (!ctx) return FALSE;
  ItemRecord* rec = ItemFindById(ctx, id);
  if (!rec || !ItemValueAddress(ctx, rec)) return FALSE;
  const unsigned type = ItemDescType(rec->desc);
  if (type == ItemValueType::kAnsi || type == ItemValueType::kWide ||
      type == ItemValueType::kAnsiText || type == ItemValueType::kWideText)
    return FALSE;
  ItemWrite(ctx, rec, static_cast<ItemValue>(value));
  return TRUE;
}

bool GrItemIsWideText(DriverContext* ctx, WORD id) {
  ItemRecord* rec = ctx ? ItemFindById(ctx, id) : nullptr;
  if (!rec) return false;
  const unsigned type = ItemDescType(rec->desc);
  return type == ItemValueType::kWide || type == ItemValueType::kWideText;
}

BOOL GrItemSetText(DriverContext* ctx, WORD id, const void* text, DWORD bytes) {
  if (!ctx || !text) return FALSE;
  ItemRecord* rec = ItemFindById(ctx, id);
  if (!rec || !ItemValueAddress(ctx, rec)) return FALSE;
  const unsigned type = ItemDescType(rec->desc);
  const bool wide = type == ItemValueType::kWide || type == ItemValueType::kWideText;
  const bool ansi = type == ItemValueType::kAnsi || type == ItemValueType::kAnsiText;
  const size_t size = ItemDescSize(rec->desc);
  if ((!wide && !ansi) || size == 0 || size > kTextItemMax) return FALSE;
  // The typed write copies the item's whole declared size: hand it a block
  // of exactly that size holding the caller's text, cut and terminated, so
  // nothing beyond the caller's bytes is ever read.
  BYTE block[kTextItemMax] = {};
  const size_t unit = wide ? sizeof(WCHAR) : 1;
  const size_t fieldUnits = size / unit;
  const size_t inUnits = bytes / unit;
  const auto* in = static_cast<const BYTE*>(text);
  size_t n = 0;
  for (; n < inUnits && n + 1 < fieldUnits; ++n) {
    bool zero = true;
    for (size_t k = 0; k < unit; ++k) zero = zero && in[n * unit + k] == 0;
    if (zero) break;
  }
  memcpy(block, in, n * unit);
  ItemWrite(ctx, rec, reinterpret_cast<ItemValue>(block));
  return TRUE;
}

BOOL GrItemCopy(DriverContext* from, DriverContext* to, WORD id) {
  if (!from || !to) return FALSE;
  ItemRecord* src = ItemFindById(from, id);
  ItemRecord* dst = ItemFindById(to, id);
  if (!src || !dst || !ItemValueAddress(from, src) || !ItemValueAddress(to, dst)) return FALSE;
  ItemWrite(to, dst, ItemRead(from, src));
  return TRUE;
}

WCHAR* GrContextIniPath(DriverContext* ctx, DWORD* capacityChars) {
  WorkArea* work = CtxWork(ctx);
  if (!work) return nullptr;
  if (capacityChars) *capacityChars = kPathChars;
  return work->printerIniPath;
}

const WCHAR* GrOutputLibraryName(DriverContext* ctx) {
  return ctx && ctx->model ? ctx->model->portDllName : nullptr;
}

void GrPaperSize(DriverContext* ctx, LONG* width, LONG* length) {
  // The data image's paper query: the user size for a user paper code, the
  // data file's dimensions of the paper otherwise; 0 when it has no answer.
  SIZE size{0, 0};
  if (!ctx || !ImgGetPaperSize(ctx, &size)) size = {0, 0};
  if (width) *width = size.cx;
  if (length) *length = size.cy;
}

BOOL GrMergeDevmode(DriverContext* ctx, const DEVMODEW* dm, DWORD maxBytes, DWORD flags) {
  if (!ctx) return FALSE;
  // The merge reads at most dmSize + dmDriverExtra bytes of the devmode;
  // one that claims more than the caller has is refused.
  if (dm && DWORD{dm->dmSize} + dm->dmDriverExtra > maxBytes) return FALSE;
  return DmMergeInput(ctx, reinterpret_cast<const BYTE*>(dm), flags);
}

// Safe to run again: the locks already made stay as they are.
void GrProcessStart() { EngineProcessAttach(); }
void GrProcessEnd() { EngineProcessDetach(); }
bool GrProcessEnding() { return EngineProcessEnding(); }

#else  // the settings engine is not part of this build yet: no device can be made

DriverContext* GrContextCreate(HANDLE printer) { return nullptr; }
void GrContextRelease(DriverContext* ctx) {}
LONG GrItemGet(DriverContext* ctx, WORD id) { return 0; }
BOOL GrItemSet(DriverContext* ctx, WORD id, LONG value) { return FALSE; }
bool GrItemIsWideText(DriverContext* ctx, WORD id) { return false; }
BOOL GrItemSetText(DriverContext* ctx, WORD id, const void* text, DWORD bytes) { return FALSE; }
BOOL GrItemCopy(DriverContext* from, DriverContext* to, WORD id) { return FALSE; }
WCHAR* GrContextIniPath(DriverContext* ctx, DWORD* capacityChars) { return nullptr; }
const WCHAR* GrOutputLibraryName(DriverContext* ctx) { return nullptr; }
void GrPaperSize(DriverContext* ctx, LONG* width, LONG* length) {
  if (width) *width = 0;
  if (length) *length = 0;
}
BOOL GrMergeDevmode(DriverContext* ctx, const DEVMODEW* dm, DWORD maxBytes, DWORD flags) {
  return FALSE;
}
void GrProcessStart() {}
void GrProcessEnd() {}
bool GrProcessEnding() { return false; }

#endif
