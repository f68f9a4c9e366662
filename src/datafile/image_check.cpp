// Checks a compiled image before use (see image_check.h). The walk mirrors
// what the readers follow: the feature list with each record's option data
// and command pair, the index slots, the header strings, command lists and
// font lists, and the rule rows reachable from the Exclusive entries. Rows no
// entry reaches are never read and are not checked.
#include "datafile/image_check.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "datafile/df_alloc.h"
#include "datafile/image_format.h"
#include "datafile/judge_code.h"

namespace {

template <class T>
T Load(const BYTE* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Of four 16-byte value slots from first (only the first n when fewer, the
// others read as zero), which 4-byte lanes are zero: bit 4 * k + j for lane
// j of slot k.
unsigned ZeroLanesOfFour(const BYTE* first, uint64_t n) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128i lanes[4];
  for (uint64_t k = 0; k < 4; ++k) {
    const __m128i slot =
        k < n ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + k * sizeof(ValueRuleSlot))) : zero;
    lanes[k] = _mm_cmpeq_epi32(slot, zero);
  }
  const __m128i bytes =
      _mm_packs_epi16(_mm_packs_epi32(lanes[0], lanes[1]), _mm_packs_epi32(lanes[2], lanes[3]));
  return static_cast<unsigned>(_mm_movemask_epi8(bytes));
#else
  unsigned zeroLanes = 0;
  for (uint64_t k = 0; k < 4; ++k)
    for (unsigned j = 0; j < 4; ++j)
      if (k >= n || Load<uint32_t>(first + k * sizeof(ValueRuleSlot) + j * 4) == 0) zeroLanes |= 1u << (4 * k + j);
  return zeroLanes;
#endif
}

// Kinds of rule-region records, so one range of bytes is never accepted as
// two different records (which would let a list of one kind hide a cycle
// through another).
enum RuleKind : BYTE { RK_NONE, RK_CODE, RK_ITEM, RK_ACTION, RK_TRANSACT, RK_ALERTACTION, RK_ALERT, RK_EXCLUSIVE };

class Checker {
 public:
  // The marks are a scratch block of the compiler's (df_alloc.h): a check
  // that follows a compile takes the memory the parse has just given back
  // instead of new pages. A block taken new goes back to the heap, not to
  // the compiler's spares: the check of a BcsFile read from disk is
  // followed by no compile, and what the context's build allocates next
  // then reuses the pages the marks have touched. A new block comes zeroed
  // from the heap, and only the pages of the units that hold rule records
  // are ever written. The compiler writes the rule records first and the
  // value-rule index right after them, so the marks cover the image up to
  // the index when the trailer names one inside it, and a rule record
  // reaching past that is refused.
  Checker(const BYTE* bytes, DWORD total) : b_(bytes), limit_(total - kImgTrailerSize) {
    const void* lastZero = memrchr(b_, 0, limit_);
    stringsEnd_ = lastZero ? static_cast<DWORD>(static_cast<const BYTE*>(lastZero) - b_) + 1 : 0;
    const DWORD index = Load<DWORD>(b_ + limit_ + kImgTrailerIndexAt);
    rulesEnd_ = index && index < limit_ ? index : limit_;
    const size_t markBytes = rulesEnd_ / 4 + 1;
    marks_ = static_cast<BYTE*>(DfScratchTake(markBytes, nullptr, &marksNew_));
    if (marks_ && !marksNew_) std::memset(marks_, 0, markBytes);
  }
  ~Checker() {
    if (marksNew_)
      DfScratchFree(marks_);
    else
      DfScratchGive(marks_);
  }
  Checker(const Checker&) = delete;
  Checker& operator=(const Checker&) = delete;
  // False when there was no memory for the marks.
  bool Ready() const { return marks_ != nullptr; }

  int Run();
  // The value-rule index named by the trailer (after Run: it names rows and
  // entries by what Run marked).
  int ValueRuleIndex(DWORD index);

 private:
  // A plain link to a record of size bytes: 0 is allowed, anything else must
  // lie past the header and end before the trailer.
  bool InRange(DWORD off, DWORD size) const { return Within(off, size, limit_); }
  // The same for a rule record, which must end before rulesEnd_.
  bool InRules(DWORD off, DWORD size) const { return Within(off, size, rulesEnd_); }
  static bool Within(DWORD off, DWORD size, DWORD end) {
    return off >= kImgHeaderSize && off < end && size <= end - off;
  }
  int Str(DWORD off);
  int WideStr(DWORD off);
  int Options(const UiRecord& rec);
  int PrintAreaRows(DWORD first);
  int CommandListAt(DWORD off, int depth);
  int FontList(DWORD countOff, DWORD arrayOff);
  // The target of a rule link to a rule record of size bytes, 0 for a link
  // of 0: the link tagged, the target 4-byte aligned and the record ending
  // before rulesEnd_.
  int RuleLinkTarget(DWORD link, DWORD size, DWORD* off);
  // A JudgeCode link. 0 (no judge, as most of a row's three are) and a
  // link to a code already checked (most codes are named by several rows)
  // are answered here, without a call: a tag of 1 and a 4-byte aligned
  // target are the link's low six bits, and a target marked as a code was
  // found inside the image when it was checked.
  int Code(DWORD link) {
    const DWORD target = ImgRuleTarget(link);
    if ((link & 0x3F) == 1 && target < rulesEnd_ && Kind(target) == RK_CODE) return IMG_OK;
    return link ? LinkedCode(link) : IMG_OK;
  }
  int LinkedCode(DWORD link);
  template <RuleKind kind>
  int Chain(DWORD link);
  // Why the next link of the row of size bytes at off does not name the
  // row right after it, ending before rulesEnd_.
  [[gnu::noinline]] int NextRowFault(DWORD link, DWORD off, DWORD size);
  template <RuleKind kind>
  int Row(DWORD off);
  int UsedValueSlot(const BYTE* slot, uint64_t total);

  const BYTE* b_;
  DWORD limit_;
  // Where the rule records end: at the value-rule index, or at the trailer
  // in an image without one.
  DWORD rulesEnd_;
  // One past the last zero byte before the trailer: a string starting
  // before it ends inside the image, one starting at or after it does not.
  DWORD stringsEnd_;
  // The mark of each 4-byte unit before rulesEnd_, where a rule record may
  // start, a byte each: the RuleKind of a checked rule record starting
  // there. Feature records, which need not be aligned, are not marked.
  BYTE Kind(DWORD off) const { return marks_[off / 4]; }
  void SetKind(DWORD off, BYTE kind) { marks_[off / 4] = kind; }
  BYTE* marks_ = nullptr;
  bool marksNew_ = false;  // the marks were taken new rather than from the spares
  // Option chains already checked, as (first node << 16) | kind: variants and
  // Identity records share their base's chain, which is walked once. The kind
  // takes all 16 bits, or a chain of one kind would pass for another's.
  std::vector<uint64_t> optionChains_;
  DWORD commandNodes_ = 0;  // node visits, bounded so shared nodes cannot blow up
};

int Checker::Str(DWORD off) {
  if (!off) return IMG_OK;
  if (!InRange(off, 1)) return IMG_BAD_LINK;
  return off < stringsEnd_ ? IMG_OK : IMG_BAD_STRING;
}

int Checker::WideStr(DWORD off) {
  if (!off) return IMG_OK;
  if (!InRange(off, 2)) return IMG_BAD_LINK;
  for (DWORD p = off; p + 2 <= limit_; p += 2)
    if (b_[p] == 0 && b_[p + 1] == 0) return IMG_OK;
  return IMG_BAD_STRING;
}

// Walks a chain of options of one node size and checks each option's fields.
int Checker::Options(const UiRecord& rec) {
  const WORD kind = rec.type & kUiKindMask;
  DWORD off = rec.options;
  if (!off) return IMG_OK;
  switch (kind) {
    case kUiBoolean: {
      if (!InRange(off, sizeof(BooleanBlock))) return IMG_BAD_LINK;
      auto blk = Load<BooleanBlock>(b_ + off);
      if (int r = Str(blk.textTrue)) return r;
      return Str(blk.textFalse);
    }
    case kUiNumeric:
      return InRange(off, sizeof(NumericBlock)) ? IMG_OK : IMG_BAD_LINK;
    case kUiString:
      return InRange(off, sizeof(StringBlock)) ? IMG_OK : IMG_BAD_LINK;
    case kUiPickOne:
    case kUiPickMany:
    case kUiPickPage:
    case kUiPickSlot:
    case kUiFontTbl:
      break;
    default:
      return IMG_BAD_LINK;  // kinds without option data carry no link
  }
  const DWORD nodeSize = kind == kUiPickPage || kind == kUiFontTbl ? 24 : kind == kUiPickSlot ? 20 : 12;
  const uint64_t chain = (uint64_t{off} << 16) | kind;
  const auto at = std::lower_bound(optionChains_.begin(), optionChains_.end(), chain);
  if (at != optionChains_.end() && *at == chain) return IMG_OK;
  optionChains_.insert(at, chain);
  // Each node is at least kImgSmallestListRecord bytes, so a longer walk
  // must have looped.
  for (DWORD steps = 0; off; ++steps) {
    if (steps > limit_ / kImgSmallestListRecord) return IMG_BAD_CYCLE;
    if (!InRange(off, nodeSize)) return IMG_BAD_LINK;
    auto head = Load<OptionNode>(b_ + off);
    __builtin_prefetch(b_ + head.next);  // on its way while this one is checked
    if (int r = Str(head.text)) return r;
    if (kind == kUiPickPage) {
      if (int r = PrintAreaRows(Load<DWORD>(b_ + off + offsetof(PageOptionNode, rows)))) return r;
    } else if (kind == kUiPickSlot) {
      auto opt = Load<SlotOptionNode>(b_ + off);
      if (opt.paperCount < 0 || static_cast<DWORD>(opt.paperCount) > limit_ / 2) return IMG_BAD_COUNT;
      if (opt.paperCount && !InRange(opt.papers, static_cast<DWORD>(opt.paperCount) * 2)) return IMG_BAD_LINK;
    } else if (kind == kUiFontTbl) {
      auto opt = Load<FontTblOptionNode>(b_ + off);
      if (opt.pairCount < 0 || static_cast<DWORD>(opt.pairCount) > limit_ / 4) return IMG_BAD_COUNT;
      const DWORD n = static_cast<DWORD>(opt.pairCount);
      if (n) {
        if (!InRange(opt.trueTypeNames, n * 4) || !InRange(opt.deviceNames, n * 4)) return IMG_BAD_LINK;
        for (DWORD i = 0; i < n; ++i) {
          if (int r = Str(Load<DWORD>(b_ + opt.trueTypeNames + 4 * i))) return r;
          if (int r = Str(Load<DWORD>(b_ + opt.deviceNames + 4 * i))) return r;
        }
      }
    }
    off = head.next;
  }
  return IMG_OK;
}

// Only the links are read: the rows' values need no check. The compiler
// writes an option's rows from the last, so that each row's next link names
// the row right before it in the image, or nothing: a list in that order
// cannot loop, and each row is found where it lies rather than through the
// link read from the row before, so the reads need not wait one for another.
// A link up (or to the row itself) is refused as a loop, one that skips rows
// as a wrong link.
int Checker::PrintAreaRows(DWORD row) {
  constexpr DWORD kSize = sizeof(PrintAreaRow);
  static_assert(offsetof(PrintAreaRow, next) == 0);
  if (!row) return IMG_OK;
  if (!InRange(row, kSize)) return IMG_BAD_LINK;
  for (;;) {
    const DWORD next = Load<DWORD>(b_ + row);
    if (!next) return IMG_OK;
    // The row checked lies past the header, so the one before it cannot
    // wrap round.
    if (next != row - kSize || row - kSize < kImgHeaderSize)
      return !InRange(next, kSize) ? IMG_BAD_LINK : next >= row ? IMG_BAD_CYCLE : IMG_BAD_LINK;
    row -= kSize;
  }
}

int Checker::CommandListAt(DWORD off, int depth) {
  if (!off) return IMG_OK;
  if (depth > kImgMaxCommandDepth) return IMG_BAD_DEPTH;
  if (!InRange(off, sizeof(CommandList))) return IMG_BAD_LINK;
  auto list = Load<CommandList>(b_ + off);
  if (int r = Code(list.condition)) return r;
  for (DWORD node : {list.thenFirst, list.elseFirst}) {
    while (node) {
      if (++commandNodes_ > limit_ / 8) return IMG_BAD_CYCLE;
      if (!InRange(node, 8)) return IMG_BAD_LINK;
      const WORD kind = Load<WORD>(b_ + node + 4);
      if (kind < kCmdFeature || kind > kCmdFonts) return IMG_BAD_LINK;
      if (!InRange(node, ImgCommandNodeSize(kind))) return IMG_BAD_LINK;
      if (kind == kCmdString) {
        const DWORD len = Load<DWORD>(b_ + node + 8);
        const DWORD text = Load<DWORD>(b_ + node + 12);
        // The length says how many bytes the graphics library copies out.
        if (text && (!InRange(text, len) || len == 0 || b_[text + len - 1] != 0)) return IMG_BAD_STRING;
      } else if (kind == kCmdNested) {
        if (int r = CommandListAt(Load<DWORD>(b_ + node + 8), depth + 1)) return r;
      }
      node = Load<DWORD>(b_ + node);
    }
  }
  return IMG_OK;
}

int Checker::FontList(DWORD countOff, DWORD arrayOff) {
  const LONG count = Load<LONG>(b_ + countOff);
  const DWORD array = Load<DWORD>(b_ + arrayOff);
  if (count < 0 || static_cast<DWORD>(count) > limit_ / 4) return IMG_BAD_COUNT;
  if (!count) return IMG_OK;
  if (!InRange(array, static_cast<DWORD>(count) * 4)) return IMG_BAD_LINK;
  for (LONG i = 0; i < count; ++i) {
    const DWORD entry = Load<DWORD>(b_ + array + 4 * i);
    if (!InRange(entry, sizeof(FontEntry))) return IMG_BAD_LINK;
    if (int r = Str(Load<FontEntry>(b_ + entry).name)) return r;
  }
  return IMG_OK;
}

int Checker::RuleLinkTarget(DWORD link, DWORD size, DWORD* off) {
  *off = 0;
  if (!link) return IMG_OK;
  if ((link & 0xF) != 1) return IMG_BAD_RULE_LINK;
  const DWORD target = ImgRuleTarget(link);
  if (target % 4) return IMG_BAD_RULE_LINK;
  if (!InRules(target, size)) return IMG_BAD_LINK;
  *off = target;
  return IMG_OK;
}

int Checker::LinkedCode(DWORD link) {
  DWORD off;
  if (int r = RuleLinkTarget(link, kJudgePairSize, &off)) return r;
  const BYTE seen = Kind(off);
  if (seen == RK_CODE) return IMG_OK;
  if (seen != RK_NONE) return IMG_BAD_LINK;
  if (!ImgCheckCode(b_ + off, limit_ - off)) return IMG_BAD_CODE;
  SetKind(off, RK_CODE);
  return IMG_OK;
}

// One rule row of the given kind and the lists it leads to. Its own next link
// is followed by Chain.
template <RuleKind kind>
int Checker::Row(DWORD off) {
  if constexpr (kind == RK_ITEM) {
    auto row = Load<ItemRow>(b_ + off);
    for (DWORD j : {row.disable, row.caution, row.lock})
      if (int r = Code(j)) return r;
    return IMG_OK;
  } else if constexpr (kind == RK_ACTION) {
    return IMG_OK;
  } else if constexpr (kind == RK_TRANSACT) {
    auto row = Load<TransactRow>(b_ + off);
    if (int r = Code(row.judge)) return r;
    return Chain<RK_ACTION>(row.actions);
  } else if constexpr (kind == RK_ALERTACTION) {
    return Chain<RK_TRANSACT>(Load<AlertActionRow>(b_ + off).transact);
  } else {
    static_assert(kind == RK_ALERT, "rows of the rule lists only");
    auto row = Load<AlertRow>(b_ + off);
    if (int r = Code(row.judge)) return r;
    return Chain<RK_ALERTACTION>(row.alertAction);
  }
}

// A chain of rule rows linked by their next rule links. The compiler writes
// each statement's rows one after another, so a row's next link names the
// row that follows it in the image or nothing: a list that keeps to that
// order cannot come back to a row it has passed, and a link back (or to the
// row itself) is refused as a loop, one that skips ahead as a wrong link.
// Each row is marked checked as it is passed. A row already checked as the
// same kind ends the walk (the rest of its list was checked with it, as
// when two entries name one statement); a fault ends the whole check, so a
// walk it cuts short leaves nothing that a later walk relies on.
template <RuleKind kind>
int Checker::Chain(DWORD link) {
  if (!link) return IMG_OK;  // an empty list, as many of a row's are
  constexpr DWORD kSize = kind == RK_ITEM          ? sizeof(ItemRow)
                          : kind == RK_ACTION      ? sizeof(ActionRow)
                          : kind == RK_TRANSACT    ? sizeof(TransactRow)
                          : kind == RK_ALERTACTION ? sizeof(AlertActionRow)
                                                   : sizeof(AlertRow);
  DWORD off;
  if (int r = RuleLinkTarget(link, kSize, &off)) return r;
  for (;;) {
    const BYTE seen = Kind(off);
    if (seen == kind) return IMG_OK;
    if (seen != RK_NONE) return IMG_BAD_LINK;
    SetKind(off, kind);
    if (int r = Row<kind>(off)) return r;
    link = Load<DWORD>(b_ + off);
    if (!link) return IMG_OK;
    // The row checked above lies before rulesEnd_, so the one after it
    // cannot wrap round.
    if (link != ImgRuleLink(off + kSize) || kSize > rulesEnd_ - (off + kSize)) return NextRowFault(link, off, kSize);
    off += kSize;
  }
}

int Checker::NextRowFault(DWORD link, DWORD off, DWORD size) {
  DWORD next;
  if (int r = RuleLinkTarget(link, size, &next)) return r;
  return next <= off ? IMG_BAD_CYCLE : IMG_BAD_LINK;
}

int Checker::Run() {
  // FileVersion: at most 14 characters and a zero inside the 16-character field.
  bool terminated = false;
  for (DWORD i = 0; i < kHdrVersionChars && !terminated; ++i)
    terminated = Load<WCHAR>(b_ + kHdrFileVersion + 2 * i) == 0;
  if (!terminated) return IMG_BAD_VERSION;

  // Exclusive entries first: feature records link into them.
  size_t entries = 0;
  for (DWORD off = Load<DWORD>(b_ + kHdrExclusiveHead); off;) {
    if (entries > limit_ / sizeof(ExclusiveEntry)) return IMG_BAD_CYCLE;
    if (off % 4 || !InRules(off, sizeof(ExclusiveEntry))) return IMG_BAD_LINK;
    const BYTE seen = Kind(off);
    if (seen == RK_EXCLUSIVE) return IMG_BAD_CYCLE;
    if (seen != RK_NONE) return IMG_BAD_LINK;
    SetKind(off, RK_EXCLUSIVE);
    ++entries;
    auto e = Load<ExclusiveEntry>(b_ + off);
    for (DWORD j : {e.disable, e.caution, e.lock})
      if (int r = Code(j)) return r;
    if (int r = Chain<RK_ITEM>(e.items)) return r;
    if (int r = Chain<RK_ALERT>(e.alerts)) return r;
    if (int r = Chain<RK_TRANSACT>(e.transact1)) return r;
    if (int r = Chain<RK_TRANSACT>(e.transact2)) return r;
    off = e.next;
  }

  // Feature list, with no mark for each record. A list that comes back to
  // an earlier record would loop for ever: the walk keeps the record it met
  // at each power of two of steps, and a loop brings it back to the one kept
  // within about twice the loop's length, where it is refused. The records
  // it meets again on the way pass again, so the reason is the same as at
  // the first record met again. Each record whose index slot names it is
  // counted, so that the slots are known to name records of the list.
  size_t records = 0;
  size_t named = 0;
  DWORD kept = 0;
  for (DWORD off = Load<DWORD>(b_ + kHdrFeatureHead); off; ++records) {
    if (records > limit_ / sizeof(UiRecord)) return IMG_BAD_CYCLE;
    if (!InRange(off, sizeof(UiRecord))) return IMG_BAD_LINK;
    if (off == kept) return IMG_BAD_CYCLE;
    if (((records + 1) & records) == 0) kept = off;  // steps 0, 1, 3, 7, 15 ...
    auto rec = Load<UiRecord>(b_ + off);
    // The next record is asked for now, so that it is on its way while
    // this one's options are walked (a prefetch never faults, whatever the
    // link holds).
    __builtin_prefetch(b_ + rec.next);
    if (const DWORD slot = ImgSlotOffset(rec.itemId); slot && Load<DWORD>(b_ + slot) == off) ++named;
    if (rec.commands) {
      if (!InRange(rec.commands, sizeof(CommandPair))) return IMG_BAD_LINK;
      auto pair = Load<CommandPair>(b_ + rec.commands);
      if (int r = Str(pair.prefix)) return r;
      if (int r = Str(pair.suffix)) return r;
    }
    if (rec.exclusive && (rec.exclusive % 4 || rec.exclusive >= rulesEnd_ || Kind(rec.exclusive) != RK_EXCLUSIVE))
      return IMG_BAD_LINK;
    if (int r = Options(rec)) return r;
    off = rec.next;
  }

  // Index slots: each names a feature record of its own item id. A record
  // is met once in a list that does not loop, so each slot was counted at
  // most once above, and every slot in use must have been.
  size_t used = 0;
  for (DWORD at = kHdrSlotsLow; at < kHdrUiResDllName; at += 4) used += Load<DWORD>(b_ + at) != 0;
  if (used != named) return IMG_BAD_SLOT;

  if (int r = WideStr(Load<DWORD>(b_ + kHdrUiResDllName))) return r;
  if (int r = WideStr(Load<DWORD>(b_ + kHdrExcDepDllName))) return r;
  for (DWORD h = kHdrJobStart; h <= kHdrPageEnd; h += 4)
    if (int r = CommandListAt(Load<DWORD>(b_ + h), 0)) return r;
  if (int r = FontList(kHdrDeviceFontCount, kHdrDeviceFonts)) return r;
  return FontList(kHdrCartridgeCount, kHdrCartridgeFonts);
}

// A value slot in use must name an Item row the walk checked, with the
// row's own value id and judges: the slot's 16 bytes are those the compiler
// writes for that row, compared as two words.
int Checker::UsedValueSlot(const BYTE* slot, uint64_t total) {
  const uint64_t low = Load<uint64_t>(slot);
  const DWORD rowAt = static_cast<DWORD>(low >> 32);
  if (rowAt % 4 || rowAt >= rulesEnd_ || Kind(rowAt) != RK_ITEM) return IMG_BAD_LINK;
  const auto row = Load<ItemRow>(b_ + rowAt);
  // The judges as the slot holds them must be the row's own, read as the
  // compiler and the evaluator read them.
  WORD disableItem, disableLiteral, cautionItem, cautionLiteral;
  const WORD disable = ImgSlotJudgeForm(b_, total, row.disable, &disableItem, &disableLiteral);
  const WORD caution = ImgSlotJudgeForm(b_, total, row.caution, &cautionItem, &cautionLiteral);
  static_assert(offsetof(ValueRuleSlot, valueId) == 0 && offsetof(ValueRuleSlot, forms) == 2 &&
                offsetof(ValueRuleSlot, row) == 4 && offsetof(ValueRuleSlot, disableLiteral) == 10 &&
                offsetof(ValueRuleSlot, cautionItem) == 12 && offsetof(ValueRuleSlot, cautionLiteral) == 14);
  const uint64_t wantLow = row.valueId | uint64_t{static_cast<WORD>(disable | caution << kSlotCautionShift)} << 16 |
                           uint64_t{rowAt} << 32;
  const uint64_t wantHigh = disableItem | uint64_t{disableLiteral} << 16 | uint64_t{cautionItem} << 32 |
                            uint64_t{cautionLiteral} << 48;
  return low == wantLow && Load<uint64_t>(slot + 8) == wantHigh ? IMG_OK : IMG_BAD_LINK;
}

// The region must fit the image and hold its entry slots; every entry slot
// must name an Exclusive entry that the walk above checked and a value table
// of a power of two of slots that lies inside the region after the entry
// slots, so that no probe, masked to its table, can leave it; every value
// slot must name an Item row the walk checked, with the row's own value id
// and judges.
// Free slots are all zeros. No read through the index can then leave the
// image or land on another kind of record. The tables together fit the
// region (as the compiler lays them out, one after another), so the check
// reads each byte of the region about once, however the slots are forged.
int Checker::ValueRuleIndex(DWORD index) {
  if (!index) return IMG_OK;
  if (index % 4 || !InRange(index, kImgIndexHeadSize)) return IMG_BAD_LINK;
  const DWORD count = Load<DWORD>(b_ + index);
  const DWORD size = Load<DWORD>(b_ + index + 4);
  if (size < kImgIndexHeadSize || size > limit_ - index) return IMG_BAD_COUNT;
  if (!count || (count & (count - 1)) || count > (size - kImgIndexHeadSize) / sizeof(EntryRuleSlot))
    return IMG_BAD_COUNT;
  const DWORD tablesFrom = index + kImgIndexHeadSize + count * static_cast<DWORD>(sizeof(EntryRuleSlot));
  const uint64_t end = uint64_t{index} + size;
  const uint64_t total = uint64_t{limit_} + kImgTrailerSize;
  uint64_t tableBytes = 0;
  for (DWORD i = 0; i < count; ++i) {
    const auto slot = Load<EntryRuleSlot>(b_ + index + kImgIndexHeadSize + i * sizeof(EntryRuleSlot));
    if (!slot.entry) {
      if (slot.table || slot.mask) return IMG_BAD_LINK;
      continue;
    }
    if (slot.entry % 4 || slot.entry >= rulesEnd_ || Kind(slot.entry) != RK_EXCLUSIVE) return IMG_BAD_LINK;
    if (slot.mask & (slot.mask + 1)) return IMG_BAD_COUNT;
    const uint64_t slots = uint64_t{slot.mask} + 1;
    if (slot.table % 4 || slot.table < tablesFrom || slot.table + slots * sizeof(ValueRuleSlot) > end)
      return IMG_BAD_LINK;
    tableBytes += slots * sizeof(ValueRuleSlot);
    if (tableBytes > end - tablesFrom) return IMG_BAD_COUNT;
    // The slots are taken four at a time: which of the four are in use and
    // whether every free one is zero in every byte is found without a jump,
    // from which of their sixteen 4-byte lanes are zero; only the slots in
    // use are then checked one by one. Free and used slots lie in hash
    // order, so a jump on each would be mispredicted about as often as not.
    // A table of fewer than four slots reads the missing ones as free.
    const BYTE* table = b_ + slot.table;
    for (uint64_t from = 0; from < slots; from += 4) {
      const unsigned zeroLanes = ZeroLanesOfFour(table + from * sizeof(ValueRuleSlot), slots - from);
      // Lane 1 of a slot (bytes 4-7) is its row: a slot is free when it is
      // zero, and a free slot has all four lanes zero.
      const unsigned free = zeroLanes >> 1 & 0x1111;
      if ((zeroLanes & free * 0xF) != free * 0xF) return IMG_BAD_LINK;
      for (unsigned used = ~free & 0x1111; used; used &= used - 1) {
        const uint64_t v = from + static_cast<unsigned>(std::countr_zero(used)) / 4;
        if (int r = UsedValueSlot(table + v * sizeof(ValueRuleSlot), total)) return r;
      }
    }
  }
  return IMG_OK;
}

}  // namespace

DWORD ImgCheckCode(const BYTE* code, size_t limit) {
  // The compiler's own checker, bounded by what is left of the image. Codes
  // start 4-byte aligned in the rule region, which is more than a pair needs.
  const auto* pairs = reinterpret_cast<const JudgePair*>(code);
  const size_t maxPairs = limit / sizeof(JudgePair);
  return RuleCheckedCodeLength(pairs, maxPairs);
}

namespace {

// The checks of ImgCheck; with sealed, the image was sealed by this process
// from these very bytes, and its checksum is not taken again.
int CheckImage(const BYTE* bytes, size_t size, bool sealed) {
  if (!bytes || size < kImgHeaderSize + kImgTrailerSize || size > kImgMaxSize) return IMG_BAD_SIZE;
  if (Load<DWORD>(bytes + kHdrTotalSize) != size) return IMG_BAD_SIZE;
  const BYTE* trailer = bytes + size - kImgTrailerSize;
  if (std::memcmp(trailer, kImgMagic, sizeof kImgMagic) != 0) return IMG_BAD_MAGIC;
  if (Load<DWORD>(trailer + kImgTrailerVersionAt) != kImgFormatVersion) return IMG_BAD_FORMAT;
  // The checksum is taken first, though it is compared last: it reads the
  // image front to back at the memory's full speed, which brings a BcsFile
  // that no one has read since it was written into the cache, so that the
  // walk below, which jumps from link to link, finds each record there
  // instead of waiting for memory at every jump.
  const DWORD sum = sealed ? 0 : ImgChecksumOf(bytes, size);
  Checker checker(bytes, static_cast<DWORD>(size));
  // No memory to check it: not usable (a BcsFile is compiled again, which
  // needs more).
  if (!checker.Ready()) return IMG_BAD_SIZE;
  if (const int result = checker.Run(); result != IMG_OK) return result;
  if (const int result = checker.ValueRuleIndex(Load<DWORD>(trailer + kImgTrailerIndexAt)); result != IMG_OK)
    return result;
  // Compared last, so that a structural fault is named by its own reason; a
  // damaged text or value breaks no link and is caught only here.
  if (!sealed && Load<DWORD>(trailer + kImgTrailerChecksumAt) != sum) return IMG_BAD_CHECKSUM;
  return IMG_OK;
}

}  // namespace

int ImgCheck(const BYTE* bytes, size_t size) { return CheckImage(bytes, size, false); }

int ImgCheckSealed(const BYTE* bytes, size_t size) { return CheckImage(bytes, size, true); }

const char* ImgCheckText(int result) {
  switch (result) {
    case IMG_OK: return "sound image";
    case IMG_BAD_SIZE: return "size does not match the header's total size";
    case IMG_BAD_MAGIC: return "no image trailer";
    case IMG_BAD_FORMAT: return "image of another format version";
    case IMG_BAD_VERSION: return "FileVersion not terminated";
    case IMG_BAD_LINK: return "link outside the image or onto the wrong record";
    case IMG_BAD_RULE_LINK: return "rule link untagged or misaligned";
    case IMG_BAD_STRING: return "string runs off the image";
    case IMG_BAD_COUNT: return "array count out of range";
    case IMG_BAD_CYCLE: return "list loops";
    case IMG_BAD_CODE: return "JudgeCode fails the check";
    case IMG_BAD_SLOT: return "index slot does not name a record of its item";
    case IMG_BAD_DEPTH: return "command lists nested too deep";
    case IMG_BAD_CHECKSUM: return "checksum does not match the content (damaged copy)";
    default: return "unknown check result";
  }
}
