// The sheet commit on OK/Apply and the output devmode. The saves go
// through the item walks (item_storage.h), which take the DriverMutex; the
// commit itself holds no lock, as the walks serialise every store write.
#include "ui/sheet_commit.h"
#include "settings/item_ids.h"

#include "connect/connect.h"
#include "devmode/common_block.h"
#include "settings/devmode_layout.h"
#include "settings/dm_convert.h"
#include "devmode/dm_defaults.h"
#include "settings/env_flags.h"
#include "settings/geo.h"
#include "settings/item_predicates.h"
#include "devmode/geometry.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/sys_version.h"
#include "settings/ui_services.h"
#include "storage/default_presets.h"
#include "storage/item_storage.h"
#include "win/winspool.h"

namespace {

// The network-key field of the device sheet: control 2988 of page 4019.
constexpr WORD kPageAuthentication = 4019;
constexpr WORD kControlNetworkKey = 2988;
// ItemAuthFieldsFilled bit of a filled network key.
constexpr DWORD kAuthNetworkKeyFilled = 0x4;

// Job-control masks of the commit: the document sheet's push (the
// administrator push when job control is not built), the one pull after a
// document commit, and the kinds pulled once / reset around every commit.
constexpr DWORD kJcMaskDocumentPush = 6302;
constexpr DWORD kJcMaskDocumentPull = kJcMaskUserCode;
constexpr DWORD kJcMaskCommitted = 14495;
// Job control is part of every build of this driver.
constexpr bool kJobControlBuilt = true;

// Sync modes of DmSyncPublicFromItems for the two commits.
constexpr int kSyncDevice = 3;
constexpr int kSyncDocumentEntry = 3;
constexpr int kSyncDocumentSheet = 4;

bool IsDeviceSheet(const WorkArea* wa) { return (wa->sheetKind & kSheetKindDevice) != 0; }

// Sets or clears DM_COLLATE and dmCollate of dm: with collation available
// the fields follow item 61, unless the caller's input devmode already
// carries DM_COLLATE (its copied fields stand), except in the user-default
// sheet on any system but Windows 2000 before SP4.
void SyncCollation(DriverContext* ctx, BYTE* dm) {
  if (dm == nullptr) return;
  constexpr DWORD kCollateField = static_cast<DWORD>(DM_COLLATE);
  const DWORD fields = DmLoadU32(dm, kDmOffFields);
  if (!DmCollateAvailable(ctx)) {
    DmStoreU32(dm, kDmOffFields, fields & ~kCollateField);
    DmStoreU16(dm, kDmOffCollate, 0);
    return;
  }
  const BYTE* in = CtxWork(ctx)->sheetDevmodeIn;
  const bool inputHasCollate = in && (DmLoadU32(in, kDmOffFields) & kCollateField) != 0;
  const bool userDefaultSheet = CtxGetEnvUserDefault(ctx) == 1 && !SysIsWin2000BeforeSp4();
  if (inputHasCollate && !userDefaultSheet) return;
  DmStoreU32(dm, kDmOffFields, fields | kCollateField);
  DmStoreU16(dm, kDmOffCollate, ItemGetById(ctx, ItemId::zdmFuncSelectSort) != 0 ? 1 : 0);
}

// The document part of a commit with the given sync mode and save flags.
int CommitDocumentWith(DriverContext* ctx, int syncMode, DWORD saveFlags) {
  if (ctx == nullptr || ctx->settings == nullptr) return 0;
  DmSyncPublicFromItems(ctx->settings, ctx, syncMode);
  StoreWriteOutputDevmode(ctx);
  return StoreSaveDocumentItems(ctx->printer, ctx, saveFlags);
}

// The device sheet's authentication fields: an unfilled network key is
// emptied before the push, and its field on the sheet with it.
void CommitAuthentication(DriverContext* ctx) {
  const int filled = ItemAuthFieldsFilled(ctx, kAuthNetworkKeyFilled);
  JcConnect(ctx);
  if (filled & kAuthNetworkKeyFilled) {
    JcPushSettings(ctx, kJcMaskNetworkKey);
  } else {
    ItemSetString(ctx, ItemFindById(ctx, ItemId::wdmAuthenticationNetworkKey), u"");
    JcPushSettings(ctx, kJcMaskNetworkKey);
    WorkArea* wa = CtxWork(ctx);
    wa->scratch[0] = 0;
    PageRecord* page = CtxFindPageById(ctx, kPageAuthentication);
    ControlRecord* control = page ? CtxFindControlById(ctx, page, kControlNetworkKey) : nullptr;
    if (control) PageSetControlText(ctx, control, wa->scratch);
  }
  if (ItemGetById(ctx, ItemId::zdmPrnFuncAuthenticationMode) == 0)
    ItemSetById(ctx, ItemId::zdmPrnFuncAuthenticationSecureMode, 0);
  JcDisconnect(ctx);
}

// The user code of the device sheet's user-code page: item 203 is a
// document item, which the device commit does not save, so the code goes
// to the job-control service and is kept as printer data under the item's
// name, from which the next device sheet reads it back.
void CommitUserCode(DriverContext* ctx) {
  JcConnect(ctx);
  JcPushSettings(ctx, kJcMaskUserCode);
  JcDisconnect(ctx);
  JcSaveItemsToPrinterData(ctx, kJcMaskUserCode);
}

}  // namespace

int StoreCommitDevice(DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr) return 0;
  UserCodeSaveToIni(ctx);
  DmSyncPublicFromItems(ctx->settings, ctx, kSyncDevice);
  return StoreSaveDeviceItems(ctx->printer, ctx);
}

int StoreCommitDocument(DriverContext* ctx) {
  // After the sheet's own commit the baseline is what that commit saved:
  // only what changed since is written again.
  const WorkArea* wa = CtxWork(ctx);
  const DWORD saveFlags = wa != nullptr && wa->sheetApplied ? kStoreSaveChanged : 0;
  return CommitDocumentWith(ctx, kSyncDocumentEntry, saveFlags);
}

int StoreCommitSheetSettings(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr || ctx->settings == nullptr) return 0;
  if (IsDeviceSheet(wa)) {
    CommitAuthentication(ctx);
    CommitUserCode(ctx);
    // The device sheet's OK refreshes the presets against the defaults,
    // once per printer, before the device items are saved.
    PresetRefreshIfNeeded(ctx, 1);
    return StoreCommitDevice(ctx);
  }
  JcConnect(ctx);
  JcPushSettings(ctx, kJobControlBuilt ? kJcMaskDocumentPush : kJcMaskAdminPush);
  JcPullSettings(ctx, kJcMaskDocumentPull);
  JcDisconnect(ctx);
  return CommitDocumentWith(ctx, kSyncDocumentSheet, 0);
}

int StoreCommitSheet(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr || ctx->settings == nullptr) return 0;
  const uint8_t uiModeChange = CtxGetEnvUiModeChange(ctx);
  wa->sheetApplied = 1;
  const int result = StoreCommitSheetSettings(ctx);

  // What was just saved is the new baseline: the next Apply writes only
  // what changes after this one.
  CtxFreeFontLists(ctx);
  CtxSnapshotSettings(ctx);
  JcPullSettingsOnce(ctx, kJcMaskCommitted);
  CtxSetEnvUiModeChange(ctx, uiModeChange);

  const SheetState& sheet = wa->sheet;
  if (sheet.pfnComPropSheet != nullptr) {
    if (IsDeviceSheet(wa)) {
      // Publish first, so that the directory has the new settings before
      // the sheet service hears of the result. Its answer does not matter.
      PRINTER_INFO_7W publish{nullptr, DSPRINT_UPDATE};
      SetPrinterW(ctx->printer, 7, reinterpret_cast<LPBYTE>(&publish), 0);
      sheet.pfnComPropSheet(sheet.hComPropSheet, CPSFUNC_SET_RESULT, 0, 1);
    } else if (sheet.fMode & (DM_UPDATE | DM_COPY)) {
      sheet.pfnComPropSheet(sheet.hComPropSheet, CPSFUNC_SET_RESULT, 0, 1);
    }
  }
  return result;
}

void StoreWriteOutputDevmode(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr || ctx->settings == nullptr) return;
  const DWORD fMode = wa->sheet.fMode;
  if ((fMode & (DM_UPDATE | DM_COPY)) == 0) return;
  // A caller that takes a copy gets the common settings block's capability
  // part as the settings stand now.
  if (fMode & DM_COPY) CommonBuildCapsBlock(ctx);
  JcResetItems(ctx, kJcMaskCommitted);
  BYTE* out = wa->sheetDevmodeOut;
  if ((fMode & DM_COPY) || (wa->kind & kCtxKindDocProps)) {
    if (out == nullptr) return;
    DmCopyOutDevmode(ctx->settings, wa->sheetDevmodeIn, out, ctx, wa->sheet.devmodeOutBytes);
    SyncCollation(ctx, out);
    return;
  }
  // DM_UPDATE alone: the context's own devmode is what the caller keeps.
  if (out != nullptr) DmCopyOutDevmode(ctx->settings, wa->sheetDevmodeIn, out, ctx, wa->sheet.devmodeOutBytes);
  SyncCollation(ctx, ctx->settings);
}
