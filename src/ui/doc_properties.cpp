// Document properties without a sheet, and the frame every printer-handle
// entry of zemaui runs around its work (ui_entry.h).
//
// The frame runs the per-user first-use check before the work and the
// client-side-rendering clean-up after it; the sheet-less path takes the
// terminal-server client's data into the user's. The handling of a renamed
// printer is not in this build.
#include <cstring>
#include <mutex>
#include <string>

#include "connect/connect.h"
#include "datafile/image_query.h"
#include "devmode/dm_build.h"
#include "devmode/dm_defaults.h"
#include "devmode/dm_merge.h"
#include "plat/load.h"
#include "settings/env_flags.h"
#include "settings/item_ids.h"
#include "settings/item_predicates.h"
#include "settings/sys_memory.h"
#include "settings/sys_printer.h"
#include "settings/sys_version.h"
#include "storage/csr_cleanup.h"
#include "storage/item_storage.h"
#include "storage/store_access.h"
#include "storage/stored_tables.h"
#include "storage/upgrade_steps.h"
#include "ui/events_install.h"
#include "ui/sheet_commit.h"
#include "ui/ui_entry.h"
#include "win/kernel.h"
#include "win/loader.h"

namespace {

// Answers of document properties with a prompt.
constexpr LONG kIdOk = 1;
constexpr LONG kIdCancel = 2;

// The merge flags of the sheet-less path on top of the caller's fMode.
constexpr DWORD kNoUiMergeFlags = 0x22000008;

// The printer whose client-side-rendering data this process last cleaned,
// with the machine's store generation and the process's state stamp read
// before that clean-up. A clean-up finds nothing to do on stored state
// that has not changed since one ran: while both numbers stand, the next
// frame of the same printer leaves it out.
struct CleanedPrinter {
  std::mutex lock;
  std::u16string name;
  ULONGLONG generation = 0;
  ULONGLONG stamp = 0;
};
CleanedPrinter g_cleaned;

void CleanCsrDataOnce(HANDLE printer, const PRINTER_INFO_2W* info) {
  const ULONGLONG generation = PlatStoreGeneration();
  const ULONGLONG stamp = PlatStateStamp();
  const std::u16string name = info != nullptr && info->pPrinterName != nullptr ? info->pPrinterName : u"";
  const bool known = generation != 0 && stamp != 0 && !name.empty();
  if (known) {
    std::lock_guard<std::mutex> guard(g_cleaned.lock);
    if (g_cleaned.generation == generation && g_cleaned.stamp == stamp && g_cleaned.name == name) return;
  }
  CleanCsrDataLocked(printer, info);
  if (!known) return;
  std::lock_guard<std::mutex> guard(g_cleaned.lock);
  g_cleaned.name = name;
  g_cleaned.generation = generation;
  g_cleaned.stamp = stamp;
}

}  // namespace

void UiFrameBegin(HANDLE printer, UiFrame* frame) {
  *frame = UiFrame{};
  frame->printer = printer;
  const DWORD before = GetLastError();
  frame->dsNameMissing = CleanIsDsNameMissing(printer);
  SetLastError(before);
  frame->printerInfo = reinterpret_cast<PRINTER_INFO_2W*>(SysGetPrinter(printer, 2));
  if (frame->printerInfo == nullptr) return;  // the spooler's error stays for the caller
  frame->driverInfo = reinterpret_cast<DRIVER_INFO_3W*>(SysGetPrinterDriver(printer, 3));
  const DWORD kept = GetLastError();
  frame->csrPrinter = CleanIsCsrPrinter(printer, frame->printerInfo);
  SetLastError(kept);
}

void UiFrameEnd(UiFrame* frame) {
  // An unpublished printer has its client-side-rendering data removed; a
  // published client-side-rendering connection only its own job codes.
  const DWORD before = GetLastError();
  if (frame->dsNameMissing) {
    CleanCsrDataOnce(frame->printer, frame->printerInfo);
  } else if (frame->csrPrinter) {
    CleanPrinterJobCodes(frame->printer, frame->printerInfo);
  }
  SetLastError(before);
  SysFree(frame->printerInfo);
  SysFree(frame->driverInfo);
  frame->printerInfo = nullptr;
  frame->driverInfo = nullptr;
}

int UiCheckUserSetup(HANDLE printer, int mode, const PRINTER_INFO_2W* printerInfo,
                     const DRIVER_INFO_3W* driverInfo) {
  return uievents::UpgradeCheckUserSetup(printer, static_cast<DWORD>(mode), printerInfo, driverInfo) ? 1 : 0;
}

bool UiDevmodeIsReadable(const void* devmode) {
  if (devmode == nullptr) return false;
  const WORD size = DmLoadU16(devmode, kDmOffSize);
  return size == kDmPublicSize351 || size == kDmPublicSize400 || size >= kDmPublicSize;
}

bool UiAcceptContext(DriverContext* ctx) {
  if (ctx == nullptr) return false;
  if (ctx->settings != nullptr && ctx->image != nullptr &&
      ImgLookupUiRecord(ctx->image, ItemId::dmPaperSize) != 0) {
    return true;
  }
  CtxDestroy(ctx, kReleaseDestroy);
  SetLastError(ERROR_INVALID_HANDLE);
  return false;
}

void UiCheckWorkingDevmode(DriverContext* ctx) {
  BYTE* dm = CtxGetDevmode(ctx);
  if (dm == nullptr) return;
  const DWORD whole = static_cast<DWORD>(DmLoadU16(dm, kDmOffSize)) + DmLoadU16(dm, kDmOffDriverExtra);
  if (whole == kDmTotalSize) {
    if (DmPrivateIsCurrent(dm)) return;
    if (DmPrivateIsSameModel(dm) && UpgradeCheckDevmodeVersion(dm) == 1) {
      UpgradeConvertDevmode(dm, ctx);
      return;
    }
  }
  DmSetFullDefaults(ctx);
  StoreFreeFontBuffers(ctx);
  StoreLoadAll(ctx);
}

void UiSetDocumentEnvFlags(DriverContext* ctx, DWORD fMode, bool withConnection, UiKeptEnvFlags* kept) {
  if (SysIsWin2000BeforeSp4()) {
    CtxSetEnvUserDefaultOn(ctx);
    CtxSetEnvOsLevel2(ctx);
  } else {
    // The user-default mode holds on Windows 2000 SP4 only for the shell.
    const bool userDefault = (fMode & kUiDmUserDefault) && !(SysIsWin2000Sp4() && !SysIsExplorerHost());
    CtxSetEnvUserDefault(ctx, userDefault ? 1 : 0);
    if (SysIsWin2000OrLater()) {
      CtxSetEnvOsLevel2(ctx);
    } else {
      CtxSetEnvOsLevel1(ctx);
    }
  }
  CtxSetEnvReadOnly(ctx, (fMode & kUiDmNoPermission) ? 1 : 0);
  if (withConnection) CtxSetEnvConnection(ctx, SysIsConnection(ctx) ? 1 : 0);
  kept->kavelo = RegIsCompanionInstalled(2) ? 1 : 0;
  kept->preview = RegIsCompanionInstalled(8) ? 1 : 0;
  CtxSetEnvKaveloInstalled(ctx, kept->kavelo);
  CtxSetEnvPreviewInstalled(ctx, kept->preview);
  UserCodeQueryProvider(ctx);
  kept->provider = CtxGetEnvProviderUserCode(ctx);
}

void UiRestoreDocumentEnvFlags(DriverContext* ctx, const UiKeptEnvFlags& kept) {
  CtxSetEnvKaveloInstalled(ctx, kept.kavelo);
  CtxSetEnvPreviewInstalled(ctx, kept.preview);
  CtxSetEnvProviderUserCode(ctx, kept.provider);
  CtxSetEnvProviderUserCode2(ctx, kept.provider);
}

LONG UiDocumentPropertiesNoUi(DOCUMENTPROPERTYHEADER* header, const PRINTER_INFO_2W* printerInfo,
                              const DRIVER_INFO_3W* driverInfo, int checkUser) {
  if (header == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // cbOut comes in as the size of the caller's output buffer and goes back
  // as the size of the whole devmode.
  const DWORD outBytes = header->cbOut;
  header->cbOut = kUiDevmodeBytes;
  if (header->fMode == 0 || header->pdmOut == nullptr) return kUiDevmodeBytes;
  const DWORD fMode = header->fMode;
  const bool mergeIn = (fMode & DM_IN_BUFFER) && header->pdmIn != nullptr;
  // The caller's devmode is read only at a public size this driver knows.
  if (mergeIn && !UiDevmodeIsReadable(header->pdmIn)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  DriverContext* ctx = CtxCreateWithMode(header->hPrinter, header->hPrinter, 0, kCtxKindDocProps, fMode,
                                         printerInfo, driverInfo);
  if (!UiAcceptContext(ctx)) return -1;
  UiCheckWorkingDevmode(ctx);
  WorkArea* wa = CtxWork(ctx);
  wa->sheetDevmodeIn = reinterpret_cast<BYTE*>(header->pdmIn);
  wa->sheetDevmodeOut = reinterpret_cast<BYTE*>(header->pdmOut);
  wa->sheet.fMode = fMode;
  wa->sheet.devmodeOutBytes = outBytes;
  // The rename of a printer is taken over by the upgrade work (not in this
  // build).
  uievents::TsImportForUser(ctx);
  if (checkUser && printerInfo != nullptr &&
      UiCheckUserSetup(header->hPrinter, 1, printerInfo, driverInfo) != 1) {
    CtxRelease(ctx);
    return -1;
  }
  UiKeptEnvFlags kept;
  UiSetDocumentEnvFlags(ctx, fMode, true, &kept);
  if (mergeIn) {
    if (!DmMergeInput(ctx, reinterpret_cast<const BYTE*>(header->pdmIn), fMode | kNoUiMergeFlags)) {
      wa->sheetDevmodeIn = wa->sheetDevmodeOut = nullptr;
      CtxReleaseEx(ctx, kReleaseDestroy);  // it may hold part of the caller's settings
      return -1;
    }
    UiRestoreDocumentEnvFlags(ctx, kept);
  }
  if (fMode & (DM_OUT_BUFFER | DM_OUT_DEFAULT)) StoreWriteOutputDevmode(ctx);
  // The caller's buffers are not the context's to keep.
  wa->sheetDevmodeIn = wa->sheetDevmodeOut = nullptr;
  // A context that took in a caller's devmode carries that caller's
  // settings: parked, it would hand them to the next caller of the printer
  // (another application asking for the printer's settings would get
  // these). Only a context that still holds the printer's own settings is
  // parked for reuse.
  CtxReleaseEx(ctx, mergeIn ? kReleaseDestroy : kReleasePark);
  return 1;
}

LONG SheetRunCommonUi(HWND hWnd, PFNPROPSHEETUI sheetFn, LPARAM lParam,
                      LONG* result) {
  // Whatever happens below, the caller reads a failure unless the service
  // reports a result.
  *result = -1;
  HMODULE lib = LoadLibraryA("compstui.dll");
  if (lib == nullptr) return -1;
  auto run = reinterpret_cast<PFNCOMMONPROPERTYSHEETUIW>(GetProcAddress(lib, "CommonPropertySheetUIW"));
  if (run == nullptr) {
    FreeLibrary(lib);
    SetLastError(ERROR_PROC_NOT_FOUND);
    return -1;
  }
  DWORD reported = static_cast<DWORD>(-1);
  const LONG answer = run(hWnd, sheetFn, lParam, &reported);
  *result = answer < 0 ? -1 : static_cast<LONG>(reported);
  const DWORD err = GetLastError();
  FreeLibrary(lib);
  SetLastError(err);
  return answer;
}

namespace {

// The service calls it with exactly its own function type.
LONG CALLBACK DocumentSheetFn(PROPSHEETUI_INFO* info, LPARAM lParam) {
  return DrvDocumentPropertySheets(info, lParam);
}

}  // namespace

LONG UiRunDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                             DEVMODEW* pdmInput, DWORD fMode, const PRINTER_INFO_2W* printerInfo,
                             const DRIVER_INFO_3W* driverInfo) {
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = hPrinter;
  header.pszPrinterName = pDeviceName;
  header.pdmIn = pdmInput;
  header.pdmOut = pdmOutput;
  // A caller of document properties provides an output buffer of the size
  // the call answers without fMode: the whole devmode.
  header.cbOut = kUiDevmodeBytes;
  header.fMode = fMode;
  if (fMode & DM_IN_PROMPT) {
    LONG result = -1;
    SheetRunCommonUi(hWnd, DocumentSheetFn, reinterpret_cast<LPARAM>(&header), &result);
    return result;
  }
  return UiDocumentPropertiesNoUi(&header, printerInfo, driverInfo, 1);
}

namespace {

// The frame around UiRunDocumentProperties; the sheet's or path's result.
LONG RunInFrame(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput, DEVMODEW* pdmInput,
                DWORD fMode) {
  UiFrame frame;
  UiFrameBegin(hPrinter, &frame);
  if (frame.printerInfo == nullptr) {
    UiFrameEnd(&frame);
    return -1;
  }
  const LONG result = UiRunDocumentProperties(hWnd, hPrinter, pDeviceName, pdmOutput, pdmInput, fMode,
                                              frame.printerInfo, frame.driverInfo);
  const DWORD err = GetLastError();
  UiFrameEnd(&frame);
  SetLastError(err);
  return result;
}

}  // namespace

LONG UiDocumentPropertiesWithoutSheet(LPARAM lParam) {
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lParam);
  if (header == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // The caller's output size is read by the path below; the whole
  // devmode's size is what goes back.
  const DWORD outBytes = header->cbOut;
  header->cbOut = kUiDevmodeBytes;
  if (header->fMode == 0 || header->pdmOut == nullptr) return kUiDevmodeBytes;
  UiFrame frame;
  UiFrameBegin(header->hPrinter, &frame);
  LONG result = -1;
  if (frame.printerInfo != nullptr) {
    const int renamed = SysIsPrinterRenamed(header->hPrinter, frame.printerInfo);
    if (renamed || UiCheckUserSetup(header->hPrinter, 1, frame.printerInfo, frame.driverInfo) == 1) {
      header->cbOut = outBytes;
      result = UiDocumentPropertiesNoUi(header, frame.printerInfo, frame.driverInfo, renamed);
    }
  }
  const DWORD err = GetLastError();
  UiFrameEnd(&frame);
  SetLastError(err);
  return result;
}

ZEMA_EXPORT LONG DrvDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                                       DEVMODEW* pdmInput, DWORD fMode) {
  if (fMode == 0 || pdmOutput == nullptr) return kUiDevmodeBytes;
  const LONG result = RunInFrame(hWnd, hPrinter, pDeviceName, pdmOutput, pdmInput, fMode);
  if (result > 0) return kIdOk;
  if (result == 0) return kIdCancel;
  return result;
}

ZEMA_EXPORT LONG DrvAdvancedDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                               DEVMODEW* pdmOutput, DEVMODEW* pdmInput) {
  if (pdmOutput == nullptr) return kUiDevmodeBytes;
  const LONG result = RunInFrame(hWnd, hPrinter, pDeviceName, pdmOutput, pdmInput, kUiAdvancedMode);
  return result > 0 ? 1 : 0;
}
