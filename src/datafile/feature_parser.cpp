// Feature blocks of the data file: "OpenUI" ... "CloseUI" with their option
// lines, default lines and the statements that fill option data (value
// blocks, paper rows and sizes, tray papers, font substitutions, command
// pairs), and the parse-time default of an item that Action rules read.
#include <cstring>

#include "datafile/df_alloc.h"
#include "datafile/feature_parser.h"
#include "datafile/parse_index.h"
#include "datafile/value_readers.h"

namespace {

const DfNameNumber kFeatureTypes[] = {
    {"PickOne", DF_TYPE_PICKONE},   {"PickMany", DF_TYPE_PICKMANY}, {"Boolean", DF_TYPE_BOOLEAN},
    {"Numeric", DF_TYPE_NUMERIC},   {"String", DF_TYPE_STRING},     {"PickPage", DF_TYPE_PICKPAGE},
    {"PickSlot", DF_TYPE_PICKSLOT}, {"FontTbl", DF_TYPE_FONTTBL},   {"Identity", DF_TYPE_IDENTITY},
    {"TypeUnknown", DF_TYPE_UNKNOWN}, {nullptr, 0},
};

const DfNameNumber kCharSets[] = {
    {"MultiByte", 0x1}, {"ASCII", 0x2}, {"Numeric", 0x4}, {"Capital", 0x8}, {"Small", 0x10},
    {nullptr, 0},
};

const DfNameNumber kDisplay[] = {
    {"Password", 0x100}, {"ShowCapital", 0x200}, {"ShowSmall", 0x400}, {nullptr, 0},
};

inline uint16_t KindOf(const DfUiRecord* r) { return r->type & DF_TYPE_KIND_MASK; }
inline bool IsListKind(const DfUiRecord* r) { return (r->type & (DF_TYPE_PICKONE | DF_TYPE_PICKMANY)) != 0; }

inline char Peek(const DfTokenBuffer* b) { return b->text[b->length]; }

void SkipBlanks(DfTokenBuffer* b) {
  while (DfIsClass(static_cast<unsigned char>(Peek(b)), CC_BLANK | CC_EOL)) ++b->length;
}

// The record's option data, created (and owned by the record) when missing.
DfOptionData* EnsureOptions(DfUiRecord* r) {
  if (!r->options) {
    r->options = static_cast<DfOptionData*>(DfAlloc(sizeof(DfOptionData)));
    if (!r->options) return nullptr;
    r->ownsOptions = true;
  }
  return r->options;
}

template <class Block>
Block* EnsureBlock(DfUiRecord* r, Block* DfOptionData::*field) {
  DfOptionData* data = EnsureOptions(r);
  if (!data) return nullptr;
  if (!(data->*field)) data->*field = static_cast<Block*>(DfAlloc(sizeof(Block)));
  return data->*field;
}

// Appends a new option with `valueId` and `text` (taken over) unless the
// list has that value id already: then the first stays and the new one is
// dropped.
void AddOption(DfUiRecord* r, uint16_t valueId, char* text) {
  DfOptionData* data = EnsureOptions(r);
  if (!data || DfFindOption(data, valueId)) {
    DfFree(text);
    return;
  }
  DfOptionNode* option = static_cast<DfOptionNode*>(DfAlloc(sizeof(DfOptionNode)));
  if (!option) {
    DfFree(text);
    return;
  }
  option->valueId = valueId;
  option->text = text;
  if (data->last)
    data->last->next = option;
  else
    data->first = option;
  data->last = option;
  ++data->count;
}

// The record that statements inside the open block address: the first
// record with the open key (for a variant block, its base record).
DfUiRecord* OpenRecord(ParseState* state) { return state->openName ? state->openRecord : nullptr; }

// The record with the open key and variant (default lines, CloseUI and
// OptionCommand, so that a variant has its own).
DfUiRecord* OpenVariantRecord(ParseState* state) { return state->openName ? state->openVariantRecord : nullptr; }

// The option that the second option of a paper/tray/font statement names,
// when the open feature is of `kind`. Options of another kind have no room
// for that data, so the statement builds nothing for them.
DfOptionNode* NamedOption(ParseState* state, DfLineTokens* tokens, uint16_t kind) {
  DfUiRecord* r = OpenRecord(state);
  if (!r || KindOf(r) != kind) return nullptr;
  int32_t valueId = 0;
  if (!DfLookupValue(state, tokens->option2.text, tokens->option2.length, &valueId)) return nullptr;
  return DfFindOption(r->options, static_cast<uint16_t>(valueId));
}

// Reads up to `count` decimal numbers from inside the quoted part of the
// value (the cursor just past its opening quote), stopping at the closing
// quote or the end. The number of values read. *outOfRange is set when one
// of them does not fit 32 signed bits.
int ReadQuotedInts(DfTokenBuffer* b, int32_t* out, int count, bool* outOfRange) {
  int n = 0;
  while (n < count) {
    SkipBlanks(b);
    char c = Peek(b);
    if (!c || c == '"') break;
    uint32_t before = b->length;
    out[n++] = DfNextInt(b, nullptr, outOfRange);
    if (b->length == before) ++b->length;  // not a number: step over it
  }
  return n;
}

// The feature type of an "OpenUI" value; *sourceKey gets the source of an
// Identity ("Identity *Feature"), 0 otherwise.
uint16_t ParseUiType(ParseState* state, DfTokenBuffer* value, uint16_t* sourceKey) {
  *sourceKey = 0;
  char* text = value->text;
  size_t i = 0;
  while (DfIsClass(static_cast<unsigned char>(text[i]), CC_BLANK)) ++i;
  size_t start = i;
  while (text[i] && text[i] != '|' && !DfIsClass(static_cast<unsigned char>(text[i]), CC_BLANK | CC_EOL)) ++i;
  char saved = text[i];
  text[i] = 0;
  uint32_t type = DfLookupName(kFeatureTypes, text + start, DF_TYPE_PICKONE);
  text[i] = saved;
  if (type == DF_TYPE_IDENTITY) {
    while (DfIsClass(static_cast<unsigned char>(text[i]), CC_BLANK)) ++i;
    if (text[i] == '*') {
      value->length = static_cast<uint32_t>(i);
      size_t length = 0;
      char* name = DfNextWord(value, nullptr, &length);
      uint16_t key = 0;
      if (name && DfLookupFeature(state, name, length, nullptr, &key)) *sourceKey = key;
    }
    return static_cast<uint16_t>(type);
  }
  if (const char* bar = strchr(text + i, '|')) {
    value->length = static_cast<uint32_t>(bar + 1 - text);
    char* word = DfNextWord(value, nullptr);
    type |= DfLookupName(kFeatureTypes, word, DF_TYPE_PICKONE);
  }
  return static_cast<uint16_t>(type);
}

}  // namespace

// ---------------------------------------------------------------------------
// OpenUI / CloseUI

int DfHandleOpenUI(ParseState* state, DfLineTokens* tokens) {
  if (state->openName || tokens->option1.text[0] != '*') return 0;
  const char* name = tokens->option1.text + 1;
  uint16_t itemId = 0;
  uint16_t key = 0;
  if (!DfLookupFeature(state, name, tokens->option1.length - 1, &itemId, &key)) return 0;
  DfUiRecord* record = static_cast<DfUiRecord*>(DfAlloc(sizeof(DfUiRecord)));
  char* openName = DfStrDup(name);
  if (!record || !openName) {
    DfFree(record);
    DfFree(openName);
    return 0;
  }
  DfParseHeader* header = state->header;
  DfUiRecord* base = tokens->option2.text[0] ? DfIndexFindFeature(state->index, key) : nullptr;
  if (base) {
    // A variant: the base's description with its own number. Option data
    // and the command pair are shared with the base, not copied.
    *record = *base;
    record->next = nullptr;
    record->variant = static_cast<uint16_t>(DfParseNumber(tokens->option2.text));
    record->ownsOptions = false;
    record->ownsCommands = false;
  } else {
    uint16_t sourceKey = 0;
    record->key = key;
    record->itemId = itemId;
    record->type = ParseUiType(state, &tokens->value, &sourceKey);
    if (sourceKey) {
      record->variant = sourceKey;
      if (DfUiRecord* source = DfIndexFindFeature(state->index, sourceKey)) {
        // An Identity takes over its source's options by reference.
        record->type |= source->type;
        record->defaultIndex = source->defaultIndex;
        record->options = source->options;
        record->ownsOptions = false;
      }
    }
  }
  if (!DfIndexAddFeature(state->index, record)) {
    DfFree(record);
    DfFree(openName);
    return 0;
  }
  if (!base) {
    int slot = DfSlotIndex(itemId);
    if (slot >= 0) header->slots[slot] = record;
  }
  state->openName = openName;
  state->openRecord = DfIndexFindFeature(state->index, record->key);
  state->openVariantRecord = DfIndexFindFeatureVariant(state->index, record->key, record->variant);
  state->openHasDefault = false;
  state->openKey = record->key;
  state->openVariant = record->variant;
  if (header->lastFeature)
    header->lastFeature->next = record;
  else
    header->firstFeature = record;
  header->lastFeature = record;
  return 1;
}

int DfHandleCloseUI(ParseState* state, DfLineTokens* tokens) {
  if (DfUiRecord* r = OpenVariantRecord(state); r && (r->type & DF_TYPE_PICKONE)) {
    int32_t position = 0;
    int32_t found = -1;
    const DfOptionData* data = r->options;
    for (const DfOptionNode* o = data ? data->first : nullptr; o; o = o->next, ++position) {
      if (o->valueId == static_cast<uint16_t>(r->defaultIndex)) {
        found = position;
        break;
      }
    }
    int32_t count = data ? static_cast<int32_t>(data->count) : 0;
    bool keepsPosition = r->variant != 0 && r->defaultIndex >= 0 && r->defaultIndex < count;
    if (r->variant != 0 && !state->openHasDefault) {
      // A variant or Identity without a default line keeps the position it
      // copied. Reading that position as a value id would move it to the
      // option whose value id happens to equal it (value id 1 is a paper).
      if (!keepsPosition) r->defaultIndex = 0;
    } else if (found >= 0) {
      r->defaultIndex = found;
    } else if (!keepsPosition) {
      r->defaultIndex = 0;
    }
  }
  state->openHasDefault = false;
  DfFree(state->openName);
  state->openName = nullptr;
  state->openKey = 0;
  state->openVariant = 0;
  state->openRecord = nullptr;
  state->openVariantRecord = nullptr;
  state->keywordHint = 0;
  return 1;
}

// ---------------------------------------------------------------------------
// Option and default lines

int DfHandleOptionLine(ParseState* state, DfLineTokens* tokens) {
  DfUiRecord* r = OpenRecord(state);
  if (!r) return 1;
  DfTokenBuffer* value = &tokens->value;
  value->length = 0;
  if (IsListKind(r)) {
    if (tokens->option1.text[0]) {
      int32_t valueId = 0;
      if (!DfLookupValue(state, tokens->option1.text, tokens->option1.length, &valueId)) return 1;
      char* text = value->text[0] ? DfNextString(value, nullptr) : nullptr;
      AddOption(r, static_cast<uint16_t>(valueId), text);
      return 1;
    }
    // "IDList { Name { Name "text" } ... }": several options at once.
    char* word = DfNextWord(value, nullptr);
    if (!word || strcmp(word, "IDList") != 0 || !DfSkipPast(value, '{')) return 1;
    for (;;) {
      SkipBlanks(value);
      char c = Peek(value);
      if (!c || c == '}') break;
      char term = 0;
      if (c == '{') {
        ++value->length;
        size_t length = 0;
        char* name = DfNextWord(value, &term, &length);
        int32_t valueId = 0;
        if (!DfLookupValue(state, name, length, &valueId)) break;
        char* text = nullptr;
        if (term != '}') {
          text = DfNextString(value, nullptr);
          SkipBlanks(value);
          if (Peek(value) != '}') {
            DfFree(text);
            break;  // a group must close right after its text
          }
          ++value->length;
        }
        AddOption(r, static_cast<uint16_t>(valueId), text);
        continue;
      }
      size_t length = 0;
      char* name = DfNextWord(value, &term, &length);
      int32_t valueId = 0;
      if (!DfLookupValue(state, name, length, &valueId)) break;
      AddOption(r, static_cast<uint16_t>(valueId), nullptr);
      if (term == '}') break;
    }
    return 1;
  }
  // Not a list. Only a Boolean has texts per value; a Numeric or String
  // feature's block is of another size and meaning, so an option line there
  // builds nothing rather than a block of the wrong kind.
  uint16_t kind = KindOf(r);
  if (kind == DF_TYPE_NUMERIC || kind == DF_TYPE_STRING) return 1;
  DfBooleanBlock* block = EnsureBlock(r, &DfOptionData::boolean);
  if (!block || !value->text[0]) return 1;
  char* text = DfNextString(value, nullptr);
  if (!text) return 1;
  char** target = strcmp(tokens->option1.text, "True") == 0 ? &block->textTrue : &block->textFalse;
  DfFree(*target);
  *target = text;
  return 1;
}

int DfHandleDefault(ParseState* state, DfLineTokens* tokens) {
  DfUiRecord* r = OpenVariantRecord(state);
  if (!r) return 1;
  state->openHasDefault = true;
  DfTokenBuffer* value = &tokens->value;
  // The value up to its first blank.
  size_t n = strcspn(value->text, " \t\r\n");
  value->text[n] = 0;
  const char* word = value->text;
  uint16_t kind = KindOf(r);
  if (r->type & DF_TYPE_PICKONE) {
    int32_t valueId = 0;
    if (DfLookupValue(state, word, n, &valueId)) r->defaultIndex = valueId;
  } else if (kind == DF_TYPE_BOOLEAN) {
    if (DfBooleanBlock* block = EnsureBlock(r, &DfOptionData::boolean))
      block->defaultValue = strcmp(word, "True") == 0 ? 1 : 0;
  } else if (kind == DF_TYPE_STRING) {
    int32_t valueId = 0;
    if (DfLookupValue(state, word, n, &valueId)) {
      if (DfStringBlock* block = EnsureBlock(r, &DfOptionData::string))
        block->defaultValueId = static_cast<uint16_t>(valueId);
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Value blocks

int DfHandleNumericValue(ParseState* state, DfLineTokens* tokens) {
  DfUiRecord* r = OpenRecord(state);
  if (!r) return 1;
  DfNumericBlock* block = EnsureBlock(r, &DfOptionData::numeric);
  if (!block) return 1;
  *block = {};
  DfTokenBuffer* value = &tokens->value;
  value->length = 0;
  if (value->text[0] != '"') block->lead = static_cast<uint16_t>(DfNextInt(value, nullptr));
  if (!DfSkipPast(value, '"')) return 1;
  int32_t n[8] = {};
  bool outOfRange = false;
  ReadQuotedInts(value, n, 8, &outOfRange);
  // The default and the limits are compared and stepped between by every
  // reader; the scale multiplies values by its numerator.
  if (outOfRange) return DfRefuseOverflow(state);
  block->param1 = static_cast<uint16_t>(n[0]);
  block->defaultValue = n[1];
  block->minimum = n[2];
  block->maximum = n[3];
  block->param2 = static_cast<uint16_t>(n[4]);
  block->param3 = static_cast<uint16_t>(n[5]);
  block->scaleNumerator = static_cast<uint16_t>(n[6]);
  block->scaleDenominator = static_cast<uint16_t>(n[7]);
  return 1;
}

int DfHandleStringValue(ParseState* state, DfLineTokens* tokens) {
  DfUiRecord* r = OpenRecord(state);
  if (!r) return 1;
  DfStringBlock* block = EnsureBlock(r, &DfOptionData::string);
  if (!block) return 1;
  block->param1 = 0;
  block->charSet = 0;
  block->display = 0;
  DfTokenBuffer* value = &tokens->value;
  value->length = 0;
  block->param1 = static_cast<uint16_t>(DfNextInt(value, nullptr));
  char term = 0;
  char* word = DfNextWord(value, &term);
  block->charSet = static_cast<uint16_t>(DfLookupName(kCharSets, word, 0x1));
  // The bar may have ended the character-set word already.
  if (term == '|' || DfSkipPast(value, '|')) {
    char* display = DfNextWord(value, nullptr);
    block->display = static_cast<uint16_t>(DfLookupName(kDisplay, display, 0));
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Paper, tray and font-table option data

int DfHandlePageValue(ParseState* state, DfLineTokens* tokens) {
  DfOptionNode* option = NamedOption(state, tokens, DF_TYPE_PICKPAGE);
  if (!option) return 1;
  DfTokenBuffer* value = &tokens->value;
  value->length = 0;
  DfPrintAreaRow row = {};
  char term = 0;
  size_t length = 0;
  char* word = DfNextWord(value, &term, &length);
  int32_t number = 0;
  if (DfProbeValue(state, word, length, &number))
    row.resolution = static_cast<uint16_t>(number);
  else if (word && *word && DfIsAllDigits(word))
    row.resolution = static_cast<uint16_t>(DfParseNumber(word));
  if (!row.resolution || term == '"') return 1;
  word = DfNextWord(value, &term, &length);
  if (!DfLookupValue(state, word, length, &number)) return 1;
  row.orientation = static_cast<uint16_t>(number);
  bool inQuotes = term == '"';
  if (!inQuotes) {
    SkipBlanks(value);
    if (Peek(value) != '"') {
      // A condition: feature name and value.
      word = DfNextWord(value, &term, &length);
      if (!DfLookupFeature(state, word, length, nullptr, &row.conditionKey)) return 1;
      word = term == '"' ? nullptr : DfNextWord(value, &term, &length);
      if (!word || !*word) return 1;
      if (DfProbeValue(state, word, length, &number))
        row.conditionValue = static_cast<uint16_t>(number);
      else
        row.conditionValue = strcmp(word, "True") == 0 ? 1 : 0;
      inQuotes = term == '"';
    }
  }
  if (!inQuotes && !DfSkipPast(value, '"')) return 1;
  int32_t n[6] = {};
  bool outOfRange = false;
  ReadQuotedInts(value, n, 6, &outOfRange);
  // Readers compute the printable rectangle's right and bottom edges as
  // left + width and top + length: both sums must fit too.
  int32_t edge;
  if (outOfRange || __builtin_add_overflow(n[0], n[2], &edge) || __builtin_add_overflow(n[1], n[3], &edge))
    return DfRefuseOverflow(state);
  row.left = n[0];
  row.top = n[1];
  row.printableWidth = n[2];
  row.printableLength = n[3];
  row.paperWidth = n[4];
  row.paperLength = n[5];
  DfPrintAreaRow* copy = static_cast<DfPrintAreaRow*>(DfAlloc(sizeof(DfPrintAreaRow)));
  if (!copy) return 1;
  *copy = row;
  if (option->lastRow)
    option->lastRow->next = copy;
  else
    option->firstRow = copy;
  option->lastRow = copy;
  return 1;
}

int DfHandlePageMMValue(ParseState* state, DfLineTokens* tokens) {
  DfOptionNode* option = NamedOption(state, tokens, DF_TYPE_PICKPAGE);
  if (!option) return 1;
  DfTokenBuffer* value = &tokens->value;
  value->length = 0;
  if (!DfSkipPast(value, '"')) return 1;
  int32_t n[2] = {};
  bool outOfRange = false;
  int read = ReadQuotedInts(value, n, 2, &outOfRange);
  if (outOfRange) return DfRefuseOverflow(state);
  if (read >= 1) option->paperWidth = n[0];
  if (read >= 2) option->paperLength = n[1];
  return 1;
}

int DfHandleSlotPaper(ParseState* state, DfLineTokens* tokens) {
  DfOptionNode* option = NamedOption(state, tokens, DF_TYPE_PICKSLOT);
  if (!option) return 1;
  DfTokenBuffer* value = &tokens->value;
  value->length = 0;
  if (!DfSkipPast(value, '{')) return 1;
  // A name and its blank take at least two characters: this bounds the count.
  uint32_t left = static_cast<uint32_t>(strlen(value->text + value->length));
  uint32_t room = left / 2 + 1;
  uint16_t* papers = static_cast<uint16_t*>(DfAlloc(sizeof(uint16_t) * room));
  if (!papers) return 1;
  int32_t count = 0;
  for (;;) {
    char term = 0;
    size_t length = 0;
    char* name = DfNextWord(value, &term, &length);
    if (!name) break;
    if (!*name && term == '}') break;
    int32_t valueId = 0;
    if (!DfLookupValue(state, name, length, &valueId) || static_cast<uint32_t>(count) >= room) {
      DfFree(papers);  // one unknown name drops the whole list
      return 1;
    }
    papers[count++] = static_cast<uint16_t>(valueId);
    if (term == '}') break;
  }
  DfFree(option->papers);
  option->papers = count ? papers : nullptr;
  option->paperCount = count;
  if (!count) DfFree(papers);
  return 1;
}

int DfHandleTtfs(ParseState* state, DfLineTokens* tokens) {
  DfOptionNode* option = NamedOption(state, tokens, DF_TYPE_FONTTBL);
  if (!option) return 1;
  DfTokenBuffer* value = &tokens->value;
  value->length = 0;
  char* word = DfNextWord(value, nullptr);
  if (!word || strcmp(word, "IDList") != 0 || !DfSkipPast(value, '{')) return 1;
  // A group needs at least six characters ({ "" "" }), so this bounds the
  // number of pairs.
  uint32_t left = static_cast<uint32_t>(strlen(value->text + value->length));
  uint32_t room = left / 4 + 1;
  char** trueType = static_cast<char**>(DfAlloc(sizeof(char*) * room));
  char** device = static_cast<char**>(DfAlloc(sizeof(char*) * room));
  if (!trueType || !device) {
    DfFree(trueType);
    DfFree(device);
    return 1;
  }
  int32_t count = 0;
  for (;;) {
    SkipBlanks(value);
    if (Peek(value) != '{' || static_cast<uint32_t>(count) >= room) break;
    ++value->length;
    char* first = DfNextString(value, nullptr);
    char* second = first ? DfNextString(value, nullptr) : nullptr;
    SkipBlanks(value);
    if (!first || !second || Peek(value) != '}') {
      DfFree(first);
      DfFree(second);
      break;
    }
    ++value->length;
    trueType[count] = first;
    device[count] = second;
    ++count;
  }
  for (int32_t i = 0; i < option->pairCount; ++i) {
    DfFree(option->trueTypeNames[i]);
    DfFree(option->deviceFontNames[i]);
  }
  DfFree(option->trueTypeNames);
  DfFree(option->deviceFontNames);
  if (!count) {
    DfFree(trueType);
    DfFree(device);
    trueType = device = nullptr;
  }
  option->trueTypeNames = trueType;
  option->deviceFontNames = device;
  option->pairCount = count;
  return 1;
}

int DfHandleOptionCommand(ParseState* state, DfLineTokens* tokens) {
  DfUiRecord* r = OpenVariantRecord(state);
  if (!r) return 1;
  DfTokenBuffer* value = &tokens->value;
  value->length = 0;
  if (!DfSkipPast(value, '{')) return 1;
  char next = 0;
  char* prefix = DfNextString(value, &next);
  char* suffix = next ? DfNextString(value, nullptr) : nullptr;
  if (r->commands && r->ownsCommands) {
    // The record's own pair: replace its strings.
    DfFree(r->commands->prefix);
    DfFree(r->commands->suffix);
  } else {
    // No pair yet, or the base's: a pair of its own; the base's stays.
    DfCommandPair* pair = static_cast<DfCommandPair*>(DfAlloc(sizeof(DfCommandPair)));
    if (!pair) {
      DfFree(prefix);
      DfFree(suffix);
      return 1;
    }
    r->commands = pair;
    r->ownsCommands = true;
  }
  r->commands->prefix = prefix;
  r->commands->suffix = suffix;
  return 1;
}

// ---------------------------------------------------------------------------
// Parse-time defaults

int32_t DfGetParseDefault(uint16_t itemId, const DfParseHeader* header) {
  if (!itemId || !header) return 0;
  const DfUiRecord* r = nullptr;
  int slot = DfSlotIndex(itemId);
  if (slot >= 0) {
    r = header->slots[slot];
  } else {
    for (r = header->firstFeature; r && r->itemId != itemId;) r = r->next;
  }
  if (!r || !r->options) return 0;
  const DfOptionData* data = r->options;
  switch (r->type & 0xFF) {
    case DF_TYPE_PICKONE: {
      int32_t position = 0;
      for (const DfOptionNode* o = data->first; o; o = o->next, ++position)
        if (position == r->defaultIndex) return o->valueId;
      return 0;
    }
    case DF_TYPE_BOOLEAN:
      return data->boolean ? data->boolean->defaultValue : 0;
    case DF_TYPE_NUMERIC:
      return data->numeric ? data->numeric->defaultValue : 0;
    case DF_TYPE_STRING:
      return data->string ? data->string->defaultValueId : 0;
    default:
      return 0;
  }
}
