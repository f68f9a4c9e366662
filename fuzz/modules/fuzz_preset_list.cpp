// Fuzz target: any bytes as the printer's INI holding the preset list
// ("Count", "PresetList<n>" with "Name" and "Comment"). The first byte picks
// the rows and names each operation asks for; the rest is the INI. Every
// operation must stay within its buffers, and afterwards the list never
// holds more than sixteen presets through an add.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fixture/model_fixture.h"
#include "modules/preset_module.h"
#include "plat/plat.h"
#include "rules/datafile_steps.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "storage/data_dirs.h"
#include "storage/user_lists.h"
#include "win/files.h"
#include "win/winspool.h"

namespace {

const WCHAR kPrinter[] = u"Fuzz Presets";

struct State {
  DriverContext* ctx;
  WCHAR ini[kPathChars];
};

State& Setup() {
  static State state = [] {
    char tmpl[] = "/tmp/zema-fuzz-presets-XXXXXX";
    const char* root = mkdtemp(tmpl);
    if (!root || !PlatInit(root)) abort();
    std::string error;
    if (!FixInstallModelDriver("", "", &error) || !FixAddPrinter(kPrinter, nullptr, &error)) abort();
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, nullptr) || !printer) abort();
    DirCreateMachineDataFor(printer);
    CreateDirectoryW(u"C:\\files", nullptr);
    CtxStepTable() = CtxStepDefaults();
    CtxStepTable().loadImage = ImgStepLoadImage;
    CtxStepTable().freeImageUse = ImgStepFreeImageUse;
    DriverContext* c = CtxCreateBasic(printer, printer, 0, kCtxKindUi);
    if (!c || !c->image) abort();
    State s{c, {}};
    const WCHAR* ini = PathGetPrinterIni(c);
    if (ini == nullptr || ini[0] == 0) abort();
    for (int i = 0; i < kPathChars; ++i) s.ini[i] = ini[i];
    return s;
  }();
  return state;
}

bool WriteIni(const WCHAR* path, const uint8_t* data, size_t size) {
  HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  const BOOL ok = size == 0 || ::WriteFile(f, data, static_cast<DWORD>(size), &done, nullptr);
  CloseHandle(f);
  return ok && done == size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  State& s = Setup();
  DriverContext* ctx = s.ctx;
  const int pick = data[0];
  if (!WriteIni(s.ini, data + 1, size - 1)) return 0;
  const int row = pick % 18 - 1;
  WCHAR key[kListKeyChars], text[kScratchChars];
  PresetFormatKey(key, row < 0 ? 0 : row, 0);
  PresetPageReadEntryText(ctx, key, 1 + (pick & 1), text, kScratchChars);
  PresetPageFindByName(ctx, text, row);
  PresetPageFindDuplicate(ctx);
  LONG shown = kPresetShownNone + (pick % 18);
  PresetSaveDialogCheck(ctx, text, &shown);
  PresetPageMoveEntry(ctx, row, (pick & 2) ? 1 : -1);
  PresetPageDeleteEntry(ctx, row);
  const int before = PresetGetCount(ctx);
  PresetPageAddFiles(ctx, (pick & 4) ? u"C:\\files a.zst b.zst c.zst" : u"C:\\files\\d.zst");
  const int after = PresetGetCount(ctx);
  if (after > before && after > kPresetListLimit) abort();  // an add went past sixteen
  PresetCacheValues(ctx, nullptr, 3);
  return 0;
}
