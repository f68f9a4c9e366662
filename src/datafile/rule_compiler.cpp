// The rule compiler: "Judge" expressions into JudgeCode, and the "Item",
// "Action", "Transact", "AlertAction", "Alert" and "Exclusive" statements
// into rows that refer to each other by number (the image links them). Also
// the rule name tables of one parse.
#include "datafile/rule_compiler.h"

#include <bit>
#include <cstring>

#include "datafile/df_alloc.h"
#include "datafile/feature_parser.h"
#include "datafile/parse_index.h"
#include "datafile/value_readers.h"
#include "datafile/vocabulary.h"

namespace {

// Prefixes of reference words, in the order they are tried: "AlertAction"
// must come before "Alert", which it begins with.
struct RefPrefix {
  const char* prefix;
  uint32_t tag;
};
constexpr RefPrefix kRefPrefixes[] = {
    {"Judge", RULE_TAG_JUDGE},   {"Item", RULE_TAG_ITEM},
    {"Action", RULE_TAG_ACTION}, {"Transact", RULE_TAG_TRANSACT},
    {"AlertAction", RULE_TAG_ALERTACTION}, {"Alert", RULE_TAG_ALERT},
    {"NULL", 0},
};

// Tag of each rule name table kind (DfRuleKind order).
const uint32_t kKindTag[RULE_KIND_COUNT] = {RULE_TAG_JUDGE, RULE_TAG_ITEM, RULE_TAG_ACTION,
                                            RULE_TAG_TRANSACT, RULE_TAG_ALERTACTION, RULE_TAG_ALERT};

// The operator a whole word names, 0 for none.
uint16_t OperatorOf(const char* word) {
  const bool one = word[0] && !word[1];
  const bool withEquals = word[0] && word[1] == '=' && !word[2];
  switch (word[0]) {
    case '=': return withEquals ? JUDGE_OP_EQ : 0;
    case '!': return one ? JUDGE_OP_NOT : withEquals ? JUDGE_OP_NE : 0;
    case '&': return word[1] == '&' && !word[2] ? JUDGE_OP_AND : 0;
    case '|': return word[1] == '|' && !word[2] ? JUDGE_OP_OR : 0;
    case '>': return one ? JUDGE_OP_GT : withEquals ? JUDGE_OP_GE : 0;
    case '<': return one ? JUDGE_OP_LT : withEquals ? JUDGE_OP_LE : 0;
    default: return 0;
  }
}

const DfNameNumber kIcons[] = {
    {"MB_ICONEXCLAMATION", 0x30}, {"MB_ICONINFORMATION", 0x40}, {"MB_ICONQUESTION", 0x20},
    {"MB_ICONSTOP", 0x10}, {nullptr, 0},
};
const DfNameNumber kButtons[] = {
    {"MB_ABORTRETRYIGNORE", 2}, {"MB_OK", 0}, {"MB_OKCANCEL", 1}, {"MB_RETRYCANCEL", 5},
    {"MB_YESNO", 4}, {"MB_YESNOCANCEL", 3}, {nullptr, 0},
};
const DfNameNumber kTimings[] = {
    {"AlertAtOnce", 0}, {"AlertProperty", 1}, {"AlertOkApply", 2}, {"AlertDialog", 3}, {nullptr, 0},
};
constexpr uint32_t kAlertWordUnknown = 0xFFFF;

// The group-end marker the compiler leaves in its own output (never stored).
constexpr uint16_t kGroupEndKind = 4;

// Deepest bracket nesting compiled. Each level is a recursion; 128 is far
// beyond any expression that can pass the 127-operand check usefully.
constexpr int kMaxGroupDepth = 128;

// Room for any token of the value from its cursor on, with its zero: the
// scanner never reads past the text's first zero, so no token is longer
// than what is left of the text. Sized from the text rather than from the
// buffer's capacity, which one long statement earlier in the file can have
// made many times larger (and which every later statement paid to zero).
size_t TokenRoom(const DfTokenBuffer* value) { return strlen(value->text + value->length) + 2; }

// The parse's working token, with `room` bytes (TokenRoom of the value it
// serves); null when memory runs out. It is kept in the parse index from
// one statement to the next (see DfParseIndex::workToken), where a block
// for each statement stayed in the parse's arena to its end.
char* WorkToken(ParseState* state, size_t room) {
  DfParseIndex* index = state->index;
  if (room > index->workTokenRoom) {
    DfFree(index->workToken);
    index->workToken = static_cast<char*>(DfAllocOwn(room));
    index->workTokenRoom = index->workToken ? room : 0;
  }
  return index->workToken;
}

// Whether `word` begins with `prefix`: compared in place, a character at a
// time, so that a word that differs in its first character (most of them)
// costs one comparison and no call.
inline bool StartsWith(const char* word, const char* prefix) {
  while (*prefix && *word == *prefix) {
    ++word;
    ++prefix;
  }
  return !*prefix;
}

// For each first letter, the prefixes that begin with it (bit i for
// kRefPrefixes[i]): most words are names, or NULL, and only the prefixes
// that share their first letter are compared.
struct PrefixesByLetter {
  uint8_t mask[256] = {};
  constexpr PrefixesByLetter() {
    for (size_t i = 0; i < sizeof kRefPrefixes / sizeof kRefPrefixes[0]; ++i)
      mask[static_cast<unsigned char>(kRefPrefixes[i].prefix[0])] |= static_cast<uint8_t>(1u << i);
  }
};
constexpr PrefixesByLetter kPrefixesByLetter;
static_assert(sizeof kRefPrefixes / sizeof kRefPrefixes[0] <= 8, "one bit per prefix");

// Reads the tag and number of a reference word.
void ParseRef(const char* word, uint32_t* tag, uint32_t* number) {
  for (unsigned m = kPrefixesByLetter.mask[static_cast<unsigned char>(word[0])]; m; m &= m - 1) {
    const RefPrefix& p = kRefPrefixes[std::countr_zero(m)];
    if (StartsWith(word, p.prefix)) {
      *tag = p.tag;
      *number = p.tag ? static_cast<uint32_t>(DfParseNumber(word)) : 0;
      return;
    }
  }
  *tag = RULE_TAG_NAME;
  *number = 0;
}

// ---------------------------------------------------------------------------
// Expression compiler

struct CodeBuffer {
  JudgePair* pairs;  // owned
  uint32_t count;
  uint32_t capacity;
  uint32_t step;
  bool failed;  // out of memory or over the length cap
};

bool EmitGrowing(CodeBuffer* out, uint16_t kind, uint16_t value) {
  if (out->failed) return false;
  if (out->count >= JUDGE_MAX_PAIRS) {
    out->failed = true;
    return false;
  }
  if (out->count == out->capacity) {
    uint32_t capacity = out->capacity + out->step;
    if (capacity > JUDGE_MAX_PAIRS) capacity = JUDGE_MAX_PAIRS;
    JudgePair* pairs = static_cast<JudgePair*>(DfAllocOwn(sizeof(JudgePair) * capacity));
    if (!pairs) {
      out->failed = true;
      return false;
    }
    if (out->count) memcpy(pairs, out->pairs, sizeof(JudgePair) * out->count);
    DfFree(out->pairs);
    out->pairs = pairs;
    out->capacity = capacity;
  }
  out->pairs[out->count++] = {kind, value};
  return true;
}

// Appends one pair: in place while the code has room, as nearly every pair
// does, else by EmitGrowing, which also keeps the length cap.
inline bool Emit(CodeBuffer* out, uint16_t kind, uint16_t value) {
  if (out->count < out->capacity && out->count < JUDGE_MAX_PAIRS && !out->failed) {
    out->pairs[out->count++] = {kind, value};
    return true;
  }
  return EmitGrowing(out, kind, value);
}

// The characters operators are made of: = ! & | > <.
inline bool IsOperatorChar(unsigned char c) {
  return c == '=' || c == '!' || c == '&' || c == '|' || c == '>' || c == '<';
}

// RuleScanToken, inline in the statement readers: they scan every token of
// a value, and a call for each cost about as much as the scan.
// *length gets the token's length in bytes.
[[gnu::always_inline]] inline RuleTokenKind ScanToken(DfTokenBuffer* value, char* token, size_t* length) {
  const unsigned char* text = reinterpret_cast<const unsigned char*>(value->text);
  // Names are scanned up to the block's end: the text's zero, which ends
  // every run, lies before it.
  const size_t blockEnd = size_t{value->capacity} + 1;
  uint32_t i = value->length;
  while (DfIsClass(text[i], CC_BLANK | CC_EOL)) ++i;
  uint32_t start = i;
  RuleTokenKind kind;
  unsigned char c = text[i];
  if (!c) {
    kind = RULE_TOKEN_OTHER;
  } else if (DfIsClass(c, CC_DIGIT)) {
    while (DfIsClass(text[i], CC_DIGIT)) ++i;
    kind = RULE_TOKEN_NUMBER;
    if (DfIsClass(text[i], CC_KEYWORD)) {
      // Digits followed by letters make a name.
      i = static_cast<uint32_t>(DfClassRunEnd(text, i, blockEnd, CC_KEYWORD));
      kind = RULE_TOKEN_NAME;
    }
  } else if (DfIsClass(c, CC_KEYWORD)) {
    i = static_cast<uint32_t>(DfClassRunEnd(text, i, blockEnd, CC_KEYWORD));
    kind = RULE_TOKEN_NAME;
  } else if (c == '(' || c == ')' || c == '{' || c == '}') {
    ++i;
    kind = RULE_TOKEN_BRACKET;
  } else if (IsOperatorChar(c)) {
    while (IsOperatorChar(text[i])) ++i;
    kind = RULE_TOKEN_OPERATOR;
  } else {
    ++i;
    kind = RULE_TOKEN_OTHER;
  }
  memcpy(token, text + start, i - start);
  token[i - start] = 0;
  *length = i - start;
  value->length = i;
  return kind;
}

enum GroupEnd { GROUP_END_OF_VALUE, GROUP_CLOSED, GROUP_FAILED };

GroupEnd CompileGroup(ParseState* state, DfTokenBuffer* value, char* token, CodeBuffer* out, int depth) {
  uint16_t pending = 0;
  auto flushPending = [&]() -> bool {
    if (!pending) return true;
    uint16_t op = pending;
    pending = 0;
    return Emit(out, JUDGE_KIND_OP, op);
  };
  for (;;) {
    size_t length = 0;
    RuleTokenKind kind = ScanToken(value, token, &length);
    switch (kind) {
      case RULE_TOKEN_NAME: {
        uint16_t itemId = 0;
        int32_t valueId = 0;
        const int named = DfProbeFeatureOrValue(state, token, length, &itemId, &valueId);
        if (named == 1) {
          if (!Emit(out, JUDGE_KIND_ITEM, itemId)) return GROUP_FAILED;
        } else if (named == 2) {
          if (!Emit(out, JUDGE_KIND_LITERAL, static_cast<uint16_t>(valueId))) return GROUP_FAILED;
        } else if (const JudgeEntry* judge = RuleFindJudgeByName(state, token, length)) {
          // Inline the judge, without its end pair, checking the cap at each
          // pair: judges that use judges can double at every level.
          uint32_t pairs = judge->codeLength / sizeof(JudgePair);
          for (uint32_t i = 0; i + 1 < pairs; ++i)
            if (!Emit(out, judge->code[i].kind, judge->code[i].value)) return GROUP_FAILED;
        } else {
          DfNoteUnknownName(state, token);
          return GROUP_FAILED;
        }
        if (!flushPending()) return GROUP_FAILED;
        break;
      }
      case RULE_TOKEN_NUMBER:
        if (!Emit(out, JUDGE_KIND_LITERAL, static_cast<uint16_t>(DfParseNumber(token)))) return GROUP_FAILED;
        if (!flushPending()) return GROUP_FAILED;
        break;
      case RULE_TOKEN_OPERATOR:
        if (!flushPending()) return GROUP_FAILED;
        pending = OperatorOf(token);
        break;
      case RULE_TOKEN_BRACKET:
        if (token[0] == '(') {
          if (depth >= kMaxGroupDepth) return GROUP_FAILED;
          GroupEnd end = CompileGroup(state, value, token, out, depth + 1);
          if (end != GROUP_CLOSED) return GROUP_FAILED;  // unclosed or failed
          --out->count;  // drop the group's end marker
          if (!flushPending()) return GROUP_FAILED;
          break;
        }
        if (token[0] == ')') {
          if (!flushPending() || !Emit(out, kGroupEndKind, 0)) return GROUP_FAILED;
          return GROUP_CLOSED;
        }
        [[fallthrough]];  // { and }
      default:
        if (!flushPending() || !Emit(out, JUDGE_KIND_OP, JUDGE_OP_END)) return GROUP_FAILED;
        return GROUP_END_OF_VALUE;
    }
  }
}

// ---------------------------------------------------------------------------
// Statements with a brace block of tuples

// The number and name of a rule statement's first option ("12=Name").
uint32_t StatementNumber(ParseState* state, DfLineTokens* tokens, int kind) {
  uint32_t number = static_cast<uint32_t>(DfParseNumber(tokens->option1.text));
  if (!number) return 0;
  if (const char* eq = strchr(tokens->option1.text, '=')) {
    if (eq[1]) RuleNameAdd(state, eq + 1, number, kind);
  }
  return number;
}

template <class Row>
Row* AppendRow(RuleEntry<Row>* entry) {
  Row* row = static_cast<Row*>(DfAlloc(sizeof(Row)));
  if (!row) return nullptr;
  if (entry->last)
    entry->last->next = row;
  else
    entry->first = row;
  entry->last = row;
  return row;
}

template <class Row>
void FreeEntry(RuleEntry<Row>* entry) {
  for (Row* row = entry->first; row;) {
    Row* next = row->next;
    DfFree(row);
    row = next;
  }
  DfFree(entry);
}

// Reads the brace block of `tokens->value` as tuples of `size` elements;
// `fill`(row, element index, token, token kind) sets one field. Returns the
// completed entry, or null (statement refused) when the block never closes
// or memory runs out.
template <class Row, class Fill>
RuleEntry<Row>* ReadTuples(ParseState* state, DfLineTokens* tokens, uint32_t id, int size, Fill fill) {
  DfTokenBuffer* value = &tokens->value;
  value->length = 0;
  char* token = WorkToken(state, TokenRoom(value));
  RuleEntry<Row>* entry = token ? static_cast<RuleEntry<Row>*>(DfAlloc(sizeof(RuleEntry<Row>))) : nullptr;
  if (!entry) return nullptr;
  entry->id = id;
  int depth = 0;
  int element = 0;
  Row* row = nullptr;
  bool done = false;
  for (;;) {
    size_t length = 0;
    RuleTokenKind kind = ScanToken(value, token, &length);
    if (kind == RULE_TOKEN_OTHER && !token[0]) break;  // end of the value
    if (kind == RULE_TOKEN_BRACKET && token[0] == '{') {
      ++depth;
      continue;
    }
    if (kind == RULE_TOKEN_BRACKET && token[0] == '}') {
      if (depth == 0) break;
      if (--depth == 0) {
        done = true;
        break;
      }
      continue;
    }
    if (element == 0 && !(row = AppendRow(entry))) break;
    fill(row, element, token, length, kind);
    element = (element + 1) % size;
  }
  if (!done) {
    FreeEntry(entry);
    return nullptr;
  }
  return entry;
}

template <class Row>
void AppendEntry(DfList<RuleEntry<Row>>* list, RuleEntry<Row>* entry) {
  if (list->last)
    list->last->next = entry;
  else
    list->first = entry;
  list->last = entry;
}

// The page a name stands for, 0 for none. Action rows name a target in
// every row, and the vocabulary walks the page table for each: the answer
// is kept for the rest of the parse, as for feature and value names.
uint16_t PageId(ParseState* state, const char* name, size_t length) {
  if (!name) return 0;
  int32_t found = 0;
  int32_t id = 0;
  DfNameMapKept(&state->index->pageCache, name, length, &found, &id, [state, name](int32_t* known, int32_t* pageId) {
    uint16_t page = 0;
    *known = state->vocab->findPage(name, &page) ? 1 : 0;
    *pageId = page;
  });
  return found ? static_cast<uint16_t>(id) : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Public pieces

uint32_t RuleParseRef(const char* word) {
  uint32_t tag = 0;
  uint32_t number = 0;
  ParseRef(word, &tag, &number);
  return tag == RULE_TAG_NAME ? RULE_TAG_NAME : tag + number;
}

uint32_t RuleResolveRef(ParseState* state, const char* word, size_t length, int kind) {
  if (!word || kind < 0 || kind >= RULE_KIND_COUNT) return 0;
  uint32_t tag = 0;
  uint32_t number = 0;
  ParseRef(word, &tag, &number);
  if (tag == kKindTag[kind]) return tag + number;
  if (tag != RULE_TAG_NAME) return 0;
  // A name resolves only when its statement came earlier in the file; one
  // that does not links to nothing, which a lint run must see.
  uint32_t found = RuleNameLookup(state, word, length, kind);
  if (!found) DfNoteUnknownName(state, word);
  return found;
}

int RuleNameAdd(ParseState* state, const char* name, uint32_t number, int kind) {
  if (!name || !*name || kind < 0 || kind >= RULE_KIND_COUNT) return 0;
  return DfNameMapAdd(&state->index->ruleNames[kind], name, std::strlen(name), static_cast<int32_t>(number), 0);
}

uint32_t RuleNameLookup(const ParseState* state, const char* name, size_t length, int kind) {
  if (!name || kind < 0 || kind >= RULE_KIND_COUNT) return 0;
  int32_t number = 0;
  return DfNameMapFind(&state->index->ruleNames[kind], name, length, &number, nullptr)
             ? static_cast<uint32_t>(number)
             : 0;
}

void RuleNamesClear(ParseState* state) {
  for (DfNameMap& map : state->index->ruleNames) DfNameMapFree(&map);
}

JudgeEntry* RuleFindJudgeById(const ParseState* state, uint32_t id) {
  // A finished parse has dropped its id table: the first Judge of the list
  // with the id is the one the table named.
  if (!state->index->judgeIds) {
    for (JudgeEntry* judge = state->judges.first; judge; judge = judge->next)
      if (judge->id == id) return judge;
    return nullptr;
  }
  return DfIndexFindJudge(state->index, id);
}

JudgeEntry* RuleFindJudgeByName(const ParseState* state, const char* name, size_t length) {
  int32_t number = 0;
  if (!DfNameMapFind(&state->index->ruleNames[RULE_KIND_JUDGE], name, length, &number, nullptr)) return nullptr;
  return RuleFindJudgeById(state, static_cast<uint32_t>(number));
}

RuleTokenKind RuleScanToken(DfTokenBuffer* value, char* token) {
  size_t length = 0;
  return ScanToken(value, token, &length);
}

JudgePair* RuleCompileExpr(ParseState* state, DfTokenBuffer* value, uint32_t* pairs) {
  if (pairs) *pairs = 0;
  // The token and the growing code are working memory of the parse, kept in
  // its index from one expression to the next: only the finished code, at
  // its own length, goes into the parse's records. A block of its own for
  // each expression cost a heap allocation and a free twice per Judge.
  const size_t room = TokenRoom(value);
  char* token = WorkToken(state, room);
  if (!token) return nullptr;
  DfParseIndex* index = state->index;
  CodeBuffer out = {index->workCode, 0, index->workCodeRoom, 0, false};
  // The code grows by a step sized from the value (four bytes a pair, as
  // the text of an operand is rarely shorter).
  const size_t textLength = room - 2;
  out.step = static_cast<uint32_t>(textLength / 4 < 16 ? 16 : textLength / 4 > JUDGE_MAX_PAIRS ? JUDGE_MAX_PAIRS : textLength / 4);
  GroupEnd end = CompileGroup(state, value, token, &out, 0);
  index->workCode = out.pairs;
  index->workCodeRoom = out.capacity;
  // A ')' with no '(' closes the outermost "group": the code would end in
  // the group-end marker, which no check accepts.
  if (end != GROUP_END_OF_VALUE || out.failed || !out.count) return nullptr;
  auto* code = static_cast<JudgePair*>(DfAlloc(sizeof(JudgePair) * out.count));
  if (code) memcpy(code, out.pairs, sizeof(JudgePair) * out.count);
  if (code && pairs) *pairs = out.count;
  return code;
}

// ---------------------------------------------------------------------------
// Handlers

int DfHandleJudge(ParseState* state, DfLineTokens* tokens) {
  uint32_t id = StatementNumber(state, tokens, RULE_KIND_JUDGE);
  if (!id) return 0;
  tokens->value.length = 0;
  uint32_t pairs = 0;
  JudgePair* code = RuleCompileExpr(state, &tokens->value, &pairs);
  if (!code || !RuleCheckCode(code, pairs)) {
    DfFree(code);
    return 0;
  }
  JudgeEntry* judge = static_cast<JudgeEntry*>(DfAlloc(sizeof(JudgeEntry)));
  if (!judge) {
    DfFree(code);
    return 0;
  }
  judge->id = id;
  judge->codeLength = pairs * static_cast<uint32_t>(sizeof(JudgePair));
  judge->code = code;
  // A second judge with a used number is kept but the index (and so every
  // link and name) goes to the first.
  if (!DfIndexAddJudge(state->index, judge)) {
    DfFree(judge);
    DfFree(code);
    return 0;
  }
  if (state->judges.last)
    state->judges.last->next = judge;
  else
    state->judges.first = judge;
  state->judges.last = judge;
  return 1;
}

int DfHandleItem(ParseState* state, DfLineTokens* tokens) {
  uint32_t id = StatementNumber(state, tokens, RULE_KIND_ITEM);
  if (!id) return 0;
  auto fill = [state](DfItemRow* row, int element, const char* token, size_t length, RuleTokenKind) {
    switch (element) {
      case 0: {
        int32_t valueId = 0;
        if (DfLookupValue(state, token, length, &valueId)) row->valueId = static_cast<uint16_t>(valueId);
        break;
      }
      case 1: row->disableJudge = RuleResolveRef(state, token, length, RULE_KIND_JUDGE); break;
      case 2: row->cautionJudge = RuleResolveRef(state, token, length, RULE_KIND_JUDGE); break;
      default: row->lockJudge = RuleResolveRef(state, token, length, RULE_KIND_JUDGE); break;
    }
  };
  DfItemEntry* entry = ReadTuples<DfItemRow>(state, tokens, id, 4, fill);
  if (!entry) return 0;
  AppendEntry(&state->items, entry);
  return 1;
}

int DfHandleAction(ParseState* state, DfLineTokens* tokens) {
  uint32_t id = StatementNumber(state, tokens, RULE_KIND_ACTION);
  if (!id) return 0;
  auto fill = [state](DfActionRow* row, int element, const char* token, size_t length, RuleTokenKind kind) {
    if (element == 0) {
      uint16_t itemId = 0;
      if (uint16_t page = PageId(state, token, length)) {
        row->target = page;
        row->targetKind = 1;
      } else if (DfLookupFeature(state, token, length, &itemId, nullptr)) {
        row->target = itemId;
        row->targetKind = 0;
      }
      return;
    }
    int32_t valueId = 0;
    if (kind == RULE_TOKEN_NUMBER) {
      row->value = DfParseNumber(token);
    } else if (strcmp(token, "Default") == 0) {
      // The default as compiled so far: the target's block must come first.
      row->value = row->targetKind == 0 ? DfGetParseDefault(row->target, state->header) : 0;
    } else if (DfLookupValue(state, token, length, &valueId)) {
      row->value = valueId;
    }
  };
  DfActionEntry* entry = ReadTuples<DfActionRow>(state, tokens, id, 2, fill);
  if (!entry) return 0;
  AppendEntry(&state->actions, entry);
  return 1;
}

int DfHandleTransact(ParseState* state, DfLineTokens* tokens) {
  uint32_t id = StatementNumber(state, tokens, RULE_KIND_TRANSACT);
  if (!id) return 0;
  auto fill = [state](DfTransactRow* row, int element, const char* token, size_t length, RuleTokenKind) {
    if (element == 0)
      row->judge = RuleResolveRef(state, token, length, RULE_KIND_JUDGE);
    else
      row->action = RuleResolveRef(state, token, length, RULE_KIND_ACTION);
  };
  DfTransactEntry* entry = ReadTuples<DfTransactRow>(state, tokens, id, 2, fill);
  if (!entry) return 0;
  AppendEntry(&state->transacts, entry);
  return 1;
}

int DfHandleAlertAction(ParseState* state, DfLineTokens* tokens) {
  uint32_t id = StatementNumber(state, tokens, RULE_KIND_ALERTACTION);
  if (!id) return 0;
  auto fill = [state](DfAlertActionRow* row, int element, const char* token, size_t length, RuleTokenKind) {
    switch (element) {
      case 0: {
        uint16_t key = 0;
        if (DfLookupFeature(state, token, length, nullptr, &key)) row->answerKey = key;
        break;
      }
      case 1: row->transact = RuleResolveRef(state, token, length, RULE_KIND_TRANSACT); break;
      case 2: row->pageId = PageId(state, token, length); break;
      default: {
        uint16_t control = 0;
        if (state->vocab->findControl(token, &control)) row->controlId = control;
        break;
      }
    }
  };
  DfAlertActionEntry* entry = ReadTuples<DfAlertActionRow>(state, tokens, id, 4, fill);
  if (!entry) return 0;
  AppendEntry(&state->alertActions, entry);
  return 1;
}

int DfHandleAlert(ParseState* state, DfLineTokens* tokens) {
  uint32_t id = StatementNumber(state, tokens, RULE_KIND_ALERT);
  if (!id) return 0;
  auto fill = [state](DfAlertRow* row, int element, const char* token, size_t length, RuleTokenKind) {
    switch (element) {
      case 0: row->judge = RuleResolveRef(state, token, length, RULE_KIND_JUDGE); break;
      case 1: {
        uint16_t key = 0;
        if (state->vocab->findMessage(token, &key))
          row->messageKey = key;
        else
          DfNoteUnknownName(state, token);
        break;
      }
      case 2: row->icon = static_cast<uint16_t>(DfLookupName(kIcons, token, kAlertWordUnknown)); break;
      case 3: row->buttons = static_cast<uint16_t>(DfLookupName(kButtons, token, kAlertWordUnknown)); break;
      case 4: row->timing = static_cast<uint16_t>(DfLookupName(kTimings, token, kAlertWordUnknown)); break;
      default: row->alertAction = RuleResolveRef(state, token, length, RULE_KIND_ALERTACTION); break;
    }
  };
  DfAlertEntry* entry = ReadTuples<DfAlertRow>(state, tokens, id, 6, fill);
  if (!entry) return 0;
  AppendEntry(&state->alerts, entry);
  return 1;
}

int DfHandleExclusive(ParseState* state, DfLineTokens* tokens) {
  DfTokenBuffer* value = &tokens->value;
  value->length = 0;
  char* token = WorkToken(state, TokenRoom(value));
  if (!token) {
    DfExclusiveListFree(state);
    return 0;
  }
  int depth = 0;
  int element = 0;
  DfExclusiveEntry* entry = nullptr;
  int result = 0;
  for (;;) {
    size_t length = 0;
    RuleTokenKind kind = ScanToken(value, token, &length);
    if (kind == RULE_TOKEN_OTHER && !token[0]) break;  // block never closed
    if (kind == RULE_TOKEN_BRACKET && token[0] == '{') {
      ++depth;
      continue;
    }
    if (kind == RULE_TOKEN_BRACKET && token[0] == '}') {
      if (depth == 0) break;
      if (--depth == 0) {
        result = 1;
        break;
      }
      continue;
    }
    if (element == 0) {
      // Each tuple joins the list at once.
      entry = static_cast<DfExclusiveEntry*>(DfAlloc(sizeof(DfExclusiveEntry)));
      if (!entry) {
        // No memory: the whole Exclusive list goes, earlier statements too.
        DfExclusiveListFree(state);
        break;
      }
      if (state->exclusives.last)
        state->exclusives.last->next = entry;
      else
        state->exclusives.first = entry;
      state->exclusives.last = entry;
    }
    switch (element) {
      case 0: DfLookupFeature(state, token, length, nullptr, &entry->featureKey); break;
      case 1: entry->disableJudge = RuleResolveRef(state, token, length, RULE_KIND_JUDGE); break;
      case 2: entry->cautionJudge = RuleResolveRef(state, token, length, RULE_KIND_JUDGE); break;
      case 3: entry->item = RuleResolveRef(state, token, length, RULE_KIND_ITEM); break;
      case 4: entry->alert = RuleResolveRef(state, token, length, RULE_KIND_ALERT); break;
      case 5: entry->transact1 = RuleResolveRef(state, token, length, RULE_KIND_TRANSACT); break;
      case 6: entry->transact2 = RuleResolveRef(state, token, length, RULE_KIND_TRANSACT); break;
      default: entry->lockJudge = RuleResolveRef(state, token, length, RULE_KIND_JUDGE); break;
    }
    element = (element + 1) % 8;
  }
  return result;
}
