// Settings files (settings_files.h).
#include "storage/settings_files.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "connect/connect.h"
#include "plat/load.h"
#include "rules/dm_repair.h"
#include "rules/image_query_ctx.h"
#include "settings/build_constants.h"
#include "settings/context_services.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/item_ids.h"
#include "settings/item_predicates.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "settings/sys_memory.h"
#include "settings/sys_mutex.h"
#include "settings/ui_services.h"
#include "storage/data_dirs.h"
#include "storage/default_files.h"
#include "storage/install_printer.h"
#include "storage/item_storage.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "storage/stored_tables.h"
#include "storage/upgrade_steps.h"
#include "storage/user_lists.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/nls.h"
#include "win/profile.h"
#include "win/wcrt.h"

const WCHAR kZsdSectionName[] = u"ZEMAZsdSection";
const WCHAR kPrnSectionName[] = u"ZEMAPrnSection";
const WCHAR kSnapshotFileName[] = u"norvasnap.txt";

namespace {

using namespace SettingsFileFlag;

constexpr UINT kMsgHeaderRejected = 10023;
constexpr UINT kMsgLockViolated = 12041;

// The section text block starts at 32,768 bytes and doubles as a section
// needs it, up to this bound; a larger section fails the write cleanly.
DWORD g_blockStart = 32768;

// The texts a SettingsFileReadScope keeps, by path, and the thread whose
// scope keeps them (none outside a scope): only that thread reads them.
struct KeptText {
  std::u16string path;
  IniImage* image;
};
struct KeptTexts {
  std::atomic<std::thread::id> owner;
  std::vector<KeptText> texts;
};
KeptTexts g_kept;

// The file's text for a read: the scope's copy when it has one (then kept
// is set and the caller does not free it), else a fresh load.
IniImage* ReadText(const WCHAR* file, bool* kept) {
  *kept = false;
  if (file == nullptr || g_kept.owner.load(std::memory_order_acquire) != std::this_thread::get_id())
    return IniImageLoad(file, 0);
  for (const KeptText& k : g_kept.texts) {
    if (k.path == file) {
      *kept = true;
      return k.image;
    }
  }
  IniImage* image = IniImageLoad(file, 0);
  if (image != nullptr) {
    g_kept.texts.push_back(KeptText{file, image});
    *kept = true;
  }
  return image;
}
constexpr DWORD kBlockLimit = 16u * 1024 * 1024;

// Walk limits: table positions 0-1248 (the whole table with 0x100), never
// 696-913 (private header, EnvironmentFlags, the first user-region part).
constexpr int kLastPlainPosition = 1248;
constexpr int kSkipPositionFirst = 696;
constexpr int kSkipPositionLast = 913;
// Unnamed items at these positions travel under their decimal id.
constexpr int kLastNumberKeyPosition = 33;

constexpr LONG kFreeSizePaperFirst = 384;  // papers 384-393: free sizes 0-9

constexpr DWORD kDmIcmMethodField = 0x00800000;
constexpr DWORD kDmIcmIntentField = 0x01000000;
constexpr DWORD kDmMediaTypeField = 0x02000000;

bool PlainRead(DWORD flags) { return (flags & ~kNoWarning) == kRead; }
bool PlainWrite(DWORD flags) { return (flags & ~kNoWarning) == kWrite; }
bool IsDriveLetterFile(const WCHAR* path) {
  return path != nullptr && path[0] != 0 && path[1] == u':';
}
bool InRange(WORD id, WORD first, WORD last) { return id >= first && id <= last; }

// An ASCII letter as lower case; every other byte as it is.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A key name hashed with its ASCII letters in either case, as the profile
// functions match names: each byte with its 0x20 bit set, which makes a
// letter lower case (names that differ in other bytes only share a hash).
// Eight bytes at a time: a file's thousand key names are hashed per load.
uint32_t NoCaseHash(const char* name, size_t length) {
  constexpr uint64_t kLower = 0x2020202020202020ull;
  uint64_t h = 0x9E3779B97F4A7C15ull ^ length;
  auto mix = [&h](uint64_t word) {
    h = (h ^ word) * 0x100000001B3ull;
    h ^= h >> 29;
  };
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    std::memcpy(&word, name + i, 8);
    mix(word | kLower);
  }
  if (i < length) {
    uint64_t word = 0;
    std::memcpy(&word, name + i, length - i);
    mix((word | kLower) & (~uint64_t{0} >> (8 * (8 - (length - i)))));
  }
  return static_cast<uint32_t>(h ^ (h >> 32));
}

bool NoCaseEqual(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

// The key lines of one region of a file's text, found by name. The region
// is indexed only as far as the look-ups need it: a name not indexed yet
// takes the index on, line by line, to that name's line (or to the
// region's end), so a read of a few keys near a file's top leaves the rest
// of it alone. The table is open-addressed, grows by doubling, and keeps
// where each name lies in the text (which it does not outlive); the first
// line of a name wins, as a forward search finds it.
class KeyLines {
 public:
  // The region: from pos to the next section header; with firstLineAnyway
  // the first line is taken even when it is a header (and skipped as one).
  void Index(const char* text, DWORD end, DWORD pos, bool firstLineAnyway) {
    text_ = text;
    end_ = end;
    next_ = pos;
    firstLineAnyway_ = firstLineAnyway;
    open_ = true;
    used_ = 0;
    // Room at first for a line every 24 bytes of the region (the table
    // grows past that): the region ends where a line starts with '['.
    size_t size = 16;
    const size_t guess = (RegionEnd() - pos) / 24;
    while (size < guess * 2) size *= 2;
    slots_.assign(size, Slot{});
  }
  // Offset of the name's line, or -1.
  LONG Find(const char* name, size_t length) {
    if (text_ == nullptr || length == 0) return -1;
    const uint32_t hash = NoCaseHash(name, length);
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask; slots_[i].length != 0; i = (i + 1) & mask)
      if (Same(slots_[i], hash, name, length)) return static_cast<LONG>(slots_[i].offset);
    // Not among the lines indexed so far: its first line, if any, is on.
    Slot line;
    while (open_) {
      if (!NextKeyLine(&line)) continue;
      Insert(line);
      if (Same(line, hash, name, length)) return static_cast<LONG>(line.offset);
    }
    return -1;
  }

 private:
  struct Slot {
    uint32_t hash = 0;
    DWORD offset = 0;
    DWORD length = 0;  // 0: empty
  };
  bool Same(const Slot& slot, uint32_t hash, const char* name, size_t length) const {
    return slot.hash == hash && slot.length == length && NoCaseEqual(text_ + slot.offset, name, length);
  }

  // Where the region ends: the first line after its first one (or from
  // its first one, unless that is taken anyway) that starts with '['.
  DWORD RegionEnd() const {
    DWORD from = next_;
    if (firstLineAnyway_ && from < end_) from += 1;
    else if (from < end_ && text_[from] == '[') return from;
    while (from < end_) {
      const char* open = static_cast<const char*>(std::memchr(text_ + from, '[', end_ - from));
      if (open == nullptr) return end_;
      const DWORD at = static_cast<DWORD>(open - text_);
      if (text_[at - 1] == '\n') return at;
      from = at + 1;
    }
    return end_;
  }

  // Takes the region's next line: true, with the line in out, for a key
  // line; false for another line, and at the region's end (which closes
  // the index).
  bool NextKeyLine(Slot* out) {
    const DWORD pos = next_;
    if (pos >= end_ || (!firstLineAnyway_ && text_[pos] == '[')) {
      open_ = false;
      return false;
    }
    firstLineAnyway_ = false;
    const char* line = text_ + pos;
    const char* next = static_cast<const char*>(std::memchr(line, '\n', end_ - pos));
    const size_t length = next ? static_cast<size_t>(next - line) : end_ - pos;
    next_ = next ? static_cast<DWORD>(next - text_) + 1 : end_;
    // A key line: a name, then '=' before the line's end (a CR ends it too).
    const char* eq = static_cast<const char*>(std::memchr(line, '=', length));
    // An empty name is never looked up.
    if (eq == nullptr || eq == line || line[0] == '[' ||
        std::memchr(line, '\r', static_cast<size_t>(eq - line)) != nullptr)
      return false;
    const DWORD name = static_cast<DWORD>(eq - line);
    *out = Slot{NoCaseHash(line, name), pos, name};
    return true;
  }

  // Adds the line unless its name has a line already (the first wins).
  void Insert(const Slot& line) {
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
    size_t i = line.hash & mask;
    while (slots_[i].length != 0) {
      if (Same(slots_[i], line.hash, text_ + line.offset, line.length)) return;
      i = (i + 1) & mask;
    }
    slots_[i] = line;
    ++used_;
  }
  void Grow() {
    std::vector<Slot> old(slots_.size() * 2, Slot{});
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.length == 0) continue;
      size_t i = slot.hash & mask;
      while (slots_[i].length != 0) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  const char* text_ = nullptr;
  DWORD end_ = 0;
  DWORD next_ = 0;
  bool firstLineAnyway_ = false;
  bool open_ = false;
  size_t used_ = 0;
  std::vector<Slot> slots_;
};

// ---------------------------------------------------------------------------
// The read side: the whole file once, and an index of the chosen section.
//
// Keys are found where a forward search from the section header would find
// them, then where its second pass looks (the lines before the first header
// and the first section). Both are indexed once, so a lookup costs the same
// whatever the order of the keys and however many are missing.

class SectionIndex {
 public:
  SectionIndex(IniImage* image, const WCHAR* section) : image_(image) {
    if (image_ == nullptr) return;
    const LONG start = IniImageFindSection(section, image_);
    if (start >= 0) section_.Index(image_->text, image_->length, static_cast<DWORD>(start), false);
    // The second-pass region: the first line (even a header), then on to
    // the next header. When the section is the file's first, under a header
    // on the first line, that region is the section itself, already indexed.
    if (start < 0 || image_->text[0] != '[' || static_cast<DWORD>(start) != SecondLine())
      fallback_.Index(image_->text, image_->length, 0, true);
  }
  // Offset of the key's line, or -1.
  LONG Find(const WCHAR* key) const {
    if (image_ == nullptr || key == nullptr) return -1;
    char name[kNameChars * 4];
    if (IniImageAsciiName(image_, key, name, sizeof name - 1)) return FindText(name);
    name[0] = 0;
    if (WideCharToMultiByte(image_->codePage, 0, key, -1, name, sizeof name - 1, nullptr, nullptr) == 0)
      return FindText(IniImageText(key, image_->codePage));
    return FindText(name);
  }
  // The value of the key (at most chars - 1 characters); false when missing.
  bool Get(const WCHAR* key, WCHAR* out, DWORD chars) const {
    const LONG line = Find(key);
    if (line < 0) return false;
    DWORD cursor = static_cast<DWORD>(line);
    IniImageGetString(key, u"", out, chars, image_, &cursor);
    return true;
  }
  bool GetInt(const WCHAR* key, LONG* value) const {
    WCHAR text[11] = {};
    if (!Get(key, text, 11)) return false;
    *value = text[0] ? WToI(text) : 0;
    return true;
  }
  IniImage* image() const { return image_; }

 private:
  LONG FindText(std::string_view name) const {
    const LONG line = section_.Find(name.data(), name.size());
    return line >= 0 ? line : fallback_.Find(name.data(), name.size());
  }
  // Where the text's second line begins.
  DWORD SecondLine() const {
    DWORD pos = 0;
    while (pos < image_->length && image_->text[pos] != '\n') ++pos;
    return pos < image_->length ? pos + 1 : image_->length;
  }

  IniImage* image_;
  // Indexed as the look-ups go.
  mutable KeyLines section_;
  mutable KeyLines fallback_;
};

// ---------------------------------------------------------------------------
// The write side: the section's lines in a block that grows, replaced at once.

class SectionBlock {
 public:
  SectionBlock() : image_(IniImageCreate(g_blockStart)) {}
  ~SectionBlock() { IniImageFree(image_); }
  SectionBlock(const SectionBlock&) = delete;
  SectionBlock& operator=(const SectionBlock&) = delete;

  bool ok() const { return image_ != nullptr && !failed_; }
  IniImage* image() { return image_; }
  DWORD* cursor() { return &cursor_; }

  // Makes room for at least need more bytes; false (and failed) past the bound.
  bool Grow(DWORD need) {
    if (image_ == nullptr) return false;
    DWORD capacity = image_->capacity;
    while (capacity - cursor_ < need) {
      if (capacity >= kBlockLimit) {
        failed_ = true;
        return false;
      }
      capacity *= 2;
    }
    if (capacity == image_->capacity) return true;
    // The text and its ending 0 move; the rest is written before it is read.
    char* text = static_cast<char*>(SysAllocUncleared(capacity + 1));
    if (text == nullptr) {
      failed_ = true;
      return false;
    }
    std::memcpy(text, image_->text, image_->length + 1);
    text[capacity] = 0;
    SysFree(image_->text);
    image_->text = text;
    image_->capacity = capacity;
    return true;
  }
  void Fail() { failed_ = true; }

  // "key=value" of a plain text.
  bool Append(const WCHAR* key, const WCHAR* value) {
    if (!ok()) return false;
    if (IniImageAppend(&cursor_, key, value, image_)) return true;
    const size_t need = (WStrLen(key) + (value ? WStrLen(value) : 0)) * 3 + 8;
    if (!Grow(static_cast<DWORD>(need))) return false;
    if (IniImageAppend(&cursor_, key, value, image_)) return true;
    failed_ = true;
    return false;
  }

  // The block's lines as wide "key=value" texts.
  std::vector<std::u16string> Lines() const {
    std::vector<std::u16string> lines;
    if (image_ == nullptr || image_->length == 0) return lines;
    std::vector<WCHAR> wide(static_cast<size_t>(image_->length) + 1, 0);
    const int n = IniImageWiden(image_, 0, image_->length, wide.data());
    std::u16string line;
    for (int i = 0; i < n; ++i) {
      const WCHAR c = wide[static_cast<size_t>(i)];
      if (c == u'\r' || c == u'\n') {
        if (!line.empty()) lines.push_back(line);
        line.clear();
      } else {
        line.push_back(c);
      }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
  }

  // Puts the block's keys into the section of file, keeping its other keys:
  // the section is read, merged in memory and replaced at once.
  bool MergeInto(const WCHAR* file, const WCHAR* section) {
    if (!ok() || !IsDriveLetterFile(file)) return false;
    std::vector<WCHAR> current(32768, 0);
    DWORD got = 0;
    for (;;) {
      got = GetPrivateProfileSectionW(section, current.data(), static_cast<DWORD>(current.size()), file);
      if (got + 2 < current.size()) break;
      if (current.size() >= (1u << 24)) return false;
      current.assign(current.size() * 2, 0);
    }
    std::vector<std::u16string> lines;
    for (const WCHAR* p = current.data(); p < current.data() + got && *p; p += WStrLen(p) + 1)
      lines.emplace_back(p);
    auto keyOf = [](const std::u16string& line) {
      std::u16string k = line.substr(0, line.find(u'='));
      for (char16_t& c : k)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      return k;
    };
    for (const std::u16string& add : Lines()) {
      const std::u16string k = keyOf(add);
      bool replaced = false;
      for (std::u16string& line : lines) {
        if (keyOf(line) == k) {
          line = add;
          replaced = true;
          break;
        }
      }
      if (!replaced) lines.push_back(add);
    }
    std::vector<WCHAR> list;
    for (const std::u16string& line : lines) {
      list.insert(list.end(), line.begin(), line.end());
      list.push_back(0);
    }
    list.push_back(0);
    if (list.size() == 1) list.push_back(0);
    return WritePrivateProfileSectionW(section, list.data(), file) != FALSE;
  }

  // Replaces the section of file by the block's lines (one NUL per line
  // end, two at the end): a single atomic write of the profile layer.
  bool WriteTo(const WCHAR* file, const WCHAR* sectionName) {
    if (!ok() || !IsDriveLetterFile(file) || sectionName == nullptr) return false;
    if (WStrLen(sectionName) >= static_cast<size_t>(kNameChars)) return false;
    WCHAR section[kNameChars];
    WStrCopy(section, kNameChars, sectionName);
    IniEscapeSection(section);
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, file);
    // The text turned once, into the list itself, whose line ends then
    // become its NULs in place (a list is never longer than its text).
    std::vector<WCHAR> list(static_cast<size_t>(image_->length) + 2);
    int n = 0;
    if (image_->length > 0) {
      n = IniImageWiden(image_, 0, image_->length, list.data());
      if (n <= 0) return false;
    }
    size_t out = 0;
    for (int i = 0; i < n; ++i) {
      const WCHAR c = list[static_cast<size_t>(i)];
      if (c == u'\r' || c == u'\n') {
        if (c == u'\r' && i + 1 < n && list[static_cast<size_t>(i) + 1] == u'\n') ++i;
        list[out++] = 0;
      } else {
        list[out++] = c;
      }
    }
    if (out == 0 || list[out - 1] != 0) list[out++] = 0;
    list[out++] = 0;
    return WritePrivateProfileSectionW(section, list.data(), file) != FALSE;
  }

 private:
  IniImage* image_;
  DWORD cursor_ = 0;
  bool failed_ = false;
};

// Puts an item's section and key in place for one transfer and back after.
class Rekey {
 public:
  Rekey(ItemRecord* rec, const WCHAR* section, const WCHAR* key)
      : rec_(rec), section_(rec->section), key_(rec->storageKey) {
    rec_->section = section;
    rec_->storageKey = key;
  }
  ~Rekey() {
    rec_->section = section_;
    rec_->storageKey = key_;
  }
  Rekey(const Rekey&) = delete;
  Rekey& operator=(const Rekey&) = delete;

 private:
  ItemRecord* rec_;
  const WCHAR* section_;
  const WCHAR* key_;
};

// Writes one item into the block, growing it when the line does not fit.
bool AppendItem(HANDLE printer, DriverContext* ctx, ItemRecord* rec, const WCHAR* section,
                const WCHAR* key, SectionBlock* block) {
  if (!block->ok()) return false;
  Rekey rekey(rec, section, key);
  const DWORD before = *block->cursor();
  if (StoreWriteItemIni(printer, ctx, rec, nullptr, block->image(), block->cursor())) return true;
  *block->cursor() = before;
  // A text item's line is at most its size in characters, three bytes each.
  const DWORD need = (ItemDescSize(rec->desc) + static_cast<DWORD>(WStrLen(key)) + 8) * 3;
  if (!block->Grow(need)) return false;
  if (StoreWriteItemIni(printer, ctx, rec, nullptr, block->image(), block->cursor())) return true;
  block->Fail();
  return false;
}

// Reads one item from the indexed section. 1 read, 0 missing key.
int ReadItem(DriverContext* ctx, ItemRecord* rec, const WCHAR* section, const WCHAR* key,
             const SectionIndex& index) {
  const LONG line = index.Find(key);
  if (line < 0) return 0;
  Rekey rekey(rec, section, key);
  DWORD cursor = static_cast<DWORD>(line);
  StoreReadItemIni(ctx, rec, nullptr, index.image(), &cursor);
  rec->state = static_cast<uint16_t>((rec->state & ~kItemChangeMarkMask) | 1);
  if (ctx->work) ctx->work->changed = 1;
  return 1;
}

void NumberText(WCHAR* out, size_t chars, LONG value) { WFormat(out, chars, u"%ld", value); }

// ---------------------------------------------------------------------------
// Header keys.

const WCHAR kKeyVersion[] = u"ZstVersion";
const WCHAR kKeyMachine[] = u"ZstMachine";
const WCHAR kKeyLanguage[] = u"ZstLanguage";
const WCHAR kKeyOsKind[] = u"ZstOSKind";

DWORD BuildVersion() { return TabGetModelRecord()->privVersion; }

bool WriteHeader(DriverContext* ctx, SectionBlock* block, bool versionOnly) {
  WCHAR text[16];
  NumberText(text, 16, static_cast<LONG>(BuildVersion()));
  if (!block->Append(kKeyVersion, text)) return false;
  if (versionOnly) return true;
  NumberText(text, 16, TabGetModelRecord()->modelCode);
  if (!block->Append(kKeyMachine, text)) return false;
  NumberText(text, 16, static_cast<LONG>(ItemGetById(ctx, ItemId::zdmLanguageID)));
  if (!block->Append(kKeyLanguage, text)) return false;
  NumberText(text, 16, static_cast<LONG>(ItemGetById(ctx, ItemId::zdmOSKind)));
  return block->Append(kKeyOsKind, text);
}

// Which header a write carries: 0 none, 1 the version alone, 2 all four.
int HeaderKind(DWORD flags) {
  if (flags & (kLanguage | kStamp | kFreeSize | kSourceFreeSize))
    return (flags & (kStamp | kFreeSize)) ? 1 : 0;
  return 2;
}

bool SameMajor(DWORD a, DWORD b) {
  return static_cast<WORD>(a / 100) == static_cast<WORD>(b / 100);
}

// The read side of the header check: 1 accepted (version receives the
// file's version, 0 when it has none), 0 rejected.
int CheckHeader(DriverContext* ctx, const WCHAR* file, DWORD flags, const SectionIndex& index,
                DWORD* version) {
  *version = 0;
  if (flags & (kLanguage | kStamp | kFreeSize | kSourceFreeSize)) {
    if (!(flags & (kStamp | kFreeSize))) return 1;
    if (flags & kLanguageCopy) return 1;
    LONG v = 0;
    if (index.GetInt(kKeyVersion, &v)) *version = static_cast<DWORD>(v);
    return 1;
  }
  if (flags & kLanguageCopy) return 1;
  LONG v = 0, machine = 0, language = 0;
  bool ok = index.GetInt(kKeyVersion, &v) && index.GetInt(kKeyMachine, &machine) &&
            index.GetInt(kKeyLanguage, &language);
  ok = ok && machine == TabGetModelRecord()->modelCode &&
       language == static_cast<LONG>(ItemGetById(ctx, ItemId::zdmLanguageID)) &&
       SameMajor(static_cast<DWORD>(v), BuildVersion());
  if (!ok) {
    if (!(flags & (kNoWarning | kQuality))) MsgWarnWithArg(ctx, nullptr, kMsgHeaderRejected, file);
    return 0;
  }
  *version = static_cast<DWORD>(v);
  return 1;
}

// The conversion steps for an accepted file of an older minor version. They
// run once the file's items are in the context: the rules convert values in
// the meaning the file's version gave them, so run earlier they would only
// convert the settings the file then overwrites.
void ConvertFileItems(DriverContext* ctx, DWORD fileVersion) {
  const DWORD build = BuildVersion();
  if (fileVersion > 299 && build >= 300 && UpgradeCompareVersions(fileVersion, build) == 1)
    UpgradeRunConvertRules(fileVersion, build, ctx);
}

// ---------------------------------------------------------------------------
// The item filters.

// What a walk's flags ask of a record's state groups: a bit of each group
// a mask names. A preset's or a quality set's walk takes a few of the
// table's thousand items, told apart by the record alone.
struct GroupNeeds {
  uint16_t masks[3] = {};
  int count = 0;
};

GroupNeeds NeedsOf(DWORD flags, bool write) {
  GroupNeeds needs;
  const bool preset = (flags & kZsdSection) ||
                      ((flags & kPreset) && (!write || (flags & (kProbeDriverSection | kLanguageCopy))));
  if (preset) needs.masks[needs.count++] = 3 << 2;
  if (flags & kQuality) needs.masks[needs.count++] = 3 << 4;
  if (flags & kStamp) needs.masks[needs.count++] = 3 << 6;
  return needs;
}

// False when the item's position or state groups leave it out of the walk.
bool InSelection(const ItemRecord* rec, int pos, const GroupNeeds& needs) {
  if (pos >= kSkipPositionFirst && pos <= kSkipPositionLast) return false;
  for (int i = 0; i < needs.count; ++i)
    if ((rec->state & needs.masks[i]) == 0) return false;
  return true;
}

// True when the walk moves this item.
bool PassesFilters(DriverContext* ctx, ItemRecord* rec, int pos, DWORD flags, bool write) {
  const WORD id = rec->id;
  // What the flags select by the item's state groups, first: the tests
  // below only ever narrow the selection further.
  if (!InSelection(rec, pos, NeedsOf(flags, write))) return false;
  if (flags & kLanguage) {
    if (InRange(id, 1, 5) || id == ItemId::zdmFunc2SelectJobComplete ||
        id == ItemId::zdmFunc2SelectJobErr || id == ItemId::zdmSupportFunc2SelectJobComplete ||
        id == ItemId::zdmSupportFunc2SelectJobErr)
      return false;
  }
  if (write && !(flags & kStamp) && InRange(id, ItemId::wdmWmLinePitch, ItemId::wdmWmSecretPattern))
    return false;
  if (!write && PlainRead(flags)) {
    if (InRange(id, 1, 5) || InRange(id, ItemId::zdmIniFileName, 914) ||
        InRange(id, ItemId::wdmDriverVersion, ItemId::wdmMedia16NameCharSet) ||
        InRange(id, ItemId::zdmServerLogCode, ItemId::zdmLockDstResolutionBoth) ||
        id == ItemId::zdmJOBPassword || id == ItemId::zdmStoredPassword ||
        InRange(id, ItemId::zdmPausePrintFileName, ItemId::zdmSavePrintPassword) ||
        id == ItemId::zdmPrintAndSavePassword || id == ItemId::zdmPrintAndSaveFileName ||
        id == ItemId::zdmSupportFunc2SelectJobComplete || id == ItemId::zdmSupportFunc2SelectJobErr)
      return false;
  }
  if (InRange(id, ItemId::wdmAuthenticationPassword, ItemId::wdmChkAuthenticationNetworkKey))
    return false;
  if (SysIsFeatureOn(ctx, 2) && InRange(id, ItemId::wdmLock000Info, ItemId::wdmLock015Info))
    return false;
  if (write && PlainWrite(flags)) {
    if (id == ItemId::zdmJOBPassword || id == ItemId::zdmStoredPassword ||
        InRange(id, ItemId::zdmPausePrintFileName, ItemId::zdmSavePrintPassword) ||
        InRange(id, ItemId::zdmDiskSpace, ItemId::zdmPrintAndSaveFileName))
      return false;
  }
  // What the other flags select.
  if (flags & kDeviceConfig) {
    if (!StoreIsDeviceConfigItem(rec) && !StoreIsCustomMediaItem(ctx, rec)) return false;
  }
  if ((flags & kUserRegion) && ItemDescRegion(rec->desc) != ItemRegion::kUser) return false;
  // Last, the modules' veto: asked only about an item the walk would move
  // (a quality set's walk moves a few of the table's thousand items).
  ModEvVetoFileItemArgs veto{rec, 0};
  ModBroadcast(ctx, kModEvVetoFileItem, &veto);
  return veto.skip != 1;
}

// The key an item travels under: its name; unnamed items at the first
// positions their decimal id; null for the rest.
const WCHAR* ItemKey(const ItemRecord* rec, int pos, WCHAR* buffer, size_t chars) {
  if (rec->extra && rec->extra->name && rec->extra->name[0]) return rec->extra->name;
  if (pos <= kLastNumberKeyPosition) {
    WFormat(buffer, chars, u"%u", static_cast<unsigned>(rec->id));
    return buffer;
  }
  return nullptr;
}

// The section of a transfer: nameSlot stands for the WorkArea's
// printer-name slot (the printer, driver or language name).
void ChooseSection(DriverContext* ctx, DWORD flags, bool write, const WCHAR* nameSlot,
                   WCHAR* out) {
  const WCHAR* name = nameSlot;
  if ((flags & kLanguageCopy) && !write) name = IniGetLanguageCode(ctx);
  else if (flags & kLanguageCopy) name = nameSlot;
  else if ((flags & kLanguage) && !write) name = IniGetLanguageCode(ctx);
  else if (flags & kZsdSection) name = kZsdSectionName;
  WStrCopy(out, kNameChars, name ? name : u"");
  IniEscapeSection(out);
}

// The walk over the item table, reading from index or writing into block.
// 1 when every item moved.
int WalkItems(HANDLE printer, DriverContext* ctx, DWORD flags, const WCHAR* section,
              const SectionIndex* index, SectionBlock* block) {
  const bool write = block != nullptr;
  ItemTable* table = ctx->items;
  int last = (flags & kDeviceConfig) ? table->count - 1 : kLastPlainPosition;
  if (last > table->count - 1) last = table->count - 1;
  WORD firstSubstitute = 0;
  if (flags & kSourceFreeSize) firstSubstitute = ItemId::wdmSrcFreeSizeName;
  else if (flags & kFreeSize) firstSubstitute = ItemId::wdmFreeSizeName;
  if (firstSubstitute != 0) last = 4;
  const GroupNeeds needs = NeedsOf(flags, write);
  int result = 1;
  for (int pos = 0; pos <= last; ++pos) {
    ItemRecord* rec = firstSubstitute ? ItemFindById(ctx, static_cast<WORD>(firstSubstitute + pos))
                                      : &table->records[pos];
    if (rec == nullptr) continue;
    const int filterPos = firstSubstitute ? rec->id - 1 : pos;
    // Most records are left out by the record alone, before their key is
    // looked at.
    if (!InSelection(rec, filterPos, needs)) continue;
    WCHAR number[12];
    const WCHAR* key = ItemKey(rec, filterPos, number, 12);
    if (key == nullptr || !PassesFilters(ctx, rec, filterPos, flags, write)) continue;
    if (write) {
      if (!AppendItem(printer, ctx, rec, section, key, block)) return 0;
    } else {
      // A missing key counts only for items a write of the same selection
      // puts into the file: a file written by this system reads back as
      // complete, though a plain write leaves out items a plain read takes.
      if (!ReadItem(ctx, rec, section, key, *index) &&
          PassesFilters(ctx, rec, filterPos, (flags & ~kRead) | kWrite, true))
        result = 0;
      if (PlainRead(flags) && rec->id == ItemId::zdmPresetNo) ItemSetById(ctx, rec->id, 255);
    }
  }
  return result;
}

// ---------------------------------------------------------------------------
// Device locks.

bool IsLockTransferItem(WORD id, DWORD flags) {
  if (id == ItemId::zdmPrnFuncAuthenticationMode || id == ItemId::zdmPrnFuncAuthenticationSecureMode)
    return true;
  if (!SysIsFeatureOn(nullptr, 2) && !PlainWrite(flags) && !(flags & kLanguage)) return false;
  return id == ItemId::zdmLockInfoLockInfo ||
         InRange(id, ItemId::zdmLock000InfoBitDefault, ItemId::zdmLockDstResolutionBoth);
}

// Keeps item 10386 and writes it as 1 or 0 by the lock bits for a write.
class LockWordForWrite {
 public:
  explicit LockWordForWrite(DriverContext* ctx) : ctx_(ctx) {
    kept_ = ItemGetById(ctx, ItemId::zdmLockInfoLockInfo, &rec_);
    if (rec_) ItemWriteIn(ctx->settings, rec_, ItemAnyLockBitSet(ctx) ? 1 : 0);
  }
  ~LockWordForWrite() {
    if (rec_) ItemWriteIn(ctx_->settings, rec_, kept_);
  }
  LockWordForWrite(const LockWordForWrite&) = delete;
  LockWordForWrite& operator=(const LockWordForWrite&) = delete;

 private:
  DriverContext* ctx_;
  ItemRecord* rec_ = nullptr;
  ItemValue kept_ = 0;
};

// Plain-write side of the lock items, into the block of the section.
int AppendDeviceLocks(HANDLE printer, DriverContext* ctx, DWORD flags, const WCHAR* section,
                      WORD first, WORD last, SectionBlock* block) {
  if (!PlainWrite(flags)) return 1;
  LockWordForWrite lockWord(ctx);
  for (DWORD id = first; id <= last; ++id) {
    if (!IsLockTransferItem(static_cast<WORD>(id), flags)) continue;
    ItemRecord* rec = ItemFindById(ctx, static_cast<WORD>(id));
    const WCHAR* name = ItemGetName(ctx, static_cast<WORD>(id));
    if (rec == nullptr || name == nullptr) continue;
    if (!AppendItem(printer, ctx, rec, section, name, block)) return 0;
  }
  return 1;
}

// Plain-read side: each item read goes to printer data at once while no
// key before it was missing.
int ReadDeviceLocks(DriverContext* ctx, DWORD flags, const WCHAR* section, WORD first, WORD last,
                    const SectionIndex& index) {
  if (!PlainRead(flags)) return 1;
  const bool authWritable = BidiPrnDataWritable(ctx) != 0;
  bool allFound = true;
  int result = 1;
  for (DWORD id = first; id <= last; ++id) {
    const WORD w = static_cast<WORD>(id);
    if (!IsLockTransferItem(w, flags)) continue;
    if ((w == ItemId::zdmPrnFuncAuthenticationMode ||
         w == ItemId::zdmPrnFuncAuthenticationSecureMode) && !authWritable)
      continue;
    ItemRecord* rec = ItemFindById(ctx, w);
    const WCHAR* name = ItemGetName(ctx, w);
    if (rec == nullptr || name == nullptr) continue;
    if (!ReadItem(ctx, rec, section, name, index)) {
      allFound = false;
      result = 0;
      continue;
    }
    if (allFound && !StoreWriteItemPrinterData(ctx->printer, ctx, rec)) result = 0;
  }
  return result;
}

// ---------------------------------------------------------------------------
// The lock check.

int CheckLocks(DriverContext* ctx, const WCHAR* file, const SectionIndex& index) {
  struct Check {
    WORD id;
    int (*locked)(DriverContext*);
  };
  static const Check kChecks[] = {
      {ItemId::dmDefaultSource, ItemIsTrayLocked},   {ItemId::zdmMediaType, ItemIsMediaLocked},
      {ItemId::zdmFuncSelectNup, ItemIsNupLocked},   {ItemId::zdmNUPPOSTKind, ItemIsNupLocked},
      {ItemId::zdmPrnMethod, ItemIsPrintTypeLocked}, {ItemId::zdmFuncSelectDuplex, ItemIsDuplexLocked},
      {ItemId::dmColor, ItemIsColorLocked},          {ItemId::zdmDstResolutionBoth, ItemIsResolutionLocked},
      {ItemId::zdmDstResolutionW, ItemIsResolutionLocked},
      {ItemId::zdmDstResolutionH, ItemIsResolutionLocked},
  };
  for (const Check& c : kChecks) {
    if (!c.locked(ctx)) continue;
    bool ok = true;
    if (c.id == ItemId::zdmDstResolutionBoth) {
      const int kind = StoreGetResolutionLockKind(ctx);
      if (kind == 0) continue;
      ok = kind == 1;
    }
    const WCHAR* name = ItemGetName(ctx, c.id);
    LONG value = 0;
    if (ok) ok = name != nullptr && index.GetInt(name, &value);
    if (ok) {
      if (c.id == ItemId::zdmNUPPOSTKind && ItemIsNupAllLocked(ctx)) ok = value >= 1 && value <= 4;
      else ok = value == static_cast<LONG>(ItemGetById(ctx, c.id));
    }
    if (!ok) {
      MsgWarnWithArg(ctx, nullptr, kMsgLockViolated, file);
      return 0;
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------
// The transfer.

// What a transfer does besides its own walk.
struct TransferExtras {
  bool deviceLocks = false;  // the lock items too (whole-file loads and saves)
};

// The modules that keep settings of their own in the file (the chapter
// list) write them beside the transfer's items: the printer-name slot holds
// the section the transfer used meanwhile (the driver's name for a plain
// transfer), so that a file saved on one printer loads on another.
void BroadcastDone(DriverContext* ctx, DWORD flags, const WCHAR* file, const WCHAR* nameSlot) {
  ModEvSettingsFileDoneArgs args{static_cast<LONG>(flags), file};
  WorkArea* wa = CtxWork(ctx);
  WCHAR kept[kNameChars] = {};
  const bool borrow = wa != nullptr && nameSlot != nullptr && nameSlot[0] != 0;
  if (borrow) {
    std::memcpy(kept, wa->printerName, sizeof kept);
    WStrCopy(wa->printerName, kNameChars, nameSlot);
  }
  ModBroadcast(ctx, kModEvSettingsFileDone, &args);
  if (borrow) std::memcpy(wa->printerName, kept, sizeof kept);
}

int TransferRead(HANDLE printer, const WCHAR* file, DWORD flags, DriverContext* ctx,
                 const WCHAR* nameSlot, const TransferExtras& extras) {
  WCHAR section[kNameChars];
  ChooseSection(ctx, flags, false, nameSlot, section);
  bool kept = false;
  IniImage* image = ReadText(file, &kept);
  if (image == nullptr) {
    CtxSetFileStatus(ctx, kFileStatusUnreadable);
    return 0;
  }
  int result = 1;
  {
    SectionIndex index(image, section);
    DWORD version = 0;
    if (!CheckHeader(ctx, file, flags, index, &version)) {
      CtxSetFileStatus(ctx, kFileStatusRejected);
    } else if (PlainRead(flags) && SysIsFeatureOn(ctx, 2) && ItemAnyLockBitSet(ctx) &&
               !CheckLocks(ctx, file, index)) {
      CtxSetFileStatus(ctx, kFileStatusLocked);
      result = 0;
    } else {
      result = WalkItems(printer, ctx, flags, section, &index, nullptr);
      ConvertFileItems(ctx, version);
      if (extras.deviceLocks &&
          !ReadDeviceLocks(ctx, flags, section, ItemId::zdmServerLogCode,
                           ItemId::zdmLockDstResolutionBoth, index))
        result = 0;
    }
  }
  if (!kept) IniImageFree(image);
  BroadcastDone(ctx, flags, file, nameSlot);
  return result;
}

// The scratch file a failed save's modules write into: beside the file,
// named for this process.
std::u16string ScratchName(const WCHAR* file) {
  std::u16string name(file);
  name += u".~";
  char pid[16];
  snprintf(pid, sizeof pid, "%lu", static_cast<unsigned long>(GetCurrentProcessId()));
  for (const char* p = pid; *p != 0; ++p) name += static_cast<char16_t>(*p);
  name += u".tmp";
  return name;
}

// A save replaces the items' section and then lets the modules write what
// they keep beside it (the chapter list, a key at a time). Both are held as
// one profile batch and made as one rewrite of the file, which the profile
// layer replaces at once: a save cut short at any point leaves the file as
// it was, never the new items without the list. Inside a batch of the
// caller's, the file is rewritten when that batch ends. The DriverMutex
// every settings-file save holds keeps two processes' saves of one file
// from interleaving.
int TransferWrite(HANDLE printer, const WCHAR* file, DWORD flags, DriverContext* ctx,
                  const WCHAR* nameSlot, const TransferExtras& extras) {
  WCHAR section[kNameChars];
  ChooseSection(ctx, flags, true, nameSlot, section);
  SectionBlock block;
  const int header = HeaderKind(flags);
  bool ok = block.ok() && (header == 0 || WriteHeader(ctx, &block, header == 1));
  ok = ok && WalkItems(printer, ctx, flags, section, nullptr, &block);
  if (ok && extras.deviceLocks)
    ok = AppendDeviceLocks(printer, ctx, flags, section, ItemId::zdmServerLogCode,
                           ItemId::zdmLockDstResolutionBoth, &block) != 0;
  if (ok && PlainWrite(flags)) StoreSaveDeviceSnapshot(file, kLanguage, ctx);
  PlatIniBatchBegin();
  const bool written = ok && block.WriteTo(file, section);
  if (written) BroadcastDone(ctx, flags, file, nameSlot);
  const bool made = PlatIniBatchEnd() != FALSE;
  if (written && made) return 1;
  // The modules are told in every case: after a failed save they write into
  // a scratch copy that goes at once, so none of their data reaches the file.
  if (!written) {
    const std::u16string scratch = ScratchName(file);
    BroadcastDone(ctx, flags, scratch.c_str(), nameSlot);
    DeleteFileW(scratch.c_str());
  }
  CtxSetFileStatus(ctx, kFileStatusUnreadable);
  return 0;
}

int Transfer(HANDLE printer, const WCHAR* file, DWORD flags, DriverContext* ctx,
             const WCHAR* nameSlot, const TransferExtras& extras) {
  if (ctx == nullptr || ctx->items == nullptr || ctx->settings == nullptr) return 0;
  CtxSetFileStatus(ctx, kFileStatusDone);
  if (!IsDriveLetterFile(file)) return 0;
  if (flags & kRead) return TransferRead(printer, file, flags, ctx, nameSlot, extras);
  if (flags & kWrite) return TransferWrite(printer, file, flags, ctx, nameSlot, extras);
  return 0;
}

// The printer-name slot's text into out (empty when there is none).
void NameSlot(DriverContext* ctx, WCHAR* out) {
  const WCHAR* name = PrnGetName(ctx);
  WStrCopy(out, kNameChars, name ? name : u"");
}

// ---------------------------------------------------------------------------
// Whole-file load and save.

// The per-user function flags a plain load keeps.
constexpr int kUserFuncCount = ItemId::wdmSpecial16 - ItemId::wdmSpecial1 + 1;

// The seven media-type items a save masks when they hold a custom media.
constexpr WORD kMediaItems[] = {ItemId::dmMediaType, ItemId::zdmMediaType,
                                ItemId::zdmCoverMediaType, ItemId::zdmBackCoverMediaType,
                                ItemId::zdmMPInputMediaType, ItemId::zdmChapterMediaType,
                                ItemId::zdmReverseCoverMediaType};
constexpr LONG kCustomMediaFirst = 1025;
constexpr LONG kCustomMediaLast = 1040;

struct MaskedMedia {
  ItemRecord* rec = nullptr;
  ItemValue value = 0;
  uint16_t state = 0;
};

// Writes plain media (shown 1) over every custom media for the save; what
// was there goes into kept.
void MaskCustomMedia(DriverContext* ctx, MaskedMedia* kept) {
  for (size_t i = 0; i < sizeof kMediaItems / sizeof kMediaItems[0]; ++i) {
    ItemRecord* rec = ItemFindById(ctx, kMediaItems[i]);
    if (rec == nullptr) continue;
    const LONG shown = ItemGetShown(ctx, rec);
    const LONG stored = static_cast<LONG>(ItemRead(ctx, rec));
    const bool custom = (shown >= kCustomMediaFirst && shown <= kCustomMediaLast) ||
                        (stored >= kCustomMediaFirst && stored <= kCustomMediaLast);
    if (!custom) continue;
    kept[i].rec = rec;
    kept[i].value = ItemRead(ctx, rec);
    kept[i].state = rec->state;
    ItemSetShown(ctx, rec, 1);
  }
}

void RestoreCustomMedia(DriverContext* ctx, const MaskedMedia* kept) {
  for (size_t i = 0; i < sizeof kMediaItems / sizeof kMediaItems[0]; ++i) {
    if (kept[i].rec == nullptr) continue;
    ItemWriteIn(ctx->settings, kept[i].rec, kept[i].value);
    kept[i].rec->state = kept[i].state;
  }
}

// The after-load adjustments of a plain load that applied.
void AfterPlainLoad(DriverContext* ctx, LONG osLevel) {
  LONG fields = static_cast<LONG>(ItemGetById(ctx, ItemId::dmFields));
  if (osLevel == 0 || osLevel == 1) {
    ItemSetById(ctx, ItemId::dmICMMethod, 1);
    ItemSetById(ctx, ItemId::dmICMIntent, 1);
    fields &= ~static_cast<LONG>(kDmIcmMethodField | kDmIcmIntentField);
    ItemSetById(ctx, ItemId::zdmColorMatching, 0);
    ItemSetById(ctx, ItemId::zdmICMType, ImgGetDefaultValue(ItemId::zdmICMType, ctx));
    ItemSetById(ctx, ItemId::zdmICMIntent, ImgGetDefaultValue(ItemId::zdmICMIntent, ctx));
  }
  if (osLevel == 0 || osLevel == 3) fields |= static_cast<LONG>(kDmMediaTypeField);
  else fields &= ~static_cast<LONG>(kDmMediaTypeField);
  ItemSetById(ctx, ItemId::dmFields, fields);
}


// The slot 0-9 of a paper item that holds a registered free size, else -1.
int FreeSizeSlotOf(DriverContext* ctx, WORD paperItem) {
  const LONG code = static_cast<LONG>(ItemGetById(ctx, paperItem));
  return GeoIsFreeSizePaper(code) ? static_cast<int>(code - kFreeSizePaperFirst) : -1;
}

// A plain load's settings take their place in the user lists: the free
// sizes the papers select and the stamp in use are stored as those list
// entries.
void TakeListsFromLoad(DriverContext* ctx) {
  const int output = FreeSizeSlotOf(ctx, ItemId::zdmOutPaperSize);
  if (output >= 0) {
    ListSaveFreeSize(ctx, output);
    ListCaptureFreeSize(ctx, output);
  }
  const int paper = FreeSizeSlotOf(ctx, ItemId::dmPaperSize);
  if (paper >= 0) {
    ListCaptureSourceFreeSize(ctx, paper);
    ListSelectFreeSize(ctx, paper);
    ListSaveFreeSize(ctx, paper);
  }
  LONG stamp = DmGetWatermarkId(ctx);
  if (stamp >= 0) {
    const LONG count = ListGetStampCount(ctx);
    if (stamp >= count) stamp = count;
    ItemSetById(ctx, ItemId::zdmWmID, stamp);
    ListSaveStamp(ctx, static_cast<int>(stamp));
  }
}

// A plain or preset save carries the list entries the settings select: the
// free sizes of the papers, the stamp and the quality set.
void FillListsForSave(DriverContext* ctx) {
  const int paper = FreeSizeSlotOf(ctx, ItemId::dmPaperSize);
  if (paper >= 0) ListLoadSourceFreeSize(ctx, paper);
  const int output = FreeSizeSlotOf(ctx, ItemId::zdmOutPaperSize);
  if (output >= 0) ListLoadFreeSize(ctx, output);
  const LONG stamp = DmGetWatermarkId(ctx);
  if (stamp >= 0) ListLoadStamp(ctx, static_cast<int>(stamp));
  const LONG macro = DmGetUserMacroIndex(ctx);
  if (macro >= 0) QualityApply(ctx, static_cast<int>(macro));
}

// ---------------------------------------------------------------------------
// Device items under their item names.

struct DeviceRange {
  WORD first, last;
};
const DeviceRange kDeviceRanges[] = {{ItemId::zdmServerLogCode, ItemId::zdmLockDstResolutionBoth},
                                     {ItemId::wdmPrintPostTray1Name, ItemId::wdmMedia16NameCharSet}};

// Keeps the six font items for a device-item transfer; a write carries
// them as 0, and both put them back (their tables are stored on their own).
class FontItemsKept {
 public:
  FontItemsKept(DriverContext* ctx, bool write) : ctx_(ctx) {
    for (WORD i = 0; i < 6; ++i) {
      recs_[i] = ItemFindById(ctx, static_cast<WORD>(ItemId::zdmFontTableNum + i));
      if (recs_[i] == nullptr) continue;
      values_[i] = ItemRead(ctx, recs_[i]);
      if (write) ItemWriteIn(ctx->settings, recs_[i], 0);
    }
  }
  ~FontItemsKept() {
    for (WORD i = 0; i < 6; ++i)
      if (recs_[i]) ItemWriteIn(ctx_->settings, recs_[i], values_[i]);
  }
  FontItemsKept(const FontItemsKept&) = delete;
  FontItemsKept& operator=(const FontItemsKept&) = delete;

 private:
  DriverContext* ctx_;
  ItemRecord* recs_[6] = {};
  ItemValue values_[6] = {};
};

// The device items of the ranges, read from index or appended to block
// (with flag 8 without the user-code items 10001-10003). 1 when every
// write fitted; reads of missing keys leave the item alone.
int DeviceItems(DriverContext* ctx, DWORD flags, const WCHAR* section, const DeviceRange* ranges,
                int count, const SectionIndex* index, SectionBlock* block) {
  const bool write = block != nullptr;
  FontItemsKept fonts(ctx, write);
  std::unique_ptr<LockWordForWrite> lockWord;
  if (write && SysIsFeatureOn(ctx, 2)) lockWord = std::make_unique<LockWordForWrite>(ctx);
  for (int r = 0; r < count; ++r) {
    for (DWORD id = ranges[r].first; id <= ranges[r].last; ++id) {
      const WORD w = static_cast<WORD>(id);
      if ((flags & kLanguage) && InRange(w, ItemId::zdmServerLogCode, ItemId::zdmLogCode)) continue;
      ItemRecord* rec = ItemFindById(ctx, w);
      const WCHAR* name = ItemGetName(ctx, w);
      if (rec == nullptr || name == nullptr) continue;
      if (write) {
        if (!AppendItem(ctx->printer, ctx, rec, section, name, block)) return 0;
      } else if (index != nullptr) {
        ReadItem(ctx, rec, section, name, *index);
      }
    }
  }
  return 1;
}

// A device-item transfer of a whole section: a read from the file, or a
// write that replaces the section at once.
int TransferDeviceRanges(const WCHAR* file, DWORD flags, DriverContext* ctx, const WCHAR* section,
                         const DeviceRange* ranges, int count) {
  if (flags & kWrite) {
    SectionBlock block;
    return DeviceItems(ctx, flags, section, ranges, count, nullptr, &block) &&
                   block.WriteTo(file, section)
               ? 1
               : 0;
  }
  IniImage* image = IniImageLoad(file, 0);
  if (image == nullptr) return 0;
  int result = 0;
  {
    SectionIndex index(image, section);
    result = DeviceItems(ctx, flags, section, ranges, count, &index, nullptr);
  }
  IniImageFree(image);
  return result;
}

}  // namespace

void SettingsFileSetFirstBlockSize(DWORD bytes) { g_blockStart = bytes >= 64 ? bytes : 64; }

int SettingsFileTransfer(HANDLE printer, const WCHAR* file, DWORD flags, DriverContext* ctx) {
  if (ctx == nullptr) return 0;
  WCHAR slot[kNameChars];
  NameSlot(ctx, slot);
  return Transfer(printer, file, flags, ctx, slot, TransferExtras{});
}

SettingsFileReadScope::SettingsFileReadScope() {
  std::thread::id none;
  owner_ = g_kept.owner.compare_exchange_strong(none, std::this_thread::get_id(), std::memory_order_acq_rel);
}

SettingsFileReadScope::~SettingsFileReadScope() {
  if (!owner_) return;
  for (const KeptText& k : g_kept.texts) IniImageFree(k.image);
  g_kept.texts.clear();
  g_kept.owner.store(std::thread::id(), std::memory_order_release);
}

int StoreLoadSettingsFile(HANDLE printer, const WCHAR* file, DWORD flags, DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr || ctx->items == nullptr) return 0;
  SysWaitMutex(ctx);
  WCHAR slot[kNameChars];
  NameSlot(ctx, slot);
  const bool plain = (flags & ~kNoWarning) == 0;
  if (plain || (flags & kProbeDriverSection)) {
    const WCHAR* driver = PrnGetDriverName(ctx);
    WCHAR probe[16] = {};
    if (driver && IsDriveLetterFile(file) &&
        IniGetString(driver, kKeyVersion, u"*", probe, 16, file) > 0 && !(probe[0] == u'*' && probe[1] == 0))
      WStrCopy(slot, kNameChars, driver);
  }
  const LONG osKind = static_cast<LONG>(ItemGetById(ctx, ItemId::zdmOSKind));
  LONG funcFlags[kUserFuncCount] = {};
  if (plain)
    for (int i = 0; i < kUserFuncCount; ++i)
      funcFlags[i] = static_cast<LONG>(ItemGetById(ctx, static_cast<WORD>(ItemId::wdmSpecial1 + i)));

  TransferExtras extras;
  extras.deviceLocks = true;
  int result = Transfer(printer, file, flags | kRead, ctx, slot, extras);
  const LONG status = CtxGetFileStatus(ctx);

  // A quality set whose file no longer fits is rebuilt from its base file
  // in the machine data folder.
  if (status == kFileStatusRejected && (flags & kQuality)) {
    WCHAR base[kPathChars] = {};
    if (PathInDataDirWithExtension(base, file, kPathChars, kQuality, ctx) && FileExists(base))
      SettingsFileCopyFromBase(file, base, kQuality, ctx);
    result = 1;
  }

  // Only a file that was read and accepted has side effects: a rejected,
  // unreadable or refused file leaves the context and printer data alone.
  if (plain && status == kFileStatusDone) {
    for (int i = 0; i < kUserFuncCount; ++i)
      ItemSetById(ctx, static_cast<WORD>(ItemId::wdmSpecial1 + i), funcFlags[i]);
    TakeListsFromLoad(ctx);
    // The adjustments fit the settings to the system that runs them.
    AfterPlainLoad(ctx, osKind);
    ItemSetById(ctx, ItemId::zdmOSKind, osKind);
    // The loaded settings become the selected quality set's.
    const LONG macro = DmGetUserMacroIndex(ctx);
    if (macro >= 0) QualitySave(ctx, macro);
    ItemSetById(ctx, ItemId::zdmPresetNo, 255);
    const LONG uiModeChange = static_cast<LONG>(ItemGetById(ctx, ItemId::zdmUIModeChange));
    if (uiModeChange == 1) ItemSetById(ctx, ItemId::zdmUIModeChange, 0);
    // A file from another user or machine carries that user's country: the
    // settings follow this user's country.
    InstRegionalDefaults regional{};
    InstApplyUserCountry(ctx, &regional);
    // The job-control service's user code wins over the file's, and the
    // loaded identities are handed to it.
    JcConnect(ctx);
    JcPullSettings(ctx, kJcMaskUserCode);
    JcPushSettings(ctx, kJcMaskAdminPush);
    JcDisconnect(ctx);
    CtxStepTable().mergeAfterFileLoad(ctx);
    ItemSetById(ctx, ItemId::zdmUIModeChange, uiModeChange);
  }
  CtxSetFileStatus(ctx, status);
  SysReleaseMutex(ctx);
  return result;
}

int StoreSaveSettingsFile(HANDLE printer, const WCHAR* file, DWORD flags, DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr || ctx->items == nullptr) return 0;
  MaskedMedia masked[sizeof kMediaItems / sizeof kMediaItems[0]];
  const bool mask = StoreModelHasCustomMedia(ctx) && (flags == 0 || (flags & kSaveToLanguage)) &&
                    ItemGetById(ctx, ItemId::zdmHidden2Func21) == 0;
  if (mask) MaskCustomMedia(ctx, masked);

  WCHAR slot[kNameChars];
  NameSlot(ctx, slot);
  if (flags & kSaveToLanguage) {
    const WCHAR* code = IniGetLanguageCode(ctx);
    WStrCopy(slot, kNameChars, code ? code : u"");
    flags &= ~kSaveToLanguage;
  } else if ((flags & ~kNoWarning) == 0) {
    const WCHAR* driver = PrnGetDriverName(ctx);
    WStrCopy(slot, kNameChars, driver ? driver : u"");
  }
  SysWaitMutex(ctx);
  TransferExtras extras;
  extras.deviceLocks = true;
  int result = 0;
  if (flags & ~(kPreset | kNoWarning | kWrite)) {
    result = Transfer(printer, file, flags | kWrite, ctx, slot, extras);
  } else {
    // A plain or preset save writes the current items with the module data
    // and the public fields brought up to date, then puts the buffer back.
    std::vector<BYTE> kept(ctx->settings, ctx->settings + kDmSettingsBufferSize);
    FillListsForSave(ctx);
    ModLoadData(ctx);
    CtxStepTable().syncPublicFields(ctx);
    result = Transfer(printer, file, flags | kWrite, ctx, slot, extras);
    std::memcpy(ctx->settings, kept.data(), kDmSettingsBufferSize);
  }
  SysReleaseMutex(ctx);
  if (mask) RestoreCustomMedia(ctx, masked);
  return result;
}

int StoreTransferDeviceLocks(const WCHAR* file, DWORD flags, DriverContext* ctx, WORD first,
                             WORD last) {
  if (ctx == nullptr || !IsDriveLetterFile(file)) return 0;
  if (!PlainRead(flags) && !PlainWrite(flags)) return 1;
  WCHAR slot[kNameChars];
  NameSlot(ctx, slot);
  WCHAR section[kNameChars];
  ChooseSection(ctx, flags, PlainWrite(flags), slot, section);
  if (PlainRead(flags)) {
    IniImage* image = IniImageLoad(file, 0);
    if (image == nullptr) return 0;
    int result = 0;
    {
      SectionIndex index(image, section);
      result = ReadDeviceLocks(ctx, flags, section, first, last, index);
    }
    IniImageFree(image);
    return result;
  }
  // A write on its own: one key at a time, each write atomic.
  LockWordForWrite lockWord(ctx);
  for (DWORD id = first; id <= last; ++id) {
    const WORD w = static_cast<WORD>(id);
    if (!IsLockTransferItem(w, flags)) continue;
    ItemRecord* rec = ItemFindById(ctx, w);
    const WCHAR* name = ItemGetName(ctx, w);
    if (rec == nullptr || name == nullptr) continue;
    Rekey rekey(rec, section, name);
    if (!StoreWriteItemIni(ctx->printer, ctx, rec, file, nullptr, nullptr)) return 0;
  }
  return 1;
}

int StoreTransferDeviceSection(const WCHAR* file, DWORD flags, DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr || !IsDriveLetterFile(file)) return 0;
  const bool write = (flags & kWrite) != 0;
  WCHAR section[kNameChars];
  const WCHAR* code = IniGetLanguageCode(ctx);
  WStrCopy(section, kNameChars, (!write && (flags & kLanguage) && code) ? code : kPrnSectionName);
  IniEscapeSection(section);
  return TransferDeviceRanges(file, flags, ctx, section, kDeviceRanges, 2);
}

int StoreTransferDeviceItems(const WCHAR* file, DWORD flags, DriverContext* ctx,
                             const WCHAR* section, WORD first, WORD last) {
  if (ctx == nullptr || ctx->settings == nullptr || !IsDriveLetterFile(file) || section == nullptr)
    return 0;
  WCHAR escaped[kNameChars];
  if (WStrLen(section) >= static_cast<size_t>(kNameChars)) return 0;
  WStrCopy(escaped, kNameChars, section);
  IniEscapeSection(escaped);
  const DeviceRange range{first, last};
  return TransferDeviceRanges(file, flags, ctx, escaped, &range, 1);
}

int StoreLoadDeviceSection(const WCHAR* file, DriverContext* ctx) {
  return StoreTransferDeviceSection(file, kRead, ctx);
}

int StoreSaveDeviceSnapshot(const WCHAR* file, DWORD flags, DriverContext* ctx) {
  if (flags & kLanguage) {
    WCHAR path[kPathChars] = {};
    if (PathInMachineDataDir(path, kPathChars, kSnapshotFileName, ctx) == nullptr || path[0] == 0)
      return 0;
    return StoreTransferDeviceSection(path, kWrite, ctx);
  }
  return StoreTransferDeviceSection(file, kWrite, ctx);
}

int StoreCheckSettingsHeader(const WCHAR* file, DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr || !IsDriveLetterFile(file)) return 0;
  IniImage* image = IniImageLoad(file, 0);
  if (image == nullptr) return 0;
  WCHAR section[kNameChars];
  NameSlot(ctx, section);
  IniEscapeSection(section);
  DWORD version = 0;
  int result = 0;
  {
    SectionIndex index(image, section);
    result = CheckHeader(ctx, file, kRead | kNoWarning, index, &version);
  }
  IniImageFree(image);
  return result;
}

LONG StoreReadFileOsKind(const WCHAR* file, DriverContext* ctx) {
  const LONG running = static_cast<LONG>(ItemGetById(ctx, ItemId::zdmOSKind));
  IniImage* image = IniImageLoad(file, 0);
  if (image == nullptr) return running;
  WCHAR slot[kNameChars];
  NameSlot(ctx, slot);
  LONG value = running;
  {
    SectionIndex index(image, slot);
    if (!index.GetInt(kKeyOsKind, &value)) value = running;
  }
  IniImageFree(image);
  return value;
}

int StoreCheckFileLocks(DriverContext* ctx, const WCHAR* file, const WCHAR* section, DWORD /*flags*/) {
  if (ctx == nullptr) return 0;
  IniImage* image = IniImageLoad(file, 0);
  if (image == nullptr) return 0;
  int result = 0;
  {
    SectionIndex index(image, section);
    result = CheckLocks(ctx, file, index);
  }
  IniImageFree(image);
  return result;
}

// ---------------------------------------------------------------------------
// The locked defaults' section of the PrinterIni.

namespace {

// "<printer>.DefaultSection", escaped; false when it does not fit.
bool DefaultSectionName(DriverContext* ctx, WCHAR* out) {
  WCHAR slot[kNameChars];
  NameSlot(ctx, slot);
  static const WCHAR kSuffix[] = u".DefaultSection";
  const size_t n = WStrLen(slot);
  if (n + WStrLen(kSuffix) >= static_cast<size_t>(kNameChars)) return false;
  WStrCopy(out, kNameChars, slot);
  WStrCopy(out + n, kNameChars - n, kSuffix);
  IniEscapeSection(out);
  return true;
}

}  // namespace

int StoreLoadDefaultSection(DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr || ctx->items == nullptr) return 0;
  const WCHAR* ini = PathGetPrinterIni(ctx);
  WCHAR section[kNameChars];
  if (!IsDriveLetterFile(ini) || !DefaultSectionName(ctx, section)) return 0;
  const WCHAR* machineKey = ItemGetName(ctx, ItemId::zdmMachineID);
  IniImage* image = IniImageLoad(ini, 0);
  if (image == nullptr || machineKey == nullptr) {
    IniImageFree(image);
    return 0;
  }
  int result = 0;
  {
    SectionIndex index(image, section);
    // The section exists when it holds the machine id.
    if (IniImageFindSection(section, image) >= 0 && index.Find(machineKey) >= 0) {
      Transfer(ctx->printer, ini, kRead, ctx, section, TransferExtras{});
      DeviceItems(ctx, kRead | kLanguage, section, kDeviceRanges, 2, &index, nullptr);
      result = 1;
    }
  }
  IniImageFree(image);
  return result;
}

int StoreSaveDefaultSection(DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr || ctx->items == nullptr) return 0;
  const WCHAR* ini = PathGetPrinterIni(ctx);
  WCHAR section[kNameChars];
  if (!IsDriveLetterFile(ini) || !DefaultSectionName(ctx, section)) return 0;
  // The settings as a plain write, then the device items without the
  // user-code items, in one section replaced at once.
  SectionBlock block;
  const bool ok = block.ok() && WriteHeader(ctx, &block, false) &&
                  WalkItems(ctx->printer, ctx, kWrite, section, nullptr, &block) &&
                  DeviceItems(ctx, kWrite | kLanguage, section, kDeviceRanges, 2, nullptr, &block) &&
                  block.WriteTo(ini, section);
  return ok ? 1 : 0;
}

int StoreSaveZsdSnapshot(const WCHAR* file, DWORD flags, DriverContext* ctx) {
  if (ctx == nullptr) return 0;
  WCHAR path[kPathChars] = {};
  const WCHAR* target = file;
  if (PathInMachineDataDir(path, kPathChars, kSnapshotFileName, ctx) != nullptr && path[0] != 0)
    target = path;
  WCHAR slot[kNameChars];
  NameSlot(ctx, slot);
  if ((flags & ~(kNoWarning | kWrite)) == 0) {
    const WCHAR* driver = PrnGetDriverName(ctx);
    WStrCopy(slot, kNameChars, driver ? driver : u"");
  }
  return Transfer(ctx->printer, target, flags | kZsdSection | kWrite, ctx, slot, TransferExtras{});
}

int StoreSaveDeviceToDefaultZst(DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr) return 0;
  const WCHAR* driverIni = PathGetDriverIni(ctx);
  const WCHAR* code = IniGetLanguageCode(ctx);
  if (!IsDriveLetterFile(driverIni) || code == nullptr || code[0] == 0) return 0;
  WCHAR file[kPathChars] = {};
  IniGetString(code, u"DefaultZst", u"", file, kPathChars, driverIni);
  if (file[0] == 0 || !PathMakeDriverRelative(file, kPathChars, ctx) || !IsDriveLetterFile(file))
    return 0;
  WCHAR section[kNameChars];
  WStrCopy(section, kNameChars, code);
  IniEscapeSection(section);
  // The header and the device items join the section's other keys in one
  // replace of the section.
  SectionBlock block;
  const bool ok = block.ok() && WriteHeader(ctx, &block, false) &&
                  DeviceItems(ctx, kWrite | kLanguage, section, kDeviceRanges, 2, nullptr, &block) &&
                  block.MergeInto(file, section);
  return ok ? 1 : 0;
}
