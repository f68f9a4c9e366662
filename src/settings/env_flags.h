// EnvironmentFlags (18 bytes at devmode offsets 1218-1235, items 705-722)
// and the direct accessors of a few fixed private devmode fields. These
// bytes describe where the settings were made, not what the user chose; they
// travel with the devmode like every private field. Getters return the byte
// zero-extended, setters store the low byte. Accessors trust their devmode
// argument: callers hand in a whole DriverDevmode.
#pragma once

#include <cstdint>

#include "settings/devmode_layout.h"

// Index of each flag (offset 1218 + index, item 705 + index).
enum class EnvFlag : uint8_t {
  kPreviewInstalled = 0,  // preview companion registered
  kUserDefault = 1,       // a sheet edits the user's default settings
  kOsLevel = 2,           // 1 before Windows 2000, 2 from Windows 2000
  kDefaultZstOk = 3,      // default settings file's presets installed
  kAdminUserCode = 4,     // user code from the administrator's install setting
  kBidiValid = 5,         // the device query answered
  kReadOnly = 6,          // sheet opened without permission to change
  kUiModeChange = 7,      // item 36 zdmUIModeChange is non-zero
  kBidiEnabled = 8,       // printer has the bidirectional attribute
  kConnection = 9,        // printer is a connection to a print server
  kUserCodeFix = 10,      // user code fixed
  kProviderUserCode = 11, // user code from the user-code provider
  kKaveloInstalled = 12,  // job-binder companion registered
  kPrinterDefaults = 13,  // settings are the printer's default devmode
  kProviderUserCode2 = 14,  // second provider flag, set with 11
  kTerminalServer = 15,   // running under terminal services
  kAdmin = 16,            // caller is an administrator
  kBidiFunc = 17,         // tray roles found by the device query (bits 4, 8, 0x10)
};

// Byte offset of a flag inside the devmode.
constexpr uint32_t DmEnvFlagOffset(EnvFlag f) {
  return kDmOffEnvFlags + static_cast<uint32_t>(f);
}
// Generic access by flag.
inline uint8_t DmGetEnvFlag(const void* dm, EnvFlag f) { return DmLoadU8(dm, DmEnvFlagOffset(f)); }
inline void DmSetEnvFlag(void* dm, EnvFlag f, uint32_t v) {
  DmStoreU8(dm, DmEnvFlagOffset(f), static_cast<uint8_t>(v));
}

// Named devmode accessors of the flags that have them.
inline uint8_t DmGetEnvUserDefault(const void* dm) { return DmGetEnvFlag(dm, EnvFlag::kUserDefault); }
inline void DmSetEnvUserDefault(void* dm, uint32_t v) { DmSetEnvFlag(dm, EnvFlag::kUserDefault, v); }
inline uint8_t DmGetEnvOsLevel(const void* dm) { return DmGetEnvFlag(dm, EnvFlag::kOsLevel); }
inline void DmSetEnvOsLevel(void* dm, uint32_t v) { DmSetEnvFlag(dm, EnvFlag::kOsLevel, v); }
inline uint8_t DmGetEnvDefaultZstOk(const void* dm) { return DmGetEnvFlag(dm, EnvFlag::kDefaultZstOk); }
inline void DmSetEnvDefaultZstOk(void* dm, uint32_t v) { DmSetEnvFlag(dm, EnvFlag::kDefaultZstOk, v); }
inline uint8_t DmGetEnvAdminUserCode(const void* dm) { return DmGetEnvFlag(dm, EnvFlag::kAdminUserCode); }
inline void DmSetEnvAdminUserCode(void* dm, uint32_t v) { DmSetEnvFlag(dm, EnvFlag::kAdminUserCode, v); }
inline uint8_t DmGetEnvBidiValid(const void* dm) { return DmGetEnvFlag(dm, EnvFlag::kBidiValid); }
inline void DmSetEnvBidiValid(void* dm, uint32_t v) { DmSetEnvFlag(dm, EnvFlag::kBidiValid, v); }
inline uint8_t DmGetEnvReadOnly(const void* dm) { return DmGetEnvFlag(dm, EnvFlag::kReadOnly); }
inline void DmSetEnvReadOnly(void* dm, uint32_t v) { DmSetEnvFlag(dm, EnvFlag::kReadOnly, v); }
inline uint8_t DmGetEnvConnection(const void* dm) { return DmGetEnvFlag(dm, EnvFlag::kConnection); }
inline void DmSetEnvConnection(void* dm, uint32_t v) { DmSetEnvFlag(dm, EnvFlag::kConnection, v); }
inline uint8_t DmGetEnvPrinterDefaults(const void* dm) { return DmGetEnvFlag(dm, EnvFlag::kPrinterDefaults); }
inline void DmSetEnvPrinterDefaults(void* dm, uint32_t v) { DmSetEnvFlag(dm, EnvFlag::kPrinterDefaults, v); }
inline uint8_t DmGetEnvTerminalServer(const void* dm) { return DmGetEnvFlag(dm, EnvFlag::kTerminalServer); }
inline void DmSetEnvTerminalServer(void* dm, uint32_t v) { DmSetEnvFlag(dm, EnvFlag::kTerminalServer, v); }
inline uint8_t DmGetEnvAdmin(const void* dm) { return DmGetEnvFlag(dm, EnvFlag::kAdmin); }
inline void DmSetEnvAdmin(void* dm, uint32_t v) { DmSetEnvFlag(dm, EnvFlag::kAdmin, v); }
inline uint8_t DmGetEnvBidiFunc(const void* dm) { return DmGetEnvFlag(dm, EnvFlag::kBidiFunc); }
inline void DmSetEnvBidiFunc(void* dm, uint32_t v) { DmSetEnvFlag(dm, EnvFlag::kBidiFunc, v); }

// ---------------------------------------------------------------------------
// Fixed private fields.

// Private header words (read only here; the header writer sets them).
inline uint32_t DmGetPrivSignature(const void* dm) { return DmLoadU32(dm, kDmOffPrivSignature); }
inline uint32_t DmGetPrivSize(const void* dm) { return DmLoadU32(dm, kDmOffPrivSize); }
inline uint32_t DmGetPrivVersion(const void* dm) { return DmLoadU32(dm, kDmOffPrivVersion); }
// Model code (item 35), machine-type bits (items 234-241, bit 0 colour),
// driver type (item 242), N-up/poster kind (item 91), dmColor.
inline uint8_t DmGetMachineId(const void* dm) { return DmLoadU8(dm, kDmOffModelCode); }
inline uint8_t DmGetMachineType(const void* dm) { return DmLoadU8(dm, kDmOffMachineType); }
inline uint8_t DmGetDriverType(const void* dm) { return DmLoadU8(dm, kDmOffDriverType); }
inline uint8_t DmGetNupPostKind(const void* dm) { return DmLoadU8(dm, kDmOffNupPostKind); }
inline int16_t DmGetColor(const void* dm) { return DmLoadI16(dm, kDmOffColor); }
// Front-function bits (item 348).
inline uint32_t DmGetFrontFunc(const void* dm) { return DmLoadU32(dm, kDmOffFrontFunc); }
inline void DmSetFrontFunc(void* dm, uint32_t v) { DmStoreU32(dm, kDmOffFrontFunc, v); }
// Quality-function bits (items 153-168).
inline uint16_t DmGetQualityFunc(const void* dm) { return DmLoadU16(dm, kDmOffQualityFunc); }
inline void DmSetQualityFunc(void* dm, uint32_t v) {
  DmStoreU16(dm, kDmOffQualityFunc, static_cast<uint16_t>(v));
}
// Hidden-function bits (items 447-478); the whole word is stored.
inline uint32_t DmGetHidden2Func(const void* dm) { return DmLoadU32(dm, kDmOffHidden2Func); }
inline void DmSetHidden2Func(void* dm, uint32_t v) { DmStoreU32(dm, kDmOffHidden2Func, v); }
// Supported-function bits (items 562-593).
inline uint32_t DmGetSupportFunc2Select(const void* dm) { return DmLoadU32(dm, kDmOffSupportFunc2); }
// Bit 0 (job-complete notification supported) := bit 0 of v; other bits kept.
inline void DmSetSupportJobComplete(void* dm, uint32_t v) {
  DmStoreU32(dm, kDmOffSupportFunc2, (DmGetSupportFunc2Select(dm) & ~1u) | (v & 1u));
}
// Bit 1 (job-error notification supported) := bit 1 of v; other bits kept.
inline void DmSetSupportJobErr(void* dm, uint32_t v) {
  DmStoreU32(dm, kDmOffSupportFunc2, (DmGetSupportFunc2Select(dm) & ~2u) | (v & 2u));
}
// Locked print method (item 689).
inline uint8_t DmGetLockPrnMethod(const void* dm) { return DmLoadU8(dm, kDmOffLockPrnMethod); }
inline void DmSetLockPrnMethod(void* dm, uint32_t v) {
  DmStoreU8(dm, kDmOffLockPrnMethod, static_cast<uint8_t>(v));
}

// ---------------------------------------------------------------------------
// The same flags on a context's devmode (the first region of its settings
// buffer). A context without settings reads 0 and ignores writes.

struct DriverContext;

#define ZEMA_ENV_GET(Name) uint8_t CtxGetEnv##Name(DriverContext* ctx);
#define ZEMA_ENV_SET(Name) void CtxSetEnv##Name(DriverContext* ctx, uint32_t value);
#define ZEMA_ENV_ONOFF(Name)              \
  void CtxSetEnv##Name##On(DriverContext* ctx); \
  void CtxSetEnv##Name##Off(DriverContext* ctx);
// 1218 preview companion registered.
ZEMA_ENV_SET(PreviewInstalled) ZEMA_ENV_ONOFF(PreviewInstalled)
// 1219 user-default settings.
ZEMA_ENV_GET(UserDefault) ZEMA_ENV_SET(UserDefault) ZEMA_ENV_ONOFF(UserDefault)
// 1220 OS level; the fixed setters store 1 and 2.
ZEMA_ENV_GET(OsLevel) ZEMA_ENV_SET(OsLevel)
void CtxSetEnvOsLevel1(DriverContext* ctx);
void CtxSetEnvOsLevel2(DriverContext* ctx);
// 1221 default settings file installed.
ZEMA_ENV_SET(DefaultZstOk) ZEMA_ENV_ONOFF(DefaultZstOk)
// 1222 user code from the administrator.
ZEMA_ENV_GET(AdminUserCode) ZEMA_ENV_SET(AdminUserCode) ZEMA_ENV_ONOFF(AdminUserCode)
// 1223 device query answered.
ZEMA_ENV_GET(BidiValid) ZEMA_ENV_SET(BidiValid) ZEMA_ENV_ONOFF(BidiValid)
// 1224 read-only sheet.
ZEMA_ENV_GET(ReadOnly) ZEMA_ENV_SET(ReadOnly) ZEMA_ENV_ONOFF(ReadOnly)
// 1225 mirror of item 36 being non-zero.
ZEMA_ENV_GET(UiModeChange) ZEMA_ENV_SET(UiModeChange) ZEMA_ENV_ONOFF(UiModeChange)
// 1226 printer has the bidirectional attribute.
ZEMA_ENV_SET(BidiEnabled) ZEMA_ENV_ONOFF(BidiEnabled)
// 1227 printer connection.
ZEMA_ENV_GET(Connection) ZEMA_ENV_SET(Connection) ZEMA_ENV_ONOFF(Connection)
// 1228 user code fixed.
ZEMA_ENV_SET(UserCodeFix) ZEMA_ENV_ONOFF(UserCodeFix)
// 1229 user code from the provider.
ZEMA_ENV_GET(ProviderUserCode) ZEMA_ENV_SET(ProviderUserCode) ZEMA_ENV_ONOFF(ProviderUserCode)
// 1230 job-binder companion registered.
ZEMA_ENV_SET(KaveloInstalled) ZEMA_ENV_ONOFF(KaveloInstalled)
// 1231 printer default settings.
ZEMA_ENV_SET(PrinterDefaults) ZEMA_ENV_ONOFF(PrinterDefaults)
// 1232 second provider user-code flag.
ZEMA_ENV_SET(ProviderUserCode2) ZEMA_ENV_ONOFF(ProviderUserCode2)
// 1233 terminal services.
ZEMA_ENV_GET(TerminalServer) ZEMA_ENV_SET(TerminalServer)
// 1234 administrator.
ZEMA_ENV_GET(Admin) ZEMA_ENV_SET(Admin)
// 1235 tray roles found by the device query.
ZEMA_ENV_GET(BidiFunc) ZEMA_ENV_SET(BidiFunc)
#undef ZEMA_ENV_GET
#undef ZEMA_ENV_SET
#undef ZEMA_ENV_ONOFF
