// Creation, lookup and release of the parse model (parse_model.h). The
// release walks every list once and frees shared option data and command
// pairs only through the record that owns them, so a failed parse or a
// finished serialisation never frees anything twice.
#include "datafile/parse_model.h"

#include "datafile/df_alloc.h"
#include "datafile/parse_index.h"
#include "datafile/vocabulary.h"

namespace {

void FreeOption(DfOptionNode* option) {
  DfFree(option->text);
  for (DfPrintAreaRow* row = option->firstRow; row;) {
    DfPrintAreaRow* next = row->next;
    DfFree(row);
    row = next;
  }
  DfFree(option->papers);
  for (int32_t i = 0; i < option->pairCount; ++i) {
    if (option->trueTypeNames) DfFree(option->trueTypeNames[i]);
    if (option->deviceFontNames) DfFree(option->deviceFontNames[i]);
  }
  DfFree(option->trueTypeNames);
  DfFree(option->deviceFontNames);
  DfFree(option);
}

void FreeOptionData(DfOptionData* data) {
  for (DfOptionNode* option = data->first; option;) {
    DfOptionNode* next = option->next;
    FreeOption(option);
    option = next;
  }
  if (data->boolean) {
    DfFree(data->boolean->textTrue);
    DfFree(data->boolean->textFalse);
    DfFree(data->boolean);
  }
  DfFree(data->numeric);
  DfFree(data->string);
  DfFree(data);
}

void FreeRecord(DfUiRecord* record) {
  if (record->ownsOptions && record->options) FreeOptionData(record->options);
  if (record->ownsCommands && record->commands) {
    DfFree(record->commands->prefix);
    DfFree(record->commands->suffix);
    DfFree(record->commands);
  }
  DfFree(record);
}

void FreeFonts(DfFontEntry* fonts, int32_t count) {
  if (!fonts) return;
  for (int32_t i = 0; i < count; ++i) DfFree(fonts[i].name);
  DfFree(fonts);
}

void FreeHeader(DfParseHeader* header) {
  for (DfUiRecord* record = header->firstFeature; record;) {
    DfUiRecord* next = record->next;
    FreeRecord(record);
    record = next;
  }
  DfFree(header->uiResDllName);
  DfFree(header->excDepDllName);
  for (DfCommandList*& list : header->groups) DfCommandListFree(list);
  FreeFonts(header->deviceFonts, header->deviceFontCount);
  FreeFonts(header->cartridgeFonts, header->cartridgeFontCount);
  DfFree(header);
}

template <class Row>
void FreeRuleList(DfList<RuleEntry<Row>>& list) {
  for (RuleEntry<Row>* entry = list.first; entry;) {
    RuleEntry<Row>* next = entry->next;
    for (Row* row = entry->first; row;) {
      Row* nextRow = row->next;
      DfFree(row);
      row = nextRow;
    }
    DfFree(entry);
    entry = next;
  }
  list = {};
}

}  // namespace

void DfCommandBranchFree(DfCommandNode* node) {
  while (node) {
    DfCommandNode* next = node->next;
    DfCommandListFree(node->list);
    DfFree(node);
    node = next;
  }
}

void DfCommandListFree(DfCommandList* list) {
  if (!list) return;
  DfCommandBranchFree(list->first);
  DfCommandBranchFree(list->elseFirst);
  DfFree(list);
}

void DfExclusiveListFree(ParseState* state) {
  for (DfExclusiveEntry* entry = state->exclusives.first; entry;) {
    DfExclusiveEntry* next = entry->next;
    DfFree(entry);
    entry = next;
  }
  state->exclusives = {};
}

ParseState* DfParseStateCreate(const DfVocabulary* vocab) {
  ParseState* state = static_cast<ParseState*>(DfAlloc(sizeof(ParseState)));
  if (!state) return nullptr;
  state->header = static_cast<DfParseHeader*>(DfAlloc(sizeof(DfParseHeader)));
  state->index = static_cast<DfParseIndex*>(DfAlloc(sizeof(DfParseIndex)));
  if (!state->header || !state->index) {
    DfParseStateFree(state);
    return nullptr;
  }
  state->vocab = vocab ? vocab : DfEngineVocabulary();
  return state;
}

void DfParseStateFree(ParseState* state) {
  if (!state) return;
  // The state may itself be a block of its arena: the arena goes last.
  DfArena* arena = state->arena;
  // The index's tables are heap blocks of their own. Once they are gone, a
  // parse whose records all lie in its arena (no heap block is given out
  // at all, as after a compile's parse) is freed with the arena, without a
  // walk of its records; a record from the heap (a very large one, or one
  // added after the parse) is freed by the walk.
  if (state->index) DfIndexClear(state->index);
  if (arena && !DfHeapBlocksGiven()) {
    DfArenaFree(arena);
    return;
  }
  if (state->header) FreeHeader(state->header);
  DfFree(state->openName);
  for (CommandStringEntry* entry = state->commandStrings.first; entry;) {
    CommandStringEntry* next = entry->next;
    DfFree(entry->text);
    DfFree(entry);
    entry = next;
  }
  for (JudgeEntry* judge = state->judges.first; judge;) {
    JudgeEntry* next = judge->next;
    DfFree(judge->code);
    DfFree(judge);
    judge = next;
  }
  FreeRuleList(state->items);
  FreeRuleList(state->actions);
  FreeRuleList(state->transacts);
  FreeRuleList(state->alertActions);
  FreeRuleList(state->alerts);
  DfExclusiveListFree(state);
  DfFree(state->index);
  DfFree(state);
  DfArenaFree(arena);
}

DfUiRecord* DfFindFeature(const ParseState* state, uint16_t key) {
  for (DfUiRecord* r = state->header->firstFeature; r; r = r->next)
    if (r->key == key) return r;
  return nullptr;
}

DfUiRecord* DfFindFeatureVariant(const ParseState* state, uint16_t key, uint16_t variant) {
  for (DfUiRecord* r = state->header->firstFeature; r; r = r->next)
    if (r->key == key && r->variant == variant) return r;
  return nullptr;
}

DfOptionNode* DfFindOption(const DfOptionData* data, uint16_t valueId) {
  if (!data) return nullptr;
  for (DfOptionNode* o = data->first; o; o = o->next)
    if (o->valueId == valueId) return o;
  return nullptr;
}

const CommandStringEntry* DfFindCommandString(const ParseState* state, int32_t id) {
  for (const CommandStringEntry* e = state->commandStrings.first; e; e = e->next)
    if (e->id == id) return e;
  return nullptr;
}
