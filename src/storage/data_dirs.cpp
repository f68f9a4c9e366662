// Data folders and printer paths: where the machine, per-user and client
// data of the driver live, how the machine folder is created and secured,
// and the paths of the per-printer INI and the driver folder's files.
#include "storage/data_dirs.h"

#include <cstring>
#include <mutex>

#include "datafile/image_query.h"
#include "settings/build_constants.h"
#include "settings/res_text.h"
#include "settings/res_lang.h"
#include "settings/sys_version.h"
#include "settings/sys_printer.h"
#include "plat/load.h"
#include "storage/store_access.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/profile.h"
#include "win/security.h"
#include "win/sysinfo.h"
#include "win/shell.h"
#include "win/wcrt.h"
#include "win/winspool.h"

// Has no backslash of its own, because the drive root it is appended to ends in one ("C:\" gives
// "C:\_zema") and JoinInto adds one after a profile folder. UserData's branch for systems before
// Windows 2000 spells the same name inside a longer literal, so a change here has to be made there
// too.
const WCHAR kDataFolderName[] = u"_zema";

namespace {

// Writes text into buffer when it fits (terminator included); the length,
// or 0 with an empty buffer.
DWORD Put(WCHAR* buffer, DWORD size, const WCHAR* text) {
  if (!buffer || size == 0) return 0;
  size_t n = WStrLen(text);
  // Text that does not fit is refused whole and never cut, since a shortened path would name a
  // different folder. A text of 8 characters needs a size of at least 9.
  if (n == 0 || n + 1 > size) {
    buffer[0] = 0;
    return 0;
  }
  // memmove rather than memcpy, so text may overlap buffer.
  memmove(buffer, text, (n + 1) * sizeof(WCHAR));
  return static_cast<DWORD>(n);
}

// folder + '\' + name into buffer, or empty when either is missing or it
// would not fit.
WCHAR* JoinInto(WCHAR* buffer, DWORD size, const WCHAR* folder, DWORD folderLen, const WCHAR* name) {
  if (!buffer || size == 0) return buffer;
  size_t nameLen = WStrLen(name);
  // Counts the separator and the terminator: "C:\_zema" (8) and "a.ini" (5) need 8 + 1 + 5 + 1 =
  // 15 characters. A folder length of 0 is how the folder builders report failure, so their result
  // can be passed on untested and ends here as an empty path.
  if (folderLen == 0 || folderLen >= size || folderLen + 1 + nameLen + 1 > size) {
    buffer[0] = 0;
    return buffer;
  }
  // The path is put together in a separate array, so buffer may be the same memory as folder or
  // name.
  WCHAR tmp[kPathChars * 2];
  memcpy(tmp, folder, folderLen * sizeof(WCHAR));
  tmp[folderLen] = u'\\';
  memcpy(tmp + folderLen + 1, name, nameLen * sizeof(WCHAR));
  tmp[folderLen + 1 + nameLen] = 0;
  memcpy(buffer, tmp, (folderLen + nameLen + 2) * sizeof(WCHAR));
  return buffer;
}

// The system drive's root ("C:\") into out (4 characters); false when the
// system folder cannot be had.
bool SystemDriveRoot(WCHAR (&out)[4]) {
  WCHAR sys[kPathChars] = {};
  UINT n = GetSystemDirectoryW(sys, kPathChars);
  // GetSystemDirectoryW returns 0 on failure and the needed size when the array is too small, so
  // both ends of the range mean there is no usable path. Fewer than 3 characters could not hold a
  // root.
  if (n < 3 || n >= kPathChars) return false;
  out[0] = sys[0];
  out[1] = sys[1];
  out[2] = sys[2];
  out[3] = 0;
  return true;
}

DWORD SystemDriveData(WCHAR* buffer, DWORD size) {
  WCHAR root[4];
  if (!SystemDriveRoot(root)) return Put(buffer, size, u"");
  WCHAR path[kPathChars] = {};
  WStrCopy(path, kPathChars, root);
  ResWideAppend(path, kPathChars, kDataFolderName);
  return Put(buffer, size, path);
}

// The machine data folder; isConnection decides whether the client value
// is tried first.
DWORD MachineData(HANDLE printer, int isConnection, const PRINTER_INFO_2W* info, WCHAR* buffer,
                  DWORD size) {
  WCHAR path[kPathChars] = {};
  // The sources are tried in a fixed order: the client value for a connection, then the driver's
  // registry value, then the system drive. The first source that yields a path decides. If that
  // path is too long for the caller's buffer the result is 0, and the later sources are not tried.
  if (isConnection &&
      DirFromPrinterDataWithInfo(printer, u"_ZEMADirectoryClient", path, kPathChars, info) == 1)
    return Put(buffer, size, path);
  // Wipes whatever the client lookup may have left, because the next test looks at path[0].
  memset(path, 0, sizeof path);
  // The size is given in bytes and leaves out the last character, which stays zero from the
  // memset, so the value is terminated even if it was stored without a terminator.
  if (RegReadDriverValue(u"_ZEMADirectory", path, sizeof path - sizeof(WCHAR)) && path[0])
    return Put(buffer, size, path);
  return SystemDriveData(buffer, size);
}

DWORD SystemFolder(WCHAR* buffer, DWORD size) {
  WCHAR sys[kPathChars] = {};
  UINT n = GetSystemDirectoryW(sys, kPathChars);
  if (n == 0 || n >= kPathChars) return Put(buffer, size, u"");
  return Put(buffer, size, sys);
}

// The per-user folder from a profile lookup.
DWORD UserData(HANDLE printer, const PRINTER_INFO_2W* info, WCHAR* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  WCHAR profile[kPathChars] = {};
  // The last argument asks for the fallback: without a user profile, the machine data folder takes
  // the profile's place. The data folder name is still added below it, so a machine folder
  // "C:\_zema" gives "C:\_zema\_zema" here.
  if (!DirGetProfileWithInfo(profile, kPathChars, printer, info, 1)) return Put(buffer, size, u"");
  WCHAR path[kPathChars] = {};
  if (SysIsWin2000OrLater()) {
    if (!JoinInto(path, kPathChars, profile, static_cast<DWORD>(WStrLen(profile)),
                  kDataFolderName)[0])
      return Put(buffer, size, u"");
    return Put(buffer, size, path);
  }
  // Before Windows 2000: <system>\norva\_zema\<last profile component>; a
  // result that would not fit gives an empty folder like every other builder.
  WCHAR sys[kPathChars] = {};
  UINT n = GetSystemDirectoryW(sys, kPathChars);
  const WCHAR* last = PathFindFileName(profile);
  // 13 is the length of the literal appended below, and the final 1 is the terminator. A
  // 19-character system folder with a 4-character last component needs 19 + 13 + 4 + 1 = 37. Keep
  // the number in step with the literal.
  if (n == 0 || n + 13 + WStrLen(last) + 1 > kPathChars) return Put(buffer, size, u"");
  WStrCopy(path, kPathChars, sys);
  ResWideAppend(path, kPathChars, u"\\norva\\_zema\\");
  ResWideAppend(path, kPathChars, last);
  return Put(buffer, size, path);
}

// Cut an absolute INI path at its last '\'.
DWORD FolderOfAbsoluteSlot(DriverContext* ctx, WCHAR* buffer, DWORD size) {
  // Every return of 0 leaves buffer untouched and tells the caller to go on with the profile
  // lookup.
  if (!ctx || !ctx->work) return 0;
  const WCHAR* slot = ctx->work->printerIniPath;
  if (WStrLen(slot) < 2 || slot[1] != u':') return 0;
  const WCHAR* leaf = PathFindFileName(slot);
  // The count up to the file name still includes the backslash: for "C:\_zema\p.ini" it is 9, and
  // dropping one leaves "C:\_zema". A file in the root, "C:\p.ini", gives "C:", which JoinInto
  // turns back into "C:\" plus a name.
  size_t n = static_cast<size_t>(leaf - slot);
  if (n > 0) --n;  // drop the '\'
  if (n == 0 || n + 1 > size) return 0;
  memmove(buffer, slot, n * sizeof(WCHAR));
  buffer[n] = 0;
  return static_cast<DWORD>(n);
}

// The result belongs to the context and must not be freed by the caller. Null is an ordinary
// answer, for a missing context as well as for one without printer information.
const PRINTER_INFO_2W* CachedInfo(DriverContext* ctx) {
  return ctx && ctx->work ? ctx->work->printerInfo : nullptr;
}

int ContextIsConnection(DriverContext* ctx) {
  // Information the context already holds settles the question; the context itself is asked only
  // when there is none.
  const PRINTER_INFO_2W* info = CachedInfo(ctx);
  return info ? SysIsConnectionInfo(info) : SysIsConnection(ctx);
}

// The driver folder last fetched through a printer handle, kept with the
// printer's identity and right, the store generation and the state stamp
// taken before the fetch: the folder is asked for several times in a job
// (the stored-items step, the PJL header, the help-text library), and
// while those stay the same the spooler would answer the same.
struct DriverDirMemo {
  // Guards every field below. It is held only while the memo is compared or filled, not during the
  // spooler call, so two threads may both fetch the folder and the later one's entry stays.
  std::mutex mu;
  bool kept = false;
  WCHAR printer[kPlatPrinterIdentityChars] = {};
  // Part of the match: the same printer opened with a different right does not share an entry.
  BOOL mayWrite = FALSE;
  ULONGLONG generation = 0;
  ULONGLONG stamp = 0;
  WCHAR dir[kPathChars] = {};
};

// Holds no heap block: the library may be unloaded before the process ends.
DriverDirMemo g_dirMemo;

// What a fetch through the handle would be checked against: its printer,
// right and the machine's numbers; false when nothing can be kept.
struct DriverDirKey {
  WCHAR printer[kPlatPrinterIdentityChars];
  BOOL mayWrite;
  ULONGLONG generation;
  ULONGLONG stamp;
};
bool KeyOfDriverDir(HANDLE printer, DriverDirKey* key) {
  // Both numbers are read before the folder is fetched. If the state moves on during the fetch,
  // the entry is stored under the older numbers, the next lookup fails to match and the folder is
  // fetched again. Reading them afterwards could label an old folder as current.
  key->generation = PlatStoreGeneration();
  key->stamp = PlatStateStamp();
  // A generation or stamp of 0 counts as no number at all, and without both of them a later change
  // could not be noticed.
  return key->generation != 0 && key->stamp != 0 && printer != nullptr &&
         PlatPrinterIdentity(printer, key->printer, kPlatPrinterIdentityChars, &key->mayWrite);
}

// Driver folder from DRIVER_INFO_3 (given, or fetched), ending in '\';
// without information the system folder's default driver folder.
void DriverDir(HANDLE printer, const DRIVER_INFO_3W* info, WCHAR* buffer) {
  DriverDirKey key;
  // The memo serves only calls without driver information, since what a caller passes in may
  // describe another driver than the handle does. key is filled in only when keyed is true, so it
  // must not be read otherwise.
  const bool keyed = info == nullptr && KeyOfDriverDir(printer, &key);
  DriverDirMemo& memo = g_dirMemo;
  if (keyed) {
    std::lock_guard<std::mutex> lock(memo.mu);
    if (memo.kept && memo.generation == key.generation && memo.stamp == key.stamp && memo.mayWrite == key.mayWrite &&
        WStrCmp(memo.printer, key.printer) == 0) {
      // No size is passed to this function: buffer has to hold kPathChars characters.
      std::memcpy(buffer, memo.dir, (WStrLen(memo.dir) + 1) * sizeof(WCHAR));
      return;
    }
  }
  // Without the caller's driver information only the driver's path is
  // asked, which level 2 gives as level 3 does without the files, help and
  // monitor texts this has no use for.
  DRIVER_INFO_2W* fetched = nullptr;
  const WCHAR* path = nullptr;
  if (info) {
    path = info->pDriverPath;
  } else if ((fetched = reinterpret_cast<DRIVER_INFO_2W*>(SysGetPrinterDriver(printer, 2)))) {
    path = fetched->pDriverPath;
  }
  buffer[0] = 0;
  if (path) {
    const WCHAR* leaf = PathFindFileName(path);
    // The count runs through the last backslash, so "C:\d\3\x.dll" gives n = 7 and "C:\d\3\".
    // Callers rely on that trailing backslash and append file names without adding one. A path
    // with no folder part, or one that is too long, leaves buffer empty.
    size_t n = static_cast<size_t>(leaf - path);
    if (n > 0 && n < static_cast<size_t>(kPathChars)) {
      memcpy(buffer, path, n * sizeof(WCHAR));
      buffer[n] = 0;
    }
  } else {
    // Reached when the fetch fails and also when the driver information holds no path.
    WCHAR sys[kPathChars] = {};
    UINT n = GetSystemDirectoryW(sys, kPathChars);
    static const WCHAR kTail[] = u"\\spool\\drivers\\w32x86\\2\\";
    if (n > 0 && n + WStrLen(kTail) + 1 <= static_cast<size_t>(kPathChars)) {
      WStrCopy(buffer, kPathChars, sys);
      ResWideAppend(buffer, kPathChars, kTail);
    }
  }
  // A failed fetch is not remembered. Otherwise the default folder built above would go on being
  // returned after the spooler could answer again.
  if (keyed && fetched) {
    std::lock_guard<std::mutex> lock(memo.mu);
    memo.kept = true;
    std::memcpy(memo.printer, key.printer, sizeof memo.printer);
    memo.mayWrite = key.mayWrite;
    memo.generation = key.generation;
    memo.stamp = key.stamp;
    WStrCopy(memo.dir, kPathChars, buffer);
  }
  // Freed last, because path points into this block.
  SysFree(fetched);
}

// Only a drive letter and colon count as absolute. A name such as "\\server\share\p.ini" does not
// pass and is treated as a name to join to a folder.
bool IsAbsolute(const WCHAR* name) { return name && WStrLen(name) >= 2 && name[1] == u':'; }

// Applies a descriptor to path and, unless flags bit 0, to its entries.
void ApplyDescriptor(const WCHAR* path, SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR sd,
                     int flags) {
  SetFileSecurityW(path, what, sd);
  // Flags: bit 0 stops at path itself, bit 1 also sets the descriptor on subfolders, bit 2
  // descends into them. With 0 the files directly in path are set and its subfolders are left as
  // they are. With 4 alone a subfolder is still set, by the first line of the recursive call.
  if (flags & 1) return;
  WCHAR pattern[kPathChars] = {};
  if (!JoinInto(pattern, kPathChars, path, static_cast<DWORD>(WStrLen(path)), u"*.*")[0]) return;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    // "." and ".." are among the entries found. Following them with bit 2 set would recurse into
    // the same folder or climb out to the parent.
    if (WStrCmp(data.cFileName, u".") == 0 || WStrCmp(data.cFileName, u"..") == 0) continue;
    WCHAR entry[kPathChars] = {};
    // An entry whose full path does not fit is passed over, and the rest of the folder is still
    // handled.
    if (!JoinInto(entry, kPathChars, path, static_cast<DWORD>(WStrLen(path)), data.cFileName)[0])
      continue;
    bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!folder || (flags & 2)) SetFileSecurityW(entry, what, sd);
    if (folder && (flags & 4)) ApplyDescriptor(entry, what, sd, flags);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

// The resource library name of the image into the driver-folder slot.
WCHAR* ResourceDllInSlot(DriverContext* ctx) {
  // The slot is the context's driver folder buffer, and it is about to hold a file path instead. A
  // pointer kept from an earlier PathGetDriverDir call sees that change; calling PathGetDriverDir
  // again restores the folder.
  WCHAR* slot = PathGetDriverDir(ctx);
  if (!slot) return nullptr;
  WCHAR name[kPathChars] = {};
  // Without an image or a library name the slot is returned holding just the folder, so a
  // non-empty result does not prove that a file name was added.
  if (!ctx->image || !ImgGetUiResDllName(ctx->image, name, kPathChars) || !name[0]) return slot;
  if (WStrLen(slot) + WStrLen(name) + 1 > static_cast<size_t>(kNameChars)) {
    slot[0] = 0;
    return slot;
  }
  ResWideAppend(slot, kNameChars, name);
  return slot;
}

// Index of the last '.' of the file-name part of path, or -1.
long LastDot(const WCHAR* path) {
  // Starting at the file name keeps dots in folder names out: "C:\a.b\x" gives -1, while
  // "C:\d\resEN.dll" gives 10. The index counts from the start of the whole path.
  const WCHAR* leaf = PathFindFileName(path);
  long dot = -1;
  for (const WCHAR* p = leaf; *p; ++p)
    if (*p == u'.') dot = static_cast<long>(p - path);
  return dot;
}

}  // namespace

// ---------------------------------------------------------------------------
// Machine data folder.

DWORD DirGetMachineData(DriverContext* ctx, WCHAR* buffer, DWORD size) {
  // A null context is accepted: it gives a null handle and null information, and leaves the
  // connection question to SysIsConnection.
  return MachineData(ctx ? ctx->printer : nullptr, ContextIsConnection(ctx), CachedInfo(ctx), buffer,
                     size);
}

DWORD DirGetMachineDataFromInfo(DriverContext* ctx, const PRINTER_INFO_2W* info, WCHAR* buffer,
                                DWORD size) {
  // Null information here means the context's cached information, not none. The handle variants
  // below have no cache, and for them null means asking through the handle.
  if (!info) return DirGetMachineData(ctx, buffer, size);
  return MachineData(ctx ? ctx->printer : nullptr, SysIsConnectionInfo(info), info, buffer, size);
}

DWORD DirGetMachineDataFor(HANDLE printer, WCHAR* buffer, DWORD size) {
  return MachineData(printer, SysIsConnectionHandle(printer), nullptr, buffer, size);
}

DWORD DirGetMachineDataForInfo(HANDLE printer, const PRINTER_INFO_2W* info, WCHAR* buffer,
                               DWORD size) {
  if (!info) return DirGetMachineDataFor(printer, buffer, size);
  return MachineData(printer, SysIsConnectionInfo(info), info, buffer, size);
}

DWORD DirGetMachineDataOrSystem(DriverContext* ctx, WCHAR* buffer, DWORD size) {
  // Before Windows 2000 the system folder stands in for the machine data folder. This function and
  // its three siblings below make the same choice, so an INI path comes out alike whichever of
  // them builds it.
  return SysIsWin2000OrLater() ? DirGetMachineData(ctx, buffer, size) : SystemFolder(buffer, size);
}

DWORD DirGetMachineDataOrSystemFromInfo(DriverContext* ctx, const PRINTER_INFO_2W* info,
                                        WCHAR* buffer, DWORD size) {
  return SysIsWin2000OrLater() ? DirGetMachineDataFromInfo(ctx, info, buffer, size)
                               : SystemFolder(buffer, size);
}

DWORD DirGetMachineDataOrSystemFor(HANDLE printer, WCHAR* buffer, DWORD size) {
  return SysIsWin2000OrLater() ? DirGetMachineDataFor(printer, buffer, size)
                               : SystemFolder(buffer, size);
}

DWORD DirGetMachineDataOrSystemForInfo(HANDLE printer, const PRINTER_INFO_2W* info,
                                       WCHAR* buffer, DWORD size) {
  return SysIsWin2000OrLater() ? DirGetMachineDataForInfo(printer, info, buffer, size)
                               : SystemFolder(buffer, size);
}

// ---------------------------------------------------------------------------
// Per-user data folder and profile.

DWORD DirGetUserData(DriverContext* ctx, WCHAR* buffer, DWORD size) {
  // The folder of an absolute INI path already in the context's slot wins over the profile lookup,
  // so both stay in one folder. A caller that wants a fresh lookup has to empty the slot first, as
  // PathGetPrinterIni does.
  if (DWORD n = FolderOfAbsoluteSlot(ctx, buffer, size)) return n;
  return UserData(ctx ? ctx->printer : nullptr, CachedInfo(ctx), buffer, size);
}

DWORD DirGetUserDataFromInfo(DriverContext* ctx, const PRINTER_INFO_2W* info, WCHAR* buffer,
                             DWORD size) {
  // The slot also wins over the information passed in, which is used only when the slot gives no
  // folder.
  if (DWORD n = FolderOfAbsoluteSlot(ctx, buffer, size)) return n;
  return UserData(ctx ? ctx->printer : nullptr, info, buffer, size);
}

DWORD DirGetUserDataFor(HANDLE printer, WCHAR* buffer, DWORD size) {
  // Works without a context and so never looks at the INI slot. For the same printer it can
  // therefore give a different folder than DirGetUserData.
  return UserData(printer, nullptr, buffer, size);
}

DWORD DirGetUserDataForInfo(HANDLE printer, const PRINTER_INFO_2W* info, WCHAR* buffer,
                            DWORD size) {
  return UserData(printer, info, buffer, size);
}

int DirGetProfileWithInfo(WCHAR* buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* info,
                          int wantFallback) {
  if (!buffer || size == 0) return 0;
  int ok = 0;
  HMODULE lib = LoadLibraryW(u"UserEnv.dll");
  if (lib) {
    HANDLE token = nullptr;
    // The thread's token is tried first, so that a thread impersonating a client gets the client's
    // profile. The process token is used only when the thread has none; after any other error no
    // token is used, rather than answering for the wrong user.
    BOOL haveToken = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token);
    if (!haveToken && GetLastError() == ERROR_NO_TOKEN)
      haveToken = OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    using GetProfileFn = BOOL (*)(HANDLE, LPWSTR, LPDWORD);
    auto fn = reinterpret_cast<GetProfileFn>(GetProcAddress(lib, "GetUserProfileDirectoryW"));
    if (haveToken && fn) {
      // On entry the size of buffer in characters; the call overwrites it, which is why size
      // itself is not passed.
      DWORD chars = size;
      ok = fn(token, buffer, &chars) ? 1 : 0;
    }
    if (haveToken) CloseHandle(token);
    FreeLibrary(lib);
  }
  if (!ok && wantFallback) {
    DirGetMachineDataForInfo(printer, info, buffer, size);
    // Set even if the machine folder could not be had, so with wantFallback a result of 1 does not
    // promise a path and callers still have to look at buffer.
    ok = 1;
  }
  return ok;
}

int DirGetProfile(WCHAR* buffer, DWORD size, HANDLE printer) {
  return DirGetProfileWithInfo(buffer, size, printer, nullptr, 1);
}

int DirGetLocalAppDataLow(WCHAR* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  int ok = 0;
  HMODULE shell = LoadLibraryW(u"shell32.dll");
  HMODULE ole = LoadLibraryW(u"ole32.dll");
  // Both libraries are needed before the folder is asked for: the shell allocates the path, and
  // ole32 holds the function that must free it.
  if (shell && ole) {
    using KnownFn = HRESULT (*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
    using FreeFn = void (*)(LPVOID);
    auto known = reinterpret_cast<KnownFn>(GetProcAddress(shell, "SHGetKnownFolderPath"));
    auto release = reinterpret_cast<FreeFn>(GetProcAddress(ole, "CoTaskMemFree"));
    PWSTR path = nullptr;
    if (known && release && known(FOLDERID_LocalAppDataLow, 0, nullptr, &path) == 0 && path) {
      if (WStrLen(path) < size) {
        WStrCopy(buffer, size, path);
        ok = 1;
      }
      // Runs whether or not the path fitted, and before the libraries are let go, since release
      // points into ole32.
      release(path);
    }
  }
  if (shell) FreeLibrary(shell);
  if (ole) FreeLibrary(ole);
  return ok;
}

DWORD DirGetSystemDriveData(WCHAR* buffer, DWORD size) { return SystemDriveData(buffer, size); }

int DirDeleteContents(const WCHAR* folder) {
  WCHAR pattern[kPathChars] = {};
  if (!folder || !JoinInto(pattern, kPathChars, folder, static_cast<DWORD>(WStrLen(folder)), u"*.*")[0])
    return 0;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern, &data);
  // A result of 0 means the folder could not be listed. A result of 1 means it was gone through,
  // not that every entry was deleted.
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    if (WStrCmp(data.cFileName, u".") == 0 || WStrCmp(data.cFileName, u"..") == 0) continue;
    WCHAR entry[kPathChars] = {};
    if (!JoinInto(entry, kPathChars, folder, static_cast<DWORD>(WStrLen(folder)), data.cFileName)[0])
      continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // The contents go first because RemoveDirectoryW removes only empty folders.
      DirDeleteContents(entry);
      RemoveDirectoryW(entry);
    } else {
      FileDelete(entry);
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return 1;
}

int DirRemoveSystemDriveData(HANDLE printer) {
  WCHAR folder[kPathChars] = {};
  // Takes the folder on the system drive directly, without looking at the registry values, so a
  // data folder set elsewhere is not touched.
  if (!SystemDriveData(folder, kPathChars)) return 0;
  if (!DirDeleteContents(folder)) return 0;
  // Fails if any entry could not be deleted, so this result is the one that tells whether the
  // whole folder is gone.
  return RemoveDirectoryW(folder) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Creating and securing the machine folder.

void* DirNewEveryoneSecurityDesc() {
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone))
    return nullptr;
  // An access-allowed entry is 8 bytes, header and mask, followed by the SID, and the list has an
  // 8-byte header of its own. The Everyone SID has one sub-authority and takes 12 bytes, which
  // makes 20 for the entry and 28 for the list.
  DWORD aceSize = GetLengthSid(everyone) + 8;
  DWORD aclSize = aceSize + 8;
  auto* acl = static_cast<ACL*>(SysAllocZeroed(aclSize));
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(SysAllocZeroed(sizeof(SECURITY_DESCRIPTOR)));
  // The two inherit flags pass the entry on to files and subfolders created later. The final FALSE
  // marks the list as not defaulted, which is what DirFreeEveryoneSecurityDesc checks before
  // freeing it.
  bool ok = acl && sd && InitializeAcl(acl, aclSize, ACL_REVISION) &&
            AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                  0x1F01FF, everyone) &&
            InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION) &&
            SetSecurityDescriptorDacl(sd, TRUE, acl, FALSE);
  // Can go on both paths, because adding the entry copied the SID into the list.
  FreeSid(everyone);
  if (!ok) {
    SysFree(acl);
    SysFree(sd);
    return nullptr;
  }
  // The descriptor only points to the list, so both blocks must outlive its use and
  // DirFreeEveryoneSecurityDesc has to free them together.
  return sd;
}

void DirFreeEveryoneSecurityDesc(void* descriptor) {
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
  if (!sd) return;
  // The DACL was built here (present, not defaulted): it is ours to free.
  if ((sd->Control & SE_DACL_PRESENT) && !(sd->Control & SE_DACL_DEFAULTED)) SysFree(sd->Dacl);
  SysFree(sd);
}

void* DirNewAdminOwnerSecurityDesc() {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                0, 0, 0, 0, &admins))
    return nullptr;
  // The descriptor will point to the SID rather than copy it. On success the SID therefore stays
  // allocated until DirFreeAdminOwnerSecurityDesc, and here it is released only when building the
  // descriptor fails.
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(SysAllocZeroed(sizeof(SECURITY_DESCRIPTOR)));
  if (!sd || !InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorOwner(sd, admins, FALSE)) {
    FreeSid(admins);
    SysFree(sd);
    return nullptr;
  }
  return sd;
}

void DirFreeAdminOwnerSecurityDesc(void* descriptor) {
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
  if (!sd) return;
  // The SID came from AllocateAndInitializeSid, so FreeSid has to release it, not SysFree.
  if (sd->Owner && !(sd->Control & SE_OWNER_DEFAULTED)) FreeSid(sd->Owner);
  SysFree(sd);
}

int DirApplyEveryoneDacl(const WCHAR* path, int flags) {
  void* sd = DirNewEveryoneSecurityDesc();
  if (!sd) return 0;
  // Failures on single files are not reported: the 1 returned below says only that the descriptor
  // could be built.
  ApplyDescriptor(path, DACL_SECURITY_INFORMATION, sd, flags);
  DirFreeEveryoneSecurityDesc(sd);
  return 1;
}

int DirApplyAdminOwner(const WCHAR* path, int flags) {
  void* sd = DirNewAdminOwnerSecurityDesc();
  if (!sd) return 0;
  ApplyDescriptor(path, OWNER_SECURITY_INFORMATION, sd, flags);
  DirFreeAdminOwnerSecurityDesc(sd);
  return 1;
}

namespace {

// The Administrators as owner and the Everyone DACL, applied to path (and,
// unless flags bit 0, the files in it) in one pass of one descriptor with
// both: each file ends as the owner's pass and then the DACL's leave it.
// When either descriptor cannot be built, the other goes on alone.
void ApplyAdminOwnerAndEveryoneDacl(const WCHAR* path, int flags) {
  void* owner = DirNewAdminOwnerSecurityDesc();
  void* dacl = DirNewEveryoneSecurityDesc();
  auto* both = static_cast<SECURITY_DESCRIPTOR*>(dacl);
  // both borrows the owner's SID without copying it, so owner has to stay alive until the
  // descriptor has been applied.
  if (owner && both && SetSecurityDescriptorOwner(both, static_cast<SECURITY_DESCRIPTOR*>(owner)->Owner, FALSE)) {
    ApplyDescriptor(path, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, both, flags);
  } else {
    // Also reached when both descriptors exist but could not be combined. The owner is then set
    // first and the DACL second.
    if (owner) ApplyDescriptor(path, OWNER_SECURITY_INFORMATION, owner, flags);
    if (dacl) ApplyDescriptor(path, DACL_SECURITY_INFORMATION, dacl, flags);
  }
  // This frees the DACL but not the borrowed owner SID, which the next call releases, so the SID
  // is freed exactly once.
  DirFreeEveryoneSecurityDesc(dacl);
  DirFreeAdminOwnerSecurityDesc(owner);
}

}  // namespace

int DirCreateMachineDataFor(HANDLE printer) {
  WCHAR folder[kPathChars] = {};
  if (!DirGetMachineDataFor(printer, folder, kPathChars)) return 0;
  int ok = DirCreate(folder);
  // The attribute and the descriptor are applied whatever DirCreate returned, and their own
  // failures do not change the result.
  SetFileAttributesW(folder, FILE_ATTRIBUTE_HIDDEN);
  // Flag 1 limits this to the folder itself. Files created in it later get the Everyone entry by
  // inheritance.
  ApplyAdminOwnerAndEveryoneDacl(folder, 1);
  return ok;
}

int DirCreateMachineData(DriverContext* ctx) {
  return ctx ? DirCreateMachineDataFor(ctx->printer) : 0;
}

void DirSecureMachineData(DriverContext* ctx) {
  // Earlier systems secured the device-query INI instead; this build runs
  // on Windows 2000 and later only in that branch's callers.
  if (!SysIsWin2000OrLater()) return;
  WCHAR folder[kPathChars] = {};
  if (!DirGetMachineData(ctx, folder, kPathChars)) return;
  // Flags 0 also cover the files directly in the folder, which existed before and may carry other
  // rights. Subfolders are left alone.
  ApplyAdminOwnerAndEveryoneDacl(folder, 0);
}

// ---------------------------------------------------------------------------
// Folder + name builders.

WCHAR* PathInMachineDataDir(WCHAR* buffer, DWORD size, const WCHAR* name, DriverContext* ctx) {
  WCHAR folder[kPathChars] = {};
  DWORD n = DirGetMachineDataOrSystem(ctx, folder, kPathChars);
  // A failed lookup gives n = 0, and JoinInto then empties buffer. This holds for the other folder
  // and name builders here as well, so their callers test the first character.
  return JoinInto(buffer, size, folder, n, name);
}

WCHAR* PathInMachineDataDirFromInfo(WCHAR* buffer, DWORD size, const WCHAR* name,
                                    DriverContext* ctx, const PRINTER_INFO_2W* info) {
  WCHAR folder[kPathChars] = {};
  DWORD n = DirGetMachineDataOrSystemFromInfo(ctx, info, folder, kPathChars);
  return JoinInto(buffer, size, folder, n, name);
}

WCHAR* PathInUserDataDir(WCHAR* buffer, DWORD size, const WCHAR* name, HANDLE printer) {
  WCHAR folder[kPathChars] = {};
  DWORD n = DirGetUserDataFor(printer, folder, kPathChars);
  return JoinInto(buffer, size, folder, n, name);
}

WCHAR* PathInWindowsDir(WCHAR* buffer, DWORD size, const WCHAR* name) {
  WCHAR folder[kPathChars] = {};
  UINT n = GetWindowsDirectoryW(folder, kPathChars);
  // When the array is too small the call returns the size it needs; that is turned into 0 so it is
  // not taken for a folder length.
  return JoinInto(buffer, size, folder, n < kPathChars ? n : 0, name);
}

WCHAR* PathInSystemDir(WCHAR* buffer, DWORD size, const WCHAR* name) {
  WCHAR folder[kPathChars] = {};
  UINT n = GetSystemDirectoryW(folder, kPathChars);
  return JoinInto(buffer, size, folder, n < kPathChars ? n : 0, name);
}

WCHAR* PathAboveSystemDir(WCHAR* buffer, DWORD size, const WCHAR* name) {
  if (!buffer || size == 0) return buffer;
  buffer[0] = 0;
  if (!name) return buffer;
  int up = 0;
  // Each leading "..\" is removed and counted, and each one climbs one level from the system
  // folder. A name without any gives an empty buffer, not a file in the system folder.
  while (WStrNICmp(name, u"..\\", 3) == 0) {
    name += 3;
    ++up;
  }
  if (up == 0) return buffer;
  WCHAR sys[kPathChars] = {};
  UINT n = GetSystemDirectoryW(sys, kPathChars);
  if (n == 0 || n >= kPathChars) return buffer;
  // Starts at the terminator and walks back one backslash per level. With "C:\Windows\system32",
  // "..\a.ini" stops at index 10 and gives "C:\Windows\a.ini"; "..\..\a.ini" stops at 2 and gives
  // "C:\a.ini". A third level runs off the front, and buffer stays empty.
  long pos = static_cast<long>(n);
  for (int found = 0; found < up;) {
    if (--pos < 0) return buffer;
    if (sys[pos] == u'\\') ++found;
  }
  size_t nameLen = WStrLen(name);
  // The 2 covers the separator and the terminator: index 10 and a 5-character name need 17.
  if (static_cast<size_t>(pos) + nameLen + 2 > size) return buffer;
  sys[pos] = u'\\';
  memcpy(sys + pos + 1, name, nameLen * sizeof(WCHAR));
  sys[pos + 1 + nameLen] = 0;
  WStrCopy(buffer, size, sys);
  return buffer;
}

WCHAR* PathInDriverDirFromInfo(WCHAR* buffer, int nonzero, const WCHAR* name, HANDLE printer,
                               const DRIVER_INFO_3W* info) {
  DRIVER_INFO_3W* fetched = nullptr;
  // Fetches level 3 because the result is passed on as DRIVER_INFO_3. As DriverDir then receives
  // information, its memo is neither read nor filled.
  if (!info) info = fetched = reinterpret_cast<DRIVER_INFO_3W*>(SysGetPrinterDriver(printer, 3));
  // If there is no driver information or the path does not fit, buffer keeps what it held, and the
  // default driver folder is not used. Callers that need to notice this should empty buffer
  // beforehand.
  if (info && buffer) {
    WCHAR folder[kPathChars] = {};
    DriverDir(printer, info, folder);
    if (folder[0] && WStrLen(folder) + WStrLen(name) + 1 <= static_cast<size_t>(kPathChars)) {
      WStrCopy(buffer, kPathChars, folder);
      ResWideAppend(buffer, kPathChars, name);
    }
  }
  SysFree(fetched);
  return buffer;
}

WCHAR* PathInDriverDir(WCHAR* buffer, int nonzero, const WCHAR* name, HANDLE printer) {
  return PathInDriverDirFromInfo(buffer, nonzero, name, printer, nullptr);
}

int DirGetSystemWindows(WCHAR* buffer, DWORD size) {
  GetSystemWindowsDirectoryW(buffer, size);
  return 1;
}

// Passes on the system call's own result: the length without terminator on success, or the size
// needed, terminator included, when buffer is too small.
UINT DirGetSystem(WCHAR* buffer, DWORD size) { return GetSystemDirectoryW(buffer, size); }

// ---------------------------------------------------------------------------
// Per-printer and driver paths.

WCHAR* PathGetPrinterIni(DriverContext* ctx) {
  if (!ctx || !ctx->work || !ctx->model) return nullptr;
  WCHAR* slot = ctx->work->printerIniPath;
  const WCHAR* name = ctx->model->printerIniName;
  if (IsAbsolute(name)) {
    Put(slot, kPathChars, name);
    return slot;
  }
  WCHAR folder[kPathChars] = {};
  DWORD n = 0;
  // A terminal server keeps the INI per user, except in an install context, which works on the
  // machine's copy.
  if (SysIsTerminalServer(ctx->printer) && !(ctx->work->kind & kCtxKindInstall)) {
    slot[0] = 0;  // the per-user folder must not take the old slot as its answer
    n = DirGetUserData(ctx, folder, kPathChars);
  }
  // Covers the machine case and also a per-user lookup that found nothing. The path left in the
  // slot is what DirGetUserData cuts down later, so once a machine path stands here that function
  // answers with the machine folder.
  if (n == 0) n = DirGetMachineDataOrSystem(ctx, folder, kPathChars);
  JoinInto(slot, kPathChars, folder, n, name);
  return slot;
}

WCHAR* PathGetPrinterIniFromInfo(DriverContext* ctx, const PRINTER_INFO_2W* printerInfo,
                                 const DRIVER_INFO_3W* driverInfo) {
  if (!ctx || !ctx->work || !ctx->model) return nullptr;
  WCHAR* slot = ctx->work->printerIniPath;
  const WCHAR* name = ctx->model->printerIniName;
  if (IsAbsolute(name)) {
    Put(slot, kPathChars, name);
    return slot;
  }
  WCHAR folder[kPathChars] = {};
  DWORD n = 0;
  if (SysIsTerminalServerDrv(ctx->printer, driverInfo) && !(ctx->work->kind & kCtxKindInstall)) {
    // Emptied for the same reason as in PathGetPrinterIni: DirGetUserDataFromInfo looks at the
    // slot before anything else.
    slot[0] = 0;
    n = DirGetUserDataFromInfo(ctx, printerInfo, folder, kPathChars);
  }
  if (n == 0) n = DirGetMachineDataOrSystemFromInfo(ctx, printerInfo, folder, kPathChars);
  JoinInto(slot, kPathChars, folder, n, name);
  return slot;
}

int PathGetPrinterIniForInfo(WCHAR* buffer, int ignored, int perUser, HANDLE printer,
                             const PRINTER_INFO_2W* info) {
  if (!buffer) return 0;
  WCHAR folder[kPathChars] = {};
  // Only the value 1 selects the user's folder; any other value means the machine's.
  DWORD n = perUser == 1 ? DirGetUserDataForInfo(printer, info, folder, kPathChars)
                         : DirGetMachineDataOrSystemForInfo(printer, info, folder, kPathChars);
  if (n == 0) return 0;
  // With no context at hand the name comes from the model record, and it is joined as it stands,
  // without the test for an absolute name that the context variants make.
  JoinInto(buffer, kPathChars, folder, n, TabGetModelRecord()->printerIniName);
  return buffer[0] != 0;
}

int PathGetPrinterIniFor(WCHAR* buffer, int ignored, int perUser, HANDLE printer) {
  return PathGetPrinterIniForInfo(buffer, ignored, perUser, printer, nullptr);
}

WCHAR* PathGetDriverDirWithInfo(DriverContext* ctx, const DRIVER_INFO_3W* info) {
  if (!ctx || !ctx->work) return nullptr;
  // The context's own driver information is preferred to a fetch. DriverDir turns to its memo and
  // the spooler only when that is null too.
  if (!info) info = ctx->work->driverInfo;
  DriverDir(ctx->printer, info, ctx->work->driverDir);
  // Returns the context's buffer, not a copy. The next call that builds a driver folder or
  // resource library path in this context overwrites it.
  return ctx->work->driverDir;
}

WCHAR* PathGetDriverDir(DriverContext* ctx) { return PathGetDriverDirWithInfo(ctx, nullptr); }

WCHAR* PathGetDriverDirFromInfo(HANDLE printer, WCHAR* buffer, const DRIVER_INFO_3W* info) {
  if (buffer) DriverDir(printer, info, buffer);
  return buffer;
}

WCHAR* PathGetDriverDirFor(HANDLE printer, WCHAR* buffer) {
  return PathGetDriverDirFromInfo(printer, buffer, nullptr);
}

namespace {
// Driver folder + name into slot (kNameChars), or the absolute name as is.
WCHAR* DriverFolderFile(HANDLE printer, const DRIVER_INFO_3W* info, const WCHAR* name,
                        bool allowAbsolute, WCHAR* slot) {
  if (allowAbsolute && IsAbsolute(name)) {
    Put(slot, kNameChars, name);
    return slot;
  }
  WCHAR folder[kPathChars] = {};
  DriverDir(printer, info, folder);
  // The folder already ends in a backslash, so the 1 is for the terminator alone.
  if (!folder[0] || WStrLen(folder) + WStrLen(name) + 1 > static_cast<size_t>(kNameChars)) {
    slot[0] = 0;
    return slot;
  }
  WStrCopy(slot, kNameChars, folder);
  ResWideAppend(slot, kNameChars, name);
  return slot;
}
}  // namespace

WCHAR* PathGetDriverIniFromInfo(DriverContext* ctx, const DRIVER_INFO_3W* info) {
  if (!ctx || !ctx->work || !ctx->model) return nullptr;
  if (!info) info = ctx->work->driverInfo;
  return DriverFolderFile(ctx->printer, info, ctx->model->driverIniName, true,
                          ctx->work->driverIniPath);
}

WCHAR* PathGetDriverIni(DriverContext* ctx) { return PathGetDriverIniFromInfo(ctx, nullptr); }

WCHAR* PathGetDriverIniFor(HANDLE printer, WCHAR* buffer) {
  if (!buffer) return nullptr;
  // Built at the slot length first, then copied to the caller's kPathChars buffer. A path too long
  // for either one leaves buffer empty.
  WCHAR path[kNameChars] = {};
  DriverFolderFile(printer, nullptr, TabGetModelRecord()->driverIniName, true, path);
  Put(buffer, kPathChars, path);
  return buffer;
}

WCHAR* PathGetInstallIni(DriverContext* ctx) {
  if (!ctx || !ctx->work || !ctx->model) return nullptr;
  // Absolute names are not allowed here, so the install INI is looked for in the driver folder
  // whatever the model's name looks like.
  return DriverFolderFile(ctx->printer, ctx->work->driverInfo, ctx->model->installIniName, false,
                          ctx->work->installIniPath);
}

WCHAR* PathGetResourceDll(DriverContext* ctx) {
  WCHAR* slot = ResourceDllInSlot(ctx);
  if (!slot || !slot[0]) return slot;
  long dot = LastDot(slot);
  const WCHAR* code = ResDisplayLangCode(ctx);
  // Overwrites the two characters before the dot with the display language: "resEN.dll" with the
  // code "DE" becomes "resDE.dll". Without a dot or a two-letter code the name from the image
  // stays as it is.
  if (dot >= 2 && code && code[0] && code[1]) {
    slot[dot - 2] = code[0];
    slot[dot - 1] = code[1];
  }
  return slot;
}

WCHAR* PathGetCommonResourceDll(DriverContext* ctx) {
  WCHAR* slot = ResourceDllInSlot(ctx);
  if (!slot) return slot;
  size_t n = WStrLen(slot);
  // Counted from the end, on the assumption of a three-letter extension: the two language
  // characters become "XX" and the character two places before them "C", with the one between
  // kept. "resA1EN.dll" becomes "resC1XX.dll".
  if (n >= 8) {
    slot[n - 8] = u'C';
    slot[n - 6] = u'X';
    slot[n - 5] = u'X';
  }
  return slot;
}

WCHAR* PathGetHelpFile(DriverContext* ctx) {
  if (!ctx || !ctx->work) return nullptr;
  WCHAR help[kPathChars] = {};
  // A help file name reported for the printer comes first. Only without one is the name derived
  // from the resource library, by changing its last three characters: "resDE.dll" becomes
  // "resDE.hlp".
  if (PrnGetHelpFileName(ctx, help, kPathChars) && help[0]) {
    WCHAR* slot = PathGetDriverDir(ctx);
    if (WStrLen(slot) + WStrLen(help) + 1 > static_cast<size_t>(kNameChars))
      slot[0] = 0;
    else
      ResWideAppend(slot, kNameChars, help);
    return slot;
  }
  WCHAR* slot = PathGetResourceDll(ctx);
  size_t n = WStrLen(slot);
  if (n >= 3) {
    slot[n - 3] = u'h';
    slot[n - 2] = u'l';
    slot[n - 1] = u'p';
  }
  return slot;
}

int PathIsJapaneseResource(DriverContext* ctx) {
  // Works on the finished library path, so asking this question also replaces the contents of the
  // context's driver folder buffer.
  WCHAR* slot = PathGetResourceDll(ctx);
  if (!slot) return 0;
  long dot = LastDot(slot);
  if (dot < 2) return 0;
  WCHAR a = slot[dot - 2], b = slot[dot - 1];
  return (a == u'J' || a == u'j') && (b == u'P' || b == u'p');
}

const WCHAR* IniKeyBatchInstallDone() { return u"BatchInstallDone"; }

BOOL IniWriteKeepTime(const WCHAR* section, const WCHAR* key, const WCHAR* value,
                      const WCHAR* file, int mode) {
  FILETIME written{};
  bool haveTime = false;
  // OPEN_ALWAYS creates a missing file, and the time kept is then the moment of that creation.
  HANDLE f = CreateFileW(file, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    haveTime = GetFileTime(f, nullptr, nullptr, &written) != FALSE;
    // Has to be closed before the INI write, since its share mode admits no other writer.
    CloseHandle(f);
  } else if (mode == 1) {
    return FALSE;
  }
  BOOL ok = FALSE;
  // Mode 0 writes even when the old time could not be read; any other mode writes only when the
  // time can be put back afterwards.
  if (mode == 0 || haveTime) ok = IniWriteString(section, key, value, file);
  // The time is put back even after a failed write. The result speaks for the write alone, so a
  // time that could not be restored goes unreported.
  if (haveTime) {
    f = CreateFileW(file, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      SetFileTime(f, nullptr, nullptr, &written);
      CloseHandle(f);
    }
  }
  return ok;
}
