// Fuzz target: any bytes as one of the install files an administrator or a
// driver package provides. The first byte picks the file (0 the
// administrator's "ZEMA.ini", 1 the driver's INI, 2 the machine folder's
// "norvauser.ini", 3 the driver's install INI); the rest is its text, with
// sections named after the fuzz printer and its language. Then the install
// steps that read that file run: the settings test, the identities and user
// code, the spool and data folders, the regional seed, the key table, model
// registration and the list repair. Every value must be checked before it
// is used and nothing may be read past what the file holds; the context's
// settings are put back before the next input.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "printer_context.h"
#include "plat/plat.h"
#include "rules/datafile_steps.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "storage/data_dirs.h"
#include "storage/install_admin.h"
#include "storage/install_printer.h"
#include "storage/prn_names.h"
#include "win/files.h"
#include "win/winspool.h"

namespace {

const WCHAR kPrinter[] = u"Fuzz Install";

struct State {
  DriverContext* ctx;
  std::vector<BYTE> settings;
  std::u16string files[4];
};

State& Setup() {
  static State state = [] {
    FuzzPrinterContext p = MakeFuzzPrinterContext("zema-fuzz-install", kPrinter);
    DriverContext* c = p.ctx;
    State s{c, std::move(p.settings), {}};
    WCHAR path[kPathChars] = {};
    if (!PathGetAdminIniInto(path, kPathChars)) abort();
    s.files[0] = path;
    s.files[1] = PathGetDriverIni(c);
    PathInMachineDataDir(path, kPathChars, u"norvauser.ini", c);
    s.files[2] = path;
    s.files[3] = PathGetInstallIni(c);
    for (const auto& f : s.files)
      if (f.empty()) abort();
    return s;
  }();
  return state;
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  State& s = Setup();
  DriverContext* ctx = s.ctx;
  const std::u16string& file = s.files[data[0] % 4];
  if (!WriteFuzzIni(file.c_str(), data + 1, size - 1)) return 0;
  switch (data[0] % 4) {
    case 0:
      InstHasAdminSettings(kPrinter);
      InstApplyUserCode(file.c_str(), kPrinter, nullptr, ctx);
      InstApplyAdminIds(file.c_str(), kPrinter, ctx);
      InstApplySpoolDirectory(file.c_str(), kPrinter, ctx, 0);
      InstApplyDataFolderSettings(ctx->printer, kPrinter, file.c_str(), nullptr, 0);
      break;
    case 1:
      InstRefreshPrinterIniKeys(ctx, 2, nullptr);
      InstRegisterModel(ctx);
      InstRepairUserLists(ctx);
      InstApplyDataFolderSettings(ctx->printer, kPrinter, file.c_str(), nullptr, 1);
      break;
    case 2:
      InstLoadRegionalDefaults(kPrinter, ctx);
      break;
    default:
      InstSyncModelRegistry(ctx);
      break;
  }
  DeleteFileW(file.c_str());
  std::memcpy(ctx->settings, s.settings.data(), s.settings.size());
  return 0;
}
