// The rule evaluator and the rule operations on a context (see rule_eval.h).
//
// The evaluator's stack lives in the context's WorkArea and is shared by
// nested evaluations (a computed condition may evaluate further judges):
// each evaluation pushes above the depth it finds and puts the depth back
// when it ends, whatever way it ends. A push beyond the 256 entries or a pop
// below the evaluation's own frame ends it with 0; a BcsFile's codes pass
// the code checker before use, so neither happens with a sound image, but
// nested evaluations can still fill the stack.
#include "rules/rule_eval.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "datafile/image_query.h"
#include "datafile/judge_code.h"
#include "rules/judge_computed.h"
#include "settings/build_constants.h"
#include "settings/context.h"
#include "settings/context_services.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "settings/ui_services.h"
#include "win/kernel.h"
#include "win/wcrt.h"

namespace {

// Rule item ranges, by the operand's item id. The computed items are the
// ids between zdmBidiFunc and wdmFreeSizeName (the catalogue names neither
// end); the module hooks and the core's hooks are named at both ends.
constexpr WORD kComputedFirst = ItemId::zdmBidiFunc + 1, kComputedLast = ItemId::wdmFreeSizeName - 1;
constexpr WORD kHookFirst = ItemId::wdmJudgeHookUcf00, kHookLast = ItemId::wdmJudgeHookUcf915;
constexpr WORD kCoreHookFirst = ItemId::wdmJudgeHookCore00, kCoreHookLast = ItemId::wdmJudgeHookCore031;
constexpr WORD kSpecialFirst = std::min({kComputedFirst, kHookFirst, kCoreHookFirst});
constexpr WORD kSpecialLast = std::max({kComputedLast, kHookLast, kCoreHookLast});

// Custom media types 1-16 are the value ids 13708-13723.
constexpr WORD kCustomMediaFirstValue = 13708;
constexpr int kCustomMediaSlots = 16;

// The value table of the feature a context last asked about: a refresh
// asks about every option of a feature in turn, so the feature's entry and
// the entry's table are found and checked once per feature rather than
// once per option, and the image's index region once for as long as the
// memo names the image. It names the image it was found in and that
// image's size; the value probes then stay inside any image that matches
// both. uiRecord is 0 when the memo was filled from an entry alone (the
// entry questions); has is 0 for an entry without a table and for a
// feature without an entry; region is ImgIndexRegion's answer for the
// image, index the region it checked.
struct ValueTableMemo {
  const DataImage* image;
  DWORD total;
  DWORD uiRecord;
  DWORD entry;
  ValueRuleTable table;
  DWORD has;
  ValueRuleIndex index;
  int region;
};

// The last answer of a JudgeCode with the operands it read. A code's
// answer is a function of its operands' values and of the depth it starts
// at (which bounds its stack), so when every operand still reads as it did
// the kept answer is the code's answer: the next evaluation re-reads the
// operands alone, not the whole code. A refresh meets the same long judges
// (the lists of paper sizes) on option after option. Only an evaluation
// that read stored items alone, at most kKeptOperands of them, is kept: a
// code that reads a computed item or a hook is evaluated afresh every time
// it reads one. The code is named
// by its link and its image by address and size, as the memo names it;
// code 0 marks a free slot.
constexpr int kKeptOperands = 8;
struct KeptAnswer {
  const DataImage* image;
  DWORD total;
  DWORD code;
  WORD base;
  WORD count;
  LONG result;
  WORD ids[kKeptOperands];
  LONG values[kKeptOperands];
};

// Slots of the kept answers, by the code's offset: a refresh of every list
// meets about a hundred codes that can be kept. Hashed into 128 slots,
// five of them evicted each other on every refresh of the scaled model (a
// long list then evaluated afresh); 256 slots leave two.
constexpr int kKeptAnswerBits = 8;
constexpr int kKeptAnswers = 1 << kKeptAnswerBits;
DWORD KeptSlot(DWORD code) { return (ImgRuleTarget(code) * 0x9E3779B1u) >> (32 - kKeptAnswerBits); }

// What the rule engine keeps per context, in one zeroed block that the
// WorkArea's ruleStack names: the evaluator's stack first, then the memo
// and the kept answers.
struct RuleBlock {
  LONG stack[kRuleStackEntries];
  ValueTableMemo memo;
  KeptAnswer kept[kKeptAnswers];
};
static_assert(offsetof(RuleBlock, stack) == 0 && sizeof(RuleBlock::stack) == kRuleStackBytes);

RuleBlock* BlockOf(DriverContext* ctx) {
  return ctx && ctx->work ? reinterpret_cast<RuleBlock*>(ctx->work->ruleStack) : nullptr;
}

bool IsStringType(unsigned type) {
  return type == ItemValueType::kAnsi || type == ItemValueType::kWide || type == ItemValueType::kAnsiText ||
         type == ItemValueType::kWideText;
}

// Length in characters of a string item's current text; the buffer has
// room for the whole field and a zero, so the text is always terminated.
// Out of line, so that reading a number operand does not pay for its frame.
[[gnu::noinline]] LONG StringOperand(DriverContext* ctx, const ItemRecord* rec) {
  const int chars = static_cast<int>(ItemDescSize(rec->desc)) + 1;
  auto* text = static_cast<WCHAR*>(GlobalLock(GlobalAlloc(GPTR, static_cast<SIZE_T>(chars) * sizeof(WCHAR))));
  if (!text) return 0;
  ItemGetString(ctx, rec, text, chars - 1);
  text[chars - 1] = 0;
  const LONG len = static_cast<LONG>(WStrLen(text));
  GlobalFree(reinterpret_cast<HGLOBAL>(text));
  return len;
}

// The value of a computed item, a module's hook or the core's hook into
// *value; false for an id between the ranges that none of them holds (a
// stored item). A computed item uses the findings `shared` holds, when
// the evaluation reading it has any.
[[gnu::noinline]] bool SpecialOperand(DriverContext* ctx, WORD id, LONG* value, ComputedShared* shared) {
  if (id >= kComputedFirst && id <= kComputedLast)
    *value = shared ? JudgeComputedItemShared(ctx, id, shared) : JudgeComputedItem(ctx, id);
  else if (id >= kHookFirst && id <= kHookLast)
    *value = ModJudgeHook(ctx, id);
  else if (id >= kCoreHookFirst && id <= kCoreHookLast)
    *value = JudgePreviewReady(ctx, id);
  else
    return false;
  return true;
}

// The value an item operand pushes; *exists false when there is no such
// item. Every judge reads its operands here, so the stored item's road is
// inline in each evaluator and the rarer ones are calls.
[[gnu::always_inline]] inline LONG ReadOperand(DriverContext* ctx, WORD id, bool* exists,
                                               ComputedShared* shared = nullptr) {
  const ItemRecord* rec = ItemFindById(ctx, id);
  *exists = rec != nullptr;
  if (!rec) return 0;
  // The record found has the id asked for, so the ranges are told by the
  // id, without waiting for the record. Most operands are stored items,
  // outside all three ranges: one test against the span the ranges cover
  // passes them by.
  LONG special;
  if (id >= kSpecialFirst && id <= kSpecialLast && SpecialOperand(ctx, id, &special, shared)) return special;
  if (IsStringType(ItemDescType(rec->desc))) return StringOperand(ctx, rec);
  // The record found above is the one ItemGetShownById would find again;
  // an item without a value map shows its stored value.
  const LONG stored = static_cast<LONG>(ItemRead(ctx, rec));
  if (!rec->extra || !rec->extra->valueMap) return stored;
  return ItemStoredToShown(ctx, rec, stored);
}

LONG Apply(WORD op, LONG l, LONG r) {
  const DWORD ul = static_cast<DWORD>(l), ur = static_cast<DWORD>(r);
  switch (op) {
    case JUDGE_OP_EQ: return l == r;
    case JUDGE_OP_NE: return l != r;
    case JUDGE_OP_AND: return l != 0 && r != 0;
    case JUDGE_OP_OR: return l != 0 || r != 0;
    case JUDGE_OP_GT: return ul > ur;
    case JUDGE_OP_LT: return ul < ur;
    case JUDGE_OP_GE: return ul >= ur;
    case JUDGE_OP_LE: return ul <= ur;
    default: return 0;
  }
}

// Most rows leave some of their judges empty; those answer without a call.
bool Holds(DWORD code, DriverContext* ctx) { return code && RuleEvaluate(code, ctx) != 0; }

const DataImage* ImageOf(DriverContext* ctx) { return ctx ? ctx->image : nullptr; }

// Single fields are read on their own: a copy of the whole record followed
// by a read of one field stalls on every call (the field straddles the
// copy's pieces), and the availability questions ask these per option.
DWORD EntryOf(DWORD uiRecord, DriverContext* ctx) {
  return uiRecord ? ImgU32(ImageOf(ctx), uiRecord + offsetof(UiRecord, exclusive)) : 0;
}

DWORD RowJudge(const DataImage* image, DWORD row, size_t field) {
  return ImgU32(image, row + static_cast<DWORD>(field));
}

// Slot n (1-16) of a custom media value id, 0 for any other value.
int CustomMediaSlot(WORD valueId) {
  const int n = static_cast<int>(valueId) - kCustomMediaFirstValue + 1;
  return n >= 1 && n <= kCustomMediaSlots ? n : 0;
}

// The custom-media extension of the disabled answer applies only where the
// build has custom media (switch 5, feature bit 12) and the model supports
// them (model flag 1).
bool CustomMediaApplies(DriverContext* ctx) {
  return SysIsFeatureOn(ctx, 5, 0) && SysIsFeatureBuilt(12) != 0 && CtxHasModelFlag(ctx, 1);
}

// The disabling judge of the media type that custom slot n is based on, 0
// when any step finds nothing.
DWORD BaseMediaJudge(DriverContext* ctx, WORD key, int n) {
  const DataImage* image = ImageOf(ctx);
  if (!CtxFindControlByKey(ctx, nullptr, key)) return 0;
  const DWORD ui = ImgFindUiRecordByKey(image, key);
  if (!ui) return 0;
  const UiRecord rec = ImgRec<UiRecord>(image, ui);
  const LONG stored = static_cast<LONG>(ItemGetById(ctx, static_cast<WORD>(ItemId::wdmCustomMedia1Quot + n - 1)));
  const ValueNameEntry* found = nullptr;
  for (auto table : {ctx->valueNamesFirst, ctx->valueNamesSecond}) {
    for (const ValueNameEntry& e : table) {
      if (e.itemId == rec.itemId && e.key == rec.key && e.stored == stored) {
        found = &e;
        break;
      }
    }
    if (found) break;
  }
  if (!found) return 0;
  const WORD shown = static_cast<WORD>(found->shownId);
  if (!ImgFindOption(image, ui, shown)) return 0;
  const DWORD row = ImgFindValueRule(image, rec.exclusive, shown);
  return row ? ImgRec<ItemRow>(image, row).disable : 0;
}

}  // namespace

int RuleStackAlloc(DriverContext* ctx) {
  if (!ctx || !ctx->work) return -1;
  ctx->work->ruleStack = static_cast<BYTE*>(GlobalLock(GlobalAlloc(GPTR, sizeof(RuleBlock))));
  ctx->work->ruleDepth = 0;
  return ctx->work->ruleStack ? 0 : -1;
}

void RuleStackFree(DriverContext* ctx) {
  if (!ctx || !ctx->work) return;
  GlobalFree(reinterpret_cast<HGLOBAL>(ctx->work->ruleStack));
  ctx->work->ruleStack = nullptr;
  ctx->work->ruleDepth = 0;
}

namespace {

// Whether every operand of a kept answer still reads as it did (each is a
// stored item, so reading it evaluates nothing).
bool StillReads(DriverContext* ctx, const KeptAnswer& kept) {
  for (int i = 0; i < kept.count; ++i) {
    bool exists;
    const LONG v = ReadOperand(ctx, kept.ids[i], &exists);
    if (!exists || v != kept.values[i]) return false;
  }
  return true;
}

// Records an operand the evaluation read into the answer it may keep;
// false when the answer cannot be kept (a computed item or a hook, or more
// operands than a slot holds).
bool RecordOperand(KeptAnswer* fresh, WORD id, LONG value) {
  if (id >= kSpecialFirst && id <= kSpecialLast) return false;
  for (int i = 0; i < fresh->count; ++i)
    if (fresh->ids[i] == id) return true;  // read again: the same value, nothing between wrote it
  if (fresh->count == kKeptOperands) return false;
  fresh->ids[fresh->count] = id;
  fresh->values[fresh->count] = value;
  ++fresh->count;
  return true;
}

// Whether the pairs from `at` on can only AND more values into the one
// value at the bottom of the frame before the end takes it: then, that
// value being 0, the code answers 0 whatever the pairs read. Every other
// way the code can end answers 0 as well (an operand that does not exist,
// a push beyond the stack, an operator without its operands, no end
// inside the image); a NOT or another operator reaching the bottom value,
// or a further value left above it at the end, can change the answer.
bool OnlyAndsFollow(const BYTE* bytes, DWORD at, DWORD total) {
  DWORD above = 0;  // values pushed above the bottom one
  for (; at + kJudgePairSize <= total; at += kJudgePairSize) {
    DWORD pair;
    std::memcpy(&pair, bytes + at, sizeof pair);
    const WORD kind = static_cast<WORD>(pair & 0xFFFF);
    const WORD value = static_cast<WORD>(pair >> 16);
    if (kind == kJudgeItem || kind == kJudgeLiteral) {
      ++above;
    } else if (kind == kJudgeOperator) {
      if (value == kJudgeOpEnd) return above == 0;
      // NOT takes one value and leaves one: on a value above the bottom one
      // it changes what is later ANDed in, not the bottom value.
      if (value == JUDGE_OP_NOT) {
        if (above == 0) return false;
        continue;
      }
      if (value >= JUDGE_OP_EQ && value <= JUDGE_OP_LE) {
        if (above == 0) return true;  // pops below the frame: ends with 0
        if (above == 1 && value != JUDGE_OP_AND) return false;
        --above;
      }
    }
  }
  return true;
}

// Whether an operand can be passed by unread once the answer no longer
// depends on it: reading it changes nothing (a stored item, or a computed
// item that reads settings alone; a hook is not claimed).
bool PassableOperand(WORD id) {
  if (id >= kComputedFirst && id <= kComputedLast) return JudgeComputedReadsOnly(id);
  return !(id >= kHookFirst && id <= kHookLast) && !(id >= kCoreHookFirst && id <= kCoreHookLast);
}

// Any JudgeCode, pair by pair (RuleEvaluate's answer). Kept out of line so
// that the common short codes RuleEvaluate answers itself do not pay for
// this loop's registers.
[[gnu::noinline]] LONG EvaluateLoop(DWORD code, DriverContext* ctx) {
  RuleBlock* block = BlockOf(ctx);
  const DataImage* image = ImageOf(ctx);
  if (!code || !block || !image) return 0;
  LONG* stack = block->stack;
  WorkArea* work = ctx->work;
  const WORD base = work->ruleDepth;
  if (base > kRuleStackEntries) return 0;  // a depth no evaluation leaves behind
  const DWORD total = ImgTotalSize(image);

  KeptAnswer* kept = &block->kept[KeptSlot(code)];
  if (kept->code == code && kept->image == image && kept->total == total && kept->base == base &&
      StillReads(ctx, *kept))
    return kept->result;
  KeptAnswer fresh{image, total, code, base, 0, 0, {}, {}};
  bool keep = true;

  // The depth is kept here and written back to the work area only before
  // an operand is read, since only a computed operand evaluates further
  // judges (which push above the depth they find and put it back).
  unsigned depth = base;
  LONG result = 0;
  // One-entry cache of the last item operand: F == V1 || F == V2 reads F once.
  bool cached = false;
  WORD cachedId = 0;
  LONG cachedValue = 0;
  // What the computed operands share, held while every operand read so far
  // wrote nothing.
  ComputedShared shared;
  const BYTE* bytes = ImgBytes(image);
  for (DWORD at = ImgRuleTarget(code); at >= kImgHeaderSize && at + kJudgePairSize <= total; at += kJudgePairSize) {
    // The loop's bounds keep the pair inside the image.
    DWORD pair;
    std::memcpy(&pair, bytes + at, sizeof pair);
    const WORD kind = static_cast<WORD>(pair & 0xFFFF);
    const WORD value = static_cast<WORD>(pair >> 16);
    if (kind == kJudgeItem) {
      LONG v = cachedValue;
      if (!cached || value != cachedId) {
        // "A && B && ... && C" whose parts so far are false answers 0
        // without reading the rest (a finisher or media condition costs
        // hundreds of reads). What was read so far decides the answer, so
        // it can still be kept.
        if (depth == base + 1u && stack[base] == 0 && PassableOperand(value) &&
            OnlyAndsFollow(bytes, at, total))
          break;
        bool exists;
        work->ruleDepth = static_cast<WORD>(depth);
        v = ReadOperand(ctx, value, &exists, &shared);
        // A read that may have written a setting leaves nothing shared.
        if (value >= kSpecialFirst && value <= kSpecialLast && !PassableOperand(value)) shared = ComputedShared{};
        if (!exists) {
          keep = false;
          break;
        }
        keep = keep && RecordOperand(&fresh, value, v);
        cached = true;
        cachedId = value;
        cachedValue = v;
      }
      // "item == literal", the commonest comparison, in one step: the same
      // pushes and pop the three pairs make, where the stack has room for
      // both operands.
      if (at + 3 * kJudgePairSize <= total && depth + 2 <= kRuleStackEntries) {
        DWORD literal, op;
        std::memcpy(&literal, bytes + at + kJudgePairSize, sizeof literal);
        std::memcpy(&op, bytes + at + 2 * kJudgePairSize, sizeof op);
        if ((literal & 0xFFFF) == kJudgeLiteral && op == (kJudgeOperator | DWORD{JUDGE_OP_EQ} << 16)) {
          stack[depth++] = v == static_cast<LONG>(literal >> 16);
          at += 2 * kJudgePairSize;
          continue;
        }
      }
      if (depth >= kRuleStackEntries) break;
      stack[depth++] = v;
    } else if (kind == kJudgeLiteral) {
      if (depth >= kRuleStackEntries) break;
      stack[depth++] = value;
    } else if (kind == kJudgeOperator) {
      if (value == kJudgeOpEnd) {
        if (depth > base) result = stack[depth - 1];
        break;
      }
      if (value == JUDGE_OP_NOT) {
        if (depth <= base) break;
        stack[depth - 1] = stack[depth - 1] == 0;
      } else if (value >= JUDGE_OP_EQ && value <= JUDGE_OP_LE) {
        if (depth < base + 2u) break;
        --depth;
        stack[depth - 1] = Apply(value, stack[depth - 1], stack[depth]);
      }
    }
  }
  work->ruleDepth = base;
  if (keep) {
    fresh.result = result;
    *kept = fresh;
  }
  return result;
}

// A one-comparison judge, "item == literal", answered as the evaluation
// loop answers its code where the stack has room for both operands: the
// item's value compared, 0 when the item does not exist. The depth is put
// back after the read, as every evaluation leaves it.
[[gnu::always_inline]] inline bool OneComparisonHolds(DriverContext* ctx, WorkArea* work, WORD item, WORD literal) {
  const WORD base = work->ruleDepth;
  bool exists;
  const LONG v = ReadOperand(ctx, item, &exists);
  work->ruleDepth = base;
  return exists && v == static_cast<LONG>(literal);
}

}  // namespace

LONG RuleEvaluate(DWORD code, DriverContext* ctx) {
  // Most row judges are one comparison (four pairs: the item, the literal,
  // the operator, the end), answered here without the loop. Any other code,
  // or one the loop would stop short of its end (no room for both operands,
  // the end pair outside the image), takes the loop.
  WorkArea* work = ctx ? ctx->work : nullptr;
  const DataImage* image = ImageOf(ctx);
  if (!code || !work || !work->ruleStack || !image) return 0;
  WORD item, literal;
  if (work->ruleDepth + 2u <= kRuleStackEntries &&
      ImgSlotJudgeForm(ImgBytes(image), ImgTotalSize(image), code, &item, &literal) == kSlotJudgeHeld)
    return OneComparisonHolds(ctx, work, item, literal);
  return EvaluateLoop(code, ctx);
}

LONG JudgePreviewReady(DriverContext* ctx, WORD itemId) {
  if (itemId != kCoreHookFirst) return 0;
  return (ItemGetById(ctx, ItemId::zdmFrontFunc) & 0x100) && ItemGetById(ctx, ItemId::zdmAPIUseFlag) == 0 &&
         !(ItemGetById(ctx, ItemId::zdmKavelo) & 1) && (ItemGetById(ctx, ItemId::zdmPreviewPrint) & 0xFF) &&
         (ItemGetById(ctx, ItemId::zdmOMInstalled) & 0xFF);
}

DWORD ImgFindExclusive(WORD key, DriverContext* ctx) {
  const DataImage* image = ImageOf(ctx);
  DWORD off = ImgU32(image, kHdrExclusiveHead);
  for (DWORD n = ImgMaxListSteps(image); off && n; --n) {
    const ExclusiveEntry e = ImgRec<ExclusiveEntry>(image, off);
    if (e.key == key) return off;
    off = e.next;
  }
  return 0;
}

DWORD ImgFindValueRule(const DataImage* image, DWORD entry, WORD valueId) {
  // The compiler linked every row to its (entry, value id) in the image's
  // index: one probe, where a walk of the entry's list cost a read per row.
  return ImgIndexValueRule(image, entry, valueId);
}

namespace {

// The disabling answer for a value other than 0, with its row (0 = none)
// already found.
int DisableWithRow(DWORD entry, DWORD row, WORD valueId, DriverContext* ctx) {
  const DataImage* image = ImageOf(ctx);
  const int slot = CustomMediaSlot(valueId);
  const bool extension = slot && CustomMediaApplies(ctx);
  if (!row) {
    if (!extension) return 0;
    if (ItemGetById(ctx, ItemId::wdmCustomMediaDataNum) < slot) return 1;
    const DWORD base = BaseMediaJudge(ctx, ImgRec<ExclusiveEntry>(image, entry).key, slot);
    return base ? Holds(base, ctx) : 0;
  }
  // The row's judge is evaluated once: its answer stands unless the
  // extension replaces it.
  const bool holds = Holds(RowJudge(image, row, offsetof(ItemRow, disable)), ctx);
  if (!extension || holds) return holds;
  // Under the settings lock a locked media type keeps its own answer.
  const bool considered = !SysIsFeatureOn(ctx, 2, 0) || ItemGetById(ctx, ItemId::zdmLock000InfoBitMedia) == 0;
  if (!considered) return 0;
  if (ItemGetById(ctx, ItemId::wdmCustomMediaDataNum) < slot) return 1;
  const DWORD base = BaseMediaJudge(ctx, ImgRec<ExclusiveEntry>(image, entry).key, slot);
  return base ? Holds(base, ctx) : 0;
}

}  // namespace

namespace {

// Fills the context's memo for an entry, and the feature record it was
// reached from (0 when asked by entry alone): false when the index needs
// its slot-by-slot checks (the memo is left as it was then). Inline where
// it is asked (the first option of each feature, out of line itself): a
// call of its own saved and restored the same registers a second time.
[[gnu::always_inline]] inline bool FillMemo(ValueTableMemo* memo, const DataImage* image, DWORD total,
                                            DWORD uiRecord, DWORD entry) {
  ValueRuleIndex index = memo->index;
  int region = memo->region;
  if (memo->image != image || memo->total != total) region = ImgIndexRegion(image, &index);
  EntryRuleSlot slot{};
  const int found = !entry ? 0 : region > 0 ? ImgIndexEntryIn(image, index, entry, &slot) : region;
  if (found < 0) return false;
  const ValueRuleTable table = found > 0 ? ValueRuleTable{slot.table, slot.mask} : ValueRuleTable{};
  *memo = ValueTableMemo{image, total, uiRecord, entry, table, found > 0 ? 1u : 0u, index, region};
  return true;
}

// The index asked directly, for a context without its rule block or an
// index that needs its slot-by-slot checks.
[[gnu::noinline]] DWORD ValueSlotUncached(const DataImage* image, DWORD entry, WORD valueId) {
  return ImgIndexValueSlotAt(image, entry, valueId);
}

// The value slot of a value id in an entry's table (0 = no row), through
// the context's memo of the entry last asked about.
[[gnu::always_inline]] inline DWORD ValueSlotOf(DriverContext* ctx, const DataImage* image, DWORD entry, WORD valueId) {
  RuleBlock* block = BlockOf(ctx);
  if (!block) return ValueSlotUncached(image, entry, valueId);
  ValueTableMemo* memo = &block->memo;
  const DWORD total = ImgTotalSize(image);
  if ((memo->image != image || memo->total != total || memo->entry != entry) &&
      !FillMemo(memo, image, total, 0, entry))
    return ValueSlotUncached(image, entry, valueId);
  return memo->has ? ImgIndexSlotInTable(image, memo->table, valueId) : 0;
}

// Both answers for the feature as a whole (value id 0): the entry's own
// judges.
[[gnu::noinline]] int EntryState(DWORD entry, DriverContext* ctx) {
  const ExclusiveEntry e = ImgRec<ExclusiveEntry>(ImageOf(ctx), entry);
  const bool disabled = Holds(e.disable, ctx);
  return (disabled ? kRuleValueDisabled : 0) | (Holds(e.caution, ctx) ? kRuleValueCautioned : 0);
}

// Both answers for a custom media value, whose disabled answer can go
// beyond its row's judge (at = its value slot, 0 = no row).
[[gnu::noinline]] int CustomMediaState(DWORD entry, DWORD at, WORD valueId, DriverContext* ctx) {
  const DataImage* image = ImageOf(ctx);
  const DWORD row = at ? ImgU32(image, at + offsetof(ValueRuleSlot, row)) : 0;
  const bool disabled = DisableWithRow(entry, row, valueId, ctx);
  const bool cautioned = row && Holds(RowJudge(image, row, offsetof(ItemRow, caution)), ctx);
  return (disabled ? kRuleValueDisabled : 0) | (cautioned ? kRuleValueCautioned : 0);
}

// Whether a held judge can be answered directly: the evaluator's stack has
// room for both operands of its comparison.
bool RoomForHeld(const WorkArea* work) {
  return work && work->ruleStack && work->ruleDepth + 2u <= kRuleStackEntries;
}

// Whether the disabling (caution false) or the cautioning judge of a value
// slot holds. A held "item == literal" is answered as RuleEvaluate answers
// that code where there is room (RoomForHeld); any other judge, or no room,
// runs the row's code through the evaluation loop, as RuleEvaluate would:
// the slot's form is the one RuleEvaluate's own test finds in the code (the
// compiler writes it and the image checker holds it to the row's codes), so
// that test is not made a second time. (Were a form ever wrong, the answer
// would still stand: RuleEvaluate's one-comparison step answers a code as
// the loop does.)
[[gnu::always_inline]] inline bool SlotHolds(const DataImage* image, const ValueRuleSlot& slot, bool caution,
                                             bool room, DriverContext* ctx) {
  const unsigned form = caution ? (slot.forms >> kSlotCautionShift) & kSlotFormMask : slot.forms & kSlotFormMask;
  if (form == kSlotJudgeNone) return false;
  if (form != kSlotJudgeHeld || !room)
    return EvaluateLoop(RowJudge(image, slot.row, caution ? offsetof(ItemRow, caution) : offsetof(ItemRow, disable)),
                        ctx) != 0;
  return caution ? OneComparisonHolds(ctx, ctx->work, slot.cautionItem, slot.cautionLiteral)
                 : OneComparisonHolds(ctx, ctx->work, slot.disableItem, slot.disableLiteral);
}

ValueRuleSlot SlotAt(const DataImage* image, DWORD at) {
  ValueRuleSlot slot;
  std::memcpy(&slot, ImgBytes(image) + at, sizeof slot);
  return slot;
}

// Both answers from a value slot (at, inside the image), room as
// RoomForHeld answers it. Out of line, so that the options without a judge
// do not pay for its registers.
[[gnu::noinline]] int SlotState(const DataImage* image, DWORD at, bool room, DriverContext* ctx) {
  const ValueRuleSlot slot = SlotAt(image, at);
  const bool disabled = SlotHolds(image, slot, false, room, ctx);
  const bool cautioned = SlotHolds(image, slot, true, room, ctx);
  return (disabled ? kRuleValueDisabled : 0) | (cautioned ? kRuleValueCautioned : 0);
}

// Both answers from a value slot whose row has a held disabling judge and
// no cautioning one, the commonest row, where the stack has room: the
// comparison alone.
[[gnu::noinline]] int HeldDisableState(const DataImage* image, DWORD at, DriverContext* ctx) {
  WORD held[2];  // the disabling judge's item and literal
  std::memcpy(held, ImgBytes(image) + at + offsetof(ValueRuleSlot, disableItem), sizeof held);
  static_assert(offsetof(ValueRuleSlot, disableLiteral) == offsetof(ValueRuleSlot, disableItem) + sizeof(WORD));
  return OneComparisonHolds(ctx, ctx->work, held[0], held[1]) ? kRuleValueDisabled : 0;
}

}  // namespace

int RuleEvalDisableJudge(DWORD entry, WORD valueId, DriverContext* ctx) {
  if (!entry) return 0;
  const DataImage* image = ImageOf(ctx);
  if (valueId == 0) return Holds(ImgRec<ExclusiveEntry>(image, entry).disable, ctx);
  const DWORD at = ValueSlotOf(ctx, image, entry, valueId);
  if (CustomMediaSlot(valueId))
    return DisableWithRow(entry, at ? ImgU32(image, at + offsetof(ValueRuleSlot, row)) : 0, valueId, ctx);
  return at && SlotHolds(image, SlotAt(image, at), false, RoomForHeld(ctx->work), ctx) ? 1 : 0;
}

int RuleEvalCautionJudge(DWORD entry, WORD valueId, DriverContext* ctx) {
  if (!entry) return 0;
  const DataImage* image = ImageOf(ctx);
  if (valueId == 0) return Holds(ImgRec<ExclusiveEntry>(image, entry).caution, ctx);
  const DWORD at = ValueSlotOf(ctx, image, entry, valueId);
  return at && SlotHolds(image, SlotAt(image, at), true, RoomForHeld(ctx->work), ctx) ? 1 : 0;
}

int RuleIsValueDisabled(DWORD uiRecord, WORD valueId, DriverContext* ctx) {
  return RuleEvalDisableJudge(EntryOf(uiRecord, ctx), valueId, ctx);
}

int RuleIsValueCautioned(DWORD uiRecord, WORD valueId, DriverContext* ctx) {
  return RuleEvalCautionJudge(EntryOf(uiRecord, ctx), valueId, ctx);
}

namespace {

// RuleGetValueState for what its common road leaves: the feature as a
// whole (value id 0), a custom media value, a context without its rule
// block, an index that needs its slot-by-slot checks.
[[gnu::noinline]] int ValueStateOther(DWORD uiRecord, WORD valueId, DriverContext* ctx) {
  const DWORD entry = EntryOf(uiRecord, ctx);
  if (!entry) return 0;
  if (valueId == 0) return EntryState(entry, ctx);
  // Only a custom media value can have a disabled answer beyond its row's
  // judge.
  const DataImage* image = ImageOf(ctx);
  const DWORD at = ValueSlotOf(ctx, image, entry, valueId);
  if (CustomMediaSlot(valueId)) return CustomMediaState(entry, at, valueId, ctx);
  return at ? SlotState(image, at, RoomForHeld(ctx->work), ctx) : 0;
}

}  // namespace

namespace {

// RuleGetValueState once the memo holds the feature's table. Every road
// out of it is a return or a tail call, so that the options a refresh asks
// one after another pay for no saved registers.
[[gnu::always_inline]] inline int StateFromMemo(const ValueTableMemo* memo, const DataImage* image, WORD valueId,
                                                DriverContext* ctx) {
  if (!memo->has) return 0;  // no entry, or no value of it has a row
  // One look-up of the value's slot serves both judges; a slot whose row
  // has neither judge answers without reading further.
  const DWORD at = ImgIndexSlotInTable(image, memo->table, valueId);
  if (!at) return 0;
  WORD forms;
  std::memcpy(&forms, ImgBytes(image) + at + offsetof(ValueRuleSlot, forms), sizeof forms);
  if (!forms) return 0;
  // The memo lives in the rule block, so the stack is there: room is the
  // depth's alone.
  const bool room = ctx->work->ruleDepth + 2u <= kRuleStackEntries;
  if (forms == kSlotJudgeHeld && room) return HeldDisableState(image, at, ctx);
  return SlotState(image, at, room, ctx);
}

// The first option asked of a feature: the memo is filled for it, then
// answered from.
[[gnu::noinline]] int StateAfterFill(ValueTableMemo* memo, DWORD uiRecord, WORD valueId, DriverContext* ctx) {
  const DataImage* image = ctx->image;
  if (!FillMemo(memo, image, ImgTotalSize(image), uiRecord, EntryOf(uiRecord, ctx)))
    return ValueStateOther(uiRecord, valueId, ctx);
  return StateFromMemo(memo, image, valueId, ctx);
}

}  // namespace

int RuleGetValueState(DWORD uiRecord, WORD valueId, DriverContext* ctx) {
  // The common road: an option of the feature the context last asked
  // about, found through the memo without reading the feature record.
  RuleBlock* block = BlockOf(ctx);
  if (!uiRecord || !valueId || CustomMediaSlot(valueId) || !block) return ValueStateOther(uiRecord, valueId, ctx);
  const DataImage* image = ctx->image;
  ValueTableMemo* memo = &block->memo;
  if (memo->uiRecord != uiRecord || memo->image != image || memo->total != ImgTotalSize(image))
    return StateAfterFill(memo, uiRecord, valueId, ctx);
  return StateFromMemo(memo, image, valueId, ctx);
}

int RuleIsValueLocked(DWORD uiRecord, WORD valueId, DriverContext* ctx) {
  const DWORD entry = EntryOf(uiRecord, ctx);
  if (!entry) return 0;
  const DataImage* image = ImageOf(ctx);
  if (valueId == 0) return Holds(ImgRec<ExclusiveEntry>(image, entry).lock, ctx);
  const DWORD row = ImgFindValueRule(image, entry, valueId);
  return row ? Holds(ImgRec<ItemRow>(image, row).lock, ctx) : 0;
}

DWORD RuleFindActiveAlert(DWORD firstAlert, DriverContext* ctx) {
  const DataImage* image = ImageOf(ctx);
  DWORD link = firstAlert;
  for (DWORD n = ImgMaxListSteps(image); link && n; --n) {
    const DWORD off = ImgRuleTarget(link);
    const AlertRow row = ImgRec<AlertRow>(image, off);
    if (Holds(row.judge, ctx)) return off;
    link = row.next;
  }
  return 0;
}

WORD RuleGetAlertMessage(DWORD uiRecord, DriverContext* ctx) {
  const DWORD entry = EntryOf(uiRecord, ctx);
  if (!entry) return 0;
  const DataImage* image = ImageOf(ctx);
  const DWORD row = RuleFindActiveAlert(ImgRec<ExclusiveEntry>(image, entry).alerts, ctx);
  return row ? ImgRec<AlertRow>(image, row).messageKey : 0;
}

WORD RuleApplyTransactRows(DWORD firstRow, DriverContext* ctx) {
  const DataImage* image = ImageOf(ctx);
  const DWORD steps = ImgMaxListSteps(image);
  bool havePrevious = false;
  DWORD previousJudge = 0;
  bool previousResult = false;
  DWORD link = firstRow;
  for (DWORD n = steps; link && n; --n) {
    const TransactRow row = ImgRec<TransactRow>(image, ImgRuleTarget(link));
    link = row.next;
    bool applies;
    if (!row.judge) {
      applies = true;
    } else if (havePrevious && row.judge == previousJudge && !previousResult) {
      applies = false;  // same judge just failed: not evaluated again
    } else {
      applies = Holds(row.judge, ctx);
    }
    havePrevious = true;
    previousJudge = row.judge;
    previousResult = applies;
    if (!applies) continue;
    // Actions take effect at once, so later rows are judged on the result.
    DWORD action = row.actions;
    for (DWORD m = steps; action && m; --m) {
      const ActionRow a = ImgRec<ActionRow>(image, ImgRuleTarget(action));
      action = a.next;
      if (a.targetKind == 1) return a.target;  // a page action ends the Transact
      if (a.target == ItemId::wdmBuiltInFunc)
        PageRunChangeAction(ctx, a.value);
      else
        ItemApplyDataValue(ctx, a.target, a.value);
    }
  }
  return 0;
}

WORD RuleApplyTransact(DWORD uiRecord, DriverContext* ctx) {
  const DWORD entry = EntryOf(uiRecord, ctx);
  return entry ? RuleApplyTransactRows(ImgRec<ExclusiveEntry>(ImageOf(ctx), entry).transact1, ctx) : 0;
}

WORD RuleApplyTransactByKey(WORD key, DriverContext* ctx) {
  const DWORD entry = ImgFindExclusive(key, ctx);
  return entry ? RuleApplyTransactRows(ImgRec<ExclusiveEntry>(ImageOf(ctx), entry).transact1, ctx) : 0;
}

WORD RuleRunAlertAction(DWORD alertRow, DriverContext* ctx, int button) {
  if (!alertRow) return 0;
  const DataImage* image = ImageOf(ctx);
  DWORD link = ImgRec<AlertRow>(image, alertRow).alertAction;
  for (DWORD n = ImgMaxListSteps(image); link && n; --n) {
    const AlertActionRow row = ImgRec<AlertActionRow>(image, ImgRuleTarget(link));
    if (row.answer == button) {
      // The row's page and control name where the keyboard focus goes next;
      // moving it is the window layer's, which the sheets do not have yet.
      return RuleApplyTransactRows(row.transact, ctx);
    }
    link = row.next;
  }
  return 0;
}
