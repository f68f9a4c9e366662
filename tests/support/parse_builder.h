// Builds parse states by hand for the image tests, so that a test controls
// every record the serialiser sees (the exact shapes whose bytes it checks)
// without going through the data-file text. Records are allocated the way
// the parser allocates them, so DfParseStateFree releases them.
#pragma once

#include <cstring>

#include "datafile/df_alloc.h"
#include "datafile/parse_model.h"

namespace imgtest {

// Builds a parse state piece by piece: each ParseBuilder method allocates a record through New,
// fills it and hangs it on a list of the state or on a record made earlier. No constructor runs,
// so the code counts on DfAlloc returning zeroed memory; Data, for one, tests an options pointer
// that Feature never sets. A feature has to exist before its options, and an option before its
// rows, papers or font pairs. Lists keep call order, so the order of a test's calls is the order
// of the records.
template <class T>
T* New() {
  return static_cast<T*>(DfAlloc(sizeof(T)));
}

// An empty list is recognised by a null last. The item's own next is left alone, so it must
// already be null, as it is in a record fresh from New; a stale one would tie foreign records to
// the tail.
template <class T>
void Append(DfList<T>& list, T* item) {
  if (list.last) list.last->next = item; else list.first = item;
  list.last = item;
}

// There is no destructor: the test owns st and releases it with DfParseStateFree. Copying a
// builder copies only the pointer, so both copies would edit the same state.
struct ParseBuilder {
  ParseState* st = DfParseStateCreate(nullptr);

  // Duplicate keys are not checked: a second call with the same key adds a second record, which is
  // what Variant relies on.
  DfUiRecord* Feature(uint16_t key, uint16_t item, uint16_t type, uint16_t variant = 0) {
    auto* r = New<DfUiRecord>();
    r->key = key;
    r->itemId = item;
    r->type = type;
    r->variant = variant;
    DfParseHeader* h = st->header;
    if (h->lastFeature) h->lastFeature->next = r; else h->firstFeature = r;
    h->lastFeature = r;
    return r;
  }
  // A variant or Identity record sharing the options (and pair) of base.
  DfUiRecord* Variant(DfUiRecord* base, uint16_t variant, uint16_t key = 0, uint16_t type = 0) {
    // A key or type of 0 means "take the base's", so a variant cannot be given an explicit 0 for
    // either.
    DfUiRecord* r = Feature(key ? key : base->key, base->itemId, type ? type : base->type, variant);
    // The pointers are shared and the owns flags stay unset, leaving the base as the owner. Give
    // the base its options and commands first: a variant made earlier copies null, and Data would
    // then create a separate block for it.
    r->options = base->options;
    r->commands = base->commands;
    r->defaultIndex = base->defaultIndex;
    return r;
  }
  // The option block is made on first use and marked as owned by this record. On a variant that
  // already shares its base's block, this returns the shared one, so options added through either
  // show up in both.
  DfOptionData* Data(DfUiRecord* r) {
    if (!r->options) {
      r->options = New<DfOptionData>();
      r->ownsOptions = true;
    }
    return r->options;
  }
  DfOptionNode* Option(DfUiRecord* r, uint16_t valueId, const char* text = nullptr) {
    DfOptionData* d = Data(r);
    auto* o = New<DfOptionNode>();
    o->valueId = valueId;
    o->text = text ? DfStrDup(text) : nullptr;
    if (d->last) d->last->next = o; else d->first = o;
    d->last = o;
    // The count must match the length of the chain, so options should be added only through here.
    ++d->count;
    return o;
  }
  DfPrintAreaRow* Row(DfOptionNode* o, uint16_t res, uint16_t orient, int32_t l, int32_t t, int32_t w, int32_t len,
                      uint16_t condKey = 0, uint16_t condValue = 0) {
    auto* row = New<DfPrintAreaRow>();
    *row = DfPrintAreaRow{nullptr, res, orient, condKey, condValue, l, t, w, len, 0, 0};
    // Rows keep their own first and last on the option, in call order; the row's next was set to
    // null by the assignment above.
    if (o->lastRow) o->lastRow->next = row; else o->firstRow = row;
    o->lastRow = row;
    return row;
  }
  void Papers(DfOptionNode* o, std::initializer_list<uint16_t> ids) {
    o->paperCount = static_cast<int32_t>(ids.size());
    // Two bytes per id, plus one so that an empty list still asks for a block of 1 byte rather
    // than 0.
    o->papers = static_cast<uint16_t*>(DfAlloc(ids.size() * 2 + 1));
    std::memcpy(o->papers, ids.begin(), ids.size() * 2);
  }
  void Pairs(DfOptionNode* o, std::initializer_list<std::pair<const char*, const char*>> pairs) {
    o->pairCount = static_cast<int32_t>(pairs.size());
    // Two parallel arrays: the pair at index i has its TrueType name in one and its device font
    // name in the other. Both strings are duplicated, so the caller's literals are never handed
    // over to be freed.
    o->trueTypeNames = static_cast<char**>(DfAlloc(pairs.size() * sizeof(char*) + 1));
    o->deviceFontNames = static_cast<char**>(DfAlloc(pairs.size() * sizeof(char*) + 1));
    int i = 0;
    for (auto& p : pairs) {
      o->trueTypeNames[i] = DfStrDup(p.first);
      // The index moves on only here, after both halves of the pair are stored.
      o->deviceFontNames[i++] = DfStrDup(p.second);
    }
  }
  void Boolean(DfUiRecord* r, int32_t def, const char* t, const char* f) {
    auto* b = New<DfBooleanBlock>();
    *b = DfBooleanBlock{def, t ? DfStrDup(t) : nullptr, f ? DfStrDup(f) : nullptr};
    Data(r)->boolean = b;
  }
  void Numeric(DfUiRecord* r, int32_t def, int32_t min, int32_t max) {
    auto* n = New<DfNumericBlock>();
    n->defaultValue = def;
    n->minimum = min;
    n->maximum = max;
    Data(r)->numeric = n;
  }
  void String(DfUiRecord* r, uint16_t def) {
    auto* s = New<DfStringBlock>();
    s->defaultValueId = def;
    Data(r)->string = s;
  }
  void Commands(DfUiRecord* r, const char* prefix, const char* suffix) {
    auto* p = New<DfCommandPair>();
    *p = DfCommandPair{prefix ? DfStrDup(prefix) : nullptr, suffix ? DfStrDup(suffix) : nullptr};
    r->commands = p;
    r->ownsCommands = true;
  }
  void Version(const char16_t* v) {
    // At most 15 characters are copied and no terminator is written; the string ends at the zeros
    // already in the array. A shorter version set after a longer one would keep the longer one's
    // tail.
    for (int i = 0; i < 15 && v[i]; ++i) st->header->fileVersion[i] = v[i];
  }
  // Judge id with code pairs (the end pair is added).
  JudgeEntry* Judge(uint32_t id, std::initializer_list<JudgePair> pairs) {
    auto* j = New<JudgeEntry>();
    j->id = id;
    // The length is in bytes and includes the end pair: two code pairs give (2 + 1) * 4 = 12, with
    // the end pair at index 2.
    j->codeLength = static_cast<uint32_t>((pairs.size() + 1) * 4);
    j->code = static_cast<JudgePair*>(DfAlloc(j->codeLength));
    if (pairs.size()) std::memcpy(j->code, pairs.begin(), pairs.size() * 4);
    j->code[pairs.size()] = JudgePair{3, 10};
    Append(st->judges, j);
    return j;
  }
  template <class Row>
  RuleEntry<Row>* Entry(DfList<RuleEntry<Row>>& list, uint32_t id) {
    auto* e = New<RuleEntry<Row>>();
    e->id = id;
    Append(list, e);
    return e;
  }
  template <class Row>
  Row* AddRow(RuleEntry<Row>* e, const Row& value) {
    auto* r = New<Row>();
    *r = value;
    // The copied value may carry a next of its own; it is cleared so that the new row really ends
    // the chain.
    r->next = nullptr;
    if (e->last) e->last->next = r; else e->first = r;
    e->last = r;
    return r;
  }
  DfExclusiveEntry* Exclusive(uint16_t key, uint32_t dis, uint32_t cau, uint32_t item, uint32_t alert, uint32_t t1,
                              uint32_t t2 = 0, uint32_t lock = 0) {
    auto* e = New<DfExclusiveEntry>();
    *e = DfExclusiveEntry{nullptr, key, dis, cau, item, alert, t1, t2, lock};
    Append(st->exclusives, e);
    return e;
  }
  void CommandString(int32_t id, const char* text) {
    auto* c = New<CommandStringEntry>();
    c->id = id;
    c->text = DfStrDup(text);
    // The length counts the terminator, so "AB" is stored as 3. The text is measured with strlen
    // and thus cannot contain a zero byte.
    c->length = static_cast<uint32_t>(std::strlen(text) + 1);
    Append(st->commandStrings, c);
  }
  // The node belongs to no list until List links it. Passing a list here nests that list under the
  // node.
  static DfCommandNode* Node(uint16_t kind, uint16_t key = 0, uint32_t stringId = 0, DfCommandList* list = nullptr) {
    auto* n = New<DfCommandNode>();
    n->kind = kind;
    n->featureKey = key;
    n->stringId = stringId;
    n->list = list;
    return n;
  }
  // Links the nodes into two chains, one for each branch of the judge. A node may appear only once
  // over both, since linking it again overwrites its next. The result is not attached to the
  // state; the caller has to hang it on a node or record.
  static DfCommandList* List(uint32_t judge, std::initializer_list<DfCommandNode*> then,
                             std::initializer_list<DfCommandNode*> otherwise = {}) {
    auto* l = New<DfCommandList>();
    l->judgeRef = judge;
    // The tail points at the link to fill next, first the list head and then each node's next, so
    // the first node needs no special case.
    DfCommandNode** tail = &l->first;
    for (DfCommandNode* n : then) { *tail = n; tail = &n->next; }
    tail = &l->elseFirst;
    for (DfCommandNode* n : otherwise) { *tail = n; tail = &n->next; }
    return l;
  }
  static WCHAR* Wide(const char16_t* s) {
    size_t n = 0;
    while (s[n]) ++n;
    // Room for the terminator is allocated but only the characters are copied: u"A4" takes 6
    // bytes, 4 of them written, and the zeroed rest ends the string.
    auto* w = static_cast<WCHAR*>(DfAlloc((n + 1) * 2));
    std::memcpy(w, s, n * 2);
    return w;
  }
  void Fonts(bool cartridge, std::initializer_list<std::pair<int32_t, const char*>> fonts) {
    auto* arr = static_cast<DfFontEntry*>(DfAlloc(fonts.size() * sizeof(DfFontEntry) + 1));
    int i = 0;
    // The flag picks which of the header's two font tables receives the array; array and count
    // must go to the same one.
    for (auto& f : fonts) arr[i++] = DfFontEntry{f.first, DfStrDup(f.second)};
    (cartridge ? st->header->cartridgeFonts : st->header->deviceFonts) = arr;
    (cartridge ? st->header->cartridgeFontCount : st->header->deviceFontCount) = static_cast<int32_t>(fonts.size());
  }
};

}  // namespace imgtest
