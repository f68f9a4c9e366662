// Fuzz target: any bytes as the printer's INI, which holds the index
// entries of the user lists (preset and quality-set keys and counts, stamp
// and free-size counts) and the stamp and free-size sections. The first
// byte picks the list entry each operation asks for; the rest is the INI.
// Every list load must stay inside what it read and within the items, and
// the context's settings are put back before the next input.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fixture/model_fixture.h"
#include "plat/plat.h"
#include "printer_context.h"
#include "rules/datafile_steps.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/item_store.h"
#include "storage/data_dirs.h"
#include "storage/user_lists.h"
#include "win/files.h"
#include "win/winspool.h"

namespace {

const WCHAR kPrinter[] = u"Fuzz Lists";

FuzzPrinterContext& Setup() {
  static FuzzPrinterContext state = MakeFuzzPrinterContext("zema-fuzz-lists", kPrinter);
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  FuzzPrinterContext& s = Setup();
  DriverContext* ctx = s.ctx;
  const int pick = data[0];
  if (!WriteFuzzIni(s.ini, data + 1, size - 1)) return 0;
  PresetGetCount(ctx);
  QualityGetCount(ctx);
  PresetApply(ctx, pick % 18);
  PresetLoadCompanion(ctx, pick % 16);
  QualityApply(ctx, pick % 9);
  QualityLoadBaseName(ctx, pick % 9);
  ListLoadStamp(ctx, pick % 260);
  ListReloadCurrentStamp(ctx);
  if (ctx->work) ctx->work->refreshFlags &= ~kRefreshFreeSizesLoaded;
  ListLoadFreeSizes(ctx);
  ListLoadSourceFreeSize(ctx, pick % 10);
  ListLoadDefaultFreeSizes(ctx);
  PresetCacheValues(ctx, nullptr, 3);
  std::memcpy(ctx->settings, s.settings.data(), kDmSettingsBufferSize);
  return 0;
}
