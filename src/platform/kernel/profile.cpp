// INI (profile) files of the stand-in OS. The file is kept as its raw bytes
// cut into lines; each line is decoded only to learn what it is (section
// header, key, comment, blank, other). A write replaces, removes or inserts
// whole lines and leaves every other byte exactly as it was, so comments,
// unknown lines, order, line ends and the encoding survive. Writes are
// serialised across processes by an exclusive lock per file and replace
// the file atomically; reads take no lock and see the old or the new file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "internal/plat_internal.h"
#include "plat/load.h"
#include "plat/plat.h"
#include "win/kernel.h"
#include "win/nls.h"
#include "win/profile.h"

namespace plat {
namespace {

enum class Enc { Ansi, Utf8, Utf16 };

enum class LineKind { Blank, Comment, Section, Key };

// A line of the file. Its name (section or key, trimmed) and value (key
// value, trimmed) lie in the document's decoded text, so that parsing a
// file makes no string per line.
struct IniLine {
  size_t off = 0;   // raw bytes of the line, line end included
  size_t len = 0;
  LineKind kind = LineKind::Blank;
  size_t name_at = 0, name_len = 0;
  size_t value_at = 0, value_len = 0;
  bool has_value = false; // the key line has an '='
};

// A section header in the index: the hash of its folded name, its line.
struct SectionAt {
  uint64_t hash;
  size_t line;
  bool operator<(const SectionAt& o) const { return hash != o.hash ? hash < o.hash : line < o.line; }
};

// A key line in a document's key index (see IndexKeys): its line, the
// header line of its section, the next key of its bucket, its bucket.
struct KeyLink {
  uint32_t line, sec, next, bucket;
};
constexpr uint32_t kNoKey = UINT32_MAX;

struct IniDoc {
  std::string raw;
  Enc enc = Enc::Ansi;
  size_t bom = 0;  // bytes of byte-order mark before the first line
  std::vector<IniLine> lines;
  std::u16string text;  // every line decoded, one after the other
  std::string eol;  // encoded line end for new lines: the file's own, else CR LF
  // Every section header, by the hash of its name folded as WEqualNoCase
  // compares, then in file order: a look-up costs the same in a file of a
  // hundred thousand sections as in one of ten, so the reads of a load stay
  // linear in the file, which is parsed once. Plain records, so a write
  // that moves the headers copies them in one block and a look-up makes no
  // string.
  std::vector<SectionAt> sections;
  // The key lines by section and name, made once the document has been
  // searched for keys kSearchesBeforeKeyIndex times (a document read for a
  // few keys, as most are, is never indexed): a key of a section of a
  // thousand lines is then found as fast as one of ten. Guarded by
  // g_key_index_mu, as the document is shared by the threads that read it.
  mutable unsigned key_searches = 0;
  mutable bool keys_made = false;
  mutable std::vector<uint32_t> key_heads;  // by bucket: its first key, or kNoKey
  mutable std::vector<KeyLink> key_links;
};
constexpr unsigned kSearchesBeforeKeyIndex = 8;
std::mutex g_key_index_mu;

std::u16string_view Name(const IniDoc& d, const IniLine& l) {
  return std::u16string_view(d.text).substr(l.name_at, l.name_len);
}
std::u16string_view Value(const IniDoc& d, const IniLine& l) {
  return std::u16string_view(d.text).substr(l.value_at, l.value_len);
}

// The hash a section name is indexed by: of its characters folded as
// WEqualNoCase folds them (ASCII without the call), so names equal but for
// case hash alike.
char16_t Folded(char16_t c) {
  return c < 0x80 ? (c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c) : WUpper(c);
}
uint64_t FoldedHash(std::u16string_view name) {
  uint64_t h = 14695981039346656037ull;
  for (char16_t c : name) h = (h ^ Folded(c)) * 1099511628211ull;
  return h;
}

// Blanks Windows trims around names and values.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

// A name without the blanks around it: a view for a look-up, a string to
// keep.
std::u16string_view TrimmedView(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}
std::u16string Trim(std::u16string_view s) { return std::u16string(TrimmedView(s)); }

std::string Encode(const IniDoc& d, std::u16string_view text) {
  if (d.enc == Enc::Utf16) {
    std::string out(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
      out[2 * i] = static_cast<char>(text[i] & 0xFF);
      out[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return out;
  }
  return WideToAnsi(text, d.enc == Enc::Utf8 ? CP_UTF8 : CP_ACP);
}

// Appends the text of len raw bytes at off to out. A line of plain ASCII
// in an 8-bit file whose code page keeps ASCII as it is (ascii_as_is: every
// one but 932) is widened byte by byte as it is checked, without a
// converted copy; a line with another byte is converted instead.
void AppendDecoded(const IniDoc& d, size_t off, size_t len, bool ascii_as_is, std::u16string& out) {
  const size_t at = out.size();
  if (d.enc == Enc::Utf16) {
    out.resize(at + len / 2);
    for (size_t i = 0; i < len / 2; ++i)
      out[at + i] = static_cast<char16_t>(static_cast<unsigned char>(d.raw[off + 2 * i]) |
                                          static_cast<unsigned char>(d.raw[off + 2 * i + 1]) << 8);
    return;
  }
  const std::string_view bytes = std::string_view(d.raw).substr(off, len);
  if (ascii_as_is) {
    out.resize(at + bytes.size());
    char16_t* to = out.data() + at;
    unsigned char seen = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      seen |= c;
      to[i] = c;
    }
    if (seen < 0x80) return;
    out.resize(at);
  }
  out += AnsiToWide(bytes, d.enc == Enc::Utf8 ? CP_UTF8 : CP_ACP);
}

// The part [b, e) of text without the blanks around it, as a place in the
// document's text (text starts at base there).
template <typename Unit>
void TrimmedAt(std::basic_string_view<Unit> text, size_t b, size_t e, size_t base, size_t& at, size_t& len) {
  while (b < e && IsBlank(static_cast<char16_t>(text[b]))) ++b;
  while (e > b && IsBlank(static_cast<char16_t>(text[e - 1]))) --e;
  at = base + b;
  len = e - b;
}

// Classifies the line whose text is text, which lies at base in the
// document's text. The text is the decoded line, or the line's own bytes
// where each byte was widened to one unit (plain ASCII): the places are
// the same, and bytes are searched faster.
template <typename Unit>
void Classify(IniLine& line, std::basic_string_view<Unit> text, size_t base) {
  // The line end is not part of the text.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  size_t b = 0;
  while (b < text.size() && IsBlank(static_cast<char16_t>(text[b]))) ++b;
  if (b == text.size()) {
    line.kind = LineKind::Blank;
  } else if (text[b] == ';') {
    line.kind = LineKind::Comment;
  } else if (text[b] == '[') {
    line.kind = LineKind::Section;
    size_t close = text.rfind(']');
    size_t end = (close == std::basic_string_view<Unit>::npos || close < b) ? text.size() : close;
    TrimmedAt(text, b + 1, end, base, line.name_at, line.name_len);
  } else {
    line.kind = LineKind::Key;
    size_t eq = text.find('=', b);
    if (eq == std::basic_string_view<Unit>::npos) {
      TrimmedAt(text, b, text.size(), base, line.name_at, line.name_len);
    } else {
      TrimmedAt(text, b, eq, base, line.name_at, line.name_len);
      TrimmedAt(text, eq + 1, text.size(), base, line.value_at, line.value_len);
      line.has_value = true;
    }
  }
}

// The encoding a file's first bytes declare, and the bytes of its mark.
void DetectEncoding(const std::string& r, Enc& enc, size_t& bom) {
  enc = Enc::Ansi;
  bom = 0;
  if (r.size() >= 2 && static_cast<unsigned char>(r[0]) == 0xFF && static_cast<unsigned char>(r[1]) == 0xFE) {
    enc = Enc::Utf16;
    bom = 2;
  } else if (r.size() >= 3 && r.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    enc = Enc::Utf8;
    bom = 3;
  }
}

size_t UnitOf(const IniDoc& d) { return d.enc == Enc::Utf16 ? 2 : 1; }

// Whether the raw bytes just before at end a line: a line end there, at a
// place where a line of the file can end (at a whole unit in UTF-16).
bool LineEndsAt(const IniDoc& d, size_t at) {
  const std::string& r = d.raw;
  if (UnitOf(d) == 1) return at > d.bom && r[at - 1] == '\n';
  return at >= d.bom + 2 && (at - d.bom) % 2 == 0 && r[at - 2] == '\n' && r[at - 1] == '\0';
}

// Cuts the raw bytes [pos, stop) into lines: each is decoded onto the end
// of the document's text, classified and added to its lines. pos starts a
// line; a line ends after its LF, or at stop.
void ParseLines(IniDoc& d, size_t pos, size_t stop) {
  const std::string& r = d.raw;
  const size_t unit = UnitOf(d);
  const bool ascii_as_is = d.enc == Enc::Utf8 || ConfigAcp() != 932;
  // Bytes that are all plain ASCII in such a file are widened at once, one
  // unit a byte: each line's text then lies where its bytes do. A run with
  // another byte is decoded line by line.
  const size_t run_from = pos, run_base = d.text.size();
  bool run_widened = false;
  if (unit == 1 && ascii_as_is) {
    d.text.resize(run_base + (stop - pos));
    char16_t* to = d.text.data() + run_base;
    unsigned char seen = 0;
    for (size_t i = pos; i < stop; ++i) {
      const unsigned char c = static_cast<unsigned char>(r[i]);
      seen |= c;
      *to++ = c;
    }
    run_widened = seen < 0x80;
    if (!run_widened) d.text.resize(run_base);
  }
  while (pos < stop) {
    size_t end = pos;
    // A line ends after LF; in UTF-16 the LF is the unit 0x000A.
    if (unit == 1) {
      const void* lf = memchr(r.data() + pos, '\n', stop - pos);
      end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - r.data()) : stop;
    } else {
      while (end + unit <= stop && !(r[end] == '\n' && r[end + 1] == '\0')) end += unit;
    }
    if (end + unit <= stop) end += unit;
    else end = stop;  // last line without a line end (or a stray odd byte)
    IniLine line;
    line.off = pos;
    line.len = end - pos;
    size_t base = run_base + (pos - run_from);
    if (!run_widened) {
      base = d.text.size();
      AppendDecoded(d, pos, line.len - (line.len % unit), ascii_as_is, d.text);
    }
    if (run_widened) Classify(line, std::string_view(r).substr(pos, line.len), base);
    else Classify(line, std::u16string_view(d.text).substr(base), base);
    d.lines.push_back(line);
    pos = end;
  }
}

// The line end new lines get: that of the file's first ended line, CR LF
// when it has none.
void FindEol(IniDoc& d) {
  const size_t unit = UnitOf(d);
  bool crlf = true;
  for (const IniLine& l : d.lines) {
    if (!LineEndsAt(d, l.off + l.len)) continue;
    crlf = l.len >= 2 * unit && d.raw[l.off + l.len - 2 * unit] == '\r' &&
           (unit == 1 || d.raw[l.off + l.len - 2 * unit + 1] == '\0');
    break;
  }
  d.eol = Encode(d, crlf ? u"\r\n" : u"\n");
}

void IndexSections(IniDoc& d) {
  d.sections.clear();
  for (size_t i = 0; i < d.lines.size(); ++i)
    if (d.lines[i].kind == LineKind::Section) d.sections.push_back(SectionAt{FoldedHash(Name(d, d.lines[i])), i});
  std::sort(d.sections.begin(), d.sections.end());
}

// A document parsed anew has not been searched.
void ForgetKeys(IniDoc& d) {
  d.key_searches = 0;
  d.keys_made = false;
  d.key_heads.clear();
  d.key_links.clear();
}

void Parse(IniDoc& d) {
  const std::string& r = d.raw;
  DetectEncoding(r, d.enc, d.bom);
  d.lines.clear();
  d.text.clear();
  ForgetKeys(d);
  d.text.reserve(r.size() / UnitOf(d));
  d.lines.reserve(r.size() / 16 + 1);  // a guess, not a count: the bytes are read once, by the cut
  ParseLines(d, d.bom, r.size());
  IndexSections(d);
  FindEol(d);
}

// Index of the header of the first section with this name, or -1. Lines
// before any header belong to no section and cannot be reached by name.
long FindSection(const IniDoc& d, std::u16string_view name) {
  const uint64_t hash = FoldedHash(name);
  // The headers of this hash in file order: the first of the name wins.
  for (auto it = std::lower_bound(d.sections.begin(), d.sections.end(), SectionAt{hash, 0});
       it != d.sections.end() && it->hash == hash; ++it) {
    const IniLine& l = d.lines[it->line];
    if (l.name_len == name.size() && WEqualNoCase(Name(d, l), name)) return static_cast<long>(it->line);
  }
  return -1;
}

// One past the last line of the section whose header is at index sec.
size_t SectionEnd(const IniDoc& d, size_t sec) {
  size_t i = sec + 1;
  while (i < d.lines.size() && d.lines[i].kind != LineKind::Section) ++i;
  return i;
}

// The bucket of a key of the section at line sec: by the name's length
// and its first and last characters folded as WEqualNoCase compares them,
// so names equal but for case share a bucket, and few other names do.
[[gnu::always_inline]] inline uint32_t KeyBucket(const IniDoc& d, size_t sec, std::u16string_view name) {
  uint64_t h = static_cast<uint64_t>(sec) * 0x9E3779B97F4A7C15ull;
  if (!name.empty()) {
    const uint64_t shape = static_cast<uint64_t>(name.size()) << 32 | uint64_t{Folded(name.front())} << 16 |
                           Folded(name.back());
    h ^= shape * 0xC2B2AE3D27D4EB4Full;
  }
  return static_cast<uint32_t>((h ^ h >> 29) & (d.key_heads.size() - 1));
}

// Indexes the document's keys (g_key_index_mu held): each bucket lists
// its keys in file order, so the first key of a name is found first, as
// the scan of FindKey finds it.
void IndexKeys(const IniDoc& d) {
  d.keys_made = true;
  if (d.lines.size() >= kNoKey) return;  // left to the scan
  size_t keys = 0;
  for (const IniLine& l : d.lines) keys += l.kind == LineKind::Key;
  size_t buckets = 16;
  while (buckets < 2 * keys) buckets *= 2;
  d.key_heads.assign(buckets, kNoKey);
  d.key_links.reserve(keys);
  uint32_t sec = kNoKey;  // lines before any header belong to no section
  for (size_t i = 0; i < d.lines.size(); ++i) {
    const IniLine& l = d.lines[i];
    if (l.kind == LineKind::Section) sec = static_cast<uint32_t>(i);
    else if (l.kind == LineKind::Key)
      d.key_links.push_back(KeyLink{static_cast<uint32_t>(i), sec, kNoKey,
                                    KeyBucket(d, sec, std::u16string_view(d.text.data() + l.name_at, l.name_len))});
  }
  for (size_t k = d.key_links.size(); k-- > 0;) {
    KeyLink& link = d.key_links[k];
    link.next = d.key_heads[link.bucket];
    d.key_heads[link.bucket] = static_cast<uint32_t>(k);
  }
}

long FindKey(const IniDoc& d, size_t sec, std::u16string_view key) {
  {
    std::lock_guard<std::mutex> lock(g_key_index_mu);
    if (!d.keys_made && ++d.key_searches >= kSearchesBeforeKeyIndex) IndexKeys(d);
    if (!d.key_heads.empty()) {
      for (uint32_t k = d.key_heads[KeyBucket(d, sec, key)]; k != kNoKey; k = d.key_links[k].next) {
        const KeyLink& link = d.key_links[k];
        const IniLine& l = d.lines[link.line];
        if (link.sec == sec && l.name_len == key.size() && WEqualNoCase(Name(d, l), key))
          return static_cast<long>(link.line);
      }
      return -1;
    }
  }
  // The section's lines, up to the next header, in one pass.
  // A name of another length is passed over without a comparison.
  for (size_t i = sec + 1; i < d.lines.size() && d.lines[i].kind != LineKind::Section; ++i)
    if (d.lines[i].kind == LineKind::Key && d.lines[i].name_len == key.size() &&
        WEqualNoCase(Name(d, d.lines[i]), key))
      return static_cast<long>(i);
  return -1;
}

// The file named by a profile call, mapped. Null means "win.ini"; a name
// that is not a full path lies in the Windows directory.
std::u16string ProfileName(LPCWSTR file) {
  std::u16string name = file && file[0] ? file : u"win.ini";
  bool full = (name.size() >= 2 && name[1] == u':') || name[0] == u'\\' || name[0] == u'/';
  if (!full) name = u"C:\\WINDOWS\\" + name;
  return name;
}

// How LoadForRead looks at a file before it reads it: kNow asks the file
// system, kAsLoadSaw takes the stat the thread's load made (see LoadStat),
// kGiven the caller's stat of it, taken just before.
enum class StatFrom { kNow, kAsLoadSaw, kGiven };
std::shared_ptr<const IniDoc> LoadForRead(const std::string& host, bool& found, StatFrom from = StatFrom::kNow,
                                          const struct stat* given = nullptr);

// Changes this process has made to files (see FileChangeNote); a load
// whose files were read before the count moved reads them again.
std::atomic<unsigned long> g_file_changes{0};

// The files the thread's load has read (see plat/load.h), as it read them.
// Plain thread-locals: the list lives on the heap only while a load does,
// so no thread-exit destructor is registered for it.
struct LoadedFile {
  std::u16string asked;  // as the read call named it ("" for none)
  std::u16string name;  // as ProfileName gives it
  std::shared_ptr<const IniDoc> doc;
  bool found;
};
thread_local int t_load_depth = 0;
thread_local std::vector<LoadedFile>* t_loaded = nullptr;
thread_local unsigned long t_loaded_changes = 0;

std::shared_ptr<const IniDoc> ReadFileNow(const std::u16string& name, bool& found);
std::shared_ptr<const IniDoc> HeldView(const std::string& host, bool& found);
std::shared_ptr<const IniDoc> HeldViewNamed(const std::u16string& name, bool& found);

// The stats the thread's load has made (see LoadStat), by host path, and
// the change count they were made at; on the heap only while a load does.
struct LoadStatEntry {
  int err;  // 0, or the errno of the failed stat
  struct stat st;
};
thread_local std::unordered_map<std::string, LoadStatEntry>* t_stats = nullptr;
thread_local unsigned long t_stats_changes = 0;
// The number of the thread's stats as they stand (see LoadEpoch): a new
// one, from a count shared by every thread, whenever they are made or
// emptied, so no two states of any thread's stats share a number.
std::atomic<uint64_t> g_stats_epochs{0};
thread_local uint64_t t_stats_epoch = 0;

// The blocks the thread's load keeps (see PlatLoadKeep), by name, and the
// change count they were kept at; on the heap only while a load does.
struct KeptBlock {
  ULONGLONG stamp;
  std::string bytes;
};
thread_local std::unordered_map<std::u16string, KeptBlock>* t_kept = nullptr;
thread_local unsigned long t_kept_changes = 0;

// A snapshot of the file named by a read call; inside a load, the one the
// load took first, unless this process changed a file since.
std::shared_ptr<const IniDoc> ReadFile(LPCWSTR file, bool& found) {
  if (t_load_depth == 0) return ReadFileNow(ProfileName(file), found);
  const unsigned long changes = g_file_changes.load(std::memory_order_acquire);
  if (!t_loaded) t_loaded = new std::vector<LoadedFile>;
  if (changes != t_loaded_changes) {
    t_loaded->clear();
    t_loaded_changes = changes;
  }
  // A file named as the load named it before is found by that spelling,
  // with no name made: a run of reads of one file costs a compare.
  const std::u16string_view asked(file ? file : u"");
  for (const LoadedFile& f : *t_loaded) {
    if (f.asked.size() == asked.size() && memcmp(f.asked.data(), asked.data(), asked.size() * sizeof(char16_t)) == 0) {
      found = f.found;
      return f.doc;
    }
  }
  const std::u16string name = ProfileName(file);
  for (const LoadedFile& f : *t_loaded) {
    if (WEqualNoCase(f.name, name)) {
      found = f.found;
      return f.doc;
    }
  }
  auto doc = ReadFileNow(name, found);
  t_loaded->push_back(LoadedFile{std::u16string(asked), name, doc, found});
  return doc;
}

// The file as it stands now, or inside a load as the load first saw it
// (a change by another process moves the store generation the load's
// stats are checked against; one by this process drops them). A path
// mapped before is not looked up again: the stat that checks the cached
// document checks the path too, and only a file not found there is mapped
// afresh and read again. Held writes are applied to the file as it stands
// now, never to an older version.
std::shared_ptr<const IniDoc> ReadFileNow(const std::u16string& name, bool& found) {
  if (auto held = HeldViewNamed(name, found)) return held;
  std::string host;
  bool cached = false, missing = false;
  if (!MapPathTrusting(name.c_str(), host, cached, &missing)) return LoadForRead(std::string(), found);
  if (auto held = HeldView(host, found)) return held;
  // A file the look-up has just found missing is read as missing.
  if (missing) return LoadForRead(std::string(), found);
  auto doc = LoadForRead(host, found, StatFrom::kAsLoadSaw);
  if (found || !cached) return doc;
  return LoadForRead(MapPath(name.c_str(), host) ? host : std::string(), found, StatFrom::kAsLoadSaw);
}

// Parsed files of recent reads, so a walk that reads a few hundred keys of
// one file parses it once. The key is the identity and state of the file
// read through one descriptor: every write replaces the file (a new inode),
// and anything that changes a file in place changes its size or times. The
// code page is part of the key because 8-bit text is decoded with it.
struct CacheKey {
  dev_t dev;
  ino_t ino;
  off_t size;
  struct timespec mtime, ctime;
  UINT acp;
  bool operator==(const CacheKey& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec && acp == o.acp;
  }
};
// Files in use at once by one operation: a printer's set-up goes over some
// twenty (the settings files and their copies, the INIs) three times.
constexpr size_t kCacheEntries = 32;
std::mutex g_cache_mu;
std::vector<std::pair<CacheKey, std::shared_ptr<const IniDoc>>> g_cache;  // most recent last

CacheKey KeyOf(const struct stat& st) {
  return CacheKey{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, ConfigAcp()};
}

// The parsed file of this key, made the most recent; null when not kept.
std::shared_ptr<const IniDoc> CachedDoc(const CacheKey& key) {
  std::lock_guard<std::mutex> lock(g_cache_mu);
  for (auto it = g_cache.begin(); it != g_cache.end(); ++it) {
    if (it->first == key) {
      auto doc = it->second;
      g_cache.erase(it);
      g_cache.emplace_back(key, doc);
      return doc;
    }
  }
  return nullptr;
}

// A parsed file whose bytes are raw, made the most recent and kept from
// now on under key; null when none is kept. A file whose attributes or
// times changed, a copy of a file, or a file this process has just
// written (kept under the key no file has, see KeepWritten) is then
// compared, not parsed again.
std::shared_ptr<const IniDoc> CachedDocOfBytes(const CacheKey& key, const std::string& raw) {
  std::lock_guard<std::mutex> lock(g_cache_mu);
  for (auto it = g_cache.begin(); it != g_cache.end(); ++it) {
    if (it->first.acp == key.acp && it->second->raw == raw) {
      auto doc = it->second;
      g_cache.erase(it);
      g_cache.emplace_back(key, doc);
      return doc;
    }
  }
  return nullptr;
}

void KeepDoc(const CacheKey& key, std::shared_ptr<const IniDoc> doc) {
  std::lock_guard<std::mutex> lock(g_cache_mu);
  if (g_cache.size() >= kCacheEntries) g_cache.erase(g_cache.begin());
  g_cache.emplace_back(key, std::move(doc));
}

// Keeps a parsed file this process has written: the next read of the file
// finds its bytes here. Its key is no file's (no file has inode 0), so it
// is found by its bytes alone.
void KeepWritten(std::shared_ptr<const IniDoc> doc) {
  KeepDoc(CacheKey{0, 0, 0, {}, {}, ConfigAcp()}, std::move(doc));
}

// What a read of a missing file (or of a folder) sees.
std::shared_ptr<const IniDoc> EmptyDoc() {
  auto empty = std::make_shared<IniDoc>();
  Parse(*empty);
  return empty;
}

// A snapshot of the file for a read; an empty document when it is missing.
std::shared_ptr<const IniDoc> LoadForRead(const std::string& host, bool& found, StatFrom from,
                                          const struct stat* given) {
  found = false;
  // A file read before and unchanged since is answered by one stat; a
  // missing file (or a folder) by the same stat.
  struct stat now;
  if (from == StatFrom::kGiven) now = *given;
  const bool present = !host.empty() && (from == StatFrom::kGiven      ? true
                                         : from == StatFrom::kAsLoadSaw ? plat::LoadStat(host, now)
                                                                        : stat(host.c_str(), &now) == 0);
  if (!present || !S_ISREG(now.st_mode)) return EmptyDoc();
  if (auto doc = CachedDoc(KeyOf(now))) {
    found = true;
    return doc;
  }
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return EmptyDoc();
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return EmptyDoc();
  }
  found = true;
  const CacheKey key = KeyOf(st);
  if (auto doc = CachedDoc(key)) {
    close(fd);
    return doc;
  }
  auto doc = std::make_shared<IniDoc>();
  doc->raw.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < doc->raw.size()) {
    ssize_t r = read(fd, doc->raw.data() + got, doc->raw.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  close(fd);
  bool whole = got == doc->raw.size();
  doc->raw.resize(got);
  if (whole) {
    if (auto same = CachedDocOfBytes(key, doc->raw)) return same;
  }
  Parse(*doc);
  if (whole) KeepDoc(key, doc);
  return doc;
}

// Builds a double-NUL list into out with the Windows cut: whole items while
// they fit, then as much of the next as fits, then two NULs; the result is
// size - 2 when cut.
DWORD FillList(const std::vector<std::u16string>& items, LPWSTR out, DWORD size) {
  if (!out || size == 0) return 0;
  if (size == 1) {
    out[0] = 0;
    return 0;
  }
  size_t pos = 0;
  for (const std::u16string& s : items) {
    if (pos + s.size() + 2 > size) {
      // pos can already be size - 1 (the previous name's NUL filled the
      // place of the second NUL): then nothing of this name fits.
      size_t room = pos + 2 <= size ? size - 2 - pos : 0;
      memcpy(out + pos, s.data(), room * sizeof(WCHAR));
      out[size - 2] = 0;
      out[size - 1] = 0;
      return size - 2;
    }
    memcpy(out + pos, s.data(), s.size() * sizeof(WCHAR));
    pos += s.size();
    out[pos++] = 0;
  }
  out[pos] = 0;
  if (pos == 0 && size > 1) out[1] = 0;
  return static_cast<DWORD>(pos);
}

DWORD CopyValue(std::u16string_view v, LPWSTR out, DWORD size) {
  if (!out || size == 0) return 0;
  size_t n = v.size() < size - 1 ? v.size() : size - 1;
  memcpy(out, v.data(), n * sizeof(WCHAR));
  out[n] = 0;
  return static_cast<DWORD>(n);
}

// The edit a write makes, as new bytes for the lines it touches: Piece(i)
// is line i's bytes to change ("" removes it), tail is appended at the end
// of the file. Only touched lines are copied, so a write that changes one
// key of a large file costs that key's section, and the file's bytes are
// copied once, by Join, only when something really changed.
struct Edit {
  const IniDoc& doc;
  std::map<size_t, std::string> changed;  // by line index, in file order
  std::string tail;
  explicit Edit(const IniDoc& d) : doc(d) {}
  std::string& Piece(size_t i) {
    auto it = changed.find(i);
    if (it == changed.end()) it = changed.emplace(i, doc.raw.substr(doc.lines[i].off, doc.lines[i].len)).first;
    return it->second;
  }
  bool Removed(size_t i) const {
    auto it = changed.find(i);
    return it != changed.end() && it->second.empty();
  }
  bool EndsWithEol(const std::string& s, const IniDoc& d) const {
    if (d.enc != Enc::Utf16) return !s.empty() && s.back() == '\n';
    return s.size() >= 2 && s.size() % 2 == 0 && s[s.size() - 2] == '\n' && s[s.size() - 1] == '\0';
  }
  // Ends a line that has no line end. A UTF-16 file that stops in the
  // middle of a unit loses that half unit first: it is no character, and
  // kept it would shift every line written after it by one byte.
  void EndLine(const IniDoc& d, std::string& piece) const {
    if (d.enc == Enc::Utf16 && piece.size() % 2) piece.pop_back();
    if (!EndsWithEol(piece, d)) piece += d.eol;
  }
  // Appends new lines after line i, ending line i first if it has no end.
  void InsertAfter(const IniDoc& d, size_t i, const std::string& lines) {
    std::string& piece = Piece(i);
    EndLine(d, piece);
    piece += lines;
  }
  void Append(const IniDoc& d, const std::string& lines) {
    if (tail.empty()) {
      // Find the last line still present and make sure it is ended.
      for (size_t i = d.lines.size(); i-- > 0;) {
        if (Removed(i)) continue;
        EndLine(d, Piece(i));
        break;
      }
    }
    tail += lines;
  }
  // Whether the edit leaves every byte as it was (the same value again).
  bool Unchanged() const {
    if (!tail.empty()) return false;
    for (const auto& [i, piece] : changed)
      if (piece != std::string_view(doc.raw).substr(doc.lines[i].off, doc.lines[i].len)) return false;
    return true;
  }
  // The lines are the file's bytes after its mark, one after the other:
  // the untouched runs between the changed lines are copied as they are.
  std::string Join() const {
    std::string out;
    out.reserve(doc.raw.size() + tail.size());
    size_t at = 0;
    for (const auto& [i, piece] : changed) {
      out.append(doc.raw, at, doc.lines[i].off - at);
      out += piece;
      at = doc.lines[i].off + doc.lines[i].len;
    }
    out.append(doc.raw, at, std::string::npos);
    out += tail;
    return out;
  }
};

// Appends the encoded line of text with the file's line end to out. Plain
// ASCII in an 8-bit file whose code page keeps ASCII as it is (as
// AppendDecoded takes it) is narrowed straight onto out; other text is
// encoded.
void AppendLine(const IniDoc& d, std::u16string_view text, std::string& out) {
  if (d.enc == Enc::Utf8 || (d.enc == Enc::Ansi && ConfigAcp() != 932)) {
    const size_t at = out.size();
    out.resize(at + text.size());
    char* to = out.data() + at;
    char16_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      seen |= text[i];
      to[i] = static_cast<char>(text[i]);
    }
    if (seen < 0x80) {
      out += d.eol;
      return;
    }
    out.resize(at);
  }
  out += Encode(d, text);
  out += d.eol;
}

std::string Line(const IniDoc& d, std::u16string_view text) {
  std::string out;
  out.reserve(text.size() + d.eol.size());
  AppendLine(d, text, out);
  return out;
}

// True when the code page of an 8-bit file keeps the text as it is.
bool FitsCodePage(std::u16string_view text) {
  for (char16_t c : text)
    if (c >= 0x80) return AnsiToWide(WideToAnsi(text)) == text;
  return true;
}

// Turns an 8-bit file of the code page into UTF-8 with a byte-order mark:
// every line keeps its text, and from now on names and values outside the
// code page are kept as they are, so that they find themselves again.
void WidenToUtf8(IniDoc& d) {
  d.raw = "\xEF\xBB\xBF" + WideToAnsi(AnsiToWide(d.raw), CP_UTF8);
  Parse(d);
}

// One write to a profile file: the names and values it puts in the file
// (an 8-bit file whose code page lacks one of their characters is widened
// to UTF-8 first) and its edit, which returns false when it changes
// nothing that needs a file (for example deleting from a missing file).
struct ProfileWrite {
  std::vector<std::u16string> texts;
  std::function<bool(const IniDoc&, Edit&)> apply;
};

// Parses the file an edit makes into out from the edited file's own lines:
// the lines the edit left are moved to their new places, keeping their
// text, and only the bytes it wrote are decoded and classified (a write
// to a large file costs its own line, not the file). The written bytes
// must start and end lines as a parse of the whole file would cut them;
// false when they do not (out is then to be parsed whole). spent, when
// given, is the edited file itself, made by the caller's run of writes
// and seen by no one else: its text and section index are taken over,
// not copied.
bool ParseEdited(const Edit& e, IniDoc& out, IniDoc* spent) {
  const IniDoc& d = e.doc;
  const bool take = spent == &d;
  out.raw = e.Join();
  DetectEncoding(out.raw, out.enc, out.bom);
  if (out.enc != d.enc || out.bom != d.bom) return false;
  // The text of the lines written goes after the old text: room for it
  // first, so that it is not copied again as it grows.
  size_t written = e.tail.size();
  for (const auto& [i, piece] : e.changed) written += piece.size();
  if (take) {
    out.text = std::move(spent->text);
    out.text.reserve(out.text.size() + written);
  } else {
    out.text.reserve(d.text.size() + written);
    out.text.assign(d.text);
  }
  out.lines.clear();
  out.lines.reserve(d.lines.size() + 8);
  ForgetKeys(out);
  // A piece written where a line starts must follow a line's end, and a
  // piece followed by more of the file must end its line.
  auto starts_line = [&](size_t at) { return at == out.bom || LineEndsAt(out, at); };
  bool sections_touched = false;
  // The change of the line count after each changed line, to move the
  // section index.
  std::vector<std::pair<size_t, long>> moved;
  long shift = 0;  // bytes the edit added before the next old line
  long added = 0;  // lines the edit added before it
  size_t next = 0;  // the next old line to take as it is
  auto take_until = [&](size_t stop) {
    if (next >= stop) return;
    const size_t from = out.lines.size();
    out.lines.insert(out.lines.end(), d.lines.begin() + static_cast<long>(next),
                     d.lines.begin() + static_cast<long>(stop));
    if (shift != 0)
      for (size_t n = from; n < out.lines.size(); ++n)
        out.lines[n].off = static_cast<size_t>(static_cast<long>(out.lines[n].off) + shift);
    next = stop;
  };
  for (const auto& [i, piece] : e.changed) {
    take_until(i);
    const size_t at = static_cast<size_t>(static_cast<long>(d.lines[i].off) + shift);
    const size_t count = out.lines.size();
    if (!piece.empty()) {
      if (!starts_line(at)) return false;
      if (at + piece.size() < out.raw.size() && !LineEndsAt(out, at + piece.size())) return false;
      ParseLines(out, at, at + piece.size());
    }
    sections_touched = sections_touched || d.lines[i].kind == LineKind::Section;
    for (size_t n = count; n < out.lines.size(); ++n)
      sections_touched = sections_touched || out.lines[n].kind == LineKind::Section;
    shift += static_cast<long>(piece.size()) - static_cast<long>(d.lines[i].len);
    added += static_cast<long>(out.lines.size() - count) - 1;
    moved.emplace_back(i, added);
    next = i + 1;
  }
  take_until(d.lines.size());
  if (!e.tail.empty()) {
    const size_t at = out.raw.size() - e.tail.size();
    if (!starts_line(at)) return false;
    const size_t count = out.lines.size();
    ParseLines(out, at, out.raw.size());
    for (size_t n = count; n < out.lines.size(); ++n)
      sections_touched = sections_touched || out.lines[n].kind == LineKind::Section;
  }
  if (sections_touched) {
    IndexSections(out);
  } else {
    // Every header is an old line the edit left: it moves by the lines
    // added or removed before it.
    out.sections = take ? std::move(spent->sections) : d.sections;
    if (added != 0) {
      for (auto& [hash, at] : out.sections) {
        auto before = std::lower_bound(moved.begin(), moved.end(), at,
                                       [](const std::pair<size_t, long>& m, size_t line) { return m.first < line; });
        if (before != moved.begin()) at = static_cast<size_t>(static_cast<long>(at) + std::prev(before)->second);
      }
    }
  }
  FindEol(out);
  return true;
}

// Makes one write on the file d (exists: the file is there): true when the
// file is to be written, with its new bytes parsed into out. d may be
// taken apart when it is spent (see ParseEdited).
bool MakeWrite(const IniDoc& d, bool exists, const ProfileWrite& w, IniDoc& out, IniDoc* spent = nullptr) {
  // A write of a name or value the file's code page lacks widens a copy of
  // the file to UTF-8 first; the parsed file itself is shared with readers.
  bool widen = false;
  for (std::u16string_view t : w.texts) widen = widen || (d.enc == Enc::Ansi && !FitsCodePage(t));
  IniDoc widened;
  if (widen) {
    widened.raw = d.raw;
    WidenToUtf8(widened);
  }
  const IniDoc& from = widen ? widened : d;
  Edit e(from);
  if (!w.apply(from, e)) return false;
  if (exists && !widen && e.Unchanged()) return false;  // the same value again: nothing to write
  if (!ParseEdited(e, out, spent)) {
    out = IniDoc{};
    out.raw = e.Join();
    Parse(out);
  }
  return true;
}

// Whether a write to host may be tried: not a folder nor read-only, and
// its folder there when it is missing; the Windows error set when not.
// st, when given, gets the file's stat when it exists.
bool WritableTarget(const std::string& host, bool& exists, struct stat* seen = nullptr) {
  struct stat st;
  exists = stat(host.c_str(), &st) == 0;
  if (exists && seen) *seen = st;
  if (exists && (S_ISDIR(st.st_mode) || IsReadOnlyMode(st.st_mode))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (!exists) {
    struct stat dst;
    std::string dir = HostDirName(host);
    if (stat(dir.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
  }
  return true;
}

// What a batch has made of a file already (see HeldFile): the file as it
// was read (base, or missing) with the first `applied` writes made (view).
struct MadeSoFar {
  std::shared_ptr<const IniDoc> base, view;
  bool base_found = false;
  size_t applied = 0;
};

// Runs writes to one file: lock, reread, apply each in order, replace once.
// The lock is per canonical path, so every process serialises here. When
// the file is still the one the batch's view was made from, the writes
// the view has made are not made again.
BOOL WriteProfileNow(const std::string& host, const std::vector<ProfileWrite>& writes,
                     const MadeSoFar& made = MadeSoFar{}) {
  FileLock lock("ini", CanonicalKey(host));
  if (!lock.held()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  bool exists = false;
  struct stat st;
  if (!WritableTarget(host, exists, &st)) return FALSE;
  // The file as it stands under the lock; parsed once per version, so a
  // run of writes that change nothing (the same values again, as a sheet's
  // commit writes most of them) reads a large file once, not once a write.
  // The stat just taken tells which version it is.
  bool found = false;
  std::shared_ptr<const IniDoc> doc =
      exists ? LoadForRead(host, found, StatFrom::kGiven, &st) : LoadForRead(std::string(), found);
  if (exists && !found) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::shared_ptr<const IniDoc> now;
  size_t first = 0;
  const bool same_base = made.base_found == found && (!found || made.base == doc);
  if (made.view && same_base && made.applied <= writes.size()) {
    if (made.view != made.base) now = made.view;  // some write changed it
    first = made.applied;
  }
  std::shared_ptr<IniDoc> mine;  // the file as the last write here made it: no one else has it
  for (size_t i = first; i < writes.size(); ++i) {
    auto next = std::make_shared<IniDoc>();
    if (!MakeWrite(now ? *now : *doc, exists || now, writes[i], *next, now == mine ? mine.get() : nullptr)) continue;
    now = mine = std::move(next);
  }
  // Writes that end where the file stands (a value changed and then
  // changed back) replace nothing: the file, read whole, holds the result.
  if (now && found && doc->raw.size() == static_cast<size_t>(st.st_size) && now->raw == doc->raw) now = nullptr;
  if (now && !ReplaceFileKeepingAttributes(host, now->raw, exists ? &st : nullptr)) return FALSE;
  if (now) KeepWritten(now);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Profile writes made inside a batch (PlatIniBatchBegin), by file in the
// order first written, held here until the batch ends and then made with
// one rewrite of each file: an install that sets some fifty keys of one
// file replaces it once, not once per key. Nothing is locked across the
// batch: each file is updated at the end under its lock as any write is,
// its writes made in order on the file as it then stands, so what another
// process wrote meanwhile is kept. Every thread of this process reads a
// file with its held writes made (view: base with the first applied writes
// made, remade when the file changes). Deleting or renaming a file, and
// any write outside a batch to it, writes what is held first, so writes
// land in the order they were made. The mutex is held while a file's
// writes are made, so a write made meanwhile waits.
struct HeldFile {
  std::string host;
  std::u16string name;  // as ProfileName gave it when the first write was held
  std::vector<ProfileWrite> writes;
  std::shared_ptr<const IniDoc> base;
  bool base_found = false;
  size_t applied = 0;
  std::shared_ptr<const IniDoc> view;
  bool view_found = false;
  // The view when a write made it here (not when it is the file as read):
  // while no reader holds it, the next write may take it apart.
  std::shared_ptr<IniDoc> made;
};
std::mutex g_ini_batch_mu;
int g_ini_batch_depth = 0;
bool g_ini_batch_failed = false;  // a held write made before the batch's end failed
std::atomic<bool> g_ini_held{false};  // some file has writes held
std::vector<HeldFile>& HeldFiles() {
  static auto* held = new std::vector<HeldFile>;  // outlives every static destructor
  return *held;
}

// Makes the writes held for one file (g_ini_batch_mu held); the file is no
// longer held after.
BOOL WriteHeld(std::vector<HeldFile>::iterator it) {
  HeldFile file = std::move(*it);
  HeldFiles().erase(it);
  g_ini_held.store(!HeldFiles().empty(), std::memory_order_release);
  return WriteProfileNow(file.host, file.writes, MadeSoFar{file.base, file.view, file.base_found, file.applied});
}

// Makes every held write, each file's in turn (g_ini_batch_mu held): false
// when one could not be made.
bool WriteAllHeldFiles() {
  bool ok = true;
  while (!HeldFiles().empty())
    if (!WriteHeld(HeldFiles().begin())) ok = false;
  return ok;
}

// Makes what is held for host, if anything (g_ini_batch_mu held); *held,
// when asked, tells whether anything was.
BOOL WriteHeldOf(const std::string& host, bool* held = nullptr) {
  for (auto it = HeldFiles().begin(); it != HeldFiles().end(); ++it) {
    if (it->host != host) continue;
    if (held) *held = true;
    return WriteHeld(it);
  }
  return TRUE;
}

// The held file's content as this process sees it (g_ini_batch_mu held).
std::shared_ptr<const IniDoc> ViewOf(HeldFile& f, bool& found);

// The file at host as this process sees it: with the writes held for it
// made. Null when nothing is held for it.
std::shared_ptr<const IniDoc> HeldView(const std::string& host, bool& found) {
  if (!g_ini_held.load(std::memory_order_acquire)) return nullptr;
  std::lock_guard<std::mutex> guard(g_ini_batch_mu);
  for (HeldFile& f : HeldFiles())
    if (f.host == host) return ViewOf(f, found);
  return nullptr;
}

// The same for a file named as a held write named it: its host path is the
// one the writes were held for, so the name needs no mapping (a file the
// batch makes is not on disk yet, and its name would be looked for in its
// folder at every read).
std::shared_ptr<const IniDoc> HeldViewNamed(const std::u16string& name, bool& found) {
  if (!g_ini_held.load(std::memory_order_acquire)) return nullptr;
  std::lock_guard<std::mutex> guard(g_ini_batch_mu);
  for (HeldFile& f : HeldFiles())
    if (WEqualNoCase(f.name, name)) return ViewOf(f, found);
  return nullptr;
}

std::shared_ptr<const IniDoc> ViewOf(HeldFile& f, bool& found) {
  bool now_found = false;
  auto now = LoadForRead(f.host, now_found);
  if (now_found != f.base_found || (now_found && now != f.base) || !f.view) {
    f.base = now;
    f.base_found = now_found;
    f.view = now;
    f.view_found = now_found;
    f.applied = 0;
    f.made.reset();
  }
  for (; f.applied < f.writes.size(); ++f.applied) {
    auto next = std::make_shared<IniDoc>();
    // The held file's two pointers the only ones: no reader holds the view
    // (another takes it only under the batch's mutex, held here).
    IniDoc* spent = f.made && f.made == f.view && f.made.use_count() == 2 ? f.made.get() : nullptr;
    if (!MakeWrite(*f.view, f.view_found, f.writes[f.applied], *next, spent)) continue;
    f.view = next;
    f.made = std::move(next);
    f.view_found = true;
  }
  found = f.view_found;
  return f.view;
}

// Runs one write, or holds it while a batch is open.
// Adds w to what is held for f (g_ini_batch_mu held).
BOOL Hold(HeldFile& f, ProfileWrite&& w) {
  const FileChangeNote note;  // a load reads the file again, with this write
  f.writes.push_back(std::move(w));
  g_ini_held.store(true, std::memory_order_release);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WriteProfile(LPCWSTR file, ProfileWrite w) {
  const std::u16string name = ProfileName(file);
  if (g_ini_held.load(std::memory_order_acquire)) {
    // A file named as a write the batch holds was mapped and found
    // writable when that write was held: this one joins it without asking
    // again (should the file become unwritable meanwhile, the batch's end
    // fails, as a write made just after it would).
    std::lock_guard<std::mutex> guard(g_ini_batch_mu);
    if (g_ini_batch_depth > 0)
      for (HeldFile& f : HeldFiles())
        if (WEqualNoCase(f.name, name)) return Hold(f, std::move(w));
  }
  std::string host;
  if (!MapPath(name.c_str(), host)) return FALSE;
  std::lock_guard<std::mutex> guard(g_ini_batch_mu);
  if (g_ini_batch_depth > 0) {
    // What a single write would refuse at once is refused at once.
    bool exists = false;
    if (!WritableTarget(host, exists)) return FALSE;
    HeldFile* held = nullptr;
    for (HeldFile& f : HeldFiles())
      if (f.host == host) held = &f;
    if (!held) held = &HeldFiles().emplace_back(HeldFile{host, name, {}, nullptr, false, 0, nullptr, false});
    return Hold(*held, std::move(w));
  }
  if (!WriteHeldOf(host)) return FALSE;
  std::vector<ProfileWrite> one;
  one.push_back(std::move(w));
  return WriteProfileNow(host, one);
}

}  // namespace
}  // namespace plat

using plat::IniDoc;
using plat::LineKind;

plat::FileChangeNote::~FileChangeNote() {
  if (!counts_) return;
  g_file_changes.fetch_add(1, std::memory_order_release);
  StoreChanged();
}

namespace plat {
namespace {
// The thread's stats of this load, emptied when this process has changed a
// file since they were made; null outside a load.
std::unordered_map<std::string, LoadStatEntry>* LoadStats() {
  if (t_load_depth == 0) return nullptr;
  const unsigned long changes = g_file_changes.load(std::memory_order_acquire);
  if (!t_stats || changes != t_stats_changes) {
    if (!t_stats) t_stats = new std::unordered_map<std::string, LoadStatEntry>;
    t_stats->clear();
    t_stats_changes = changes;
    t_stats_epoch = g_stats_epochs.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  return t_stats;
}

// Stats of the store's files made by earlier loads, each with the store
// generation and this process's change count read before it was made: a
// later load that finds both numbers unchanged knows that no process has
// changed the file since, and takes the answer without asking the file
// system (a new context every few seconds checks the same few files).
// Only paths of the root are kept, as only their changes move the
// generation; a root that cannot tell (generation 0) keeps nothing.
struct MemoStat {
  ULONGLONG generation;
  unsigned long changes;
  LoadStatEntry entry;
};
constexpr size_t kMemoStats = 1024;
std::mutex g_memo_mu;
std::unordered_map<std::string, MemoStat>* g_memo = nullptr;  // outlives every static destructor

bool InRoot(const std::string& host_path) {
  const std::string& root = Root();
  return !root.empty() && host_path.size() > root.size() && host_path.compare(0, root.size(), root) == 0 &&
         host_path[root.size()] == '/';
}

int Answer(const LoadStatEntry& e, struct stat& st) {
  if (e.err != 0) {
    errno = e.err;
    return 0;
  }
  st = e.st;
  return 1;
}
}  // namespace
}  // namespace plat

int plat::LoadKnows(const std::string& host_path, struct stat& st) {
  auto* stats = LoadStats();
  if (!stats) return -1;
  auto it = stats->find(host_path);
  return it == stats->end() ? -1 : Answer(it->second, st);
}

void plat::LoadLearn(const std::string& host_path, const struct stat* st, int err) {
  auto* stats = LoadStats();
  if (!stats) return;
  LoadStatEntry e{};
  if (st) e.st = *st;
  else e.err = err ? err : ENOENT;
  stats->emplace(host_path, e);
}

uint64_t plat::LoadEpoch() { return LoadStats() ? t_stats_epoch : 0; }

bool plat::LoadStat(const std::string& host_path, struct stat& st) {
  auto* stats = LoadStats();
  if (!stats) return stat(host_path.c_str(), &st) == 0;
  auto it = stats->find(host_path);
  if (it == stats->end()) {
    // Both numbers first: a change made during the stat moves them past
    // what is kept with its answer.
    const ULONGLONG generation = PlatStoreGeneration();
    const unsigned long changes = g_file_changes.load(std::memory_order_acquire);
    const bool memo = generation != 0 && InRoot(host_path);
    LoadStatEntry e{};
    bool known = false;
    if (memo) {
      std::lock_guard<std::mutex> lock(g_memo_mu);
      if (g_memo) {
        auto m = g_memo->find(host_path);
        if (m != g_memo->end() && m->second.generation == generation && m->second.changes == changes) {
          e = m->second.entry;
          known = true;
        }
      }
    }
    if (!known) {
      if (stat(host_path.c_str(), &e.st) != 0) e.err = errno ? errno : ENOENT;
      if (memo) {
        std::lock_guard<std::mutex> lock(g_memo_mu);
        if (!g_memo) g_memo = new std::unordered_map<std::string, MemoStat>;
        if (g_memo->size() >= kMemoStats) g_memo->clear();
        (*g_memo)[host_path] = MemoStat{generation, changes, e};
      }
    }
    it = stats->emplace(host_path, e).first;
  }
  return Answer(it->second, st) == 1;
}

namespace plat {
namespace {
// The thread's kept blocks of this load, emptied when this process has
// changed a file since they were kept; null outside a load.
std::unordered_map<std::u16string, KeptBlock>* KeptBlocks() {
  if (t_load_depth == 0) return nullptr;
  const unsigned long changes = g_file_changes.load(std::memory_order_acquire);
  if (!t_kept) t_kept = new std::unordered_map<std::u16string, KeptBlock>;
  if (changes != t_kept_changes) {
    t_kept->clear();
    t_kept_changes = changes;
  }
  return t_kept;
}
}  // namespace
}  // namespace plat

WINBASEAPI void PlatLoadKeep(LPCWSTR name, ULONGLONG stamp, const void* bytes, DWORD size) {
  auto* kept = plat::KeptBlocks();
  if (!kept || !name || (!bytes && size)) return;
  plat::KeptBlock& b = (*kept)[std::u16string(name)];
  b.stamp = stamp;
  b.bytes.assign(static_cast<const char*>(bytes), size);
}

WINBASEAPI BOOL PlatLoadIsOpen() { return plat::KeptBlocks() != nullptr; }

WINBASEAPI BOOL PlatLoadCopyKept(LPCWSTR name, ULONGLONG stamp, void* out, DWORD size) {
  auto* kept = plat::KeptBlocks();
  if (!kept || !name || (!out && size)) return FALSE;
  auto it = kept->find(std::u16string(name));
  if (it == kept->end() || it->second.stamp != stamp || it->second.bytes.size() != size) return FALSE;
  if (size) memcpy(out, it->second.bytes.data(), size);
  return TRUE;
}

WINBASEAPI int PlatLoadMatchKept(LPCWSTR name, ULONGLONG stamp, const void* bytes, DWORD size) {
  auto* kept = plat::KeptBlocks();
  if (!kept || !name || (!bytes && size)) return 0;
  auto it = kept->find(std::u16string(name));
  if (it == kept->end() || it->second.stamp != stamp || it->second.bytes.size() != size) return 0;
  return !size || memcmp(bytes, it->second.bytes.data(), size) == 0 ? 1 : -1;
}

void plat::LoadForget() {
  if (plat::t_load_depth == 0) return;
  if (plat::t_loaded) plat::t_loaded->clear();
  if (plat::t_stats) {
    plat::t_stats->clear();
    plat::t_stats_epoch = plat::g_stats_epochs.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  if (plat::t_kept) plat::t_kept->clear();
}

WINBASEAPI void PlatLoadBegin() { ++plat::t_load_depth; }

WINBASEAPI void PlatLoadEnd() {
  if (plat::t_load_depth == 0 || --plat::t_load_depth > 0) return;
  delete plat::t_loaded;
  plat::t_loaded = nullptr;
  delete plat::t_stats;
  plat::t_stats = nullptr;
  delete plat::t_kept;
  plat::t_kept = nullptr;
}

WINBASEAPI void PlatDropCaches() {
  std::lock_guard<std::mutex> lock(plat::g_cache_mu);
  plat::g_cache.clear();
}

WINBASEAPI DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue,
                                          LPWSTR out, DWORD size, LPCWSTR file) {
  if (!out || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool have_file = false;
  std::shared_ptr<const IniDoc> snap = plat::ReadFile(file, have_file);
  const IniDoc& d = *snap;
  if (!section) {
    std::vector<std::u16string> names;
    for (const plat::IniLine& l : d.lines)
      if (l.kind == LineKind::Section) names.emplace_back(plat::Name(d, l));
    SetLastError(have_file ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    return plat::FillList(names, out, size);
  }
  const std::u16string_view sec = plat::TrimmedView(section);
  long s = plat::FindSection(d, sec);
  if (!key) {
    std::vector<std::u16string> names;
    if (s >= 0) {
      size_t end = plat::SectionEnd(d, static_cast<size_t>(s));
      for (size_t i = static_cast<size_t>(s) + 1; i < end; ++i)
        if (d.lines[i].kind == LineKind::Key) names.emplace_back(plat::Name(d, d.lines[i]));
    }
    SetLastError(s >= 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    return plat::FillList(names, out, size);
  }
  long k = s >= 0 ? plat::FindKey(d, static_cast<size_t>(s), plat::TrimmedView(key)) : -1;
  if (k >= 0 && d.lines[static_cast<size_t>(k)].has_value) {
    std::u16string_view v = plat::Value(d, d.lines[static_cast<size_t>(k)]);
    // A value in matching quotes is given without them.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
      v = v.substr(1, v.size() - 2);
    SetLastError(ERROR_SUCCESS);
    return plat::CopyValue(v, out, size);
  }
  std::u16string def = defaultValue ? defaultValue : u"";
  while (!def.empty() && def.back() == u' ') def.pop_back();  // Windows drops them
  SetLastError(ERROR_FILE_NOT_FOUND);
  return plat::CopyValue(def, out, size);
}

WINBASEAPI DWORD GetPrivateProfileSectionNamesW(LPWSTR out, DWORD size, LPCWSTR file) {
  return GetPrivateProfileStringW(nullptr, nullptr, nullptr, out, size, file);
}

WINBASEAPI UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR file) {
  if (!section || !key) return static_cast<UINT>(defaultValue);
  WCHAR buf[64];
  if (GetPrivateProfileStringW(section, key, u"", buf, 64, file) == 0) return static_cast<UINT>(defaultValue);
  const WCHAR* p = buf;
  while (plat::IsBlank(*p)) ++p;
  bool neg = false;
  if (*p == u'+' || *p == u'-') neg = *p++ == u'-';
  unsigned base = 10;
  if (p[0] == u'0' && (p[1] == u'x' || p[1] == u'X')) {
    base = 16;
    p += 2;
  }
  uint32_t v = 0;  // wraps like the 32-bit conversion Windows does
  for (;; ++p) {
    unsigned digit;
    if (*p >= u'0' && *p <= u'9') digit = *p - u'0';
    else if (base == 16 && *p >= u'a' && *p <= u'f') digit = *p - u'a' + 10;
    else if (base == 16 && *p >= u'A' && *p <= u'F') digit = *p - u'A' + 10;
    else break;
    v = v * base + digit;
  }
  return neg ? 0u - v : v;
}

WINBASEAPI DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR out, DWORD size, LPCWSTR file) {
  if (!out || size == 0 || !section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool have_file = false;
  std::shared_ptr<const IniDoc> snap = plat::ReadFile(file, have_file);
  const IniDoc& d = *snap;
  std::vector<std::u16string> items;
  long s = plat::FindSection(d, plat::Trim(section));
  if (s >= 0) {
    size_t end = plat::SectionEnd(d, static_cast<size_t>(s));
    for (size_t i = static_cast<size_t>(s) + 1; i < end; ++i) {
      const plat::IniLine& l = d.lines[i];
      if (l.kind != LineKind::Key) continue;
      std::u16string item(plat::Name(d, l));
      if (l.has_value) item.append(u"=").append(plat::Value(d, l));
      items.push_back(std::move(item));
    }
  }
  SetLastError(s >= 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
  return plat::FillList(items, out, size);
}

WINBASEAPI BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
  // Flush: every write is already on disk, or held by a batch that every
  // read of this process sees (and that lands before the file is opened,
  // copied, moved or deleted).
  if (!section && !key && !value) return TRUE;
  if (!section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string sec = plat::Trim(section);
  if (plat::TraceOn()) {
    std::string where = plat::ToUtf8(file ? file : u"win.ini");
    std::string name = "[" + plat::ToUtf8(sec) + "]" + (key ? plat::ToUtf8(plat::Trim(key)) : "");
    const char* op = !key ? "ini.delete.section" : !value ? "ini.delete.key" : "ini.set";
    plat::Trace(op, where, name, value ? plat::ToUtf8(value) : "");
  }
  // Only a name or value that is written can widen the file.
  const std::u16string_view keyText = key && value ? std::u16string_view(key) : std::u16string_view();
  const std::u16string_view valueText = key && value ? std::u16string_view(value) : std::u16string_view();
  const std::u16string_view sectionText = key && value ? std::u16string_view(sec) : std::u16string_view();
  // The edit keeps its own copies: a write held in a batch is made later.
  const bool hasKey = key != nullptr, hasValue = value != nullptr;
  const std::u16string k = key ? plat::Trim(key) : std::u16string();
  const std::u16string val = value ? std::u16string(value) : std::u16string();
  plat::ProfileWrite w{{std::u16string(sectionText), std::u16string(keyText), std::u16string(valueText)},
                       [sec, hasKey, hasValue, k, val](const IniDoc& d, plat::Edit& e) {
    long s = plat::FindSection(d, sec);
    if (!hasKey) {  // delete the section: its header and every line up to the next one
      if (s < 0) return false;
      size_t end = plat::SectionEnd(d, static_cast<size_t>(s));
      for (size_t i = static_cast<size_t>(s); i < end; ++i) e.Piece(i).clear();
      return true;
    }
    long at = s >= 0 ? plat::FindKey(d, static_cast<size_t>(s), k) : -1;
    if (!hasValue) {  // delete the key's line
      if (at < 0) return false;
      e.Piece(static_cast<size_t>(at)).clear();
      return true;
    }
    if (at >= 0) {
      // Keep the key's spelling in the file and the line's own line end.
      const plat::IniLine& l = d.lines[static_cast<size_t>(at)];
      std::string old = e.Piece(static_cast<size_t>(at));
      std::string end;
      size_t unit = d.enc == plat::Enc::Utf16 ? 2 : 1;
      auto unit_is = [&](size_t from_end, char c) {
        size_t at = old.size() - from_end * unit;
        return old.size() >= from_end * unit && old.size() % unit == 0 && old[at] == c &&
               (unit == 1 || old[at + 1] == '\0');
      };
      if (unit_is(1, '\n')) end = old.substr(old.size() - (unit_is(2, '\r') ? 2 : 1) * unit);
      e.Piece(static_cast<size_t>(at)) = plat::Encode(d, std::u16string(plat::Name(d, l)) + u"=" + val) + end;
      return true;
    }
    std::string line = plat::Line(d, k + u"=" + val);
    if (s >= 0) {
      // After the section's last non-blank line, so blank lines that
      // separate it from the next section stay where they are.
      size_t end = plat::SectionEnd(d, static_cast<size_t>(s));
      size_t last = static_cast<size_t>(s);
      for (size_t i = last + 1; i < end; ++i)
        if (d.lines[i].kind != LineKind::Blank) last = i;
      e.InsertAfter(d, last, line);
    } else {
      e.Append(d, plat::Line(d, u"[" + sec + u"]") + line);
    }
    return true;
  }};
  return plat::WriteProfile(file, std::move(w));
}

WINBASEAPI BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR lines, LPCWSTR file) {
  if (!section && !lines) return TRUE;
  if (!section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!lines) return WritePrivateProfileStringW(section, nullptr, nullptr, file);
  std::u16string sec = plat::Trim(section);
  if (plat::TraceOn()) {
    std::string all;
    for (const WCHAR* p = lines; *p; p += plat::WLen(p) + 1) all += (all.empty() ? "" : "|") + plat::ToUtf8(p);
    plat::Trace("ini.set.section", plat::ToUtf8(file ? file : u"win.ini"), "[" + plat::ToUtf8(sec) + "]", all);
  }
  // The edit keeps its own copy of the lines, in one block with the NUL
  // after each: a write held in a batch is made later. The text it puts
  // in the file is the lines one after the other, gathered as they are
  // measured.
  std::u16string all = sec;
  const WCHAR* stop = lines;
  while (*stop) {
    const size_t n = plat::WLen(stop);
    all.append(stop, n);
    stop += n + 1;
  }
  std::u16string block(lines, static_cast<size_t>(stop - lines));
  plat::ProfileWrite w{{all}, [sec, block = std::move(block)](const IniDoc& d, plat::Edit& e) {
    std::string body;
    body.reserve(block.size() + block.size() / 8);
    const std::u16string_view text(block);
    for (size_t at = 0; at < text.size();) {
      const size_t nul = text.find(u'\0', at);
      plat::AppendLine(d, text.substr(at, nul - at), body);
      at = nul + 1;
    }
    long s = plat::FindSection(d, sec);
    if (s < 0) {
      e.Append(d, plat::Line(d, u"[" + sec + u"]") + body);
      return true;
    }
    // Drop the old body but keep the blank lines that end the section.
    size_t end = plat::SectionEnd(d, static_cast<size_t>(s));
    size_t last = static_cast<size_t>(s);
    for (size_t i = last + 1; i < end; ++i)
      if (d.lines[i].kind != LineKind::Blank) last = i;
    // A body the section already holds, byte for byte, is no change: as
    // with a key written again with its value, the file is left alone.
    const size_t from = d.lines[static_cast<size_t>(s)].off + d.lines[static_cast<size_t>(s)].len;
    const size_t to = d.lines[last].off + d.lines[last].len;
    if (std::string_view(d.raw).substr(from, to - from) == body) return true;
    for (size_t i = static_cast<size_t>(s) + 1; i <= last; ++i) e.Piece(i).clear();
    if (!body.empty()) e.InsertAfter(d, static_cast<size_t>(s), body);
    return true;
  }};
  return plat::WriteProfile(file, std::move(w));
}

WINBASEAPI void PlatIniBatchBegin() {
  std::lock_guard<std::mutex> guard(plat::g_ini_batch_mu);
  ++plat::g_ini_batch_depth;
}

WINBASEAPI BOOL PlatIniBatchEnd() {
  std::lock_guard<std::mutex> guard(plat::g_ini_batch_mu);
  if (plat::g_ini_batch_depth > 0) --plat::g_ini_batch_depth;
  if (plat::g_ini_batch_depth > 0) return TRUE;
  const bool failedBefore = std::exchange(plat::g_ini_batch_failed, false);
  return plat::WriteAllHeldFiles() && !failedBefore ? TRUE : FALSE;
}

BOOL plat::WriteHeldIniWrites() {
  std::lock_guard<std::mutex> guard(plat::g_ini_batch_mu);
  const bool ok = plat::WriteAllHeldFiles();
  if (!ok && plat::g_ini_batch_depth > 0) plat::g_ini_batch_failed = true;
  return ok ? TRUE : FALSE;
}

namespace plat {
namespace {
// Whether the file named may be one the batch holds writes for: its last
// name is one of theirs, ignoring case (g_ini_batch_mu held). A name that
// ends in no file name ("." or ".." or a separator) is looked up.
bool MayBeHeld(std::u16string_view name) {
  const size_t cut = name.find_last_of(u"\\/:");
  std::u16string_view last = cut == std::u16string_view::npos ? name : name.substr(cut + 1);
  while (!last.empty() && (last.back() == u'.' || last.back() == u' ')) last.remove_suffix(1);
  if (last.empty()) return true;
  for (const HeldFile& f : HeldFiles())
    if (WEqualNoCase(ToUtf16(HostBaseName(f.host)), last)) return true;
  return false;
}
}  // namespace
}  // namespace plat

void plat::IniWriteHeldNamed(LPCWSTR name) {
  if (!g_ini_held.load(std::memory_order_acquire) || !name) return;
  {
    // Most files a call names hold nothing: they are told by name, without
    // looking the name up on disk.
    std::lock_guard<std::mutex> guard(g_ini_batch_mu);
    if (!MayBeHeld(name)) return;
  }
  std::string host;
  if (!MapPath(name, host)) return;
  std::lock_guard<std::mutex> guard(g_ini_batch_mu);
  WriteHeldOf(host);
}

bool plat::IniWriteHeldHost(const std::string& host) {
  if (!g_ini_held.load(std::memory_order_acquire)) return false;
  std::lock_guard<std::mutex> guard(g_ini_batch_mu);
  bool held = false;
  WriteHeldOf(host, &held);
  return held;
}
