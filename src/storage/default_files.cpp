// Default sections and default-file checks (default_files.h).
#include "storage/default_files.h"

#include <cstring>
#include <string>
#include <vector>

#include "plat/load.h"
#include "rules/dm_repair.h"
#include "rules/image_query_ctx.h"
#include "rules/rule_eval.h"
#include "settings/devmode_layout.h"
#include "settings/env_flags.h"
#include "settings/item_ids.h"
#include "settings/item_names.h"
#include "settings/item_store.h"
#include "settings/snapshots.h"
#include "settings/sys_mutex.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/settings_files.h"
#include "storage/store_access.h"
#include "storage/stored_tables.h"
#include "win/profile.h"
#include "win/sysinfo.h"
#include "win/wcrt.h"

namespace {

bool IsDriveLetter(const WCHAR* path) { return path != nullptr && path[0] != 0 && path[1] == u':'; }

// The printer's name as a section (the WorkArea's slot).
const WCHAR* PrinterSection(DriverContext* ctx) {
  const WCHAR* name = PrnGetName(ctx);
  return name ? name : u"";
}

// ---------------------------------------------------------------------------
// Locked defaults.

// Validates and repairs every item of first-last.
void ValidateRange(DriverContext* ctx, WORD first, WORD last) {
  for (DWORD id = first; id <= last; ++id) {
    const WORD w = static_cast<WORD>(id);
    if (ItemFindById(ctx, w) == nullptr) continue;
    DmValidateItem(w, static_cast<LONG>(ItemGetById(ctx, w)), ctx);
  }
}

// ---------------------------------------------------------------------------
// Conditions.

// One name of a condition, '!' already taken: true when that value of the
// condition feature is disabled; a name that is no value name is false.
bool NameIsDisabled(const std::string& name, DWORD uiRecord, DriverContext* ctx) {
  const ValueNameEntry* value = ItemFindValueByName(name.c_str());
  if (value == nullptr) return false;
  return RuleIsValueDisabled(uiRecord, static_cast<WORD>(value->shownId), ctx) != 0;
}

// The condition sections' keys: "ConditionOption<group>_<alternative>".
void ConditionKey(int group, int alternative, WCHAR* out) {
  static const WCHAR kPrefix[] = u"ConditionOption";
  const size_t n = WStrLen(kPrefix);
  std::memcpy(out, kPrefix, n * sizeof(WCHAR));
  out[n] = static_cast<WCHAR>(u'0' + group);
  out[n + 1] = u'_';
  out[n + 2] = static_cast<WCHAR>(u'0' + alternative);
  out[n + 3] = 0;
}

// ---------------------------------------------------------------------------
// Paths.

bool StartsWithNoCase(const WCHAR* text, const WCHAR* prefix) {
  const size_t n = WStrLen(prefix);
  return WStrLen(text) >= n && WStrNICmp(text, prefix, n) == 0;
}

// out = folder, one '\', rest (leading '\' of rest and trailing '\' of
// folder merged); false when it does not fit size characters.
bool JoinPath(const WCHAR* folder, const WCHAR* rest, WCHAR* out, DWORD size) {
  std::u16string f(folder ? folder : u"");
  while (!f.empty() && f.back() == u'\\') f.pop_back();
  while (*rest == u'\\') ++rest;
  if (f.empty()) return false;
  std::u16string joined = f + u"\\" + rest;
  if (joined.size() + 1 > size) return false;
  WStrCopy(out, size, joined.c_str());
  return true;
}

}  // namespace

void StoreSyncLockedDefaults(DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr || ctx->work == nullptr) return;
  BYTE* lockDefault = ctx->work->lockDefault;
  std::vector<BYTE> kept(ctx->settings, ctx->settings + kDmSettingsBufferSize);
  if (!StoreLoadDefaultSection(ctx)) {
    PrnLoadLockDefaultData(ctx->printer, ctx);
    if (lockDefault) std::memcpy(ctx->settings, lockDefault, kDmSettingsBufferSize);
    ValidateRange(ctx, ItemId::zdmMachineID, 696);
    ValidateRange(ctx, ItemId::zdmServerLogCode, ItemId::zdmLockDstResolutionBoth);
    ValidateRange(ctx, ItemId::wdmPrintPostTray1Name, ItemId::wdmMedia16NameCharSet);
  }
  if (lockDefault) std::memcpy(lockDefault, ctx->settings, kDmSettingsBufferSize);
  PrnSaveLockDefaultData(ctx->printer, ctx);
  StoreSaveDefaultSection(ctx);
  std::memcpy(ctx->settings, kept.data(), kDmSettingsBufferSize);
}

int PresetIsNotDisabled(const WCHAR* file, DriverContext* ctx) {
  const WCHAR* driver = PrnGetDriverName(ctx);
  if (driver == nullptr) return 1;
  return static_cast<INT>(IniGetInt(u"disable", driver, 0, file)) == 0 ? 1 : 0;
}

// A condition text is names, each optionally preceded by '!', joined by
// '|' or '&' with optional blanks and tabs, read left to right without
// precedence: while the result is true a name after '|' is skipped, and
// after a false result an '&' ends the text as false. "A|B&C" is thus
// (A or B) and C.
int PresetEvalCondition(const char* text, DWORD uiRecord, DriverContext* ctx) {
  if (text == nullptr) return 0;
  const char* p = text;
  auto skipBlanks = [&p] {
    while (*p == ' ' || *p == '\t') ++p;
  };
  bool result = false;
  bool first = true;
  char op = 0;
  for (;;) {
    skipBlanks();
    bool negate = false;
    while (*p == '!') {
      negate = !negate;
      ++p;
      skipBlanks();
    }
    const char* start = p;
    while (*p && *p != '|' && *p != '&' && *p != ' ' && *p != '\t') ++p;
    const std::string name(start, static_cast<size_t>(p - start));
    const bool skip = !first && op == '|' && result;
    if (!skip) {
      const bool value = NameIsDisabled(name, uiRecord, ctx) != negate;
      result = first || op == '|' ? value : (result && value);
    }
    first = false;
    skipBlanks();
    if (*p != '|' && *p != '&') break;
    op = *p++;
    if (op == '&' && !result) return 0;
  }
  return result ? 1 : 0;
}

int PresetCheckCondition(const WCHAR* file, DriverContext* ctx) {
  const FeatureNameEntry* feature = ItemFindFeatureName("ZPD_ConditionOption");
  if (feature == nullptr) return 1;
  const DWORD uiRecord = ImgGetUiRecordByKey(feature->key, ctx);
  if (uiRecord == 0) return 1;
  for (int group = 0; group <= 9; ++group) {
    bool any = false, holds = false;
    for (int alternative = 0; alternative <= 9; ++alternative) {
      WCHAR key[24];
      ConditionKey(group, alternative, key);
      WCHAR text[kNameChars] = {};
      // A key that is missing reads as the marker, which no text can equal.
      static const WCHAR kMissing[] = u"\x01";
      IniGetString(u"condition", key, kMissing, text, kNameChars, file);
      if (text[0] == 1 && text[1] == 0) break;
      any = true;
      char narrow[kNameChars * 2] = {};
      for (size_t i = 0; text[i] && i < sizeof narrow - 1; ++i)
        narrow[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
      if (PresetEvalCondition(narrow, uiRecord, ctx)) {
        holds = true;
        break;
      }
    }
    if (any && !holds) return 0;
  }
  return 1;
}

int PresetAllowedWithTbui(const WCHAR* file, DriverContext* ctx) {
  if (ItemGetById(ctx, ItemId::zdmFunc2SelectTintBlockUI) == 0) return 1;
  size_t length = 0;
  const WCHAR* extension = PathFindExtension(file, &length);
  const WCHAR* section = nullptr;
  if (length == 3 && WStrNICmp(extension, u"zsr", 3) == 0) section = PrinterSection(ctx);
  else if (length == 3 && WStrNICmp(extension, u"zsd", 3) == 0) section = IniGetLanguageCode(ctx);
  if (section == nullptr) return 0;
  const WCHAR* name = ItemGetName(ctx, ItemId::zdmFuncSelectWaterMark);
  if (name == nullptr) return 0;
  return static_cast<INT>(IniGetInt(section, name, 0, file)) == 0 ? 1 : 0;
}

int QualityWriteEntry(DriverContext* ctx, const WCHAR* ini, int n, const WCHAR* file, const WCHAR* name) {
  if (!IsDriveLetter(ini) || file == nullptr) return 0;
  const WCHAR* section = PrinterSection(ctx);
  WCHAR key[40], nameKey[48];
  WFormat(key, 40, u"QualityList%d", n);
  WFormat(nameKey, 48, u"QualityList%dName", n);
  return IniWriteString(section, key, file, ini) &&
                 IniWriteString(section, nameKey, (name && name[0]) ? name : u"NoName", ini)
             ? 1
             : 0;
}

int QualityAppendEntry(DriverContext* ctx, const WCHAR* file, const WCHAR* name) {
  const WCHAR* ini = PathGetPrinterIni(ctx);
  if (!IsDriveLetter(ini) || file == nullptr) return 0;
  // The index is picked and used under the mutex, so two processes that
  // append at once each get an entry of their own.
  SysWaitMutex(ctx);
  const WCHAR* section = PrinterSection(ctx);
  const INT n = static_cast<INT>(IniGetInt(section, u"QualityCount", 0, ini));
  WCHAR count[16];
  WFormat(count, 16, u"%d", n + 1);
  const int ok = n >= 0 && QualityWriteEntry(ctx, ini, n, file, name) &&
                 IniWriteString(section, u"QualityCount", count, ini);
  SysReleaseMutex(ctx);
  return ok ? 1 : 0;
}

int QualityClearCount(DriverContext* ctx) {
  const WCHAR* ini = PathGetPrinterIni(ctx);
  if (!IsDriveLetter(ini)) return 0;
  return IniWriteString(PrinterSection(ctx), u"QualityCount", u"0", ini) ? 1 : 0;
}

int SettingsFileHasVersion(const WCHAR* file, DriverContext* ctx) {
  WCHAR text[16] = {};
  static const WCHAR kMissing[] = u"\x01";
  IniGetString(PrinterSection(ctx), u"ZstVersion", kMissing, text, 16, file);
  return (text[0] == 1 && text[1] == 0) ? 0 : 1;
}

int IniKeyIsPositive(const WCHAR* file, const WCHAR* section, const WCHAR* key) {
  return static_cast<INT>(IniGetInt(section, key, 0, file)) != 0 ? 1 : 0;
}

int SettingsFileCopyFromBase(const WCHAR* file, const WCHAR* base, DWORD flags,
                             DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr || !IsDriveLetter(file) || !IsDriveLetter(base) ||
      !FileExists(base))
    return 0;
  // Everything the copy writes into the file is held and made as one
  // rewrite of it: the install sections, the items with what the modules
  // keep beside them, the read-only mark.
  const PlatIniBatchScope oneRewrite;
  // The install sections, whole: the buffer starts at a few lines, as the
  // sections mostly are, and doubles until the section fits (through
  // 30,720 characters, up to the same bound as ever).
  for (const WCHAR* section : {u"condition", u"disable"}) {
    std::vector<WCHAR> lines(960, 0);
    DWORD got = 0;
    for (;;) {
      got = GetPrivateProfileSectionW(section, lines.data(), static_cast<DWORD>(lines.size()), base);
      if (got + 2 < lines.size() || lines.size() >= (1u << 22)) break;
      lines.assign(lines.size() * 2, 0);
    }
    if (got == 0) WritePrivateProfileStringW(section, nullptr, nullptr, file);
    else WritePrivateProfileSectionW(section, lines.data(), file);
  }
  // Under an undo level, and with the buffer kept besides, so the context's
  // settings come out byte for byte as they went in, font tables and all.
  std::vector<BYTE> kept(ctx->settings, ctx->settings + kDmSettingsBufferSize);
  CtxPushSnapshot(ctx);
  SettingsFileTransfer(ctx->printer, base, flags | SettingsFileFlag::kLanguageCopy |
                                               SettingsFileFlag::kRead | SettingsFileFlag::kNoWarning,
                       ctx);
  SettingsFileTransfer(ctx->printer, file, flags | SettingsFileFlag::kLanguageCopy |
                                               SettingsFileFlag::kWrite,
                       ctx);
  const WCHAR* language = IniGetLanguageCode(ctx);
  WCHAR readOnly[kNameChars] = {};
  static const WCHAR kMissing[] = u"\x01";
  if (language) {
    IniGetString(language, u"Readonly", kMissing, readOnly, kNameChars, base);
    if (!(readOnly[0] == 1 && readOnly[1] == 0))
      IniWriteString(PrinterSection(ctx), u"Readonly", readOnly, file);
  }
  CtxPopSnapshotTo(ctx, kept.data());
  return 1;
}

// Listed paths: a drive-letter path stays. From Windows 2000 on with mode
// 1, "%windir%" and ".\" name the driver folder, "%sysdir%" the machine
// data folder, and a bare name lies in the driver folder; otherwise
// "%windir%" names the Windows folder, "%sysdir%" and ".\" the system
// folder, and a bare name lies in the system folder. A leading run of
// "..\" climbs from the system folder.
int PathExpandListed(WCHAR* path, DWORD size, int mode, DriverContext* ctx) {
  if (path == nullptr || size == 0) return 0;
  const size_t length = WStrLen(path);
  if (length >= static_cast<size_t>(kPathChars)) return 0;
  if (IsDriveLetter(path)) return 1;
  const std::u16string original(path);
  const WCHAR* text = original.c_str();
  WCHAR folder[kPathChars] = {};
  WCHAR out[kPathChars] = {};
  const WCHAR* rest = text;
  bool ok = false;
  if (StartsWithNoCase(text, u"..\\")) {
    ok = PathAboveSystemDir(out, kPathChars, text) != nullptr && out[0] != 0;
  } else {
    const bool newer = mode == 1 && CtxGetEnvOsLevel(ctx) >= 2;
    enum { kDriver, kMachine, kWindows, kSystem } where;
    if (StartsWithNoCase(text, u"%windir%")) {
      rest = text + 8;
      where = newer ? kDriver : kWindows;
    } else if (StartsWithNoCase(text, u"%sysdir%")) {
      rest = text + 8;
      where = newer ? kMachine : kSystem;
    } else if (StartsWithNoCase(text, u".\\")) {
      rest = text + 2;
      where = newer ? kDriver : kSystem;
    } else {
      where = newer ? kDriver : kSystem;
    }
    switch (where) {
      case kDriver: {
        const WCHAR* driver = PathGetDriverDir(ctx);
        if (driver) WStrCopy(folder, kPathChars, driver);
        break;
      }
      case kMachine: DirGetMachineData(ctx, folder, kPathChars); break;
      case kWindows: GetWindowsDirectoryW(folder, kPathChars); break;
      case kSystem: DirGetSystem(folder, kPathChars); break;
    }
    ok = JoinPath(folder, rest, out, kPathChars);
  }
  if (!ok || WStrLen(out) + 1 > size) return 0;
  WStrCopy(path, size, out);
  return 1;
}

int PathExpandListedFile(WCHAR* path, DWORD size, DriverContext* ctx) {
  return PathExpandListed(path, size, 1, ctx) && PathHasShortExtension(path) ? 1 : 0;
}

int PathInDataDirWithExtension(WCHAR* out, const WCHAR* path, DWORD size, DWORD flags,
                               DriverContext* ctx) {
  if (out == nullptr || path == nullptr || size == 0) return 0;
  out[0] = 0;
  const WCHAR* extension = (flags & SettingsFileFlag::kQuality) ? u"zsq"
                           : (flags & SettingsFileFlag::kPreset) ? u"zsd"
                                                                  : nullptr;
  if (extension == nullptr) return 0;
  WCHAR inData[kPathChars] = {};
  if (PathInMachineDataDir(inData, kPathChars, PathFindFileName(path), ctx) == nullptr ||
      inData[0] == 0)
    return 0;
  WCHAR replaced[kPathChars] = {};
  if (!PathReplaceExtension(replaced, inData, extension)) return 0;
  if (WStrLen(replaced) + 1 > size) return 0;
  WStrCopy(out, size, replaced);
  return 1;
}

int PathMakeDriverRelative(WCHAR* path, DWORD size, DriverContext* ctx) {
  if (path == nullptr || size == 0 || path[0] == 0) return 0;
  if (IsDriveLetter(path)) return 1;
  const WCHAR* driver = PathGetDriverDir(ctx);
  WCHAR out[kPathChars] = {};
  const std::u16string name(path);
  if (driver == nullptr || !JoinPath(driver, name.c_str(), out, kPathChars) ||
      WStrLen(out) + 1 > size)
    return 0;
  WStrCopy(path, size, out);
  return 1;
}
