// The environment flags on a context's devmode (env_flags.h): the first
// region of the context's settings buffer. A context without settings reads
// 0 and ignores writes.
#include "settings/env_flags.h"

#include "settings/context.h"

namespace {

// The devmode starts at the first byte of the settings buffer, so the buffer pointer serves
// directly as the base for the flag offsets. GetFlag and SetFlag both rely on the null returned
// here for a missing context or buffer.
BYTE* CtxDevmode(DriverContext* ctx) { return ctx != nullptr ? ctx->settings : nullptr; }

// A result of 0 can mean either a cleared flag or a context without settings; callers cannot tell
// the two apart.
uint8_t GetFlag(DriverContext* ctx, EnvFlag f) {
  const BYTE* dm = CtxDevmode(ctx);
  return dm != nullptr ? DmGetEnvFlag(dm, f) : 0;
}

// DmSetEnvFlag keeps only the low byte, so a value of 256 stores 0, not "set". The On and Off
// setters avoid this by passing 1 and 0.
void SetFlag(DriverContext* ctx, EnvFlag f, uint32_t value) {
  BYTE* dm = CtxDevmode(ctx);
  if (dm != nullptr) DmSetEnvFlag(dm, f, value);
}

}  // namespace

// Name is pasted into the function name, while Flag picks the enumerator and through it the byte:
// kOsLevel is 2, so its accessors reach offset 1218 + 2 = 1220.
#define ZEMA_ENV_GET(Name, Flag) \
  uint8_t CtxGetEnv##Name(DriverContext* ctx) { return GetFlag(ctx, EnvFlag::Flag); }
#define ZEMA_ENV_SET(Name, Flag) \
  void CtxSetEnv##Name(DriverContext* ctx, uint32_t value) { SetFlag(ctx, EnvFlag::Flag, value); }
// One use defines two functions, and both go through SetFlag, so they share its null handling.
#define ZEMA_ENV_ONOFF(Name, Flag)                                                   \
  void CtxSetEnv##Name##On(DriverContext* ctx) { SetFlag(ctx, EnvFlag::Flag, 1); }   \
  void CtxSetEnv##Name##Off(DriverContext* ctx) { SetFlag(ctx, EnvFlag::Flag, 0); }
// Which macros a flag gets must match its declarations in env_flags.h: a function declared there
// but not generated here fails only at link time, once something calls it.
ZEMA_ENV_SET(PreviewInstalled, kPreviewInstalled)
ZEMA_ENV_ONOFF(PreviewInstalled, kPreviewInstalled)
ZEMA_ENV_GET(UserDefault, kUserDefault)
ZEMA_ENV_SET(UserDefault, kUserDefault)
ZEMA_ENV_ONOFF(UserDefault, kUserDefault)
ZEMA_ENV_GET(OsLevel, kOsLevel)
ZEMA_ENV_SET(OsLevel, kOsLevel)
void CtxSetEnvOsLevel1(DriverContext* ctx) { SetFlag(ctx, EnvFlag::kOsLevel, 1); }
// The OS level holds 1 or 2 rather than on or off, hence two fixed setters instead of the ONOFF
// pair.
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
