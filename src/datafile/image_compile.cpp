// Serialises a ParseState into a DataImage. The writer walks the state once,
// writing into a block that grows by doubling, and the image is then cut to
// its exact size; shared data (a variant's options, a Transact list used by
// several rows) is written once.
//
// Order inside the image is fixed, so the same parse always gives the same
// bytes: the rule region from offset 7,996 (JudgeCodes, then the rows of
// Item, Action, Transact, AlertAction and Alert statements, then the
// Exclusive entries and the value-rule index), the feature region, the
// string and command region, and the trailer.
#include "datafile/image_compile.h"

#include <bit>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "datafile/bcs_file.h"
#include "datafile/df_alloc.h"
#include "datafile/image_query.h"
#include "datafile/parse_model.h"
#include "plat/memory.h"
#include "win/kernel.h"

namespace {

size_t WideLen(const WCHAR* s) {
  size_t n = 0;
  while (s && s[n]) ++n;
  return n;
}

// Offsets by 16-bit statement number or feature key: open addressing in
// one block, where a node-based map allocated for every entry. Adding a
// key already present keeps the first value.
class WordMap {
 public:
  void Emplace(WORD key, DWORD value) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    Slot& s = slots_[IndexOf(slots_, key)];
    if (s.used) return;
    s = Slot{value, key, true};
    ++count_;
  }
  // The value of `key`, or null.
  const DWORD* Get(WORD key) const {
    if (slots_.empty()) return nullptr;
    const Slot& s = slots_[IndexOf(slots_, key)];
    return s.used ? &s.value : nullptr;
  }

 private:
  struct Slot {
    DWORD value;
    WORD key;
    bool used;
  };
  // The slot holding `key`, or the empty one where it would go.
  static size_t IndexOf(const std::vector<Slot>& slots, WORD key) {
    const size_t mask = slots.size() - 1;
    for (size_t i = (key * 0x9E3779B1u >> 16) & mask;; i = (i + 1) & mask)
      if (!slots[i].used || slots[i].key == key) return i;
  }
  void Grow() {
    std::vector<Slot> slots(slots_.empty() ? 256 : slots_.size() * 2);
    for (const Slot& s : slots_)
      if (s.used) slots[IndexOf(slots, s.key)] = s;
    slots_.swap(slots);
  }
  std::vector<Slot> slots_;
  size_t count_ = 0;
};

class ImageWriter {
 public:
  // firstBlock: the room of the first block, sized to the image expected.
  explicit ImageWriter(uint64_t firstBlock) : firstBlock_(firstBlock) {}
  ImageWriter(const ImageWriter&) = delete;
  ImageWriter& operator=(const ImageWriter&) = delete;
  ~ImageWriter() { DfScratchGive(buf_); }

  // Runs the whole walk; returns the total size (trailer included), or 0
  // when memory ran out or the image would pass kImgMaxSize.
  uint64_t Write(const ParseState* st);
  // The written bytes (the total that Write answered), while the writer lives.
  const BYTE* Bytes() const { return buf_; }

 private:
  // Appends raw bytes; returns their offset. Counting pass: only advances.
  DWORD Put(const void* data, size_t n) {
    const DWORD at = static_cast<DWORD>(pos_);
    if (Room(pos_ + n) && n) std::memcpy(buf_ + pos_, data, n);
    pos_ += n;
    return at;
  }
  // Whether the block holds `end` bytes, growing it (by doubling) when
  // not. Once it cannot, the walk goes on only counting and the result is a
  // failure. The block is the compiler's scratch, kept from one compile to
  // the next and not zero-filled: every byte of the image below the write
  // position is written (records whole, rows in order, the header last).
  bool Room(uint64_t end) {
    if (end <= capacity_) return true;
    if (failed_ || end > kImgMaxSize) return Fail();
    uint64_t capacity = capacity_ ? capacity_ : firstBlock_;
    while (capacity < end) capacity *= 2;
    if (capacity > kImgMaxSize) capacity = kImgMaxSize;
    size_t got = 0;
    BYTE* block = static_cast<BYTE*>(DfScratchTake(capacity, &got));
    if (!block) return Fail();
    if (buf_) {
      std::memcpy(block, buf_, capacity_);
      DfScratchGive(buf_);
    }
    buf_ = block;
    capacity_ = got < kImgMaxSize ? got : kImgMaxSize;
    return true;
  }
  bool Fail() {
    failed_ = true;
    DfScratchGive(buf_);
    buf_ = nullptr;
    capacity_ = 0;
    return false;
  }
  template <class T>
  DWORD PutRec(const T& rec) { return Put(&rec, sizeof rec); }
  DWORD Str(const char* s) { return s ? Put(s, std::strlen(s) + 1) : 0; }
  DWORD WideStr(const WCHAR* s) { return s ? Put(s, (WideLen(s) + 1) * sizeof(WCHAR)) : 0; }
  void SetU32(DWORD off, DWORD v) {
    if (Room(uint64_t{off} + 4)) std::memcpy(buf_ + off, &v, 4);
  }

  // A reference (tagged number) -> offset of the first code/row list with its
  // low 16 bits, or 0.
  static DWORD Lookup(const WordMap& m, uint32_t ref) {
    const WORD id = DfRefId(ref);
    if (!id) return 0;
    const DWORD* at = m.Get(id);
    return at ? *at : 0;
  }
  DWORD JudgeLink(uint32_t ref) const { return ImgRuleLink(Lookup(judges_, ref)); }
  // The header's index slot of a slotted item id.
  DWORD& SlotRef(WORD id) {
    if (id <= kSlotLowLast) return hdr_.slotsLow[id - kSlotLowFirst];
    if (id >= kSlotHighFirst) return hdr_.slotsHigh[id - kSlotHighFirst];
    return hdr_.slotsMid[id - kSlotMidFirst];
  }

  void WriteRules(const ParseState* st);
  void WriteValueRuleIndex(const ParseState* st, const std::vector<DWORD>& entries);
  // A value slot of the index (which starts at indexAt): the row and its
  // judges in the slot's forms.
  ValueRuleSlot ValueSlot(WORD valueId, DWORD row, const DfItemRow* source, DWORD indexAt) const;
  void WriteFeatures(const ParseState* st);
  DWORD WriteOptions(const DfUiRecord* rec);
  DWORD WriteCommandPair(const DfUiRecord* rec);
  DWORD WriteCommandList(const ParseState* st, const DfCommandList* list);
  DWORD WriteBranch(const ParseState* st, const DfCommandNode* first);
  void WriteFontList(const DfFontEntry* fonts, int32_t count, LONG* outCount, DWORD* outArray);

  uint64_t firstBlock_;
  BYTE* buf_ = nullptr;
  uint64_t capacity_ = 0;
  bool failed_ = false;
  uint64_t pos_ = kImgHeaderSize;
  ImageHeader hdr_{};

  WordMap judges_, items_, actions_, transacts_, alertActions_, alerts_;
  WordMap exclusiveByKey_;
  DWORD valueRuleIndex_ = 0;  // offset of the value-rule index, 0 = none
  std::unordered_map<const DfCommandPair*, DWORD> pairs_;
  // Working lists of WriteOptions, reused for every feature.
  std::vector<const DfOptionNode*> optionStack_;
  std::vector<const DfPrintAreaRow*> rowStack_;
  std::unordered_map<int32_t, std::pair<DWORD, DWORD>> strings_;  // id -> (offset, length)
};

// Rows of one kind of rule statement: each statement's rows contiguous and
// chained by rule links, the first statement with a number owning it.
template <class Entry, class Fill>
void WriteRows(const Entry* first, WordMap& byId, uint64_t& pos, size_t rowSize,
               Fill fill) {
  for (const Entry* e = first; e; e = e->next) {
    const DWORD start = static_cast<DWORD>(pos);
    for (auto* row = e->first; row; row = row->next) {
      const DWORD at = static_cast<DWORD>(pos);
      const DWORD next = row->next ? ImgRuleLink(at + static_cast<DWORD>(rowSize)) : 0;
      fill(row, at, next);
      pos += rowSize;
    }
    if (e->first && e->id) byId.Emplace(static_cast<WORD>(e->id & 0xFFFF), start);
  }
}

void ImageWriter::WriteRules(const ParseState* st) {
  for (const JudgeEntry* j = st->judges.first; j; j = j->next) {
    const DWORD at = Put(j->code, j->codeLength);
    if (j->id && j->codeLength) judges_.Emplace(static_cast<WORD>(j->id & 0xFFFF), at);
  }
  auto put = [this](DWORD at, const void* rec, size_t n) {
    if (Room(uint64_t{at} + n)) std::memcpy(buf_ + at, rec, n);
  };
  WriteRows(st->items.first, items_, pos_, sizeof(ItemRow), [&](const DfItemRow* r, DWORD at, DWORD next) {
    ItemRow row{next, r->valueId, 0, JudgeLink(r->disableJudge), JudgeLink(r->cautionJudge), JudgeLink(r->lockJudge)};
    put(at, &row, sizeof row);
  });
  WriteRows(st->actions.first, actions_, pos_, sizeof(ActionRow), [&](const DfActionRow* r, DWORD at, DWORD next) {
    ActionRow row{next, r->target, r->targetKind, r->value};
    put(at, &row, sizeof row);
  });
  WriteRows(st->transacts.first, transacts_, pos_, sizeof(TransactRow),
            [&](const DfTransactRow* r, DWORD at, DWORD next) {
              TransactRow row{next, JudgeLink(r->judge), ImgRuleLink(Lookup(actions_, r->action))};
              put(at, &row, sizeof row);
            });
  WriteRows(st->alertActions.first, alertActions_, pos_, sizeof(AlertActionRow),
            [&](const DfAlertActionRow* r, DWORD at, DWORD next) {
              AlertActionRow row{next, r->answerKey, 0, ImgRuleLink(Lookup(transacts_, r->transact)), r->pageId,
                                 r->controlId};
              put(at, &row, sizeof row);
            });
  WriteRows(st->alerts.first, alerts_, pos_, sizeof(AlertRow), [&](const DfAlertRow* r, DWORD at, DWORD next) {
    AlertRow row{next, JudgeLink(r->judge), r->messageKey, r->icon, r->buttons, r->timing,
                 ImgRuleLink(Lookup(alertActions_, r->alertAction))};
    put(at, &row, sizeof row);
  });
  // Exclusive entries: contiguous, chained by plain links.
  std::vector<DWORD> entries;
  for (const DfExclusiveEntry* e = st->exclusives.first; e; e = e->next) {
    const DWORD at = static_cast<DWORD>(pos_);
    entries.push_back(at);
    ExclusiveEntry entry{e->next ? at + static_cast<DWORD>(sizeof(ExclusiveEntry)) : 0,
                         e->featureKey,
                         0,
                         JudgeLink(e->disableJudge),
                         JudgeLink(e->cautionJudge),
                         ImgRuleLink(Lookup(items_, e->item)),
                         ImgRuleLink(Lookup(alerts_, e->alert)),
                         ImgRuleLink(Lookup(transacts_, e->transact1)),
                         ImgRuleLink(Lookup(transacts_, e->transact2)),
                         JudgeLink(e->lockJudge)};
    PutRec(entry);
    if (!hdr_.exclusiveHead) hdr_.exclusiveHead = at;
    exclusiveByKey_.Emplace(e->featureKey, at);
  }
  WriteValueRuleIndex(st, entries);
}

ValueRuleSlot ImageWriter::ValueSlot(WORD valueId, DWORD row, const DfItemRow* source, DWORD indexAt) const {
  // The judges' codes are written by now, below the index; a writer that
  // ran out of memory has no bytes to read, and its image is thrown away.
  const uint64_t written = buf_ ? indexAt : 0;
  ValueRuleSlot slot{valueId, 0, row, 0, 0, 0, 0};
  const WORD disable = ImgSlotJudgeForm(buf_, written, JudgeLink(source->disableJudge), &slot.disableItem,
                                        &slot.disableLiteral);
  const WORD caution = ImgSlotJudgeForm(buf_, written, JudgeLink(source->cautionJudge), &slot.cautionItem,
                                        &slot.cautionLiteral);
  slot.forms = static_cast<WORD>(disable | caution << kSlotCautionShift);
  return slot;
}

void ImageWriter::WriteValueRuleIndex(const ParseState* st, const std::vector<DWORD>& entries) {
  // The Item statement each number names: the first with rows, as the rows
  // were linked above; its rows lie contiguous from the offset items_ holds.
  std::unordered_map<WORD, const DfItemEntry*> itemEntries;
  for (const DfItemEntry* e = st->items.first; e; e = e->next)
    if (e->first && e->id) itemEntries.emplace(static_cast<WORD>(e->id & 0xFFFF), e);
  // Each entry's rows in list order; in its table the first row with a
  // value id keeps the slot, as a walk of the list finds it first.
  struct Pair {
    WORD valueId;
    DWORD row;
    const DfItemRow* source;
  };
  // Every entry's pairs lie in one list, each entry's a run of it: two
  // growing vectors in all, where a vector of its own for each entry cost
  // a few allocations per entry.
  struct EntryRows {
    DWORD entry;
    size_t first;  // its pairs: pairs[first, first + count)
    size_t count;
  };
  std::vector<Pair> pairs;
  std::vector<EntryRows> lists;
  size_t i = 0;
  for (const DfExclusiveEntry* e = st->exclusives.first; e; e = e->next, ++i) {
    const DWORD start = Lookup(items_, e->item);
    if (!start) continue;
    const auto it = itemEntries.find(DfRefId(e->item));
    if (it == itemEntries.end() || !it->second->first) continue;
    EntryRows list{entries[i], pairs.size(), 0};
    DWORD row = start;
    for (const DfItemRow* r = it->second->first; r; r = r->next, row += sizeof(ItemRow))
      pairs.push_back(Pair{r->valueId, row, r});
    list.count = pairs.size() - list.first;
    lists.push_back(list);
  }
  if (lists.empty()) return;
  // At least twice as many slots as keys at both levels, so at least half
  // stay free and a free slot always ends a probe.
  const DWORD entryCount = std::bit_ceil(static_cast<DWORD>(2 * lists.size()));
  std::vector<EntryRuleSlot> entrySlots(entryCount);
  // The value tables start 16-byte aligned in the image, so that no slot
  // straddles two cache lines.
  const DWORD index = static_cast<DWORD>(pos_);
  DWORD tables = index + kImgIndexHeadSize + entryCount * static_cast<DWORD>(sizeof(EntryRuleSlot));
  const DWORD pad = (sizeof(ValueRuleSlot) - tables % sizeof(ValueRuleSlot)) % sizeof(ValueRuleSlot);
  tables += pad;
  // Each entry's table in turn, where the entry slots name it.
  DWORD valueSlots = 0;
  for (const EntryRows& list : lists) {
    const DWORD count = std::bit_ceil(static_cast<DWORD>(2 * list.count));
    const DWORD table = tables + valueSlots * static_cast<DWORD>(sizeof(ValueRuleSlot));
    valueSlots += count;
    for (DWORD at = ImgEntryRuleHash(list.entry) & (entryCount - 1);; at = (at + 1) & (entryCount - 1)) {
      if (!entrySlots[at].entry) {
        entrySlots[at] = EntryRuleSlot{list.entry, table, count - 1};
        break;
      }
    }
  }
  const DWORD size = tables - index + valueSlots * static_cast<DWORD>(sizeof(ValueRuleSlot));
  valueRuleIndex_ = PutRec(entryCount);
  PutRec(size);
  Put(entrySlots.data(), entrySlots.size() * sizeof(EntryRuleSlot));
  static constexpr BYTE kZeros[sizeof(ValueRuleSlot)] = {};
  Put(kZeros, pad);
  // The value tables are filled where they lie in the image, cleared
  // first: a free slot is all zeros. The judges' codes they read lie below
  // the index (ValueSlot reads no further than its start).
  const uint64_t end = uint64_t{tables} + uint64_t{valueSlots} * sizeof(ValueRuleSlot);
  if (Room(end)) {
    std::memset(buf_ + tables, 0, end - tables);
    DWORD table = tables;
    for (const EntryRows& list : lists) {
      const DWORD count = std::bit_ceil(static_cast<DWORD>(2 * list.count));
      for (size_t k = list.first; k < list.first + list.count; ++k) {
        const Pair& p = pairs[k];
        for (DWORD at = ImgValueRuleHash(p.valueId) & (count - 1);; at = (at + 1) & (count - 1)) {
          BYTE* place = buf_ + table + at * sizeof(ValueRuleSlot);
          ValueRuleSlot slot;
          std::memcpy(&slot, place, sizeof slot);
          if (slot.row && slot.valueId == p.valueId) break;
          if (!slot.row) {
            slot = ValueSlot(p.valueId, p.row, p.source, index);
            std::memcpy(place, &slot, sizeof slot);
            break;
          }
        }
      }
      table += count * static_cast<DWORD>(sizeof(ValueRuleSlot));
    }
  }
  pos_ = end;
}

DWORD ImageWriter::WriteOptions(const DfUiRecord* rec) {
  const DfOptionData* data = rec->options;
  if (!data) return 0;
  const WORD kind = rec->type & kUiKindMask;
  switch (kind) {
    case kUiBoolean: {
      if (!data->boolean) return 0;
      BooleanBlock blk{data->boolean->defaultValue, 0, 0};
      blk.textTrue = Str(data->boolean->textTrue);
      blk.textFalse = Str(data->boolean->textFalse);
      return PutRec(blk);
    }
    case kUiNumeric: {
      if (!data->numeric) return 0;
      const DfNumericBlock& n = *data->numeric;
      NumericBlock blk{n.lead, n.param1, n.param2, n.param3, n.scaleNumerator, n.scaleDenominator,
                       n.defaultValue, n.minimum, n.maximum};
      return PutRec(blk);
    }
    case kUiString: {
      if (!data->string) return 0;
      const DfStringBlock& s = *data->string;
      return PutRec(StringBlock{s.defaultValueId, s.param1, s.charSet, s.display});
    }
    case kUiPickOne:
    case kUiPickMany:
    case kUiPickPage:
    case kUiPickSlot:
    case kUiFontTbl:
      break;
    default:
      return 0;  // no writer for this kind
  }
  // The list is written from its end, so that each option's next link names
  // the one written just before; the members' vectors keep their room from
  // one feature to the next.
  std::vector<const DfOptionNode*>& opts = optionStack_;
  opts.clear();
  for (const DfOptionNode* o = data->first; o; o = o->next) opts.push_back(o);
  DWORD next = 0;
  for (auto it = opts.rbegin(); it != opts.rend(); ++it) {
    const DfOptionNode* o = *it;
    OptionNode head{next, o->valueId, 0, 0};
    if (kind == kUiPickPage) {
      std::vector<const DfPrintAreaRow*>& rows = rowStack_;
      rows.clear();
      for (const DfPrintAreaRow* r = o->firstRow; r; r = r->next) rows.push_back(r);
      DWORD rowNext = 0;
      for (auto rt = rows.rbegin(); rt != rows.rend(); ++rt) {
        const DfPrintAreaRow* r = *rt;
        rowNext = PutRec(PrintAreaRow{rowNext, r->resolution, r->orientation, r->conditionKey, r->conditionValue,
                                      r->left, r->top, r->printableWidth, r->printableLength, r->paperWidth,
                                      r->paperLength});
      }
      head.text = Str(o->text);
      next = PutRec(PageOptionNode{head, o->paperWidth, o->paperLength, rowNext});
    } else if (kind == kUiPickSlot) {
      const int32_t count = o->papers && o->paperCount > 0 ? o->paperCount : 0;
      const DWORD papers = count ? Put(o->papers, static_cast<size_t>(count) * sizeof(WORD)) : 0;
      head.text = Str(o->text);
      next = PutRec(SlotOptionNode{head, count, papers});
    } else if (kind == kUiFontTbl) {
      const int32_t count = o->trueTypeNames && o->deviceFontNames && o->pairCount > 0 ? o->pairCount : 0;
      std::vector<DWORD> tt(count), dev(count);
      for (int32_t i = 0; i < count; ++i) {
        tt[i] = Str(o->trueTypeNames[i]);
        dev[i] = Str(o->deviceFontNames[i]);
      }
      const DWORD ttArray = count ? Put(tt.data(), tt.size() * 4) : 0;
      const DWORD devArray = count ? Put(dev.data(), dev.size() * 4) : 0;
      head.text = Str(o->text);
      next = PutRec(FontTblOptionNode{head, count, ttArray, devArray});
    } else {
      head.text = Str(o->text);
      next = PutRec(head);
    }
  }
  return next;
}

DWORD ImageWriter::WriteCommandPair(const DfUiRecord* rec) {
  if (!rec->commands) return 0;
  // A variant that kept its base's pair refers to the one written for the base.
  if (auto it = pairs_.find(rec->commands); it != pairs_.end()) return it->second;
  CommandPair pair{Str(rec->commands->prefix), Str(rec->commands->suffix)};
  const DWORD at = PutRec(pair);
  pairs_.emplace(rec->commands, at);
  return at;
}

void ImageWriter::WriteFeatures(const ParseState* st) {
  // 1. Reorder: variant and Identity records that follow a base record move
  //    to the head, the latest first; the rest keep file order.
  std::vector<const DfUiRecord*> moved, rest;
  bool seenBase = false;
  for (const DfUiRecord* r = st->header->firstFeature; r; r = r->next) {
    if (r->variant == 0) seenBase = true;
    (r->variant != 0 && seenBase ? moved : rest).push_back(r);
  }
  std::vector<const DfUiRecord*> order(moved.rbegin(), moved.rend());
  order.insert(order.end(), rest.begin(), rest.end());

  // 2. Sharing keys of the variant records: an Identity shares its source's
  //    options, a numbered variant its own feature's base.
  auto sharingKey = [](const DfUiRecord* r) -> WORD { return (r->type & kUiIdentity) ? r->variant : r->key; };
  struct Shared {
    DWORD options;
    WORD kind;
  };
  std::map<WORD, Shared> shared;
  for (const DfUiRecord* r : order)
    if (r->variant != 0) shared.emplace(sharingKey(r), Shared{0, 0});

  // 3. Write from the last record to the first, so each next link names the
  //    record written just before.
  DWORD next = 0;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const DfUiRecord* r = *it;
    const WORD kind = r->type & kUiKindMask;
    UiRecord rec{};
    if (r->variant == 0) {
      rec.options = WriteOptions(r);
      if (auto s = shared.find(r->key); s != shared.end()) s->second = Shared{rec.options, kind};
    } else if (r->options) {
      // Shared data is read as the kind of whoever reads it; a variant whose
      // kind differs from the record that wrote the data would read another
      // record layout over it, so it gets none.
      auto s = shared.find(sharingKey(r));
      if (s != shared.end() && s->second.kind == kind) rec.options = s->second.options;
    }
    rec.commands = WriteCommandPair(r);
    if (const DWORD* e = exclusiveByKey_.Get(r->key)) rec.exclusive = *e;
    rec.next = next;
    rec.key = r->key;
    rec.variant = r->variant;
    rec.itemId = r->itemId;
    rec.type = r->type;
    rec.defaultPos = static_cast<SHORT>(r->defaultIndex);
    const DWORD at = PutRec(rec);
    next = at;

    // 4. Index slots: a base record always takes its item's slot (writing
    //    from the end, the first declared ends up holding it); a variant or
    //    Identity only an empty one.
    const DWORD slot = ImgSlotOffset(r->itemId);
    if (slot) {
      DWORD& s = SlotRef(r->itemId);
      if (r->variant == 0 || s == 0) s = at;
    }
  }
  hdr_.featureHead = next;
}

DWORD ImageWriter::WriteBranch(const ParseState* st, const DfCommandNode* first) {
  std::vector<const DfCommandNode*> nodes;
  for (const DfCommandNode* n = first; n; n = n->next) nodes.push_back(n);
  DWORD next = 0;
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    const DfCommandNode* n = *it;
    BYTE rec[16] = {};
    std::memcpy(rec, &next, 4);
    std::memcpy(rec + 4, &n->kind, 2);
    switch (n->kind) {
      case kCmdFeature:
        std::memcpy(rec + 6, &n->featureKey, 2);
        std::memcpy(rec + 8, &n->variant, 2);
        break;
      case kCmdString: {
        // An id no CommandString defined keeps the id and has no text.
        DWORD len = n->stringId, text = 0;
        if (auto s = strings_.find(static_cast<int32_t>(n->stringId)); s != strings_.end()) {
          text = s->second.first;
          len = s->second.second;
        }
        std::memcpy(rec + 8, &len, 4);
        std::memcpy(rec + 12, &text, 4);
        break;
      }
      case kCmdNested: {
        const DWORD list = WriteCommandList(st, n->list);
        std::memcpy(rec + 8, &list, 4);
        break;
      }
      default:
        break;
    }
    next = Put(rec, ImgCommandNodeSize(n->kind));
  }
  return next;
}

DWORD ImageWriter::WriteCommandList(const ParseState* st, const DfCommandList* list) {
  if (!list) return 0;
  CommandList rec{};
  rec.thenFirst = WriteBranch(st, list->first);
  rec.elseFirst = WriteBranch(st, list->elseFirst);
  rec.condition = JudgeLink(list->judgeRef);
  return PutRec(rec);
}

void ImageWriter::WriteFontList(const DfFontEntry* fonts, int32_t count, LONG* outCount, DWORD* outArray) {
  if (!fonts || count <= 0) return;
  std::vector<DWORD> links;
  for (int32_t i = 0; i < count; ++i) {
    FontEntry e{fonts[i].id, Str(fonts[i].name)};
    links.push_back(PutRec(e));
  }
  *outCount = count;
  *outArray = Put(links.data(), links.size() * 4);
}

uint64_t ImageWriter::Write(const ParseState* st) {
  const DfParseHeader* ph = st->header;
  WriteRules(st);
  WriteFeatures(st);

  for (const CommandStringEntry* c = st->commandStrings.first; c; c = c->next) {
    if (!c->text) continue;
    const DWORD len = static_cast<DWORD>(std::strlen(c->text) + 1);
    const DWORD at = Put(c->text, len);
    strings_.emplace(c->id, std::make_pair(at, len));
  }
  hdr_.uiResDllName = WideStr(ph->uiResDllName);
  hdr_.excDepDllName = WideStr(ph->excDepDllName);
  for (int g = 0; g < DF_GROUP_COUNT; ++g) hdr_.commandLists[g] = WriteCommandList(st, ph->groups[g]);
  WriteFontList(ph->deviceFonts, ph->deviceFontCount, &hdr_.deviceFontCount, &hdr_.deviceFonts);
  WriteFontList(ph->cartridgeFonts, ph->cartridgeFontCount, &hdr_.cartridgeCount, &hdr_.cartridgeFonts);

  BYTE trailer[kImgTrailerSize];
  std::memcpy(trailer, kImgMagic, 4);
  std::memcpy(trailer + kImgTrailerVersionAt, &kImgFormatVersion, 4);
  std::memcpy(trailer + kImgTrailerIndexAt, &valueRuleIndex_, 4);
  // The checksum is written once the header is in place (below).
  std::memset(trailer + kImgTrailerChecksumAt, 0, 4);
  Put(trailer, sizeof trailer);

  std::memcpy(hdr_.fileVersion, ph->fileVersion, sizeof hdr_.fileVersion);
  hdr_.fileVersion[kHdrVersionChars - 1] = 0;
  hdr_.totalSize = static_cast<DWORD>(pos_);
  if (!Room(pos_) || failed_) return 0;
  std::memcpy(buf_, &hdr_, sizeof hdr_);
  ImgSeal(buf_, pos_);
  return pos_;
}

}  // namespace

DataImage* ImgSerialize(ParseState* state) {
  // A file with a value out of range, or cut short inside a string, is
  // refused whole (its line is in the state's stats for whoever parsed it).
  if (!state || !state->header || state->stats.overflows || state->stats.cutShortLine) {
    DfParseStateFree(state);
    return nullptr;
  }
  // The image takes a bit under half its data file's bytes (the shipped
  // model's 40%, the scaled one's 46%: names become numbers, comments and
  // layout go), so the writer's first block is sized to half the file and
  // the header's region: most images are written into it whole, a larger
  // one is copied once into a block twice the size. A block sized to the
  // work, where a fixed one of a megabyte was taken from the heap zeroed
  // whole when the heap had given out such sizes before.
  const uint64_t expected = state->sourceBytes / 2 + kImgHeaderSize + 4096;
  ImageWriter writer((expected + 4095) & ~uint64_t{4095});
  const uint64_t total = writer.Write(state);
  DfParseStateFree(state);
  // The parse's chunks go back to the heap before the image's block is
  // taken, so that the block (and the check's marks after it) reuse the
  // memory the parse has just left, where a first compile would otherwise
  // take new pages for them while a megabyte of its own sat idle.
  DfArenaReleaseSpares();
  BYTE* block = nullptr;
  if (total) {
    // The image is a block of exactly its size, as readers of a copy expect;
    // the writer's scratch stays for the next compile. Every byte of it is
    // copied from the scratch, so it is not cleared first.
    block = static_cast<BYTE*>(GlobalLock(PlatGlobalAllocUncleared(total)));
    if (block) std::memcpy(block, writer.Bytes(), total);
  }
  return reinterpret_cast<DataImage*>(block);
}

void ImgFree(DataImage* image) {
  // The look-ups' index of the image goes first: another image may be
  // given the same address. An image read from its BcsFile is the file's
  // view; a compiled one is a block.
  if (image) ImgForgetQueryIndex(image);
  if (image && !ImgReleaseBcsView(image)) GlobalFree(reinterpret_cast<HGLOBAL>(image));
}
