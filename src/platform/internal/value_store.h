// Stores shared by the registry and the spooler: a registry value is one
// file holding its case-kept name, a 4-byte registry type and the raw bytes;
// the spooler keeps all the values of a printer-data key in one pack file;
// a key is a folder named by the case-folded name with a ".name" file
// keeping the original. Small "Key=Value" record files hold printer and
// driver fields.
// Nothing outside src/platform includes this header.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "win/types.h"

namespace plat {

// One stored value. seq is its creation stamp, kept when the value is
// replaced, so that enumeration order stays stable across rewrites.
struct StoredValue {
  std::u16string name;
  DWORD type = 0;
  std::string data;
  uint64_t seq = 0;
};

// Largest value the stores accept (a settings buffer is ~10 KB; anything near
// this is a caller's mistake, and refusing it keeps a bad size from filling
// the disk).
constexpr size_t kMaxValueBytes = size_t{16} << 20;

// Path of the file of value name inside dir; prefix tells value files apart
// from key folders where both share a folder (the registry uses "v.").
std::string ValuePath(const std::string& dir, std::u16string_view name, const char* prefix);

// Reads one value file; false when it is missing or malformed (every length
// in it is checked against the file size). ValueParse reads the bytes of
// one already read.
bool ValueRead(const std::string& file, StoredValue& out);
bool ValueParse(std::string_view raw, StoredValue& out);

// Writes a value atomically (temporary file + rename), keeping the creation
// stamp and the spelling of the name of the value it replaces. False when the folder cannot be written.
bool ValueWrite(const std::string& dir, const char* prefix, std::u16string_view name, DWORD type,
                std::string_view data);

// Removes a value; false when there was none.
bool ValueDelete(const std::string& dir, const char* prefix, std::u16string_view name);

// A key's values kept together in one file, so that reading a key is one
// read however many values it holds. Values are in creation order; a
// value is found by its stored name (EncodeName: ASCII case folded).
struct ValuePack {
  std::vector<StoredValue> values;
  // The values by stored name, open-addressed: a power-of-two number of
  // slots, at most half of them used, each the hash of a name and 1 + its
  // place in values (0: a free slot). Names that EncodeName makes one are
  // one name; a plain ASCII name is hashed and compared as it is, with no
  // string made, so a read of a value and a parse of a pack build none.
  struct Slot {
    uint32_t hash = 0;
    uint32_t at = 0;
  };
  std::vector<Slot> slots;
  const StoredValue* Find(std::u16string_view name) const;
  // Sets a value: one that exists keeps its creation stamp, its place and
  // the spelling of its name; a new one is stamped and goes last.
  void Set(std::u16string_view name, DWORD type, std::string_view data);
  // Adds a value as it was stored (stamp and name kept); false when the
  // pack already has a value of that name.
  bool Add(StoredValue value);
  // Removes a value; false when there was none.
  bool Erase(std::u16string_view name);
  // Makes room for count values, so that adding them indexes none again.
  void Reserve(size_t count);

 private:
  // The place in values of the value of name, or -1; *hash gets the
  // name's hash.
  long Place(std::u16string_view name, uint32_t* hash) const;
  // Indexes values[at] under hash, with room made for one more.
  void Index(size_t at, uint32_t hash);
  // Makes the index room for count names.
  void GrowSlots(size_t count);
};

// Pack file layout: "ZVP2" magic, u32 value count, then per value u64
// creation stamp, u32 type, u32 name length, the UTF-8 name, u32 data
// length, the data; last the u32 CRC-32 of every byte before it. A "ZVP1"
// pack, written before packs carried the checksum, is the same without it
// and is still read. PackParse refuses a checksum that does not match,
// checks every length against the file size, the count against the values,
// and refuses a name given twice. PackBytes writes the "ZVP2" form.
bool PackParse(std::string_view raw, ValuePack& out);
std::string PackBytes(const ValuePack& pack);

// Every readable value of dir (files starting with prefix), in creation order
// (ties by name), skipping temporary and hidden files.
std::vector<StoredValue> ValueList(const std::string& dir, const char* prefix);

// A key folder: <parent>/<prefix><EncodeName(name)>. KeyCreate makes it and
// its ".name" file when missing and says whether it was new.
std::string KeyPath(const std::string& parent, std::u16string_view name, const char* prefix);
bool KeyCreate(const std::string& path, std::u16string_view name, bool* created);

// A key folder's original name and creation stamp (from ".name"); name falls
// back to the folder name when the file is missing.
struct KeyEntry {
  std::u16string name;
  uint64_t seq = 0;
  std::string path;
};
std::vector<KeyEntry> KeyList(const std::string& parent, const char* prefix);

// Whether path is an existing folder / regular file.
bool IsDir(const std::string& path);
bool IsFile(const std::string& path);

// Removes a folder and everything below it; false when something stayed.
bool RemoveTree(const std::string& path);

// Monotonic-enough creation stamp (wall clock in ns, never repeating within
// the process).
uint64_t NewStamp();

// "Key=Value" record files (UTF-8; '\\', newline and CR escaped in values).
// Keys keep the order in which they were first set.
struct Record {
  std::vector<std::pair<std::string, std::string>> fields;
  const std::string* Find(std::string_view key) const;
  void Set(std::string_view key, std::string_view value);
  void Erase(std::string_view key);
};
bool RecordRead(const std::string& file, Record& out);
void RecordParse(std::string_view text, Record& out);
bool RecordWrite(const std::string& file, const Record& rec);

// Whether two stored names are the same name: equal after the folding that
// EncodeName applies (ASCII case), which is what makes them one file.
bool StoreNameEqual(std::u16string_view a, std::u16string_view b);

}  // namespace plat
