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
#include "printer_context.h"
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

FuzzPrinterContext& Setup() {
  static FuzzPrinterContext state = [] {
    FuzzPrinterContext s = MakeFuzzPrinterContext("zema-fuzz-presets", kPrinter);
    CreateDirectoryW(u"C:\\files", nullptr);
    return s;
  }();
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  FuzzPrinterContext& s = Setup();
  DriverContext* ctx = s.ctx;
  const int pick = data[0];
  if (!WriteFuzzIni(s.ini, data + 1, size - 1)) return 0;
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
