// The parse model: what compiling a driver data file produces before it is
// serialised into a DataImage. The statement handlers (parser.cpp,
// rule_compiler.cpp) fill one ParseState per compilation; the image writer
// sizes and serialises it and then frees it with DfParseStateFree.
//
// These are in-memory records with real pointers (64-bit), not the image's
// fixed layouts: the image writer owns those (UiRecord, OptionNode, ...), so
// the parse-time forms carry a Df prefix. Every pointer says who owns it.
// The rule is simple: a record owns what it points to, except the two fields
// that say otherwise (DfUiRecord::options and ::commands, which variants and
// Identity records share with the record they copied). Only owners free.
#pragma once

#include <cstddef>
#include <cstdint>

#include "datafile/image_format.h"
#include "datafile/judge_code.h"
#include "win/types.h"

// ---------------------------------------------------------------------------
// Features and options

// Feature type bits (a bit set; readers mask with DF_TYPE_KIND_MASK): the
// image's record types (image_format.h) under the compiler's names.
constexpr uint16_t DF_TYPE_PICKONE = kUiPickOne;    // single-choice list
constexpr uint16_t DF_TYPE_PICKMANY = kUiPickMany;  // multiple-choice list
constexpr uint16_t DF_TYPE_BOOLEAN = kUiBoolean;    // one BooleanBlock
constexpr uint16_t DF_TYPE_NUMERIC = kUiNumeric;    // one NumericBlock
constexpr uint16_t DF_TYPE_STRING = kUiString;      // one StringBlock
constexpr uint16_t DF_TYPE_PICKPAGE = kUiPickPage;  // paper list (PickOne kind)
constexpr uint16_t DF_TYPE_PICKSLOT = kUiPickSlot;  // tray list (PickOne kind)
constexpr uint16_t DF_TYPE_FONTTBL = kUiFontTbl;    // font table (PickOne kind)
constexpr uint16_t DF_TYPE_IDENTITY = kUiIdentity;
constexpr uint16_t DF_TYPE_UNKNOWN = kUiTypeUnknown;
// The kind of a record: its type without the Identity and TypeUnknown bits.
constexpr uint16_t DF_TYPE_KIND_MASK = kUiKindMask;

// One printable-area row of a paper option ("PageValue"); dots at the row's
// resolution. Owned by its option's row list.
struct DfPrintAreaRow {
  DfPrintAreaRow* next;
  uint16_t resolution;      // value id or number (0 never stored)
  uint16_t orientation;     // orientation value id
  uint16_t conditionKey;    // feature key of the condition, 0 = none
  uint16_t conditionValue;  // value the condition feature must show
  int32_t left, top, printableWidth, printableLength;
  int32_t paperWidth, paperLength;  // 0 when the row does not give them
};

// One option of a list feature. One record serves every list kind; which
// fields count follows the owning feature's kind (PickPage: paper size and
// rows; PickSlot: papers; FontTbl: substitution pairs), and the handlers
// that fill the kind-specific fields check the feature's kind first.
struct DfOptionNode {
  DfOptionNode* next;
  uint16_t valueId;
  char* text;  // owned; the command value written for this option, or null

  // PickPage: size in tenths of a millimetre ("PageMMValue") and rows.
  int32_t paperWidth, paperLength;
  DfPrintAreaRow* firstRow;  // owned list, file order
  DfPrintAreaRow* lastRow;

  // PickSlot ("SlotPaper"): paperCount value ids, owned.
  int32_t paperCount;
  uint16_t* papers;

  // FontTbl ("TTFS"): pairCount TrueType names and device-font names;
  // both arrays and every string in them owned.
  int32_t pairCount;
  char** trueTypeNames;
  char** deviceFontNames;
};

// The single value block of a Boolean feature (12 bytes in the image).
struct DfBooleanBlock {
  int32_t defaultValue;  // 1 or 0
  char* textTrue;        // owned; written for the value 1, or null
  char* textFalse;       // owned; written for the value 0, or null
};

// The single value block of a Numeric feature (24 bytes in the image).
struct DfNumericBlock {
  uint16_t lead;                // leading field (word before the quotes)
  uint16_t param1, param2, param3;
  uint16_t scaleNumerator, scaleDenominator;  // 0/0 when not given
  int32_t defaultValue, minimum, maximum;
};

// The single value block of a String feature (8 bytes in the image).
struct DfStringBlock {
  uint16_t defaultValueId;
  uint16_t param1;
  uint16_t charSet;  // DF_CHARSET_* table value
  uint16_t display;  // DF_DISPLAY_* table value
};

// Everything option-like of one feature. Each block is allocated at its own
// kind's size and only by the statement of that kind, so a Numeric block is
// never mistaken for a Boolean one. The image writer picks the part that
// matches the record's kind: the list for PickOne/PickMany/PickPage/
// PickSlot/FontTbl, `boolean` for Boolean, `numeric` for Numeric, `string`
// for String; a record whose part is absent has no option data.
struct DfOptionData {
  DfOptionNode* first;  // owned list, file order, one node per value id
  DfOptionNode* last;
  uint32_t count;
  DfBooleanBlock* boolean;  // owned or null
  DfNumericBlock* numeric;  // owned or null
  DfStringBlock* string;    // owned or null
};

// The two command strings written around a feature's value
// ("OptionCommand"). Strings owned by the pair.
struct DfCommandPair {
  char* prefix;  // owned or null
  char* suffix;  // owned or null
};

// One feature record: one per accepted "OpenUI".
struct DfUiRecord {
  DfUiRecord* next;    // feature list, file order
  uint16_t key;        // FeatureNameEntry key
  uint16_t variant;    // variant number, or the source key of an Identity
  uint16_t itemId;     // item id of the feature (0 for page/control keys)
  uint16_t type;       // DF_TYPE_* bits
  // List kinds: after "CloseUI", the default position among the options
  // (0 = first); before it, the default's value id. Other kinds: unused.
  int32_t defaultIndex;

  // Option data. Shared, not copied: a variant points at its base's data and
  // an Identity record at its source's. `ownsOptions` is set on exactly one
  // record per DfOptionData (the one that created it); only that one frees
  // it. A variant therefore "came with option data" when `options` was set
  // at the time it was created.
  DfOptionData* options;
  bool ownsOptions;

  // Command pair. A variant starts out sharing its base's pair
  // (ownsCommands false); its own "OptionCommand" gives it a pair of its own
  // and never touches the base's. The image writer can test sharing with
  // `!ownsCommands` (or by comparing with the base's pointer).
  DfCommandPair* commands;
  bool ownsCommands;
};

// ---------------------------------------------------------------------------
// Command strings, command lists and fonts

// "CommandString n: text". Text owned; length counts the terminating zero.
struct CommandStringEntry {
  CommandStringEntry* next;
  int32_t id;
  uint32_t length;
  char* text;
};

struct DfCommandList;

// Command node kinds (CommandNode kind field in the image).
constexpr uint16_t DF_CMD_FEATURE = 1;  // a feature's value
constexpr uint16_t DF_CMD_STRING = 2;   // a CommandStringEntry by id
constexpr uint16_t DF_CMD_LIST = 3;     // a nested, judged list
constexpr uint16_t DF_CMD_FONTS = 4;    // the selected device fonts

// One entry of a command branch.
struct DfCommandNode {
  DfCommandNode* next;  // branch, file order
  uint16_t kind;        // DF_CMD_*
  uint16_t featureKey;  // kind 1
  int16_t variant;      // kind 1
  uint32_t stringId;    // kind 2: the CommandStringEntry id (never 0)
  DfCommandList* list;  // kind 3: owned nested list (never null)
};

// A judged command list: when the Judge holds (or there is none) the then
// branch is written, else the else branch.
struct DfCommandList {
  uint32_t judgeRef;     // Judge reference (low 16 bits = Judge id), 0 none
  DfCommandNode* first;  // then branch, owned
  DfCommandNode* elseFirst;  // else branch, owned
};

// One entry of "DeviceFonts" / "FontCartridge". Name owned.
struct DfFontEntry {
  int32_t id;
  char* name;
};

// Command groups, in header slot order.
enum DfCommandGroup : int {
  DF_GROUP_JOBSTART = 0,
  DF_GROUP_JOBEND = 1,
  DF_GROUP_DOCRESET = 2,
  DF_GROUP_PAGESTART = 3,
  DF_GROUP_PAGEEND = 4,
  DF_GROUP_COUNT = 5
};

// ---------------------------------------------------------------------------
// The parse-time header: the in-memory stand-in for the 7,996-byte
// ImageHeader while the file is parsed. The image writer builds the real
// header from it.

// Index slot ranges of item ids (the same ranges the image header has).
constexpr uint32_t DF_SLOTS_LOW = kSlotsLowCount;    // ids kSlotLowFirst-kSlotLowLast
constexpr uint32_t DF_SLOTS_EXT = kSlotsHighCount;   // ids kSlotHighFirst-kSlotHighLast
constexpr uint32_t DF_SLOTS_HIGH = kSlotsMidCount;   // ids kSlotMidFirst-kSlotMidLast
constexpr uint32_t DF_SLOT_COUNT = DF_SLOTS_LOW + DF_SLOTS_EXT + DF_SLOTS_HIGH;

struct DfParseHeader {
  WCHAR fileVersion[kHdrVersionChars];  // at most kHdrVersionLength characters, zero-filled
  DfUiRecord* firstFeature;   // owned list, file order
  DfUiRecord* lastFeature;
  // Parse-time index: the record of each slotted item id (not owned; the
  // latest non-variant record with that id). Read through DfSlotFor.
  DfUiRecord* slots[DF_SLOT_COUNT];
  WCHAR* uiResDllName;   // owned or null
  WCHAR* excDepDllName;  // owned or null
  DfCommandList* groups[DF_GROUP_COUNT];  // owned or null
  int32_t deviceFontCount;
  DfFontEntry* deviceFonts;      // owned array of deviceFontCount
  int32_t cartridgeFontCount;
  DfFontEntry* cartridgeFonts;   // owned array of cartridgeFontCount
};

// The slot index of an item id in DfParseHeader::slots, or -1 when the id
// has no slot. Slot order is the image's: the low range, then the high
// range, then the mid range (image_format.h).
inline int DfSlotIndex(uint32_t itemId) {
  if (itemId >= kSlotLowFirst && itemId <= kSlotLowLast) return static_cast<int>(itemId - kSlotLowFirst);
  if (itemId >= kSlotHighFirst && itemId <= kSlotHighLast)
    return static_cast<int>(DF_SLOTS_LOW + itemId - kSlotHighFirst);
  if (itemId >= kSlotMidFirst && itemId <= kSlotMidLast)
    return static_cast<int>(DF_SLOTS_LOW + DF_SLOTS_EXT + itemId - kSlotMidFirst);
  return -1;
}

// ---------------------------------------------------------------------------
// Rules

// Reference tags (RuleParseRef). Only the low 16 bits of a stored
// reference count when the image links it: they are the number of the
// statement referred to; 0 links to nothing.
constexpr uint32_t RULE_TAG_JUDGE = 0x10000;
constexpr uint32_t RULE_TAG_ITEM = 0x20000;
constexpr uint32_t RULE_TAG_ACTION = 0x30000;
constexpr uint32_t RULE_TAG_TRANSACT = 0x40000;
constexpr uint32_t RULE_TAG_ALERT = 0x50000;
constexpr uint32_t RULE_TAG_ALERTACTION = 0x60000;
constexpr uint32_t RULE_TAG_NAME = 0x70000;
constexpr uint32_t RULE_TAG_MASK = 0xFFFF0000;

// The statement number a stored reference links to.
inline uint16_t DfRefId(uint32_t ref) { return static_cast<uint16_t>(ref & 0xFFFF); }

// "Judge n: expr". Code owned; codeLength in bytes through the end pair.
struct JudgeEntry {
  JudgeEntry* next;
  uint32_t id;
  uint32_t codeLength;
  JudgePair* code;
};

// Rows (fields in the order of the image's rows; references as stored).
struct DfItemRow {
  DfItemRow* next;
  uint16_t valueId;
  uint32_t disableJudge, cautionJudge, lockJudge;
};
struct DfActionRow {
  DfActionRow* next;
  uint16_t target;      // item id, or page id
  uint16_t targetKind;  // 0 item, 1 page
  int32_t value;
};
struct DfTransactRow {
  DfTransactRow* next;
  uint32_t judge;   // 0 = the row always applies
  uint32_t action;
};
struct DfAlertRow {
  DfAlertRow* next;
  uint32_t judge;
  uint16_t messageKey;
  uint16_t icon, buttons, timing;  // 0xFFFF when the word was not listed
  uint32_t alertAction;
};
struct DfAlertActionRow {
  DfAlertActionRow* next;
  uint16_t answerKey;  // button symbol key 1-9
  uint32_t transact;
  uint16_t pageId;
  uint16_t controlId;
};

// One "Item"/"Action"/"Transact"/"AlertAction"/"Alert" statement: its
// number and its rows in file order (owned).
template <class Row>
struct RuleEntry {
  RuleEntry* next;
  uint32_t id;
  Row* first;
  Row* last;
};
using DfItemEntry = RuleEntry<DfItemRow>;
using DfActionEntry = RuleEntry<DfActionRow>;
using DfTransactEntry = RuleEntry<DfTransactRow>;
using DfAlertActionEntry = RuleEntry<DfAlertActionRow>;
using DfAlertEntry = RuleEntry<DfAlertRow>;

// One tuple of an "Exclusive" statement.
struct DfExclusiveEntry {
  DfExclusiveEntry* next;
  uint16_t featureKey;  // 0 when the name was not a feature name
  uint32_t disableJudge, cautionJudge;
  uint32_t item, alert, transact1, transact2;
  uint32_t lockJudge;
};

// A list head with its tail, so that appending keeps file order in O(1).
template <class T>
struct DfList {
  T* first;
  T* last;
};

// ---------------------------------------------------------------------------
// ParseState

struct DfVocabulary;   // name lookups (datafile/vocabulary.h)
struct DfStream;       // the text being read (datafile/tokenizer.h)
struct DfArena;        // the blocks of one parse (datafile/df_alloc.h)
struct DfParseIndex;   // private hash indexes of one parse

// Counters a lint run reads after a parse: a shipped file must show none.
struct DfParseStats {
  uint32_t statements;     // statements read (result 0)
  uint32_t syntaxErrors;   // statements dropped by the tokenizer (3)
  uint32_t refused;        // statements no handler accepted
  uint32_t unknownNames;   // names the vocabulary did not hold
  // Where to look first: the number (from 1) of the first statement that
  // was dropped or refused, and the first unknown name (cut to 63 bytes).
  uint32_t firstDropped;
  char firstUnknown[64];
  // Values that do not fit, or whose sums do not fit, the 32-bit signed
  // numbers the image and its readers compute with (a printable area whose
  // left edge plus width passes 2^31). One is enough to refuse the whole
  // file: an image is never built from it. firstOverflowLine is the line
  // (from 1) of the first such statement.
  uint32_t overflows;
  uint32_t firstOverflowLine;
  // The line (from 1) of a last statement that the file's end cut inside a
  // quoted string, (...) or {...}; 0 when the file ends whole. Such a file
  // lost what followed the opening quote and is refused like an overflow.
  uint32_t cutShortLine;
};

// One compilation. Created zeroed with its header by DfParseStateCreate.
struct ParseState {
  DfParseHeader* header;  // owned
  char* openName;         // owned copy of the open feature's name, or null
  uint16_t openKey;
  uint16_t openVariant;
  // The records the open block's statements address, found once when the
  // block opens (records are only ever appended, so the first record with a
  // key, or with a key and variant, stays the first): the first record with
  // the open key, and the first with the open key and variant.
  DfUiRecord* openRecord;
  DfUiRecord* openVariantRecord;
  int32_t keywordHint;    // remembered keyword-table entry + 1, 0 none
  bool openHasDefault;    // the open block had a default line

  DfList<CommandStringEntry> commandStrings;
  DfList<JudgeEntry> judges;
  DfList<DfItemEntry> items;
  DfList<DfActionEntry> actions;
  DfList<DfTransactEntry> transacts;
  DfList<DfAlertActionEntry> alertActions;
  DfList<DfAlertEntry> alerts;
  DfList<DfExclusiveEntry> exclusives;

  const DfVocabulary* vocab;  // not owned; never null after create
  DfParseIndex* index;        // owned: rule name tables and lookup caches
  DfParseStats stats;
  // Line (from 1) of the statement being handled, for a state fed without
  // a stream; while a stream is read, the line is counted from the stream
  // only when a message needs it.
  uint32_t line;
  const DfStream* stream;  // not owned; the stream being read, or null
  DfArena* arena;          // owned: the blocks of the parse, or null
  // Bytes of the text parsed (0 for a state fed without a stream): what
  // the image writer sizes its block by.
  size_t sourceBytes;
};

// Notes that the statement being handled holds a value out of range (see
// DfParseStats::overflows). Answers 0, the handlers' refusal.
int DfRefuseOverflow(ParseState* state);

// A zeroed ParseState with its zeroed header, using `vocab` for names (null
// = the engine's own name tables). Null when memory runs out.
ParseState* DfParseStateCreate(const DfVocabulary* vocab);

// Frees the state, its header and every record reachable from them,
// honouring the ownership rules above (shared option data and command pairs
// are freed once, by their owner). Null is allowed.
void DfParseStateFree(ParseState* state);

// The first record of the feature list with `key`; with `variant` the first
// with that key and variant. Null when none.
DfUiRecord* DfFindFeature(const ParseState* state, uint16_t key);
DfUiRecord* DfFindFeatureVariant(const ParseState* state, uint16_t key, uint16_t variant);

// The first option of `data` with `valueId`, or null (also for null data).
DfOptionNode* DfFindOption(const DfOptionData* data, uint16_t valueId);

// The first command string with `id`, or null.
const CommandStringEntry* DfFindCommandString(const ParseState* state, int32_t id);

// Frees a command list with its nodes and nested lists. Null is allowed.
void DfCommandListFree(DfCommandList* list);
// Frees a branch: the nodes from `node` on, with their nested lists.
void DfCommandBranchFree(DfCommandNode* node);

// Frees every entry of the Exclusive list and empties it.
void DfExclusiveListFree(ParseState* state);
