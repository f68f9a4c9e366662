// Fuzz target: any bytes as a settings file loaded into a context of the
// built-in model, as a user's file, a preset or quality file or a default
// file from disk may hold them. The first byte picks the load (a whole-file
// plain load, or a transfer with one of the selections), the rest is the
// file. The same file then goes through the lock check and the default-file
// checks, the header check and the preset judgement of the default-preset
// refresh, and is read as the list file of default presets and as a batch
// file's free sizes and stamps. Every reader must stay inside what it read,
// and the context's settings are put back before the next input.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fixture/model_fixture.h"
#include "plat/plat.h"
#include "rules/datafile_steps.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "storage/data_dirs.h"
#include "storage/default_files.h"
#include "storage/default_presets.h"
#include "storage/prn_names.h"
#include "storage/settings_files.h"
#include "win/files.h"
#include "win/winspool.h"

namespace {

const WCHAR kPrinter[] = u"Fuzz Files";
const WCHAR kFile[] = u"C:\\fuzz\\input.zst";

using namespace SettingsFileFlag;
// The loads a byte picks; 0 is the whole-file plain load.
const DWORD kLoads[] = {0, kRead, kRead | kNoWarning, kRead | kPreset, kRead | kQuality,
                        kRead | kStamp, kRead | kFreeSize, kRead | kSourceFreeSize,
                        kRead | kLanguage, kRead | kDeviceConfig, kRead | kUserRegion,
                        kRead | kZsdSection, kRead | kLanguageCopy};

struct State {
  DriverContext* ctx;
  std::vector<BYTE> settings;
};

State& Setup() {
  static State state = [] {
    char tmpl[] = "/tmp/zema-fuzz-files-XXXXXX";
    const char* root = mkdtemp(tmpl);
    if (!root || !PlatInit(root)) abort();
    std::string error;
    if (!FixInstallModelDriver("", "", &error) || !FixAddPrinter(kPrinter, nullptr, &error)) abort();
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, nullptr) || !printer) abort();
    DirCreateMachineDataFor(printer);
    CreateDirectoryW(u"C:\\fuzz", nullptr);
    CtxStepTable() = CtxStepDefaults();
    CtxStepTable().loadImage = ImgStepLoadImage;
    CtxStepTable().freeImageUse = ImgStepFreeImageUse;
    DriverContext* c = CtxCreateBasic(printer, printer, 0, kCtxKindUi);
    if (!c || !c->image) abort();
    // A tray lock, so that plain loads pass through the lock check too.
    ItemSetById(c, ItemId::zdmLock000InfoBitTray, 1);
    State s{c, std::vector<BYTE>(c->settings, c->settings + kDmSettingsBufferSize)};
    return s;
  }();
  return state;
}

bool WriteFile(const uint8_t* data, size_t size) {
  HANDLE f = CreateFileW(kFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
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
  const DWORD flags = kLoads[data[0] % (sizeof kLoads / sizeof kLoads[0])];
  if (!WriteFile(data + 1, size - 1)) return 0;
  if (flags == 0) StoreLoadSettingsFile(ctx->printer, kFile, 0, ctx);
  else SettingsFileTransfer(ctx->printer, kFile, flags, ctx);
  StoreCheckFileLocks(ctx, kFile, PrnGetName(ctx), kRead);
  PresetIsNotDisabled(kFile, ctx);
  PresetCheckCondition(kFile, ctx);
  StoreLoadDeviceSection(kFile, ctx);
  StoreCheckSettingsHeader(kFile, ctx);
  PresetIsFileAcceptable(kFile, ctx);
  const WCHAR* language = IniGetLanguageCode(ctx);
  if (language != nullptr) {
    // The list keeps its entries (at most sixteen), so inputs cannot grow it.
    PresetInstallDefaults(kFile, language,
                          DefaultInstallFlag::kAddToList | DefaultInstallFlag::kKeepList, ctx, 0,
                          nullptr);
    InstApplyFileFreeSizes(kFile, language, ctx);
    InstApplyFileStamps(kFile, language, ctx);
  }
  std::memcpy(ctx->settings, s.settings.data(), kDmSettingsBufferSize);
  return 0;
}
