// Shared helpers inside the stand-in OS: the root folder, UTF-16/UTF-8
// conversion, atomic file replacement and cross-process file locks. Nothing
// outside src/platform includes this header.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "win/types.h"

namespace plat {

// Root folder of the machine (no trailing slash); "" when none is set.
const std::string& Root();

// UTF-16 <-> UTF-8.
std::string ToUtf8(std::u16string_view s);
std::u16string ToUtf16(std::string_view s);

// Length of a zero-terminated wide string.
size_t WLen(const WCHAR* s);

// Creates every missing folder of path (like mkdir -p). TRUE on success.
bool MakeDirs(const std::string& path);

// Writes data to a temporary file beside path and renames it over path, so a
// reader or a crash sees the old file or the new one, never a mix.
bool WriteFileAtomic(const std::string& path, std::string_view data);

// Reads a whole regular file; false when it cannot be opened or is no
// regular file (a FIFO or a device is refused without waiting on it).
bool ReadWholeFile(const std::string& path, std::string& out);

// Calls each(name) for every entry of host folder dir but "." and "..",
// in the folder's order; false when the folder cannot be read. One open,
// the reads and a close: no look at the folder first.
bool ListFolder(const std::string& dir, const std::function<void(std::string_view name)>& each);

// The name of a temporary file beside path, unique to this process and
// call: "<dir>/.<name>.<pid>.<n>.zematmp" (see IsTempName).
std::string TempPathBeside(const std::string& path);

// The ids of the process and of the calling thread, asked of the system
// once and again after a fork (the child has ids of its own).
pid_t ProcessId();
pid_t CurrentThreadId();

// A resource image ("<library stem>.res" beside a library): "ZRES", u32
// version 1, u32 count, count x {u16 type, u16 id, u32 offset, u32 size},
// then the entries' bytes. Where each entry's bytes lie, by (type, id).
struct ResourceSpan {
  uint32_t offset;
  uint32_t size;
};
using ResourceIndex = std::map<std::pair<uint16_t, uint16_t>, ResourceSpan>;
// Indexes an image; false (out untouched) when the header is wrong, an entry
// lies outside the image or a (type, id) comes twice.
bool ParseResourceImage(std::string_view image, ResourceIndex* out);

// The bytes of resource (type, id) of a loaded module, from its resource
// image, read on first use and kept while the module is loaded; null (size
// 0) when the module, its image or the entry is missing.
const BYTE* ModuleResource(HMODULE module, uint16_t type, uint16_t id, DWORD* size);

// An exclusive flock on a lock file under <root>/locks/<area>/, held for the
// life of the object; excludes other processes and other threads alike.
class FileLock {
 public:
  FileLock(const char* area, std::string_view key);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// A file or folder name made safe and case-folded for storage on disk:
// lower case ASCII, every byte outside [a-z0-9._-] as %XX of its UTF-8; an
// encoding longer than a file name may be is cut and ends in '~' and a hash
// of the whole, so that it still fits.
std::string EncodeName(std::u16string_view name);
// EncodeName(name) appended to out.
void AppendEncodedName(std::string& out, std::u16string_view name);
// EncodeName(name) written into buf for a plain ASCII name of at most
// kShortNameChars characters (nearly every name a store is asked for), so
// that a look-up builds no string; an empty view for any other name.
constexpr size_t kShortNameChars = 64;
constexpr size_t kShortNameBuf = 1 + 3 * kShortNameChars;
std::string_view EncodeShortName(std::u16string_view name, char (&buf)[kShortNameBuf]);

}  // namespace plat

namespace plat {

// Maps a Windows path ("C:\dir\file", "\\server\share\file", or relative to
// the current folder) to a path under the root. Lookup is case-insensitive
// component by component; components that do not exist keep the case given,
// so creation keeps the caller's case. False for an empty or malformed path
// or when no root is set.
bool MapPath(const WCHAR* win_path, std::string& out);
// MapPath for a caller that checks the host path itself: a path mapped
// before is returned without looking at the disk, and cached says so. When
// the caller then finds nothing there, it must map again with MapPath, which
// looks the path up afresh (it may have been renamed or its case changed).
// *missing, when asked, is set when the look-up has just found the path's
// last component missing from its folder (a caller need not look again);
// *seen, when asked, gets what a look-up made now saw (nothing for a path
// mapped before). *opened, when asked of a caller that means to open the
// path to read, gets a descriptor (O_RDONLY | O_NONBLOCK | O_CLOEXEC) when
// the look-up's look at the entry was that open, else -1.
struct PathSeen;
bool MapPathTrusting(const WCHAR* win_path, std::string& out, bool& cached, bool* missing = nullptr,
                     PathSeen* seen = nullptr, int* opened = nullptr);
// What a path's look-up saw of the entry it maps to, so that its caller
// need not look again: kPresent with the entry's lstat (no symbolic link:
// for a link the caller looks itself), kMissing when the entry's folder is
// there and the entry is not, in any spelling; kUnknown otherwise.
struct PathSeen {
  enum State { kUnknown, kPresent, kMissing };
  State state = kUnknown;
  struct stat st {};
  void Saw(const struct stat& entry) {
    if (S_ISLNK(entry.st_mode)) return;
    st = entry;
    state = kPresent;
  }
};
// MapPath, telling what the look-up saw of the entry.
bool MapPathSeen(const WCHAR* win_path, std::string& out, PathSeen& seen);
// The entry of host folder dir named name ignoring case (the name as
// spelled first), as dir/entry in path. The folder's listing is kept while
// its times stay the same, so a name looked up again, or not there, costs
// one stat of the folder.
bool FindInFolder(const std::string& dir, const std::string& name, std::string& path);
// The first of names (in their order) that FindInFolder finds, by one look
// at the folder.
bool FindFirstInFolder(const std::string& dir, const std::vector<std::string>& names, std::string& path);
// Calls each(name) for every entry of host folder dir but "." and ".." and
// temporary names, in the folder's order, as of st (a stat of dir taken
// just before): from the listing FindInFolder keeps while the folder is
// still as st shows it, else from a fresh read, then kept. False when the
// folder cannot be read.
bool ListFolderKept(const std::string& dir, const struct stat& st,
                    const std::function<void(std::string_view name)>& each);

// The spelling of a mapped host path used as a lock key: case-folded, so two
// processes that name one file in different cases take the same lock.
std::string CanonicalKey(const std::string& host_path);

// The folder part of a host path ("" for none) and its last component.
std::string HostDirName(const std::string& host_path);
std::string HostBaseName(const std::string& host_path);

}  // namespace plat

// ---------------------------------------------------------------------------
// Machine configuration (config.cpp), read from <root>/config/platform.ini:
//
//   [os]      major=6 minor=1 build=7601 csd= terminal_server=no
//   [locale]  acp=1252 lcid=1033 country=1
//   [user]    name=zema admin=yes profile=yes
//
// Every key is optional; the defaults are those shown. Yes/no keys also take
// 1/0 and true/false.
namespace plat {

struct PlatConfig {
  DWORD os_major = 6;
  DWORD os_minor = 1;
  DWORD os_build = 7601;
  std::u16string os_csd;          // service-pack text, "" by default
  bool terminal_server = false;   // VER_SUITE_TERMINAL in the version answers
  UINT acp = 1252;                // ANSI code page: 1252 or 932
  LCID lcid = 0x0409;             // user default locale
  int country = 1;                // LOCALE_ICOUNTRY; derived from lcid when absent
  std::u16string user_name = u"zema";
  bool user_admin = true;         // the process identity is an administrator
  bool user_profile = true;       // the process identity has a profile folder
};

// A snapshot of the configuration, read on first use and after
// PlatReloadConfig. Cheap enough to call per operation.
PlatConfig Config();

// The ANSI code page alone: conversions ask for it on every call, so it is
// kept where reading it takes no lock.
UINT ConfigAcp();

// LOCALE_ICOUNTRY (telephone country code) of a locale; 1 when unknown.
int CountryOfLcid(LCID lcid);

}  // namespace plat

// ---------------------------------------------------------------------------
// Handle table (handles.cpp). Every kernel object the stand-in hands out as a
// HANDLE (files, mappings, find searches, mutexes, tokens...) is registered
// here, so CloseHandle closes any of them and a stale or foreign handle is
// refused with ERROR_INVALID_HANDLE instead of being dereferenced.
//
// Usage by another platform file:
//   auto obj = std::make_shared<MyMutex>(...);      // destructor releases it
//   HANDLE h = plat::HandleAdd(plat::HandleKind::Mutex, obj);
//   auto m = plat::HandleGet<MyMutex>(h, plat::HandleKind::Mutex);  // null if not one
// CloseHandle(h) (or plat::HandleRemove) drops the table's reference; the
// object dies when the last user's shared_ptr goes, so a call running on
// another thread never sees it freed under its feet.
// Handle values are small multiples of 4 (never null, never
// INVALID_HANDLE_VALUE) and fit in 32 bits.
#include <memory>

namespace plat {

enum class HandleKind : uint8_t {
  File = 1,
  Mapping = 2,
  Find = 3,    // FindFirstFileW searches: closed by FindClose, not CloseHandle
  Mutex = 4,
  Token = 5,
  Event = 6,
  Process = 7,
  Other = 15,
};

// Registers obj under a new handle; null when the table is full.
HANDLE HandleAdd(HandleKind kind, std::shared_ptr<void> obj);

// The object behind h when it is of the given kind, else null (the caller
// sets ERROR_INVALID_HANDLE).
std::shared_ptr<void> HandleGetAny(HANDLE h, HandleKind kind);
template <class T>
std::shared_ptr<T> HandleGet(HANDLE h, HandleKind kind) {
  return std::static_pointer_cast<T>(HandleGetAny(h, kind));
}

// The kind of h, or 0 when h is not an open handle.
int HandleKindOf(HANDLE h);

// Removes h from the table; false when h is not open or not of the kind.
// kind 0 accepts any kind but Find (what CloseHandle may close).
bool HandleRemove(HANDLE h, int kind);

}  // namespace plat

// ---------------------------------------------------------------------------
// Files and metadata (files.cpp).
namespace plat {

// errno after a failed POSIX file call -> Windows error. path_for_enoent,
// when given, tells ERROR_FILE_NOT_FOUND (the folder exists) from
// ERROR_PATH_NOT_FOUND (it does not).
DWORD ErrnoToWin(int err, const std::string* path_for_enoent = nullptr);

// FILETIME (100 ns since 1601) <-> timespec since 1970.
FILETIME TimespecToFiletime(const struct timespec& ts);
struct timespec FiletimeToTimespec(const FILETIME& ft);

// Extra metadata kept beside a file: the attribute bits that Linux has no
// place for (HIDDEN, SYSTEM, ARCHIVE) and the recorded security text. Kept in
// the xattrs user.zema.attr / user.zema.sd, or under <root>/meta/ when the
// file system refuses xattrs. name is "attr" or "sd".
bool MetaGet(const std::string& host_path, const char* name, std::string& value);
bool MetaSet(const std::string& host_path, const char* name, std::string_view value);
void MetaRemove(const std::string& host_path);
// Copies every meta value of from to to (replacing files atomically must not
// lose a file's attributes).
void MetaCopy(const std::string& from, const std::string& to);

// Replaces the contents of path atomically (temporary beside it, then
// rename) and keeps what the old file carried: its mode and its metadata.
// known, when given, is the caller's stat of the old file, taken while no
// one else may replace it; without it the file is looked at. Sets the
// Windows error and returns false on failure.
bool ReplaceFileKeepingAttributes(const std::string& path, std::string_view data,
                                  const struct stat* known = nullptr);

// stat(2) of a host path as the thread's load (see plat/load.h) first saw
// it: inside a load, the first call for a path asks the file system and
// later calls give the same answer (a missing path stays missing, errno
// kept), until this process changes a file (see FileChangeNote). Outside a
// load every call asks. For reads of the stores only: a call that is about
// to change a file asks the file system itself.
bool LoadStat(const std::string& host_path, struct stat& st);
// What the thread's load already knows of a path: 1 present (st filled), 0
// missing (errno set), -1 not asked yet or no load. Asks nothing.
int LoadKnows(const std::string& host_path, struct stat& st);
// Gives the load a state learnt another way (st null: missing, with err);
// a path the load has already seen keeps its first answer.
void LoadLearn(const std::string& host_path, const struct stat* st, int err);
// A number for what the thread's load has seen so far: while it is the
// same, on the same thread, every path the load has seen gives the answer
// it gave then (no file changed by this process, nothing forgotten, the
// same load). No two loads, threads or states share one; 0 outside a load.
// An answer worked out from the load's stats may be kept under it.
uint64_t LoadEpoch();

// Makes now the profile writes and the printer-data values a batch of this
// process holds, the batches staying open: a program this process starts
// reads the files, and must find them as this process sees them. FALSE
// when a held write could not be made; the batch's end then reports it too.
BOOL WriteHeldIniWrites();
BOOL WriteHeldDataWrites();

// Forgets what the thread's load has seen (its stats, INI snapshots and
// kept blocks), as if it began now; nothing outside a load. Taking a mutex
// shared with other processes calls it: what another process stored while
// holding it is read by the holder that follows.
void LoadForget();

// Reads a whole regular file through one descriptor and gives the state it
// was read at (its fstat): the size tells the read where the end is, so a
// small file costs open, fstat, one read and close. False, with errno set,
// when it cannot be opened or read or is not a regular file (EINVAL).
bool ReadRegularFile(const std::string& path, std::string& out, struct stat& st);

// Makes the profile writes this process holds in a batch for the file
// named (see PlatIniBatchBegin), if any: a call that deletes or renames a
// file calls it first, so the writes land before the file goes.
void IniWriteHeldNamed(LPCWSTR name);
// The same for a file whose host path the caller has mapped already: an
// open or a copy of the file calls it, so what it reads or copies holds
// the writes this process made. True when writes were held for it (the
// file may have been made or replaced since the caller looked).
bool IniWriteHeldHost(const std::string& host);

// Counts a change this process made to a file's contents or name, when it
// goes out of scope (after the change): a load (see plat/load.h) that read
// the file before then reads it again, and the store generation of every
// process moves (StoreChanged). Every call that writes, creates,
// truncates, copies, moves or deletes a file keeps one; with counts false
// it counts nothing (a call that turns out only to read).
class FileChangeNote {
 public:
  explicit FileChangeNote(bool counts = true) : counts_(counts) {}
  ~FileChangeNote();
  FileChangeNote(const FileChangeNote&) = delete;
  FileChangeNote& operator=(const FileChangeNote&) = delete;

 private:
  bool counts_;
};

// Moves the store generation that all processes of the root share (see
// PlatStoreGeneration); FileChangeNote calls it after each change.
void StoreChanged();
// A number that stays while no other process of the root changes stored
// state (and the root stays); 0 when that cannot be told. What this
// process learnt of the disk after taking the mark still holds while the
// mark stays, but for the changes this process made itself, which it
// accounts for: for the facts only this process's own calls could alter.
uint64_t StoreForeignMark();
// Moves the registry's number (see PlatRegistryGeneration): called by
// every registry call of this process that changes a key or a value, once
// the change is done.
void RegistryChanged();
// Moves this process's state stamp (see PlatStateStamp): called by every
// control that changes what the process answers apart from stored state
// (its identity, its configuration, its code pages, its clock, its root,
// the libraries a load by name finds).
void ProcessStateChanged();
// True while the calling thread acts under a token of its own.
bool ThreadImpersonating();
// While one lives on a thread, that thread's changes do not move the
// generation: making a root's folders, before anything is stored in it,
// runs under one (the page lives in the root being made).
class StoreSetUp {
 public:
  StoreSetUp();
  ~StoreSetUp();
  StoreSetUp(const StoreSetUp&) = delete;
  StoreSetUp& operator=(const StoreSetUp&) = delete;
};
// Drops the mapped generation of the old root (SetRoot): the next call maps
// the new root's, under a new epoch.
void StoreRootChanged();

// True when the file's write bits are all clear: FILE_ATTRIBUTE_READONLY.
// Checked by hand, because a process running as root ignores the mode.
bool IsReadOnlyMode(unsigned mode);

// True for the temporary names WriteFileAtomic leaves while it works; the
// directory listings of the stand-in never show them.
bool IsTempName(std::string_view name);

}  // namespace plat

// ---------------------------------------------------------------------------
// Security descriptors as text (the security builders own the format of
// SECURITY_DESCRIPTOR). SetFileSecurityW records what this returns for the
// parts named by `which` (OWNER_/GROUP_/DACL_SECURITY_INFORMATION) as lines
// "key=value" (for example "owner=S-1-5-32-544", "dacl=null" or
// "dacl=A;0x1f01ff;S-1-1-0"); a later call replaces the lines of the same keys.
// files.cpp has a weak default that only tells a null descriptor from a
// present one; the security file overrides it with a real one.
namespace plat {
std::string DescribeSecurityDescriptor(const void* sd, DWORD which);
}  // namespace plat

// ---------------------------------------------------------------------------
// Code pages (codepage.cpp), for the other stores of the stand-in (INI files,
// registry and printer-data text in the ANSI code page).
namespace plat {

// 8-bit text in code page cp (CP_ACP = 0 for the configured one) -> UTF-16.
// Undecodable bytes become the code page's default character.
std::u16string AnsiToWide(std::string_view s, UINT cp = 0);
// UTF-16 -> 8-bit text in cp; characters the code page lacks become '?'.
std::string WideToAnsi(std::u16string_view s, UINT cp = 0);

// Simple case mapping of one UTF-16 unit (Latin, Greek, Cyrillic, full-width
// Latin); other characters come back unchanged.
WCHAR WUpper(WCHAR c);
WCHAR WLower(WCHAR c);
// Case-insensitive equality of two UTF-16 strings by WUpper.
bool WEqualNoCase(std::u16string_view a, std::u16string_view b);

}  // namespace plat

// ---------------------------------------------------------------------------
// Store-call trace (trace.cpp; see PlatTraceStart). A store calls Trace once
// per write it is asked for; TraceOn lets it skip building the text when no
// test listens.
namespace plat {
bool TraceOn();
void Trace(std::string_view op, std::string_view where, std::string_view name, std::string_view value);
}  // namespace plat
