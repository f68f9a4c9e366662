// The engine's step table (settings/context_steps.h): the settings core
// declares the steps it hands up to the layers above it, and this file, at
// the top of the engine, fills them with those layers' functions. An entry
// whose area is not built yet holds the minimal safe answer written here.
#include "settings/item_ids.h"
#include "settings/context_steps.h"

#include "devmode/caps_values.h"
#include "devmode/common_block.h"
#include "devmode/dm_build.h"
#include "devmode/dm_defaults.h"
#include "devmode/dm_merge.h"
#include "devmode/geometry.h"
#include "rules/control_rules.h"
#include "rules/image_query_ctx.h"
#include "rules/item_getters.h"
#include "settings/font_tables.h"
#include "settings/item_store.h"
#include "settings/res_text.h"
#include "storage/data_dirs.h"
#include "storage/item_storage.h"
#include "storage/prn_names.h"
#include "storage/settings_files.h"
#include "storage/store_access.h"
#include "storage/storage_steps.h"
#include "storage/stored_tables.h"
#include "storage/user_lists.h"
#include "win/winspool.h"

namespace {

BOOL NoInstall() { return FALSE; }

void NoAdminPush(DriverContext*) {}

// The live settings own their three font tables: release each handle and
// zero the items so nothing names a freed block.
void FreeLiveFontTables(DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr) return;
  for (const FontTableKind& k : kFontTableKinds) {
    ItemRecord* list = ItemFindById(ctx, k.listItem);
    ItemRecord* count = ItemFindById(ctx, k.countItem);
    FontTableFree(static_cast<DWORD>(ItemReadIn(ctx->settings, list)));
    ItemWriteIn(ctx->settings, list, 0);
    ItemWriteIn(ctx->settings, count, 0);
  }
}

// The default substitution table stored in the printer's data at
// installation ("DefFontTableNum" and its entries); a printer without it
// (or no printer) gets an empty table.
void LoadDefaultFontTable(DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr) return;
  ItemWriteIn(ctx->settings, ItemFindById(ctx, ItemId::zdmFontTable), 0);
  ItemWriteIn(ctx->settings, ItemFindById(ctx, ItemId::zdmFontTableNum), 0);
  if (ctx->printer != nullptr) StoreLoadDefaultFontTable(ctx->printer, ctx);
}

void PresetCacheStep(DriverContext* ctx, int operation) { PresetCacheValues(ctx, nullptr, operation); }

// The resolution fallback's recompute: resolution items first, then the
// document page (the custom size when the fields name both its sides and
// the source page is asked about), then the output page.
void ResolutionGeometry(DriverContext* ctx, int destination, DWORD fields) {
  if (ctx == nullptr || ctx->settings == nullptr) return;
  BYTE* dm = ctx->settings;
  if (destination == 1) {
    GeoSyncQualityFromResolution(dm, ctx);
  } else {
    GeoSyncResolutionItems(dm, ctx);
  }
  constexpr DWORD kBothSides = DM_PAPERLENGTH | DM_PAPERWIDTH;
  if (destination == 0 && (fields & kBothSides) == kBothSides) {
    GeoSetCustomPaperDots(dm, ctx);
  } else {
    GeoSetPaperDots(static_cast<LONG>(ItemGetById(ctx, ItemId::dmPaperSize)), ItemId::dmPaperSize, ctx, dm);
  }
  GeoSetOutputPaperDots(static_cast<LONG>(ItemGetById(ctx, ItemId::zdmOutPaperSize)), ItemId::zdmOutPaperSize,
                        ctx, dm);
}

// A paper value goes through the page geometry again, so that the page
// items in dots follow it.
void ApplyPaperGeometry(DriverContext* ctx, int which, LONG paper) {
  if (ctx == nullptr) return;
  if (which == 0) GeoSetPaperDots(paper, ItemId::dmPaperSize, ctx, ctx->settings);
  if (which == 1) GeoSetOutputPaperDots(paper, ItemId::zdmOutPaperSize, ctx, ctx->settings);
}
// The registered free sizes are read once per context; free size n then
// goes into the current free-size items.
void LoadFreeSizeStep(DriverContext* ctx, int n) {
  ListLoadFreeSizes(ctx);
  ListLoadFreeSize(ctx, n);
}
// The capability back end answers: the count, 0 when the values did not fit
// the buffer given (nothing is written then), -1 when memory runs out.
int CapsValues(DriverContext* ctx, WORD id, LONG* values, int capacity) {
  DWORD n = 0;
  const int r = CapsGetAvailableValues(ctx, id, capacity > 0 ? static_cast<DWORD>(capacity) : 0,
                                       values, &n);
  if (r == kCapsValuesNoMemory) return -1;
  if (values != nullptr && r != kCapsValuesDone) return 0;
  return static_cast<int>(n);
}
// A user's quality set: its settings file read into the items.
int LoadSettingsFile(DriverContext* ctx, const WCHAR* path, DWORD sectionFlags) {
  return StoreLoadSettingsFile(ctx->printer, path, sectionFlags, ctx);
}
void SyncPublicFields(DriverContext* ctx) { DmSyncPublicFromItems(ctx->settings, ctx, 0); }
// A loaded settings file goes through the merge as the context's own
// devmode would, then the modules revalidate.
void MergeAfterFileLoad(DriverContext* ctx) {
  DmMergeInput(ctx, nullptr, kMergeSettingsFile | kMergeInBuffer);
  DmNotifyModulesRevalidate(ctx);
}

void PrinterIniPath(DriverContext* ctx, WCHAR* path) {
  path[0] = 0;
  if (const WCHAR* p = PathGetPrinterIni(ctx)) ResWideCopy(path, kPathChars, p);
}
void MachineDataPath(DriverContext* ctx, const WCHAR* name, WCHAR* path) {
  path[0] = 0;
  if (!PathInMachineDataDir(path, kPathChars, name, ctx)) path[0] = 0;
}
const WCHAR* LanguageSection(DriverContext* ctx) {
  const WCHAR* s = IniGetLanguageSection(ctx);
  return s ? s : u"";
}
void PrinterName(DriverContext* ctx, WCHAR* name) {
  WCHAR buffer[kNameChars] = {};
  const WCHAR* s = StorePrinterSection(ctx, buffer);
  name[0] = 0;
  if (s) ResWideCopy(name, kNameChars, s);
}
int SaveDeviceItems(DriverContext* ctx, DWORD flags) {
  return StoreSaveItems(ctx->printer, ctx, ItemRegion::kDevice, flags);
}
int LoadClientDeviceItems(DriverContext* ctx, HANDLE connection) {
  return StoreLoadItemsEx(ctx->printer, ctx, ItemRegion::kDevice, kStoreModeTerminal, connection);
}
// A downloaded preset (list 0) or quality set (1) into its entry's file.
int SaveUserListValues(DriverContext* ctx, int list, int index) {
  if (list == 0) return PresetSaveValues(ctx, index);
  if (list == 1) return QualitySaveValues(ctx, index);
  return 0;
}
int IsDeviceResultItem(DriverContext* ctx, const ItemRecord* rec) {
  return StoreIsDeviceConfigItem(rec) || StoreIsCustomMediaItem(ctx, rec);
}

void ServerSideName(DriverContext* ctx, WCHAR* name) {
  name[0] = 0;
  if (const WCHAR* s = PrnGetServerSideName(ctx)) ResWideCopy(name, kNameChars, s);
}
void ServerSideNameFromInfo(HANDLE printer, const PRINTER_INFO_2W* info, WCHAR* name) {
  name[0] = 0;
  PrnGetServerSideNameFromInfo(printer, name, kNameChars, info);
  name[kNameChars - 1] = 0;
}
LONG ItemDefault(DriverContext* ctx, WORD id) { return ImgGetDefaultValue(id, ctx); }
int ReadItemByName(DriverContext* ctx, ItemRecord* rec) { return StoreReadItemAltKey(ctx->printer, ctx, rec); }
int WriteItemByName(DriverContext* ctx, ItemRecord* rec) { return StoreWriteItemAltKey(ctx->printer, ctx, rec); }

constexpr CtxSteps kDefaults = {
    .isInstallInProgress = NoInstall,
    .fillDriverName = StoreStepFillDriverName,
    .initLanguageSection = StoreStepInitLanguage,
    .normalizeConnectionName = StoreStepNormalizeName,
    .loadImage = CtxLibraryLoadImage,
    .freeImageUse = CtxLibraryFreeImageUse,
    .buildDefault = DmBuildDefault,
    .loadStoredItems = StoreStepLoadStoredItems,
    .adminPush = NoAdminPush,
    .freeFontBuffers = FreeLiveFontTables,
    .loadDefaultFontTable = LoadDefaultFontTable,
    .presetCacheValues = PresetCacheStep,
    .isSheetLandscape = JudgeSheetLandscape,
    .resolutionGeometry = ResolutionGeometry,
    .resolutionOverride = DmResolutionOverride,
    .getUiFacts = RuleStepUiFacts,
    .controlLockJudge = RuleStepControlLockJudge,
    .controlCautionJudge = RuleStepControlCaution,
    .resourceDllPath = StoreStepResourceDllPath,
    .driverDirFor = StoreStepDriverDirFor,
    .applyPaper = ApplyPaperGeometry,
    .loadFreeSize = LoadFreeSizeStep,
    .availableValues = CapsValues,
    .judgesUseChangedItem = RuleStepJudgesUseChangedItem,
    .optionDisabled = RuleStepOptionDisabled,
    .driverIniPath = StoreStepDriverIniPath,
    .driverIdFromIni = StoreStepDriverIdFromIni,
    .writeCommonHeader = CommonWriteHeader,
    .applyCommonBlock = CommonApply,
    .loadSettingsFile = LoadSettingsFile,
    .printerIniPath = PrinterIniPath,
    .machineDataPath = MachineDataPath,
    .languageSection = LanguageSection,
    .printerName = PrinterName,
    .saveDeviceItems = SaveDeviceItems,
    .resetCustomMedia = StoreResetCustomMedia,
    .isDeviceResultItem = IsDeviceResultItem,
    .syncPublicFields = SyncPublicFields,
    .mergeAfterFileLoad = MergeAfterFileLoad,
    .loadClientDeviceItems = LoadClientDeviceItems,
    .saveUserListValues = SaveUserListValues,
    .serverSideName = ServerSideName,
    .serverSideNameFromInfo = ServerSideNameFromInfo,
    .itemDefault = ItemDefault,
    .readItemByName = ReadItemByName,
    .writeItemByName = WriteItemByName,
    .iniGetString = IniGetString,
    .iniGetInt = IniGetInt,
    .iniWriteString = IniWriteString,
};

CtxSteps g_steps = kDefaults;

}  // namespace

CtxSteps& CtxStepTable() { return g_steps; }
const CtxSteps& CtxStepDefaults() { return kDefaults; }
