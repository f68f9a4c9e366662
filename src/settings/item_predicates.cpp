// Small predicates and operations over items (item_predicates.h): authentication
// fields and characters, character sets, the settings-lock bits, the
// driver id and the decimal comma.
#include "settings/item_predicates.h"

#include "settings/build_constants.h"
#include "settings/context_services.h"
#include "settings/context_steps.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "win/loader.h"
#include "win/nls.h"

namespace {

// The settings-lock bit items run from the default lock to the last bit of
// the second lock word; the colour lock is one of them.
constexpr WORD kLockBitFirst = ItemId::zdmLock000InfoBitDefault;
constexpr WORD kLockBitLast = ItemId::zdmLock001InfoBit7;

// Whether the build allows the wide character range (0x20-0xFF) for user
// names and passwords: feature bit 2, clear in this build.
constexpr bool kWideAuthRange = SysIsFeatureBuilt(2);

// Non-empty check of a text item through a buffer of its documented size.
bool TextFilled(DriverContext* ctx, WORD id, int chars) {
  WCHAR buf[193];
  if (chars > 193) chars = 193;
  buf[0] = 0;
  ItemGetString(ctx, ItemFindById(ctx, id), buf, chars);
  return buf[0] != 0;
}

int Bit(DriverContext* ctx, WORD id) { return ItemGetById(ctx, id) != 0 ? 1 : 0; }

}  // namespace

int ItemAuthFieldsFilled(DriverContext* ctx, DWORD mask) {
  if (ItemGetById(ctx, ItemId::zdmPrnFuncAuthenticationMode) == 0) return 0;
  int result = 0;
  if ((mask & 1) && TextFilled(ctx, ItemId::wdmAuthenticationUserName, 129)) result |= 1;
  if ((mask & 2) && TextFilled(ctx, ItemId::wdmAuthenticationPassword, 193)) result |= 2;
  if ((mask & 4) && ItemGetById(ctx, ItemId::zdmPrnFuncAuthenticationSecureMode) != 0 &&
      TextFilled(ctx, ItemId::wdmAuthenticationNetworkKey, 33)) {
    result |= 4;
  }
  return result;
}

int ItemIsValidAuthChar(WCHAR c, int kind) {
  if (kind != 1 && kind != 2) return 0;
  if (c == 8) return 1;
  WCHAR top = kWideAuthRange ? 0xFF : 0x7E;
  if (c < 0x20 || c > top) return 0;
  if (kind == 1) {
    if (c == u'"') return 0;
    if (!kWideAuthRange && c == u':') return 0;
  }
  return 1;
}

int ItemGetAcpCharset() {
  DWORD cp = GetACP();
  CHARSETINFO info{};
  if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(cp)), &info,
                            TCI_SRCCODEPAGE)) {
    return 0;
  }
  switch (info.ciCharset) {
    case SHIFTJIS_CHARSET: return 1;
    case ANSI_CHARSET: return 2;
    case EASTEUROPE_CHARSET: return 3;
    case GREEK_CHARSET: return 4;
    case RUSSIAN_CHARSET: return 5;
    case TURKISH_CHARSET: return 6;
    case BALTIC_CHARSET: return 7;
    case GB2312_CHARSET: return 8;
    case CHINESEBIG5_CHARSET: return 9;
    case HEBREW_CHARSET: return 10;
    case ARABIC_CHARSET: return 11;
    case THAI_CHARSET: return 12;
    case JOHAB_CHARSET: return 13;
    case HANGEUL_CHARSET: return 13;
    default: return 0;
  }
}

void ItemSetAcpCharset(DriverContext* ctx, WORD id) { ItemSetById(ctx, id, ItemGetAcpCharset()); }

void ItemSetAuthCharsets(DriverContext* ctx, DWORD mask) {
  if (mask & 1) ItemSetAcpCharset(ctx, ItemId::zdmAuthUserNameCharSet);
  if (mask & 2) ItemSetAcpCharset(ctx, ItemId::zdmAuthPasswordCharSet);
}

void ItemLoadDriverId(DriverContext* ctx) {
  // The driver INI lives in the driver folder; a path that is not absolute
  // (second character ':') means no driver INI, so no driver id.
  WCHAR path[kPathChars];
  CtxStepTable().driverIniPath(ctx, path);
  LONG id = 0;
  if (path[0] != 0 && path[1] == u':') id = CtxStepTable().driverIdFromIni(ctx, path);
  ItemSetById(ctx, ItemId::zdmDriverID, id);
}

int ItemUseDecimalComma(DriverContext* ctx) {
  ItemValue lang = ItemGetById(ctx, ItemId::zdmLanguageID);
  return lang >= 2 && lang <= 15 ? 1 : 0;
}

// The host process is the desktop shell when its program file is named
// "explorer.exe" (any case, any folder).
int SysIsExplorerHost() {
  WCHAR path[kPathChars];
  const DWORD n = GetModuleFileNameW(nullptr, path, kPathChars);
  if (n == 0 || n >= kPathChars) return 0;
  const WCHAR* name = path;
  for (const WCHAR* p = path; *p != 0; ++p)
    if (*p == u'\\' || *p == u'/') name = p + 1;
  static constexpr char kShell[] = "explorer.exe";
  size_t i = 0;
  for (; kShell[i] != 0; ++i) {
    WCHAR c = name[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c - u'A' + u'a');
    if (c != static_cast<WCHAR>(kShell[i])) return 0;
  }
  return name[i] == 0 ? 1 : 0;
}

int ItemIsDriverLocked(DriverContext* ctx) { return static_cast<int>(ItemGetById(ctx, ItemId::zdmLockInfoLockInfo)); }
int ItemIsDefaultLocked(DriverContext* ctx) { return Bit(ctx, ItemId::zdmLock000InfoBitDefault); }
int ItemIsTrayLocked(DriverContext* ctx) { return Bit(ctx, ItemId::zdmLock000InfoBitTray); }
int ItemIsMediaLocked(DriverContext* ctx) { return Bit(ctx, ItemId::zdmLock000InfoBitMedia); }
int ItemIsNupLocked(DriverContext* ctx) { return Bit(ctx, ItemId::zdmLock000InfoBitNupKind); }
int ItemIsNupAllLocked(DriverContext* ctx) { return Bit(ctx, ItemId::zdmLock000InfoBitNupKindAll); }
int ItemIsDuplexLocked(DriverContext* ctx) { return Bit(ctx, ItemId::zdmLock000InfoBitDuplex); }
int ItemIsPrintTypeLocked(DriverContext* ctx) { return Bit(ctx, ItemId::zdmLock000InfoBitPrintType); }
int ItemIsResolutionLocked(DriverContext* ctx) { return Bit(ctx, ItemId::zdmLock000InfoBitResolution); }
int ItemIsColorLocked(DriverContext* ctx) { return Bit(ctx, ItemId::zdmLock001InfoBitColor); }

int ItemAnyLockBitSet(DriverContext* ctx) {
  // Asked for every value of every list the capability answers walk: the
  // bits are read through the inline lookup and read, not a call per bit.
  for (WORD id = kLockBitFirst; id <= kLockBitLast; ++id) {
    if (ItemRead(ctx, ItemFindById(ctx, id)) != 0) return 1;
  }
  return 0;
}

int ItemIsControlLocked(DriverContext* ctx, const ControlRecord* control) {
  if (control == nullptr || !CtxSettingsLockBuilt(ctx) || control->lockInfoStringId == 0) return 0;
  int answer = 0;
  if (CtxStepTable().controlLockJudge(ctx, control, &answer)) return answer;
  return (control->lockItemId != 0 && ItemGetById(ctx, control->lockItemId) != 0) ? 1 : 0;
}
