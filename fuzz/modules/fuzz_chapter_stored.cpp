// Fuzz target: any bytes as the printer's INI, which holds the chapter
// list's limits ("ChapterMax", "ChapterTrayMax"), its count and five keys per
// entry. The list is made for the limit of the first byte, then loaded,
// its trays counted, a page text merged in and the list saved: every walk
// must stay inside the list block and the use items, whatever the INI says.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fixture/model_fixture.h"
#include "modules/chapter_module.h"
#include "plat/plat.h"
#include "printer_context.h"
#include "rules/datafile_steps.h"
#include "settings/chapter_list.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/modules.h"
#include "storage/data_dirs.h"
#include "win/files.h"
#include "win/winspool.h"

namespace {

const WCHAR kPrinter[] = u"Fuzz Chapters";

FuzzPrinterContext& Setup() {
  static FuzzPrinterContext state = MakeFuzzPrinterContext("zema-fuzz-chapters", kPrinter);
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  FuzzPrinterContext& s = Setup();
  DriverContext* ctx = s.ctx;
  if (!WriteFuzzIni(s.ini, data + 1, size - 1)) return 0;
  // A list made for a limit the INI may later exceed.
  ChapterListFree(ctx);
  ctx->work->chapterListLoaded = 0;
  ItemSetById(ctx, ItemId::wdmChapterMax, data[0] % 16);
  if (ChapterListEnsure(ctx) == nullptr) return 0;
  ModLoadData(ctx);
  const int count = ChapterPageGetCount(ctx);
  for (int n = 0; n < count; ++n) {
    const ChapterEntry* e = ChapterPageGetEntry(ctx, n);
    if (e == nullptr) break;
    volatile SHORT page = e->page;
    (void)page;
  }
  ChapterPageUpdateTrayUse(ctx);
  if (ItemGetById(ctx, ItemId::wdmChapterTrayNum) > kChapterTrayLimit) abort();
  ItemSetById(ctx, ItemId::wdmChapterKind, data[0] % 4);
  ChapterPageAddText(ctx, u"1-3,7");
  ChapterPageSaveList(ctx, nullptr);
  std::memcpy(ctx->settings, s.settings.data(), kDmSettingsBufferSize);
  return 0;
}
