// The printer side of `zema print` (see print_command.h): opening or
// setting up the built-in printer, and its default devmode.
#include <string>
#include <vector>

#include "cli_text.h"
#include "fixture/model_fixture.h"
#include "print_command.h"
#include "ui_library.h"
#include "rules/datafile_steps.h"
#include "datafile/image_cache.h"
#include "datafile/image_query.h"
#include "settings/item_ids.h"
#include "settings/context.h"
#include "settings/context_cache.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/handle_table.h"
#include "win/kernel.h"
#include "win/winspool.h"

HANDLE Open(const std::u16string& name) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, &defaults)) return nullptr;
  return h;
}

namespace {
// The spooler's record of the printer and its driver must be readable
// before a job starts: the driver reports a bad one only as a failed start.
bool CheckPrinter(HANDLE h, std::string* error) {
  std::vector<BYTE> buf;
  if (!zemacli::FetchTwoCall(buf, [&](BYTE* b, DWORD size, DWORD* needed) { return GetPrinterW(h, 2, b, size, needed); }) ||
      !zemacli::FetchTwoCall(buf, [&](BYTE* b, DWORD size, DWORD* needed) {
        return GetPrinterDriverW(h, nullptr, 2, b, size, needed);
      })) {
    *error = zemacli::ErrorText(GetLastError());
    return false;
  }
  return true;
}
}  // namespace

void* PrintOpenPrinter(const std::u16string& name, const std::string& libDir, std::string* error) {
  HANDLE h = Open(name);
  // The built-in printer is set up on first use, as `zema setup` sets it
  // up (the driver's files, then the install through its interface
  // library); any other must exist.
  if (!h && name == kFixModelPrinter) {
    if (!FixSetupRoot(libDir, "", error) || !zemaui_host::UiInstallPrinter(name, error)) return nullptr;
    h = Open(name);
  }
  if (!h) {
    *error = zemacli::PrinterErrorText(GetLastError(), name);
    return nullptr;
  }
  if (!CheckPrinter(h, error)) {
    ClosePrinter(h);
    return nullptr;
  }
  return h;
}

const char16_t* PrintDefaultPrinter() { return kFixModelPrinter; }

void PrintClosePrinter(void* printer) {
  if (printer) ClosePrinter(static_cast<HANDLE>(printer));
}

std::vector<unsigned char> PrintDefaultDevmode(void* printer) {
  std::vector<unsigned char> out;
  HANDLE h = static_cast<HANDLE>(printer);
  // The context starts from the printer's default devmode as the spooler
  // keeps it (the one the interface library gave when the printer was
  // installed), as GDI hands it to the driver for a job that names none;
  // building it also proves the driver can set the printer up.
  // This program's contexts read the printer's data file as the libraries'
  // do, so that its default settings carry what the data file gives.
  CtxSteps& steps = CtxStepTable();
  steps.loadImage = ImgStepLoadImage;
  steps.freeImageUse = ImgStepFreeImageUse;
  DriverContext* ctx = CtxCreateBasic(h, h, 0, kCtxKindGraphicsCaller);
  if (ctx) {
    // A context whose data file declares no paper feature (a damaged file)
    // has settings that no data file backs, whatever the printer's stored
    // devmode gave it: the driver could not set the printer up. The
    // interface library refuses such a context alike.
    const bool backed = ctx->image != nullptr && ImgLookupUiRecord(ctx->image, ItemId::dmPaperSize) != 0;
    const BYTE* dm = backed ? CtxGetDevmode(ctx) : nullptr;
    if (dm != nullptr) out.assign(dm, dm + kDmTotalSize);
    CtxReleaseEx(ctx, kReleaseDestroy);
  }
  // This program's engine is done: it is torn down as a library's is at
  // detach, so nothing it made outlives the command.
  CtxCacheExpire(1);
  ImgFreeProcessCache();
  CtxFreeTemplate();
  HandleTableFree();
  steps.loadImage = CtxStepDefaults().loadImage;
  steps.freeImageUse = CtxStepDefaults().freeImageUse;
  return out;
}
