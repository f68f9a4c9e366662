// The exported entry points of the status and capability interface: version
// negotiation, the handle, the capability and status dispatch, the devmode
// export, the quality snapshot and the last error.
#include <cstring>

#include "api/api_arena.h"
#include "api/api_frame.h"
#include "api/api_helpers.h"
#include "api/caps_all.h"
#include "api/sts_status.h"
#include "api/zemaexc_api.h"
#include "connect/bidi_query.h"
#include "connect/connect.h"
#include "datafile/image_format.h"
#include "devmode/dm_build.h"
#include "devmode/dm_defaults.h"
#include "plat/load.h"
#include "rules/image_query_ctx.h"
#include "settings/build_constants.h"
#include "settings/chapter_list.h"
#include "settings/context.h"
#include "settings/context_cache.h"
#include "settings/context_services.h"
#include "settings/devmode_layout.h"
#include "settings/env_flags.h"
#include "settings/item_ids.h"
#include "settings/item_predicates.h"
#include "settings/item_store.h"
#include "settings/modules.h"
#include "settings/res_strings.h"
#include "settings/sys_memory.h"
#include "settings/sys_mutex.h"
#include "settings/sys_version.h"
#include "storage/data_dirs.h"
#include "storage/default_files.h"
#include "storage/default_presets.h"
#include "storage/install_printer.h"
#include "storage/item_storage.h"
#include "storage/store_access.h"
#include "storage/stored_tables.h"
#include "storage/user_lists.h"
#include "variants/export.h"
#include "win/nls.h"
#include "win/winspool.h"

namespace {

constexpr int kNameMax = 261;
constexpr uint32_t kSmallBitmapBytes = 32;
constexpr int32_t kFirstLargeBitmapVersion = 6;
constexpr DWORD kJobValuesMask = 0x389F;
constexpr UINT kQualitySlotNameString = 922;
constexpr uint16_t kFeatureSettingsLock = 2;
constexpr int32_t kErrMode = 1;
constexpr int32_t kErrUnsupported = 2;
constexpr int32_t kErrNoInput = 5;
constexpr int32_t kErrGeneral = 100;

// The handle as a context when it is a live handle of this interface; a
// null, disabled or foreign handle is none.
DriverContext* Live(void* handle) {
  auto* ctx = static_cast<DriverContext*>(handle);
  return ctx && ApiGetState(ctx) ? ctx : nullptr;
}

// The live handle, with the chapter module's stored data read if the
// enable left it for the first call that uses the settings: every entry
// point that reads or changes them asks through here.
DriverContext* Ready(void* handle) {
  DriverContext* ctx = Live(handle);
  ApiState* state = ApiGetState(ctx);
  if (state && state->chapterPending) {
    state->chapterPending = 0;
    // Read as the enable would have: as one load, with the printer open
    // (the handle keeps none between calls).
    const PlatLoadScope load;
    HANDLE printer = nullptr;
    ApiOpenPrinterForContext(ctx, &printer);
    if (WorkArea* work = CtxWork(ctx)) work->chapterListLoaded = 0;
    ModLoadData(ctx);
    ApiClosePrinter(ctx, printer);
  }
  return ctx;
}

// The ANSI name as UTF-16 (at most 261 characters); false for null, empty
// or over-long names and names that do not convert.
bool WideName(const char* printer, WCHAR out[kNameMax + 1]) {
  if (!printer || !*printer) return false;
  const size_t n = strnlen(printer, kNameMax + 1);
  if (n > kNameMax) return false;
  const int w = MultiByteToWideChar(CP_ACP, 0, printer, static_cast<int>(n), out, kNameMax);
  if (w <= 0) return false;
  out[w] = 0;
  return true;
}

// The maximum version of a printer: its "ZEMAAPIVer", 3 without one (any
// negative value counts as none), at most 16. Read through open when the
// caller has the printer open, else through a handle of its own.
int32_t VersionOf(const WCHAR* printer, HANDLE open) {
  const int32_t v = open ? ApiReadIniVersionOf(open) : ApiReadIniVersion(printer);
  if (v < 0) return SysIsFeatureOn(nullptr, 0) ? kApiInitialVersion : 0;
  return v > kApiNewestVersion ? kApiNewestVersion : v;
}

int32_t CheckVersion(const WCHAR* printer, HANDLE open = nullptr) {
  const int32_t v = VersionOf(printer, open);
  ApiSetMaxVersion(v);
  if (v <= kApiInitialVersion) ApiSetVersion(v);
  return v;
}

LONG Get(DriverContext* ctx, WORD id) { return static_cast<LONG>(ItemGetById(ctx, id)); }

// Quality slot 128: the path of slot 0 with the character before its last
// '.' made 'y', named by the language resource's string. Nothing when the
// path has no '.' or begins with it (there is no character before it).
void RegisterQualitySlot128(DriverContext* ctx) {
  const WCHAR* ini = PathGetPrinterIni(ctx);
  if (!ini || !ini[0]) return;
  WCHAR section[kNameChars] = {};
  const WCHAR* sec = StorePrinterSection(ctx, section);
  WCHAR path[kPathChars] = {};
  IniGetString(sec, u"QualityList0", u"", path, kPathChars, ini);
  int dot = -1;
  for (int i = 0; i < kPathChars && path[i]; ++i)
    if (path[i] == u'.') dot = i;
  if (dot <= 0) return;
  path[dot - 1] = u'y';
  IniWriteString(sec, u"QualityList128", path, ini);
  WCHAR name[kPathChars] = {};
  ResLoadString(ctx, kQualitySlotNameString, name, kPathChars, 0);
  IniWriteString(sec, u"QualityList128Name", name, ini);
}

// The chapter module's list: one entry per possible chapter, read again
// from the printer's INI when the modules load their data. The reading
// (a walk of every item in INI mode, the list's entries, the limits and
// the trays checked against the rules) waits for the first call that
// uses the handle's settings (Ready): a program that only enables and
// disables a handle, to learn the version say, never pays for it.
void PrepareChapterList(DriverContext* ctx) {
  WorkArea* work = CtxWork(ctx);
  if (!work) return;
  if (!work->chapterList && ChapterListEnsure(ctx)) {
    // The status requests copy and restore the list by the size it was made
    // with, which a later change of the stored maximum does not move.
    if (ApiState* state = ApiGetState(ctx))
      state->chapterBytes = static_cast<uint32_t>(ChapterListAllocated(ctx)) * sizeof(ChapterEntry);
  }
  work->chapterListLoaded = 0;
  if (ApiState* state = ApiGetState(ctx)) state->chapterPending = 1;
  else ModLoadData(ctx);
}

void ReleaseHandle(DriverContext* ctx) {
  ApiDetachState(ctx);
  CtxRelease(ctx);
  CtxCacheExpire(1);
}

// The extras of modes 1 and 2: the device's answers, print notification and
// presets as the mode asks.
void DevmodeExtras(DriverContext* ctx, uint32_t mode) {
  if (mode & ZEMA_DEVMODE_DEVICE) {
    if (BidiIniFlagIsSet(ctx)) BidiIniLoadResults(ctx);
    if (BidiQueryQuiet(ctx)) BidiApplyTrays(ctx);
  }
  if (ApiGetVersion() > 9 && (mode & ZEMA_DEVMODE_NOTIFY)) SysQueryPrintNotification(ctx, 1);
  if (ApiGetVersion() > 10 && (mode & ZEMA_DEVMODE_PRESETS)) PresetRefreshFromDefaults(ctx, 0);
}

// Item 38 declared as a Numeric feature (a range, no option list) and
// holding a value.
bool NumericResolution(DriverContext* ctx) {
  const DWORD ui = ImgGetUiRecord(ItemId::zdmDstResolutionW, ctx);
  if (!ui) return false;
  const UiRecord rec = ImgRec<UiRecord>(ctx->image, ui);
  return (rec.type & ~kUiIdentity) == kUiNumeric && Get(ctx, ItemId::zdmDstResolutionW) != 0;
}

// Replaces the settings by a fresh default buffer; false when memory fails
// (the old settings stay).
bool ReplaceByDefaults(DriverContext* ctx) {
  const int kind = CtxWork(ctx) ? (CtxWork(ctx)->contextType & 0xFF) : 0;
  BYTE* fresh = DmBuildDefault(ctx, kind);
  if (!fresh) return false;
  SysFree(ctx->settings);
  ctx->settings = fresh;
  return true;
}

}  // namespace

// The devmode request on any context whose WorkArea names its printer: the
// status handles, and the PJL-line interface's ANSI export. The last error
// goes to the context's state when it has one.
int32_t ApiGetDevmodeFor(DriverContext* ctx, uint32_t mode, BYTE* out) {
  HANDLE printer = nullptr;
  if (!ApiOpenPrinterForContext(ctx, &printer)) {
    ApiSetLastError(ctx, kErrGeneral);
    return -1;
  }
  const ItemValue uiMode = ItemGetById(ctx, ItemId::zdmUIModeChange);
  CtxWork(ctx)->chapterListLoaded = 0;
  bool ok = true;
  if (mode & ZEMA_DEVMODE_DEFAULTS) {
    ApiSetLastError(ctx, 0);
    const bool locked = SysIsFeatureOn(ctx, kFeatureSettingsLock) && ItemIsDefaultLocked(ctx);
    if (locked) {
      StoreSyncLockedDefaults(ctx);
    } else {
      DmSetFullDefaults(ctx);
      ApiSetOsFlags(ctx);
      ApiPrepareForExport(ctx, mode);
      StoreFreeFontBuffers(ctx);
      StoreLoadAll(ctx);
    }
    DevmodeExtras(ctx, mode);
    if (!locked) {
      StoreLoadSettings(printer, 1, ctx);
      ApiPullJobValues(ctx, kJobValuesMask);
      // The user's country (and its unit); this build keeps the data
      // file's default paper rather than the regional one.
      InstRegionalDefaults regional{};
      InstApplyUserCountry(ctx, &regional);
      ApiRemergeDevmode(ctx, nullptr);
    }
  } else if (mode & ZEMA_DEVMODE_STORED) {
    ApiSetLastError(ctx, 0);
    StoreFreeFontBuffers(ctx);
    ok = ReplaceByDefaults(ctx);
    if (ok) {
      StoreLoadAll(ctx);
      ApiPrepareForExport(ctx, mode);
      DevmodeExtras(ctx, mode);
      ApiResetShiftItems(ctx);
      ApiEnsureMarginsOff(ctx);
      ApiPullJobValues(ctx, kJobValuesMask);
      if (BYTE* dm = CtxGetDevmode(ctx)) {
        DmSetEnvTerminalServer(dm, SysTestTerminalServer(printer) ? 1 : 0);
        DmSetEnvAdmin(dm, SysCheckAdminToken() ? 1 : 0);
      }
      ApiRemergeDevmode(ctx, nullptr);
    }
  } else if (mode & ZEMA_DEVMODE_CURRENT) {
    ApiPrepareForExport(ctx, mode);
    if (ApiGetVersion() > 9 && (mode & ZEMA_DEVMODE_NOTIFY)) SysQueryPrintNotification(ctx, 1);
    if (ApiGetVersion() > 10 && (mode & ZEMA_DEVMODE_PRESETS)) PresetRefreshFromDefaults(ctx, 0);
    if (NumericResolution(ctx)) ApiApplyResolutionTransact(ctx);
    if (ApiIsForced600Case(ctx)) {
      ItemSetById(ctx, ItemId::zdmDstResolutionW, 600);
      ItemSetById(ctx, ItemId::zdmDstResolutionH, 600);
      ItemSetById(ctx, ItemId::zdmDstResolutionBoth, 3);
      DmSyncPublicFromItems(CtxGetDevmode(ctx), ctx, 3);
    }
    ApiRemergeDevmode(ctx, nullptr);
    if (Get(ctx, ItemId::zdmUseUserMacro) == 1 && Get(ctx, ItemId::zdmUserPrintMacro) == kOwnQualityMacro)
      QualitySave(ctx, kOwnQualitySet);
  } else {
    ApiSetLastError(ctx, kErrMode);
    ApiClosePrinter(ctx, printer);
    return -1;
  }
  int32_t result = -1;
  if (ok && CtxGetDevmode(ctx)) {
    ItemSetById(ctx, ItemId::zdmUIModeChange, uiMode);
    result = static_cast<int32_t>(DmTotalSize());
    if (out) memcpy(out, CtxGetDevmode(ctx), DmTotalSize());
  } else {
    ApiSetLastError(ctx, kErrGeneral);
  }
  ApiClosePrinter(ctx, printer);
  return result;
}

ZEMA_EXPORT int32_t ZEMADrvCheckAPIVer(const char* printer) {
  WCHAR wide[kNameMax + 1] = {};
  if (!printer || !*printer) return 0;
  // A name that cannot be a printer's has no INI: the version of none.
  if (!WideName(printer, wide)) wide[0] = 0;
  return CheckVersion(wide);
}

ZEMA_EXPORT ZemaApiHandle ZEMADrvEnable(const char* printer) {
  WCHAR wide[kNameMax + 1] = {};
  if (!WideName(printer, wide)) return nullptr;
  // The printer's stored state is read as one load: its INI files, printer
  // data and the spooler's records, which the steps below each ask again,
  // are read and checked once; what this call writes is seen at once.
  const PlatLoadScope load;
  // One handle serves the version's INI and the context.
  HANDLE h = nullptr;
  const bool opened = OpenPrinterW(wide, &h, nullptr) && h;
  CheckVersion(wide, opened ? h : nullptr);
  const int32_t current = ApiGetVersion();
  ApiSetVersion(ApiGetMaxVersion());
  ApiBuildSupportBitmaps(nullptr);
  ApiSetVersion(current);
  if (!opened) return nullptr;
  DriverContext* ctx = CtxCreateBasic(h, h, 0, kCtxKindStatusApi);
  if (!ctx) {
    ClosePrinter(h);
    return nullptr;
  }
  ApiResetShiftItems(ctx);
  WorkArea* work = CtxWork(ctx);
  if (work) {
    memset(work->printerName, 0, sizeof(work->printerName));
    memcpy(work->printerName, wide, sizeof(WCHAR) * (kNameMax + 1));
  }
  if (!work || !ApiAttachState(ctx)) {
    CtxRelease(ctx);
    CtxCacheExpire(1);
    ClosePrinter(h);
    return nullptr;
  }
  PrepareChapterList(ctx);
  DmSetEnvironmentFlags(ctx);
  ApiSetOsFlags(ctx);
  RegisterQualitySlot128(ctx);
  ApiEnsureCustomStamp(ctx);
  ApiMarkLoadShareAvailability(ctx);
  ClosePrinter(h);
  ctx->printer = nullptr;
  ctx->second = nullptr;
  return ctx;
}

ZEMA_EXPORT int32_t ZEMADrvInit(ZemaApiHandle handle, const ZemaApiInitRecord* init) {
  if (!Live(handle) || !init) return 0;
  const int32_t max = ApiGetMaxVersion();
  ApiSetVersion(init->version < max ? init->version : max);
  return 1;
}

// Runs the handler of a supported capability id around the printer open,
// the item gate and the error bookkeeping.
static int32_t ApiRunCapsHandler(DriverContext* ctx, uint32_t id, void* buffer) {
  const CapsRecord* rec = ApiFindCapsRecord(id);
  if (!rec || !rec->enabled || !rec->handler) return 0;
  // A caller that asks many answers in one request (the all-capabilities
  // record) has the printer open already: its handle serves, and stays.
  HANDLE printer = nullptr;
  if (!ctx->printer && !ApiOpenPrinterForContext(ctx, &printer)) {
    ApiSetLastError(ctx, kErrGeneral);
    return -1;
  }
  const bool gated = (id == 8 || id == 55 || id == 61 || id == 64 || id == 65 || id == 70 || id == 72 ||
                      id == 75 || id == 126 || (id >= 262 && id <= 269));
  const bool terminal = (id >= 49 && id <= 53) || (id >= 121 && id <= 123);
  int32_t result = 0;
  if (gated && !ApiIsItemAvailable(ctx, static_cast<WORD>(rec->gateItem))) {
    result = 0;
  } else if (terminal && CtxGetDevmode(ctx) && DmGetEnvTerminalServer(CtxGetDevmode(ctx))) {
    result = 0;
  } else {
    ApiState* state = ApiGetState(ctx);
    const int32_t before = state ? state->lastError : 0;
    ApiSetLastError(ctx, kErrGeneral);
    result = rec->handler(ctx, id, buffer);
    if (result != -1 && state) state->lastError = before;
  }
  ApiClosePrinter(ctx, printer);
  return result;
}

int32_t ApiGetCapsUnlocked(DriverContext* ctx, uint32_t capsId, void* buffer) {
  if (capsId == ZEMA_CAPS_STATUS_BITMAP) {
    const uint32_t length = ApiGetVersion() < kFirstLargeBitmapVersion ? kSmallBitmapBytes : kApiBitmapBytes;
    if (buffer) {
      BYTE bits[kApiBitmapBytes] = {};
      for (uint32_t id = 1; id <= ApiGetStatusIdLimit(0); ++id)
        if (ApiIsIdSupported(1, id)) ApiBitSet(bits, id);
      for (uint32_t id = kApiFirstHighId; id <= ApiGetStatusIdLimit(1) && id <= length * 8; ++id)
        if (ApiIsIdSupported(1, id)) ApiBitSet(bits, id);
      memcpy(buffer, bits, length);
    }
    return static_cast<int32_t>(length);
  }
  return ApiIsIdSupported(0, capsId) ? ApiRunCapsHandler(ctx, capsId, buffer) : 0;
}

ZEMA_EXPORT int32_t ZEMADrvGetCaps(ZemaApiHandle handle, uint32_t capsId, void* buffer) {
  DriverContext* ctx = Ready(handle);
  if (!ctx) return -1;
  SysWaitMutex(ctx);
  int32_t result = 0;
  if (capsId == ZEMA_CAPS_COLLECT_ALL) {
    // The record's address is the 32-bit answer: it lies below 2 GB.
    result = static_cast<int32_t>(Api32Value(ApiCapsCollectAll(ctx)));
  } else if (capsId == ZEMA_CAPS_FREE_ALL) {
    result = ApiCapsFreeAll(ctx, buffer);
  } else {
    result = ApiGetCapsUnlocked(ctx, capsId, buffer);
  }
  SysReleaseMutex(ctx);
  return result;
}

ZEMA_EXPORT int32_t ZEMADrvGetStatus(ZemaApiHandle handle, uint32_t statusId, void* record, uint32_t version) {
  DriverContext* ctx = Ready(handle);
  if (!ctx) return -1;
  if (!ApiIsIdSupported(1, statusId)) {
    ApiSetLastError(ctx, kErrUnsupported);
    return -1;
  }
  return StsGetDispatch(ctx, statusId, record, version);
}

ZEMA_EXPORT int32_t ZEMADrvSetStatus(ZemaApiHandle handle, uint32_t statusId, void* record, uint8_t* bitmap,
                                     uint32_t mode) {
  DriverContext* ctx = Ready(handle);
  if (!ctx) return -1;
  if (!ApiIsIdSupported(1, statusId)) {
    ApiSetLastError(ctx, kErrUnsupported);
    return -1;
  }
  return StsSetDispatch(ctx, statusId, record, bitmap, mode);
}

ZEMA_EXPORT int32_t ZEMADrvGetDevmode(ZemaApiHandle handle, uint32_t mode, ZemaDevmodeW* out) {
  DriverContext* ctx = Ready(handle);
  if (!ctx) return -1;
  return ApiGetDevmodeFor(ctx, mode, reinterpret_cast<BYTE*>(out));
}

ZEMA_EXPORT int32_t ZEMADrvGetDevmodeEx(ZemaApiHandle handle, uint32_t mode, ZemaDevmodeW* out,
                                        const ZemaDevmodeW* in, uint32_t) {
  if (mode & (ZEMA_DEVMODE_DEFAULTS | ZEMA_DEVMODE_STORED | ZEMA_DEVMODE_CURRENT))
    return ZEMADrvGetDevmode(handle, mode, out);
  DriverContext* ctx = Ready(handle);
  if (!ctx) return -1;
  HANDLE printer = nullptr;
  if (!ApiOpenPrinterForContext(ctx, &printer)) {
    ApiSetLastError(ctx, kErrGeneral);
    return -1;
  }
  CtxWork(ctx)->chapterListLoaded = 0;
  int32_t result = -1;
  if (mode != ZEMA_DEVMODE_MERGE) {
    ApiSetLastError(ctx, kErrMode);
  } else if (!in) {
    ApiSetLastError(ctx, kErrNoInput);
  } else {
    ApiRemergeDevmode(ctx, reinterpret_cast<const BYTE*>(in));
    const ItemValue uiMode = ItemGetById(ctx, ItemId::zdmUIModeChange);
    ApiPrepareForExport(ctx, mode);
    ApiResetShiftItems(ctx);
    ApiEnsureMarginsOff(ctx);
    ApiPullJobValues(ctx, kJobValuesMask);
    ApiRemergeDevmode(ctx, nullptr);
    ItemSetById(ctx, ItemId::zdmUIModeChange, uiMode);
    result = static_cast<int32_t>(DmTotalSize());
    if (out) memcpy(out, CtxGetDevmode(ctx), DmTotalSize());
  }
  ApiClosePrinter(ctx, printer);
  return result;
}

ZEMA_EXPORT int32_t ZEMADrvSaveQualityData(ZemaApiHandle handle) {
  DriverContext* ctx = Ready(handle);
  ApiState* state = ApiGetState(ctx);
  if (!ctx || !state || !state->quality || !CtxGetDevmode(ctx)) return 0;
  memcpy(state->quality, CtxGetDevmode(ctx), DmSettingsBufferSize());
  return 1;
}

ZEMA_EXPORT int32_t ZEMADrvRestoreQualityData(ZemaApiHandle handle) {
  DriverContext* ctx = Ready(handle);
  ApiState* state = ApiGetState(ctx);
  if (!ctx || !state || !state->quality || !ctx->items) return 0;
  constexpr uint16_t kQualityStateBits = 0x30;
  for (int16_t i = 0; i < ctx->items->count; ++i) {
    ItemRecord* rec = &ctx->items->records[i];
    if (rec->state & kQualityStateBits) ItemWrite(ctx, rec, ApiReadItemFromBuffer(ctx, rec, state->quality));
  }
  for (WORD id : {ItemId::zdmPrintMacro, ItemId::zdmBalanceMacro, ItemId::zdmUseUserMacro})
    if (ItemRecord* rec = ItemFindById(ctx, id)) ItemWrite(ctx, rec, ApiReadItemFromBuffer(ctx, rec, state->quality));
  return 1;
}

ZEMA_EXPORT int32_t ZEMADrvGetLastError(ZemaApiHandle handle) {
  DriverContext* ctx = Live(handle);
  return ctx ? ApiGetLastErrorOf(ctx) : -1;
}

ZEMA_EXPORT int32_t ZEMADrvDisable(ZemaApiHandle handle) {
  if (DriverContext* ctx = Live(handle)) ReleaseHandle(ctx);
  return 1;
}
