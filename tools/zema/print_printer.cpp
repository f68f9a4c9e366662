// The printer side of `zema print` (see print_command.h): opening or
// setting up the built-in printer, and its default devmode.
#include <string>

#include "fixture/model_fixture.h"
#include "print_command.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_store.h"
#include "win/kernel.h"
#include "win/winspool.h"

HANDLE Open(const std::u16string& name) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, &defaults)) return nullptr;
  return h;
}

void* PrintOpenPrinter(const std::u16string& name, const std::string& libDir, std::string* error) {
  if (HANDLE h = Open(name)) return h;
  // The built-in printer is set up on first use; any other must exist.
  if (name != kFixModelPrinter) {
    *error = "no such printer";
    return nullptr;
  }
  if (!FixSetupRoot(libDir, "", error)) return nullptr;
  HANDLE h = Open(name);
  if (!h) *error = "cannot open the printer (error " + std::to_string(GetLastError()) + ")";
  return h;
}

const char16_t* PrintDefaultPrinter() { return kFixModelPrinter; }

void PrintClosePrinter(void* printer) {
  if (printer) ClosePrinter(static_cast<HANDLE>(printer));
}

std::vector<unsigned char> PrintDefaultDevmode(void* printer) {
  std::vector<unsigned char> out;
  HANDLE h = static_cast<HANDLE>(printer);
  DriverContext* ctx = CtxCreateBasic(h, h, 0, kCtxKindGraphicsCaller);
  if (!ctx) return out;
  // A4 at 600 dpi: paper 4960 x 7016 dots, printable 4760 x 6816 from a
  // margin of 100 dots (items 14, 40-45 and the destination sizes 49, 50).
  static const std::pair<WORD, LONG> kA4[] = {{14, 600},  {40, 7016}, {41, 4960},
                                              {42, 6816}, {43, 4760}, {44, 100},
                                              {45, 100},  {49, 6816}, {50, 4760}};
  for (const auto& [id, v] : kA4) ItemSetById(ctx, id, v);
  if (const BYTE* dm = CtxGetDevmode(ctx)) out.assign(dm, dm + kDmTotalSize);
  CtxReleaseEx(ctx, kReleaseDestroy);
  CtxCacheExpire(1);
  return out;
}
