// The static setting-item catalogue and the data-file vocabulary: record
// layouts of items, value maps and the feature/value/message name tables,
// and the lookups over the build's static copies. The tables themselves are
// generated at build time from data/vocabulary (tools/gen/gen_vocabulary.py);
// the per-context operations on items (by id, typed reads and writes) sit on
// top of these records in the item store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "win/types.h"

// ---------------------------------------------------------------------------
// Value types, regions and storage kinds of an item.

// ItemValueType: bits 24-29 of an item's packed descriptor.
namespace ItemValueType {
inline constexpr uint8_t kSigned8 = 1;     // signed 8-bit, read sign-extended
inline constexpr uint8_t kSigned16 = 2;    // signed 16-bit, read sign-extended
inline constexpr uint8_t kWord32 = 3;      // 32-bit, read as stored (signed items)
inline constexpr uint8_t kUnsigned8 = 4;   // unsigned 8-bit, zero-extended
inline constexpr uint8_t kUnsigned16 = 5;  // unsigned 16-bit, zero-extended
inline constexpr uint8_t kUnsigned32 = 6;  // unsigned 32-bit; also handle-valued items
inline constexpr uint8_t kAnsi = 7;        // ANSI text buffer of size bytes
inline constexpr uint8_t kWide = 8;        // UTF-16 text buffer of size bytes
inline constexpr uint8_t kAnsiText = 10;   // ANSI text (the form the static table uses)
inline constexpr uint8_t kWideText = 11;   // UTF-16 text (the form the static table uses)
inline constexpr uint8_t kTextBuffer = 13;      // 13-15: text buffers kept as their bytes
inline constexpr uint8_t kAnsiTextBuffer = 14;  //   (stored as wide text); 14 holds ANSI text
inline constexpr uint8_t kTextBufferLast = 15;
inline constexpr uint8_t kBitFirst = 16;   // 16-47: bit (type - 16) of the LE word at the offset
inline constexpr uint8_t kBitLast = 47;
}  // namespace ItemValueType

// True for the bit types 16-47; the bit number within the 32-bit word is type - 16.
constexpr bool ItemIsBitType(unsigned type) {
  return type >= ItemValueType::kBitFirst && type <= ItemValueType::kBitLast;
}

// ItemRegion: bits 30-31 of the descriptor; which part of the SettingsBuffer holds the value.
namespace ItemRegion {
inline constexpr uint8_t kNone = 0;     // no value in the buffer
inline constexpr uint8_t kDevmode = 1;  // the DriverDevmode (ids 1-722)
inline constexpr uint8_t kDevice = 2;   // DeviceRegion: installed options, printer configuration
inline constexpr uint8_t kUser = 3;     // UserRegion: per-user and working items
}  // namespace ItemRegion

// ItemStorage: where the storage walks keep an item outside the buffer.
namespace ItemStorage {
inline constexpr uint16_t kNone = 0;         // never stored by the walks
inline constexpr uint16_t kPrinterData = 1;  // printer-data value named by the storage key
inline constexpr uint16_t kIni = 2;          // per-printer INI file, section + key
}  // namespace ItemStorage

// Packed descriptor: bits 0-15 size in bytes (for bit types the size of the
// containing word), bits 16-23 zero, bits 24-29 type, bits 30-31 region.
constexpr uint32_t ItemMakeDesc(unsigned size, unsigned type, unsigned region) {
  return (size & 0xFFFFu) | ((type & 0x3Fu) << 24) | ((region & 0x3u) << 30);
}
// Value size in bytes (the containing word's size for bit types).
constexpr unsigned ItemDescSize(uint32_t desc) { return desc & 0xFFFFu; }
// The ItemValueType of a descriptor.
constexpr unsigned ItemDescType(uint32_t desc) { return (desc >> 24) & 0x3Fu; }
// The ItemRegion of a descriptor.
constexpr unsigned ItemDescRegion(uint32_t desc) { return desc >> 30; }

// ---------------------------------------------------------------------------
// Records.

// One row of an item's value map: the value stored in the buffer and the
// value id the data file and the user interface speak in. A map ends with a
// row whose shown id is 0; shown id 0xFFFF marks a stored value that exists
// but is not offered. Items 92, 94, 120 and 121 carry a second (landscape)
// block after the first end row, itself ended by a 0 row.
struct ValueMapRow {
  int32_t stored;
  uint16_t shown;
};
inline constexpr uint16_t kValueMapEnd = 0;         // shown id that ends a block
inline constexpr uint16_t kValueMapNotOffered = 0xFFFF;  // stored value not offered

// The generated tables hold no pointers, so that they stay read-only data
// that a library maps without relocating it: a record names its strings by
// their offsets into one generated pool per kind, and its value map by the
// index of its first row in one array of all maps' rows. Offset and index 0
// stand for "none". The inline accessors below turn them into pointers.

// The catalogue's wide strings (sections, storage keys, item names), each
// ended by a NUL; offsets count WCHARs.
extern const WCHAR kItemTextPool[];
// Every item's value map rows, end rows included; row 0 belongs to no map.
extern const ValueMapRow kItemValueMapRows[];
// The ANSI names of the feature, value and message tables, each ended by a NUL.
extern const char kVocabularyNamePool[];

// Static form of an item record, one per item of the build (sorted by id).
// The per-context ItemRecord below shares its first five fields; the strings
// and the value map are read through ItemStaticSection, ItemStaticStorageKey,
// ItemStaticValueMap and ItemStaticName.
struct ItemStaticRecord {
  uint16_t id;              // item id: 1-1555 dense, then 10001-10434
  uint16_t key;             // data-file key (= its FeatureNameEntry key), 0 if unnamed there
  uint32_t desc;            // packed size/type/region (ItemMakeDesc)
  uint16_t offset;          // offset of the value inside its region
  uint16_t storage;         // ItemStorage
  uint32_t sectionAt;       // INI section in kItemTextPool, 0 = the printer's name
  uint32_t storageKeyAt;    // printer-data value name or INI key in kItemTextPool, 0 for most items
  uint16_t valueMapAt;      // first row of the value map in kItemValueMapRows, 0 when it has none
  uint16_t valueMapRows;    // rows of the value map, its end rows included
  uint32_t attributes;      // low half: attribute number; bits 16-25: initial ItemState
  uint32_t nameAt;          // item name (dmOrientation, ...) in kItemTextPool, 0 when unnamed
};
static_assert(sizeof(ItemStaticRecord) == 32, "static item records are 32 bytes, no padding");

// The entry at offset `at` of a generated pool; offset 0 stands for none.
template <class T>
inline const T* PoolAt(const T* pool, uint32_t at) {
  return at != 0 ? pool + at : nullptr;
}

// INI section of a static record, null for the printer's name.
inline const WCHAR* ItemStaticSection(const ItemStaticRecord& r) {
  return PoolAt(kItemTextPool, r.sectionAt);
}
// Printer-data value name or INI key of a static record, or null.
inline const WCHAR* ItemStaticStorageKey(const ItemStaticRecord& r) {
  return PoolAt(kItemTextPool, r.storageKeyAt);
}
// Value map of a static record (ended as ValueMapRow says), or null.
inline const ValueMapRow* ItemStaticValueMap(const ItemStaticRecord& r) {
  return PoolAt(kItemValueMapRows, r.valueMapAt);
}
// Wide name of a static record, or null when unnamed.
inline const WCHAR* ItemStaticName(const ItemStaticRecord& r) {
  return PoolAt(kItemTextPool, r.nameAt);
}

// Per-item extras a context owns: its value map and its wide name.
struct ItemExtra {
  const ValueMapRow* valueMap;
  const WCHAR* name;
};

// Per-context form of an item record (a context's deep copy of the catalogue;
// its strings point into the static pools). The small fields come first and
// the pointers after them, so that the record has no holes: every context
// copies some 1,900 of them.
struct ItemRecord {
  uint16_t id;
  uint16_t key;
  uint32_t desc;
  uint16_t offset;
  uint16_t storage;
  uint16_t attribute;     // low half of the static attribute word
  uint16_t state;         // ItemState: bits 0-1 change mark, 2-9 class groups
  const WCHAR* section;
  const WCHAR* storageKey;
  ItemExtra* extra;       // value map and name, owned with the context's table
  uint32_t runtimeFlags;  // bit 31 length in dots; mask 0x011F0000 RefreshFlags groups raised
};
static_assert(sizeof(ItemRecord) <= 48, "an item record has no holes but its tail");

// A table of item records: the static catalogue or a context's copy.
struct ItemTable {
  int16_t count;
  // Index of the first record of the second dense run of ids, set when the
  // table is built (0 when it has one run): with it an id finds its record
  // by arithmetic alone.
  int16_t secondRunAt;
  ItemRecord* records;
};

// The static catalogue as a table.
struct ItemStaticTable {
  int16_t count;
  const ItemStaticRecord* records;
};

// Data-file feature symbol: an item's key or a control/page/message/button symbol.
struct FeatureNameEntry {
  uint16_t itemId;  // 0 for symbols that are not items
  uint16_t key;     // unique, 1..count
  uint32_t nameAt;  // "ZPD_..." ANSI name in kVocabularyNamePool (FeatureEntryName)
};
static_assert(sizeof(FeatureNameEntry) == 8, "feature names are 8 bytes");

// Data-file value symbol: a value of an item or another symbol (installed options, bitmaps).
struct ValueNameEntry {
  uint16_t itemId;   // 0 for names that are not values of an item
  uint16_t key;      // key of the feature or control that uses the name
  int32_t shownId;   // shown value id
  uint32_t isValue;  // 1 for a value of an item, 0 for other symbols
  uint32_t nameAt;   // ANSI name in kVocabularyNamePool (ValueEntryName)
  int32_t stored;    // the value stored in the buffer
};
static_assert(sizeof(ValueNameEntry) == 20, "value names are 20 bytes");

// Alert message symbol of the data file.
struct MessageNameEntry {
  uint16_t key;       // its FeatureNameEntry key
  uint16_t stringId;  // string id of its text in the language resource library
  uint32_t reserved1;  // 0 in every entry
  uint32_t nameAt;     // "ZPD_...Message" in kVocabularyNamePool (MessageEntryName)
  uint32_t reserved2;  // 0 in every entry
};
static_assert(sizeof(MessageNameEntry) == 16, "message names are 16 bytes");

// The ANSI names of the vocabulary's entries (null only for a name offset 0,
// which the generated tables never hold).
inline const char* FeatureEntryName(const FeatureNameEntry& e) {
  return PoolAt(kVocabularyNamePool, e.nameAt);
}
inline const char* ValueEntryName(const ValueNameEntry& e) {
  return PoolAt(kVocabularyNamePool, e.nameAt);
}
inline const char* MessageEntryName(const MessageNameEntry& e) {
  return PoolAt(kVocabularyNamePool, e.nameAt);
}

// ---------------------------------------------------------------------------
// The build's static tables (generated).

// Number of static item records: 1,555 in the first run plus 434 in the second.
inline constexpr int kItemStaticCount = 1989;
// First id of the second dense run and the number of ids in the first.
inline constexpr uint16_t kItemFirstRunLast = 1555;
inline constexpr uint16_t kItemSecondRunFirst = 10001;
inline constexpr uint16_t kItemSecondRunLast = 10434;

// The static catalogue, sorted by id.
std::span<const ItemStaticRecord> ItemStaticRecords();
// The static catalogue as {count; records}.
const ItemStaticTable& ItemGetStaticTable();
// Bytes of region 1-3 that the catalogue's values reach (checked against the
// region sizes when the table is generated).
uint32_t ItemRegionBytesUsed(unsigned region);

// The feature name table (keys unique, 1..N).
std::span<const FeatureNameEntry> ItemFeatureNames();
// The two value name tables, searched first to second.
std::span<const ValueNameEntry> ItemValueNamesFirst();
std::span<const ValueNameEntry> ItemValueNamesSecond();
// The alert message table.
std::span<const MessageNameEntry> ItemMessageNames();
