// Spooler client of the stand-in OS (win/winspool.h, and the job controls of
// plat/spooler.h for tests and tools). Each printer is a folder
// <root>/spooler/printers/<EncodeName(name)>/ holding printer.ini (the
// PRINTER_INFO_2 fields), devmode.bin (its default device mode),
// data/<key>/.values (printer data, a key's values in one file) and
// jobs/<id>.ini.
// Drivers are <root>/spooler/drivers/<EncodeName(name)>.ini. Every file is
// replaced atomically, so other processes see whole old or whole new state.
#include <atomic>
#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "internal/identity.h"
#include "internal/plat_internal.h"
#include "internal/value_store.h"
#include "plat/load.h"
#include "plat/spooler.h"
#include "win/kernel.h"
#include "win/winspool.h"

namespace plat {
namespace {
constexpr char16_t kDriverDir[] = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\";
constexpr char16_t kDefaultEnvironment[] = u"Windows NT x86";
constexpr char16_t kDefaultDataKey[] = u"PrinterDriverData";
// The smallest device mode we store: the fields up to and including dmFields.
constexpr size_t kMinDevmode = offsetof(DEVMODEW, dmFields) + 4;

// A printer-data key's folder and the path of the pack file in it.
struct KeyPaths {
  std::string dir;
  std::string pack;
};

// An open printer: the folder it names and the rights it was opened with.
struct PrinterHandle {
  std::string dir;
  DWORD access = 0;
  // The paths of the data key last asked for (see DataKeyPaths), and the
  // printer folder it is in: a job reads hundreds of values of one key
  // through one handle, and each read shares these paths instead of making
  // its own copies.
  mutable std::mutex key_mu;
  mutable std::u16string last_key;
  mutable std::string last_key_parent;
  mutable std::shared_ptr<const KeyPaths> last_key_paths;
  // The pack of that key as a load of one thread last found it, and the
  // load's number then (see LoadEpoch): while the load has seen no change,
  // the next read of the key takes it without looking the file up again.
  mutable uint64_t last_pack_epoch = 0;
  mutable std::shared_ptr<const ValuePack> last_pack;
};

std::mutex g_mu;
std::map<uintptr_t, std::shared_ptr<PrinterHandle>>& Handles() {
  static auto* handles = new std::map<uintptr_t, std::shared_ptr<PrinterHandle>>;
  return *handles;
}
uintptr_t g_next_handle = 0x50000;

std::shared_ptr<PrinterHandle> GetHandle(HANDLE h) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = Handles().find(reinterpret_cast<uintptr_t>(h));
  return it == Handles().end() ? nullptr : it->second;
}

HANDLE NewHandle(const std::string& dir, DWORD access) {
  auto ph = std::make_shared<PrinterHandle>();
  ph->dir = dir;
  ph->access = access;
  std::lock_guard<std::mutex> lock(g_mu);
  uintptr_t h = g_next_handle;
  g_next_handle += 4;
  Handles()[h] = ph;
  return reinterpret_cast<HANDLE>(h);
}

std::string PrintersDir() { return Root() + "/spooler/printers"; }
std::string PrinterDir(std::u16string_view name) { return PrintersDir() + "/" + EncodeName(name); }
std::string DriverFile(std::u16string_view name) { return Root() + "/spooler/drivers/" + EncodeName(name) + ".ini"; }

// A name the spooler can keep: not empty, at most kPlatMaxPrinterNameChars
// units, no control character (a line break would split the records that
// carry it), no '/' or '\' (they separate a server from a printer and
// folders from files), and a stored folder name that fits a file name.
bool ValidPrinterName(const WCHAR* name) {
  const size_t n = WLen(name);
  if (n == 0 || n > kPlatMaxPrinterNameChars) return false;
  for (size_t i = 0; i < n; ++i)
    if (name[i] < 0x20 || name[i] == 0x7F || name[i] == u'/' || name[i] == u'\\') return false;
  return EncodeName(std::u16string_view(name, n)).size() <= NAME_MAX;
}

// The error of a failed write to the printer store, from errno: a full disk
// and a folder that may not be written are named; anything else is a write
// fault.
DWORD StoreError(int err) {
  // A file that may not grow (a quota, a size limit) is out of room too.
  if (err == EFBIG || err == EDQUOT) return ERROR_DISK_FULL;
  const DWORD e = ErrnoToWin(err);
  return e == ERROR_DISK_FULL || e == ERROR_ACCESS_DENIED ? e : static_cast<DWORD>(ERROR_WRITE_FAULT);
}

std::optional<std::u16string> Field(const Record& r, const char* key) {
  const std::string* v = r.Find(key);
  if (!v) return std::nullopt;
  return ToUtf16(*v);
}
DWORD Number(const Record& r, const char* key) {
  const std::string* v = r.Find(key);
  return v ? static_cast<DWORD>(strtoul(v->c_str(), nullptr, 10)) : 0;
}
void SetField(Record& r, const char* key, const WCHAR* v) {
  if (v) r.Set(key, ToUtf8(v));
}
void SetNumber(Record& r, const char* key, DWORD v) { r.Set(key, std::to_string(v)); }

// A printer record names its printer and its driver.
bool RecordIsWhole(const Record& rec) {
  const std::optional<std::u16string> name = Field(rec, "PrinterName"), driver = Field(rec, "DriverName");
  return name && !name->empty() && driver && !driver->empty();
}

// Files of the store (printer records, driver records, device modes,
// printer-data values) as last read in this process, each with the
// identity of the file it came from. Every write of the store replaces its file whole (a new inode and
// new times), so a file whose identity is unchanged still holds what was
// kept: a warm read costs one stat, and a change made by any process is seen
// by the next read, as with a fresh one. A file is read through one
// descriptor and kept under the identity of that descriptor, so what is
// kept is exactly the file of that identity. Inside a load (see
// plat/load.h) the stat is the load's: a file the load has seen is not
// asked again, so the libraries that load one printer's settings in one
// process check each file once.
struct FileId {
  dev_t dev;
  ino_t ino;
  off_t size;
  timespec mtime, ctime;
  bool operator==(const FileId& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};
FileId IdOf(const struct stat& st) { return FileId{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }
// What was read from each file, by path, with the identity it had.
template <typename T, size_t kEntries>
class KeptFiles {
 public:
  // The content of file as parse(bytes, T&) gives it, or null when the file
  // is missing, is no regular file, or cannot be read or parsed.
  template <typename Parse>
  std::shared_ptr<const T> Get(const std::string& file, Parse parse) {
    struct stat st;
    const int known = LoadKnows(file, st);
    if (known == 0) return nullptr;  // missing when the load looked
    std::shared_ptr<const T> kept;
    FileId kept_id{};
    {
      std::lock_guard<std::mutex> lock(mu_);
      auto it = kept_.find(file);
      if (it != kept_.end()) {
        kept_id = it->second.first;
        kept = it->second.second;
      }
    }
    // A file read before is checked by one stat (the load's, inside one).
    if (kept) {
      if (known < 0 && !LoadStat(file, st)) return nullptr;
      if (S_ISREG(st.st_mode) && IdOf(st) == kept_id) return kept;
    }
    // Read anew: one descriptor gives the bytes and the identity they had.
    std::string raw;
    if (!ReadRegularFile(file, raw, st)) {
      if (errno == ENOENT) LoadLearn(file, nullptr, ENOENT);
      return nullptr;
    }
    LoadLearn(file, &st, 0);
    // Made only for a file read anew: a warm read allocates nothing.
    auto fresh = std::make_shared<T>();
    if (!parse(raw, *fresh)) return nullptr;
    std::lock_guard<std::mutex> lock(mu_);
    if (kept_.size() >= kEntries) kept_.clear();
    kept_[file] = {IdOf(st), fresh};
    return fresh;
  }

 private:
  std::mutex mu_;
  // Hashed: the paths share a long prefix, which every comparison of an
  // ordered map would walk again.
  std::unordered_map<std::string, std::pair<FileId, std::shared_ptr<const T>>> kept_;
};

// Printer and driver records, device modes (of printers in use at once),
// and printer-data values (of the few printers a process uses).
KeptFiles<Record, 64>& KeptRecords() {
  static auto* kept = new KeptFiles<Record, 64>;  // outlives every static destructor
  return *kept;
}
KeptFiles<std::string, 64>& KeptBytes() {
  static auto* kept = new KeptFiles<std::string, 64>;
  return *kept;
}
KeptFiles<StoredValue, 1024>& KeptValues() {
  static auto* kept = new KeptFiles<StoredValue, 1024>;
  return *kept;
}
KeptFiles<ValuePack, 64>& KeptPacks() {
  static auto* kept = new KeptFiles<ValuePack, 64>;
  return *kept;
}

// The record in file, or null when it cannot be read (see KeptFiles).
std::shared_ptr<const Record> ReadKeptRecord(const std::string& file) {
  return KeptRecords().Get(file, [](std::string_view raw, Record& r) {
    RecordParse(raw, r);
    return true;
  });
}

// A handle's printer record, shared and read-only; null (ERROR_INVALID_HANDLE)
// when the printer was removed or renamed elsewhere since the handle was
// opened, or (ERROR_INVALID_DATA) when its record is damaged.
std::shared_ptr<const Record> KeptPrinter(const PrinterHandle& h) {
  std::shared_ptr<const Record> rec = ReadKeptRecord(h.dir + "/printer.ini");
  if (!rec) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A record without its name or driver is damaged: handed out, it would
  // send empty names on to the driver.
  if (!RecordIsWhole(*rec)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return rec;
}

// A handle's printer record; false (ERROR_INVALID_HANDLE) when the printer
// was removed or renamed elsewhere since the handle was opened.
bool LoadPrinter(const PrinterHandle& h, Record& rec) {
  std::shared_ptr<const Record> kept = ReadKeptRecord(h.dir + "/printer.ini");
  if (!kept) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  rec = *kept;
  // A record without its name or driver is damaged (ERROR_INVALID_DATA):
  // handed out, it would send empty names on to the driver.
  if (!RecordIsWhole(rec)) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  return true;
}

// A stored device mode's bytes as kept, or null when its file is missing.
std::shared_ptr<const std::string> KeptDevmode(const std::string& file) {
  return KeptBytes().Get(file, [](std::string_view raw, std::string& b) {
    b = raw;
    return true;
  });
}

// A stored device mode is accepted only when its own sizes account for the
// whole file (a torn or foreign file is treated as no device mode).
bool DevmodeIsWhole(const std::string& bytes) {
  if (bytes.size() < kMinDevmode) return false;
  WORD size, extra;
  memcpy(&size, bytes.data() + offsetof(DEVMODEW, dmSize), 2);
  memcpy(&extra, bytes.data() + offsetof(DEVMODEW, dmDriverExtra), 2);
  return size >= kMinDevmode && size_t{size} + extra == bytes.size();
}

bool LoadDevmode(const std::string& file, std::string& out) {
  std::shared_ptr<const std::string> bytes = KeptDevmode(file);
  if (!bytes) return false;
  out = *bytes;
  return DevmodeIsWhole(out);
}

// A caller's device mode as bytes; false when its sizes are not plausible.
bool DevmodeBytes(const DEVMODEW* dm, std::string& out) {
  WORD size, extra;
  memcpy(&size, reinterpret_cast<const BYTE*>(dm) + offsetof(DEVMODEW, dmSize), 2);
  memcpy(&extra, reinterpret_cast<const BYTE*>(dm) + offsetof(DEVMODEW, dmDriverExtra), 2);
  if (size < kMinDevmode || size > sizeof(DEVMODEW)) return false;
  out.assign(reinterpret_cast<const char*>(dm), size_t{size} + extra);
  return true;
}

bool CanAdminister(const PrinterHandle& h) {
  return (h.access & PRINTER_ACCESS_ADMINISTER) || CurrentIdentity()->admin;
}

// Lays records out in a caller's buffer: a measuring pass (base null) finds
// the size, a writing pass fills it at the same offsets.
struct Packer {
  BYTE* base = nullptr;
  size_t at = 0;

  BYTE* Take(size_t n, size_t align) {
    at = (at + align - 1) / align * align;
    BYTE* p = base ? base + at : nullptr;
    at += n;
    return p;
  }
  LPWSTR Str(const std::u16string& s) {
    size_t bytes = (s.size() + 1) * sizeof(WCHAR);
    BYTE* p = Take(bytes, sizeof(WCHAR));
    if (p) memcpy(p, s.c_str(), bytes);
    return reinterpret_cast<LPWSTR>(p);
  }
  LPWSTR Str(const std::optional<std::u16string>& s) { return s ? Str(*s) : nullptr; }
  // A double-NUL list.
  LPWSTR Multi(const std::vector<std::u16string>& items) {
    size_t chars = 1;
    for (const auto& i : items) chars += i.size() + 1;
    std::u16string joined;
    joined.reserve(chars);
    for (const auto& i : items) {
      joined += i;
      joined += u'\0';
    }
    joined += u'\0';
    size_t bytes = (joined.size() + (items.empty() ? 1 : 0)) * sizeof(WCHAR);
    BYTE* p = Take(bytes, sizeof(WCHAR));
    if (p) {
      memset(p, 0, bytes);
      memcpy(p, joined.data(), joined.size() * sizeof(WCHAR));
    }
    return reinterpret_cast<LPWSTR>(p);
  }
  LPDEVMODEW Devmode(const std::string& dm) {
    if (dm.empty()) return nullptr;
    BYTE* p = Take(dm.size(), 8);
    if (p) memcpy(p, dm.data(), dm.size());
    return reinterpret_cast<LPDEVMODEW>(p);
  }
};

// The two-call protocol around a packing function: measure, check the
// caller's buffer, fill. fill(packer) is run once or twice.
template <typename Fill>
BOOL PackInto(LPBYTE buffer, DWORD size, LPDWORD needed, Fill fill) {
  if (!needed) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Packer measure;
  fill(measure);
  if (measure.at > 0xFFFFFFFFu) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  *needed = static_cast<DWORD>(measure.at);
  if (!buffer || size < measure.at) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  Packer write;
  write.base = buffer;
  fill(write);
  return TRUE;
}

template <typename T>
void PutRecord(BYTE* at, const T& rec) {
  if (at) memcpy(at, &rec, sizeof rec);
}

DWORD CountJobs(const std::string& dir);

// A printer's answer as GetPrinterW and EnumPrintersW hand it out: the
// record's texts converted once, its device mode and its number of jobs.
struct PrinterAnswer {
  std::optional<std::u16string> server, name, share, port, driver, comment, location, sep_file, processor, datatype,
      parameters;
  std::string devmode;
  DWORD attributes = 0, priority = 0, default_priority = 0, start_time = 0, until_time = 0, status = 0, jobs = 0,
        average_ppm = 0;
};

PrinterAnswer AnswerOf(const Record& r, std::string dm, DWORD jobs) {
  PrinterAnswer a;
  a.server = Field(r, "ServerName");
  a.name = Field(r, "PrinterName");
  a.share = Field(r, "ShareName");
  a.port = Field(r, "PortName");
  a.driver = Field(r, "DriverName");
  a.comment = Field(r, "Comment");
  a.location = Field(r, "Location");
  a.sep_file = Field(r, "SepFile");
  a.processor = Field(r, "PrintProcessor");
  a.datatype = Field(r, "Datatype");
  a.parameters = Field(r, "Parameters");
  a.devmode = std::move(dm);
  a.attributes = Number(r, "Attributes");
  a.priority = Number(r, "Priority");
  a.default_priority = Number(r, "DefaultPriority");
  a.start_time = Number(r, "StartTime");
  a.until_time = Number(r, "UntilTime");
  a.status = Number(r, "Status");
  a.jobs = jobs;
  a.average_ppm = Number(r, "AveragePPM");
  return a;
}

PRINTER_INFO_2W FillPrinterInfo2(Packer& p, const PrinterAnswer& a) {
  PRINTER_INFO_2W info{};
  info.pServerName = p.Str(a.server);
  info.pPrinterName = p.Str(a.name);
  info.pShareName = p.Str(a.share);
  info.pPortName = p.Str(a.port);
  info.pDriverName = p.Str(a.driver);
  info.pComment = p.Str(a.comment);
  info.pLocation = p.Str(a.location);
  info.pDevMode = p.Devmode(a.devmode);
  info.pSepFile = p.Str(a.sep_file);
  info.pPrintProcessor = p.Str(a.processor);
  info.pDatatype = p.Str(a.datatype);
  info.pParameters = p.Str(a.parameters);
  info.Attributes = a.attributes;
  info.Priority = a.priority;
  info.DefaultPriority = a.default_priority;
  info.StartTime = a.start_time;
  info.UntilTime = a.until_time;
  info.Status = a.status;
  info.cJobs = a.jobs;
  info.AveragePPM = a.average_ppm;
  return info;
}

// The kept bytes of a printer's device mode file, or null when it names
// none that can be read.
std::shared_ptr<const std::string> PrinterDevmodeFile(const std::string& dir, const Record& r) {
  const std::string* file = r.Find("DevModeFile");
  if (!file || file->find('/') != std::string::npos) return nullptr;
  return KeptDevmode(dir + "/" + *file);
}

std::string DevmodeOrNone(const std::shared_ptr<const std::string>& bytes) {
  return bytes && DevmodeIsWhole(*bytes) ? *bytes : std::string();
}

// Answers built for a printer, each kept with the files it was built from
// as KeptFiles gave them: the same kept files (no file replaced since, by
// any process or writer) give the same answer without converting their
// texts again. Holding the files keeps their addresses from being reused.
template <typename T>
class KeptAnswers {
 public:
  using Sources = std::array<std::shared_ptr<const void>, 2>;
  std::shared_ptr<const T> Find(const std::string& dir, const Sources& from, DWORD count) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = kept_.find(dir);
    if (it == kept_.end() || it->second.count != count) return nullptr;
    for (size_t i = 0; i < from.size(); ++i)
      if (it->second.from[i].get() != from[i].get()) return nullptr;
    return it->second.answer;
  }
  void Keep(const std::string& dir, Sources from, DWORD count, std::shared_ptr<const T> answer) {
    std::lock_guard<std::mutex> lock(mu_);
    if (kept_.size() >= 64 && !kept_.count(dir)) kept_.clear();
    kept_[dir] = Entry{std::move(from), count, std::move(answer)};
  }

 private:
  struct Entry {
    Sources from;
    DWORD count = 0;
    std::shared_ptr<const T> answer;
  };
  std::mutex mu_;
  std::unordered_map<std::string, Entry> kept_;
};

// A handle's printer as GetPrinterW answers it; null, with the error of
// KeptPrinter, when its record is missing or damaged.
std::shared_ptr<const PrinterAnswer> PrinterAnswerOf(const PrinterHandle& h) {
  static auto* kept = new KeptAnswers<PrinterAnswer>;  // outlives every static destructor
  std::shared_ptr<const Record> rec = KeptPrinter(h);
  if (!rec) return nullptr;
  std::shared_ptr<const std::string> dm = PrinterDevmodeFile(h.dir, *rec);
  const DWORD jobs = CountJobs(h.dir);
  const KeptAnswers<PrinterAnswer>::Sources from{rec, dm};
  if (std::shared_ptr<const PrinterAnswer> a = kept->Find(h.dir, from, jobs)) return a;
  auto a = std::make_shared<const PrinterAnswer>(AnswerOf(*rec, DevmodeOrNone(dm), jobs));
  kept->Keep(h.dir, from, jobs, a);
  return a;
}

// A printer's driver as GetPrinterDriverW answers it at level 3 (level 2
// is its first part).
struct DriverAnswer {
  DWORD version = 0;
  std::u16string environment;
  std::optional<std::u16string> name, driver_path, data_file, config_file, help_file, monitor, data_type;
  std::vector<std::u16string> dependent_files;
};

// A handle's driver; null, with the error set, when the printer's record
// is missing or damaged or its driver is not installed.
std::shared_ptr<const DriverAnswer> DriverAnswerOf(const PrinterHandle& h) {
  static auto* kept = new KeptAnswers<DriverAnswer>;  // outlives every static destructor
  std::shared_ptr<const Record> rec = KeptPrinter(h);
  if (!rec) return nullptr;
  auto driver = Field(*rec, "DriverName");
  std::shared_ptr<const Record> kept_drv = driver ? ReadKeptRecord(DriverFile(*driver)) : nullptr;
  if (!kept_drv) {
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return nullptr;
  }
  const KeptAnswers<DriverAnswer>::Sources from{kept_drv, nullptr};
  if (std::shared_ptr<const DriverAnswer> a = kept->Find(h.dir, from, 0)) return a;
  const Record& drv = *kept_drv;
  auto a = std::make_shared<DriverAnswer>();
  a->version = Number(drv, "Version");
  a->environment = Field(drv, "Environment").value_or(kDefaultEnvironment);
  a->name = Field(drv, "Name");
  a->driver_path = Field(drv, "DriverPath");
  a->data_file = Field(drv, "DataFile");
  a->config_file = Field(drv, "ConfigFile");
  a->help_file = Field(drv, "HelpFile");
  a->monitor = Field(drv, "MonitorName");
  a->data_type = Field(drv, "DefaultDataType");
  if (auto d = Field(drv, "DependentFiles")) {
    size_t pos = 0;
    while (pos <= d->size()) {
      size_t bar = d->find(u'|', pos);
      if (bar == std::u16string::npos) bar = d->size();
      if (bar > pos) a->dependent_files.push_back(d->substr(pos, bar - pos));
      pos = bar + 1;
    }
  }
  kept->Keep(h.dir, from, 0, a);
  return a;
}

std::u16string WithDriverDir(const WCHAR* name) {
  std::u16string n = name;
  if (n.find(u'\\') == std::u16string::npos && n.find(u':') == std::u16string::npos) return kDriverDir + n;
  return n;
}

// Printer data ----------------------------------------------------------------

// A data key's folder holds its values in one pack file. A folder written
// before packs were kept holds a file per value instead: it is read as it
// is, and its first write folds those files into the pack.
std::string PackPath(const std::string& key_dir) { return key_dir + "/.values"; }

std::shared_ptr<const KeyPaths> DataKeyPaths(const PrinterHandle& h, std::u16string_view key) {
  std::lock_guard<std::mutex> lock(h.key_mu);
  // The key compared as bytes: one block compare, not a unit at a time.
  const bool same_key = h.last_key.size() == key.size() &&
                        memcmp(h.last_key.data(), key.data(), key.size() * sizeof(char16_t)) == 0;
  if (!h.last_key_paths || !same_key || h.last_key_parent != h.dir) {
    std::string dir = KeyPath(h.dir + "/data", key, "");
    std::string pack = PackPath(dir);
    h.last_key_paths = std::make_shared<const KeyPaths>(KeyPaths{std::move(dir), std::move(pack)});
    h.last_key = key;
    h.last_key_parent = h.dir;
    h.last_pack_epoch = 0;
    h.last_pack.reset();
  }
  return h.last_key_paths;
}

std::string DataKeyDir(const PrinterHandle& h, std::u16string_view key) { return DataKeyPaths(h, key)->dir; }

// The key's pack, or null when there is none: when the key has no folder
// (no values), when its pack is damaged (a file that fails its checks, which
// damaged tells: no value of it can be trusted), or when its folder keeps a
// file per value, which legacy tells. Inside a load a key without a folder
// costs one stat, however many values are asked.
std::shared_ptr<const ValuePack> KeptPack(const KeyPaths& key, bool* legacy, bool* damaged) {
  const std::string& key_dir = key.dir;
  const std::string& file = key.pack;
  std::shared_ptr<const ValuePack> pack = KeptPacks().Get(file, PackParse);
  struct stat st;
  *legacy = false;
  *damaged = false;
  if (pack || !LoadStat(key_dir, st) || !S_ISDIR(st.st_mode)) return pack;
  if (LoadStat(file, st)) *damaged = true;
  else *legacy = errno == ENOENT;
  return pack;
}

// KeptPack of the key whose paths the handle made last (DataKeyPaths):
// inside a load a pack found is kept with the handle under the load's
// number, and the load's next reads of the key take it while the number
// holds. A key without one is looked up each time, as KeptPack does.
std::shared_ptr<const ValuePack> HandleKeptPack(const PrinterHandle& h, const std::shared_ptr<const KeyPaths>& paths,
                                                bool* legacy, bool* damaged) {
  // The number first: a change made while the pack is looked up moves it.
  const uint64_t epoch = LoadEpoch();
  if (epoch != 0) {
    std::lock_guard<std::mutex> lock(h.key_mu);
    if (h.last_pack_epoch == epoch && h.last_key_paths == paths) {
      *legacy = false;
      *damaged = false;
      return h.last_pack;
    }
  }
  std::shared_ptr<const ValuePack> pack = KeptPack(*paths, legacy, damaged);
  if (epoch != 0 && pack) {
    std::lock_guard<std::mutex> lock(h.key_mu);
    // Kept only for the paths the handle still holds: those of another
    // key are not compared again.
    if (h.last_key_paths == paths) {
      h.last_pack_epoch = epoch;
      h.last_pack = pack;
    }
  }
  return pack;
}

// Printer-data values set or removed inside a batch (PlatDataBatchBegin),
// by key folder in the order first set, held here until the batch ends and
// then written with one rewrite of each key's pack: a walk that stores a
// few hundred values of one key replaces its file once, not once per value.
// Nothing is held across the batch: each key is updated at the end under
// its lock as any write is, so values another process wrote meanwhile are
// kept. Every thread of this process reads a held value as set, and a held
// removal as gone. A key's held removals are made before its held values
// are set, which is the order they were made in as long as no name is both:
// a removal of a name held as set drops it from what is held (and is held
// itself only when the name was stored before), and a set of a name held
// as removed writes what the key holds first. Any write outside a batch to a key with
// values held writes them first too, so writes land in the order they were
// made. The mutex is held while a batch is written, so a write made
// meanwhile waits.
struct HeldKey {
  std::string dir;
  ValuePack pack;
  std::vector<std::u16string> removed;
  bool Removed(std::u16string_view name) const {
    for (const std::u16string& r : removed)
      if (StoreNameEqual(r, name)) return true;
    return false;
  }
};
std::mutex g_batch_mu;
int g_batch_depth = 0;
bool g_batch_failed = false;  // a held value written before the batch's end failed
std::vector<HeldKey>& HeldKeys() {
  static auto* held = new std::vector<HeldKey>;  // outlives every static destructor
  return *held;
}

// Whether any key has values held: a read finds out without the mutex
// that nothing is (changed with HeldKeys, under g_batch_mu).
std::atomic<bool> g_data_held{false};

HeldKey* FindHeld(const std::string& dir) {
  for (HeldKey& k : HeldKeys())
    if (k.dir == dir) return &k;
  return nullptr;
}

// Starts holding values for key folder dir (g_batch_mu held).
HeldKey& HoldKey(const std::string& dir) {
  HeldKey& key = HeldKeys().emplace_back(HeldKey{dir, ValuePack{}, {}});
  g_data_held.store(true, std::memory_order_release);
  return key;
}

// What a batch holds for name in key folder dir.
enum class Held { kNothing, kSet, kRemoved };

// The value held for name in key folder dir: kSet with it copied into *out,
// kRemoved when its removal is held.
Held ReadHeld(const std::string& dir, std::u16string_view name, StoredValue* out) {
  if (!g_data_held.load(std::memory_order_acquire)) return Held::kNothing;
  std::lock_guard<std::mutex> guard(g_batch_mu);
  const HeldKey* key = FindHeld(dir);
  if (!key) return Held::kNothing;
  if (const StoredValue* v = key->pack.Find(name)) {
    *out = *v;
    return Held::kSet;
  }
  return key->Removed(name) ? Held::kRemoved : Held::kNothing;
}

// A value's answer to a read: its size, its type, and its bytes when they
// fit.
DWORD CopyOut(const StoredValue& v, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed) {
  *needed = static_cast<DWORD>(v.data.size());
  if (type) *type = v.type;
  if (size < v.data.size()) return ERROR_MORE_DATA;
  if (!v.data.empty()) memcpy(data, v.data.data(), v.data.size());
  return ERROR_SUCCESS;
}

// What ReadKept answers when the read is not one it can take.
constexpr DWORD kNotKept = ~DWORD{0};

// A read inside a load of a value of the key the handle read last, while
// the pack the load found for it is kept with the handle (see
// HandleKeptPack): answered from that pack under the handle's lock, so a
// load's run of reads of one key shares no paths or pack and looks up no
// file. Any other read (none kept, another key, a value the pack lacks,
// values held by a batch) is kNotKept, for ReadData to look up.
DWORD ReadKept(const PrinterHandle& h, std::u16string_view key, std::u16string_view name, LPDWORD type,
               LPBYTE data, DWORD size, LPDWORD needed) {
  if (g_data_held.load(std::memory_order_acquire)) return kNotKept;
  const uint64_t epoch = LoadEpoch();
  if (epoch == 0) return kNotKept;
  std::lock_guard<std::mutex> lock(h.key_mu);
  if (!h.last_pack || h.last_pack_epoch != epoch || h.last_key.size() != key.size() ||
      memcmp(h.last_key.data(), key.data(), key.size() * sizeof(char16_t)) != 0 || h.last_key_parent != h.dir)
    return kNotKept;
  const StoredValue* v = h.last_pack->Find(name);
  return v ? CopyOut(*v, type, data, size, needed) : kNotKept;
}

DWORD ReadData(HANDLE printer, std::u16string_view key, LPCWSTR value, LPDWORD type, LPBYTE data, DWORD size,
               LPDWORD needed) {
  auto h = GetHandle(printer);
  if (!h) return ERROR_INVALID_HANDLE;
  if (key.empty() || !value || !needed || (!data && size > 0))
    return IsDir(h->dir) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE;
  const std::u16string_view name(value);
  if (const DWORD kept = ReadKept(*h, key, name, type, data, size, needed); kept != kNotKept) return kept;
  // A value found in the printer's folder shows the printer is still
  // there; only a value not found asks whether its printer is.
  const std::shared_ptr<const KeyPaths> paths = DataKeyPaths(*h, key);
  const std::string& dir = paths->dir;
  // A value set in a batch not yet written is read as set.
  StoredValue held;
  std::shared_ptr<const ValuePack> pack;
  std::shared_ptr<const StoredValue> single;
  const StoredValue* found = nullptr;
  const Held in_batch = ReadHeld(dir, name, &held);
  if (in_batch == Held::kSet) {
    found = &held;
  } else if (in_batch == Held::kNothing) {
    bool legacy = false, damaged = false;
    pack = HandleKeptPack(*h, paths, &legacy, &damaged);
    // Damage is told, not read as a key without values.
    if (damaged) return ERROR_FILE_CORRUPT;
    found = pack ? pack->Find(name) : nullptr;
    if (legacy) {
      single = KeptValues().Get(ValuePath(dir, name, ""), [](std::string_view raw, StoredValue& v) { return ValueParse(raw, v); });
      found = single.get();
    }
  }
  if (!found) {
    struct stat st;
    if (!LoadStat(h->dir, st) || !S_ISDIR(st.st_mode)) return ERROR_INVALID_HANDLE;
    *needed = 0;
    return ERROR_FILE_NOT_FOUND;
  }
  return CopyOut(*found, type, data, size, needed);
}

// The pack the last update of each key in this process wrote, with the
// identity of the file it became. The next update of the key, under the
// key's lock, finds by one stat that the file is still the one written and
// changes the pack it holds instead of reading and parsing the file again;
// a file any other process replaced since is a new inode with new times,
// and is read anew. Taken out while an update uses it. bytes are the
// file's.
struct WrittenPack {
  FileId id;
  ValuePack pack;
  std::string bytes;
};
std::mutex g_written_mu;
std::unordered_map<std::string, WrittenPack>& WrittenPacks() {
  static auto* packs = new std::unordered_map<std::string, WrittenPack>;  // outlives every static destructor
  return *packs;
}

// The pack last written to file and its bytes, when the file is still
// that one; taken out of the table.
bool TakeWrittenPack(const std::string& file, ValuePack& out, std::string& bytes) {
  WrittenPack written;
  {
    std::lock_guard<std::mutex> guard(g_written_mu);
    auto it = WrittenPacks().find(file);
    if (it == WrittenPacks().end()) return false;
    written = std::move(it->second);
    WrittenPacks().erase(it);
  }
  struct stat st;
  if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(IdOf(st) == written.id)) return false;
  out = std::move(written.pack);
  bytes = std::move(written.bytes);
  return true;
}

// Keeps pack, whose bytes are bytes, as what file now holds (called under
// the key's lock, right after the write, so the identity is that of the
// file written).
void KeepWrittenPack(const std::string& file, ValuePack&& pack, std::string&& bytes) {
  struct stat st;
  if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  std::lock_guard<std::mutex> guard(g_written_mu);
  if (WrittenPacks().size() >= 64) WrittenPacks().clear();
  WrittenPacks()[file] = WrittenPack{IdOf(st), std::move(pack), std::move(bytes)};
}

// Changes a key's pack under the key's lock, so that processes writing
// values of one key at once lose none of each other's: the pack is read
// fresh (or taken from this process's last write of it, when the file is
// still that one), changed by change(pack) (false: nothing to change,
// nothing written) and replaced whole, unless its bytes come out as the
// file holds them already (values set to what they were). A folder of
// per-value files is folded into the pack, whose files are removed once
// the pack holds them.
// A damaged pack, whose values no reader can trust, is kept beside the key
// as ".values.damaged" (for whoever can mend it) and the key started
// afresh.
template <typename Change>
DWORD UpdatePack(const std::string& dir, Change change) {
  FileLock lock("printer-data", dir);
  if (!lock.held()) return ERROR_WRITE_FAULT;
  const std::string file = PackPath(dir);
  ValuePack pack;
  std::string raw;
  struct stat st;
  bool folded = false;
  bool read = false;  // raw holds the bytes pack was read from
  if (TakeWrittenPack(file, pack, raw)) {
    // The file is the one this process wrote last: pack holds it.
    read = true;
  } else if (ReadRegularFile(file, raw, st)) {
    read = PackParse(raw, pack);
    if (!read) {
      pack = ValuePack{};
      if (!WriteFileAtomic(file + ".damaged", raw)) return ERROR_WRITE_FAULT;
    }
  } else if (errno == ENOENT) {
    for (StoredValue& v : ValueList(dir, "")) pack.Add(std::move(v));
    folded = !pack.values.empty();
  } else {
    return ERROR_WRITE_FAULT;
  }
  if (!change(pack)) return ERROR_FILE_NOT_FOUND;
  std::string bytes = PackBytes(pack);
  if (!(read && bytes == raw) && !WriteFileAtomic(file, bytes)) return ERROR_WRITE_FAULT;
  if (folded) {
    const FileChangeNote note;
    for (const StoredValue& v : pack.values) unlink(ValuePath(dir, v.name, "").c_str());
  }
  KeepWrittenPack(file, std::move(pack), std::move(bytes));
  return ERROR_SUCCESS;
}

// The injected printer-data write failure (PlatFailPrinterDataWriteAfter).
std::atomic<LONG> g_data_fail_after{-1};

bool DataWriteFails() {
  LONG left = g_data_fail_after.load();
  while (left >= 0) {
    if (g_data_fail_after.compare_exchange_weak(left, left - 1)) return left == 0;
  }
  return false;
}

// Writes the values held for one key (g_batch_mu held); the key is no
// longer held after.
DWORD WriteHeld(std::vector<HeldKey>::iterator it) {
  HeldKey key = std::move(*it);
  HeldKeys().erase(it);
  g_data_held.store(!HeldKeys().empty(), std::memory_order_release);
  return UpdatePack(key.dir, [&](ValuePack& pack) {
    for (const std::u16string& name : key.removed) pack.Erase(name);
    for (const StoredValue& v : key.pack.values) pack.Set(v.name, v.type, v.data);
    return true;
  });
}

// Writes every key's held values, each in turn (g_batch_mu held): false
// when one could not be written.
bool WriteAllHeldKeys() {
  bool ok = true;
  while (!HeldKeys().empty())
    if (WriteHeld(HeldKeys().begin()) != ERROR_SUCCESS) ok = false;
  return ok;
}

// Writes what is held for dir, if anything (g_batch_mu held).
DWORD WriteHeldOf(const std::string& dir) {
  for (auto it = HeldKeys().begin(); it != HeldKeys().end(); ++it)
    if (it->dir == dir) return WriteHeld(it);
  return ERROR_SUCCESS;
}

// Whether a batch is open and holds values of the key folder dir already.
bool KeyHeldInBatch(const std::string& dir) {
  std::lock_guard<std::mutex> guard(g_batch_mu);
  return g_batch_depth > 0 && FindHeld(dir) != nullptr;
}

DWORD WriteData(HANDLE printer, LPCWSTR key, LPCWSTR value, DWORD type, LPBYTE data, DWORD size) {
  if (DataWriteFails()) return ERROR_WRITE_FAULT;
  auto h = GetHandle(printer);
  if (!h) return ERROR_INVALID_HANDLE;
  // The first value a batch holds for a key found its printer there and
  // made the key's folders; the key's later values in the batch are held
  // beside it without asking again (a walk of a few hundred values would
  // stat three folders for each). Should the printer go meanwhile, the
  // batch's end fails to write the key, as it would for a printer removed
  // just after the last write.
  const std::string dir = key && key[0] ? DataKeyDir(*h, key) : std::string();
  const bool held = !dir.empty() && KeyHeldInBatch(dir);
  if (!held && !IsDir(h->dir)) return ERROR_INVALID_HANDLE;
  if (!key || !key[0] || !value || (!data && size > 0)) return ERROR_INVALID_PARAMETER;
  if (size > kMaxValueBytes) return ERROR_NOT_ENOUGH_MEMORY;
  if (!CanAdminister(*h)) return ERROR_ACCESS_DENIED;
  if (!held && (!MakeDirs(h->dir + "/data") || !KeyCreate(dir, key, nullptr))) return ERROR_WRITE_FAULT;
  std::string_view bytes(reinterpret_cast<const char*>(data), data ? size : 0);
  std::lock_guard<std::mutex> guard(g_batch_mu);
  if (g_batch_depth > 0) {
    HeldKey* key = FindHeld(dir);
    if (key && key->Removed(value)) {
      if (WriteHeldOf(dir) != ERROR_SUCCESS) return ERROR_WRITE_FAULT;
      key = nullptr;
    }
    if (!key) key = &HoldKey(dir);
    key->pack.Set(value, type, bytes);
    return ERROR_SUCCESS;
  }
  if (WriteHeldOf(dir) != ERROR_SUCCESS) return ERROR_WRITE_FAULT;
  return UpdatePack(dir, [&](ValuePack& pack) {
    pack.Set(value, type, bytes);
    return true;
  });
}

DWORD RemoveData(HANDLE printer, LPCWSTR key, LPCWSTR value) {
  auto h = GetHandle(printer);
  if (!h || !IsDir(h->dir)) return ERROR_INVALID_HANDLE;
  if (!key || !key[0] || !value) return ERROR_INVALID_PARAMETER;
  if (!CanAdminister(*h)) return ERROR_ACCESS_DENIED;
  const std::shared_ptr<const KeyPaths> paths = DataKeyPaths(*h, key);
  const std::string& dir = paths->dir;
  if (!IsDir(dir)) return ERROR_FILE_NOT_FOUND;
  std::lock_guard<std::mutex> guard(g_batch_mu);
  if (g_batch_depth > 0) {
    // Held like a write when the key's stored values tell whether the
    // value is there; a key of per-value files or a damaged pack is
    // updated now, which folds or sets it aside. A value held as set is
    // no longer held; a removal is held only for a value stored before.
    bool legacy = false, damaged = false;
    std::shared_ptr<const ValuePack> pack = KeptPack(*paths, &legacy, &damaged);
    if (!legacy && !damaged) {
      HeldKey* key = FindHeld(dir);
      if (key && key->Removed(value)) return ERROR_FILE_NOT_FOUND;
      const bool was_held = key && key->pack.Erase(value);
      const bool stored = pack && pack->Find(value);
      if (stored) {
        if (!key) key = &HoldKey(dir);
        key->removed.emplace_back(value);
      }
      return was_held || stored ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    }
  }
  if (WriteHeldOf(dir) != ERROR_SUCCESS) return ERROR_WRITE_FAULT;
  const DWORD e = UpdatePack(dir, [&](ValuePack& pack) { return pack.Erase(value); });
  return e == ERROR_SUCCESS || e == ERROR_FILE_NOT_FOUND ? e : static_cast<DWORD>(ERROR_WRITE_FAULT);
}

// Forms -----------------------------------------------------------------------

// The machine's built-in forms, in the order of their paper codes; sizes in
// thousandths of a millimetre, the imageable area the whole sheet.
struct FormRow {
  const char16_t* name;
  LONG width;
  LONG height;
};
constexpr FormRow kForms[] = {
    {u"Letter", 215900, 279400},         {u"Tabloid", 279400, 431800},
    {u"Legal", 215900, 355600},          {u"Statement", 139700, 215900},
    {u"Executive", 184150, 266700},      {u"A3", 297000, 420000},
    {u"A4", 210000, 297000},             {u"A5", 148000, 210000},
    {u"B4 (JIS)", 257000, 364000},       {u"B5 (JIS)", 182000, 257000},
    {u"Envelope #10", 104775, 241300},   {u"Envelope DL", 110000, 220000},
    {u"Envelope C5", 162000, 229000},    {u"Envelope Monarch", 98425, 190500},
    {u"Japanese Postcard", 100000, 148000},
};

// Jobs ------------------------------------------------------------------------

std::string JobsDir(const std::string& dir) { return dir + "/jobs"; }

DWORD CountJobs(const std::string& dir) {
  DWORD n = 0;
  std::string jobs = JobsDir(dir);
  // A printer that never had a job has no folder for them: one stat, the
  // load's, answers without opening anything.
  struct stat st;
  if (!LoadStat(jobs, st) || !S_ISDIR(st.st_mode)) return 0;
  if (DIR* d = opendir(jobs.c_str())) {
    while (dirent* e = readdir(d)) {
      size_t len = strlen(e->d_name);
      if (e->d_name[0] != '.' && len > 4 && strcmp(e->d_name + len - 4, ".ini") == 0) ++n;
    }
    closedir(d);
  }
  return n;
}

DWORD NextJobId() {
  FileLock lock("spooler", "job-id");
  std::string file = Root() + "/spooler/next-job-id";
  std::string text;
  DWORD id = 1;
  if (ReadWholeFile(file, text)) id = static_cast<DWORD>(strtoul(text.c_str(), nullptr, 10));
  if (id == 0) id = 1;
  if (!WriteFileAtomic(file, std::to_string(id + 1))) return 0;
  return id;
}

std::string TimeText(const SYSTEMTIME& t) {
  char buf[64];
  snprintf(buf, sizeof buf, "%u %u %u %u %u %u %u %u", t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute,
           t.wSecond, t.wMilliseconds);
  return buf;
}
SYSTEMTIME ParseTime(const std::string* text) {
  SYSTEMTIME t{};
  unsigned v[8] = {};
  if (text && sscanf(text->c_str(), "%u %u %u %u %u %u %u %u", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                     &v[7]) == 8) {
    WORD* f[8] = {&t.wYear, &t.wMonth, &t.wDayOfWeek, &t.wDay, &t.wHour, &t.wMinute, &t.wSecond, &t.wMilliseconds};
    for (int i = 0; i < 8; ++i) *f[i] = static_cast<WORD>(v[i]);
  }
  return t;
}
}  // namespace
}  // namespace plat

using plat::Field;
using plat::Number;
using plat::Record;

WINBASEAPI BOOL OpenPrinterW(LPWSTR name, LPHANDLE printer, LPPRINTER_DEFAULTSW defaults) {
  if (!printer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *printer = nullptr;
  if (!name || !plat::ValidPrinterName(name) || plat::Root().empty()) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  std::string dir = plat::PrinterDir(name);
  // Inside a load, the printer's record is checked as the load checks its
  // files: once, and not again while nothing was changed since.
  struct stat record;
  if (!plat::LoadStat(dir + "/printer.ini", record) || !S_ISREG(record.st_mode)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  DWORD access = defaults ? defaults->DesiredAccess : 0;
  if (access & GENERIC_READ) access |= PRINTER_READ;
  if (access & GENERIC_WRITE) access |= PRINTER_WRITE;
  if (access & GENERIC_EXECUTE) access |= PRINTER_EXECUTE;
  if (access & GENERIC_ALL) access |= PRINTER_ALL_ACCESS;
  access &= ~static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
  if (access == 0) access = PRINTER_ACCESS_USE;
  if ((access & PRINTER_ACCESS_ADMINISTER) && !plat::CurrentIdentity()->admin) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  *printer = plat::NewHandle(dir, access);
  return TRUE;
}

WINBASEAPI BOOL ClosePrinter(HANDLE printer) {
  std::lock_guard<std::mutex> lock(plat::g_mu);
  if (plat::Handles().erase(reinterpret_cast<uintptr_t>(printer)) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

WINBASEAPI BOOL PlatPrinterIdentity(HANDLE printer, WCHAR* identity, DWORD chars, BOOL* may_write) {
  std::shared_ptr<plat::PrinterHandle> h = plat::GetHandle(printer);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Every printer of the stand-in is local (no server part); the printer is
  // its stored name, which folds the case as OpenPrinterW's lookup does.
  const size_t slash = h->dir.rfind('/');
  const std::u16string name = plat::ToUtf16(std::string_view(h->dir).substr(slash == std::string::npos ? 0 : slash + 1));
  if (!identity || name.size() + 1 > chars) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(name.begin(), name.end(), identity);
  identity[name.size()] = 0;
  if (may_write) *may_write = plat::CanAdminister(*h) ? TRUE : FALSE;
  return TRUE;
}

WINBASEAPI BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  auto h = plat::GetHandle(printer);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (level != 2 && level != 4) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  std::shared_ptr<const plat::PrinterAnswer> a = plat::PrinterAnswerOf(*h);
  if (!a) return FALSE;
  if (level == 4) {
    return plat::PackInto(buffer, size, needed, [&](plat::Packer& p) {
      BYTE* at = p.Take(sizeof(PRINTER_INFO_4W), 8);
      PRINTER_INFO_4W info{};
      info.pPrinterName = p.Str(a->name);
      info.pServerName = p.Str(a->server);
      info.Attributes = a->attributes;
      plat::PutRecord(at, info);
    });
  }
  return plat::PackInto(buffer, size, needed, [&](plat::Packer& p) {
    BYTE* at = p.Take(sizeof(PRINTER_INFO_2W), 8);
    plat::PutRecord(at, plat::FillPrinterInfo2(p, *a));
  });
}

WINBASEAPI BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                              LPDWORD returned) {
  if (!needed || !returned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *returned = 0;
  if (level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  std::vector<plat::PrinterAnswer> list;
  for (const auto& k : plat::KeyList(plat::PrintersDir(), "")) {
    // A printer being made or removed, or one whose record is damaged, is
    // left out; opening it by name tells which. The record is read through
    // the kept files, so a printer opened after the listing costs a stat.
    const std::shared_ptr<const Record> rec = plat::ReadKeptRecord(k.path + "/printer.ini");
    if (!rec || !plat::RecordIsWhole(*rec)) continue;
    list.push_back(
        plat::AnswerOf(*rec, plat::DevmodeOrNone(plat::PrinterDevmodeFile(k.path, *rec)), plat::CountJobs(k.path)));
  }
  std::sort(list.begin(), list.end(), [](const plat::PrinterAnswer& a, const plat::PrinterAnswer& b) {
    return plat::EncodeName(a.name.value_or(u"")) < plat::EncodeName(b.name.value_or(u""));
  });
  BOOL ok = plat::PackInto(buffer, size, needed, [&](plat::Packer& p) {
    BYTE* at = p.Take(sizeof(PRINTER_INFO_2W) * list.size(), 8);
    for (size_t i = 0; i < list.size(); ++i) {
      PRINTER_INFO_2W info = plat::FillPrinterInfo2(p, list[i]);
      plat::PutRecord(at ? at + i * sizeof info : nullptr, info);
    }
  });
  if (ok) *returned = static_cast<DWORD>(list.size());
  return ok;
}

WINBASEAPI BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD command) {
  auto h = plat::GetHandle(printer);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Record rec;
  if (!plat::LoadPrinter(*h, rec)) return FALSE;
  if (!plat::CanAdminister(*h)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (level != 0 && !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string new_devmode;
  const char* devmode_file = nullptr;
  std::string traced;  // the value the trace line shows
  switch (level) {
    case 0: {
      if (command < PRINTER_CONTROL_PAUSE || command > PRINTER_CONTROL_SET_STATUS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      plat::SetNumber(rec, "LastCommand", command);
      DWORD status = Number(rec, "Status");
      if (command == PRINTER_CONTROL_PAUSE) status |= PRINTER_STATUS_PAUSED;
      if (command == PRINTER_CONTROL_RESUME) status &= ~static_cast<DWORD>(PRINTER_STATUS_PAUSED);
      // Setting the status takes the DWORD the caller points at.
      if (command == PRINTER_CONTROL_SET_STATUS) {
        if (!info) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return FALSE;
        }
        memcpy(&status, info, sizeof status);
      }
      plat::SetNumber(rec, "Status", status);
      if (command == PRINTER_CONTROL_PURGE) plat::RemoveTree(plat::JobsDir(h->dir));
      break;
    }
    case 2: {
      PRINTER_INFO_2W pi;
      memcpy(&pi, info, sizeof pi);
      if (pi.pDriverName && !plat::IsFile(plat::DriverFile(pi.pDriverName))) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return FALSE;
      }
      if (pi.pDevMode) {
        if (!plat::DevmodeBytes(pi.pDevMode, new_devmode)) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return FALSE;
        }
        devmode_file = "devmode.bin";
      }
      // A new name renames the printer's folder; a change of case only
      // rewrites the name.
      if (pi.pPrinterName && pi.pPrinterName[0]) {
        if (!plat::ValidPrinterName(pi.pPrinterName)) {
          SetLastError(ERROR_INVALID_PRINTER_NAME);
          return FALSE;
        }
        std::string new_dir = plat::PrinterDir(pi.pPrinterName);
        if (new_dir != h->dir) {
          if (plat::IsDir(new_dir)) {
            SetLastError(ERROR_PRINTER_ALREADY_EXISTS);
            return FALSE;
          }
          const plat::FileChangeNote note;
          if (rename(h->dir.c_str(), new_dir.c_str()) != 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
          }
          std::lock_guard<std::mutex> lock(plat::g_mu);
          h->dir = new_dir;
        }
        plat::SetField(rec, "PrinterName", pi.pPrinterName);
      }
      plat::SetField(rec, "PortName", pi.pPortName);
      plat::SetField(rec, "DriverName", pi.pDriverName);
      plat::SetField(rec, "PrintProcessor", pi.pPrintProcessor);
      // Optional texts: null clears them, as the spooler does.
      const std::pair<const char*, LPWSTR> optional[] = {
          {"ShareName", pi.pShareName}, {"Comment", pi.pComment},  {"Location", pi.pLocation},
          {"SepFile", pi.pSepFile},     {"Datatype", pi.pDatatype}, {"Parameters", pi.pParameters},
      };
      for (const auto& [key, v] : optional) {
        if (v) plat::SetField(rec, key, v);
        else rec.Erase(key);
      }
      plat::SetNumber(rec, "Attributes", pi.Attributes);
      plat::SetNumber(rec, "Priority", pi.Priority);
      plat::SetNumber(rec, "DefaultPriority", pi.DefaultPriority);
      plat::SetNumber(rec, "StartTime", pi.StartTime);
      plat::SetNumber(rec, "UntilTime", pi.UntilTime);
      break;
    }
    case 7: {
      PRINTER_INFO_7W pi;
      memcpy(&pi, info, sizeof pi);
      if (pi.pszObjectGUID) plat::SetField(rec, "DsObjectGUID", pi.pszObjectGUID);
      plat::SetNumber(rec, "DsAction", pi.dwAction);
      traced = std::to_string(pi.dwAction);
      break;
    }
    case 8:
    case 9: {
      PRINTER_INFO_8W pi;
      memcpy(&pi, info, sizeof pi);
      if (!pi.pDevMode || !plat::DevmodeBytes(pi.pDevMode, new_devmode)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      // Level 8 is the printer's default; level 9 the calling user's own.
      devmode_file = "devmode.bin";
      if (level == 9) {
        static thread_local std::string user_file;
        user_file = "devmode-" + plat::EncodeName(plat::CurrentIdentity()->user) + ".bin";
        devmode_file = user_file.c_str();
      }
      break;
    }
    default:
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
  }
  if (level != 0) plat::SetNumber(rec, ("SetLevel" + std::to_string(level)).c_str(), 1);
  if (devmode_file) {
    if (!plat::WriteFileAtomic(h->dir + "/" + devmode_file, new_devmode)) {
      SetLastError(ERROR_WRITE_FAULT);
      return FALSE;
    }
    if (level != 9) rec.Set("DevModeFile", devmode_file);
  }
  if (!plat::RecordWrite(h->dir + "/printer.ini", rec)) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  if (plat::TraceOn()) plat::Trace("printer.set", h->dir, "level" + std::to_string(level), traced);
  return TRUE;
}

WINBASEAPI BOOL GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                                  LPDWORD needed) {
  auto h = plat::GetHandle(printer);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (level != 2 && level != 3) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  std::shared_ptr<const plat::DriverAnswer> a = plat::DriverAnswerOf(*h);
  if (!a) return FALSE;
  if (environment && environment[0] && !plat::StoreNameEqual(environment, a->environment)) {
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return FALSE;
  }
  return plat::PackInto(buffer, size, needed, [&](plat::Packer& p) {
    if (level == 2) {
      BYTE* at = p.Take(sizeof(DRIVER_INFO_2W), 8);
      DRIVER_INFO_2W info{};
      info.cVersion = a->version;
      info.pName = p.Str(a->name);
      info.pEnvironment = p.Str(a->environment);
      info.pDriverPath = p.Str(a->driver_path);
      info.pDataFile = p.Str(a->data_file);
      info.pConfigFile = p.Str(a->config_file);
      plat::PutRecord(at, info);
      return;
    }
    BYTE* at = p.Take(sizeof(DRIVER_INFO_3W), 8);
    DRIVER_INFO_3W info{};
    info.cVersion = a->version;
    info.pName = p.Str(a->name);
    info.pEnvironment = p.Str(a->environment);
    info.pDriverPath = p.Str(a->driver_path);
    info.pDataFile = p.Str(a->data_file);
    info.pConfigFile = p.Str(a->config_file);
    info.pHelpFile = p.Str(a->help_file);
    info.pDependentFiles = a->dependent_files.empty() ? nullptr : p.Multi(a->dependent_files);
    info.pMonitorName = p.Str(a->monitor);
    info.pDefaultDataType = p.Str(a->data_type);
    plat::PutRecord(at, info);
  });
}

WINBASEAPI DWORD GetPrinterDataW(HANDLE printer, LPWSTR value, LPDWORD type, LPBYTE data, DWORD size,
                                 LPDWORD needed) {
  return plat::ReadData(printer, std::u16string_view(plat::kDefaultDataKey), value, type, data, size, needed);
}

WINBASEAPI DWORD GetPrinterDataExW(HANDLE printer, LPCWSTR key, LPCWSTR value, LPDWORD type, LPBYTE data,
                                   DWORD size, LPDWORD needed) {
  return plat::ReadData(printer, key ? std::u16string_view(key) : std::u16string_view(), value, type, data, size,
                        needed);
}

WINBASEAPI void PlatFailPrinterDataWriteAfter(LONG allowed) { plat::g_data_fail_after.store(allowed < 0 ? -1 : allowed); }

WINBASEAPI DWORD SetPrinterDataW(HANDLE printer, LPWSTR value, DWORD type, LPBYTE data, DWORD size) {
  return plat::WriteData(printer, plat::kDefaultDataKey, value, type, data, size);
}

WINBASEAPI DWORD SetPrinterDataExW(HANDLE printer, LPCWSTR key, LPCWSTR value, DWORD type, LPBYTE data,
                                   DWORD size) {
  return plat::WriteData(printer, key, value, type, data, size);
}

WINBASEAPI DWORD DeletePrinterDataW(HANDLE printer, LPWSTR value) {
  return plat::RemoveData(printer, plat::kDefaultDataKey, value);
}

WINBASEAPI DWORD DeletePrinterDataExW(HANDLE printer, LPCWSTR key, LPCWSTR value) {
  return plat::RemoveData(printer, key, value);
}

WINBASEAPI DWORD EnumPrinterDataExW(HANDLE printer, LPCWSTR key, LPBYTE buffer, DWORD size, LPDWORD needed,
                                    LPDWORD returned) {
  auto h = plat::GetHandle(printer);
  if (!h || !plat::IsDir(h->dir)) return ERROR_INVALID_HANDLE;
  if (!key || !key[0] || !needed || !returned) return ERROR_INVALID_PARAMETER;
  *returned = 0;
  const std::shared_ptr<const plat::KeyPaths> paths = plat::DataKeyPaths(*h, key);
  const std::string& dir = paths->dir;
  if (!plat::IsDir(dir)) return ERROR_FILE_NOT_FOUND;
  // A key with values held in a batch is written first, so the list is
  // the file's.
  {
    std::lock_guard<std::mutex> guard(plat::g_batch_mu);
    if (plat::WriteHeldOf(dir) != ERROR_SUCCESS) return ERROR_WRITE_FAULT;
  }
  bool legacy = false, damaged = false;
  std::shared_ptr<const plat::ValuePack> pack = plat::KeptPack(*paths, &legacy, &damaged);
  if (damaged) return ERROR_FILE_CORRUPT;
  const std::vector<plat::StoredValue> listed = legacy ? plat::ValueList(dir, "") : std::vector<plat::StoredValue>{};
  const std::vector<plat::StoredValue>& values = pack ? pack->values : listed;
  BOOL ok = plat::PackInto(buffer, size, needed, [&](plat::Packer& p) {
    BYTE* at = p.Take(sizeof(PRINTER_ENUM_VALUESW) * values.size(), 8);
    for (size_t i = 0; i < values.size(); ++i) {
      const plat::StoredValue& v = values[i];
      PRINTER_ENUM_VALUESW e{};
      e.pValueName = p.Str(v.name);
      e.cbValueName = static_cast<DWORD>((v.name.size() + 1) * sizeof(WCHAR));
      e.dwType = v.type;
      BYTE* data = p.Take(v.data.size(), 4);
      if (data && !v.data.empty()) memcpy(data, v.data.data(), v.data.size());
      e.pData = data;
      e.cbData = static_cast<DWORD>(v.data.size());
      plat::PutRecord(at ? at + i * sizeof e : nullptr, e);
    }
  });
  if (!ok) return GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ERROR_MORE_DATA : GetLastError();
  *returned = static_cast<DWORD>(values.size());
  return ERROR_SUCCESS;
}

WINBASEAPI BOOL EnumFormsW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                           LPDWORD returned) {
  if (!plat::GetHandle(printer)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!returned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *returned = 0;
  if (level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  constexpr size_t n = sizeof(plat::kForms) / sizeof(plat::kForms[0]);
  BOOL ok = plat::PackInto(buffer, size, needed, [&](plat::Packer& p) {
    BYTE* at = p.Take(sizeof(FORM_INFO_1W) * n, 8);
    for (size_t i = 0; i < n; ++i) {
      const plat::FormRow& f = plat::kForms[i];
      FORM_INFO_1W form{};
      form.Flags = FORM_BUILTIN;
      form.pName = p.Str(std::u16string(f.name));
      form.Size = {f.width, f.height};
      form.ImageableArea = {0, 0, f.width, f.height};
      plat::PutRecord(at ? at + i * sizeof form : nullptr, form);
    }
  });
  if (ok) *returned = static_cast<DWORD>(n);
  return ok;
}

WINBASEAPI BOOL GetJobW(HANDLE printer, DWORD job_id, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  auto h = plat::GetHandle(printer);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (level != 1 && level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  Record prn, job;
  if (!plat::LoadPrinter(*h, prn)) return FALSE;
  std::string base = plat::JobsDir(h->dir) + "/" + std::to_string(job_id);
  if (job_id == 0 || !plat::RecordRead(base + ".ini", job)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string dm;
  if (!plat::LoadDevmode(base + ".devmode", dm)) dm.clear();
  SYSTEMTIME submitted = plat::ParseTime(job.Find("Submitted"));
  return plat::PackInto(buffer, size, needed, [&](plat::Packer& p) {
    if (level == 1) {
      BYTE* at = p.Take(sizeof(JOB_INFO_1W), 8);
      JOB_INFO_1W info{};
      info.JobId = job_id;
      info.pPrinterName = p.Str(Field(prn, "PrinterName"));
      info.pMachineName = p.Str(Field(job, "MachineName"));
      info.pUserName = p.Str(Field(job, "UserName"));
      info.pDocument = p.Str(Field(job, "Document"));
      info.pDatatype = p.Str(Field(job, "Datatype"));
      info.Status = Number(job, "Status");
      info.Priority = Number(job, "Priority");
      info.Position = Number(job, "Position");
      info.TotalPages = Number(job, "TotalPages");
      info.PagesPrinted = Number(job, "PagesPrinted");
      info.Submitted = submitted;
      plat::PutRecord(at, info);
      return;
    }
    BYTE* at = p.Take(sizeof(JOB_INFO_2W), 8);
    JOB_INFO_2W info{};
    info.JobId = job_id;
    info.pPrinterName = p.Str(Field(prn, "PrinterName"));
    info.pMachineName = p.Str(Field(job, "MachineName"));
    info.pUserName = p.Str(Field(job, "UserName"));
    info.pDocument = p.Str(Field(job, "Document"));
    info.pNotifyName = p.Str(Field(job, "UserName"));
    info.pDatatype = p.Str(Field(job, "Datatype"));
    info.pPrintProcessor = p.Str(Field(prn, "PrintProcessor"));
    info.pParameters = p.Str(Field(prn, "Parameters"));
    info.pDriverName = p.Str(Field(prn, "DriverName"));
    info.pDevMode = p.Devmode(dm);
    info.Status = Number(job, "Status");
    info.Priority = Number(job, "Priority");
    info.Position = Number(job, "Position");
    info.TotalPages = Number(job, "TotalPages");
    info.Size = Number(job, "Size");
    info.Submitted = submitted;
    info.PagesPrinted = Number(job, "PagesPrinted");
    plat::PutRecord(at, info);
  });
}

WINBASEAPI HANDLE AddPrinterW(LPWSTR server, DWORD level, LPBYTE info) {
  if (server && server[0]) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  if (level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return nullptr;
  }
  if (!info || plat::Root().empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  PRINTER_INFO_2W pi;
  memcpy(&pi, info, sizeof pi);
  if (!pi.pPrinterName || !pi.pPrinterName[0] || !pi.pDriverName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!plat::ValidPrinterName(pi.pPrinterName)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  if (!plat::CurrentIdentity()->admin) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (!plat::IsFile(plat::DriverFile(pi.pDriverName))) {
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return nullptr;
  }
  std::string dm;
  if (pi.pDevMode && !plat::DevmodeBytes(pi.pDevMode, dm)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string dir = plat::PrinterDir(pi.pPrinterName);
  if (!plat::MakeDirs(plat::PrintersDir())) {
    SetLastError(plat::StoreError(errno));
    return nullptr;
  }
  // Only a folder that is there means the printer exists; a folder that
  // cannot be made is a store failure and says which.
  const bool existed = plat::IsDir(dir);
  bool created = false;
  if (existed || !plat::KeyCreate(dir, pi.pPrinterName, &created) || !created) {
    int err = errno;
    if (!existed && !created && !plat::IsDir(dir)) {
      // The folder could not be made; the store's own checks after the
      // failed mkdir have overwritten errno, so the folder is asked again.
      err = mkdir(dir.c_str(), 0777) == 0 ? (rmdir(dir.c_str()), EIO) : errno;
    }
    if (existed || (!created && plat::IsDir(dir))) {
      SetLastError(ERROR_PRINTER_ALREADY_EXISTS);
    } else {
      SetLastError(plat::StoreError(err));
    }
    if (created) plat::RemoveTree(dir);
    return nullptr;
  }
  Record rec;
  plat::SetField(rec, "ServerName", pi.pServerName);
  plat::SetField(rec, "PrinterName", pi.pPrinterName);
  plat::SetField(rec, "ShareName", pi.pShareName);
  plat::SetField(rec, "PortName", pi.pPortName ? pi.pPortName : u"FILE:");
  plat::SetField(rec, "DriverName", pi.pDriverName);
  plat::SetField(rec, "Comment", pi.pComment);
  plat::SetField(rec, "Location", pi.pLocation);
  plat::SetField(rec, "SepFile", pi.pSepFile);
  plat::SetField(rec, "PrintProcessor", pi.pPrintProcessor ? pi.pPrintProcessor : u"winprint");
  plat::SetField(rec, "Datatype", pi.pDatatype ? pi.pDatatype : u"RAW");
  plat::SetField(rec, "Parameters", pi.pParameters);
  plat::SetNumber(rec, "Attributes", pi.Attributes);
  plat::SetNumber(rec, "Priority", pi.Priority ? pi.Priority : 1);
  plat::SetNumber(rec, "DefaultPriority", pi.DefaultPriority);
  plat::SetNumber(rec, "StartTime", pi.StartTime);
  plat::SetNumber(rec, "UntilTime", pi.UntilTime);
  plat::SetNumber(rec, "Status", pi.Status);
  plat::SetNumber(rec, "AveragePPM", pi.AveragePPM);
  if (!dm.empty()) rec.Set("DevModeFile", "devmode.bin");
  if ((!dm.empty() && !plat::WriteFileAtomic(dir + "/devmode.bin", dm)) ||
      !plat::RecordWrite(dir + "/printer.ini", rec)) {
    const DWORD err = plat::StoreError(errno);
    plat::RemoveTree(dir);
    SetLastError(err);
    return nullptr;
  }
  return plat::NewHandle(dir, PRINTER_ALL_ACCESS);
}

WINBASEAPI BOOL DeletePrinter(HANDLE printer) {
  auto h = plat::GetHandle(printer);
  if (!h || !plat::IsDir(h->dir)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!plat::CanAdminister(*h)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Renamed away first, so that no reader ever sees half a printer.
  std::string doomed = plat::PrintersDir() + "/.deleted." + std::to_string(plat::NewStamp());
  if (rename(h->dir.c_str(), doomed.c_str()) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  plat::RemoveTree(doomed);
  return TRUE;
}

WINBASEAPI BOOL AddPrinterDriverW(LPWSTR server, DWORD level, LPBYTE info) {
  if (server && server[0]) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  if (level != 2 && level != 3) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  if (!info || plat::Root().empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DRIVER_INFO_3W di{};
  memcpy(&di, info, level == 2 ? sizeof(DRIVER_INFO_2W) : sizeof(DRIVER_INFO_3W));
  if (!di.pName || !di.pName[0] || !di.pDriverPath || !di.pDataFile || !di.pConfigFile) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!plat::CurrentIdentity()->admin) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  Record rec;
  plat::SetField(rec, "Name", di.pName);
  plat::SetNumber(rec, "Version", di.cVersion ? di.cVersion : 3);
  plat::SetField(rec, "Environment", di.pEnvironment && di.pEnvironment[0] ? di.pEnvironment
                                                                          : plat::kDefaultEnvironment);
  rec.Set("DriverPath", plat::ToUtf8(plat::WithDriverDir(di.pDriverPath)));
  rec.Set("DataFile", plat::ToUtf8(plat::WithDriverDir(di.pDataFile)));
  rec.Set("ConfigFile", plat::ToUtf8(plat::WithDriverDir(di.pConfigFile)));
  if (di.pHelpFile) rec.Set("HelpFile", plat::ToUtf8(plat::WithDriverDir(di.pHelpFile)));
  if (di.pDependentFiles) {
    // A double-NUL list; '|' cannot occur in a file name, so it joins them.
    std::u16string joined;
    for (const WCHAR* p = di.pDependentFiles; *p; p += plat::WLen(p) + 1) {
      if (!joined.empty()) joined += u'|';
      joined += p;
    }
    rec.Set("DependentFiles", plat::ToUtf8(joined));
  }
  plat::SetField(rec, "MonitorName", di.pMonitorName);
  plat::SetField(rec, "DefaultDataType", di.pDefaultDataType);
  if (!plat::MakeDirs(plat::Root() + "/spooler/drivers") || !plat::RecordWrite(plat::DriverFile(di.pName), rec)) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}

WINBASEAPI DWORD PlatAddJob(HANDLE printer, const WCHAR* document, const DEVMODEW* devmode, DWORD total_pages) {
  auto h = plat::GetHandle(printer);
  if (!h || !plat::IsDir(h->dir)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  std::string dm;
  if (devmode && !plat::DevmodeBytes(devmode, dm)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD id = plat::NextJobId();
  std::string jobs = plat::JobsDir(h->dir);
  if (id == 0 || !plat::MakeDirs(jobs)) {
    SetLastError(ERROR_WRITE_FAULT);
    return 0;
  }
  SYSTEMTIME now;
  GetSystemTime(&now);
  Record job;
  plat::SetField(job, "Document", document ? document : u"");
  job.Set("UserName", plat::ToUtf8(plat::CurrentIdentity()->user));
  job.Set("MachineName", "\\\\LOCALHOST");
  job.Set("Datatype", "RAW");
  plat::SetNumber(job, "Status", JOB_STATUS_SPOOLING);
  plat::SetNumber(job, "Priority", 1);
  plat::SetNumber(job, "Position", plat::CountJobs(h->dir) + 1);
  plat::SetNumber(job, "TotalPages", total_pages);
  job.Set("Submitted", plat::TimeText(now));
  std::string base = jobs + "/" + std::to_string(id);
  if ((!dm.empty() && !plat::WriteFileAtomic(base + ".devmode", dm)) || !plat::RecordWrite(base + ".ini", job)) {
    SetLastError(ERROR_WRITE_FAULT);
    return 0;
  }
  return id;
}

WINBASEAPI void PlatDataBatchBegin() {
  std::lock_guard<std::mutex> guard(plat::g_batch_mu);
  ++plat::g_batch_depth;
}

WINBASEAPI BOOL PlatDataBatchEnd() {
  std::lock_guard<std::mutex> guard(plat::g_batch_mu);
  if (plat::g_batch_depth > 0) --plat::g_batch_depth;
  if (plat::g_batch_depth > 0) return TRUE;
  const bool failedBefore = std::exchange(plat::g_batch_failed, false);
  return plat::WriteAllHeldKeys() && !failedBefore ? TRUE : FALSE;
}

BOOL plat::WriteHeldDataWrites() {
  std::lock_guard<std::mutex> guard(plat::g_batch_mu);
  const bool ok = plat::WriteAllHeldKeys();
  if (!ok && plat::g_batch_depth > 0) plat::g_batch_failed = true;
  return ok ? TRUE : FALSE;
}
