// Default presets and quality sets (default_presets.h).
#include "storage/default_presets.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "rules/image_query_ctx.h"
#include "rules/rule_eval.h"
#include "settings/build_constants.h"
#include "settings/context_services.h"
#include "settings/devmode_layout.h"
#include "settings/env_flags.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/snapshots.h"
#include "settings/sys_mutex.h"
#include "settings/sys_version.h"
#include "settings/ui_services.h"
#include "storage/data_dirs.h"
#include "storage/default_files.h"
#include "storage/settings_kept.h"
#include "storage/item_storage.h"
#include "storage/prn_names.h"
#include "storage/settings_files.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/wcrt.h"

namespace {

using namespace DefaultInstallFlag;

constexpr UINT kMsgPresetsRefreshed = 7004;
constexpr UINT kMsgPresetsDropped = 10017;
constexpr UINT kIconInformation = 0x40;
constexpr UINT kButtonsOk = 0;
constexpr int kAnswerCancel = 2;
// "NumDeficonfiles" absent: no list.
constexpr UINT kNoList = 0xFFFF;
constexpr UINT kMaxListed = 65534;
// Characters of a section copied by InstCopyDefaultListSections.
constexpr DWORD kSectionChars = 30720;

bool IsDriveLetter(const WCHAR* path) { return path != nullptr && path[0] != 0 && path[1] == u':'; }

const WCHAR* PrinterSection(DriverContext* ctx) {
  const WCHAR* name = PrnGetName(ctx);
  return name ? name : u"";
}

const WCHAR* Language(DriverContext* ctx) {
  const WCHAR* code = IniGetLanguageCode(ctx);
  return code ? code : u"";
}


// The entry u ("<prefix><u>") of the list file's section, as written.
void ReadListedEntry(const WCHAR* listFile, const WCHAR* section, const WCHAR* prefix, UINT u, WCHAR* out) {
  WCHAR key[48];
  WFormat(key, 48, u"%s%u", prefix, u);
  out[0] = 0;
  IniGetString(section, key, u"", out, kPathChars, listFile);
}

// An entry expanded in place; false when it is empty or cannot be expanded.
bool ExpandListedEntry(DriverContext* ctx, WCHAR* entry) {
  return entry[0] != 0 && PathExpandListedFile(entry, kPathChars, ctx) && IsDriveLetter(entry);
}

// The listed file u of the list file's section, expanded in place; false
// when the value is missing or cannot be expanded.
bool ListedFile(const WCHAR* listFile, const WCHAR* section, const WCHAR* prefix, UINT u,
                DriverContext* ctx, WCHAR* out) {
  ReadListedEntry(listFile, section, prefix, u, out);
  return ExpandListedEntry(ctx, out);
}

// A list file's count key and its entries 1..count, read in one load and
// each expanded, with its client copy's path, before the install writes
// anything: the list file is looked at once, not once per key, and the
// data folder the paths lie in is looked up while no write has moved the
// machine's state on. An install writes the printer's INI and the listed
// files' copies, never the list file nor where the data folder is kept, so
// what it writes between the entries would not change them. An entry that
// is missing or whose paths cannot be had is kept empty. No count (or 0)
// gives no entries.
struct ListedEntries {
  UINT count = kNoList;
  std::vector<std::u16string> listed, client;
};
ListedEntries ReadListedEntries(const WCHAR* listFile, const WCHAR* section, const WCHAR* countKey,
                                const WCHAR* prefix, DriverContext* ctx) {
  ListedEntries list;
  const IniReadScope load;
  list.count = IniGetInt(section, countKey, static_cast<INT>(kNoList), listFile);
  if (list.count == kNoList) return list;
  for (UINT u = 1; u <= list.count && u <= kMaxListed; ++u) {
    WCHAR listed[kPathChars], client[kPathChars];
    ReadListedEntry(listFile, section, prefix, u, listed);
    const bool usable = ExpandListedEntry(ctx, listed) &&
                        PathClientSettingsFile(client, listed, kPathChars, ctx) && client[0] != 0;
    list.listed.emplace_back(usable ? listed : u"");
    list.client.emplace_back(usable ? client : u"");
  }
  return list;
}

// The listed file's twin in the driver folder (same file name).
bool DriverFolderCopy(const WCHAR* listed, DriverContext* ctx, WCHAR* out) {
  out[0] = 0;
  const WCHAR* dir = PathGetDriverDir(ctx);
  if (dir == nullptr || dir[0] == 0) return false;
  const WCHAR* name = PathFindFileName(listed);
  const size_t n = WStrLen(dir);
  if (n + 1 + WStrLen(name) >= static_cast<size_t>(kPathChars)) return false;
  WStrCopy(out, kPathChars, dir);
  if (n > 0 && out[n - 1] != u'\\') WStrCopy(out + n, kPathChars - n, u"\\");
  const size_t m = WStrLen(out);
  WStrCopy(out + m, kPathChars - m, name);
  return true;
}

// A copy that, for an administrator install, is tried a second time.
bool CopyTried(const WCHAR* from, const WCHAR* to, DWORD flags) {
  if (FileCopy(from, to, FALSE)) return true;
  return (flags & kAdminInstall) && FileCopy(from, to, FALSE);
}

// Flag 0x2 (and 0x20) for one listed file and its client copy: the listed
// file from the driver folder when missing or of another time, the client
// copy created or rebuilt. False when the client copy is missing afterwards.
bool CopyFiles(const WCHAR* listed, const WCHAR* client, DWORD flags, DWORD kind,
               DriverContext* ctx) {
  bool ok = true;
  if (flags & kCopyFiles) {
    WCHAR source[kPathChars];
    // The source is opened once, for whether it is there and for its time.
    ULONGLONG sourceTime = 0;
    bool known = false;
    const bool haveSource = DriverFolderCopy(listed, ctx, source) &&
                            WStrICmp(source, listed) != 0 && FileOpenTime(source, &sourceTime, &known);
    // A listed file that does not open compares as of another time.
    if (haveSource && !FileCompareTimeTo(sourceTime, known, listed, 0)) CopyTried(source, listed, flags);
    if (!FileExists(client)) {
      // Only a client copy just copied can have a version to keep: one
      // still missing is built from the listed file without asking.
      bool copied = false;
      if ((flags & kAdminInstall) && haveSource) {
        CopyTried(source, client, flags);
        copied = true;
      }
      if (!copied || !SettingsFileHasVersion(client, ctx)) SettingsFileCopyFromBase(client, listed, kind, ctx);
    } else if (!(flags & kKeepClientCopies)) {
      SettingsFileCopyFromBase(client, listed, kind, ctx);
    }
    ok = FileExists(client) != 0;
  }
  if (flags & kDeleteClientCopy) FileDelete(client);
  return ok;
}

// The key's text of the listed file's language section.
void ReadListedText(const WCHAR* listed, const WCHAR* key, DriverContext* ctx, WCHAR* out) {
  out[0] = 0;
  IniGetString(Language(ctx), key, u"", out, kPresetTextChars, listed);
}

// The file-name part of a path without its extension, lower case, for
// comparing a list entry's client copy with a default.
std::u16string StemOf(const WCHAR* path) {
  size_t base = 0;
  const WCHAR* name = PathFindBaseName(path, &base);
  std::u16string s(name, base);
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return s;
}

// The printer's "DefaultZst" list file (relative names in the driver
// folder); false when it cannot be had.
bool PrinterListFile(DriverContext* ctx, WCHAR* out) {
  out[0] = 0;
  const WCHAR* ini = PathGetPrinterIni(ctx);
  if (!IsDriveLetter(ini)) return false;
  WCHAR path[kPathChars];
  WStrCopy(path, kPathChars, ini);
  IniGetString(PrinterSection(ctx), u"DefaultZst", u"", out, kPathChars, path);
  return out[0] != 0 && PathMakeDriverRelative(out, kPathChars, ctx) && IsDriveLetter(out);
}

}  // namespace

int PresetFindByPrefix(const WCHAR* file, int count, const PresetListEntry* entries, int* index) {
  if (file == nullptr || entries == nullptr) return 0;
  const WCHAR* name = PathFindFileName(file);
  for (int i = 0; i < count; ++i) {
    if (WStrNICmp(PathFindFileName(entries[i].file), name, 8) == 0) {
      if (index) *index = i;
      return 1;
    }
  }
  return 0;
}

int PresetInstallDefaults(const WCHAR* listFile, const WCHAR* section, DWORD flags,
                          DriverContext* ctx, int oldCount, const PresetListEntry* old) {
  if (ctx == nullptr || ctx->settings == nullptr || !IsDriveLetter(PathGetPrinterIni(ctx))) return 0;
  if (!IsDriveLetter(listFile) || section == nullptr) return 1;
  SysMutexHeld held(ctx);
  // The list the flags start afresh is rebuilt from its first entry.
  std::optional<ListRebuild> rebuild;
  if ((flags & kAddToList) && !(flags & kKeepList) &&
      !((flags & kAdminInstall) && (flags & kChecked)))
    rebuild.emplace(ctx, ListRebuild::Kind::kPresets);
  int n = rebuild ? 0 : PresetGetCount(ctx);
  const ListedEntries list = ReadListedEntries(listFile, section, u"NumDeficonfiles", u"Deficonfiles", ctx);
  if (list.count == 0 || list.count == kNoList) return 1;
  bool ok = true;
  std::vector<WCHAR> name(kPresetTextChars), comment(kPresetTextChars);
  for (UINT u = 1; u <= list.listed.size(); ++u) {
    if (list.listed[u - 1].empty()) continue;
    const WCHAR* listed = list.listed[u - 1].c_str();
    const WCHAR* client = list.client[u - 1].c_str();
    if (flags & kAddToList) {
      bool add = false;
      bool checkClient = false;
      {
        // The entry's texts and checks only read the listed file: one
        // load, the file looked at once for all of them.
        const IniReadScope load;
        ReadListedText(listed, u"setname", ctx, name.data());
        ReadListedText(listed, u"setcomment", ctx, comment.data());
        if (!(flags & kChecked)) {
          add = PresetIsNotDisabled(listed, ctx) != 0;
        } else if (PresetIsNotDisabled(listed, ctx) && PresetCheckCondition(listed, ctx) &&
                   PresetAllowedWithTbui(listed, ctx)) {
          if (flags & kAdminInstall) {
            add = true;
          } else if ((flags & kKeepList) && u != 1 &&
                     !PresetFindByPrefix(client, oldCount, old, nullptr)) {
            add = true;
            checkClient = true;
          }
        }
      }
      const WCHAR* shown = name[0] ? name.data() : u"NoName";
      if (add) {
        if (n + 1 > kDefaultPresetLimit) break;
        if (rebuild ? rebuild->Add(client, shown, comment.data())
                    : PresetAppendToList(ctx, client, shown, comment.data()) != 0)
          ++n;
        if (checkClient && !StoreCheckSettingsHeader(client, ctx))
          SettingsFileCopyFromBase(client, listed, SettingsFileFlag::kPreset, ctx);
        if (flags & kRebuildAfterAdd)
          SettingsFileCopyFromBase(client, listed, SettingsFileFlag::kPreset, ctx);
      }
    }
    if (!CopyFiles(listed, client, flags, SettingsFileFlag::kPreset, ctx)) ok = false;
  }
  if ((flags & kAdminInstall) && ok) IniWriteString(section, u"DrvInstPresetDone", u"1", listFile);
  return 1;
}

int QualityInstallDefaults(const WCHAR* listFile, const WCHAR* section, DWORD flags,
                           DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr || !IsDriveLetter(PathGetPrinterIni(ctx))) return 0;
  if (!IsDriveLetter(listFile) || section == nullptr) return 1;
  SysMutexHeld held(ctx);
  std::optional<ListRebuild> rebuild;
  if (flags & kAddToList) rebuild.emplace(ctx, ListRebuild::Kind::kQualitySets);
  const ListedEntries list =
      ReadListedEntries(listFile, section, u"NumDefqualityfiles", u"Defqualityfiles", ctx);
  if (list.count == 0 || list.count == kNoList) return 1;
  bool ok = true;
  std::vector<WCHAR> name(kPresetTextChars);
  for (UINT u = 1; u <= list.listed.size(); ++u) {
    if (list.listed[u - 1].empty()) continue;
    const WCHAR* listed = list.listed[u - 1].c_str();
    const WCHAR* client = list.client[u - 1].c_str();
    if (flags & kAddToList) {
      ReadListedText(listed, u"qualityname", ctx, name.data());
      rebuild->Add(client, name.data(), nullptr);
      if (flags & kRebuildAfterAdd)
        SettingsFileCopyFromBase(client, listed, SettingsFileFlag::kQuality, ctx);
    }
    if (!CopyFiles(listed, client, flags, SettingsFileFlag::kQuality, ctx)) ok = false;
  }
  if ((flags & kAdminInstall) && ok) IniWriteString(section, u"DrvInstQualityDone", u"1", listFile);
  return 1;
}

int PresetIsFileAcceptable(const WCHAR* file, DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr) return 0;
  SettingsKept kept(ctx);
  const LONG statusBefore = CtxGetFileStatus(ctx);
  StoreLoadSettingsFile(ctx->printer, file,
                        SettingsFileFlag::kNoWarning | SettingsFileFlag::kPreset, ctx);
  const LONG status = CtxGetFileStatus(ctx);
  int acceptable = 1;
  // Only a load that applied puts the file's settings in the context; for
  // any other status the alert would judge the settings the context had
  // before, so the file gets no verdict and stays.
  if (status == kFileStatusDone) {
    const DWORD record = ImgGetUiRecord(ItemId::zdmPresetNo, ctx);
    if (record != 0 && RuleGetAlertMessage(record, ctx) > 0) acceptable = 0;
  }
  CtxSetFileStatus(ctx, statusBefore);
  return acceptable;
}

int PresetRefreshFromDefaults(DriverContext* ctx, int ask) {
  if (ctx == nullptr || ctx->settings == nullptr) return 0;
  SysMutexHeld held(ctx);
  const WCHAR* ini = PathGetPrinterIni(ctx);
  if (!IsDriveLetter(ini)) return 0;
  WCHAR printerIni[kPathChars];
  WStrCopy(printerIni, kPathChars, ini);

  // The current list.
  const int count = PresetGetCount(ctx);
  std::vector<PresetListEntry> entries(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    PresetListEntry& e = entries[static_cast<size_t>(i)];
    WCHAR key[kListKeyChars];
    PresetFormatKey(key, i, 0);
    IniGetString(PrinterSection(ctx), key, u"", e.file, kPathChars, printerIni);
    if (!PathInDataDirWithExtension(e.companion, e.file, kPathChars, SettingsFileFlag::kPreset, ctx))
      e.companion[0] = 0;
    PresetFormatKey(key, i, 1);
    IniGetString(PrinterSection(ctx), key, u"", e.name, kPresetTextChars, printerIni);
    PresetFormatKey(key, i, 2);
    IniGetString(PrinterSection(ctx), key, u"", e.comment, kPresetTextChars, printerIni);
  }

  // The defaults: every listed file must be there and expand.
  WCHAR listFile[kPathChars];
  if (!PrinterListFile(ctx, listFile) || !FileExists(listFile)) return 0;
  WCHAR section[kNameChars];
  WStrCopy(section, kNameChars, Language(ctx));
  if (section[0] == 0) return 0;
  UINT defaults = IniGetInt(section, u"NumDeficonfiles", static_cast<INT>(kNoList), listFile);
  if (defaults == kNoList) defaults = 0;
  if (defaults > kMaxListed) return 0;
  std::vector<std::u16string> listed;
  for (UINT u = 1; u <= defaults; ++u) {
    WCHAR path[kPathChars];
    if (!ListedFile(listFile, section, u"Deficonfiles", u, ctx, path)) return 0;
    listed.emplace_back(path);
  }

  // Which entries go.
  std::vector<bool> drop(static_cast<size_t>(count), false);
  bool anyDropped = false;
  for (int i = 0; i < count; ++i) {
    const WCHAR* file = entries[static_cast<size_t>(i)].file;
    size_t extLength = 0;
    const WCHAR* ext = PathFindExtension(file, &extLength);
    if (extLength == 0) continue;
    bool gone = false;
    if (extLength == 3 && WStrNICmp(ext, u"zsr", 3) == 0) {
      for (const std::u16string& d : listed) {
        if (StemOf(d.c_str()) != StemOf(file)) continue;
        gone = !PresetCheckCondition(d.c_str(), ctx) || !PresetAllowedWithTbui(d.c_str(), ctx);
        break;
      }
    } else {
      gone = !PresetIsFileAcceptable(file, ctx);
    }
    drop[static_cast<size_t>(i)] = gone;
    anyDropped = anyDropped || gone;
  }
  if (anyDropped && (ask & 0xFF) && MsgWarnOkCancel(ctx, nullptr, kMsgPresetsDropped) == kAnswerCancel)
    return 0;

  PresetClearCount(ctx);
  for (int i = 0; i < count; ++i) {
    if (drop[static_cast<size_t>(i)]) continue;
    const PresetListEntry& e = entries[static_cast<size_t>(i)];
    PresetAppendToList(ctx, e.file, e.name, e.comment);
  }
  return PresetInstallDefaults(listFile, section, kAddToList | kChecked | kKeepList, ctx, count,
                               entries.data());
}

int PresetRefreshIfNeeded(DriverContext* ctx, int mode) {
  if (ctx == nullptr || ctx->settings == nullptr) return 0;
  if (!SysIsSwitchOn(1)) return 1;
  const bool terminal = CtxGetEnvTerminalServer(ctx) != 0;
  if ((kBuildFlags & 1) && terminal && !SysIsAdmin(ctx)) return 0;
  const WCHAR* ini = PathGetPrinterIni(ctx);
  if (!IsDriveLetter(ini)) return 1;
  WCHAR printerIni[kPathChars];
  WStrCopy(printerIni, kPathChars, ini);
  const UINT pack = IniGetInt(PrinterSection(ctx), u"PackInstallDone", 0, printerIni) & 0xFF;
  if (mode == 2 && pack == 1) return 1;
  if (mode == 0 && (CtxGetEnvBidiValid(ctx) == 1 || pack == 1)) mode = 1;
  if (static_cast<INT>(IniGetInt(PrinterSection(ctx), u"PresetRefresh", 0, printerIni)) != 0)
    return 1;
  bool refresh = false;
  if (mode == 1) {
    refresh = true;
  } else if (!terminal) {
    MsgShowStyled(ctx, nullptr, kMsgPresetsRefreshed, kIconInformation, kButtonsOk);
    // Mode 0 asks on the options page first and refreshes only when it
    // ends with OK, keeping the device options set there.
    if (mode == 2) {
      refresh = true;
    } else if (PageAskPresetRefresh(ctx) == 1) {
      StoreSaveItems(ctx->printer, ctx, 2, 0);
      refresh = true;
    }
  }
  if (refresh) {
    PresetRefreshFromDefaults(ctx, 0);
    IniWriteString(PrinterSection(ctx), u"PresetRefresh", u"1", printerIni);
    const DWORD one = 1;
    PrnSetTyped(ctx->printer, &one, sizeof one, REG_DWORD, u"PresetRefresh");
  }
  return 1;
}

int InstApplyFileSettings(const WCHAR* file, const WCHAR* /*section*/, DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr) return 1;
  StoreLoadSettingsFile(ctx->printer, file, SettingsFileFlag::kLanguage, ctx);
  StoreTransferDeviceSection(file, SettingsFileFlag::kRead | SettingsFileFlag::kLanguage, ctx);
  CtxSetEnvUiModeChange(ctx, ItemGetById(ctx, ItemId::zdmUIModeChange) != 0 ? 1 : 0);
  return 1;
}

int InstApplyFileFreeSizes(const WCHAR* file, const WCHAR* section, DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr || !IsDriveLetter(file) || section == nullptr)
    return 1;
  const INT count = static_cast<INT>(IniGetInt(section, u"FreeSizeCount", 0, file));
  for (int i = 0; i < count && i < ListGetFreeSizeSlots(); ++i)
    if (ListLoadFreeSizeFrom(file, i, ctx)) ListSaveFreeSize(ctx, i);
  return 1;
}

int InstApplyFileStamps(const WCHAR* file, const WCHAR* section, DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr || !IsDriveLetter(file) || section == nullptr)
    return 1;
  const int n = ListGetStampCountOf(file, section);
  if (ListGetStampCount(ctx) < n) ListSetStampCount(ctx, n);
  const LONG stamp = static_cast<LONG>(ItemGetById(ctx, ItemId::zdmWmID));
  for (int i = 0; i < n; ++i)
    if (ListLoadStampFrom(file, i, ctx)) ListSaveStamp(ctx, i);
  ItemSetById(ctx, ItemId::zdmWmID, stamp);
  return 1;
}

int InstCopyDefaultListSections(DriverContext* ctx) {
  if (ctx == nullptr) return 0;
  const WCHAR* driverIni = PathGetDriverIni(ctx);
  const WCHAR* language = IniGetLanguageCode(ctx);
  if (!IsDriveLetter(driverIni) || language == nullptr || language[0] == 0) return 0;
  WCHAR source[kPathChars];
  WStrCopy(source, kPathChars, driverIni);
  WCHAR listFile[kPathChars] = {};
  IniGetString(language, u"DefaultZst", u"", listFile, kPathChars, source);
  if (listFile[0] == 0 || !PathMakeDriverRelative(listFile, kPathChars, ctx) ||
      !IsDriveLetter(listFile))
    return 0;
  struct Kind {
    const WCHAR* prefix;
    const WCHAR* count;
    bool withChecks;
  };
  static const Kind kKinds[] = {{u"Deficonfiles", u"NumDeficonfiles", true},
                                {u"Defqualityfiles", u"NumDefqualityfiles", false}};
  std::vector<WCHAR> lines(kSectionChars, 0);
  for (const Kind& kind : kKinds) {
    WCHAR sectionFile[kPathChars];
    if (!ListedFile(listFile, language, kind.prefix, 0, ctx, sectionFile)) continue;
    const UINT count = IniGetInt(language, kind.count, 0, listFile);
    for (UINT u = 1; u <= count && u <= kMaxListed; ++u) {
      WCHAR listed[kPathChars];
      if (!ListedFile(listFile, language, kind.prefix, u, ctx, listed)) continue;
      const WCHAR* names[] = {u"condition", u"disable", language};
      for (const WCHAR* plain : names) {
        if (!kind.withChecks && plain != language) continue;
        // The section "<plain><file name>" of the section file.
        WCHAR from[kNameChars];
        const WCHAR* fileName = PathFindFileName(listed);
        if (WStrLen(plain) + WStrLen(fileName) >= static_cast<size_t>(kNameChars)) continue;
        WFormat(from, kNameChars, u"%s%s", plain, fileName);
        IniEscapeSection(from);
        // The buffer grows until the section fits: a section is copied
        // whole or not at all.
        lines.assign(kSectionChars, 0);
        DWORD got = 0;
        for (;;) {
          got = GetPrivateProfileSectionW(from, lines.data(), static_cast<DWORD>(lines.size()),
                                          sectionFile);
          if (got + 2 < lines.size() || lines.size() >= (1u << 22)) break;
          lines.assign(lines.size() * 2, 0);
        }
        if (got == 0 || got + 2 >= lines.size()) continue;
        WCHAR to[kNameChars];
        WStrCopy(to, kNameChars, plain);
        IniEscapeSection(to);
        WritePrivateProfileSectionW(to, lines.data(), listed);
      }
    }
  }
  return 1;
}
