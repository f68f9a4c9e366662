// Per-user first use and upgrade (see first_use.h).
#include "storage/first_use.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "connect/connect.h"
#include "settings/build_constants.h"
#include "settings/item_predicates.h"
#include "settings/sys_memory.h"
#include "settings/sys_mutex.h"
#include "settings/sys_printer.h"
#include "settings/sys_version.h"
#include "storage/csr_cleanup.h"
#include "storage/data_dirs.h"
#include "storage/default_files.h"
#include "storage/default_presets.h"
#include "storage/driver_defaults.h"
#include "storage/install_printer.h"
#include "storage/item_storage.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"
#include "storage/upgrade_steps.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/profile.h"
#include "win/wcrt.h"
#include "win/winspool.h"

namespace {

// Sets up or refreshes a printer's INI data for the current user or for a client of a shared
// printer. UpgradeCheckUserSetup drives the work: server connections come first, then a terminal
// server driver gets its list paths corrected, its install records compared and the set-up that
// follows from them, while other drivers go on to UpgradeCheckConnection. The steps share the
// machine and user INI that FilesOf finds, and install times, version keys and done markers in
// those files decide what is left to do. Several steps take the DriverMutex and call others that
// take it again, so they rely on its re-entrance.
constexpr DWORD kSectionChars = 61440;

// Holds the DriverMutex for a scope; the mutex is re-entrant for its owner.
struct MutexScope {
  MutexScope() { SysWaitMutex(nullptr); }
  ~MutexScope() { SysReleaseMutex(nullptr); }
  MutexScope(const MutexScope&) = delete;
  MutexScope& operator=(const MutexScope&) = delete;
};

// Fetched information blocks, freed on leaving; given ones are kept.
struct InfoScope {
  const PRINTER_INFO_2W* info = nullptr;
  const DRIVER_INFO_3W* driver = nullptr;
  BYTE* ownInfo = nullptr;
  BYTE* ownDriver = nullptr;
  // A block the caller passes in is used as it is and its own pointer stays null, so the
  // destructor releases just what was fetched here. With no printer handle nothing is fetched and
  // info or driver can stay null; wantDriver false also leaves a driver that was not given null.
  InfoScope(HANDLE printer, const PRINTER_INFO_2W* i, const DRIVER_INFO_3W* d, bool wantDriver) : info(i), driver(d) {
    if (!info && printer) {
      ownInfo = SysGetPrinter(printer, 2);
      info = reinterpret_cast<const PRINTER_INFO_2W*>(ownInfo);
    }
    if (!driver && wantDriver && printer) {
      ownDriver = SysGetPrinterDriver(printer, 3);
      driver = reinterpret_cast<const DRIVER_INFO_3W*>(ownDriver);
    }
  }
  ~InfoScope() {
    SysFree(ownInfo);
    SysFree(ownDriver);
  }
  InfoScope(const InfoScope&) = delete;
  InfoScope& operator=(const InfoScope&) = delete;
};

// A missing key and an empty value both come back as an empty string here; ReadPresent is the one
// to use where the two must lead to different steps.
std::u16string Read(const std::u16string& file, const std::u16string& section, const std::u16string& key) {
  WCHAR buf[kPathChars] = {};
  IniGetString(section.c_str(), key.c_str(), u"", buf, kPathChars, file.c_str());
  return buf;
}
// A value that may be missing: an empty value is a value (an install that
// copied an empty version wrote it), told apart from a key that is not
// there by a default no INI line can hold.
bool ReadPresent(const std::u16string& file, const std::u16string& section, const std::u16string& key,
                 std::u16string* value) {
  static constexpr WCHAR kMissing[] = u"\x01";
  WCHAR buf[kPathChars] = {};
  IniGetString(section.c_str(), key.c_str(), kMissing, buf, kPathChars, file.c_str());
  if (buf[0] == kMissing[0] && buf[1] == 0) return false;
  *value = buf;
  return true;
}
void Write(const std::u16string& file, const std::u16string& section, const std::u16string& key,
           const std::u16string& value) {
  IniWriteString(section.c_str(), key.c_str(), value.c_str(), file.c_str());
}
std::u16string Num(DWORD v) {
  // The largest DWORD, 4294967295, has ten digits, so sixteen bytes hold any value with its
  // terminator. The digits are ASCII, which lets each char widen to one UTF-16 unit in the
  // returned string.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(v));
  return std::u16string(buf, buf + std::strlen(buf));
}
// Builds the numbered list keys: stem "PresetList" with index 3 gives "PresetList3", and callers
// add "Name" or "Comment" to that for the entry's other keys. Indexes start at 0.
std::u16string Indexed(const char* stem, DWORD i, const char* suffix = "") {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%u%s", stem, static_cast<unsigned>(i), suffix);
  return std::u16string(buf, buf + std::strlen(buf));
}
bool FileExists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
// The result has no trailing backslash, so callers put one back when they join a file name to it.
// A path without a backslash gives an empty folder here, and NameOf then returns the whole text.
std::u16string FolderOf(const std::u16string& path) {
  const size_t at = path.rfind(u'\\');
  return at == std::u16string::npos ? std::u16string() : path.substr(0, at);
}
std::u16string NameOf(const std::u16string& path) {
  const size_t at = path.rfind(u'\\');
  return at == std::u16string::npos ? path : path.substr(at + 1);
}
// Reads the time from the directory entry, so the file itself is not opened. On failure *out keeps
// its old content, and false also serves UpgradeCopyUserListFiles as the sign that no target
// exists yet.
bool LastWrite(const std::u16string& path, FILETIME* out) {
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  *out = data.ftLastWriteTime;
  return true;
}
// Accepts the drive form alone, such as C:\x. A UNC path fails because its second character is a
// backslash, and so does C:x, which depends on the current folder.
bool Absolute(const std::u16string& p) { return p.size() >= 3 && p[1] == u':' && p[2] == u'\\'; }
bool SameText(const std::u16string& a, const std::u16string& b) { return WStrICmp(a.c_str(), b.c_str()) == 0; }

// The machine and per-user PrinterIni and the printer's section.
struct Files {
  std::u16string machine, user, section;
  bool ok = false;
};
// The third argument picks the INI: 0 for the machine file, 1 for the user's. The buffer is
// cleared between the two calls so that the machine path cannot be left over in it. ok needs both
// paths and the section name, so a step that touches just one of the files still gives up when
// another part cannot be found.
Files FilesOf(HANDLE printer, const PRINTER_INFO_2W* info) {
  Files f;
  WCHAR buf[kPathChars] = {};
  if (PathGetPrinterIniForInfo(buf, 0, 0, printer, info)) f.machine = buf;
  buf[0] = 0;
  if (PathGetPrinterIniForInfo(buf, 0, 1, printer, info)) f.user = buf;
  WCHAR name[kNameChars] = {};
  if (PrnCopyNameFromInfo(printer, name, kNameChars, info)) f.section = name;
  f.ok = !f.machine.empty() && !f.user.empty() && !f.section.empty();
  return f;
}

void CopySection(const std::u16string& from, const std::u16string& to, const std::u16string& section) {
  std::u16string buf(kSectionChars, u'\0');
  const DWORD n = GetPrivateProfileSectionW(section.c_str(), buf.data(), kSectionChars, from.c_str());
  // The profile call returns the section as zero-separated lines closed by an extra zero, the very
  // form the write call takes. That write replaces the whole section in the target, so an empty or
  // absent source section has to stop here; otherwise it would wipe what the target holds.
  if (n == 0) return;
  WritePrivateProfileSectionW(section.c_str(), buf.c_str(), to.c_str());
}

// A failed read counts as 0, the same as a stored 0, so a printer without this value is handled by
// UpgradeStateFromRecords as an ordinary upgrade.
DWORD AdminChange(HANDLE printer) {
  DWORD type = 0, needed = 0, value = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"AdminChange"), &type, reinterpret_cast<BYTE*>(&value),
                      sizeof value, &needed) != ERROR_SUCCESS) {
    return 0;
  }
  return value;
}

BOOL Install(HANDLE printer, DWORD type, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver) {
  const UpgradeUpperSteps& up = UpgradeUpperStepTable();
  // A hook set in the step table takes the place of the direct install call, and its result is
  // returned unchanged. With no hook set, InstInitializePrinter does the work.
  if (up.install) return up.install(printer, type, info, driver);
  return InstInitializePrinter(printer, nullptr, type, info, driver);
}

// Re-bases one kind of list ("PresetList"/"Count" or "QualityList"/
// "QualityCount") of `ini` that lies in `oldFolder` to `newFolder`, copying
// the listed file's sections. false when an entry or its name is missing.
bool RebaseList(const std::u16string& ini, const std::u16string& section, const char* stem, const char* countKey,
                const std::u16string& oldFolder, const std::u16string& newFolder, bool presets, bool always) {
  const DWORD count = IniGetInt(section.c_str(), std::u16string(countKey, countKey + std::strlen(countKey)).c_str(), 0,
                                ini.c_str());
  // The count comes from the INI, so the loop is capped at 1000 entries to keep a damaged number
  // from running on. A count of 0 or a missing count key checks nothing and the list passes as
  // good.
  for (DWORD i = 0; i < count && i < 1000; ++i) {
    const std::u16string key = Indexed(stem, i);
    const std::u16string path = Read(ini, section, key);
    if (path.empty()) return false;
    // Unless always is set, just entries lying directly in oldFolder move. This makes a second run
    // harmless: entries rebased before an earlier run failed now lie in newFolder and are skipped
    // here, while the rest still move.
    if (always || SameText(FolderOf(path), oldFolder)) {
      const std::u16string moved = newFolder + u"\\" + NameOf(path);
      if (!SameText(moved, path)) {
        // The sections are copied before the entry is pointed at the new file, so the list does
        // not name a file that has yet to receive its content.
        CopySection(path, moved, section);
        if (presets) {
          CopySection(path, moved, u"condition");
          CopySection(path, moved, u"disable");
        }
        Write(ini, section, key, moved);
      }
    }
    if (Read(ini, section, key + u"Name").empty()) return false;
  }
  return true;
}

// The locked defaults kept equal, when the driver and its default are
// locked.
void SyncLockedDefaults(DriverContext* ctx) {
  if (ItemIsDriverLocked(ctx) && ItemIsDefaultLocked(ctx)) StoreSyncLockedDefaults(ctx);
}

}  // namespace

UpgradeUpperSteps& UpgradeUpperStepTable() {
  // The table is value-initialized on first use, so its hooks start null and callers test each one
  // before calling it. Handing out a reference lets the hooks be set in this one shared instance.
  static UpgradeUpperSteps steps{};
  return steps;
}

// Stores when, how and with which driver version an install ran, but just for terminal server
// drivers; for others it returns TRUE with nothing written. The mode picks the file: kRecordUser
// writes the user's INI, other modes the machine's, and kRecordMachineFirst also stamps the first
// install time. Success of the individual INI writes is not reported.
BOOL UpgradeWriteInstallRecord(HANDLE printer, DWORD installType, int mode, const PRINTER_INFO_2W* info,
                               const DRIVER_INFO_3W* driverInfo) {
  InfoScope blocks(printer, info, driverInfo, true);
  if (!SysIsTerminalServerDrv(printer, blocks.driver)) return TRUE;
  const Files f = FilesOf(printer, blocks.info);
  if (!f.ok) return FALSE;
  SYSTEMTIME st{};
  GetLocalTime(&st);
  char text[32];
  // The fields are zero-padded and run from year to second, 4+2+2+2+2+2 = 14 digits. At that fixed
  // width text order equals time order, which UpgradeStateFromRecords depends on when it compares
  // 14 characters.
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                st.wSecond);
  const std::u16string now(text, text + std::strlen(text));
  const std::u16string& file = mode == kRecordUser ? f.user : f.machine;
  MutexScope lock;
  Write(file, f.section, u"DrvInstTime", now);
  if (mode == kRecordMachineFirst) Write(file, f.section, u"DrvFirstInstTime", now);
  Write(file, f.section, u"DrvInstType", Num(installType & 0xFFFF));
  Write(file, f.section, u"DrvInstVersion", TabGetModelRecord()->driverVersionText);
  return TRUE;
}

// Compares the user's install time u with the machine's first install f and latest install m. No
// u, or u before f, means first use, as the user's data then belongs to an earlier installation.
// No m, or m not later than u, means current, so equal times need no work. Otherwise m is newer
// and adminChange chooses between the two upgrade states. A missing f compares as empty and cannot
// make a recorded user a first use.
WORD UpgradeStateFromRecords(const WCHAR* u, const WCHAR* f, const WCHAR* m, DWORD adminChange) {
  if (!u || !u[0] || WStrNCmp(u, f ? f : u"", 14) < 0) return kUserFirstUse;
  if (!m || !m[0] || WStrNCmp(m, u, 14) <= 0) return kUserCurrent;
  return adminChange != 0 ? kUserAdminUpgrade : kUserUpgrade;
}

BOOL UpgradeGetUserInstallState(HANDLE printer, WORD* state, const PRINTER_INFO_2W* info) {
  if (!state) return FALSE;
  InfoScope blocks(printer, info, nullptr, false);
  const Files f = FilesOf(printer, blocks.info);
  if (!f.ok) return FALSE;
  // Without a user INI there is no record to compare, so this is a first use whatever the machine
  // INI says.
  if (!FileExists(f.user)) {
    *state = kUserFirstUse;
    return TRUE;
  }
  std::u16string u, first, m;
  {
    // The three times are read under one lock so that they come from the same moment; a record
    // written between the reads could otherwise pair an old user time with a new machine time.
    MutexScope lock;
    u = Read(f.user, f.section, u"DrvInstTime");
    first = Read(f.machine, f.section, u"DrvFirstInstTime");
    m = Read(f.machine, f.section, u"DrvInstTime");
  }
  *state = UpgradeStateFromRecords(u.c_str(), first.c_str(), m.c_str(), AdminChange(printer));
  return TRUE;
}

// Turns a state and two versions into the step UpgradeRunUserSetup takes. States other than
// kUserUpgrade and 0 give 2, the full install, without looking at the versions. A null version
// gives -1, meaning nothing to compare; otherwise the version comparison decides.
int UpgradeUserSetupStep(WORD state, const WCHAR* userVersion, const WCHAR* machineVersion) {
  if (state != kUserUpgrade && state != 0) return 2;
  if (!userVersion || !machineVersion) return -1;
  return UpgradeCompareVersions(static_cast<DWORD>(WToL(userVersion)), static_cast<DWORD>(WToL(machineVersion)));
}

BOOL UpgradeRunUserSetup(HANDLE printer, WORD state, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driverInfo) {
  InfoScope blocks(printer, info, driverInfo, true);
  DriverContext* ctx = CtxCreate(printer, printer, 0, 0x300, kCtxKindUi, 0, blocks.info, blocks.driver);
  if (!ctx) return FALSE;
  // Step 2 is the starting value, so a first use, an admin upgrade and state 4 go straight to the
  // full install without reading versions.
  int step = 2;
  if (state != kUserFirstUse && state != kUserAdminUpgrade && state != 4) {
    const Files f = FilesOf(printer, blocks.info);
    std::u16string lang = IniGetLanguageSection(ctx) ? IniGetLanguageSection(ctx) : u"";
    std::u16string uv, mv;
    bool userHas = false, machineHas = false;
    {
      MutexScope lock;
      userHas = ReadPresent(f.user, lang, u"ZstVersion", &uv);
      machineHas = ReadPresent(f.machine, lang, u"ZstVersion", &mv);
    }
    step = UpgradeUserSetupStep(kUserUpgrade, userHas ? uv.c_str() : nullptr, machineHas ? mv.c_str() : nullptr);
    // When either INI lacks the version key the set-up ends as a success but writes no install
    // record. The user's recorded time stays as it was, so a later check meets the same state
    // again.
    if (step < 0) {
      CtxRelease(ctx);
      return TRUE;
    }
  }
  JcInitPrinter(ctx);
  // Step 1 refreshes default files and lists and then copies the driver's version key. Step 2 runs
  // a full install and copies the driver's lists into the context's own INI (mode 0, target 1).
  // Other steps refresh the files and the version key but leave the lists alone. Mode 1 copies go
  // to the machine INI.
  if (step == 1) {
    InstCopyDefaultFiles(ctx, 0x1000);
    ListRefreshAll(printer, ctx);
    InstCopyDriverDefaults(printer, nullptr, 1, ctx, blocks.info, blocks.driver);
    SyncLockedDefaults(ctx);
  } else if (step == 2) {
    if (!Install(printer, kInstallRefresh, blocks.info, blocks.driver)) {
      CtxRelease(ctx);
      return FALSE;
    }
    InstCopyDriverDefaultsEx(printer, nullptr, 0, ctx, 1, blocks.info, blocks.driver);
  } else {
    InstCopyDefaultFiles(ctx, 0x1000);
    InstCopyDriverDefaults(printer, nullptr, 1, ctx, blocks.info, blocks.driver);
  }
  InstWriteUserWorkPaths(printer);
  // The record comes after the work because its time marks the user as current. A failed install
  // returns earlier and leaves the old time in place, so the set-up is tried again.
  const BOOL ok = UpgradeWriteInstallRecord(printer, kInstallEvent, kRecordUser, blocks.info, blocks.driver);
  if (ok) DirSecureMachineData(ctx);
  CtxRelease(ctx);
  return ok;
}

BOOL UpgradeCopyUserListFiles(HANDLE printer, const PRINTER_INFO_2W* info) {
  InfoScope blocks(printer, info, nullptr, false);
  const Files f = FilesOf(printer, blocks.info);
  if (!f.ok) return FALSE;
  const std::u16string userFolder = FolderOf(f.user);
  // This creates just the last folder level, and its result is ignored because a folder that
  // already exists is the usual case.
  CreateDirectoryW(userFolder.c_str(), nullptr);
  MutexScope lock;
  struct Kind {
    const char* stem;
    const WCHAR* count;
  } kinds[] = {{"PresetList", u"Count"}, {"QualityList", u"QualityCount"}};
  for (const Kind& k : kinds) {
    const DWORD count = IniGetInt(f.section.c_str(), k.count, 0, f.machine.c_str());
    for (DWORD i = 0; i < count && i < 1000; ++i) {
      const std::u16string listed = Read(f.machine, f.section, Indexed(k.stem, i));
      WCHAR source[kPathChars] = {};
      if (listed.empty() || !PathWithZsdExtension(source, listed.c_str())) continue;
      std::u16string src = source;
      // Quality lists use the same base name with zsq as the last three characters, while preset
      // lists keep the path as built. The size test keeps the replace position from wrapping below
      // zero on a very short path.
      if (k.stem[0] == 'Q' && src.size() > 3) src.replace(src.size() - 3, 3, u"zsq");
      const std::u16string target = userFolder + u"\\" + NameOf(src);
      if (!Absolute(src) || !Absolute(target) || SameText(src, target) || !FileExists(src)) continue;
      FILETIME a{}, b{};
      if (LastWrite(target, &b)) {
        LastWrite(src, &a);
        // CopyFileW keeps the source's last-write time, so equal times mark a copy made earlier
        // and still unchanged. Any difference, older or newer, replaces the user's file.
        if (a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime) continue;
        DeleteFileW(target.c_str());
      }
      CopyFileW(src.c_str(), target.c_str(), FALSE);  // a failed copy is not reported
    }
  }
  return TRUE;
}

// Returns 1 when the INI paths or the context cannot be had and 0 otherwise, including when there
// is nothing to copy. Callers test for 1 alone. Without a DefaultZst value the batch file is not
// looked at, even if BatchInstZst is set.
int UpgradeCopyBatchSettings(HANDLE printer, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driverInfo) {
  InfoScope blocks(printer, info, driverInfo, true);
  const Files f = FilesOf(printer, blocks.info);
  if (!f.ok) return 1;
  MutexScope lock;
  const std::u16string defaultZst = Read(f.machine, f.section, u"DefaultZst");
  if (defaultZst.empty()) return 0;
  Write(f.user, f.section, u"DefaultZst", defaultZst);
  const std::u16string batch = Read(f.machine, f.section, u"BatchInstZst");
  if (batch.empty()) return 0;
  Write(f.user, f.section, u"BatchInstZst", batch);
  // The batch file's settings, free sizes and stamps become the user's.
  DriverContext* ctx = CtxCreate(printer, printer, 0, 0x301, kCtxKindUi, 0, blocks.info, blocks.driver);
  if (!ctx) return 1;
  const WCHAR* lang = IniGetLanguageSection(ctx);
  InstApplyFileSettings(batch.c_str(), lang, ctx);
  InstApplyFileFreeSizes(batch.c_str(), lang, ctx);
  InstApplyFileStamps(batch.c_str(), lang, ctx);
  StoreSaveItems(printer, ctx, 3, 0);
  // The batch lists, re-based to the user's folder.
  const std::u16string userFolder = FolderOf(f.user);
  struct Kind {
    const char* stem;
    const WCHAR* count;
    bool presets;
  } kinds[] = {{"PresetList", u"Count", true}, {"QualityList", u"QualityCount", false}};
  for (const Kind& k : kinds) {
    const std::u16string count = Read(f.machine, f.section, k.count);
    Write(f.user, f.section, k.count, count);
    const DWORD n = static_cast<DWORD>(WToL(count.c_str()));
    // Entries are read from the machine INI and written under the same index to the user's, so an
    // empty entry is skipped and leaves its number unused rather than shifting later ones. Here an
    // empty path is tolerated, whereas RebaseList fails on it.
    for (DWORD i = 0; i < n && i < 1000; ++i) {
      const std::u16string key = Indexed(k.stem, i);
      const std::u16string path = Read(f.machine, f.section, key);
      if (path.empty()) continue;
      const std::u16string moved = userFolder + u"\\" + NameOf(path);
      if (!SameText(moved, path)) {
        CopySection(path, moved, f.section);
        if (k.presets) {
          CopySection(path, moved, u"condition");
          CopySection(path, moved, u"disable");
        }
      }
      Write(f.user, f.section, key, moved);
      for (const WCHAR* suffix : {u"Name", u"Comment"}) {
        // Preset entries carry both a Name and a Comment key; quality entries are copied with the
        // Name alone.
        if (!k.presets && suffix[0] == u'C') continue;
        const std::u16string v = Read(f.machine, f.section, key + suffix);
        if (!v.empty()) Write(f.user, f.section, key + suffix, v);
      }
    }
  }
  CtxReleaseEx(ctx, 1);
  return 0;
}

// Returns 1 when the INI paths are unknown, 3 when the user has no INI or no preset count, 2 when
// lists exist but are not yet marked as corrected, and 0 once the marker is there. A stored count
// of "0" is not empty and so gives 2.
int UpgradeGetTsIniState(HANDLE printer, const PRINTER_INFO_2W* info) {
  InfoScope blocks(printer, info, nullptr, false);
  const Files f = FilesOf(printer, blocks.info);
  if (!f.ok) return 1;
  if (!FileExists(f.user)) return 3;
  if (!Read(f.user, f.section, u"TSIniCorrectDone").empty()) return 0;
  return Read(f.user, f.section, u"Count").empty() ? 3 : 2;
}

int UpgradeCorrectTsIni(HANDLE printer, const PRINTER_INFO_2W* info) {
  InfoScope blocks(printer, info, nullptr, false);
  const Files f = FilesOf(printer, blocks.info);
  if (!f.ok) return 1;
  const std::u16string machineFolder = FolderOf(f.machine), userFolder = FolderOf(f.user);
  // Results use the numbers of UpgradeGetTsIniState, so the caller can put them in the same
  // variable. A list that cannot be rebased gives 3, which UpgradeCheckUserSetup turns into a
  // first use. The marker is written last, so a correction that stops midway is not taken for
  // finished.
  if (!RebaseList(f.user, f.section, "PresetList", "Count", machineFolder, userFolder, true, false)) return 3;
  if (!RebaseList(f.user, f.section, "QualityList", "QualityCount", machineFolder, userFolder, false, false)) {
    return 3;
  }
  if (!InstWriteUserWorkPaths(printer)) return 3;
  Write(f.user, f.section, u"TSIniCorrectDone", u"1");
  return 0;
}

namespace {

// The client-side set-up of a printer connection, once per connection and
// again when the driver version changed. The DriverMutex is held over it,
// so that two first uses of one connection never both install.
BOOL ConnectionPath(HANDLE printer, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver) {
  WCHAR path[kPathChars] = {};
  WCHAR name[kNameChars] = {};
  if (!PathGetPrinterIniForInfo(path, 0, 0, printer, info) || !PrnCopyNameFromInfo(printer, name, kNameChars, info) ||
      !name[0]) {
    return TRUE;
  }
  const std::u16string ini = path, section = name;
  const std::u16string version = TabGetModelRecord()->driverVersionText;
  MutexScope lock;
  BOOL result = TRUE;
  if (IniGetInt(section.c_str(), u"BatchInstallDone", 0, ini.c_str()) == 0) {
    // A terminal server driver is just marked as done here. Its per-user work follows in
    // UpgradeCheckUserSetup, which goes on after this function returns TRUE.
    if (SysIsTerminalServerDrv(printer, driver)) {
      Write(ini, section, u"BatchInstallDone", u"1");
      Write(ini, section, u"DrvInstVersion", version);
      return TRUE;
    }
    const UpgradeUpperSteps& up = UpgradeUpperStepTable();
    if (up.raiseInstallFlag) up.raiseInstallFlag();
    const BOOL installed = Install(printer, kInstallClientKeepTs, info, driver);
    if (up.lowerInstallFlag) up.lowerInstallFlag();
    UpgradeWriteInstallRecord(printer, kInstallEvent, kRecordMachine, info, driver);
    // UpgradeWriteInstallRecord skips drivers that are not terminal server ones, and this branch
    // is reached when that test failed, so the version is stored here directly. Storing it after a
    // failed install does not block the retry, because BatchInstallDone is tested before the
    // version.
    Write(ini, section, u"DrvInstVersion", version);
    // The marker makes the install a one-time step: without it every entry
    // call would install the connection again. An install that failed is
    // tried again at the next call.
    if (installed) Write(ini, section, u"BatchInstallDone", u"1");
    result = UpgradeCopyUserListFiles(printer, info);
    if (result) result = UpgradeRunUserSetup(printer, kUserFirstUse, info, driver);
    if (result && UpgradeCopyBatchSettings(printer, info, driver) == 1) result = FALSE;
    return result;
  }
  if (!SameText(Read(ini, section, u"DrvInstVersion"), version)) {
    DriverContext* ctx = CtxCreate(printer, printer, 0, kCtxFlagSkipAdminTest, kCtxKindUi, 0, info, driver);
    // If no context can be made the version is left as it was, so the refresh is tried again at
    // the next call, and the connection still counts as usable.
    if (ctx) {
      InstCopyDefaultFiles(ctx, 0x1000);
      ListRefreshAll(printer, ctx);
      DirSecureMachineData(ctx);
      CtxRelease(ctx);
      Write(ini, section, u"DrvInstVersion", version);
    }
  }
  return result;
}

}  // namespace

BOOL UpgradeRefreshClientIni(HANDLE printer, const WCHAR* iniPath, const WCHAR* section, const PRINTER_INFO_2W* info,
                             const DRIVER_INFO_3W* driverInfo) {
  InfoScope blocks(printer, info, driverInfo, true);
  WCHAR path[kPathChars] = {};
  WCHAR name[kNameChars] = {};
  if (!iniPath) {
    if (!PathGetPrinterIniForInfo(path, 0, 0, printer, blocks.info)) return FALSE;
    iniPath = path;
  }
  if (!section) {
    if (!PrnCopyNameFromInfo(printer, name, kNameChars, blocks.info) || !name[0]) return FALSE;
    section = name;
  }
  const std::u16string ini = iniPath, sect = section;
  const ModelRecord* model = TabGetModelRecord();
  const std::u16string version = model->driverVersionText;
  // Held over the whole refresh, so that two first uses of one connection
  // never both install its client data.
  MutexScope lock;
  std::u16string zst;
  // A missing version key forces step 2, a full client install; otherwise the stored number is
  // compared with the model's privVersion. Step 0 leaves early only if the driver version text
  // matches too, so a new driver with the same settings version still gets its default files
  // refreshed.
  const int step = !ReadPresent(ini, sect, u"ZstVersion", &zst)
                       ? 2
                       : UpgradeCompareVersions(static_cast<DWORD>(WToL(zst.c_str())), model->privVersion);
  if (step == 0 && SameText(Read(ini, sect, u"DrvInstVersion"), version)) return TRUE;
  if (step == 2 && !Install(printer, kInstallClient, blocks.info, blocks.driver)) return FALSE;
  DriverContext* ctx = CtxCreate(printer, printer, 0, 0x300, kCtxKindUi, 0, blocks.info, blocks.driver);
  if (!ctx) return FALSE;
  JcInitPrinter(ctx);
  if (step == 1) {
    InstCopyDefaultFiles(ctx, 0x1000);
    ListRefreshAll(printer, ctx);
    InstCopyDriverDefaults(printer, nullptr, 1, ctx, blocks.info, blocks.driver);
    SyncLockedDefaults(ctx);
  } else if (step == 0) {
    InstCopyDefaultFiles(ctx, 0x1000);
    InstCopyDriverDefaults(printer, nullptr, 1, ctx, blocks.info, blocks.driver);
  }
  // Both versions are written after the work. When the install or the context fails, this function
  // returns before touching them, and the next call does not take the client data for up to date.
  Write(ini, sect, u"ZstVersion", Num(model->privVersion));
  Write(ini, sect, u"DrvInstVersion", version);
  DirSecureMachineData(ctx);
  CtxRelease(ctx);
  return TRUE;
}

BOOL UpgradeCheckConnection(HANDLE printer, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driverInfo) {
  if (!info || !info->pServerName || !info->pServerName[0] || !SysIsWin2000OrLater()) return TRUE;
  WCHAR client[kPathChars] = {};
  DWORD type = 0, needed = 0;
  // One WCHAR less than the buffer is offered, so its last zeroed element stays as a terminator
  // even if the stored data has none.
  const DWORD r = GetPrinterDataW(printer, const_cast<LPWSTR>(u"_ZEMADirectoryClient"), &type,
                                  reinterpret_cast<BYTE*>(client), sizeof client - sizeof(WCHAR), &needed);
  if (r != ERROR_SUCCESS || !client[0]) return TRUE;  // not configured
  return UpgradeRefreshClientIni(printer, nullptr, nullptr, info, driverInfo);
}

BOOL UpgradeCheckUserSetup(HANDLE printer, DWORD flags, const PRINTER_INFO_2W* info,
                           const DRIVER_INFO_3W* driverInfo) {
  InfoScope blocks(printer, info, driverInfo, true);
  if (blocks.info) {
    if (SysIsVistaOrLater()) {
      MutexScope lock;
      const int s = CleanGetCsrIniState(printer, blocks.info, 0);
      // State 1 stops the check at once, while state 2 asks for a clean-up, whose own result of 1
      // stops it as well. The same test runs further down with 1 as the last argument of the state
      // call.
      if (s == 1 || (s == 2 && CleanCsrIniFiles(printer, blocks.info, 0, 1) == 1)) return FALSE;
    }
    if ((flags & 1) && blocks.info->pServerName && blocks.info->pServerName[0]) {
      if (!ConnectionPath(printer, blocks.info, blocks.driver)) return FALSE;
    }
  }
  if (!SysIsTerminalServerDrv(printer, blocks.driver)) {
    return UpgradeCheckConnection(printer, blocks.info, blocks.driver);
  }
  // A user without a profile folder has no per-user data to set up; the
  // shared folder the path builders fall back to is not theirs.
  WCHAR profile[kPathChars] = {};
  if (!DirGetProfileWithInfo(profile, kPathChars, printer, blocks.info, 0)) return TRUE;
  if (SysIsVistaOrLater()) {
    MutexScope lock;
    const int s = CleanGetCsrIniState(printer, blocks.info, 1);
    if (s == 1 || (s == 2 && CleanCsrIniFiles(printer, blocks.info, 1, 1) == 1)) return FALSE;
  }
  int t = 0;
  {
    // One lock covers both the test and the correction, so another process cannot correct the same
    // INI between them.
    MutexScope lock;
    t = UpgradeGetTsIniState(printer, blocks.info);
    if (t == 2) t = UpgradeCorrectTsIni(printer, blocks.info);
  }
  if (t == 1) return FALSE;
  WORD state = 0;
  if (!UpgradeGetUserInstallState(printer, &state, blocks.info)) return FALSE;
  // Missing or unusable user lists outweigh the install times: even a user whose record looks
  // current is set up again as a first use.
  if (t == 3) state = kUserFirstUse;
  BOOL result = TRUE;
  // On a first use the list files are copied before the set-up runs, and a failure here skips it.
  // A current user passes both steps by with TRUE.
  if (state == kUserFirstUse) result = UpgradeCopyUserListFiles(printer, blocks.info);
  if (state != kUserCurrent && result) {
    result = UpgradeRunUserSetup(printer, state, blocks.info, blocks.driver);
    if (result && UpgradeCopyBatchSettings(printer, blocks.info, blocks.driver) == 1) result = FALSE;
  }
  // A user whose lists were just set up in the per-user folder has nothing
  // left to correct. Without the marker a user with no preset list would be
  // taken for a first use, and set up again, at every later check.
  if (result && t == 3) {
    const Files f = FilesOf(printer, blocks.info);
    if (f.ok && FileExists(f.user)) {
      MutexScope lock;
      Write(f.user, f.section, u"TSIniCorrectDone", u"1");
    }
  }
  return result;
}
