// Windows paths of the stand-in OS. "X:\..." lives under <root>/drives/x/,
// "\\server\share\..." under <root>/unc/server/share/. Names are looked up
// case-insensitively one component at a time (an exact match first, then a
// scan of the folder), and components that do not exist yet keep the case
// the caller gave, so a created file keeps its spelling as on Windows.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "internal/plat_internal.h"
#include "plat/plat.h"
#include "win/kernel.h"

namespace plat {
namespace {

// Characters Windows refuses in a file name (wildcards are only meaningful
// to FindFirstFileW, which maps the folder and matches the name itself).
bool IsBadNameChar(char16_t c) {
  return c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' ||
         c == u'?' || c == u'*';
}

// Windows drops trailing dots and spaces of every component ("a.txt. " is
// "a.txt"); "." and ".." keep their meaning.
std::u16string StripTrailing(std::u16string c) {
  if (c == u"." || c == u"..") return c;
  while (!c.empty() && (c.back() == u'.' || c.back() == u' ')) c.pop_back();
  return c;
}

// Which of two spellings of one name a look-up takes. Windows keeps one
// spelling of a name per folder; a case-sensitive disk may hold several
// (files made behind the stand-in's back), and a file system lists them in
// an order of its own (hash order on one, order of making on another). The
// first by bytes is taken, so that every file system gives the same answer.
bool FirstSpelling(std::string_view a, std::string_view b) { return a < b; }

// The names of a folder by their upper-cased form, as read at one state of
// the folder: a name looked up in a folder whose state (device, inode and
// change time) is still the one read needs one stat of the folder instead of
// a scan of it. Adding, removing or renaming an entry changes the folder's
// times, so a stale listing is never used. The file system stamps those
// times from the system's coarse clock, which moves in ticks of a few
// milliseconds: a folder changed within the tick that is still running
// may change again with the same times, so its listing is used for the
// one look-up that read it and read again by the next. Once the coarse
// clock has moved past the folder's times, any later change stamps later
// times. That holds where the times are the clock's own (they have digits
// below the millisecond); a file system that rounds them is given a
// margin of a few of its ticks instead. A file system that stamps the
// first change after its times were read from the fine clock (see
// FineTimes) needs no such wait: the stat taken before the folder is read
// makes any later change show. Bounded; cleared when full.
class FolderListings {
 public:
  // 1 found, 0 not there, -1 the folder cannot be read.
  int Find(const std::string& dir, const std::u16string& name, std::string& found) {
    size_t which = 0;
    return Find(dir, std::vector<std::u16string>{name}, found, which);
  }

  // The first of names (in their order) that is there: 1 with its entry
  // and its index (which), 0 none of them, -1 the folder cannot be read.
  // One stat of the folder answers them all.
  int Find(const std::string& dir, const std::vector<std::u16string>& names, std::string& found, size_t& which) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
    std::vector<std::u16string> keys;
    keys.reserve(names.size());
    for (const std::u16string& name : names) keys.push_back(Upper(name));
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = map_.find(dir);
    if (it == map_.end() || it->second.recent || !Same(it->second, st)) {
      Listing fresh;
      const int read = Read(dir, st, FineTimes(dir, st.st_dev), keys, fresh, found, which);
      if (read < 0) return -1;
      // A folder that changed just before answers this look-up only.
      if (fresh.recent) {
        if (it != map_.end()) map_.erase(it);
        return read;
      }
      if (map_.size() >= kMaxFolders) map_.clear();
      it = map_.insert_or_assign(dir, std::move(fresh)).first;
    }
    for (which = 0; which < keys.size(); ++which)
      if (it->second.Lookup(keys[which], found)) return 1;
    return 0;
  }

  // The names of dir as of st in folder order (see ListFolderKept): those
  // of the kept listing when it still matches st, else read, and kept
  // unless the folder changed just before.
  bool Each(const std::string& dir, const struct stat& st, const std::function<void(std::string_view name)>& each) {
    Listing names;  // copied out: each may look up paths, which takes the lock again
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = map_.find(dir);
      if (it != map_.end() && !it->second.recent && Same(it->second, st)) {
        names.spelled = it->second.spelled;
        names.names = it->second.names;
      } else {
        std::string found;
        size_t which = 0;
        if (Read(dir, st, FineTimes(dir, st.st_dev), {}, names, found, which, true) < 0) return false;
        if (names.recent) {
          if (it != map_.end()) map_.erase(it);
        } else {
          if (map_.size() >= kMaxFolders) map_.clear();
          map_.insert_or_assign(dir, names);
        }
      }
    }
    for (const Listing::Name& n : names.names)
      each(std::string_view(names.spelled).substr(n.spelled_at, n.spelled_length));
    return true;
  }

  // The answer of a listing kept from before, when the folder is still as
  // it was read and was read after its last change had settled: 1 found,
  // 0 not there; -1 when no kept listing answers (nothing is read then).
  int FindKept(const std::string& dir, const std::u16string& name, std::string& found) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = map_.find(dir);
      if (it == map_.end() || it->second.recent) return -1;
    }
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
    const std::u16string key = Upper(name);
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = map_.find(dir);
    if (it == map_.end() || it->second.recent || !Same(it->second, st)) return -1;
    return it->second.Lookup(key, found) ? 1 : 0;
  }

 private:
  struct Listing {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{}, ctime{};
    bool recent = false;  // the folder changed just before it was read
    // The names, each upper-cased in folded and as on disk in spelled, one
    // after another; slots finds a name by its upper-cased form (open
    // addressing: an index into names + 1, 0 for a free slot). Flat, so
    // that a folder of a hundred names is read without an allocation each.
    struct Name {
      uint32_t folded_at, folded_length, spelled_at, spelled_length;
    };
    std::u16string folded;
    std::string spelled;
    std::vector<Name> names;
    std::vector<uint32_t> slots;

    std::u16string_view FoldedOf(const Name& n) const { return {folded.data() + n.folded_at, n.folded_length}; }
    std::string_view SpelledOf(const Name& n) const { return {spelled.data() + n.spelled_at, n.spelled_length}; }
    // Makes the names findable; of several spellings of one name the first
    // by bytes wins (see FirstSpelling). At most three slots in four are used.
    void Index() {
      size_t size = 16;
      while (size < names.size() + names.size() / 3 + 1) size *= 2;
      slots.assign(size, 0);
      for (uint32_t i = 0; i < names.size(); ++i) {
        const std::u16string_view key = FoldedOf(names[i]);
        size_t slot = std::hash<std::u16string_view>{}(key) & (size - 1);
        while (slots[slot] != 0 && FoldedOf(names[slots[slot] - 1]) != key) slot = (slot + 1) & (size - 1);
        if (slots[slot] == 0 || FirstSpelling(SpelledOf(names[i]), SpelledOf(names[slots[slot] - 1])))
          slots[slot] = i + 1;
      }
    }
    // The name on disk of an upper-cased name, when the folder holds it.
    bool Lookup(std::u16string_view key, std::string& found) const {
      if (slots.empty()) return false;
      const size_t mask = slots.size() - 1;
      for (size_t slot = std::hash<std::u16string_view>{}(key) & mask; slots[slot] != 0; slot = (slot + 1) & mask) {
        const Name& n = names[slots[slot] - 1];
        if (FoldedOf(n) != key) continue;
        found.assign(spelled, n.spelled_at, n.spelled_length);
        return true;
      }
      return false;
    }
  };
  // Longer than the clock tick of a file system that rounds its times.
  static constexpr long long kTickNs = 50'000'000;
  static constexpr size_t kMaxFolders = 512;

  static std::u16string Upper(std::u16string u) {
    for (char16_t& c : u) c = WUpper(c);
    return u;
  }
  // Appends Upper(ToUtf16(name)) of an entry's name to out. Nearly every
  // name on disk is ASCII, which widens unit by unit and upper-cases by
  // itself alone.
  static void AppendUpper(std::u16string& out, std::string_view name) {
    const size_t at = out.size();
    out.resize(at + name.size());
    char16_t* to = out.data() + at;
    for (size_t i = 0; i < name.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(name[i]);
      if (c >= 0x80) {
        out.resize(at);
        out += Upper(ToUtf16(name));
        return;
      }
      to[i] = c >= 'a' && c <= 'z' ? static_cast<char16_t>(c - 0x20) : static_cast<char16_t>(c);
    }
  }
  static bool Same(const Listing& l, const struct stat& st) {
    return l.dev == st.st_dev && l.ino == st.st_ino && l.mtime.tv_sec == st.st_mtim.tv_sec &&
           l.mtime.tv_nsec == st.st_mtim.tv_nsec && l.ctime.tv_sec == st.st_ctim.tv_sec &&
           l.ctime.tv_nsec == st.st_ctim.tv_nsec;
  }
  // Reads the folder's names into out, the entries of the names keys
  // looked for on the way (the first key's there gives found and which).
  // Of a folder that changed just before, out is not indexed and holds no
  // names unless names asks for them (for the one caller). 1 found, 0 not
  // there, -1 the folder cannot be read.
  static int Read(const std::string& dir, const struct stat& st, bool fine, const std::vector<std::u16string>& keys,
                  Listing& out, std::string& found, size_t& which, bool names = false) {
    // The clocks are read before the entries, so that a change the
    // listing misses is one made after them.
    timespec now{}, coarse{};
    clock_gettime(CLOCK_REALTIME, &now);
    clock_gettime(CLOCK_REALTIME_COARSE, &coarse);
    out.dev = st.st_dev;
    out.ino = st.st_ino;
    out.mtime = st.st_mtim;
    out.ctime = st.st_ctim;
    auto ns = [](const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    const long long changed = ns(st.st_mtim) > ns(st.st_ctim) ? ns(st.st_mtim) : ns(st.st_ctim);
    const bool clockTimes = changed % 1'000'000 != 0;
    out.recent = !fine && (clockTimes ? ns(coarse) <= changed : ns(now) - changed < kTickNs);
    which = keys.size();  // the best key found so far; keys.size() for none
    const bool listed = ListFolder(dir, [&](std::string_view n) {
      if (IsTempName(n)) return;
      // Of several spellings of one key the first by bytes wins, as the
      // index answers later.
      const size_t at = out.folded.size();
      AppendUpper(out.folded, n);
      const std::u16string_view upper(out.folded.data() + at, out.folded.size() - at);
      for (size_t i = 0; i < keys.size() && i <= which; ++i) {
        if (upper == keys[i]) {
          if (i < which || FirstSpelling(n, found)) {
            found = std::string(n);
            which = i;
          }
          break;
        }
      }
      if (out.recent && !names) {
        out.folded.resize(at);
        return;
      }
      out.names.push_back({static_cast<uint32_t>(at), static_cast<uint32_t>(upper.size()),
                           static_cast<uint32_t>(out.spelled.size()), static_cast<uint32_t>(n.size())});
      out.spelled.append(n);
    });
    if (!listed) return -1;
    if (!out.recent) out.Index();
    return which < keys.size() ? 1 : 0;
  }

  // Whether the file system of dir gives a change made after its times
  // were read times of its own, never those read (the kernel's fine-grained
  // change times: ext4, XFS and btrfs from Linux 6.13 on). Asked once per
  // device (mutex_ held).
  bool FineTimes(const std::string& dir, dev_t dev) {
    for (const auto& [known, fine] : devices_)
      if (known == dev) return fine;
    static const bool kernel = [] {
      struct utsname u;
      unsigned major = 0, minor = 0;
      return uname(&u) == 0 && sscanf(u.release, "%u.%u", &major, &minor) == 2 &&
             (major > 6 || (major == 6 && minor >= 13));
    }();
    struct statfs fs;
    if (!kernel || statfs(dir.c_str(), &fs) != 0) return false;
    constexpr unsigned long kExt4 = 0xEF53, kXfs = 0x58465342, kBtrfs = 0x9123683E;
    const auto type = static_cast<unsigned long>(fs.f_type);
    const bool fine = type == kExt4 || type == kXfs || type == kBtrfs;
    if (devices_.size() < kMaxDevices) devices_.emplace_back(dev, fine);
    return fine;
  }

  static constexpr size_t kMaxDevices = 16;
  std::mutex mutex_;
  std::unordered_map<std::string, Listing> map_;
  std::vector<std::pair<dev_t, bool>> devices_;
};

FolderListings& Listings() {
  static FolderListings* listings = new FolderListings;  // outlives every static destructor
  return *listings;
}

// Finds the existing entry of dir whose name equals name ignoring case.
// Returns false when there is none (or dir cannot be read).
bool FindEntry(const std::string& dir, const std::u16string& name, std::string& found) {
  std::string exact = ToUtf8(name);
  struct stat st;
  if (lstat((dir + "/" + exact).c_str(), &st) == 0) {
    found = exact;
    return true;
  }
  return Listings().Find(dir, name, found) == 1;
}

// Paths already mapped whose every component existed, by the caller's
// spelling: a later call checks the one host path with a single lstat
// instead of looking up each component. A path that is gone (deleted,
// renamed, or its case changed by another process) fails that check and is
// mapped again. The cache belongs to one root and is bounded.
class MappedPaths {
 public:
  // verify false leaves the check to a caller that looks at the host path
  // anyway and maps again when it is not there (MapPathTrusting).
  // seen, when given, gets what the check saw.
  bool Find(const std::string& root, const std::u16string& win, std::string& out, bool verify = true,
            PathSeen* seen = nullptr) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (root != root_) return false;
    auto it = map_.find(win);
    if (it == map_.end()) return false;
    struct stat st;
    if (verify && lstat(it->second.c_str(), &st) != 0) {
      map_.erase(it);
      return false;
    }
    out = it->second;
    if (verify && seen) seen->Saw(st);
    return true;
  }
  void Add(const std::string& root, const std::u16string& win, const std::string& host) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (root != root_ || map_.size() >= kMaxEntries) {
      map_.clear();
      root_ = root;
    }
    map_.emplace(win, host);
  }

 private:
  static constexpr size_t kMaxEntries = 4096;
  std::mutex mutex_;
  std::string root_;
  std::unordered_map<std::u16string, std::string> map_;
};

MappedPaths& Mapped() {
  static MappedPaths* cache = new MappedPaths;  // outlives every static destructor
  return *cache;
}

}  // namespace

namespace {
bool MapPathImpl(const WCHAR* win_path, std::string& out, bool verify, bool* cached, bool* missing = nullptr,
                 PathSeen* seen = nullptr, int* opened = nullptr);
}  // namespace

bool MapPath(const WCHAR* win_path, std::string& out) { return MapPathImpl(win_path, out, true, nullptr); }

bool MapPathSeen(const WCHAR* win_path, std::string& out, PathSeen& seen) {
  seen = PathSeen();
  return MapPathImpl(win_path, out, true, nullptr, nullptr, &seen);
}

bool FindInFolder(const std::string& dir, const std::string& name, std::string& path) {
  return FindFirstInFolder(dir, {name}, path);
}

bool FindFirstInFolder(const std::string& dir, const std::vector<std::string>& names, std::string& path) {
  std::vector<std::u16string> wide;
  wide.reserve(names.size());
  for (const std::string& name : names) wide.push_back(ToUtf16(name));
  std::string entry;
  size_t which = 0;
  const int listed = Listings().Find(dir, wide, entry, which);
  if (listed < 0) {
    // A folder that cannot be listed may still let a known name through.
    for (const std::string& name : names) {
      if (access((dir + "/" + name).c_str(), F_OK) == 0) {
        path = dir + "/" + name;
        return true;
      }
    }
    return false;
  }
  if (listed == 0) return false;
  // The name as spelled wins over another spelling of it.
  const std::string exact = dir + "/" + names[which];
  path = entry == names[which] || access(exact.c_str(), F_OK) == 0 ? exact : dir + "/" + entry;
  return true;
}

bool ListFolderKept(const std::string& dir, const struct stat& st,
                    const std::function<void(std::string_view name)>& each) {
  return Listings().Each(dir, st, each);
}

bool MapPathTrusting(const WCHAR* win_path, std::string& out, bool& cached, bool* missing, PathSeen* seen,
                     int* opened) {
  cached = false;
  if (missing) *missing = false;
  if (seen) *seen = PathSeen();
  if (opened) *opened = -1;
  return MapPathImpl(win_path, out, false, &cached, missing, seen, opened);
}

namespace {
// The host path of p from pos on, each component as spelled, when no
// component needs the walk's care: none "." or "..", with trailing dots or
// spaces, or a character Windows refuses (the walk gives those their
// meaning or their error), and at least one component. Empty components
// are skipped, as the walk skips them.
bool SpelledAsIs(const std::u16string& p, size_t pos, const std::string& base, std::string& out) {
  out = base;
  bool any = false;
  while (pos < p.size()) {
    size_t next = p.find(u'\\', pos);
    if (next == std::u16string::npos) next = p.size();
    const std::u16string_view comp(p.data() + pos, next - pos);
    pos = next + 1;
    if (comp.empty()) continue;
    if (comp.back() == u'.' || comp.back() == u' ') return false;
    for (char16_t c : comp)
      if (IsBadNameChar(c)) return false;
    out += '/';
    out += ToUtf8(comp);
    any = true;
  }
  return any && p.back() != u'\\';
}

// Whether the entry at a host path is there, as lstat(2) tells (in st). A
// caller about to open it to read has the open look instead (one look-up,
// not two): the descriptor goes to *opened and st is left unfilled. Not
// following a link, the open fails as lstat would when a component is
// missing; any other failure (a link, a file it may not read) leaves the
// answer to lstat, as before.
bool LookAtEntry(const std::string& path, struct stat& st, int* opened) {
  if (opened) {
    *opened = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (*opened >= 0) return true;
    if (errno == ENOENT || errno == ENOTDIR) return false;
  }
  return lstat(path.c_str(), &st) == 0;
}

bool MapPathImpl(const WCHAR* win_path, std::string& out, bool verify, bool* cached, bool* missing,
                 PathSeen* seen, int* opened) {
  const std::string& root = Root();
  if (root.empty() || !win_path || !win_path[0]) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::u16string p(win_path);
  for (char16_t& c : p)
    if (c == u'/') c = u'\\';
  // The long-path prefixes name the same places.
  if (p.rfind(u"\\\\?\\UNC\\", 0) == 0) p = u"\\\\" + p.substr(8);
  else if (p.rfind(u"\\\\?\\", 0) == 0 || p.rfind(u"\\\\.\\", 0) == 0) p = p.substr(4);

  if (Mapped().Find(root, p, out, verify, seen)) {
    if (cached) *cached = !verify;
    return true;
  }

  // A name whose folder was mapped before (a file not made yet, or one
  // asked for the first time) looks up its last component only, in the
  // folder's listing: one stat of the folder, which also tells that the
  // folder is still there as mapped.
  const size_t lastSep = p.rfind(u'\\');
  const bool plainLast = lastSep != std::u16string::npos && lastSep + 1 < p.size() && lastSep > 0 &&
                         p[lastSep - 1] != u'\\' && [&] {
                           const std::u16string last = StripTrailing(p.substr(lastSep + 1));
                           return !last.empty() && last != u"." && last != u"..";
                         }();
  std::string folder;
  if (plainLast && Mapped().Find(root, p.substr(0, lastSep), folder, false)) {
    const std::u16string comp = StripTrailing(p.substr(lastSep + 1));
    for (char16_t c : comp) {
      if (IsBadNameChar(c)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
      }
    }
    const std::string exact = ToUtf8(comp);
    // A listing of the folder kept from before answers by one stat of the
    // folder: a name it holds as spelled is there, one it lacks in every
    // spelling is not (a temporary name, which listings leave out, is
    // looked up as spelled below).
    if (!IsTempName(exact)) {
      std::string entry;
      const int kept = Listings().FindKept(folder, comp, entry);
      if (kept == 0 || (kept == 1 && entry == exact)) {
        out = folder + "/" + exact;
        if (kept == 1) Mapped().Add(root, p, out);
        else if (missing) *missing = true;
        if (kept == 0 && seen) seen->state = PathSeen::kMissing;
        return true;
      }
    }
    // The name as spelled wins over another spelling of it: when it is
    // there, one lstat answers, and a process that has not listed the
    // folder yet never needs to.
    if (struct stat st; LookAtEntry(folder + "/" + exact, st, opened)) {
      out = folder + "/" + exact;
      Mapped().Add(root, p, out);
      if (seen && !(opened && *opened >= 0)) seen->Saw(st);
      return true;
    }
    // A temporary name is left out of listings and looked up as spelled
    // only: its folder need not be listed.
    if (IsTempName(exact)) {
      if (struct stat st; stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        out = folder + "/" + exact;
        return true;
      }
    }
    std::string entry;
    const int listed = Listings().Find(folder, comp, entry);
    if (listed >= 0) {
      bool exists = listed == 1;
      std::string name = exists ? entry : exact;
      // The name as spelled wins over another spelling of it, and a
      // temporary name, which listings leave out, is looked up as spelled.
      if ((exists && entry != exact) || (!exists && IsTempName(exact))) {
        struct stat st;
        if (lstat((folder + "/" + exact).c_str(), &st) == 0) {
          exists = true;
          name = exact;
        }
      }
      out = folder + "/" + name;
      if (exists) Mapped().Add(root, p, out);
      else if (missing) *missing = true;
      // Not there as spelled (the lstat above) nor in another spelling.
      if (!exists && seen && !IsTempName(exact)) seen->state = PathSeen::kMissing;
      return true;
    }
    // The folder is gone or cannot be read: the whole path is looked up.
  }

  std::string base;
  size_t pos;
  if (p.size() >= 2 && p[1] == u':') {
    char16_t drive = WLower(p[0]);
    if (drive < u'a' || drive > u'z') {
      SetLastError(ERROR_INVALID_NAME);
      return false;
    }
    base = root + "/drives/" + static_cast<char>(drive);
    pos = 2;  // "C:name" is taken as "C:\name": the current folder of every drive is its root
  } else if (p.rfind(u"\\\\", 0) == 0) {
    base = root + "/unc";
    pos = 2;
  } else {
    // Rooted ("\dir") and relative names resolve on C:, whose root is the
    // current folder of every process of the stand-in.
    base = root + "/drives/c";
    pos = 0;
  }

  // Most names are spelled as they lie on disk: the whole path as spelled
  // is tried with one lstat before the components are looked up one by one
  // (each spelled component wins over another spelling of it, so an
  // existing path as spelled maps to itself).
  if (std::string spelled; SpelledAsIs(p, pos, base, spelled)) {
    struct stat st;
    if (LookAtEntry(spelled, st, opened)) {
      const size_t folderEnd = spelled.rfind('/');
      if (plainLast && folderEnd > base.size()) Mapped().Add(root, p.substr(0, lastSep), spelled.substr(0, folderEnd));
      Mapped().Add(root, p, spelled);
      out = spelled;
      if (seen && !(opened && *opened >= 0)) seen->Saw(st);
      return true;
    }
  }

  std::string cur = base;
  bool exists = true;  // cur exists, so the next component is worth a lookup
  while (pos < p.size()) {
    size_t next = p.find(u'\\', pos);
    if (next == std::u16string::npos) next = p.size();
    // The folder of the last component, when it exists, is kept for the
    // names beside it.
    if (plainLast && next == p.size() && exists && cur.size() > base.size() && pos == lastSep + 1)
      Mapped().Add(root, p.substr(0, lastSep), cur);
    std::u16string comp = StripTrailing(p.substr(pos, next - pos));
    pos = next + 1;
    if (comp.empty() || comp == u".") continue;
    if (comp == u"..") {
      if (cur.size() > base.size()) cur.resize(cur.rfind('/'));
      exists = true;
      continue;
    }
    for (char16_t c : comp) {
      if (IsBadNameChar(c)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
      }
    }
    std::string found;
    if (exists && FindEntry(cur, comp, found)) {
      cur += "/" + found;
    } else {
      cur += "/" + ToUtf8(comp);
      exists = false;
    }
  }
  if (exists && cur.size() > base.size()) Mapped().Add(root, p, cur);
  out = cur;
  return true;
}
}  // namespace

std::string CanonicalKey(const std::string& host_path) {
  return ToUtf8([&] {
    std::u16string w = ToUtf16(host_path);
    for (char16_t& c : w) c = WLower(c);
    return w;
  }());
}

std::string HostDirName(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  return slash == std::string::npos ? std::string() : host_path.substr(0, slash);
}

std::string HostBaseName(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  return slash == std::string::npos ? host_path : host_path.substr(slash + 1);
}

}  // namespace plat

WINBASEAPI BOOL PlatMapPath(LPCWSTR winPath, char* out, DWORD size) {
  std::string host;
  if (!out || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  out[0] = 0;
  if (!plat::MapPath(winPath, host)) return FALSE;
  if (host.size() >= size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memcpy(out, host.c_str(), host.size() + 1);
  return TRUE;
}

WINBASEAPI DWORD GetFullPathNameW(LPCWSTR name, DWORD size, LPWSTR out, LPWSTR* filePart) {
  if (filePart) *filePart = nullptr;
  if (!name || !name[0]) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::u16string p(name);
  for (char16_t& c : p)
    if (c == u'/') c = u'\\';
  std::u16string prefix;
  size_t pos;
  if (p.size() >= 2 && p[1] == u':') {
    prefix = p.substr(0, 2) + u"\\";
    pos = 2;
  } else if (p.rfind(u"\\\\", 0) == 0) {
    // "\\server\share" is the root of a UNC path; ".." stops there.
    size_t server_end = p.find(u'\\', 2);
    size_t share_end = server_end == std::u16string::npos ? std::u16string::npos : p.find(u'\\', server_end + 1);
    prefix = share_end == std::u16string::npos ? p : p.substr(0, share_end);
    prefix += u"\\";
    pos = share_end == std::u16string::npos ? p.size() : share_end;
  } else {
    prefix = u"C:\\";
    pos = 0;
  }
  std::vector<std::u16string> parts;
  while (pos < p.size()) {
    size_t next = p.find(u'\\', pos);
    if (next == std::u16string::npos) next = p.size();
    std::u16string comp = p.substr(pos, next - pos);
    pos = next + 1;
    if (comp.empty() || comp == u".") continue;
    if (comp == u"..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(comp);
  }
  std::u16string full = prefix;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) full += u'\\';
    full += parts[i];
  }
  bool trailing = p.back() == u'\\' && !parts.empty();
  if (trailing) full += u'\\';
  if (!out || size <= full.size()) return static_cast<DWORD>(full.size() + 1);
  memcpy(out, full.c_str(), (full.size() + 1) * sizeof(WCHAR));
  if (filePart && !trailing && !parts.empty()) *filePart = out + (full.size() - parts.back().size());
  return static_cast<DWORD>(full.size());
}
