// Files of the stand-in OS: CreateFileW and the calls on file handles,
// read-only mappings, directory searches, copy/move/delete, folders,
// attributes, times and recorded security. Every Windows path goes through
// MapPath; every failure is turned into the Windows error a caller expects.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "internal/plat_internal.h"
#include "plat/plat.h"
#include "win/files.h"
#include "win/kernel.h"

namespace plat {
namespace {

// Seconds from 1601-01-01 to 1970-01-01, the two epochs.
constexpr int64_t kEpochDiffSeconds = 11644473600LL;
constexpr int64_t kTicksPerSecond = 10000000LL;  // FILETIME counts 100 ns

// Attribute bits kept as metadata; READONLY lives in the mode and
// DIRECTORY in the file type.
constexpr DWORD kMetaAttrs = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                             FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY;

// Windows maps views at 64 KB boundaries; offsets must be multiples of it.
constexpr uint64_t kAllocationGranularity = 65536;

struct FileObj {
  int fd = -1;
  bool can_read = false;
  bool can_write = false;
  bool can_set_attrs = false;
  ~FileObj() {
    if (fd >= 0) close(fd);
  }
};

// A mapping keeps the file it maps open: its handle may be closed first.
struct MappingObj {
  std::shared_ptr<FileObj> file;
  uint64_t size = 0;
};

struct FindObj {
  std::vector<WIN32_FIND_DATAW> entries;
  size_t next = 0;
};

std::mutex g_views_mu;
std::map<const void*, size_t> g_views;  // base -> length of every mapped view

std::string MetaFallbackPath(const std::string& host_path, const char* name) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a 64 of the case-folded path
  for (unsigned char c : CanonicalKey(host_path)) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[48];
  snprintf(buf, sizeof buf, "/meta/%016llx.%s", static_cast<unsigned long long>(h), name);
  return Root() + buf;
}

// Set for good once this process keeps metadata by path.
std::atomic<bool> g_meta_fallback_used{false};
// The foreign mark (StoreForeignMark) at which the fallback store was seen
// missing; 0 for none.
std::atomic<uint64_t> g_meta_missing_mark{0};

// Whether the <root>/meta/ fallback store exists: until it does, no file
// has metadata kept by path, and a rename moves every file's xattrs with it.
// Nothing removes the store, and only a process whose file system refuses
// xattrs makes it: once seen missing, it is missing while no other process
// has changed anything and this one has kept nothing by path.
bool MetaFallbackInUse() {
  const uint64_t mark = StoreForeignMark();
  if (mark != 0 && g_meta_missing_mark.load(std::memory_order_acquire) == mark &&
      !g_meta_fallback_used.load(std::memory_order_acquire))
    return false;
  struct stat st;
  if (stat((Root() + "/meta").c_str(), &st) == 0) return true;
  g_meta_missing_mark.store(mark, std::memory_order_release);
  return false;
}

bool XattrUnsupported(int err) { return err == ENOTSUP || err == EOPNOTSUPP || err == EPERM; }

DWORD AccessBits(DWORD access, bool& read, bool& write, bool& attrs) {
  read = access & (GENERIC_READ | GENERIC_ALL | 0x0001u /* FILE_READ_DATA */);
  write = access & (GENERIC_WRITE | GENERIC_ALL | 0x0002u /* FILE_WRITE_DATA */ | 0x0004u /* FILE_APPEND_DATA */);
  attrs = write || (access & 0x0100u /* FILE_WRITE_ATTRIBUTES */);
  return 0;
}

std::shared_ptr<FileObj> GetFile(HANDLE h) {
  auto f = HandleGet<FileObj>(h, HandleKind::File);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

// The file of a handle that may write; null, with the error set, for
// another handle.
std::shared_ptr<FileObj> GetWritableFile(HANDLE h) {
  auto f = GetFile(h);
  if (f && !f->can_write) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return f;
}

bool StatPath(const std::string& p, struct stat& st) { return stat(p.c_str(), &st) == 0; }

// A handle of an open file; INVALID_HANDLE_VALUE (the fd closed) when the
// table is full. The last error tells whether the file was there before.
HANDLE AddFileHandle(int fd, bool rd, bool wr, bool attrs, bool existed) {
  auto obj = std::make_shared<FileObj>();
  obj->fd = fd;
  obj->can_read = rd;
  obj->can_write = wr;
  obj->can_set_attrs = attrs;
  HANDLE h = HandleAdd(HandleKind::File, obj);
  if (!h) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

bool ParentExists(const std::string& host) {
  struct stat st;
  std::string dir = HostDirName(host);
  return !dir.empty() && StatPath(dir, st) && S_ISDIR(st.st_mode);
}

// stat(2) of a mapped path, from what its look-up saw when it saw it.
bool StatSeen(const std::string& host, const PathSeen& seen, struct stat& st) {
  if (seen.state == PathSeen::kPresent) {
    st = seen.st;
    return true;
  }
  if (seen.state == PathSeen::kMissing) {
    errno = ENOENT;
    return false;
  }
  return StatPath(host, st);
}

// Whether the folder of a mapped path is there.
bool ParentSeen(const std::string& host, const PathSeen& seen) {
  return seen.state == PathSeen::kMissing || ParentExists(host);
}

// Maps a path for an operation on an existing file: sets the Windows error
// and returns false when it is not there.
bool MapExisting(LPCWSTR name, std::string& host, struct stat& st) {
  PathSeen seen;
  if (!MapPathSeen(name, host, seen)) return false;
  if (!StatSeen(host, seen, st)) {
    // Seen missing from its folder: the folder is there.
    SetLastError(seen.state == PathSeen::kMissing ? ERROR_FILE_NOT_FOUND : ErrnoToWin(errno, &host));
    return false;
  }
  return true;
}

// Case-insensitive wildcard match of * and ? (no other meta characters).
bool WildMatch(std::u16string_view pat, std::u16string_view name) {
  size_t p = 0, n = 0, star = std::u16string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == u'?' || WUpper(pat[p]) == WUpper(name[n]))) {
      ++p;
      ++n;
    } else if (p < pat.size() && pat[p] == u'*') {
      star = p++;
      mark = n;
    } else if (star != std::u16string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == u'*') ++p;
  return p == pat.size();
}

bool PatternMatches(const std::u16string& pat, const std::u16string& name) {
  // "*.*" and "*." keep their old meaning: every name, with or without a dot.
  if (pat == u"*.*" || pat == u"*") return true;
  if (WildMatch(pat, name)) return true;
  // A pattern ending in ".*" also matches the name without any extension.
  if (pat.size() >= 2 && pat.compare(pat.size() - 2, 2, u".*") == 0 && name.find(u'.') == std::u16string::npos)
    return WildMatch(pat.substr(0, pat.size() - 2), name);
  return false;
}

DWORD AttributesOf(const std::string& host, const struct stat& st) {
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  std::string meta;
  if (MetaGet(host, "attr", meta)) a |= static_cast<DWORD>(strtoul(meta.c_str(), nullptr, 10)) & kMetaAttrs;
  if (S_ISDIR(st.st_mode)) {
    if (MetaGet(host, "dirro", meta) && meta == "1") a |= FILE_ATTRIBUTE_READONLY;
  } else if (IsReadOnlyMode(st.st_mode)) {
    a |= FILE_ATTRIBUTE_READONLY;
  }
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

void FillFindData(const std::string& host, const std::string& name, const struct stat& st,
                  WIN32_FIND_DATAW& fd) {
  memset(&fd, 0, sizeof fd);
  fd.dwFileAttributes = AttributesOf(host, st);
  fd.ftLastWriteTime = TimespecToFiletime(st.st_mtim);
  fd.ftLastAccessTime = TimespecToFiletime(st.st_atim);
  fd.ftCreationTime = fd.ftLastWriteTime;
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  fd.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  fd.nFileSizeLow = static_cast<DWORD>(size);
  std::u16string w = ToUtf16(name);
  if (w.size() >= MAX_PATH) w.resize(MAX_PATH - 1);
  memcpy(fd.cFileName, w.data(), w.size() * sizeof(WCHAR));
}

// Splits a Windows path at its last separator.
void SplitWinPath(const std::u16string& p, std::u16string& dir, std::u16string& name) {
  size_t cut = p.find_last_of(u"\\/");
  if (cut == std::u16string::npos) {
    // "C:name" or "name"
    if (p.size() >= 2 && p[1] == u':') {
      dir = p.substr(0, 2) + u"\\";
      name = p.substr(2);
    } else {
      dir = u".";
      name = p;
    }
    return;
  }
  dir = p.substr(0, cut + 1);
  name = p.substr(cut + 1);
}

// Copies the data of from into a temporary beside to and renames it over
// to; attributes (mode, metadata) and times come along.
// rename, or with no_replace a rename that fails with EEXIST when to
// exists, decided by the kernel so a racing creator is never overwritten.
// File systems without that flag fall back to a plain rename.
int RenameMaybeNoReplace(const std::string& from, const std::string& to, bool no_replace) {
  if (no_replace) {
    int r = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (r == 0 || (errno != EINVAL && errno != ENOSYS)) return r;
  }
  return rename(from.c_str(), to.c_str());
}

// Copies what is left of in (from its offset to its end; size is how
// large it was seen to be) to out at its offset, both offsets moved on.
// The kernel copies from file to file where it can; what it leaves
// (another file system, an old kernel, a file it will not take) goes
// through the buffer from where it stopped. False, errno telling why, when
// a read or write fails.
bool CopyToEnd(int in, int out, off_t size) {
  for (off_t copied = 0; copied < size;) {
    const ssize_t r = copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(size - copied), 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    copied += r;
  }
  char buf[65536];
  for (;;) {
    ssize_t r = read(in, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return r == 0;
    for (ssize_t done = 0; done < r;) {
      ssize_t w = write(out, buf + done, static_cast<size_t>(r - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return false;
      done += w;
    }
  }
}

bool CopyReplacing(const std::string& from, const std::string& to, const struct stat& src_st,
                   bool no_replace = false) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    SetLastError(ErrnoToWin(errno, &from));
    return false;
  }
  const std::string tmp = TempPathBeside(to);
  int out = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    SetLastError(ErrnoToWin(errno, &tmp));
    close(in);
    return false;
  }
  bool ok = CopyToEnd(in, out, src_st.st_size);
  int err = errno;
  close(in);
  struct timespec times[2] = {src_st.st_atim, src_st.st_mtim};
  if (ok) ok = futimens(out, times) == 0 && fchmod(out, src_st.st_mode & 07777) == 0;
  if (close(out) != 0) ok = false;
  if (ok) MetaCopy(from, tmp);
  if (ok && RenameMaybeNoReplace(tmp, to, no_replace) != 0) ok = false;
  if (!ok) {
    SetLastError(err == ENOSPC ? ERROR_DISK_FULL : ErrnoToWin(errno ? errno : err));
    unlink(tmp.c_str());
    MetaRemove(tmp);
    return false;
  }
  if (MetaFallbackInUse()) {  // the fallback store is keyed by path
    MetaCopy(tmp, to);
    MetaRemove(tmp);
  }
  return true;
}

}  // namespace

DWORD ErrnoToWin(int err, const std::string* path_for_enoent) {
  switch (err) {
    case ENOENT:
      return path_for_enoent && !ParentExists(*path_for_enoent) ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_ACCESS_DENIED;
  }
}

FILETIME TimespecToFiletime(const struct timespec& ts) {
  int64_t ticks = (static_cast<int64_t>(ts.tv_sec) + kEpochDiffSeconds) * kTicksPerSecond + ts.tv_nsec / 100;
  if (ticks < 0) ticks = 0;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks));
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
  return ft;
}

struct timespec FiletimeToTimespec(const FILETIME& ft) {
  uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  if (ticks > static_cast<uint64_t>(INT64_MAX)) ticks = static_cast<uint64_t>(INT64_MAX);
  int64_t t = static_cast<int64_t>(ticks);
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(t / kTicksPerSecond - kEpochDiffSeconds);
  ts.tv_nsec = static_cast<long>((t % kTicksPerSecond) * 100);
  return ts;
}

bool IsReadOnlyMode(unsigned mode) { return (mode & 0222) == 0; }

bool IsTempName(std::string_view name) {
  constexpr std::string_view kSuffix = ".zematmp";
  return name.size() > kSuffix.size() && name.substr(name.size() - kSuffix.size()) == kSuffix;
}

bool MetaGet(const std::string& host_path, const char* name, std::string& value) {
  std::string key = std::string("user.zema.") + name;
  char buf[4096];
  ssize_t n = getxattr(host_path.c_str(), key.c_str(), buf, sizeof buf);
  if (n >= 0) {
    value.assign(buf, static_cast<size_t>(n));
    return true;
  }
  if (errno == ERANGE) {
    ssize_t big = getxattr(host_path.c_str(), key.c_str(), nullptr, 0);
    if (big > 0) {
      value.resize(static_cast<size_t>(big));
      n = getxattr(host_path.c_str(), key.c_str(), value.data(), value.size());
      if (n >= 0) {
        value.resize(static_cast<size_t>(n));
        return true;
      }
    }
    return false;
  }
  if (!XattrUnsupported(errno)) return false;
  return ReadWholeFile(MetaFallbackPath(host_path, name), value);
}

bool MetaSet(const std::string& host_path, const char* name, std::string_view value) {
  std::string key = std::string("user.zema.") + name;
  if (setxattr(host_path.c_str(), key.c_str(), value.data(), value.size(), 0) == 0) return true;
  if (!XattrUnsupported(errno)) return false;
  g_meta_fallback_used.store(true, std::memory_order_release);
  std::string fb = MetaFallbackPath(host_path, name);
  return MakeDirs(HostDirName(fb)) && WriteFileAtomic(fb, value);
}

void MetaRemove(const std::string& host_path) {
  if (!MetaFallbackInUse()) return;  // nothing is kept by path
  for (const char* name : {"attr", "sd", "dirro"}) unlink(MetaFallbackPath(host_path, name).c_str());
}

void MetaCopy(const std::string& from, const std::string& to) {
  static constexpr const char* kNames[] = {"attr", "sd", "dirro"};
  // With no store kept by path, a file's metadata is the xattrs it lists:
  // one call tells which of them to copy, mostly none.
  char listed[1024];
  const ssize_t n = listxattr(from.c_str(), listed, sizeof listed);
  if (n >= 0 && !MetaFallbackInUse()) {
    const std::string_view names(listed, static_cast<size_t>(n));
    for (const char* name : kNames) {
      const std::string key = std::string("user.zema.") + name;
      bool there = false;
      for (size_t pos = 0; pos < names.size() && !there;) {  // names each end in a NUL
        size_t end = names.find('\0', pos);
        if (end == std::string_view::npos) end = names.size();
        there = names.substr(pos, end - pos) == key;
        pos = end + 1;
      }
      std::string v;
      if (there && MetaGet(from, name, v)) MetaSet(to, name, v);
    }
    return;
  }
  for (const char* name : kNames) {
    std::string v;
    if (MetaGet(from, name, v)) MetaSet(to, name, v);
  }
}

// Default description of a security descriptor for builds without the
// security builders: records only whether one was given.
__attribute__((weak)) std::string DescribeSecurityDescriptor(const void* sd, DWORD which) {
  std::string out;
  if (which & OWNER_SECURITY_INFORMATION) out += sd ? "owner=set\n" : "owner=none\n";
  if (which & GROUP_SECURITY_INFORMATION) out += sd ? "group=set\n" : "group=none\n";
  if (which & DACL_SECURITY_INFORMATION) out += sd ? "dacl=set\n" : "dacl=null\n";
  return out;
}

}  // namespace plat

using plat::HandleKind;

// ---- CreateFileW and handle calls ------------------------------------------

WINBASEAPI HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                              DWORD disposition, DWORD flags, HANDLE templateFile) {
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING || (flags & FILE_FLAG_OVERLAPPED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  bool rd, wr, attrs;
  plat::AccessBits(access, rd, wr, attrs);
  // Opening an existing file to read needs no look before the open: the
  // handle's own stat tells what it opened, and a path mapped before is
  // opened where it was found. An open that fails is looked at below, for
  // the error a caller expects, the path mapped afresh.
  const bool plain_read = disposition == OPEN_EXISTING && !wr && !(flags & FILE_FLAG_BACKUP_SEMANTICS);
  // A path looked up now is opened by its look-up.
  std::string host;
  plat::PathSeen seen;
  bool cached = false, missing = false;
  int looked = -1;
  if (plain_read ? !plat::MapPathTrusting(name, host, cached, &missing, nullptr, &looked)
                 : !plat::MapPathSeen(name, host, seen))
    return INVALID_HANDLE_VALUE;
  if (missing) seen.state = plat::PathSeen::kMissing;
  // Writes held for the file may make or replace it: what the look-up saw
  // is then looked at again.
  if (plat::IniWriteHeldHost(host)) seen = plat::PathSeen();
  if (disposition == TRUNCATE_EXISTING && !wr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (plain_read && seen.state != plat::PathSeen::kMissing) {
    const int fd = looked >= 0 ? looked : open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && cached) {
      // Not where it was found before: it may have been renamed.
      if (!plat::MapPathSeen(name, host, seen)) return INVALID_HANDLE_VALUE;
      if (plat::IniWriteHeldHost(host)) seen = plat::PathSeen();
    }
    if (fd >= 0) {
      struct stat opened;
      if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        // A folder opens only with backup semantics; a FIFO or device
        // node is no file of the machine's disk.
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
      }
      // O_NONBLOCK means nothing to a regular file's reads and mappings,
      // so it stays set.
      return plat::AddFileHandle(fd, rd, wr, attrs, false);
    }
  }
  struct stat st;
  const bool existed = plat::StatSeen(host, seen, st);
  if (existed && S_ISDIR(st.st_mode)) {
    // A folder opens only with backup semantics (for its times), never for data.
    if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || disposition == CREATE_NEW ||
        disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) {
      SetLastError(disposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      SetLastError(plat::ErrnoToWin(errno, &host));
      return INVALID_HANDLE_VALUE;
    }
    auto obj = std::make_shared<plat::FileObj>();
    obj->fd = fd;
    obj->can_set_attrs = attrs;
    HANDLE h = plat::HandleAdd(HandleKind::File, obj);
    if (!h) {
      SetLastError(ERROR_TOO_MANY_OPEN_FILES);
      return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return h;
  }
  if (existed && disposition == CREATE_NEW) {
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
  }
  if (!existed && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)) {
    SetLastError(plat::ParentSeen(host, seen) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (!existed && !plat::ParentSeen(host, seen)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Root ignores the mode bits, so a read-only file is refused by hand.
  bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  // A handle that may write, or a file made or emptied, may change what a
  // load read.
  const plat::FileChangeNote note(wr || truncates || !existed);
  if (existed && plat::IsReadOnlyMode(st.st_mode) && (wr || truncates)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  int oflags = O_CLOEXEC | (wr ? (rd ? O_RDWR : O_WRONLY) : O_RDONLY);
  if (disposition == CREATE_NEW) oflags |= O_CREAT | O_EXCL;
  if (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) oflags |= O_CREAT;
  if (truncates && !(oflags & (O_WRONLY | O_RDWR))) oflags = (oflags & ~O_RDONLY) | O_RDWR;
  // The machine's disk holds files and folders only. A FIFO or a device
  // node put where a file is expected would make the open wait for a
  // writer (forever) or read without end: opened without waiting, and
  // refused unless it is a regular file.
  int fd = open(host.c_str(), oflags | O_NONBLOCK, 0666);
  if (fd < 0) {
    SetLastError(plat::ErrnoToWin(errno, &host));
    return INVALID_HANDLE_VALUE;
  }
  struct stat opened;
  if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // O_NONBLOCK means nothing to a regular file, so it stays set; a file
  // the open has just made is empty already.
  if (truncates && existed && ftruncate(fd, 0) != 0) {
    SetLastError(plat::ErrnoToWin(errno));
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  if (!existed || disposition == CREATE_ALWAYS) {
    DWORD meta = flags & plat::kMetaAttrs;
    if (meta || existed) plat::MetaSet(host, "attr", std::to_string(meta));
    if (flags & FILE_ATTRIBUTE_READONLY) fchmod(fd, 0444);
  }
  bool report_exists = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
  return plat::AddFileHandle(fd, rd, wr, attrs, report_exists);
}

WINBASEAPI BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD done, LPOVERLAPPED ov) {
  auto f = plat::GetFile(file);
  if (!f) return FALSE;
  if (ov || !done || (!buffer && toRead)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *done = 0;
  if (!f->can_read) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD total = 0;
  while (total < toRead) {
    ssize_t r = read(f->fd, static_cast<char*>(buffer) + total, toRead - total);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      *done = total;
      SetLastError(errno == EISDIR ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT);
      return FALSE;
    }
    if (r == 0) break;
    total += static_cast<DWORD>(r);
  }
  *done = total;
  return TRUE;
}

WINBASEAPI BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD done, LPOVERLAPPED ov) {
  const plat::FileChangeNote note;
  auto f = plat::GetFile(file);
  if (!f) return FALSE;
  if (ov || !done || (!buffer && toWrite)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *done = 0;
  if (!f->can_write) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD total = 0;
  while (total < toWrite) {
    ssize_t w = write(f->fd, static_cast<const char*>(buffer) + total, toWrite - total);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) {
      *done = total;
      SetLastError(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
      return FALSE;
    }
    total += static_cast<DWORD>(w);
  }
  *done = total;
  return TRUE;
}

WINBASEAPI BOOL PlatWriteFileFromHost(HANDLE file, int hostFd) {
  const plat::FileChangeNote note;
  auto f = plat::GetWritableFile(file);
  if (!f) return FALSE;
  struct stat st;
  if (hostFd < 0 || fstat(hostFd, &st) != 0 || !S_ISREG(st.st_mode)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!plat::CopyToEnd(hostFd, f->fd, st.st_size)) {
    SetLastError(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}

WINBASEAPI BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPos, DWORD method) {
  auto f = plat::GetFile(file);
  if (!f) return FALSE;
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  off_t base = whence == SEEK_SET ? 0 : lseek(f->fd, 0, whence);
  if (base < 0 || (distance.QuadPart < 0 && base + distance.QuadPart < 0)) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return FALSE;
  }
  off_t pos = lseek(f->fd, base + distance.QuadPart, SEEK_SET);
  if (pos < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (newPos) newPos->QuadPart = pos;
  return TRUE;
}

WINBASEAPI DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method) {
  LARGE_INTEGER d, pos;
  // Without a high part the distance is a signed 32-bit value.
  d.QuadPart = distanceHigh ? static_cast<LONGLONG>((static_cast<uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                                    static_cast<DWORD>(distance))
                            : distance;
  if (!SetFilePointerEx(file, d, &pos, method)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh) *distanceHigh = static_cast<LONG>(pos.QuadPart >> 32);
  else if (pos.QuadPart > 0xFFFFFFFFLL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  SetLastError(ERROR_SUCCESS);  // INVALID_SET_FILE_POINTER can be a real position
  return static_cast<DWORD>(pos.QuadPart);
}

WINBASEAPI BOOL SetEndOfFile(HANDLE file) {
  const plat::FileChangeNote note;
  auto f = plat::GetWritableFile(file);
  if (!f) return FALSE;
  off_t pos = lseek(f->fd, 0, SEEK_CUR);
  if (pos < 0 || ftruncate(f->fd, pos) != 0) {
    SetLastError(plat::ErrnoToWin(errno));
    return FALSE;
  }
  return TRUE;
}

// Puts the file's data on the disk. A caller that renames the file over
// another next relies on this: a write the disk refused (no space for data
// written late, a failed device) is reported here, so the old file is kept.
// As on Windows, a handle opened only to read cannot be flushed.
WINBASEAPI BOOL FlushFileBuffers(HANDLE file) {
  auto f = plat::GetWritableFile(file);
  if (!f) return FALSE;
  if (fsync(f->fd) != 0) {
    SetLastError(plat::ErrnoToWin(errno));
    return FALSE;
  }
  return TRUE;
}

WINBASEAPI BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
  auto f = plat::GetFile(file);
  if (!f) return FALSE;
  struct stat st;
  if (!size || fstat(f->fd, &st) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size->QuadPart = S_ISDIR(st.st_mode) ? 0 : st.st_size;
  return TRUE;
}

WINBASEAPI DWORD GetFileSize(HANDLE file, LPDWORD high) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) return INVALID_FILE_SIZE;
  if (high) *high = static_cast<DWORD>(static_cast<uint64_t>(size.QuadPart) >> 32);
  SetLastError(ERROR_SUCCESS);  // a real size can have INVALID_FILE_SIZE as its low part
  return static_cast<DWORD>(size.QuadPart);
}

WINBASEAPI BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME access, LPFILETIME write) {
  auto f = plat::GetFile(file);
  if (!f) return FALSE;
  struct stat st;
  if (fstat(f->fd, &st) != 0) {
    SetLastError(plat::ErrnoToWin(errno));
    return FALSE;
  }
  if (write) *write = plat::TimespecToFiletime(st.st_mtim);
  if (access) *access = plat::TimespecToFiletime(st.st_atim);
  if (creation) {
    struct statx sx;
    if (statx(f->fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
      struct timespec ts = {static_cast<time_t>(sx.stx_btime.tv_sec), static_cast<long>(sx.stx_btime.tv_nsec)};
      *creation = plat::TimespecToFiletime(ts);
    } else {
      *creation = plat::TimespecToFiletime(st.st_mtim);
    }
  }
  return TRUE;
}

WINBASEAPI BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* access,
                            const FILETIME* write) {
  const plat::FileChangeNote note;  // a write time read before is stale
  auto f = plat::GetFile(file);
  if (!f) return FALSE;
  if (!f->can_set_attrs) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  struct timespec times[2];
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  if (access) times[0] = plat::FiletimeToTimespec(*access);
  if (write) times[1] = plat::FiletimeToTimespec(*write);
  if (futimens(f->fd, times) != 0) {
    SetLastError(plat::ErrnoToWin(errno));
    return FALSE;
  }
  return TRUE;
}

// ---- Mappings ----------------------------------------------------------------

WINBASEAPI HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES sa, DWORD protect,
                                     DWORD maxSizeHigh, DWORD maxSizeLow, LPCWSTR name) {
  auto f = plat::HandleGet<plat::FileObj>(file, HandleKind::File);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if ((protect & 0xFF) != PAGE_READONLY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!f->can_read) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  struct stat st;
  if (fstat(f->fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  uint64_t want = (static_cast<uint64_t>(maxSizeHigh) << 32) | maxSizeLow;
  uint64_t size = want ? want : static_cast<uint64_t>(st.st_size);
  if (size == 0) {
    SetLastError(ERROR_FILE_INVALID);
    return nullptr;
  }
  // A read-only mapping cannot grow the file.
  if (size > static_cast<uint64_t>(st.st_size)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  auto m = std::make_shared<plat::MappingObj>();
  m->file = std::move(f);
  m->size = size;
  HANDLE h = plat::HandleAdd(HandleKind::Mapping, m);
  if (!h) SetLastError(ERROR_TOO_MANY_OPEN_FILES);
  else SetLastError(ERROR_SUCCESS);
  return h;
}

WINBASEAPI LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
  auto m = plat::HandleGet<plat::MappingObj>(mapping, HandleKind::Mapping);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (access & (FILE_MAP_WRITE | FILE_MAP_COPY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
  if (offset % plat::kAllocationGranularity) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  if (offset >= m->size || (bytes && bytes > m->size - offset)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  size_t len = bytes ? bytes : static_cast<size_t>(m->size - offset);
  void* p = mmap(nullptr, len, PROT_READ, MAP_SHARED, m->file->fd, static_cast<off_t>(offset));
  if (p == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(plat::g_views_mu);
  plat::g_views[p] = len;
  return p;
}

WINBASEAPI BOOL UnmapViewOfFile(LPCVOID base) {
  size_t len;
  {
    std::lock_guard<std::mutex> lock(plat::g_views_mu);
    auto it = plat::g_views.find(base);
    if (it == plat::g_views.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    len = it->second;
    plat::g_views.erase(it);
  }
  munmap(const_cast<void*>(base), len);
  return TRUE;
}

// ---- Directory search ---------------------------------------------------------

WINBASEAPI HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  if (!pattern || !data || !pattern[0]) {
    SetLastError(!pattern || !pattern[0] ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string p(pattern), wdir, pat;
  plat::SplitWinPath(p, wdir, pat);
  // Windows also drops trailing dots and spaces of the pattern.
  while (!pat.empty() && (pat.back() == u' ' || (pat.back() == u'.' && pat != u"." && pat != u".."))) pat.pop_back();
  if (pat.empty()) {  // "C:\dir\" names no entry
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::string hostdir;
  struct stat st;
  if (!plat::MapPath(wdir.c_str(), hostdir)) return INVALID_HANDLE_VALUE;
  if (!plat::StatPath(hostdir, st) || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto obj = std::make_shared<plat::FindObj>();
  // A drive root or the UNC root has no "." and ".." entries.
  std::string root = plat::Root();
  bool is_root = hostdir == root + "/unc" ||
                 (hostdir.size() == root.size() + 9 && hostdir.compare(0, root.size() + 8, root + "/drives/") == 0);
  if (!is_root) {
    for (const char* dot : {".", ".."}) {
      std::u16string w = plat::ToUtf16(dot);
      struct stat dst;
      if (plat::PatternMatches(pat, w) && plat::StatPath(hostdir + "/" + dot, dst)) {
        WIN32_FIND_DATAW fd;
        plat::FillFindData(hostdir + "/" + dot, dot, dst, fd);
        obj->entries.push_back(fd);
      }
    }
  }
  std::vector<std::pair<std::u16string, WIN32_FIND_DATAW>> found;
  plat::ListFolderKept(hostdir, st, [&](std::string_view entry) {
    const std::string n(entry);
    std::u16string w = plat::ToUtf16(n);
    if (!plat::PatternMatches(pat, w)) return;
    struct stat est;
    if (!plat::StatPath(hostdir + "/" + n, est)) return;
    WIN32_FIND_DATAW fd;
    plat::FillFindData(hostdir + "/" + n, n, est, fd);
    std::u16string key = w;
    for (char16_t& c : key) c = plat::WUpper(c);
    found.emplace_back(key, fd);
  });
  // Listed in upper-case name order, as the usual Windows file system does.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& f : found) obj->entries.push_back(f.second);
  if (obj->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = obj->entries[0];
  obj->next = 1;
  HANDLE h = plat::HandleAdd(HandleKind::Find, obj);
  if (!h) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return h;
}

WINBASEAPI BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) {
  auto obj = plat::HandleGet<plat::FindObj>(find, HandleKind::Find);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (obj->next >= obj->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = obj->entries[obj->next++];
  return TRUE;
}

WINBASEAPI BOOL FindClose(HANDLE find) {
  if (!plat::HandleRemove(find, static_cast<int>(HandleKind::Find))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// ---- Copy, move, delete, folders ---------------------------------------------

WINBASEAPI BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
  const plat::FileChangeNote note;
  std::string src, dst;
  struct stat sst, dstst;
  // The copy takes the source as this process wrote it, and replaces the
  // target after the writes held for it.
  plat::IniWriteHeldNamed(from);
  plat::IniWriteHeldNamed(to);
  if (!plat::MapExisting(from, src, sst)) return FALSE;
  if (S_ISDIR(sst.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  plat::PathSeen seen;
  if (!plat::MapPathSeen(to, dst, seen)) return FALSE;
  bool exists = plat::StatSeen(dst, seen, dstst);
  if (exists && dstst.st_dev == sst.st_dev && dstst.st_ino == sst.st_ino) {
    SetLastError(ERROR_SHARING_VIOLATION);  // copying a file onto itself
    return FALSE;
  }
  if (exists && failIfExists) {
    SetLastError(ERROR_FILE_EXISTS);
    return FALSE;
  }
  if (exists && (S_ISDIR(dstst.st_mode) || plat::IsReadOnlyMode(dstst.st_mode))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!exists && !plat::ParentSeen(dst, seen)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  // failIfExists holds against a racing creator too: the final rename
  // refuses to replace.
  if (!plat::CopyReplacing(src, dst, sst, failIfExists)) {
    if (GetLastError() == ERROR_FILE_EXISTS || errno == EEXIST) SetLastError(ERROR_FILE_EXISTS);
    return FALSE;
  }
  return TRUE;
}

WINBASEAPI BOOL DeleteFileW(LPCWSTR name) {
  plat::IniWriteHeldNamed(name);
  const plat::FileChangeNote note;
  std::string host;
  struct stat st;
  if (!plat::MapExisting(name, host, st)) return FALSE;
  if (S_ISDIR(st.st_mode) || plat::IsReadOnlyMode(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (unlink(host.c_str()) != 0) {
    SetLastError(plat::ErrnoToWin(errno, &host));
    return FALSE;
  }
  plat::MetaRemove(host);
  return TRUE;
}

WINBASEAPI BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  plat::IniWriteHeldNamed(from);
  plat::IniWriteHeldNamed(to);
  const plat::FileChangeNote note;
  std::string src, dst;
  struct stat sst, dstst;
  if (!plat::MapExisting(from, src, sst)) return FALSE;
  plat::PathSeen seen;
  if (!plat::MapPathSeen(to, dst, seen)) return FALSE;
  bool exists = plat::StatSeen(dst, seen, dstst);
  if (exists && dstst.st_dev == sst.st_dev && dstst.st_ino == sst.st_ino) {
    // The same entry under another spelling: a change of case only. The
    // lookup found the old name, so rename to the case the caller gave.
    std::u16string w(to), dir, name;
    plat::SplitWinPath(w, dir, name);
    dst = plat::HostDirName(dst) + "/" + plat::ToUtf8(name);
    exists = false;
  }
  if (exists) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    if (S_ISDIR(dstst.st_mode) || S_ISDIR(sst.st_mode) || plat::IsReadOnlyMode(dstst.st_mode)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  } else if (!plat::ParentSeen(dst, seen)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (plat::RenameMaybeNoReplace(src, dst, !(flags & MOVEFILE_REPLACE_EXISTING)) != 0) {
    if (errno == EEXIST) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    if (errno == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && !S_ISDIR(sst.st_mode)) {
      if (!plat::CopyReplacing(src, dst, sst)) return FALSE;
      unlink(src.c_str());
      plat::MetaRemove(src);
      return TRUE;
    }
    SetLastError(plat::ErrnoToWin(errno, &dst));
    return FALSE;
  }
  // Only the path-keyed fallback store needs this, and only once it holds
  // anything.
  if (plat::MetaFallbackInUse()) {
    plat::MetaCopy(src, dst);
    plat::MetaRemove(src);
  }
  return TRUE;
}

WINBASEAPI BOOL MoveFileW(LPCWSTR from, LPCWSTR to) { return MoveFileExW(from, to, MOVEFILE_COPY_ALLOWED); }

WINBASEAPI BOOL CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES sa) {
  const plat::FileChangeNote note;
  std::string host;
  if (!plat::MapPath(name, host)) return FALSE;
  struct stat st;
  if (plat::StatPath(host, st)) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (mkdir(host.c_str(), 0777) != 0) {
    SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : errno == ENOENT ? ERROR_PATH_NOT_FOUND : plat::ErrnoToWin(errno));
    return FALSE;
  }
  if (sa && sa->lpSecurityDescriptor)
    plat::MetaSet(host, "sd", plat::DescribeSecurityDescriptor(sa->lpSecurityDescriptor, DACL_SECURITY_INFORMATION));
  return TRUE;
}

WINBASEAPI BOOL RemoveDirectoryW(LPCWSTR name) {
  const plat::FileChangeNote note;
  std::string host;
  struct stat st;
  if (!plat::MapExisting(name, host, st)) return FALSE;
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  if (rmdir(host.c_str()) != 0) {
    SetLastError(errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY : plat::ErrnoToWin(errno));
    return FALSE;
  }
  plat::MetaRemove(host);
  return TRUE;
}

// ---- Attributes and security -------------------------------------------------

WINBASEAPI DWORD GetFileAttributesW(LPCWSTR name) {
  std::string host;
  struct stat st;
  if (!plat::MapExisting(name, host, st)) return INVALID_FILE_ATTRIBUTES;
  return plat::AttributesOf(host, st);
}

WINBASEAPI BOOL GetFileAttributesExW(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
  if (level != GetFileExInfoStandard || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A path mapped before is taken as mapped and looked at by the stat
  // itself (loads ask this of their data file every cache window); found
  // gone, it is mapped afresh, as it may have been renamed. Inside a load
  // the stat is the one the load made (see LoadStat): a change by another
  // process moves the store generation its stats are checked against, and
  // one by this process drops them.
  // A path mapped now was looked at by the look-up itself: its lstat of
  // an entry that is no link is the stat, kept for the rest of the load.
  std::string host;
  struct stat st;
  bool cached = false;
  plat::PathSeen seen;
  if (!plat::MapPathTrusting(name, host, cached, nullptr, &seen)) return FALSE;
  if (seen.state == plat::PathSeen::kPresent && plat::LoadKnows(host, st) < 0) {
    st = seen.st;
    plat::LoadLearn(host, &st, 0);
  } else if (!plat::LoadStat(host, st)) {
    if (!cached) {
      SetLastError(plat::ErrnoToWin(errno, &host));
      return FALSE;
    }
    if (!plat::MapExisting(name, host, st)) return FALSE;
  }
  WIN32_FIND_DATAW fd;
  plat::FillFindData(host, std::string(), st, fd);
  WIN32_FILE_ATTRIBUTE_DATA out{fd.dwFileAttributes, fd.ftCreationTime, fd.ftLastAccessTime,
                                fd.ftLastWriteTime,  fd.nFileSizeHigh,  fd.nFileSizeLow};
  memcpy(info, &out, sizeof out);
  return TRUE;
}

WINBASEAPI BOOL SetFileAttributesW(LPCWSTR name, DWORD attributes) {
  const plat::FileChangeNote note;
  std::string host;
  struct stat st;
  if (!plat::MapExisting(name, host, st)) return FALSE;
  DWORD meta = attributes & plat::kMetaAttrs;
  bool ro = attributes & FILE_ATTRIBUTE_READONLY;
  if (!plat::MetaSet(host, "attr", std::to_string(meta))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (S_ISDIR(st.st_mode)) {
    // A read-only folder on Windows still takes new files, so the bit is
    // only recorded; clearing the mode would lock the folder.
    plat::MetaSet(host, "dirro", ro ? "1" : "0");
    return TRUE;
  }
  mode_t mode = st.st_mode & 07777;
  // Write permission follows read permission when READONLY is cleared.
  mode_t want = ro ? (mode & ~0222) : (mode | ((mode & 0444) >> 1) | 0200);
  if (want != mode && chmod(host.c_str(), want) != 0) {
    SetLastError(plat::ErrnoToWin(errno));
    return FALSE;
  }
  return TRUE;
}

WINBASEAPI BOOL SetFileSecurityW(LPCWSTR name, SECURITY_INFORMATION which, PSECURITY_DESCRIPTOR sd) {
  const plat::FileChangeNote note;
  if (!sd) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return FALSE;
  }
  std::string host;
  struct stat st;
  if (!plat::MapExisting(name, host, st)) return FALSE;
  // Merge: the lines for the parts named now replace the same keys recorded
  // before; other parts stay.
  std::string fresh = plat::DescribeSecurityDescriptor(sd, which);
  std::string old, merged;
  const bool had = plat::MetaGet(host, "sd", old);
  auto key_of = [](const std::string& line) { return line.substr(0, line.find('=')); };
  std::vector<std::string> fresh_keys;
  for (size_t pos = 0; pos < fresh.size();) {
    size_t nl = fresh.find('\n', pos);
    if (nl == std::string::npos) nl = fresh.size();
    fresh_keys.push_back(key_of(fresh.substr(pos, nl - pos)));
    pos = nl + 1;
  }
  for (size_t pos = 0; pos < old.size();) {
    size_t nl = old.find('\n', pos);
    if (nl == std::string::npos) nl = old.size();
    std::string line = old.substr(pos, nl - pos);
    pos = nl + 1;
    if (!line.empty() && std::find(fresh_keys.begin(), fresh_keys.end(), key_of(line)) == fresh_keys.end())
      merged += line + "\n";
  }
  merged += fresh;
  if (!merged.empty() && merged.back() != '\n') merged += '\n';
  // A descriptor the file holds already is not written again: a folder's
  // files secured at every install keep their metadata (and change time)
  // as they are.
  if (!(had && merged == old) && !plat::MetaSet(host, "sd", merged)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Access is not enforced: open the permissions, but keep a read-only file
  // read-only (that is an attribute, not part of the descriptor).
  mode_t want = S_ISDIR(st.st_mode) ? 0777 : (plat::IsReadOnlyMode(st.st_mode) ? 0444 : 0666);
  if ((st.st_mode & 07777) != want) chmod(host.c_str(), want);
  return TRUE;
}

WINBASEAPI BOOL PlatGetFileSecurity(LPCWSTR name, char* out, DWORD size) {
  std::string host, text;
  struct stat st;
  if (!out || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  out[0] = 0;
  if (!plat::MapExisting(name, host, st)) return FALSE;
  if (!plat::MetaGet(host, "sd", text)) {
    SetLastError(ERROR_NOT_FOUND);
    return FALSE;
  }
  if (text.size() >= size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memcpy(out, text.data(), text.size());
  out[text.size()] = 0;
  return TRUE;
}

namespace plat {

bool ReplaceFileKeepingAttributes(const std::string& path, std::string_view data, const struct stat* known) {
  const FileChangeNote note;
  struct stat old;
  bool had = known != nullptr;
  if (known) old = *known;
  else had = stat(path.c_str(), &old) == 0;
  const std::string tmp = TempPathBeside(path);
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    SetLastError(ErrnoToWin(errno, &tmp));
    return false;
  }
  bool ok = true;
  for (size_t done = 0; ok && done < data.size();) {
    ssize_t w = write(fd, data.data() + done, data.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) ok = false;
    else done += static_cast<size_t>(w);
  }
  int err = errno;
  if (ok && had) ok = fchmod(fd, old.st_mode & 07777) == 0;
  if (close(fd) != 0) ok = false;
  if (ok && had) MetaCopy(path, tmp);
  if (ok && rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    unlink(tmp.c_str());
    MetaRemove(tmp);
    SetLastError(err == ENOSPC ? ERROR_DISK_FULL : ErrnoToWin(err));
    return false;
  }
  MetaRemove(tmp);  // only the path-keyed fallback store holds anything here
  return true;
}

}  // namespace plat

WINBASEAPI DWORD GetShortPathNameW(LPCWSTR longPath, LPWSTR out, DWORD size) {
  std::string host;
  struct stat st;
  if (!longPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!plat::MapExisting(longPath, host, st)) return 0;
  size_t n = plat::WLen(longPath);
  if (!out || size <= n) return static_cast<DWORD>(n + 1);
  memmove(out, longPath, (n + 1) * sizeof(WCHAR));
  return static_cast<DWORD>(n);
}
