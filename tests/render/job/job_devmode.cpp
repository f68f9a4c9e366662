// The devmode the job tests print with: the built-in model's settings for
// the test printer (the settings engine compiled into the test) with the
// test's item values; the driver's merge derives the page geometry from
// the paper.
#include <cstring>
#include <string>

#include "job_printer.h"
#include "rules/datafile_steps.h"
#include "datafile/image_cache.h"
#include "settings/context.h"
#include "settings/context_cache.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/item_store.h"
#include "storage/data_dirs.h"
#include "storage/item_storage.h"
#include "win/files.h"
#include "win/winspool.h"

namespace jobtest {

namespace {
constexpr WORD kItemFrontFunc = 348;  // zdmFrontFunc
}  // namespace

std::vector<uint8_t> MakeDevmode(const std::map<unsigned, long>& overrides) {
  std::vector<uint8_t> out;
  CtxSteps& steps = CtxStepTable();
  const CtxSteps before = steps;
  // Images this call loads are freed with it; an in-process driver's stay.
  const bool ownImages = before.loadImage == CtxStepDefaults().loadImage;
  // The test's own context reads the printer's data file as the libraries'
  // do, so the devmode carries the page geometry the data file gives.
  steps.loadImage = ImgStepLoadImage;
  steps.freeImageUse = ImgStepFreeImageUse;
  DriverContext* ctx = CtxCreateBasic(Printer(), Printer(), 0, 0x10000);
  if (!ctx) {
    steps = before;
    if (ownImages) ImgFreeProcessCache();
    return out;
  }
  for (const auto& [id, v] : overrides) ItemSetById(ctx, static_cast<WORD>(id), v);
  // The front-function word is not an application's to change (the merge
  // keeps the printer's): a test value of it is stored with the printer.
  if (overrides.count(kItemFrontFunc)) {
    // The printer's INI lives in the machine data folder, made at first use.
    std::u16string folder = PathGetPrinterIni(ctx);
    folder.resize(folder.rfind(u'\\'));
    CreateDirectoryW(folder.c_str(), nullptr);
    StoreSaveItem(Printer(), ctx, ItemFindById(ctx, kItemFrontFunc), nullptr);
  }
  const BYTE* dm = CtxGetDevmode(ctx);
  if (dm) out.assign(dm, dm + kDmTotalSize);
  // A public field the test sets is one the application asks for: marked
  // in dmFields, as the driver takes only marked public fields.
  const std::map<unsigned, DWORD> publicFields = {{7, DM_ORIENTATION}, {8, DM_PAPERSIZE},
                                                  {12, DM_COPIES},     {13, DM_DEFAULTSOURCE},
                                                  {14, DM_PRINTQUALITY}, {15, DM_COLOR}};
  if (!out.empty()) {
    DWORD fields = 0;
    memcpy(&fields, out.data() + kDmOffFields, sizeof(fields));
    for (const auto& [id, v] : overrides)
      if (auto f = publicFields.find(id); f != publicFields.end()) fields |= f->second;
    memcpy(out.data() + kDmOffFields, &fields, sizeof(fields));
  }
  CtxReleaseEx(ctx, kReleaseDestroy);
  steps = before;
  if (ownImages) ImgFreeProcessCache();
  return out;
}

void ExpireParkedContexts() { CtxCacheExpire(1); }

}  // namespace jobtest
