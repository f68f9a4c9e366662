// Administrator install settings (see install_admin.h).
//
// A section of "ZEMA.ini" holds install settings unless all of these hold:
// "DefaultZst" has no value; "SetUserCode" is absent; "SetUserID" and
// "SetOwnerID" have no value; the four "SetAuthentication..." keys are
// absent; "ZEMADirectory" and "ZEMADirectoryClient" are absent. An empty
// "SetUserCode" or authentication key is a setting (it clears a value).
//
// Keys and what they must be (longer or other values are ignored and
// still deleted):
//   DefaultZst                   a path (below 260 characters, no "..")
//   SetUserCode                  1-8 digits, or empty (clears the code)
//   SetUserID                    1-8 ASCII letters and digits
//   SetOwnerID                   at most 16 ANSI bytes
//   SetAuthenticationNetworkKey  1-32 letters and digits, or empty
//   SetAuthenticationSecureMode  "0" or "1", or empty
//   SetAuthenticationUserName    1-128 letters and digits, or empty
//   SetAuthenticationMode        "0" or "1", or empty
//   SpoolDirectory               an existing folder, or empty
//   SpoolDirectoryAll            "ON" or anything else (at most 31 characters)
//   ZEMADirectory                an existing folder, or empty
//   ZEMADirectoryClient          a path
#include "storage/install_admin.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "connect/connect.h"
#include "settings/build_constants.h"
#include "settings/devmode_layout.h"
#include "settings/env_flags.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/sys_memory.h"
#include "settings/sys_mutex.h"
#include "settings/sys_printer.h"
#include "settings/sys_version.h"
#include "storage/data_dirs.h"
#include "storage/default_files.h"
#include "storage/install_file_steps.h"
#include "storage/install_printer.h"
#include "storage/install_text.h"
#include "storage/item_storage.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/sysinfo.h"
#include "win/wcrt.h"
#include "win/winspool.h"

using inst::IniValue;
using inst::ReadValue;

namespace {

constexpr WCHAR kAdminIniName[] = u"ZEMA.ini";
constexpr WCHAR kInitIniName[] = u"norvauser.ini";

// Authentication record bits.
constexpr BYTE kAuthMode = 0x1;
// The kAuth bits record which values an administrator apply decided, so InstApplyAdminDefaultZst
// can put them back after a settings file has overwritten them. The two "Empty" bits come together
// with their value bit: 0x4 | 0x8 means the network key was cleared on purpose.
constexpr BYTE kAuthSecure = 0x2;
constexpr BYTE kAuthKey = 0x4;
constexpr BYTE kAuthKeyEmpty = 0x8;
constexpr BYTE kAuthUser = 0x10;
constexpr BYTE kAuthUserEmpty = 0x20;

// Job-control masks.
constexpr DWORD kJcUserCode = 0x1;
constexpr DWORD kJcOwner = 0x2;
constexpr DWORD kJcUserId = 0x8;
constexpr DWORD kJcAuthUser = 0x800;
constexpr DWORD kJcAuthKey = 0x2000;
// The job-control values sent after a file was applied. 0x389E includes the owner (0x2), user ID
// (0x8), authentication user (0x800) and key (0x2000), but not the user code (0x1), which is added
// separately when the file supplies one.
constexpr DWORD kJcAfterFile = 0x389E;
// A kind number for JcClearValue, not a bit: it must not be combined with the masks above.
constexpr DWORD kJcKindAuthUser = 9;

// What an administrator apply of each thread recorded (one install runs on
// one thread; other threads' installs keep their own). A table by thread id
// rather than thread-local storage: this code lives in libraries the host
// loads and unloads, and a thread-local block of an unloaded library is
// left behind in every thread that touched it.
std::mutex g_recordsLock;
std::unordered_map<DWORD, InstAdminRecord> g_records;

// The calling thread's record, made empty on first use.
InstAdminRecord& ThreadRecord() {
  // The lock covers the lookup in the map, not the later use of the record. The returned reference
  // stays valid when other threads insert, because an unordered_map does not move its elements,
  // and a thread gets the entry of its own id.
  std::lock_guard<std::mutex> lock(g_recordsLock);
  return g_records[GetCurrentThreadId()];
}

// Gives an owned copy, so the name does not depend on a buffer that a later call may rewrite. An
// unknown section becomes an empty string, which callers test with empty().
std::u16string Section(DriverContext* ctx) {
  WCHAR buffer[kNameChars] = {};
  const WCHAR* s = StorePrinterSection(ctx, buffer);
  return s ? std::u16string(s) : std::u16string();
}

// Copies the path out of the context's work buffer, which the next PathGetAdminIni call fills
// again.
std::u16string AdminIni(DriverContext* ctx) {
  const WCHAR* p = PathGetAdminIni(ctx);
  return p ? std::u16string(p) : std::u16string();
}

// An item the context does not have is skipped silently, so callers need no test of their own.
void SetText(DriverContext* ctx, WORD id, const std::u16string& text) {
  if (ItemRecord* rec = ItemFindById(ctx, id)) ItemSetString(ctx, rec, text.c_str());
}

std::u16string GetText(DriverContext* ctx, WORD id) {
  WCHAR buffer[600] = {};
  if (const ItemRecord* rec = ItemFindById(ctx, id)) ItemGetString(ctx, rec, buffer, 600);
  return buffer;
}

void SetEnv(DriverContext* ctx, EnvFlag f, uint32_t v) {
  if (ctx->settings) DmSetEnvFlag(ctx->settings, f, v);
}

uint32_t GetEnv(DriverContext* ctx, EnvFlag f) { return ctx->settings ? DmGetEnvFlag(ctx->settings, f) : 0; }

// Items 10002 and 10003 into printer data.
void StoreLogCodeItems(DriverContext* ctx) {
  // The caller must have set both items first, since their present values are what gets written.
  for (WORD id : {ItemId::zdmLogCodeUse, ItemId::zdmLogCode})
    if (ItemRecord* rec = ItemFindById(ctx, id)) StoreWriteItemPrinterData(ctx->printer, ctx, rec);
}

// printer data "BatchInstallDone" := value (4 bytes).
void SetBatchDoneData(HANDLE printer, DWORD value) {
  PrnSetTyped(printer, &value, sizeof value, REG_DWORD, IniKeyBatchInstallDone());
}

// A read-only INI would refuse the key writes and deletions that follow, so this comes before
// them.
void ClearReadOnly(const std::u16string& file) {
  if (!file.empty() && FileExists(file.c_str())) FileClearReadOnly(file.c_str());
}

// A key deleted from the INI of a folder step: mode 1 keeps the file's
// time and changes it only when it opens for writing.
void DeleteFolderKey(const std::u16string& file, const std::u16string& section, const WCHAR* key, int mode) {
  // InstApplyAdminSettings passes mode 1 for the driver's INI and mode 0 for the administrator's.
  if (mode == 1)
    IniWriteKeepTime(section.c_str(), key, nullptr, file.c_str(), 1);
  else
    inst::DeleteKey(file.c_str(), section.c_str(), key);
}

// A leading "%SYSTEMDRIVE%" becomes the Windows folder's drive, and (when
// root is allowed) a leading "%SYSTEMROOT%" the Windows folder. False when
// the Windows folder is unknown.
bool ExpandSystemVars(std::u16string& path, bool root) {
  WCHAR win[kPathChars] = {};
  // When the buffer is too small the call returns the size it needs, so n >= kPathChars means
  // failure just as 0 does. The result matters only if a variable is found; a path without one
  // passes unchanged.
  const UINT n = GetWindowsDirectoryW(win, kPathChars);
  if (inst::StartsWithI(path, u"%SYSTEMDRIVE%")) {
    if (n < 2 || n >= kPathChars) return false;
    // 13 is the length of "%SYSTEMDRIVE%" and the first two characters of the Windows folder are
    // its drive: with C:\Windows, "%SYSTEMDRIVE%\spool" becomes "C:\spool".
    path = std::u16string(win, 2) + path.substr(13);
  } else if (root && inst::StartsWithI(path, u"%SYSTEMROOT%")) {
    if (n == 0 || n >= kPathChars) return false;
    // 12 is the length of "%SYSTEMROOT%": with C:\Windows, "%SYSTEMROOT%\data" becomes
    // "C:\Windows\data".
    path = std::u16string(win, n) + path.substr(12);
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Paths and the settings test.

int PathGetAdminIniInto(WCHAR* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  // Cleared first, so that a path that could not be built is seen as an empty buffer and answers
  // 0.
  buffer[0] = 0;
  PathInSystemDir(buffer, size, kAdminIniName);
  return buffer[0] ? 1 : 0;
}

// The result points into the context and is owned by it. It can be an empty string as well as
// null, so callers have to test for both.
WCHAR* PathGetAdminIni(DriverContext* ctx) {
  if (!ctx || !ctx->work) return nullptr;
  PathGetAdminIniInto(ctx->work->adminIniPath, kNameChars);
  return ctx->work->adminIniPath;
}

BOOL InstHasAdminSettingsIn(const WCHAR* iniPath, const WCHAR* section) {
  // Without the file or a section name there is nothing to find, so callers may pass an unresolved
  // path straight in.
  if (!iniPath || !iniPath[0] || !section || !section[0] || !FileExists(iniPath)) return FALSE;
  auto has = [&](const WCHAR* key) { return ReadValue(iniPath, section, key); };
  if (!has(u"DefaultZst").text.empty()) return TRUE;
  if (has(u"SetUserCode").present) return TRUE;
  if (!has(u"SetUserID").text.empty() || !has(u"SetOwnerID").text.empty()) return TRUE;
  // The authentication keys count only while job control is on, in step with InstApplyAdminIds,
  // which leaves them alone otherwise. A section holding nothing but these keys then answers
  // FALSE.
  if (SysIsJobControlOn()) {
    for (const WCHAR* key : {u"SetAuthenticationNetworkKey", u"SetAuthenticationSecureMode",
                             u"SetAuthenticationUserName", u"SetAuthenticationMode"})
      if (has(key).present) return TRUE;
  }
  // The spool keys are not part of this test. InstApplyAdminSettings therefore handles them
  // outside its own test for settings.
  return has(u"ZEMADirectory").present || has(u"ZEMADirectoryClient").present ? TRUE : FALSE;
}

BOOL InstHasAdminSettings(const WCHAR* section) {
  // Uses a local buffer because there is no context here whose work area could hold the path.
  WCHAR ini[kPathChars] = {};
  return PathGetAdminIniInto(ini, kPathChars) && InstHasAdminSettingsIn(ini, section);
}

BOOL InstCtxHasAdminSettings(DriverContext* ctx) {
  if (!ctx) return FALSE;
  // A null path from PathGetAdminIni is handled by the called test and gives FALSE.
  return InstHasAdminSettingsIn(PathGetAdminIni(ctx), Section(ctx).c_str());
}

int InstPrinterHasAdminSettings(HANDLE printer) {
  // The printer's name serves as the section name. A failed query or an empty name answers 0, and
  // the fetched block is released here on both paths.
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(SysGetPrinter(printer, 2));
  int has = 0;
  if (info && info->pPrinterName && info->pPrinterName[0]) has = InstHasAdminSettings(info->pPrinterName);
  SysFree(info);
  return has;
}

BOOL InstDriverIniHasSettings(const WCHAR* section, HANDLE printer, const DRIVER_INFO_3W* info) {
  WCHAR ini[kPathChars] = {};
  // The buffer starts zeroed, so a path that was not filled in leaves it empty and the answer is
  // FALSE.
  PathInDriverDirFromInfo(ini, 1, TabGetModelRecord()->driverIniName, printer, info);
  return ini[0] && InstHasAdminSettingsIn(ini, section);
}

// ---------------------------------------------------------------------------
// Markers.

BOOL InstWriteBatchInstallDone(const WCHAR* iniPath, const WCHAR* section, const WCHAR* value) {
  // The done marker is kept in up to three places: the administrator's INI, the PrinterIni and
  // printer data. This writes one INI copy; SetBatchDoneData writes the printer data that
  // InstIsBatchInstallDone reads.
  if (!iniPath || !iniPath[0] || !section) return FALSE;
  return IniWriteString(section, IniKeyBatchInstallDone(), value, iniPath);
}

BOOL InstWriteDrvInstSet(const WCHAR* iniPath, const WCHAR* section, const WCHAR* value) {
  if (!iniPath || !iniPath[0] || !section) return FALSE;
  return IniWriteString(section, u"DrvInstSet", value, iniPath);
}

int InstReadDrvInstSet(const WCHAR* iniPath, const WCHAR* section) {
  if (!iniPath || !iniPath[0] || !section) return 0;
  // The default 0x7FFF stands for a missing key. A missing key and a stored 0 both answer 0, while
  // a stored 1 answers 1.
  const UINT v = IniGetInt(section, u"DrvInstSet", 0x7FFF, iniPath);
  return v != 0 && v != 0x7FFF ? 1 : 0;
}

int InstIsBatchInstallDone(HANDLE printer) {
  DWORD done = 0;
  // Missing or unreadable printer data counts as not done, the same as a stored 0.
  return PrnGetData(printer, &done, sizeof(done), IniKeyBatchInstallDone()) && done != 0 ? 1 : 0;
}

int InstHasBatchInstZst(DriverContext* ctx) {
  if (!ctx) return 0;
  WCHAR ini[kPathChars] = {};
  if (!PathGetPrinterIniFor(ini, 0, 0, ctx->printer) || !ini[0]) return 0;
  // An empty value counts as none, so a key left without text does not report a batch file.
  return !ReadValue(ini, Section(ctx).c_str(), u"BatchInstZst").text.empty() ? 1 : 0;
}

InstAdminRecord InstGetAdminRecord() {
  std::lock_guard<std::mutex> lock(g_recordsLock);
  // Looks up with find rather than [], so asking does not create an entry. A thread that has
  // applied nothing gets a default record, and the result is a copy that later applies do not
  // change.
  auto it = g_records.find(GetCurrentThreadId());
  return it == g_records.end() ? InstAdminRecord{} : it->second;
}

// ---------------------------------------------------------------------------
// User code.

BOOL UserCodeWriteInitIni(DWORD, int mode, DriverContext* ctx) {
  // Mode 0 resets the entries and then writes the current code, mode 1 writes the code without a
  // reset and also stores it as the most recent one, and mode 2 resets the two flags and stops,
  // leaving "UserCodeString" as it was.
  if (!ctx || mode < 0 || mode > 2) return FALSE;
  WCHAR ini[kPathChars] = {};
  if (!PathInMachineDataDir(ini, kPathChars, kInitIniName, ctx)[0]) return FALSE;
  const std::u16string section = Section(ctx);
  if (section.empty()) return FALSE;
  if (mode == 0 || mode == 2) {
    IniWriteString(section.c_str(), u"UserCode", u"0", ini);
    IniWriteString(section.c_str(), u"UserCodeFIX", u"0", ini);
    if (mode == 2) return TRUE;
    IniWriteString(section.c_str(), u"UserCodeString", u"", ini);
  }
  // The code comes from the items, not from a parameter, so they must be set before this call in
  // modes 0 and 1.
  const std::u16string code = GetText(ctx, ItemId::zdmLogCode);
  // In mode 0 the reset above has been written by now. FALSE therefore means that no code is in
  // use and the file says so, not that the file is untouched.
  if (ItemGetById(ctx, ItemId::zdmLogCodeUse) == 0 || code.empty()) return FALSE;
  IniWriteString(section.c_str(), u"UserCode", u"1", ini);
  IniWriteString(section.c_str(), u"UserCodeFIX", u"1", ini);
  IniWriteString(section.c_str(), u"UserCodeString", code.c_str(), ini);
  if (mode == 1) IniWriteString(u"NORVA UserCode", u"MRUUserCode", code.c_str(), ini);
  return TRUE;
}

void InstApplyUserCode(const WCHAR* iniPath, const WCHAR* section, int* given, DriverContext* ctx) {
  InstAdminRecord& t_record = ThreadRecord();
  // Reports that the key was present, whether its value was accepted, refused or empty.
  if (given) *given = 0;
  if (!ctx || !iniPath || !section) return;
  const IniValue v = ReadValue(iniPath, section, u"SetUserCode");
  if (!v.present) {
    // Resets what an earlier apply on this thread may have left. InstApplyAdminDefaultZst takes a
    // user code from its file only while userCodeSet is 0.
    t_record.userCodeSet = 0;
    SetEnv(ctx, EnvFlag::kAdminUserCode, 0);
    return;
  }
  if (given) *given = 1;
  if (v.Empty()) {
    // The administrator clears the code.
    UserCodeWriteInitIni(0, 2, ctx);
    // The items are cleared before the push, the save and StoreLogCodeItems, because those steps
    // work from the items' values. The use switch is set to 0 as well as the text, so an empty
    // code is not left in use.
    ItemSetById(ctx, ItemId::zdmLogCodeUse, 0);
    SetEnv(ctx, EnvFlag::kUserCodeFix, 0);
    SetText(ctx, ItemId::zdmLogCode, u"");
    SetText(ctx, ItemId::zdmUserCode, u"");
    JcPushSettings(ctx, kJcUserCode);
    JcSaveItemsToPrinterData(ctx, kJcUserCode);
    StoreLogCodeItems(ctx);
    // Clearing is a decision too: with userCodeSet at 1 the code of a settings file cannot bring
    // back what was just removed. The environment flag stays 0, since no administrator code is in
    // force.
    t_record.userCodeSet = 1;
    SetEnv(ctx, EnvFlag::kAdminUserCode, 0);
  } else if (!v.Usable(8) || !inst::IsDigits(v.text)) {
    // A refused value such as "123456789" (nine digits) or "12a4" changes no item, and a settings
    // file may still supply the code.
    t_record.userCodeSet = 0;
    SetEnv(ctx, EnvFlag::kAdminUserCode, 0);
  } else {
    // Switches the code on and stores the same text in both code items before they are pushed and
    // saved, so the two agree.
    ItemSetById(ctx, ItemId::zdmLogCodeUse, 1);
    SetText(ctx, ItemId::zdmLogCode, v.text);
    SetText(ctx, ItemId::zdmUserCode, v.text);
    JcPushSettings(ctx, kJcUserCode);
    JcSaveItemsToPrinterData(ctx, kJcUserCode);
    StoreLogCodeItems(ctx);
    t_record.userCodeSet = 1;
    SetEnv(ctx, EnvFlag::kAdminUserCode, 1);
  }
  // Reached whenever the key was present, so the next apply does not repeat the change.
  inst::DeleteKey(iniPath, section, u"SetUserCode");
}

// ---------------------------------------------------------------------------
// Identities.

int InstApplyAdminIds(const WCHAR* iniPath, const WCHAR* section, DriverContext* ctx) {
  InstAdminRecord& t_record = ThreadRecord();
  // The bits describe this run alone. Left over from an earlier printer on the same thread, they
  // would make the later file step restore values nobody set.
  t_record.auth = 0;
  if (!ctx || !iniPath || !section) return 0;
  DWORD mask = 0;
  bool modeSet = false;
  bool any = false;
  // Reads a key and deletes it at once, so it is used up even if its value is refused below. The
  // text lives on in the returned value. The network key does not go through here because its text
  // is overwritten before the deletion.
  auto take = [&](const WCHAR* key) {
    IniValue v = ReadValue(iniPath, section, key);
    if (v.present) {
      any = true;
      inst::DeleteKey(iniPath, section, key);
    }
    return v;
  };

  const IniValue userId = take(u"SetUserID");
  if (userId.Usable(8) && inst::IsLettersDigits(userId.text)) {
    SetText(ctx, ItemId::zdmUserID, userId.text);
    mask |= kJcUserId;
  }
  const IniValue owner = take(u"SetOwnerID");
  // The limit is in ANSI bytes, not characters: in a double-byte code page eight two-byte
  // characters (16 bytes) fit and nine (18 bytes) do not.
  if (owner.present && !owner.tooLong && !owner.text.empty() && inst::AnsiLength(owner.text) <= 16) {
    SetText(ctx, ItemId::zdmOwnerName, owner.text);
    mask |= kJcOwner;
  }

  // With job control off the four authentication keys are neither applied nor deleted and stay in
  // the INI.
  if (SysIsJobControlOn()) {
    const IniValue key = ReadValue(iniPath, section, u"SetAuthenticationNetworkKey");
    if (key.present) {
      any = true;
      if (key.Empty()) {
        SetText(ctx, ItemId::wdmAuthenticationNetworkKey, u"");
        mask |= kJcAuthKey;
        // The secure and mode bits are set along with the key bit because a network key decides
        // both modes as well, and the file step must keep all three.
        t_record.auth |= kAuthKey | kAuthKeyEmpty | kAuthSecure | kAuthMode;
      } else if (key.Usable(32) && inst::IsLettersDigits(key.text)) {
        SetText(ctx, ItemId::wdmAuthenticationNetworkKey, key.text);
        mask |= kJcAuthKey;
        t_record.auth |= kAuthKey | kAuthSecure | kAuthMode;
      }
      // The authentication keys have an order of precedence: network key, secure mode, user name,
      // mode. A present network key switches both modes on, and the explicit mode keys are removed
      // here so that the blocks below find nothing and cannot undo it.
      ItemSetShownById(ctx, ItemId::zdmPrnFuncAuthenticationSecureMode, 1);
      ItemSetShownById(ctx, ItemId::zdmPrnFuncAuthenticationMode, 1);
      for (const WCHAR* k : {u"SetAuthenticationSecureMode", u"SetAuthenticationMode"})
        if (ReadValue(iniPath, section, k).present) inst::DeleteKey(iniPath, section, k);
      // The secret is overwritten before the key goes.
      IniWriteString(section, u"SetAuthenticationNetworkKey", u" ", iniPath);
      inst::DeleteKey(iniPath, section, u"SetAuthenticationNetworkKey");
    }
    const IniValue secure = take(u"SetAuthenticationSecureMode");
    if (secure.present) {
      if (secure.Empty()) {
        ItemSetShownById(ctx, ItemId::zdmPrnFuncAuthenticationSecureMode, 0);
        t_record.auth |= kAuthSecure | kAuthMode;
      } else if (secure.text == u"0" || secure.text == u"1") {
        // The text is exactly "0" or "1" here, so subtracting the character '0' gives the number
        // to store.
        ItemSetShownById(ctx, ItemId::zdmPrnFuncAuthenticationSecureMode, secure.text[0] - u'0');
        t_record.auth |= kAuthSecure | kAuthMode;
        // The mode items have no bit in the job-control mask. This flag makes the save at the end
        // run even when the mask is 0.
        modeSet = true;
      }
      // A present secure-mode key switches authentication mode on and takes away
      // "SetAuthenticationMode", so "SetAuthenticationMode=0" beside it has no effect.
      ItemSetShownById(ctx, ItemId::zdmPrnFuncAuthenticationMode, 1);
      if (ReadValue(iniPath, section, u"SetAuthenticationMode").present)
        inst::DeleteKey(iniPath, section, u"SetAuthenticationMode");
    }
    const IniValue user = take(u"SetAuthenticationUserName");
    if (user.present) {
      if (user.Empty()) {
        SetText(ctx, ItemId::wdmAuthenticationUserName, u"");
        mask |= kJcAuthUser;
        t_record.auth |= kAuthUser | kAuthUserEmpty | kAuthMode;
      } else if (user.Usable(128) && inst::IsLettersDigits(user.text)) {
        SetText(ctx, ItemId::wdmAuthenticationUserName, user.text);
        mask |= kJcAuthUser;
        t_record.auth |= kAuthUser | kAuthMode;
      }
      // The same precedence for the user name. "SetAuthenticationMode" therefore counts only when
      // none of the other three keys was present.
      ItemSetShownById(ctx, ItemId::zdmPrnFuncAuthenticationMode, 1);
      if (ReadValue(iniPath, section, u"SetAuthenticationMode").present)
        inst::DeleteKey(iniPath, section, u"SetAuthenticationMode");
    }
    const IniValue mode = take(u"SetAuthenticationMode");
    if (mode.present) {
      if (mode.Empty()) {
        ItemSetShownById(ctx, ItemId::zdmPrnFuncAuthenticationMode, 0);
        t_record.auth |= kAuthMode;
      } else if (mode.text == u"0" || mode.text == u"1") {
        ItemSetShownById(ctx, ItemId::zdmPrnFuncAuthenticationMode, mode.text[0] - u'0');
        t_record.auth |= kAuthMode;
        modeSet = true;
      }
    }
  }

  if (mask != 0 || modeSet) {
    // A cleared key is pushed on its own and its bit is dropped from the general push and save.
    // With a user ID and a cleared key the mask is 0x2008: 0x2000 is pushed here and 0x8 remains
    // for the calls below.
    if (t_record.auth & kAuthKeyEmpty) {
      SetText(ctx, ItemId::wdmAuthenticationNetworkKey, u"");
      JcPushSettings(ctx, kJcAuthKey);
      mask &= ~kJcAuthKey;
    }
    if (t_record.auth & kAuthUserEmpty) {
      // A cleared user name goes through JcClearValue instead of a push, and its bit is dropped so
      // the general calls do not handle it again.
      JcClearValue(ctx, kJcKindAuthUser);
      mask &= ~kJcAuthUser;
    }
    JcPushSettings(ctx, mask);
    JcSaveItemsToPrinterData(ctx, mask);
    InstWriteDrvInstSet(iniPath, section, u"1");
  }
  // Tells whether a key was found, not whether a value was accepted.
  return any ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Spool and data folders.

void InstApplySpoolDirectory(const WCHAR* iniPath, const WCHAR* sectionName, DriverContext* ctx, int mode) {
  if (!ctx || !iniPath || !iniPath[0] || !sectionName || !FileExists(iniPath)) return;
  const std::u16string file = iniPath, section = sectionName;
  // Held over reading, storing and deleting, so that these form one step for others taking the
  // same mutex. There is no return before the release at the end; an added one would have to
  // release it first.
  SysWaitMutex(nullptr);
  const IniValue dir = ReadValue(iniPath, sectionName, u"SpoolDirectory");
  const IniValue all = ReadValue(iniPath, sectionName, u"SpoolDirectoryAll");
  // "ON" stores the folder as a driver value that applies beyond this printer; other text, or no
  // key, stores it in this printer's data.
  const bool forAll = all.Usable(31) && inst::EqualI(all.text, u"ON");
  if (dir.present && !dir.text.empty()) {
    // The checks work on a copy and their order matters: the drive variable is expanded before the
    // absolute-path test, which "%SYSTEMDRIVE%\spool" could not pass as written. The length test
    // admits at most 238 characters, as 238 + 21 is 259.
    std::u16string path = dir.text;
    if (!dir.tooLong && inst::IsSafePath(path) && ExpandSystemVars(path, false) && inst::IsAbsolutePath(path) &&
        inst::FolderExists(path) && path.size() + 21 < 260) {
      // The size is in bytes and includes the terminator: "D:\spool" has 8 characters and gives
      // 18.
      const DWORD bytes = static_cast<DWORD>((path.size() + 1) * sizeof(WCHAR));
      if (forAll)
        RegWriteDriverValue(u"SpoolDirectory", path.c_str(), bytes);
      else
        PrnSetString(ctx->printer, path.c_str(), bytes, u"SpoolDirectory");
    }
  } else if (dir.present && forAll) {
    // An empty folder clears the driver-wide value, storing just the terminator. Without "ON" an
    // empty folder changes no stored value and only its key is removed.
    RegWriteDriverValue(u"SpoolDirectory", u"", sizeof(WCHAR));
  }
  if (dir.present) DeleteFolderKey(file, section, u"SpoolDirectory", mode);
  if (all.present) DeleteFolderKey(file, section, u"SpoolDirectoryAll", mode);
  SysReleaseMutex(nullptr);
}

int InstApplyDataFolderSettings(HANDLE printer, const WCHAR* sectionName, const WCHAR* iniPath,
                                const PRINTER_INFO_2W* info, int mode) {
  // The answer is 1 on every path, so callers cannot learn from it whether a folder was stored.
  if (!iniPath || !iniPath[0] || !sectionName || !sectionName[0] || !FileExists(iniPath)) return 1;
  const std::u16string file = iniPath, section = sectionName;
  SysWaitMutex(nullptr);
  const IniValue dir = ReadValue(iniPath, sectionName, u"ZEMADirectory");
  if (dir.present) {
    if (dir.text.empty()) {
      RegWriteDriverValue(u"_ZEMADirectory", u"", sizeof(WCHAR));
    } else {
      std::u16string path = dir.text;
      if (!dir.tooLong && inst::IsSafePath(path) && ExpandSystemVars(path, true) && inst::IsAbsolutePath(path) &&
          inst::FolderExists(path)) {
        // The separator is added when missing so the data folder's name can be appended directly.
        // The length test below counts it: at most 213 characters including the separator pass.
        if (path.back() != u'\\') path += u'\\';
        if (path.size() + 46 < 260) {
          // The stored path is the given folder plus the data folder's name. Only the given folder
          // was tested for existence.
          path += kDataFolderName;
          RegWriteDriverValue(u"_ZEMADirectory", path.c_str(), static_cast<DWORD>((path.size() + 1) * sizeof(WCHAR)));
        }
      }
    }
    DeleteFolderKey(file, section, u"ZEMADirectory", mode);
  }
  // The caller's printer block is preferred and saves a query; without it the handle is asked. For
  // a connection the client key is neither stored nor deleted.
  const bool connection = info ? (info->Attributes & PRINTER_ATTRIBUTE_NETWORK) != 0 ||
                                     (info->pServerName && info->pServerName[0])
                               : SysIsConnectionHandle(printer) != 0;
  if (!connection) {
    const IniValue client = ReadValue(iniPath, sectionName, u"ZEMADirectoryClient");
    if (client.present) {
      // The client path is stored as written: no variable is expanded and the folder is not looked
      // for on this machine. An empty value stores nothing, but its key is still removed.
      if (!client.text.empty() && !client.tooLong && inst::IsSafePath(client.text) &&
          inst::IsAbsolutePath(client.text))
        PrnSetString(printer, client.text.c_str(), static_cast<DWORD>((client.text.size() + 1) * sizeof(WCHAR)),
                     u"_ZEMADirectoryClient");
      DeleteFolderKey(file, section, u"ZEMADirectoryClient", mode);
    }
  }
  SysReleaseMutex(nullptr);
  return 1;
}

// ---------------------------------------------------------------------------
// Applying.

BOOL InstApplyAdminSettings(DriverContext* ctx) {
  InstAdminRecord& t_record = ThreadRecord();
  if (!ctx) return FALSE;
  // Both names are copied up front, because the steps below call functions that may fill the
  // context's buffers again.
  const std::u16string ini = AdminIni(ctx);
  const std::u16string section = Section(ctx);
  if (ini.empty() || section.empty() || !FileExists(ini.c_str())) return FALSE;
  BOOL result = TRUE;
  if (InstHasAdminSettingsIn(ini.c_str(), section.c_str())) {
    ClearReadOnly(ini);
    const IniValue zst = ReadValue(ini.c_str(), section.c_str(), u"DefaultZst");
    if (!zst.text.empty()) {
      if (!zst.tooLong && inst::IsSafePath(zst.text)) {
        InstStepPresetInstallDefaults(zst.text.c_str(), section.c_str(), 0x102, ctx);
        InstStepQualityInstallDefaults(zst.text.c_str(), section.c_str(), 0x102, ctx);
      }
    } else {
      // Settings without a "DefaultZst" leave no file to apply, so the batch install is marked
      // done in all three places now. When there is a name, the markers are left to
      // InstApplyAdminDefaultZst.
      result = FALSE;
      InstWriteBatchInstallDone(ini.c_str(), section.c_str(), u"1");
      if (const WCHAR* printerIni = PathGetPrinterIni(ctx); printerIni && printerIni[0])
        InstWriteBatchInstallDone(printerIni, section.c_str(), u"1");
      SetBatchDoneData(ctx->printer, 1);
    }
  }
  int given = 0;
  // The two calls run even if the test above found no settings: they also reset this thread's
  // record, which would otherwise keep the results of an earlier printer.
  InstApplyUserCode(ini.c_str(), section.c_str(), &given, ctx);
  InstApplyAdminIds(ini.c_str(), section.c_str(), ctx);
  // The environment flag alone would miss a cleared code, which leaves it at 0, so the presence of
  // the key is added.
  t_record.adminUserCode = GetEnv(ctx, EnvFlag::kAdminUserCode) != 0 || given ? 1 : 0;
  if (const WCHAR* driverIni = PathGetDriverIni(ctx); driverIni && driverIni[0])
    InstApplySpoolDirectory(std::u16string(driverIni).c_str(), section.c_str(), ctx, 1);
  // The administrator's INI comes after the driver's, so when both store a folder in the same
  // place, the administrator's remains.
  InstApplySpoolDirectory(ini.c_str(), section.c_str(), ctx, 0);
  return result;
}

BOOL InstApplyAdminDefaultZst(DWORD flags, DriverContext* ctx, int fromType6) {
  // Relies on the record InstApplyUserCode and InstApplyAdminIds filled on this same thread. Run
  // before them, it would let the file replace the administrator's code and authentication values.
  InstAdminRecord& t_record = ThreadRecord();
  if (!ctx) return FALSE;
  const std::u16string ini = AdminIni(ctx);
  const std::u16string section = Section(ctx);
  if (ini.empty() || section.empty()) return FALSE;
  const BOOL has = InstHasAdminSettingsIn(ini.c_str(), section.c_str());
  const bool terminal = SysIsTerminalServer(ctx->printer) != 0;
  // Without settings the work goes on only for a type 6 call on a terminal server whose INI
  // section is already marked done, so a batch file applied before can be applied again.
  if (!has && !(fromType6 && terminal && FileExists(ini.c_str()) &&
                IniGetInt(section.c_str(), IniKeyBatchInstallDone(), 0, ini.c_str()) != 0))
    return FALSE;
  ClearReadOnly(ini);

  // 2. The file to apply.
  const IniValue adminZst = ReadValue(ini.c_str(), section.c_str(), u"DefaultZst");
  // The administrator's own value is kept apart from the one in use, because the user-code step
  // below must know where the file name came from.
  IniValue zst = adminZst;
  // The administrator's key is gone by now in the repeated case, so the name is taken from the
  // PrinterIni.
  if (!has && terminal) {
    const WCHAR* printerIni = PathGetPrinterIni(ctx);
    zst = ReadValue(printerIni, section.c_str(), u"DefaultZst");
  }
  // With no name the function leaves before the markers are written.
  if (zst.text.empty()) {
    InstRefreshPrinterIniKeys(ctx, 4, nullptr);
    return FALSE;
  }

  // 3. Resolve and check the name.
  WCHAR file[kPathChars] = {};
  bool usable = !zst.tooLong && inst::IsSafePath(zst.text) && WStrCopy(file, kPathChars, zst.text.c_str());
  // The name is resolved before the tests below, which need an absolute path to an existing file.
  // A name that fails them still reaches the markers at the end and is not tried again.
  if (usable) PathMakeDriverRelative(file, kPathChars, ctx);
  const WCHAR* language = IniGetLanguageSection(ctx);
  usable = usable && language && language[0] && inst::IsAbsolutePath(file) && FileExists(file) &&
           PathHasShortExtension(file);
  BOOL result = FALSE;
  if (!usable) {
    InstRefreshPrinterIniKeys(ctx, 4, nullptr);
  } else {
    // 4. Apply, keeping what the administrator set a moment ago.
    const std::u16string lang = language;
    result = TRUE;
    // A full copy of the settings block, taken before the file changes anything, so a failed list
    // step can be undone.
    std::vector<BYTE> saved(ctx->settings, ctx->settings + kDmSettingsBufferSize);
    const std::u16string userId = GetText(ctx, ItemId::zdmUserID);
    const std::u16string owner = GetText(ctx, ItemId::zdmOwnerName);
    const LONG mode = ItemGetShownById(ctx, ItemId::zdmPrnFuncAuthenticationMode);
    const LONG secure = ItemGetShownById(ctx, ItemId::zdmPrnFuncAuthenticationSecureMode);
    const std::u16string netKey = GetText(ctx, ItemId::wdmAuthenticationNetworkKey);
    const std::u16string authUser = GetText(ctx, ItemId::wdmAuthenticationUserName);
    InstStepApplyFileSettings(file, lang.c_str(), ctx);
    // An empty user ID or owner means that none was set, and the file's value may stand. For the
    // key and the user name an empty text can be a deliberate clearing, so the record bits decide
    // instead.
    if (!userId.empty()) SetText(ctx, ItemId::zdmUserID, userId);
    if (!owner.empty()) SetText(ctx, ItemId::zdmOwnerName, owner);
    if (t_record.auth & kAuthKey) SetText(ctx, ItemId::wdmAuthenticationNetworkKey, netKey);
    if (t_record.auth & kAuthUser) SetText(ctx, ItemId::wdmAuthenticationUserName, authUser);
    if (!InstApplyFileLists(file, lang.c_str(), flags | 0x100, ctx)) {
      // Puts back the whole block, including what the file's settings step changed, so a failure
      // does not leave half of the file applied.
      std::memcpy(ctx->settings, saved.data(), saved.size());
      result = FALSE;
    }
    // The modes are restored after the list step and a possible rollback, so that neither has the
    // last word over the administrator's choice.
    if (t_record.auth & kAuthMode) ItemSetShownById(ctx, ItemId::zdmPrnFuncAuthenticationMode, mode);
    if (t_record.auth & kAuthSecure) ItemSetShownById(ctx, ItemId::zdmPrnFuncAuthenticationSecureMode, secure);
    InstRefreshPrinterIniKeys(ctx, 3, file);

    // 5. The file's lists and the job-control values.
    if (result) {
      InstStepApplyFileFreeSizes(file, lang.c_str(), ctx);
      InstStepApplyFileStamps(file, lang.c_str(), ctx);
      DWORD mask = kJcAfterFile;
      // The file's user code is taken only if the administrator neither set nor cleared one and
      // the file was named in the administrator's INI. A file "1234" then turns the mask 0x389E
      // into 0x389F.
      if (t_record.userCodeSet == 0 && adminZst.present) {
        const WCHAR* codeKey = ItemGetName(ctx, ItemId::zdmUserCode);
        const IniValue code = codeKey ? ReadValue(file, lang.c_str(), codeKey) : IniValue{};
        if (code.Usable(8) && inst::IsDigits(code.text)) {
          SetEnv(ctx, EnvFlag::kAdminUserCode, 0);
          mask |= kJcUserCode;
        }
      }
      JcPushSettings(ctx, mask);
      JcSaveItemsToPrinterData(ctx, mask);
      InstWriteDrvInstSet(ini.c_str(), section.c_str(), u"1");
      // The two code items go to printer data only when the user code was part of this push.
      if (mask & kJcUserCode) StoreLogCodeItems(ctx);
    }
  }

  // 6. Markers: the file is never tried again.
  InstWriteBatchInstallDone(ini.c_str(), section.c_str(), u"1");
  if (const WCHAR* printerIni = PathGetPrinterIni(ctx); printerIni && printerIni[0])
    InstWriteBatchInstallDone(printerIni, section.c_str(), u"1");
  SetBatchDoneData(ctx->printer, 1);
  // Keeps the file's name for later reading before "DefaultZst" is deleted: the resolved path, or
  // the text as given when it was never copied to the buffer.
  IniWriteString(section.c_str(), u"DefaultZstName", file[0] ? file : zst.text.c_str(), ini.c_str());
  inst::DeleteKey(ini.c_str(), section.c_str(), u"DefaultZst");
  return result;
}

BOOL InstApplyDriverDefaultZst(DWORD flags, DWORD installType, DriverContext* ctx) {
  // TRUE is returned on every path; whether the file was applied shows in the markers and in
  // kDefaultZstOk.
  if (!ctx) return TRUE;
  const std::u16string section = Section(ctx);
  const WCHAR* driverIniSlot = PathGetDriverIni(ctx);
  const std::u16string driverIni = driverIniSlot ? driverIniSlot : u"";
  const WCHAR* language = IniGetLanguageSection(ctx);
  const std::u16string lang = language ? language : u"";
  // The absolute-path test also turns away an empty driver INI path.
  if (inst::IsAbsolutePath(driverIni) && !lang.empty() && !section.empty()) {
    // The driver's default is looked up under the language section, not under the printer's.
    const IniValue zst = ReadValue(driverIni.c_str(), lang.c_str(), u"DefaultZst");
    WCHAR file[kPathChars] = {};
    if (!zst.text.empty() && !zst.tooLong && inst::IsSafePath(zst.text) &&
        WStrCopy(file, kPathChars, zst.text.c_str())) {
      PathMakeDriverRelative(file, kPathChars, ctx);
      size_t extLength = 0;
      const WCHAR* ext = PathFindExtension(file, &extLength);
      // The length is tested before the string is built from the pointer. Only "zsb" files are
      // taken here, a narrower rule than the administrator's file has.
      const bool zsb = ext && extLength >= 1 && extLength <= 3 && inst::EqualI(std::u16string(ext, extLength), u"zsb");
      if (zsb && FileExists(file)) {
        // The flags go through unchanged, whereas the administrator's file adds 0x100 to them. The
        // result is recorded as 1 or 0, so a failed list step is marked as not done.
        const int ok = InstApplyFileLists(file, lang.c_str(), flags, ctx);
        if (const WCHAR* printerIni = PathGetPrinterIni(ctx); printerIni && printerIni[0])
          InstWriteBatchInstallDone(printerIni, section.c_str(), ok ? u"1" : u"0");
        SetEnv(ctx, EnvFlag::kDefaultZstOk, ok ? 1 : 0);
        // A client install leaves the printer data as it is and records the result in the
        // PrinterIni and the environment flag.
        if (installType != kInstallClient) SetBatchDoneData(ctx->printer, ok ? 1 : 0);
        InstRefreshPrinterIniKeys(ctx, 1, file);
      }
    }
  }
  InstRefreshPrinterIniKeys(ctx, 4, nullptr);
  const std::u16string ini = AdminIni(ctx);
  if (!ini.empty() && !section.empty() && FileExists(ini.c_str())) {
    // Removes the name and the marker an earlier administrator install left, so they do not
    // describe a state that no longer holds. The read-only attribute is touched only when there is
    // a key to delete.
    for (const WCHAR* key : {u"DefaultZstName", IniKeyBatchInstallDone()})
      if (ReadValue(ini.c_str(), section.c_str(), key).present) {
        ClearReadOnly(ini);
        inst::DeleteKey(ini.c_str(), section.c_str(), key);
      }
  }
  return TRUE;
}
