// Byte layout of the compiled data file (the DataImage) and of its disk copy,
// the BcsFile: the 7,996-byte ImageHeader, the feature, option, command and
// rule records, and the accessors every reader of an image goes through.
//
// An image is one block of little-endian records linked by 32-bit offsets
// from its first byte. It is never relocated: readers resolve an offset on
// every read, so the same bytes work at any address, in any process and on
// disk, and the block stays read-only once built. Records are placed without
// alignment padding (a record after a string starts right after the string's
// zero), so nothing may be read through a record pointer: ImgRec copies the
// bytes into a local record with memcpy.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>

#include "datafile/judge_code.h"
#include "win/types.h"

static_assert(std::endian::native == std::endian::little,
              "images are little-endian byte for byte; a big-endian port needs byte swaps here");

// The compiled image. Opaque: its bytes start at its address and the header's
// total size says how many there are. Contexts hold it as const DataImage*.
struct DataImage;

// ---------------------------------------------------------------------------
// Sizes and fixed offsets

// 16 wide version characters (32) + total size + feature head (8) + 1,977
// index slots (7,908) + two name links, five command lists, two font counts
// and links and the Exclusive link (48).
constexpr DWORD kImgHeaderSize = 7996;

// Every image ends with this 16-byte trailer, counted in the total size:
// the four bytes "ZBCS", the 32-bit format version below, the offset of
// the value-rule index (0 when the image has none; see below) and a hash of
// every byte before the checksum itself (header, records, magic, version
// and index offset). The header keeps its layout to the byte; the magic and
// version are how a reader tells an image of this build's format from any
// other file or from an older layout, and the checksum is how it tells a
// damaged copy from a sound one: a flipped bit in a text or a value leaves
// every link sound, and only the checksum sees it. Nothing links into the
// trailer.
constexpr DWORD kImgTrailerSize = 16;
constexpr DWORD kImgTrailerVersionAt = 4;    // from the trailer's start
constexpr DWORD kImgTrailerIndexAt = 8;      // from the trailer's start
constexpr DWORD kImgTrailerChecksumAt = 12;  // from the trailer's start
constexpr BYTE kImgMagic[4] = {'Z', 'B', 'C', 'S'};
// Raise whenever any record layout or the meaning of a field changes: a
// BcsFile of another format version is stale and is rebuilt. Version 2
// added the checksum to the trailer; version 3 made it the XXH3 hash;
// version 4 added the value-rule index and its offset in the trailer;
// version 5 gave trays, media and some papers shown ids of their own (an
// image compiled before holds the old ids); version 6 split the value-rule
// index into a table of entries and a small value table per entry; version
// 7 gave each value slot the row's disabling and cautioning judges, held
// decoded when they are one comparison.
constexpr DWORD kImgFormatVersion = 7;

// The low 32 bits of the 64-bit XXH3 hash (seed 0) of size bytes: a
// checksum that runs at memory speed, since every BcsFile load pays it.
DWORD ImgHash32(const BYTE* bytes, size_t size);

// The checksum an image of size bytes must carry: the hash of all its
// bytes but the last four. size must be at least kImgTrailerSize.
inline DWORD ImgChecksumOf(const BYTE* bytes, size_t size) { return ImgHash32(bytes, size - 4); }

// Writes the checksum into the last four bytes of a finished image.
void ImgSeal(BYTE* bytes, size_t size);

// A rule link is (offset << 4) | 1 in 32 bits, so offsets must stay below
// 2^28. Images are a few hundred KB; anything near this is not ours.
constexpr DWORD kImgMaxSize = 1u << 28;

// The item ids with an index slot in the header: three ranges, stored in
// the order low, high, mid (1-696, 10001-10434, 697-1543).
constexpr WORD kSlotLowFirst = 1, kSlotLowLast = 696;
constexpr WORD kSlotHighFirst = 10001, kSlotHighLast = 10434;
constexpr WORD kSlotMidFirst = 697, kSlotMidLast = 1543;
constexpr DWORD kSlotsLowCount = kSlotLowLast - kSlotLowFirst + 1;     // 696
constexpr DWORD kSlotsHighCount = kSlotHighLast - kSlotHighFirst + 1;  // 434
constexpr DWORD kSlotsMidCount = kSlotMidLast - kSlotMidFirst + 1;     // 847

// Header fields by offset.
constexpr DWORD kHdrFileVersion = 0;      // kHdrVersionChars WCHARs
// The FileVersion field: the statement's raw value, at most
// kHdrVersionLength characters, zero-filled to kHdrVersionChars.
constexpr DWORD kHdrVersionChars = 16;
constexpr DWORD kHdrVersionLength = 14;
constexpr DWORD kHdrTotalSize = 32;
constexpr DWORD kHdrFeatureHead = 36;
constexpr DWORD kHdrSlotsLow = 40;        // ids kSlotLowFirst-kSlotLowLast
constexpr DWORD kHdrSlotsHigh = 2824;     // ids kSlotHighFirst-kSlotHighLast
constexpr DWORD kHdrSlotsMid = 4560;      // ids kSlotMidFirst-kSlotMidLast
constexpr DWORD kHdrUiResDllName = 7948;
constexpr DWORD kHdrExcDepDllName = 7952;
constexpr DWORD kHdrJobStart = 7956;
constexpr DWORD kHdrJobEnd = 7960;
constexpr DWORD kHdrDocReset = 7964;
constexpr DWORD kHdrPageStart = 7968;
constexpr DWORD kHdrPageEnd = 7972;
constexpr DWORD kHdrDeviceFontCount = 7976;
constexpr DWORD kHdrDeviceFonts = 7980;
constexpr DWORD kHdrCartridgeCount = 7984;
constexpr DWORD kHdrCartridgeFonts = 7988;
constexpr DWORD kHdrExclusiveHead = 7992;

// Header as a record, for the serialiser and for tests; readers use the
// offsets above.
struct ImageHeader {
  WCHAR fileVersion[kHdrVersionChars];
  DWORD totalSize;
  DWORD featureHead;
  DWORD slotsLow[kSlotsLowCount];
  DWORD slotsHigh[kSlotsHighCount];
  DWORD slotsMid[kSlotsMidCount];
  DWORD uiResDllName;
  DWORD excDepDllName;
  DWORD commandLists[5];  // JobStart, JobEnd, DocReset, PageStart, PageEnd
  LONG deviceFontCount;
  DWORD deviceFonts;
  LONG cartridgeCount;
  DWORD cartridgeFonts;
  DWORD exclusiveHead;
};
static_assert(sizeof(ImageHeader) == kImgHeaderSize);
static_assert(offsetof(ImageHeader, totalSize) == kHdrTotalSize);
static_assert(offsetof(ImageHeader, slotsLow) == kHdrSlotsLow);
static_assert(offsetof(ImageHeader, slotsHigh) == kHdrSlotsHigh);
static_assert(offsetof(ImageHeader, slotsMid) == kHdrSlotsMid);
static_assert(offsetof(ImageHeader, uiResDllName) == kHdrUiResDllName);
static_assert(offsetof(ImageHeader, commandLists) == kHdrJobStart);
static_assert(offsetof(ImageHeader, deviceFontCount) == kHdrDeviceFontCount);
static_assert(offsetof(ImageHeader, exclusiveHead) == kHdrExclusiveHead);

// Offset of the index slot of an item id, 0 for ids without a slot.
constexpr DWORD ImgSlotOffset(DWORD id) {
  if (id >= kSlotLowFirst && id <= kSlotLowLast) return kHdrSlotsLow + 4 * (id - kSlotLowFirst);
  if (id >= kSlotHighFirst && id <= kSlotHighLast) return kHdrSlotsHigh + 4 * (id - kSlotHighFirst);
  if (id >= kSlotMidFirst && id <= kSlotMidLast) return kHdrSlotsMid + 4 * (id - kSlotMidFirst);
  return 0;
}
static_assert(ImgSlotOffset(kSlotLowLast) + 4 == kHdrSlotsHigh && ImgSlotOffset(kSlotHighLast) + 4 == kHdrSlotsMid &&
              ImgSlotOffset(kSlotMidLast) + 4 == kHdrUiResDllName);

// Command groups as the data file numbers them (JobStart 1, JobEnd 2,
// PageStart 3, PageEnd 4, DocReset 5) -> header offset of the group's list;
// 0 for any other number. The header orders them differently.
constexpr DWORD ImgCommandGroupOffset(int group) {
  switch (group) {
    case 1: return kHdrJobStart;
    case 2: return kHdrJobEnd;
    case 3: return kHdrPageStart;
    case 4: return kHdrPageEnd;
    case 5: return kHdrDocReset;
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// Feature types (the data file's type words; readers mask with 0xCFFF)

constexpr WORD kUiPickOne = 0x1;
constexpr WORD kUiPickMany = 0x2;
constexpr WORD kUiBoolean = 0x4;
constexpr WORD kUiNumeric = 0x8;
constexpr WORD kUiString = 0x10;
constexpr WORD kUiPickPage = 0x101;
constexpr WORD kUiPickSlot = 0x201;
constexpr WORD kUiFontTbl = 0x401;
constexpr WORD kUiIdentity = 0x1000;
constexpr WORD kUiTypeUnknown = 0x2000;
constexpr WORD kUiKindMask = 0xCFFF;  // drops Identity and TypeUnknown

// ---------------------------------------------------------------------------
// Feature region records (plain links: offset of the target, 0 = none)

struct UiRecord {
  DWORD next;         // next record of the feature list
  WORD key;           // feature key
  WORD variant;       // variant number, or an Identity's source key; 0 = base
  WORD itemId;
  WORD type;
  SHORT defaultPos;   // default position among the options (list kinds)
  WORD zero;
  DWORD commands;     // CommandPair
  DWORD exclusive;    // first ExclusiveEntry with this key
  DWORD options;      // option data by kind
};
static_assert(sizeof(UiRecord) == 28 && offsetof(UiRecord, commands) == 16 &&
              offsetof(UiRecord, options) == 24);

struct CommandPair {
  DWORD prefix;  // ANSI string
  DWORD suffix;  // ANSI string
};
static_assert(sizeof(CommandPair) == 8);

// PickOne and PickMany option; the first 12 bytes of every option kind.
struct OptionNode {
  DWORD next;
  WORD valueId;
  WORD zero;
  DWORD text;  // ANSI command text written when the option is selected
};
static_assert(sizeof(OptionNode) == 12);

struct PageOptionNode {
  OptionNode head;
  LONG width;    // 0.1 mm
  LONG length;   // 0.1 mm
  DWORD rows;    // first PrintAreaRow
};
static_assert(sizeof(PageOptionNode) == 24 && offsetof(PageOptionNode, rows) == 20);

// An option's print-area rows lie one before another: each row's next link
// names the row right before it in the image; the check of an image refuses
// a list in any other order.
struct PrintAreaRow {
  DWORD next;
  WORD resolution;
  WORD orientation;
  WORD condKey;    // 0 = no condition
  WORD condValue;
  LONG left;
  LONG top;
  LONG printWidth;
  LONG printLength;
  LONG paperWidth;
  LONG paperLength;
};
static_assert(sizeof(PrintAreaRow) == 36 && offsetof(PrintAreaRow, left) == 12 &&
              offsetof(PrintAreaRow, paperLength) == 32);

struct SlotOptionNode {
  OptionNode head;
  LONG paperCount;
  DWORD papers;  // array of paperCount WORD value ids
};
static_assert(sizeof(SlotOptionNode) == 20);

struct FontTblOptionNode {
  OptionNode head;
  LONG pairCount;
  DWORD trueTypeNames;  // array of pairCount links to ANSI names
  DWORD deviceNames;    // array of pairCount links to ANSI names
};
static_assert(sizeof(FontTblOptionNode) == 24 && offsetof(FontTblOptionNode, deviceNames) == 20);

struct BooleanBlock {
  LONG defaultValue;  // 1 or 0
  DWORD textTrue;
  DWORD textFalse;
};
static_assert(sizeof(BooleanBlock) == 12);

struct NumericBlock {
  WORD lead;
  WORD param1;
  WORD param2;
  WORD param3;
  WORD scaleNum;
  WORD scaleDen;
  LONG defaultValue;
  LONG minimum;
  LONG maximum;
};
static_assert(sizeof(NumericBlock) == 24 && offsetof(NumericBlock, defaultValue) == 12);

struct StringBlock {
  WORD defaultValue;  // value id
  WORD param1;
  WORD charSet;
  WORD display;
};
static_assert(sizeof(StringBlock) == 8);

// ---------------------------------------------------------------------------
// String and command region records

struct CommandList {
  DWORD condition;  // rule link to a JudgeCode, 0 = unconditional
  DWORD thenFirst;  // first CommandNode
  DWORD elseFirst;  // first CommandNode
};
static_assert(sizeof(CommandList) == 12);

// Node kinds and their sizes in the image.
constexpr WORD kCmdFeature = 1;  // 12 bytes: key, variant
constexpr WORD kCmdString = 2;   // 16 bytes: length, text
constexpr WORD kCmdNested = 3;   // 12 bytes: CommandList
constexpr WORD kCmdFonts = 4;    // 8 bytes
constexpr DWORD ImgCommandNodeSize(WORD kind) {
  return kind == kCmdString ? 16 : kind == kCmdFonts ? 8 : 12;
}

// A CommandNode as read: the fields of its kind filled, the others 0. Read
// it with ImgCommandNode, which copies only the bytes the kind has.
struct CommandNode {
  DWORD next;
  WORD kind;
  WORD key;        // kind 1
  SHORT variant;   // kind 1
  DWORD length;    // kind 2: text length with its zero, or the unknown id
  DWORD text;      // kind 2
  DWORD list;      // kind 3
};

struct FontEntry {
  LONG id;
  DWORD name;  // ANSI
};
static_assert(sizeof(FontEntry) == 8);

// ---------------------------------------------------------------------------
// Rule region records (4-byte aligned; every link a rule link). The rows of
// one statement lie one after another, each row's next link naming the row
// right after it; the check of an image refuses a list in any other order.

struct ItemRow {
  DWORD next;
  WORD valueId;
  WORD zero;
  DWORD disable;  // JudgeCode
  DWORD caution;  // JudgeCode
  DWORD lock;     // JudgeCode
};
static_assert(sizeof(ItemRow) == 20);

struct ActionRow {
  DWORD next;
  WORD target;      // item id or page id
  WORD targetKind;  // 0 item, 1 page
  LONG value;
};
static_assert(sizeof(ActionRow) == 12);

struct TransactRow {
  DWORD next;
  DWORD judge;    // JudgeCode, 0 = always
  DWORD actions;  // first ActionRow
};
static_assert(sizeof(TransactRow) == 12);

struct AlertActionRow {
  DWORD next;
  WORD answer;  // IDOK 1 .. IDHELP 9
  WORD zero;
  DWORD transact;  // first TransactRow
  WORD pageId;
  WORD controlId;
};
static_assert(sizeof(AlertActionRow) == 16);

struct AlertRow {
  DWORD next;
  DWORD judge;
  WORD messageKey;
  WORD icon;
  WORD buttons;
  WORD timing;
  DWORD alertAction;  // first AlertActionRow
};
static_assert(sizeof(AlertRow) == 20);

struct ExclusiveEntry {
  DWORD next;  // plain link
  WORD key;
  WORD zero;
  DWORD disable;    // JudgeCode
  DWORD caution;    // JudgeCode
  DWORD items;      // first ItemRow
  DWORD alerts;     // first AlertRow
  DWORD transact1;  // first TransactRow of the Transact applied on change
  DWORD transact2;  // compiled and kept; nothing applies it
  DWORD lock;       // JudgeCode
};
static_assert(sizeof(ExclusiveEntry) == 36 && offsetof(ExclusiveEntry, lock) == 32);

// The value-rule index: the ItemRow that answers for each (Exclusive entry,
// value id), so that the disabling, cautioning and locking questions about
// one option find its row in a probe or two instead of walking the entry's
// Item list. Written by the compiler at the end of the rule region (4-byte
// aligned) and named by the trailer; the check of an image refuses a rule
// record that reaches past its start. It has two levels, so that the options
// of one feature, which a refresh asks one after another, read the same few
// cache lines:
//   - a head of two DWORDs: the number of entry slots (a power of two, at
//     least twice the number of entries with an Item list) and the size in
//     bytes of the whole region, head included;
//   - the entry slots, one per entry with an Item list: the entry, the
//     offset of its value table and that table's slot count - 1 (its mask);
//     entry 0 marks a free slot. Probing is linear from the entry's hash;
//   - the value tables, entry after entry, each inside the region: a power
//     of two of value slots, at least twice the entry's rows, probed
//     linearly from the value id's hash. A slot holds the first row of the
//     entry's list with that value id, as the walk would find it; row 0
//     marks a free slot, all of whose bytes are 0.
// A slot also holds the row's disabling and cautioning judges in the form a
// refresh reads fastest: a judge of one comparison, "item == literal", as
// its item id and literal, so that the commonest question reads neither the
// row nor the code; any other judge as a mark to read the row's link.
struct EntryRuleSlot {
  DWORD entry;  // ExclusiveEntry offset, 0 = free slot
  DWORD table;  // offset of the entry's first ValueRuleSlot
  DWORD mask;   // the table's slot count - 1
};
static_assert(sizeof(EntryRuleSlot) == 12);

struct ValueRuleSlot {
  WORD valueId;
  WORD forms;  // the disabling judge's kSlotJudge* form (bits 0-1), the cautioning one's (bits 2-3)
  DWORD row;   // ItemRow offset, 0 = free slot
  WORD disableItem;  // of a held disabling judge, else 0
  WORD disableLiteral;
  WORD cautionItem;  // of a held cautioning judge, else 0
  WORD cautionLiteral;
};
static_assert(sizeof(ValueRuleSlot) == 16 && offsetof(ValueRuleSlot, disableItem) == 8);

// How a row's judge is held in its value slot: the row has none; it is one
// comparison, "item == literal", whose item and literal the slot holds; or
// it is any other code, read through the row's link.
constexpr WORD kSlotJudgeNone = 0, kSlotJudgeHeld = 1, kSlotJudgeCode = 2;
constexpr unsigned kSlotCautionShift = 2;
constexpr WORD kSlotFormMask = 3;

// The index's head: the entry slot count and the region's size.
constexpr DWORD kImgIndexHeadSize = 8;

// Home slot of an entry, before masking with the slot count - 1. Entries
// lie contiguous, 36 bytes (nine DWORDs) apart: an odd step, so their
// DWORD numbers fill a power-of-two table without a collision.
constexpr DWORD ImgEntryRuleHash(DWORD entry) { return entry >> 2; }

// Home slot of a value id in its entry's table, before masking.
constexpr DWORD ImgValueRuleHash(WORD valueId) {
  const DWORD h = valueId * 0x9E3779B1u;
  return h ^ (h >> 16);
}

// JudgeCode pair kinds (postfix program of {WORD kind; WORD value}; the
// pair and its operators are judge_code.h's).
constexpr WORD kJudgeItem = JUDGE_KIND_ITEM;
constexpr WORD kJudgeLiteral = JUDGE_KIND_LITERAL;
constexpr WORD kJudgeOperator = JUDGE_KIND_OP;
constexpr WORD kJudgeOpEnd = JUDGE_OP_END;
constexpr DWORD kJudgePairSize = sizeof(JudgePair);

// Rule links: (offset << 4) | 1, 0 = none.
constexpr DWORD ImgRuleLink(DWORD offset) { return offset ? (offset << 4) | 1 : 0; }
constexpr DWORD ImgRuleTarget(DWORD link) { return link >> 4; }

// Whether a JudgeCode's first four pairs, read as two 64-bit words, are the
// one-comparison form "item == literal": the item and the literal (their
// kinds, whatever their values), then the EQ operator and the end (so the
// code is those four pairs).
inline bool ImgIsOneComparison(uint64_t operands, uint64_t operators) {
  constexpr uint64_t kKinds = 0x0000FFFF0000FFFFull;
  return (operands & kKinds) == (kJudgeItem | uint64_t{kJudgeLiteral} << 32) &&
         operators == ((kJudgeOperator | DWORD{JUDGE_OP_EQ} << 16) |
                       uint64_t{kJudgeOperator | DWORD{kJudgeOpEnd} << 16} << 32);
}

// The form a judge link takes in a value slot (kSlotJudge*), with the item
// id and literal of a held judge (else 0), from an image's bytes and total
// size. The compiler that writes the slot, the checker that checks it and
// the evaluator's own one-comparison test read a code's pairs alike: only
// a code whose four pairs lie inside the image can be held.
[[gnu::always_inline]] inline WORD ImgSlotJudgeForm(const BYTE* bytes, uint64_t total, DWORD link, WORD* item, WORD* literal) {
  *item = 0;
  *literal = 0;
  if (!link) return kSlotJudgeNone;
  const DWORD at = ImgRuleTarget(link);
  if (at < kImgHeaderSize || uint64_t{at} + 4 * kJudgePairSize > total) return kSlotJudgeCode;
  uint64_t operands, operators;
  std::memcpy(&operands, bytes + at, sizeof operands);
  std::memcpy(&operators, bytes + at + 2 * kJudgePairSize, sizeof operators);
  if (!ImgIsOneComparison(operands, operators)) return kSlotJudgeCode;
  *item = static_cast<WORD>(operands >> 16);
  *literal = static_cast<WORD>(operands >> 48);
  return kSlotJudgeHeld;
}

// ---------------------------------------------------------------------------
// Accessors. Every read is bounds-checked against the header's total size:
// an offset of 0 or one outside the image reads as a zeroed record, so a
// missing link is simply "none".

inline const BYTE* ImgBytes(const DataImage* image) {
  return reinterpret_cast<const BYTE*>(image);
}

// Total size of the image from its header (0 for a null image).
inline DWORD ImgTotalSize(const DataImage* image) {
  if (!image) return 0;
  DWORD total;
  std::memcpy(&total, ImgBytes(image) + kHdrTotalSize, sizeof total);
  return total;
}

// The smallest record of a linked list (an OptionNode, 12 bytes). No list
// can have more nodes than the image has room for such records, so readers
// bound every walk by ImgMaxListSteps; a checked image never reaches the
// bound, which only guards against a fault elsewhere.
constexpr DWORD kImgSmallestListRecord = sizeof(OptionNode);
inline DWORD ImgMaxListSteps(const DataImage* image) { return ImgTotalSize(image) / kImgSmallestListRecord + 1; }

// Copy of the record of type T at offset; zeroed when off is 0 or out of range.
template <class T>
inline T ImgRec(const DataImage* image, DWORD off) {
  T rec{};
  if (image && off && static_cast<size_t>(off) + sizeof(T) <= ImgTotalSize(image))
    std::memcpy(&rec, ImgBytes(image) + off, sizeof(T));
  return rec;
}

// A 32-bit header field (or any DWORD) at offset; 0 out of range.
inline DWORD ImgU32(const DataImage* image, DWORD off) { return ImgRec<DWORD>(image, off); }

// The ANSI string at offset (inside the image, validated to end in a zero);
// null when off is 0 or out of range.
inline const char* ImgStr(const DataImage* image, DWORD off) {
  if (!image || !off || off >= ImgTotalSize(image)) return nullptr;
  return reinterpret_cast<const char*>(ImgBytes(image) + off);
}

// Copies the wide string at offset into out (at most cap-1 characters and a
// zero); returns the number of characters copied, 0 for none.
size_t ImgCopyWide(const DataImage* image, DWORD off, WCHAR* out, size_t cap);

// The CommandNode at offset, only the bytes of its kind read.
CommandNode ImgCommandNode(const DataImage* image, DWORD off);

// ImgIndexValueSlotAt with every slot read on its own bounds check: for an
// index whose region fails the checks ImgIndexValueSlotAt makes once (which
// a checked image never has), so that even then no read leaves the image.
[[gnu::noinline]] inline DWORD ImgIndexValueSlotEachChecked(const DataImage* image, DWORD index, DWORD entry,
                                                            WORD valueId) {
  const DWORD count = ImgU32(image, index);
  if (!count) return 0;
  const DWORD mask = count - 1;
  DWORD at = ImgEntryRuleHash(entry) & mask;
  for (DWORD n = count; n; --n, at = (at + 1) & mask) {
    const EntryRuleSlot slot = ImgRec<EntryRuleSlot>(image, index + kImgIndexHeadSize + at * sizeof(EntryRuleSlot));
    if (!slot.entry) return 0;
    if (slot.entry != entry) continue;
    DWORD v = ImgValueRuleHash(valueId) & slot.mask;
    for (DWORD m = slot.mask + 1; m; --m, v = (v + 1) & slot.mask) {
      const DWORD off = slot.table + v * static_cast<DWORD>(sizeof(ValueRuleSlot));
      const ValueRuleSlot value = ImgRec<ValueRuleSlot>(image, off);
      if (!value.row) return 0;
      if (value.valueId == valueId) return off;
    }
    return 0;
  }
  return 0;
}

// The value-rule index region of an image, checked against the image: its
// offset, its entry slot count (a power of two) and where it ends.
struct ValueRuleIndex {
  DWORD at;
  DWORD count;
  uint64_t end;
};

// Checks an image's index region once: 1 with the region when it lies
// where the image says, 0 when the image has no index (or one without
// slots), -1 when the region does not lie where the image says (`out->at`
// is then the region's offset, 0 when there is none).
inline int ImgIndexRegion(const DataImage* image, ValueRuleIndex* out) {
  *out = ValueRuleIndex{};
  const DWORD total = ImgTotalSize(image);
  if (total < kImgTrailerSize) return 0;
  const BYTE* bytes = ImgBytes(image);
  const auto load = [bytes](uint64_t at) {
    DWORD v;
    std::memcpy(&v, bytes + at, sizeof v);
    return v;
  };
  const DWORD at0 = load(total - kImgTrailerSize + kImgTrailerIndexAt);
  if (!at0 || uint64_t{at0} + kImgIndexHeadSize > total) return 0;
  out->at = at0;
  const DWORD count = load(at0);
  if (!count) return 0;
  const uint64_t end = uint64_t{at0} + load(uint64_t{at0} + 4);
  if ((count & (count - 1)) != 0 || end > total ||
      uint64_t{at0} + kImgIndexHeadSize + uint64_t{count} * sizeof(EntryRuleSlot) > end)
    return -1;
  out->count = count;
  out->end = end;
  return 1;
}

// The slot of an Exclusive entry in a region ImgIndexRegion checked: 1
// with the slot (its value table lies whole inside the region), 0 when the
// index has none for it, -1 when the entry's table does not lie inside the
// region. The probes stay inside the region by the mask.
inline int ImgIndexEntryIn(const DataImage* image, const ValueRuleIndex& index, DWORD entry, EntryRuleSlot* found) {
  if (!entry) return 0;
  const BYTE* slots = ImgBytes(image) + index.at + kImgIndexHeadSize;
  const DWORD mask = index.count - 1;
  DWORD at = ImgEntryRuleHash(entry) & mask;
  for (DWORD n = index.count; n; --n, at = (at + 1) & mask) {
    EntryRuleSlot slot;
    std::memcpy(&slot, slots + uint64_t{at} * sizeof(EntryRuleSlot), sizeof slot);
    if (!slot.entry) return 0;
    if (slot.entry != entry) continue;
    if (uint64_t{slot.table} + (uint64_t{slot.mask} + 1) * sizeof(ValueRuleSlot) > index.end) return -1;
    *found = slot;
    return 1;
  }
  return 0;
}

// The index slot of an Exclusive entry: 1 with the slot (its value table
// lies whole inside the index region), 0 when the index has no slot for it
// (or the image no index), -1 when the index region or the entry's table
// does not lie where the image says (`index` is then the region's offset,
// 0 when there is none). The region is checked against the image once per
// call, the probes then stay inside it by the mask.
inline int ImgIndexFindEntry(const DataImage* image, DWORD entry, DWORD* index, EntryRuleSlot* found) {
  *index = 0;
  if (!entry) return 0;
  ValueRuleIndex region;
  const int checked = ImgIndexRegion(image, &region);
  *index = region.at;
  if (checked <= 0) return checked;
  return ImgIndexEntryIn(image, region, entry, found);
}

// One Exclusive entry's table in the value-rule index: its first
// ValueRuleSlot and its slot count - 1.
struct ValueRuleTable {
  DWORD table;
  DWORD mask;
};

// The offset of the value slot of a value id in an entry's table of this
// image (its slot's, or what ImgIndexEntryTable gave), 0 when the table has
// none.
inline DWORD ImgIndexSlotInTable(const DataImage* image, const ValueRuleTable& t, WORD valueId) {
  const BYTE* bytes = ImgBytes(image);
  // A slot's value id and row in one load.
  static_assert(offsetof(ValueRuleSlot, valueId) == 0 && offsetof(ValueRuleSlot, row) == 4);
  const auto head = [bytes](DWORD off) {
    uint64_t h;
    std::memcpy(&h, bytes + off, sizeof h);
    return h;
  };
  const auto slotAt = [&t](DWORD v) { return t.table + v * static_cast<DWORD>(sizeof(ValueRuleSlot)); };
  // The first two probes are loaded together, so that the second does not
  // wait for the first to be told apart: nearly every value id is found, or
  // found missing, in one of them. A probe ends at a free slot (no row: 0)
  // or at the id's own slot.
  DWORD v = ImgValueRuleHash(valueId) & t.mask;
  const DWORD off0 = slotAt(v), off1 = slotAt((v + 1) & t.mask);
  const uint64_t h0 = head(off0), h1 = head(off1);
  if (!(h0 >> 32)) return 0;
  if (static_cast<WORD>(h0) == valueId) return off0;
  // A table of one slot has no second probe (its slot was loaded twice).
  if (t.mask == 0 || !(h1 >> 32)) return 0;
  if (static_cast<WORD>(h1) == valueId) return off1;
  v = (v + 2) & t.mask;
  for (DWORD m = t.mask - 1; m; --m, v = (v + 1) & t.mask) {
    const DWORD off = slotAt(v);
    const uint64_t h = head(off);
    if (!(h >> 32)) return 0;
    if (static_cast<WORD>(h) == valueId) return off;
  }
  return 0;
}

// The offset of the value slot of an Exclusive entry's Item list for a
// value id, from the value-rule index: 0 when the list has no row for it
// (or the image no index, which an image has only when no entry has an
// Item list). A slot answered lies whole inside the image. A page refresh
// asks this of every option, so the index region is checked against the
// image once and each entry's table against the region once; the probes
// then load their slots directly, kept inside their tables by the masks.
inline DWORD ImgIndexValueSlotAt(const DataImage* image, DWORD entry, WORD valueId) {
  DWORD index = 0;
  EntryRuleSlot slot;
  const int found = ImgIndexFindEntry(image, entry, &index, &slot);
  if (found < 0) return ImgIndexValueSlotEachChecked(image, index, entry, valueId);
  if (found == 0) return 0;
  return ImgIndexSlotInTable(image, ValueRuleTable{slot.table, slot.mask}, valueId);
}

// The value slot itself, copied to *out: false (and *out zeroed) when none.
inline bool ImgIndexValueSlot(const DataImage* image, DWORD entry, WORD valueId, ValueRuleSlot* out) {
  const DWORD at = ImgIndexValueSlotAt(image, entry, valueId);
  if (!at) {
    *out = ValueRuleSlot{};
    return false;
  }
  std::memcpy(out, ImgBytes(image) + at, sizeof *out);
  return true;
}

// The ItemRow (offset) of an Exclusive entry's Item list with a value id,
// from its value slot: 0 when the list has none.
inline DWORD ImgIndexValueRule(const DataImage* image, DWORD entry, WORD valueId) {
  const DWORD at = ImgIndexValueSlotAt(image, entry, valueId);
  return at ? ImgU32(image, at + offsetof(ValueRuleSlot, row)) : 0;
}

// Pair i of the JudgeCode at a rule link's target offset.
inline void ImgJudgePair(const DataImage* image, DWORD codeOff, DWORD i, WORD* kind, WORD* value) {
  DWORD pair = ImgU32(image, codeOff + i * kJudgePairSize);
  *kind = static_cast<WORD>(pair & 0xFFFF);
  *value = static_cast<WORD>(pair >> 16);
}
