// The context forms of the build tables: environment flags on a context's
// devmode, the model rules that set items (model code, balance macro,
// one-step feed count), the PJL table of the context's driver, the finisher
// tray and standard-size look-ups, and the private header writer. They sit
// on the item store; the tables themselves need no context.
#include <cstring>
#include <vector>

#include "settings/build_constants.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/env_flags.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/lookup_tables.h"

namespace {

BYTE* CtxDevmode(DriverContext* ctx) { return ctx != nullptr ? ctx->settings : nullptr; }

uint8_t GetFlag(DriverContext* ctx, EnvFlag f) {
  const BYTE* dm = CtxDevmode(ctx);
  return dm != nullptr ? DmGetEnvFlag(dm, f) : 0;
}

void SetFlag(DriverContext* ctx, EnvFlag f, uint32_t value) {
  BYTE* dm = CtxDevmode(ctx);
  if (dm != nullptr) DmSetEnvFlag(dm, f, value);
}

// The printer's driver name as the context cached it, or null when the
// printer information gave none.
const WCHAR* DriverName(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  return (wa != nullptr && wa->driverName[0] != 0) ? wa->driverName : nullptr;
}

bool SameText(const WCHAR* a, const char16_t* b) {
  for (; *a != 0 && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

}  // namespace

// ---- Environment flags on a context.
#define ZEMA_ENV_GET(Name, Flag) \
  uint8_t CtxGetEnv##Name(DriverContext* ctx) { return GetFlag(ctx, EnvFlag::Flag); }
#define ZEMA_ENV_SET(Name, Flag) \
  void CtxSetEnv##Name(DriverContext* ctx, uint32_t value) { SetFlag(ctx, EnvFlag::Flag, value); }
#define ZEMA_ENV_ONOFF(Name, Flag)                                                   \
  void CtxSetEnv##Name##On(DriverContext* ctx) { SetFlag(ctx, EnvFlag::Flag, 1); }   \
  void CtxSetEnv##Name##Off(DriverContext* ctx) { SetFlag(ctx, EnvFlag::Flag, 0); }
ZEMA_ENV_SET(PreviewInstalled, kPreviewInstalled)
ZEMA_ENV_ONOFF(PreviewInstalled, kPreviewInstalled)
ZEMA_ENV_GET(UserDefault, kUserDefault)
ZEMA_ENV_SET(UserDefault, kUserDefault)
ZEMA_ENV_ONOFF(UserDefault, kUserDefault)
ZEMA_ENV_GET(OsLevel, kOsLevel)
ZEMA_ENV_SET(OsLevel, kOsLevel)
void CtxSetEnvOsLevel1(DriverContext* ctx) { SetFlag(ctx, EnvFlag::kOsLevel, 1); }
void CtxSetEnvOsLevel2(DriverContext* ctx) { SetFlag(ctx, EnvFlag::kOsLevel, 2); }
ZEMA_ENV_SET(DefaultZstOk, kDefaultZstOk)
ZEMA_ENV_ONOFF(DefaultZstOk, kDefaultZstOk)
ZEMA_ENV_GET(AdminUserCode, kAdminUserCode)
ZEMA_ENV_SET(AdminUserCode, kAdminUserCode)
ZEMA_ENV_ONOFF(AdminUserCode, kAdminUserCode)
ZEMA_ENV_GET(BidiValid, kBidiValid)
ZEMA_ENV_SET(BidiValid, kBidiValid)
ZEMA_ENV_ONOFF(BidiValid, kBidiValid)
ZEMA_ENV_GET(ReadOnly, kReadOnly)
ZEMA_ENV_SET(ReadOnly, kReadOnly)
ZEMA_ENV_ONOFF(ReadOnly, kReadOnly)
ZEMA_ENV_GET(UiModeChange, kUiModeChange)
ZEMA_ENV_SET(UiModeChange, kUiModeChange)
ZEMA_ENV_ONOFF(UiModeChange, kUiModeChange)
ZEMA_ENV_SET(BidiEnabled, kBidiEnabled)
ZEMA_ENV_ONOFF(BidiEnabled, kBidiEnabled)
ZEMA_ENV_GET(Connection, kConnection)
ZEMA_ENV_SET(Connection, kConnection)
ZEMA_ENV_ONOFF(Connection, kConnection)
ZEMA_ENV_SET(UserCodeFix, kUserCodeFix)
ZEMA_ENV_ONOFF(UserCodeFix, kUserCodeFix)
ZEMA_ENV_GET(ProviderUserCode, kProviderUserCode)
ZEMA_ENV_SET(ProviderUserCode, kProviderUserCode)
ZEMA_ENV_ONOFF(ProviderUserCode, kProviderUserCode)
ZEMA_ENV_SET(KaveloInstalled, kKaveloInstalled)
ZEMA_ENV_ONOFF(KaveloInstalled, kKaveloInstalled)
ZEMA_ENV_SET(PrinterDefaults, kPrinterDefaults)
ZEMA_ENV_ONOFF(PrinterDefaults, kPrinterDefaults)
ZEMA_ENV_SET(ProviderUserCode2, kProviderUserCode2)
ZEMA_ENV_ONOFF(ProviderUserCode2, kProviderUserCode2)
ZEMA_ENV_GET(TerminalServer, kTerminalServer)
ZEMA_ENV_SET(TerminalServer, kTerminalServer)
ZEMA_ENV_GET(Admin, kAdmin)
ZEMA_ENV_SET(Admin, kAdmin)
ZEMA_ENV_GET(BidiFunc, kBidiFunc)
ZEMA_ENV_SET(BidiFunc, kBidiFunc)
#undef ZEMA_ENV_GET
#undef ZEMA_ENV_SET
#undef ZEMA_ENV_ONOFF

// ---- Model rules.

void ItemSetModelCode(DriverContext* ctx) {
  ItemRecord* rec = nullptr;
  const uint8_t driverType = static_cast<uint8_t>(ItemGetById(ctx, ItemId::zdmDriverType));
  const char* text = TabGetDefaultModelCode(driverType);
  ItemGetById(ctx, ItemId::zdmOther, &rec);
  const WCHAR* driver = DriverName(ctx);
  if (rec == nullptr || driver == nullptr) return;
  // The item copies its whole size from the argument, so the text goes into
  // a zero-filled buffer of exactly that size.
  const size_t size = ItemDescSize(rec->desc);
  std::vector<char> buffer(size, 0);
  if (SameText(driver, u"NORVA MODELA ZEMA")) text = kModelACodeText;
  std::strncpy(buffer.data(), text, size > 0 ? size - 1 : 0);
  ItemSetById(ctx, ItemId::zdmOther, reinterpret_cast<ItemValue>(buffer.data()));
}

void ItemPickBalanceMacro(int32_t resolution, DriverContext* ctx) {
  if (ItemGetById(ctx, ItemId::zdmLock000InfoBitResolution) == 1 || ItemGetById(ctx, ItemId::zdmUseUserMacro) != 0)
    return;
  const bool standard = resolution == 200 || resolution == 300 || resolution == 400 || resolution == 600;
  ItemSetById(ctx, ItemId::zdmBalanceMacro, standard ? 17 : 18);
}

void ItemSet1StepOptionNum(uint16_t optionItem, int32_t code, uint32_t* state, DriverContext* ctx) {
  if (optionItem != ItemId::zdmSourceOptionType1Step || (code != 105 && code != 106) || state == nullptr) return;
  const ItemValue address = ItemGetById(ctx, ItemId::zdmAddressType);
  const uint32_t s = *state;
  uint32_t result = 0;
  if (address == 1) {
    if (code == 105 && s == 0) result = 1;
    else if (code == 106 && (s == 0 || s == 1)) result = 2;
  } else if (address == 0) {
    if (code == 105 && (s == 0 || s == 1)) result = 3;
    else if (code == 106 && (s == 0 || s == 1 || s == 3)) result = 4;
  }
  if (result == 0) return;
  ItemSetById(ctx, ItemId::zdm1StepOptionNum, result);
  *state = result;
}

// ---- Context forms of the table look-ups.

const FinisherTrayRow* TabFindFinisherTrays(DriverContext* ctx) {
  return TabFindFinisherTraysWith(
      [](void* arg, uint16_t item) -> uint32_t {
        return ItemGetById(static_cast<DriverContext*>(arg), item) != 0 ? 1 : 0;
      },
      ctx);
}

BOOL TabIsInStandardSizeList(DriverContext* ctx, int32_t paper) {
  return TabIsInStandardSizeListFor(ItemPickStandardPaper(ctx), paper);
}

void DmWritePrivateHeader(void* devmode, DriverContext* ctx) {
  if (devmode == nullptr) return;
  const ModelRecord* model = (ctx != nullptr && ctx->model != nullptr) ? ctx->model : TabGetModelRecord();
  // The record's field after the signature is 0 in this build, not a size:
  // the private size written is the layout's own 1016.
  DmWriteHeaderFields(devmode, model->privSignature, kDmPrivateSize, model->privVersion);
}
