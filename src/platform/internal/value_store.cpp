// Value files, key folders and record files behind the registry and the
// spooler's printer data. Every write is a temporary file renamed over the
// old one, so concurrent writers of different values never meet and a reader
// sees a whole old or a whole new value.
#include "internal/value_store.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>

#include "internal/plat_internal.h"

namespace plat {
namespace {
// Value file layout: "ZVL1" magic, u64 creation stamp, u32 type, u32 name
// length, the UTF-8 name, u32 data length, the data. 24 bytes of fixed
// fields in all.
constexpr char kMagic[4] = {'Z', 'V', 'L', '1'};
constexpr size_t kFixedBytes = 4 + 8 + 4 + 4 + 4;
// Packs are written in the second form, which ends in a checksum; the
// first, without one, is still read (users' machines hold such files). The
// two magics differ in two bits, so no single flipped bit turns a checked
// pack into an unchecked one.
constexpr char kPackMagicV1[4] = {'Z', 'V', 'P', '1'};
constexpr char kPackMagic[4] = {'Z', 'V', 'P', '2'};
constexpr size_t kPackTrailer = 4;  // u32 CRC-32 of every byte before it

// CRC-32 (the IEEE polynomial, reflected): it catches every flip of one,
// two or three bits and every burst up to 32 bits in a pack. Tables made
// once at compile time: v[0] holds the 256 byte remainders, and v[k] the
// remainder of a byte followed by k zero bytes, so that eight bytes are
// folded in per step instead of one (the same sum, a few times faster on
// the packs every printer-data write and first read checks).
struct Crc32Table {
  uint32_t v[8][256];
  constexpr Crc32Table() : v() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      v[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (int k = 1; k < 8; ++k) v[k][i] = v[0][v[k - 1][i] & 0xFF] ^ (v[k - 1][i] >> 8);
  }
};
constexpr Crc32Table kCrc32;

uint32_t Crc32(std::string_view bytes) {
  uint32_t c = 0xFFFFFFFFu;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  for (; n >= 8; p += 8, n -= 8) {
    const uint32_t lo = c ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
    c = kCrc32.v[7][lo & 0xFF] ^ kCrc32.v[6][(lo >> 8) & 0xFF] ^ kCrc32.v[5][(lo >> 16) & 0xFF] ^
        kCrc32.v[4][lo >> 24] ^ kCrc32.v[3][p[4]] ^ kCrc32.v[2][p[5]] ^ kCrc32.v[1][p[6]] ^ kCrc32.v[0][p[7]];
  }
  for (; n > 0; ++p, --n) c = kCrc32.v[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Appends the UTF-8 of name: plain ASCII as it is, anything else as
// ToUtf8 converts it.
void AppendUtf8(std::string& out, std::u16string_view name) {
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] >= 0x80) {
      out += ToUtf8(name.substr(i));
      return;
    }
    out += static_cast<char>(name[i]);
  }
}

void PutU32(std::string& out, uint32_t v) {
  char b[4];
  memcpy(b, &v, 4);
  out.append(b, 4);
}
void PutU64(std::string& out, uint64_t v) {
  char b[8];
  memcpy(b, &v, 8);
  out.append(b, 8);
}
uint32_t GetU32(const char* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}
uint64_t GetU64(const char* p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}

bool IsTempOrHidden(const char* name) { return name[0] == '.'; }

std::string Escape(std::string_view v) {
  std::string out;
  for (char c : v) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

std::string Unescape(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) {
      char n = v[++i];
      out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else {
      out += v[i];
    }
  }
  return out;
}

std::string NameFileText(uint64_t seq, std::u16string_view name) {
  return std::to_string(seq) + "\n" + ToUtf8(name);
}
}  // namespace

uint64_t NewStamp() {
  static std::atomic<uint64_t> last{0};
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  uint64_t now = static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
  uint64_t prev = last.load();
  for (;;) {
    uint64_t next = now > prev ? now : prev + 1;
    if (last.compare_exchange_weak(prev, next)) return next;
  }
}

bool IsDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool RemoveTree(const std::string& path) {
  const FileChangeNote note;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return true;
  if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
      RemoveTree(path + "/" + e->d_name);
    }
    closedir(d);
  }
  return rmdir(path.c_str()) == 0;
}

std::string ValuePath(const std::string& dir, std::u16string_view name, const char* prefix) {
  std::string path;
  path.reserve(dir.size() + 1 + strlen(prefix) + name.size() + 8);
  path += dir;
  path += '/';
  path += prefix;
  AppendEncodedName(path, name);
  return path;
}

bool ValueRead(const std::string& file, StoredValue& out) {
  std::string raw;
  return ReadWholeFile(file, raw) && ValueParse(raw, out);
}

bool ValueParse(std::string_view raw, StoredValue& out) {
  if (raw.size() < kFixedBytes || memcmp(raw.data(), kMagic, 4) != 0) return false;
  uint64_t seq = GetU64(raw.data() + 4);
  uint32_t type = GetU32(raw.data() + 12);
  uint32_t name_len = GetU32(raw.data() + 16);
  if (name_len > raw.size() - kFixedBytes) return false;
  size_t data_len_at = 20 + size_t{name_len};
  uint32_t data_len = GetU32(raw.data() + data_len_at);
  if (raw.size() != kFixedBytes + name_len + size_t{data_len}) return false;
  out.seq = seq;
  out.type = type;
  out.name = ToUtf16(std::string_view(raw.data() + 20, name_len));
  out.data.assign(raw.data() + data_len_at + 4, data_len);
  return true;
}

bool ValueWrite(const std::string& dir, const char* prefix, std::u16string_view name, DWORD type,
                std::string_view data) {
  if (data.size() > kMaxValueBytes) return false;
  std::string path = ValuePath(dir, name, prefix);
  StoredValue old;
  bool existed = ValueRead(path, old);
  uint64_t seq = existed ? old.seq : NewStamp();
  // A write under another case of an existing name updates that value and
  // keeps the name as it was first written, as the registry does.
  std::string utf8 = ToUtf8(existed ? std::u16string_view(old.name) : name);
  std::string raw(kMagic, 4);
  PutU64(raw, seq);
  PutU32(raw, type);
  PutU32(raw, static_cast<uint32_t>(utf8.size()));
  raw += utf8;
  PutU32(raw, static_cast<uint32_t>(data.size()));
  raw.append(data.data(), data.size());
  return WriteFileAtomic(path, raw);
}

bool ValueDelete(const std::string& dir, const char* prefix, std::u16string_view name) {
  const FileChangeNote note;
  return unlink(ValuePath(dir, name, prefix).c_str()) == 0;
}

namespace {

// The hash of a name's stored form. A plain name (ASCII, at most
// kShortNameChars) is hashed as it is, four units at a time, each with its
// 0x20 bit set so that names equal but for ASCII case hash alike: two plain
// names are stored as one exactly when they are equal but for ASCII case,
// and a plain name is never stored as one that is not plain. Any other
// name is hashed by its EncodeName. plain tells which it was.
uint32_t NameHash(std::u16string_view name, bool& plain, std::string& encoded) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  uint64_t h = 0, any = 0;
  if (name.size() <= kShortNameChars) {
    const char16_t* p = name.data();
    size_t n = name.size();
    for (; n >= 4; p += 4, n -= 4) {
      uint64_t w;
      memcpy(&w, p, 8);
      any |= w;
      h = (h ^ (w | 0x0020002000200020ull)) * kMul;
      h ^= h >> 32;
    }
    for (; n > 0; ++p, --n) {
      any |= *p;
      h = (h ^ (*p | 0x20u)) * kMul;
      h ^= h >> 32;
    }
  }
  plain = name.size() <= kShortNameChars && (any & 0xFF80FF80FF80FF80ull) == 0;
  if (!plain) {
    encoded = EncodeName(name);
    h = 1;  // apart from the plain names' hashes
    for (unsigned char c : encoded) h = (h ^ c) * kMul;
  }
  h = (h ^ (h >> 29)) * kMul;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

// Whether two plain names are stored as one: equal, or equal but for
// ASCII case.
bool PlainNamesEqual(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         (memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0 || StoreNameEqual(a, b));
}

constexpr size_t kFirstSlots = 16;

// Puts s in the first free slot from its hash on.
void PutSlot(std::vector<ValuePack::Slot>& slots, ValuePack::Slot s) {
  const size_t mask = slots.size() - 1;
  size_t i = s.hash & mask;
  while (slots[i].at != 0) i = (i + 1) & mask;
  slots[i] = s;
}

}  // namespace

long ValuePack::Place(std::u16string_view name, uint32_t* hash) const {
  bool plain = false;
  std::string encoded;
  *hash = NameHash(name, plain, encoded);
  if (slots.empty()) return -1;
  const size_t mask = slots.size() - 1;
  for (size_t i = *hash & mask;; i = (i + 1) & mask) {
    const Slot& s = slots[i];
    if (s.at == 0) return -1;
    if (s.hash != *hash) continue;
    const std::u16string& stored = values[s.at - 1].name;
    if (plain ? PlainNamesEqual(stored, name) : EncodeName(stored) == encoded) return static_cast<long>(s.at - 1);
  }
}

void ValuePack::Reserve(size_t count) {
  values.reserve(count);
  GrowSlots(count);
}

void ValuePack::GrowSlots(size_t count) {
  if (2 * count <= slots.size()) return;
  // The room doubled until it holds count, the values indexed again by the
  // hashes kept.
  std::vector<Slot> old = std::move(slots);
  size_t n = old.empty() ? kFirstSlots : 2 * old.size();
  while (2 * count > n) n *= 2;
  slots.assign(n, Slot{});
  for (const Slot& s : old)
    if (s.at != 0) PutSlot(slots, s);
}

void ValuePack::Index(size_t at, uint32_t hash) {
  GrowSlots(values.size() + 1);
  PutSlot(slots, Slot{hash, static_cast<uint32_t>(at + 1)});
}

const StoredValue* ValuePack::Find(std::u16string_view name) const {
  uint32_t hash;
  const long at = Place(name, &hash);
  return at < 0 ? nullptr : &values[static_cast<size_t>(at)];
}

void ValuePack::Set(std::u16string_view name, DWORD type, std::string_view data) {
  uint32_t hash;
  const long at = Place(name, &hash);
  if (at >= 0) {
    StoredValue& v = values[static_cast<size_t>(at)];
    v.type = type;
    v.data.assign(data.data(), data.size());
    return;
  }
  StoredValue v;
  v.name = name;
  v.type = type;
  v.data.assign(data.data(), data.size());
  v.seq = NewStamp();
  Index(values.size(), hash);
  values.push_back(std::move(v));
}

bool ValuePack::Add(StoredValue value) {
  uint32_t hash;
  if (Place(value.name, &hash) >= 0) return false;
  Index(values.size(), hash);
  values.push_back(std::move(value));
  return true;
}

bool ValuePack::Erase(std::u16string_view name) {
  uint32_t hash;
  const long at = Place(name, &hash);
  if (at < 0) return false;
  values.erase(values.begin() + at);
  // The later values move down one place: indexed again, by the hashes kept.
  std::vector<Slot> old = std::move(slots);
  slots.assign(old.size(), Slot{});
  const uint32_t gone = static_cast<uint32_t>(at + 1);
  for (const Slot& s : old)
    if (s.at != 0 && s.at != gone) PutSlot(slots, Slot{s.hash, s.at > gone ? s.at - 1 : s.at});
  return true;
}

bool PackParse(std::string_view raw, ValuePack& out) {
  constexpr size_t kHead = 8, kEntryFixed = 8 + 4 + 4 + 4;
  out.values.clear();
  out.slots.clear();
  if (raw.size() < kHead) return false;
  if (memcmp(raw.data(), kPackMagic, 4) == 0) {
    // The checksum first: a damaged pack is refused whole, never read
    // with a changed length, name or value.
    if (raw.size() < kHead + kPackTrailer) return false;
    const std::string_view body = raw.substr(0, raw.size() - kPackTrailer);
    if (Crc32(body) != GetU32(raw.data() + body.size())) return false;
    raw = body;
  } else if (memcmp(raw.data(), kPackMagicV1, 4) != 0) {
    return false;
  }
  const uint32_t count = GetU32(raw.data() + 4);
  // Every value takes at least its fixed fields: a count the size cannot
  // hold is damage, not a reason to reserve.
  if (count > (raw.size() - kHead) / kEntryFixed) return false;
  out.Reserve(count);
  size_t at = kHead;
  for (uint32_t i = 0; i < count; ++i) {
    if (raw.size() - at < kEntryFixed) return false;
    StoredValue v;
    v.seq = GetU64(raw.data() + at);
    v.type = GetU32(raw.data() + at + 8);
    const uint32_t name_len = GetU32(raw.data() + at + 12);
    at += 16;
    if (raw.size() - at < size_t{name_len} + 4) return false;
    v.name = ToUtf16(std::string_view(raw.data() + at, name_len));
    at += name_len;
    const uint32_t data_len = GetU32(raw.data() + at);
    at += 4;
    if (raw.size() - at < data_len) return false;
    v.data.assign(raw.data() + at, data_len);
    at += data_len;
    if (!out.Add(std::move(v))) return false;
  }
  return at == raw.size();
}

std::string PackBytes(const ValuePack& pack) {
  // Laid down in one buffer sized up front (names counted as ASCII, as
  // nearly all are); a name's UTF-8 goes straight in behind its length.
  size_t size = 8 + kPackTrailer;
  for (const StoredValue& v : pack.values) size += 20 + v.name.size() + v.data.size();
  std::string raw;
  raw.reserve(size);
  raw.append(kPackMagic, 4);
  PutU32(raw, static_cast<uint32_t>(pack.values.size()));
  for (const StoredValue& v : pack.values) {
    PutU64(raw, v.seq);
    PutU32(raw, v.type);
    const size_t length_at = raw.size();
    PutU32(raw, 0);
    AppendUtf8(raw, v.name);
    const uint32_t name_len = static_cast<uint32_t>(raw.size() - length_at - 4);
    memcpy(raw.data() + length_at, &name_len, 4);
    PutU32(raw, static_cast<uint32_t>(v.data.size()));
    raw += v.data;
  }
  PutU32(raw, Crc32(raw));
  return raw;
}

std::vector<StoredValue> ValueList(const std::string& dir, const char* prefix) {
  std::vector<StoredValue> out;
  DIR* d = opendir(dir.c_str());
  if (!d) return out;
  size_t plen = strlen(prefix);
  while (dirent* e = readdir(d)) {
    if (IsTempOrHidden(e->d_name) || strncmp(e->d_name, prefix, plen) != 0) continue;
    std::string path = dir + "/" + e->d_name;
    if (!IsFile(path)) continue;
    StoredValue v;
    if (ValueRead(path, v)) out.push_back(std::move(v));
  }
  closedir(d);
  std::sort(out.begin(), out.end(), [](const StoredValue& a, const StoredValue& b) {
    return a.seq != b.seq ? a.seq < b.seq : EncodeName(a.name) < EncodeName(b.name);
  });
  return out;
}

std::string KeyPath(const std::string& parent, std::u16string_view name, const char* prefix) {
  return ValuePath(parent, name, prefix);
}

bool KeyCreate(const std::string& path, std::u16string_view name, bool* created) {
  if (created) *created = false;
  if (IsDir(path)) return true;
  const FileChangeNote note;
  if (mkdir(path.c_str(), 0777) != 0) {
    // Another writer made it first: that is an open, not a failure.
    return IsDir(path);
  }
  if (created) *created = true;
  return WriteFileAtomic(path + "/.name", NameFileText(NewStamp(), name));
}

std::vector<KeyEntry> KeyList(const std::string& parent, const char* prefix) {
  std::vector<KeyEntry> out;
  DIR* d = opendir(parent.c_str());
  if (!d) return out;
  size_t plen = strlen(prefix);
  while (dirent* e = readdir(d)) {
    if (IsTempOrHidden(e->d_name) || strncmp(e->d_name, prefix, plen) != 0) continue;
    KeyEntry k;
    k.path = parent + "/" + e->d_name;
    if (!IsDir(k.path)) continue;
    std::string text;
    size_t nl;
    if (ReadWholeFile(k.path + "/.name", text) && (nl = text.find('\n')) != std::string::npos) {
      k.seq = strtoull(text.substr(0, nl).c_str(), nullptr, 10);
      k.name = ToUtf16(text.substr(nl + 1));
    } else {
      k.name = ToUtf16(e->d_name + plen);
    }
    out.push_back(std::move(k));
  }
  closedir(d);
  std::sort(out.begin(), out.end(), [](const KeyEntry& a, const KeyEntry& b) {
    return a.seq != b.seq ? a.seq < b.seq : a.path < b.path;
  });
  return out;
}

const std::string* Record::Find(std::string_view key) const {
  for (const auto& f : fields)
    if (f.first == key) return &f.second;
  return nullptr;
}

void Record::Set(std::string_view key, std::string_view value) {
  for (auto& f : fields)
    if (f.first == key) {
      f.second = value;
      return;
    }
  fields.emplace_back(std::string(key), std::string(value));
}

void Record::Erase(std::string_view key) {
  fields.erase(std::remove_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == key; }),
               fields.end());
}

bool RecordRead(const std::string& file, Record& out) {
  std::string text;
  if (!ReadWholeFile(file, text)) return false;
  RecordParse(text, out);
  return true;
}

void RecordParse(std::string_view text, Record& out) {
  out.fields.clear();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line(text.data() + pos, nl - pos);
    pos = nl + 1;
    if (line.empty() || line[0] == '#' || line[0] == '[') continue;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    out.Set(line.substr(0, eq), Unescape(line.substr(eq + 1)));
  }
}

bool RecordWrite(const std::string& file, const Record& rec) {
  std::string text;
  for (const auto& f : rec.fields) text += f.first + "=" + Escape(f.second) + "\n";
  return WriteFileAtomic(file, text);
}

bool StoreNameEqual(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace plat
