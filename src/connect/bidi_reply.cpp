// Device reply mapping (bidi_reply.h): reads each data id as a size query
// followed by a read into a zero-filled block of the reported size, and
// maps the printer's codes to items through the static tables below.
#include "connect/bidi_reply.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

#include "settings/build_constants.h"
#include "settings/env_flags.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "win/kernel.h"

namespace {

// {value, printer code}; a lookup takes the first matching row.
struct CodeRow {
  // Several codes may share one value, and a code listed twice takes its earlier row.
  LONG value;
  DWORD code;
};

// The index is added to the first id of an item family to reach this tray's item, and also names
// its bit in the chapter masks. It must stay below 32 for that.
struct TrayRow {
  DWORD code;
  int index;    // tray index 0-29
  LONG source;  // dmDefaultSource value
};

// Codes may share an index: 4 and 12 both use the items of index 1 but select different sources, 3
// and 5.
constexpr TrayRow kTrayMap[] = {
    {3, 0, 1},    {4, 1, 3},    {12, 1, 5},    {5, 2, 2},     {6, 3, 256},  {8, 5, 262},  {9, 6, 263},
    {7, 25, 11},  {11, 25, 11}, {1, 27, 4},    {2, 28, 4},    {101, 29, 286}, {70, 13, 298},
};

// Rows with 2048 or 2049 mark codes that are known but have no paper value. Finding one here still
// stops the search in the rotated table.
constexpr CodeRow kPaperMap[] = {
    {2048, 0},  {1, 23},    {3, 58},    {5, 21},    {6, 27},    {7, 25},    {512, 69},  {66, 72},   {8, 5},
    {9, 9},     {11, 13},   {269, 73},  {12, 7},    {13, 11},   {518, 75},  {14, 62},   {28, 31},   {31, 33},
    {37, 52},   {43, 34},   {82, 70},   {70, 17},   {88, 15},   {513, 28},  {514, 60},  {20, 53},   {27, 32},
    {517, 64},  {93, 66},   {2049, 1},  {449, 2},   {267, 90},  {268, 91},  {270, 92},  {271, 93},  {538, 257},
    {533, 258}, {529, 259}, {527, 260}, {525, 261}, {536, 270}, {532, 271}, {528, 272}, {526, 273}, {541, 103},
    {542, 104}, {544, 106}, {545, 108}, {546, 110}, {547, 111}, {548, 112}, {552, 274}, {553, 275}, {554, 276},
    {555, 277}, {556, 278}, {557, 279}, {558, 280}, {559, 281}, {560, 282}, {561, 283}, {562, 284},
};
static_assert(std::size(kPaperMap) == 62);

// Consulted only for codes the table above does not list. Paper 5, for example, has code 21 there
// and code 20 here.
constexpr CodeRow kRotatedPaperMap[] = {
    {2048, 0}, {1, 22},   {3, 57},  {5, 20},   {6, 26},  {7, 24},   {512, 56}, {268, 88}, {66, 86},
    {8, 4},    {9, 8},    {11, 12}, {271, 89}, {269, 87}, {12, 6},  {13, 10},  {14, 61},  {28, 81},
    {31, 82},  {37, 80},  {43, 78}, {82, 71},  {70, 16}, {88, 14},  {514, 59}, {20, 79},  {27, 83},
    {517, 63}, {93, 65},  {542, 105}, {544, 107}, {545, 109}, {518, 74}, {2049, 1}, {449, 2},
};
static_assert(std::size(kRotatedPaperMap) == 35);

constexpr CodeRow kMediaMap[] = {
    {2048, 0}, {1, 1},    {2, 3},    {257, 6},  {258, 5},  {260, 2},  {262, 13}, {263, 4},  {264, 9},
    {265, 10}, {266, 11}, {267, 12}, {268, 14}, {269, 15}, {270, 16}, {271, 20}, {513, 18}, {515, 19},
    {272, 8},  {3, 21},   {264, 22}, {279, 23}, {263, 4},  {274, 24}, {517, 25}, {280, 26}, {281, 27},
    {282, 28}, {283, 29}, {284, 30}, {285, 31}, {286, 32}, {287, 33}, {288, 34}, {294, 7},  {292, 6},
    {293, 17}, {297, 39}, {291, 40}, {298, 41}, {276, 36}, {275, 37}, {259, 38}, {302, 43}, {519, 44},
    {299, 42}, {520, 45}, {1025, 100}, {1026, 101}, {1027, 102}, {1028, 103}, {1029, 104}, {1030, 105},
    {1031, 106}, {1032, 107}, {1033, 108}, {1034, 109}, {1035, 110}, {1036, 111}, {1037, 112}, {1038, 113},
    {1039, 114}, {1040, 115},
};
static_assert(std::size(kMediaMap) == 63);

// Codes 105 and 106 lead to the same item, so the reader passes the code on as well to keep them
// apart.
constexpr CodeRow kOptionMap[] = {
    {ItemId::zdmSourceOptionTypeManual, 16},
    {ItemId::zdmSourceOptionTypeDuplex, 1},
    {ItemId::zdmOutputOptionTypeHDD, 3},
    {ItemId::zdmSourceOptionType1Step, 106},
    {ItemId::zdmSourceOptionType1Step, 105},
};

// Best candidate first. A tray code that is not listed here can never be picked.
constexpr WORD kTrayPriority[] = {3, 4, 5, 6, 7, 8, 9, 11, 2, 1, 10, 12, 51, 52, 53, 54, 60, 61, 101};

// Number of item rows the custom media table fills; the name, value and character-set items are
// each addressed as first id plus row.
constexpr int kCustomMediaRows = 16;
constexpr int kCustomMediaNameBytes = 257;

// Tray attribute bits.
constexpr DWORD kAttrLocked = 0x1;
constexpr DWORD kAttrCover = 0x4;
constexpr DWORD kAttrMarkSheet = 0x8;
constexpr DWORD kAttrReverseCover = 0x200;
// BidiFunc bits.
constexpr BYTE kFuncCover = 0x1;
constexpr BYTE kFuncMarkSheet = 0x2;
// Indexed by chapter kind minus 1, in step with the three chapter masks in BidiReadTrays.
constexpr BYTE kFuncChapter[3] = {0x4, 0x8, 0x10};
constexpr BYTE kFuncReverseCover = 0x40;

// Returns 0 for an unknown code. Callers that must tell this from a listed code pass found.
template <size_t N>
LONG Lookup(const CodeRow (&map)[N], DWORD code, bool* found = nullptr) {
  for (const CodeRow& r : map)
    if (r.code == code) {
      if (found) *found = true;
      return r.value & 0xFFFF;
    }
  if (found) *found = false;
  return 0;
}

const TrayRow* TrayOf(DWORD code) {
  for (const TrayRow& r : kTrayMap)
    if (r.code == code) return &r;
  return nullptr;
}

// One answer of the library: the block as read and the entries the read
// reported. Entries are only ever taken within the block.
struct Block {
  std::vector<BYTE> bytes;  // the reported size, at least the minimum asked for
  DWORD result = 0;         // the read's result; (DWORD)-1 on failure
  // Counts whole 4-byte entries; a remainder is ignored, so 10 bytes give 2 entries.
  size_t Words() const { return bytes.size() / 4; }
  // Entry i, or false when it lies beyond the block.
  bool Word(size_t i, DWORD* out) const {
    if (i >= Words()) return false;
    // Copied rather than read through a cast pointer, so the byte block needs no particular
    // alignment or type.
    std::memcpy(out, bytes.data() + 4 * i, 4);
    return true;
  }
  // Lets a list that is shorter than its companion read as 0 instead of failing.
  DWORD WordOr0(size_t i) const {
    DWORD v = 0;
    Word(i, &v);
    return v;
  }
  // The read's count, bounded by the entries the block holds.
  size_t Count() const { return result == static_cast<DWORD>(-1) ? 0 : std::min<size_t>(result, Words()); }
};

enum class Read { kOk, kEmpty, kFailed };

// Size query, then the read into a zero-filled block of the reported size
// (at least minimum bytes). kEmpty for size 0, kFailed when the size is
// beyond any real answer (the allocation is refused).
Read ReadData(const BidiReplySource& src, DWORD id, size_t minimum, Block* block) {
  DWORD needed = 0;
  // The return value is not used; only the delivered size decides what follows.
  src.api->getData(src.request, id, nullptr, 0, &needed);
  if (needed == 0) return Read::kEmpty;
  // Must stay ahead of the allocation, so that a wild size from the device cannot request a huge
  // block.
  if (needed > kBidiMaxBlock) return Read::kFailed;
  // The minimum only adds zeros behind the answer. With needed 5 and minimum 16 the block has 16
  // bytes, but the library is told 5.
  block->bytes.assign(std::max<size_t>(needed, minimum), 0);
  DWORD got = 0;
  block->result = src.api->getData(src.request, id, block->bytes.data(), needed, &got);
  // kOk means that the read was made, not that it succeeded. Callers check result or use Count(),
  // which turns a failed read into no entries.
  return Read::kOk;
}

// The text at the start of bytes, up to its terminator or the end.
size_t TextLength(const BYTE* bytes, size_t size) {
  const void* nul = std::memchr(bytes, 0, size);
  return nul ? static_cast<const BYTE*>(nul) - bytes : size;
}

// Stores ANSI text into an ANSI item: bounded by the text's block and cut so
// that the field keeps a terminator.
void SetAnsiItem(DriverContext* ctx, WORD id, const BYTE* text, size_t size) {
  ItemRecord* rec = nullptr;
  ItemGetById(ctx, id, &rec);
  if (rec == nullptr) return;
  ItemWrite(ctx, rec, 0);  // zero-fills the field with every side effect
  BYTE* p = ItemValueAddress(ctx, rec);
  const size_t field = ItemDescSize(rec->desc);
  if (p == nullptr || field == 0) return;
  // Writes straight into the field, at most one byte less than its size. A 16-byte field takes 15
  // characters, and the zero fill above supplies the terminator.
  std::memcpy(p, text, std::min(TextLength(text, size), field - 1));
}

// A value the item's value map does not list becomes 0.
LONG Listed(DriverContext* ctx, WORD id, LONG value) {
  ItemRecord* rec = nullptr;
  ItemGetById(ctx, id, &rec);
  // An item without a record also gives 0, so an unknown id never lets a value through unchecked.
  return rec && value != 0 && ItemIsValueListed(ctx, rec, value) ? value : 0;
}

LONG TrayFlagKind(DriverContext* ctx, DWORD attributes, LONG kind) {
  // The result starts at 0, so a kind no module answers for counts as not set.
  ModEvTrayFlagKindArgs args{attributes, kind, 0};
  ModBroadcast(ctx, kModEvTrayFlagKind, &args);
  return args.result;
}

// Opens channel 15; false when it fails for a reason other than 102.
bool OpenChannel(const BidiReplySource& src, HANDLE* channel) {
  *channel = nullptr;
  // Reset so that an old 102 cannot make a failed open look like success.
  SetLastError(0);
  if (src.api->openChannel(src.printer, channel, kBidiChannel, 1)) return true;
  return GetLastError() == kBidiErrorGoesOn;
}

// A channel text (sub id) into an ANSI item; false when the step ends.
bool ReadChannelText(const BidiReplySource& src, DriverContext* ctx, HANDLE channel, DWORD sub, WORD item,
                     size_t minimum) {
  DWORD needed = 0;
  SetLastError(0);
  const BOOL sized = src.api->getChannelData(channel, kBidiChannel, sub, nullptr, 0, &needed);
  // Error 5 is accepted only together with a usable size. Zero or a size above the limit ends the
  // step before anything is allocated.
  if (!(sized || GetLastError() == kBidiErrorSizeGiven) || needed == 0 || needed > kBidiMaxBlock) return false;
  std::vector<BYTE> block(std::max<size_t>(needed, minimum), 0);
  DWORD got = 0;
  if (!src.api->getChannelData(channel, kBidiChannel, sub, block.data(), needed, &got)) return false;
  // Bounded by the size the library named, not by the larger block, so the added zeros are not
  // taken as text.
  SetAnsiItem(ctx, item, block.data(), needed);
  return true;
}


}  // namespace

int BidiTrayIndexOfCode(DWORD code) {
  const TrayRow* r = TrayOf(code);
  return r ? r->index : -1;
}
// Each item family must have its ids in tray index order without gaps. Code 6 has index 3 and so
// gives first + 3; an unknown code gives 0, which callers must not use as an item.
static WORD TrayItem(DWORD code, WORD first) {
  const int n = BidiTrayIndexOfCode(code);
  return n < 0 ? 0 : static_cast<WORD>(first + n);
}
WORD BidiTrayFieldItemOfCode(DWORD code) { return TrayItem(code, ItemId::zdmTrayField0); }
WORD BidiTrayOrientItemOfCode(DWORD code) { return TrayItem(code, ItemId::zdmTrayOrient0); }
WORD BidiTrayPaperItemOfCode(DWORD code) { return TrayItem(code, ItemId::zdmTray1Paper); }
WORD BidiTrayMediaItemOfCode(DWORD code) { return TrayItem(code, ItemId::zdmTray1Media); }
WORD BidiTrayLockItemOfCode(DWORD code) { return TrayItem(code, ItemId::zdmTrayLock0); }
LONG BidiTraySourceOfCode(DWORD code) {
  const TrayRow* r = TrayOf(code);
  return r ? r->source : 0;
}

// The table that lists the code decides the orientation: code 25 gives paper 7 upright, code 24
// gives paper 7 rotated. An unknown code such as 999 gives paper 0 and also sets rotated to 1.
LONG BidiPaperOfCode(DWORD code, int* rotated) {
  bool found = false;
  LONG value = Lookup(kPaperMap, code, &found);
  if (rotated) *rotated = found ? 0 : 1;
  if (!found) value = Lookup(kRotatedPaperMap, code);
  // The two placeholder values become 0 here, so they never reach an item.
  return value == 2048 || value == 2049 ? 0 : value;
}

LONG BidiMediaOfCode(DWORD code) {
  const LONG value = Lookup(kMediaMap, code);
  return value == 2048 ? 0 : value;
}

WORD BidiOptionItemOfCode(DWORD code) { return static_cast<WORD>(Lookup(kOptionMap, code)); }

// Returns the candidate that stands earliest in the priority list, or 0 if none is listed. For {2,
// 0, 4}, code 2 is found at position 8, then 4 at position 1 replaces it, and the result is 4.
DWORD BidiPickTrayByPriority(const DWORD* candidates, size_t count) {
  DWORD best = 0;
  size_t bestAt = std::size(kTrayPriority);
  for (size_t i = 0; i < count; ++i) {
    if (candidates[i] == 0) continue;
    // Searches only the positions before the current best, so a later candidate wins only with a
    // higher rank and duplicates change nothing.
    for (size_t at = 0; at < bestAt; ++at)
      if (kTrayPriority[at] == candidates[i]) {
        best = candidates[i];
        bestAt = at;
        break;
      }
  }
  return best;
}

// Gathers all lists first, then applies them tray by tray, then settles the default trays and the
// function bits. A list that fails or is empty ends the step before any tray item is written.
int BidiReadTrays(const BidiReplySource& src, DriverContext* ctx) {
  ModEvResultArgs wanted{0};
  ModBroadcast(ctx, kModEvDeviceOptionQuery, &wanted);
  // Without module interest only the tray-installed items are set; the parallel lists are not
  // requested and the stored function bits stay as they are.
  const bool optionData = wanted.result != 0;
  // A batch-install file leaves the default and chapter trays alone. Paper, media and lock are
  // still applied, and the function bits are then stored as 0.
  const bool batch = src.services && src.services->hasBatchInstallFile && src.services->hasBatchInstallFile(ctx);

  Block codes, paper, media, attributes;
  Read r = ReadData(src, kBidiDataTrays, 0, &codes);
  if (r == Read::kFailed) return 0;
  if (r == Read::kEmpty) return 1;
  if (optionData) {
    for (auto [id, block] : {std::pair{kBidiDataTrayPaper, &paper}, std::pair{kBidiDataTrayMedia, &media},
                             std::pair{kBidiDataTrayAttributes, &attributes}}) {
      r = ReadData(src, id, 0, block);
      if (r == Read::kFailed) return 0;
      if (r == Read::kEmpty) return 1;  // nothing of the trays is applied
    }
    // Runs after the last list has arrived, because an early return above must not leave the
    // chapter trays reset, and before the loop, which assigns them anew.
    if (!batch) ModBroadcast(ctx, kModEvResetChapterTrays, nullptr);
  }

  // The tray count is the read's result, bounded by the codes delivered;
  // the parallel lists give an entry only where their own block holds one.
  const size_t trays = codes.Count();
  // Parallel to the tray list: entry i holds the tray's code if it has the role, otherwise 0.
  std::vector<DWORD> cover(trays), markSheet(trays), reverseCover(trays);
  DWORD chapter[3] = {};
  BYTE func = 0;
  for (size_t i = 0; i < trays; ++i) {
    const DWORD c = codes.WordOr0(i);
    const TrayRow* tray = TrayOf(c);
    if (tray) ItemSetById(ctx, BidiTrayFieldItemOfCode(c), 1);
    if (!optionData) continue;
    DWORD code = 0;
    if (tray && paper.Word(i, &code)) {
      int rotated = 0;
      const WORD item = BidiTrayPaperItemOfCode(c);
      // A paper this tray's item does not list is stored as 0. The orientation is stored in any
      // case.
      ItemSetById(ctx, item, Listed(ctx, item, BidiPaperOfCode(code, &rotated)));
      ItemSetById(ctx, BidiTrayOrientItemOfCode(c), rotated);
    }
    // Checked against the value list of the general media type item, not that of the tray's own
    // item as for paper.
    if (tray && media.Word(i, &code))
      ItemSetById(ctx, BidiTrayMediaItemOfCode(c), Listed(ctx, ItemId::zdmMediaType, BidiMediaOfCode(code)));
    // Stays 0 for a tray the attribute list does not reach: it then takes none of the three
    // bit-tested roles, and its lock item is not written.
    DWORD attr = 0;
    const bool hasAttr = attributes.Word(i, &attr);
    if (tray && hasAttr) ItemSetById(ctx, BidiTrayLockItemOfCode(c), (attr & kAttrLocked) ? 1 : 0);
    if (batch) continue;
    // Each kind has its own mask with one bit per tray index. Code 6 with kind 2 sets bit 3, so
    // chapter[1] gains 8.
    for (LONG kind = 1; kind <= 3; ++kind)
      if (tray && TrayFlagKind(ctx, attr, kind)) chapter[kind - 1] |= 1u << tray->index;
    const LONG source = BidiTraySourceOfCode(c);
    // Written at once for each tray with the role, so the last one stands only until the role loop
    // below stores the choice by priority.
    if (attr & kAttrCover) cover[i] = c, ItemSetById(ctx, ItemId::zdmCoverDefTray, source);
    if (attr & kAttrMarkSheet) markSheet[i] = c, ItemSetById(ctx, ItemId::zdmMPDefTray, source);
    if (attr & kAttrReverseCover) reverseCover[i] = c, ItemSetById(ctx, ItemId::zdmReverseCoverDefTray, source);
    if (TrayFlagKind(ctx, attr, 0)) {
      // The module receives a pointer to the local func and can add bits to it. The pointer is
      // valid only during the broadcast.
      ModEvSetChapterTrayArgs args{attr, source, &func};
      ModBroadcast(ctx, kModEvSetChapterTray, &args);
    }
  }
  if (!optionData) return 1;
  if (!batch) {
    const struct {
      const std::vector<DWORD>& candidates;
      WORD item;
      BYTE bit;
    } roles[] = {{cover, ItemId::zdmCoverDefTray, kFuncCover},
                 {markSheet, ItemId::zdmMPDefTray, kFuncMarkSheet},
                 {reverseCover, ItemId::zdmReverseCoverDefTray, kFuncReverseCover}};
    for (const auto& role : roles) {
      const DWORD best = BidiPickTrayByPriority(role.candidates.data(), role.candidates.size());
      // Without a ranked candidate, tray code 3 is used, which gives source 1. The function bit
      // still depends on any candidate: code 70 alone is not ranked, so source 1 is stored while
      // the bit is set.
      ItemSetById(ctx, role.item, BidiTraySourceOfCode(best ? best : 3));
      if (std::any_of(role.candidates.begin(), role.candidates.end(), [](DWORD v) { return v != 0; }))
        func |= role.bit;
    }
    const WORD sepItems[3] = {ItemId::zdmTrayChapterSep1, ItemId::zdmTrayChapterSep2, ItemId::zdmTrayChapterSep3};
    for (int k = 0; k < 3; ++k) {
      // Written even when the mask is 0, so trays from an earlier query do not remain.
      ItemSetById(ctx, sepItems[k], static_cast<LONG>(chapter[k]));
      if (chapter[k]) func |= kFuncChapter[k];
    }
  }
  // Replaces the whole value, so bits of an earlier query disappear. The early returns above leave
  // the old value in place.
  CtxSetEnvBidiFunc(ctx, func);
  return 1;
}

int BidiReadOptions(const BidiReplySource& src, DriverContext* ctx) {
  Block options;
  const Read r = ReadData(src, kBidiDataOptions, 0, &options);
  if (r != Read::kOk) return r == Read::kFailed ? 0 : 1;
  // Shared by all calls for one answer, so that the 1-step options found one after another build
  // on the same state.
  uint32_t oneStep = 0;
  for (size_t i = 0; i < options.Count(); ++i) {
    const DWORD code = options.WordOr0(i);
    // An unknown code gives item 0 and is passed over; options this driver does not know do not
    // fail the query.
    if (const WORD item = BidiOptionItemOfCode(code)) {
      ItemSetById(ctx, item, 1);
      ItemSet1StepOptionNum(item, static_cast<int32_t>(code), &oneStep, ctx);
    }
  }
  return 1;
}

int BidiReadMemory(const BidiReplySource& src, DriverContext* ctx) {
  DWORD needed = 0;
  src.api->getData(src.request, kBidiDataMemory, nullptr, 0, &needed);
  // An answer of 0 to 3 bytes cannot hold the number. That counts as success and keeps the present
  // value.
  if (needed <= 3) return 1;
  Block memory;
  if (ReadData(src, kBidiDataMemory, 4, &memory) == Read::kFailed) return 0;
  // The shift divides by 1024, so a reported 65536 is stored as 64. A failed read leaves the item
  // unchanged.
  if (memory.result != static_cast<DWORD>(-1))
    ItemSetById(ctx, ItemId::zdmPrinterMemory, static_cast<LONG>(memory.WordOr0(0) >> 10));
  return 1;
}

int BidiReadSystemVersion(const BidiReplySource& src, DriverContext* ctx) {
  Block text;
  const Read r = ReadData(src, kBidiDataSystemVersion, 16, &text);
  if (r != Read::kOk) return r == Read::kFailed ? 0 : 1;
  // A result of 0 or a failed read keeps the old text and still counts as success; only a refused
  // size fails the step.
  if (text.result != 0 && text.result != static_cast<DWORD>(-1))
    SetAnsiItem(ctx, ItemId::zdmSystemVersion, text.bytes.data(), text.bytes.size());
  return 1;
}

int BidiReadCustomMedia(const BidiReplySource& src, DriverContext* ctx) {
  // Comes before the first read, so a device that reports no custom media does not keep the rows
  // of an earlier one.
  if (src.services && src.services->resetCustomMedia) src.services->resetCustomMedia(ctx);
  Block head, codes, names, charSets;
  Read r = ReadData(src, kBidiDataCustomMedia, 0, &head);
  if (r != Read::kOk) return r == Read::kFailed ? 0 : 1;
  // Only the count returned by this read is used, not the content of the block.
  const DWORD reported = head.result == static_cast<DWORD>(-1) ? 0 : head.result;
  if (reported == 0) return 1;
  const size_t rows = std::min<size_t>(reported, kCustomMediaRows);
  // The names get at least 257 bytes for each row, so 3 rows give a block of 771 or more. An empty
  // list ends the step with success and no row written.
  for (auto [id, block, minimum] : {std::tuple{kBidiDataCustomMediaCodes, &codes, size_t{0}},
                                    std::tuple{kBidiDataCustomMediaNames, &names, kCustomMediaNameBytes * rows},
                                    std::tuple{kBidiDataCustomMediaCharSets, &charSets, size_t{0}}}) {
    r = ReadData(src, id, minimum, block);
    if (r != Read::kOk) return r == Read::kFailed ? 0 : 1;
  }
  // The count is what the device reported, but never more than the media
  // codes it delivered.
  const size_t count = std::min<size_t>(reported, codes.Words());
  // Stores the count without the limit of 16: with 20 reported and 20 codes delivered, 20 is
  // stored while the loop fills 16 rows.
  ItemSetShownById(ctx, ItemId::wdmCustomMediaDataNum, static_cast<LONG>(count));
  size_t at = 0;  // walk of the names, never past their block
  for (size_t k = 0; k < count && k < kCustomMediaRows; ++k) {
    const LONG value = Listed(ctx, ItemId::zdmMediaType, BidiMediaOfCode(codes.WordOr0(k)));
    // Unlisted or unknown media is stored as 1, so no filled row holds 0.
    ItemSetById(ctx, static_cast<WORD>(ItemId::wdmCustomMedia1Quot + k), value == 0 ? 1 : value);
    const BYTE* name = names.bytes.data() + at;
    const size_t left = names.bytes.size() - at;
    const size_t length = TextLength(name, left);
    SetAnsiItem(ctx, static_cast<WORD>(ItemId::wdmCustomMedia1Name + k), name,
                std::min<size_t>(length, kCustomMediaNameBytes - 1));
    // Names lie one behind the other, each with its terminator. For "AB", "C" the walk goes from 0
    // to 3 and then to 5. It stops at the end of the block, after which the remaining names are
    // empty.
    at = std::min(names.bytes.size(), at + length + 1);
    ItemSetById(ctx, static_cast<WORD>(ItemId::wdmMedia1NameCharSet + k), static_cast<LONG>(charSets.WordOr0(k)));
  }
  return 1;
}

// Returns 1 on every path, so a missing channel or value cannot fail the query. Items whose value
// does not arrive keep what they had.
int BidiReadChannel(const BidiReplySource& src, DriverContext* ctx) {
  HANDLE channel = nullptr;
  if (!OpenChannel(src, &channel)) return 1;
  DWORD value = 0, needed = 0;
  if (src.api->getChannelData(channel, kBidiChannel, kBidiSubMemoryType, reinterpret_cast<BYTE*>(&value),
                              sizeof value, &needed)) {
    // A successful call that delivers no bytes sets memory type 1 and ends the step; the two texts
    // are then not requested.
    if (needed == 0) {
      ItemSetById(ctx, ItemId::zdmMemoryType, 1);
      return 1;
    }
    // Only the value 2 gives 0; every other answer gives 1.
    ItemSetById(ctx, ItemId::zdmMemoryType, value == 2 ? 0 : 1);
  }
  // The second text is requested only if the first one arrived.
  if (!ReadChannelText(src, ctx, channel, kBidiSubEmulationVersion, ItemId::zdmEmulationVersion, 16)) return 1;
  ReadChannelText(src, ctx, channel, kBidiSubOther, ItemId::zdmOther, 33);
  return 1;
}

// Reads the single text the version query needs and leaves the memory type and the other channel
// text alone. It returns 1 whether or not the text arrived.
int BidiReadEmulationVersion(const BidiReplySource& src, DriverContext* ctx) {
  HANDLE channel = nullptr;
  if (OpenChannel(src, &channel))
    ReadChannelText(src, ctx, channel, kBidiSubEmulationVersion, ItemId::zdmEmulationVersion, 16);
  return 1;
}
