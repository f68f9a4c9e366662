// Printer commands of the data file: command strings, the five command
// groups with their nested, judged command lists, and the device-font and
// font-cartridge lists. The job-header builder of the graphics library walks
// what is built here (through the image).
#include <cstring>

#include "datafile/df_alloc.h"
#include "datafile/command_parser.h"
#include "datafile/parse_index.h"
#include "datafile/rule_compiler.h"
#include "datafile/value_readers.h"

namespace {

const DfNameNumber kCommandEntries[] = {{"Command", 1}, {"Type", 2}, {nullptr, 0}};
const DfNameNumber kCommandEntryTypes[] = {
    {"GroupType", DF_CMD_FEATURE}, {"StringType", DF_CMD_STRING}, {"FontType", DF_CMD_FONTS},
    {nullptr, 0}};
const DfNameNumber kCommandGroups[] = {
    {"JobStart", 1}, {"JobEnd", 2}, {"PageStart", 3}, {"PageEnd", 4}, {"DocReset", 5}, {nullptr, 0}};

// Header slot of each group number (1-5 above): the header keeps JobStart,
// JobEnd, DocReset, PageStart, PageEnd.
const DfCommandGroup kGroupSlot[] = {DF_GROUP_JOBSTART, DF_GROUP_JOBSTART, DF_GROUP_JOBEND,
                                     DF_GROUP_PAGESTART, DF_GROUP_PAGEEND, DF_GROUP_DOCRESET};

inline char Peek(const DfTokenBuffer* b) { return b->text[b->length]; }

void SkipSpace(DfTokenBuffer* b) {
  while (DfIsClass(static_cast<unsigned char>(Peek(b)), CC_BLANK | CC_EOL)) ++b->length;
}

void SkipBlanksOnLine(DfTokenBuffer* b) {
  while (DfIsClass(static_cast<unsigned char>(Peek(b)), CC_BLANK)) ++b->length;
}

void SkipRestOfLine(DfTokenBuffer* b) {
  while (Peek(b) && !DfIsClass(static_cast<unsigned char>(Peek(b)), CC_EOL)) ++b->length;
}

// True when the text at the cursor is `word` followed by a character that
// cannot continue it.
bool AtWord(const DfTokenBuffer* b, const char* word) {
  size_t n = strlen(word);
  const char* p = b->text + b->length;
  return strncmp(p, word, n) == 0 && !DfIsClass(static_cast<unsigned char>(p[n]), CC_KEYWORD);
}

struct Branch {
  DfCommandNode* first;
  DfCommandNode* last;
};

void Append(Branch* branch, DfCommandNode* node) {
  if (branch->last)
    branch->last->next = node;
  else
    branch->first = node;
  branch->last = node;
}

DfCommandList* ParseList(ParseState* state, DfTokenBuffer* b, bool allowElse, int depth);

DfCommandNode* NewNode(uint16_t kind) {
  DfCommandNode* node = static_cast<DfCommandNode*>(DfAlloc(sizeof(DfCommandNode)));
  if (node) node->kind = kind;
  return node;
}

// A "Command" entry's nested list, as a kind-3 node (null when empty).
DfCommandNode* ParseConditional(ParseState* state, DfTokenBuffer* b, int depth, bool* stop) {
  size_t length = 0;
  char* word = DfNextWord(b, nullptr, &length);
  uint32_t judge = word ? RuleResolveRef(state, word, length, RULE_KIND_JUDGE) : 0;
  // Without a brace there is no list to read: the entry is not stored.
  if (!DfSkipPast(b, '{')) {
    *stop = true;
    return nullptr;
  }
  DfCommandList* list = ParseList(state, b, judge != 0, depth + 1);
  if (!list) return nullptr;
  list->judgeRef = judge;
  DfCommandNode* node = NewNode(DF_CMD_LIST);
  if (!node) {
    DfCommandListFree(list);
    return nullptr;
  }
  node->list = list;
  return node;
}

DfCommandNode* ParseTyped(ParseState* state, DfTokenBuffer* b) {
  char term = 0;
  char* word = DfNextWord(b, &term);
  uint16_t type = static_cast<uint16_t>(DfLookupName(kCommandEntryTypes, word, 0));
  if (type == DF_CMD_FEATURE) {
    size_t length = 0;
    char* name =
        term && !DfIsClass(static_cast<unsigned char>(term), CC_EOL) ? DfNextWord(b, &term, &length) : nullptr;
    uint16_t key = 0;
    if (!DfLookupFeature(state, name, length, nullptr, &key)) {
      if (!DfIsClass(static_cast<unsigned char>(term), CC_EOL)) SkipRestOfLine(b);
      return nullptr;
    }
    int32_t variant = 0;
    // An optional variant number, on the same line only.
    if (term && !DfIsClass(static_cast<unsigned char>(term), CC_EOL)) {
      SkipBlanksOnLine(b);
      char c = Peek(b);
      if ((c >= '0' && c <= '9') || c == '-') variant = DfNextInt(b, nullptr);
    }
    DfCommandNode* node = NewNode(DF_CMD_FEATURE);
    if (node) {
      node->featureKey = key;
      node->variant = static_cast<int16_t>(variant);
    }
    return node;
  }
  if (type == DF_CMD_STRING) {
    int32_t id = DfNextInt(b, nullptr);
    if (!id) return nullptr;
    DfCommandNode* node = NewNode(DF_CMD_STRING);
    if (node) node->stringId = static_cast<uint32_t>(id);
    return node;
  }
  if (type == DF_CMD_FONTS) return NewNode(DF_CMD_FONTS);
  return nullptr;
}

// Reads entries into `branch` up to its closing brace (consumed) or the end.
void ParseBranch(ParseState* state, DfTokenBuffer* b, Branch* branch, int depth) {
  for (;;) {
    char* word = DfNextWord(b, nullptr);
    uint32_t entry = DfLookupName(kCommandEntries, word, 0);
    // The entry word's own terminator is consumed with it, so the colon
    // searched for here is the next one: write "Type : ...", not "Type: ...".
    if (!entry || !DfSkipPast(b, ':')) return;
    bool stop = false;
    DfCommandNode* node = nullptr;
    if (entry == 1) {
      if (depth >= DF_MAX_COMMAND_DEPTH) {
        // Too deep to follow: give up on the rest of this list.
        b->length += static_cast<uint32_t>(strlen(b->text + b->length));
        return;
      }
      node = ParseConditional(state, b, depth, &stop);
    } else {
      node = ParseTyped(state, b);
    }
    if (node) Append(branch, node);
    if (stop) return;
    SkipSpace(b);
    char c = Peek(b);
    if (c == '}') {
      ++b->length;
      return;
    }
    if (!c) return;
  }
}

DfCommandList* ParseList(ParseState* state, DfTokenBuffer* b, bool allowElse, int depth) {
  Branch then = {};
  Branch otherwise = {};
  ParseBranch(state, b, &then, depth);
  if (allowElse) {
    SkipSpace(b);
    if (AtWord(b, "ElseIf")) {
      DfNextWord(b, nullptr);
      if (DfSkipPast(b, ':')) {
        if (depth >= DF_MAX_COMMAND_DEPTH) {
          b->length += static_cast<uint32_t>(strlen(b->text + b->length));
        } else {
          bool stop = false;
          // The ElseIf list nests: its own ElseIf/Else attach to it.
          if (DfCommandNode* node = ParseConditional(state, b, depth, &stop)) Append(&otherwise, node);
        }
      }
    } else if (AtWord(b, "Else")) {
      DfNextWord(b, nullptr);
      if (DfSkipPast(b, '{')) ParseBranch(state, b, &otherwise, depth);
    }
  }
  DfCommandList* list = nullptr;
  if (then.first || otherwise.first) list = static_cast<DfCommandList*>(DfAlloc(sizeof(DfCommandList)));
  if (!list) {
    // Empty lists are discarded (and so is everything on no memory).
    DfCommandBranchFree(then.first);
    DfCommandBranchFree(otherwise.first);
    return nullptr;
  }
  list->first = then.first;
  list->elseFirst = otherwise.first;
  return list;
}

// "IDList { { "name" id } ... }" into a new array; the count of groups read
// whole.
DfFontEntry* ParseFontList(DfTokenBuffer* b, int32_t* count) {
  *count = 0;
  b->length = 0;
  char* word = DfNextWord(b, nullptr);
  if (!word || strcmp(word, "IDList") != 0 || !DfSkipPast(b, '{')) return nullptr;
  // A group takes at least five characters ({ "x" }).
  uint32_t room = static_cast<uint32_t>(strlen(b->text + b->length)) / 4 + 1;
  DfFontEntry* fonts = static_cast<DfFontEntry*>(DfAlloc(sizeof(DfFontEntry) * room));
  if (!fonts) return nullptr;
  int32_t n = 0;
  for (;;) {
    SkipSpace(b);
    if (Peek(b) != '{' || static_cast<uint32_t>(n) >= room) break;
    ++b->length;
    char next = 0;
    char* name = DfNextString(b, &next);
    if (!name) break;
    int32_t id = next ? DfNextInt(b, nullptr) : 0;
    SkipSpace(b);
    if (Peek(b) != '}') {
      DfFree(name);
      break;
    }
    ++b->length;
    fonts[n].id = id;
    fonts[n].name = name;
    ++n;
  }
  if (!n) {
    DfFree(fonts);
    return nullptr;
  }
  *count = n;
  return fonts;
}

void FreeFontList(DfFontEntry* fonts, int32_t count) {
  if (!fonts) return;
  for (int32_t i = 0; i < count; ++i) DfFree(fonts[i].name);
  DfFree(fonts);
}

}  // namespace

int DfHandleCommandString(ParseState* state, DfLineTokens* tokens) {
  DfTokenBuffer* value = &tokens->value;
  value->length = 0;
  uint32_t consumed = 0;
  // Decode once to learn the length (with embedded zero bytes from <00>),
  // then copy exactly that many bytes.
  char* at = value->text;
  uint32_t length = 0;
  DfDecodeString(at, &length, &consumed, nullptr);
  if (!length) return 0;
  CommandStringEntry* entry = static_cast<CommandStringEntry*>(DfAlloc(sizeof(CommandStringEntry)));
  char* text = DfStrDupN(at, length - 1);
  if (!entry || !text) {
    DfFree(entry);
    DfFree(text);
    return 0;
  }
  entry->id = DfParseNumber(tokens->option1.text);
  entry->length = length;
  entry->text = text;
  if (state->commandStrings.last)
    state->commandStrings.last->next = entry;
  else
    state->commandStrings.first = entry;
  state->commandStrings.last = entry;
  return 1;
}

int DfHandleCommandGroup(ParseState* state, DfLineTokens* tokens) {
  DfTokenBuffer* value = &tokens->value;
  value->length = 0;
  char* word = DfNextWord(value, nullptr);
  uint32_t group = DfLookupName(kCommandGroups, word, 0);
  if (!group || !DfSkipPast(value, '{')) return 1;
  DfCommandList* list = ParseList(state, value, false, 0);
  DfCommandList** slot = &state->header->groups[kGroupSlot[group]];
  DfCommandListFree(*slot);
  *slot = list;
  return 1;
}

int DfHandleDeviceFonts(ParseState* state, DfLineTokens* tokens) {
  DfParseHeader* h = state->header;
  FreeFontList(h->deviceFonts, h->deviceFontCount);
  h->deviceFonts = ParseFontList(&tokens->value, &h->deviceFontCount);
  return 1;
}

int DfHandleFontCartridge(ParseState* state, DfLineTokens* tokens) {
  DfParseHeader* h = state->header;
  FreeFontList(h->cartridgeFonts, h->cartridgeFontCount);
  h->cartridgeFonts = ParseFontList(&tokens->value, &h->cartridgeFontCount);
  return 1;
}
