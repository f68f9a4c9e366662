// The document and device property sheets, hosted by the common
// property-sheet service: the driver answers the service's reasons, builds
// a context at INIT, adds one page per page of the sheet that the rules
// leave on, and commits the settings at DESTROY when the sheet was accepted.
//
// Steps of the sheets that belong to services this build does not have yet
// (toolbar plug-in, terminal-server import, preset refresh, regional
// defaults) are not taken: their services answer as a printer that needs
// none of them.
#include <cstring>

#include "connect/connect.h"
#include "devmode/dm_merge.h"
#include "pages/pages.h"
#include "rules/control_rules.h"
#include "settings/build_constants.h"
#include "settings/devmode_layout.h"
#include "settings/env_flags.h"
#include "settings/res_strings.h"
#include "settings/sys_memory.h"
#include "settings/sys_version.h"
#include "storage/default_presets.h"
#include "storage/store_access.h"
#include "ui/events_install.h"
#include "ui/sheet_commit.h"
#include "ui/ui_entry.h"
#include "win/compstui.h"
#include "win/kernel.h"
#include "win/winspool.h"

namespace {

// The sheet header's flags (no Apply button, printer name as the title)
// and its icon.
constexpr WORD kSheetHeaderFlags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
constexpr ULONG_PTR kSheetIconId = 64082;
// Merge flags of the two sheets.
constexpr DWORD kDocumentMergeFlags = 0x2000000;
constexpr DWORD kDeviceMergeFlags = 0x400000A;
// The toolbar plug-in's FeatureBitmap bit and feature switch.
constexpr unsigned kFeatureBitToolbar = 8;
constexpr uint16_t kFeatureToolbar = 3;
constexpr WORD kSheetKindDocument = 1;

DriverContext* ContextOf(PROPSHEETUI_INFO* info) { return reinterpret_cast<DriverContext*>(info->UserData); }

void FillHeader(PROPSHEETUI_INFO_HEADER* header, LPWSTR title) {
  if (header == nullptr) return;
  header->Flags = kSheetHeaderFlags;
  header->pTitle = title;
  header->hInst = nullptr;
  header->IconID = kSheetIconId;
}

LONG SetResult(PROPSHEETUI_INFO* info, LPARAM lParam) {
  const auto* r = reinterpret_cast<const SETRESULT_INFO*>(lParam);
  if (r != nullptr) info->Result = static_cast<ULONG_PTR>(r->Result);
  return 1;
}

void ReportResult(PROPSHEETUI_INFO* info, LONG result) {
  info->Result = static_cast<ULONG_PTR>(result);
  if (result == 1 && info->pfnComPropSheet != nullptr)
    info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, 0, 1);
}

void StartSheetState(DriverContext* ctx, PROPSHEETUI_INFO* info, WORD kind) {
  WorkArea* wa = CtxWork(ctx);
  wa->sheet.pfnComPropSheet = info->pfnComPropSheet;
  wa->sheet.hComPropSheet = info->hComPropSheet;
  wa->sheetApplied = 0;
  wa->sheetKind = kind;
  wa->pageFrame = PageFrameState{};
}

// The document and device sheets' common end: the caller's buffers are not
// the context's to keep, and the tray copy goes on every path.
void EndSheetState(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  SysFree(wa->sheetSettingsCopy);
  wa->sheetSettingsCopy = nullptr;
  wa->sheetDevmodeIn = wa->sheetDevmodeOut = nullptr;
  wa->sheet.pfnComPropSheet = nullptr;
  wa->sheet.hComPropSheet = nullptr;
}

// ---------------------------------------------------------------------------
// Document sheet.

// The printer's device-query flag: the BidiIni's when it keeps one for a
// printer of this machine, else the printer data's.
bool BidiFlagOfPrinter(DriverContext* ctx) {
  if (CtxGetEnvConnection(ctx) != 1 && BidiIniHasFlag(ctx)) return BidiIniFlagIsSet(ctx) != 0;
  return BidiPrnFlagIsSet(nullptr, ctx) != 0;
}

// The device query's stored results taken in (or the modules' query run),
// and the trays it suggested applied to the settings when they never were
// before. With such tray results pending the sheet keeps a copy of the
// settings (the copy marks them pending), so that even a cancelled sheet
// writes out the trays. False only when that copy cannot be had.
bool TakeDeviceQueryState(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  SysFree(wa->sheetSettingsCopy);
  wa->sheetSettingsCopy = nullptr;
  if (CtxGetEnvConnection(ctx) != 1 && BidiIniFlagIsSet(ctx)) BidiIniLoadResults(ctx);
  BidiRestoreState(ctx, nullptr);
  // The printer's flag first: without it there are no results to apply,
  // and the applied check (which tries a write of the printer's data to see
  // that it may be written) is not needed.
  if (!BidiFlagOfPrinter(ctx) || BidiTraysApplied(ctx)) return true;
  BidiApplyTrays(ctx);
  wa->sheetSettingsCopy = static_cast<BYTE*>(SysAllocZeroed(kDmSettingsBufferSize));
  return wa->sheetSettingsCopy != nullptr;
}

LONG DocumentInit(PROPSHEETUI_INFO* info) {
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
  if (header == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  const DWORD fMode = header->fMode;
  if (header->pdmIn != nullptr && (fMode & DM_IN_BUFFER) && !UiDevmodeIsReadable(header->pdmIn)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  UiFrame frame;
  UiFrameBegin(header->hPrinter, &frame);
  LONG answer = -1;
  DriverContext* ctx = nullptr;
  if (frame.printerInfo != nullptr && UiCheckUserSetup(header->hPrinter, 1, frame.printerInfo, frame.driverInfo) == 1) {
    ctx = CtxCreateWithInfo(header->hPrinter, header->hPrinter, 0, kCtxKindUi, frame.printerInfo, frame.driverInfo);
    if (!UiAcceptContext(ctx)) ctx = nullptr;
  }
  if (ctx != nullptr) {
    UiCheckWorkingDevmode(ctx);
    uievents::TsImportForUser(ctx);
    CtxSetEnvTerminalServer(ctx, SysTestTerminalServerDrv(header->hPrinter, frame.driverInfo) ? 1 : 0);
    CtxSetEnvAdmin(ctx, SysIsAdmin(ctx) ? 1 : 0);
    if (!TakeDeviceQueryState(ctx)) {
      CtxReleaseEx(ctx, kReleaseDestroy);
      ctx = nullptr;
    }
  }
  if (ctx != nullptr) {
    UiKeptEnvFlags kept;
    UiSetDocumentEnvFlags(ctx, fMode, false, &kept);
    CtxSetEnvPrinterDefaults(ctx, 0);
    WorkArea* wa = CtxWork(ctx);
    wa->sheetDevmodeIn = (fMode & DM_IN_BUFFER) ? reinterpret_cast<BYTE*>(header->pdmIn) : nullptr;
    wa->sheetDevmodeOut = reinterpret_cast<BYTE*>(header->pdmOut);
    wa->sheet.fMode = fMode;
    wa->sheet.devmodeOutBytes = header->cbOut;
    // The printer's own defaults being edited: the preset list is refreshed
    // against the default presets once, after asking.
    if (DmGetEnvUserDefault(ctx->settings) == 1 && DmGetEnvReadOnly(ctx->settings) == 0) PresetRefreshIfNeeded(ctx, 0);
    if (!DmMergeInput(ctx, wa->sheetDevmodeIn, kDocumentMergeFlags | fMode)) {
      EndSheetState(ctx);
      CtxReleaseEx(ctx, kReleaseDestroy);
      ctx = nullptr;
    } else {
      UiRestoreDocumentEnvFlags(ctx, kept);
      info->UserData = reinterpret_cast<ULONG_PTR>(ctx);
      // The caller's devmode went over the settings: the suggested trays
      // go in again, and what the sheet opens with is kept.
      if (wa->sheetSettingsCopy != nullptr) {
        BidiApplyTrays(ctx);
        std::memcpy(wa->sheetSettingsCopy, ctx->settings, kDmSettingsBufferSize);
      }
      StartSheetState(ctx, info, kSheetKindDocument);
      SheetAddPages(ctx, kPageDocumentSheet);
      answer = 1;
    }
  }
  const DWORD err = GetLastError();
  UiFrameEnd(&frame);
  SetLastError(err);
  return answer;
}

LONG DocumentDestroy(PROPSHEETUI_INFO* info, DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  // The copy exists exactly when the sheet opened with tray results pending.
  const bool traysPending = wa->sheetSettingsCopy != nullptr;
  if (wa->pageFrame.accept) {
    JcConnect(ctx);
    JcPullSettings(ctx, kJcMaskUserCode);
    JcDisconnect(ctx);
    if (wa->sheet.fMode & (DM_OUT_BUFFER | DM_OUT_DEFAULT)) StoreCommitDocument(ctx);
    if (traysPending) BidiMarkTraysApplied(ctx);
    ReportResult(info, 1);
  } else if (wa->sheetApplied && SysIsWin2000OrLater()) {
    if (traysPending) BidiMarkTraysApplied(ctx);
    ReportResult(info, 1);
  } else if (traysPending) {
    // Cancelled: what the user changed goes, but the trays the device
    // suggested stay, and are written out, as the sheet opened with them.
    std::memcpy(ctx->settings, wa->sheetSettingsCopy, kDmSettingsBufferSize);
    StoreCommitDocument(ctx);
    BidiMarkTraysApplied(ctx);
    ReportResult(info, 1);
  } else {
    info->Result = 0;
  }
  EndSheetState(ctx);
  info->UserData = 0;
  // The context took in the caller's devmode: it is destroyed, not parked
  // for the next caller of the printer.
  CtxReleaseEx(ctx, kReleaseDestroy);
  return 1;
}

// ---------------------------------------------------------------------------
// Device sheet.

// Publishes the printer's directory entry; the answer does not matter.
void PublishPrinter(HANDLE printer) {
  PRINTER_INFO_7W publish{nullptr, DSPRINT_UPDATE};
  SetPrinterW(printer, 7, reinterpret_cast<LPBYTE>(&publish), 0);
}

LONG DeviceInit(PROPSHEETUI_INFO* info) {
  auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
  if (header == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  UiFrame frame;
  UiFrameBegin(header->hPrinter, &frame);
  LONG answer = -1;
  DriverContext* ctx = nullptr;
  if (frame.printerInfo != nullptr && UiCheckUserSetup(header->hPrinter, 1, frame.printerInfo, frame.driverInfo) == 1) {
    ctx = CtxCreateWithInfo(header->hPrinter, header->hPrinter, 0, kCtxKindUi, frame.printerInfo, frame.driverInfo);
    if (!UiAcceptContext(ctx)) ctx = nullptr;
  }
  if (ctx != nullptr) {
    PublishPrinter(header->hPrinter);
    UiCheckWorkingDevmode(ctx);
    CtxSetEnvTerminalServer(ctx, SysTestTerminalServerDrv(header->hPrinter, frame.driverInfo) ? 1 : 0);
    CtxSetEnvAdmin(ctx, SysIsAdmin(ctx) ? 1 : 0);
    const bool readOnly = (header->Flags & DPS_NOPERMISSION) != 0;
    if (SysIsWin2000OrLater()) {
      CtxSetEnvOsLevel2(ctx);
    } else {
      CtxSetEnvOsLevel1(ctx);
    }
    CtxSetEnvUserDefaultOn(ctx);
    CtxSetEnvPrinterDefaultsOn(ctx);
    CtxSetEnvReadOnly(ctx, readOnly ? 1 : 0);
    CtxSetEnvKaveloInstalled(ctx, RegIsCompanionInstalled(2) ? 1 : 0);
    CtxSetEnvPreviewInstalled(ctx, RegIsCompanionInstalled(8) ? 1 : 0);
    UserCodeQueryProvider(ctx);
    JcPullSettingsOnce(ctx, 0x2000);
    if (!DmMergeInput(ctx, nullptr, kDeviceMergeFlags)) {
      CtxRelease(ctx);
      ctx = nullptr;
    } else {
      // The user code the last device sheet kept (its commit stores it as
      // printer data; the document settings do not carry it here).
      JcLoadItemsFromPrinterData(ctx, kJcMaskUserCode);
      info->UserData = reinterpret_cast<ULONG_PTR>(ctx);
      CtxSetEnvUserDefaultOn(ctx);
      CtxSetEnvPrinterDefaultsOn(ctx);
      CtxSetEnvReadOnly(ctx, readOnly ? 1 : 0);
      StartSheetState(ctx, info, kSheetKindDevice);
      CtxWork(ctx)->sheet.mayChange = readOnly ? 0 : 1;
      SheetAddPages(ctx, kPageDeviceSheet);
      // The toolbar plug-in's page comes after the driver's own.
      if (SysIsFeatureBuilt(kFeatureBitToolbar) && SysIsFeatureOn(ctx, kFeatureToolbar)) PluginAddTbuiPage(ctx);
      answer = 1;
    }
  }
  const DWORD err = GetLastError();
  UiFrameEnd(&frame);
  SetLastError(err);
  return answer;
}

LONG DeviceDestroy(PROPSHEETUI_INFO* info, DriverContext* ctx) {
  // The sheet has destroyed its pages: the toolbar plug-in's page procedure
  // is no longer called, and its library can go.
  if (SysIsFeatureBuilt(kFeatureBitToolbar) && SysIsFeatureOn(ctx, kFeatureToolbar)) PluginUnloadTbui(ctx);
  WorkArea* wa = CtxWork(ctx);
  if (wa->pageFrame.accept) {
    // The authentication fields and the device settings, as at Apply.
    StoreCommitSheetSettings(ctx);
    ReportResult(info, 1);
  } else {
    info->Result = 0;
  }
  EndSheetState(ctx);
  info->UserData = 0;
  CtxRelease(ctx);
  return 1;
}

LONG CALLBACK DeviceSheetFn(PROPSHEETUI_INFO* info, LPARAM lParam) { return DrvDevicePropertySheets(info, lParam); }

}  // namespace

int SheetAddPages(DriverContext* ctx, WORD sheetBit) {
  WorkArea* wa = ctx ? CtxWork(ctx) : nullptr;
  if (wa == nullptr || wa->sheet.pfnComPropSheet == nullptr || wa->sheet.hComPropSheet == nullptr) return 0;
  if (ctx->pages == nullptr || ctx->pages->pages == nullptr) return 0;
  wa->pageFrame.accept = 0;
  int added = 0;
  for (int i = 0; i < ctx->pages->count; ++i) {
    const PageRecord& page = ctx->pages->pages[i];
    if (!(page.flags & sheetBit) || CtxIsCommandDisabled(ctx, page.featureKey)) continue;
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof psp;
    psp.dwFlags = PSP_HASHELP;
    psp.hInstance = reinterpret_cast<HINSTANCE>(ResGetLangDll(ctx));
    psp.pszTemplate = MAKEINTRESOURCEW(page.pageId);
    psp.pfnDlgProc = PageDialogProc;
    psp.lParam = reinterpret_cast<LPARAM>(ctx);
    HPROPSHEETPAGE handle = CreatePropertySheetPageW(&psp);
    if (handle == nullptr) continue;
    if (wa->sheet.pfnComPropSheet(wa->sheet.hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                  reinterpret_cast<LPARAM>(handle), 0) != 0) {
      ++added;
    } else {
      DestroyPropertySheetPage(handle);  // refused: still ours
    }
  }
  return added;
}

ZEMA_EXPORT LONG DrvDocumentPropertySheets(void* infoArg, LPARAM lParam) {
  auto* info = static_cast<PROPSHEETUI_INFO*>(infoArg);
  if (info == nullptr) return UiDocumentPropertiesWithoutSheet(lParam);
  if (info->Reason == PROPSHEETUI_REASON_INIT) return DocumentInit(info);
  DriverContext* ctx = ContextOf(info);
  if (ctx == nullptr) return -1;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
      FillHeader(reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam), header ? header->pszPrinterName : nullptr);
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      return DocumentDestroy(info, ctx);
    case PROPSHEETUI_REASON_SET_RESULT:
      return SetResult(info, lParam);
    case PROPSHEETUI_REASON_GET_ICON:
      return -1;
    default:
      return 1;
  }
}

ZEMA_EXPORT LONG DrvDevicePropertySheets(void* infoArg, LPARAM lParam) {
  auto* info = static_cast<PROPSHEETUI_INFO*>(infoArg);
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (info->Reason == PROPSHEETUI_REASON_INIT) return DeviceInit(info);
  DriverContext* ctx = ContextOf(info);
  if (ctx == nullptr) return -1;
  PublishPrinter(ctx->printer);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
      FillHeader(reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam), header ? header->pszPrinterName : nullptr);
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      return DeviceDestroy(info, ctx);
    case PROPSHEETUI_REASON_SET_RESULT:
      return SetResult(info, lParam);
    case PROPSHEETUI_REASON_GET_ICON:
      return -1;
    default:
      return 1;
  }
}

ZEMA_EXPORT BOOL PrinterProperties(HWND hWnd, HANDLE hPrinter) {
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = hPrinter;
  // A write to the printer data is the test of the user's rights.
  DWORD one = 1;
  if (SetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"Permission"), REG_DWORD, reinterpret_cast<LPBYTE>(&one),
                      sizeof one) != ERROR_SUCCESS) {
    header.Flags |= DPS_NOPERMISSION;
  }
  LONG result = 0;
  const LONG answer = SheetRunCommonUi(hWnd, DeviceSheetFn, reinterpret_cast<LPARAM>(&header), &result);
  // A sheet that never ran (no service) is a failure, not an accepted sheet.
  if (answer < 0) return FALSE;
  return result != 0 ? TRUE : FALSE;
}
