// Root folder, text conversion, atomic replacement and file locks shared by
// the stand-in OS's stores.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "internal/plat_internal.h"
#include "plat/plat.h"
#include "win/kernel.h"
#include "win/nls.h"

namespace plat {
namespace {
std::mutex g_root_mu;
std::string g_root;
bool g_root_set = false;

bool MakeSkeleton(const std::string& root) {
  static const char* const kDirs[] = {
      "drives/c/WINDOWS/system32/spool/drivers/w32x86/3",
      "drives/c/WINDOWS/temp",
      "drives/c/Users",
      "drives/c/Program Files",
      "unc",
      "spooler/printers",
      "spooler/drivers",
      "registry/HKLM",
      "registry/HKU",
      "locks",
      "config",
  };
  for (const char* d : kDirs)
    if (!MakeDirs(root + "/" + d)) return false;
  return true;
}
}  // namespace

const std::string& Root() {
  std::lock_guard<std::mutex> lock(g_root_mu);
  if (!g_root_set) {
    const char* env = getenv("ZEMA_ROOT");
    if (env && *env) {
      g_root = env;
      while (g_root.size() > 1 && g_root.back() == '/') g_root.pop_back();
      const StoreSetUp setUp;  // g_root_mu is held: the page is not mapped now
      MakeSkeleton(g_root);
    }
    g_root_set = true;
  }
  return g_root;
}

bool SetRoot(const char* root) {
  std::string r = root ? root : "";
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  if (r.empty()) return false;
  {
    const StoreSetUp setUp;
    if (!MakeDirs(r) || !MakeSkeleton(r)) return false;
  }
  {
    std::lock_guard<std::mutex> lock(g_root_mu);
    g_root = r;
    g_root_set = true;
  }
  StoreRootChanged();
  return true;
}

size_t WLen(const WCHAR* s) {
  size_t n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}

// Host paths and stored names are UTF-8: the code-page converter does the
// work, so both directions share one implementation. Plain ASCII, which
// nearly every stored name and path is, is the same code units both ways
// and is copied without it.
std::string ToUtf8(std::u16string_view s) {
  std::string out(s.size(), '\0');
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] >= 0x80) return WideToAnsi(s, CP_UTF8);
    out[i] = static_cast<char>(s[i]);
  }
  return out;
}

std::u16string ToUtf16(std::string_view s) {
  std::u16string out(s.size(), u'\0');
  for (size_t i = 0; i < s.size(); ++i) {
    if (static_cast<unsigned char>(s[i]) >= 0x80) return AnsiToWide(s, CP_UTF8);
    out[i] = static_cast<char16_t>(s[i]);
  }
  return out;
}

namespace {

// Makes the folder at path where its parent is; only a missing parent is
// made first, so a new folder deep in the tree costs a mkdir for each
// folder made, not one for every folder above it.
bool MakeWithParents(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return true;
  if (errno != ENOENT) return false;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0 || !MakeWithParents(path.substr(0, slash))) return false;
  return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

}  // namespace

bool MakeDirs(const std::string& path) {
  if (path.empty()) return false;
  // Mostly the folder is there already: one stat answers.
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  const FileChangeNote note;
  return MakeWithParents(path) && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {
// The ids kept; 0 until asked, and again in a forked child.
std::atomic<pid_t> g_process_id{0};
thread_local pid_t t_thread_id = 0;

// Runs in the child of a fork, on the one thread it has.
void ForgetIdsInChild() {
  g_process_id.store(0, std::memory_order_relaxed);
  t_thread_id = 0;
}

// Registers the fork handler once, before the first id is kept.
void WatchForks() {
  static const bool watching = pthread_atfork(nullptr, nullptr, ForgetIdsInChild) == 0;
  (void)watching;
}
}  // namespace

pid_t ProcessId() {
  pid_t id = g_process_id.load(std::memory_order_relaxed);
  if (id == 0) {
    WatchForks();
    id = getpid();
    g_process_id.store(id, std::memory_order_relaxed);
  }
  return id;
}

pid_t CurrentThreadId() {
  if (t_thread_id == 0) {
    WatchForks();
    t_thread_id = static_cast<pid_t>(syscall(SYS_gettid));
  }
  return t_thread_id;
}

bool ListFolder(const std::string& dir, const std::function<void(std::string_view name)>& each) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  alignas(dirent64) char buf[16384];
  for (;;) {
    const ssize_t got = getdents64(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      close(fd);
      return got == 0;
    }
    for (ssize_t pos = 0; pos < got;) {
      const auto* e = reinterpret_cast<const dirent64*>(buf + pos);
      pos += e->d_reclen;
      const std::string_view name = e->d_name;
      if (name != "." && name != "..") each(name);
    }
  }
}

std::string TempPathBeside(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  const size_t slash = path.rfind('/');
  std::string tmp = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  tmp += "/.";
  tmp.append(path, slash == std::string::npos ? 0 : slash + 1, std::string::npos);
  char suffix[64];
  snprintf(suffix, sizeof suffix, ".%d.%u.zematmp", static_cast<int>(ProcessId()), counter.fetch_add(1));
  return tmp + suffix;
}

bool WriteFileAtomic(const std::string& path, std::string_view data) {
  const FileChangeNote note;
  const std::string tmp = TempPathBeside(path);
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t w = write(fd, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      close(fd);
      unlink(tmp.c_str());
      return false;
    }
    p += w;
    left -= static_cast<size_t>(w);
  }
  if (close(fd) != 0 || rename(tmp.c_str(), path.c_str()) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

namespace {
// Reads the regular file fd to its end into out, which starts with room
// for `size` bytes, and closes fd. A regular file gives less than asked
// only at its end, so a short read ends it without a second read; a file
// that grew meanwhile is read on to its end. False (errno kept) when a read
// fails, out then holding what was read.
bool ReadToEnd(int fd, size_t size, std::string& out) {
  out.resize(size);
  size_t got = 0;
  for (;;) {
    if (got == out.size()) out.resize(out.size() * 2);
    const size_t want = out.size() - got;
    const ssize_t r = read(fd, out.data() + got, want);
    if (r < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      close(fd);
      out.resize(got);
      errno = err;
      return false;
    }
    got += static_cast<size_t>(r);
    if (r == 0 || static_cast<size_t>(r) < want) break;
  }
  close(fd);
  out.resize(got);
  return true;
}
}  // namespace

bool ReadWholeFile(const std::string& path, std::string& out) {
  struct stat st;
  return ReadRegularFile(path, out, st);
}

bool ReadRegularFile(const std::string& path, std::string& out, struct stat& st) {
  st = {};
  // Opened without waiting: a FIFO in a file's place would otherwise hold
  // the open until some writer came. It is refused by the fstat below.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISREG(st.st_mode) ? errno : EINVAL;
    close(fd);
    errno = err;
    return false;
  }
  return ReadToEnd(fd, static_cast<size_t>(st.st_size) + 1, out);
}

namespace {
// Each byte of a name's UTF-8 as EncodeName keeps it (A-Z folded to a-z),
// or 0 for a byte written as %XX.
struct KeptBytes {
  char to[256];
  constexpr KeptBytes() : to{} {
    for (int c = 0; c < 256; ++c) {
      if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-')
        to[c] = static_cast<char>(c);
      else if (c >= 'A' && c <= 'Z')
        to[c] = static_cast<char>(c - 'A' + 'a');
    }
  }
};
constexpr KeptBytes kKeptBytes;

// Writes one byte of a name's UTF-8 as EncodeName does at p (room for
// three); returns the end of what it wrote.
inline char* PutEncodedByte(char* p, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (const char kept = kKeptBytes.to[c]) {
    *p = kept;
    return p + 1;
  }
  p[0] = '%';
  p[1] = kHex[c >> 4];
  p[2] = kHex[c & 15];
  return p + 3;
}

// Appends the encoding of bytes (a name's UTF-8, or a plain ASCII name as
// its own UTF-8) to out, gathered on the stack and appended in one piece:
// out grows only by what the name takes, so a short name stays inline.
template <typename Unit>
void AppendEncodedBytes(std::string& out, const Unit* bytes, size_t count) {
  char buf[192];
  char* p = buf;
  for (size_t i = 0; i < count; ++i) {
    if (p > buf + sizeof buf - 3) {
      out.append(buf, static_cast<size_t>(p - buf));
      p = buf;
    }
    p = PutEncodedByte(p, static_cast<unsigned char>(bytes[i]));
  }
  out.append(buf, static_cast<size_t>(p - buf));
}
}  // namespace

std::string_view EncodeShortName(std::u16string_view name, char (&buf)[kShortNameBuf]) {
  if (name.size() > kShortNameChars) return {};
  // Plain ASCII is its own UTF-8, encoded as it is checked (a name with
  // another character is left to EncodeName). Never cut: the longest
  // encoding here is far below what a file name may take.
  char* p = buf;
  if (name.empty() || name == u"." || name == u"..") *p++ = '%';
  for (char16_t c : name) {
    if (c >= 0x80) return {};
    p = PutEncodedByte(p, static_cast<unsigned char>(c));
  }
  return std::string_view(buf, static_cast<size_t>(p - buf));
}

void AppendEncodedName(std::string& out, std::u16string_view name) {
  char buf[kShortNameBuf];
  if (const std::string_view shortName = EncodeShortName(name, buf); !shortName.empty()) {
    out.append(shortName);
    return;
  }
  const size_t start = out.size();
  bool ascii = true;
  for (char16_t c : name) ascii = ascii && c < 0x80;
  if (ascii) {
    AppendEncodedBytes(out, name.data(), name.size());
  } else {
    const std::string utf8 = ToUtf8(name);
    AppendEncodedBytes(out, utf8.data(), utf8.size());
  }
  const std::string_view added(out.data() + start, out.size() - start);
  if (added.empty() || added == "." || added == "..") out.insert(start, 1, '%');
  // A name whose encoding would not fit a file name (each byte outside
  // ASCII takes three) keeps its first part and the hash of the whole:
  // every name the spooler takes (220 characters of any kind) is then
  // storable. '~' is always encoded (%7E), so such a name meets no other.
  constexpr size_t kHashChars = 17;  // '~' and 16 hex digits
  // Room is left for the short prefixes and suffixes of the stores
  // ("v.", ".ini").
  constexpr size_t kStoredNameMax = NAME_MAX - 8;
  if (out.size() - start > kStoredNameMax) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a 64 over the whole encoding
    for (size_t i = start; i < out.size(); ++i) {
      h ^= static_cast<unsigned char>(out[i]);
      h *= 1099511628211ull;
    }
    size_t keep = kStoredNameMax - kHashChars;
    // Not inside a %XX: back to its '%'.
    for (size_t back = 1; back <= 2; ++back)
      if (out[start + keep - back] == '%') keep -= back;
    char hash[kHashChars + 1];
    snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(h));
    out.resize(start + keep);
    out += hash;
  }
}

std::string EncodeName(std::u16string_view name) {
  std::string out;
  AppendEncodedName(out, name);
  return out;
}

FileLock::FileLock(const char* area, std::string_view key) {
  std::string dir = Root() + "/locks/" + area;
  // Key hashed to a fixed-length name (FNV-1a 64) so any path can be a key.
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : key) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char name[32];
  snprintf(name, sizeof name, "/%016llx.lock", static_cast<unsigned long long>(h));
  const std::string path = dir + name;
  // The folder is mostly there: it is made when the open finds it missing.
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0 && errno == ENOENT && MakeDirs(dir)) fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) return;
  while (flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      close(fd_);
      fd_ = -1;
      return;
    }
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) {
    flock(fd_, LOCK_UN);
    close(fd_);
  }
}

}  // namespace plat

WINBASEAPI BOOL PlatInit(const char* root) {
  if (!plat::SetRoot(root)) return FALSE;
  PlatReloadConfig();
  return TRUE;
}

WINBASEAPI const char* PlatRoot() { return plat::Root().c_str(); }

namespace plat {

bool ParseResourceImage(std::string_view image, ResourceIndex* out) {
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(image[at])) | uint32_t(uint8_t(image[at + 1])) << 8 |
           uint32_t(uint8_t(image[at + 2])) << 16 | uint32_t(uint8_t(image[at + 3])) << 24;
  };
  auto u16 = [&](size_t at) { return uint16_t(uint8_t(image[at]) | uint8_t(image[at + 1]) << 8); };
  if (image.size() < 12 || image.substr(0, 4) != "ZRES" || u32(4) != 1) return false;
  const uint64_t count = u32(8);
  if (count > (image.size() - 12) / 12) return false;
  ResourceIndex index;
  for (uint64_t i = 0; i < count; ++i) {
    const size_t at = 12 + size_t(i) * 12;
    const ResourceSpan span{u32(at + 4), u32(at + 8)};
    if (span.offset > image.size() || span.size > image.size() - span.offset) return false;
    if (!index.emplace(std::make_pair(u16(at), u16(at + 2)), span).second) return false;
  }
  *out = std::move(index);
  return true;
}

}  // namespace plat
