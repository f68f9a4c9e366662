// The statement loop of the data-file compiler and its dispatch: reads each
// statement with the tokenizer and hands it to its handler by keyword, plus
// the keyword table and the header-string handlers.
#include "datafile/parser.h"

#include <cstring>

#include "datafile/df_alloc.h"
#include "datafile/command_parser.h"
#include "datafile/feature_parser.h"
#include "datafile/parse_index.h"
#include "datafile/rule_compiler.h"
#include "datafile/tokenizer.h"
#include "datafile/value_readers.h"

namespace {

// ---------------------------------------------------------------------------
// Header strings

int DfHandleFileVersion(ParseState* state, DfLineTokens* tokens) {
  // The raw text, quotes and all: the disk cache compares it as written.
  WCHAR* version = state->header->fileVersion;
  uint32_t n = tokens->value.length < kHdrVersionLength ? tokens->value.length : kHdrVersionLength;
  for (uint32_t i = 0; i < n; ++i)
    version[i] = static_cast<WCHAR>(static_cast<unsigned char>(tokens->value.text[i]));
  for (uint32_t i = n; i < kHdrVersionChars; ++i) version[i] = 0;
  return 1;
}

int SetWideName(DfTokenBuffer* value, WCHAR** target) {
  value->length = 0;
  WCHAR* name = DfNextWideString(value, nullptr);
  if (name) {
    DfFree(*target);
    *target = name;
  }
  return 1;
}

int DfHandleUiResDllName(ParseState* state, DfLineTokens* tokens) {
  return SetWideName(&tokens->value, &state->header->uiResDllName);
}

int DfHandleExcDepDllName(ParseState* state, DfLineTokens* tokens) {
  return SetWideName(&tokens->value, &state->header->excDepDllName);
}

}  // namespace

// In this order: the dispatcher remembers the index of the last match, and
// the image format and the tests speak of these positions.
const DataFileKeyword DfKeywordTable[] = {
    {"FileVersion", DfHandleFileVersion},
    {"OpenUI", DfHandleOpenUI},
    {"CloseUI", DfHandleCloseUI},
    {"NumericValue", DfHandleNumericValue},
    {"StringValue", DfHandleStringValue},
    {"PageValue", DfHandlePageValue},
    {"PageMMValue", DfHandlePageMMValue},
    {"SlotPaper", DfHandleSlotPaper},
    {"OptionCommand", DfHandleOptionCommand},
    {"CommandGroup", DfHandleCommandGroup},
    {"DeviceFonts", DfHandleDeviceFonts},
    {"FontCartridge", DfHandleFontCartridge},
    {"TTFS", DfHandleTtfs},
    {"CommandString", DfHandleCommandString},
    {"Judge", DfHandleJudge},
    {"Item", DfHandleItem},
    {"Action", DfHandleAction},
    {"Transact", DfHandleTransact},
    {"AlertAction", DfHandleAlertAction},
    {"Alert", DfHandleAlert},
    {"Exclusive", DfHandleExclusive},
    {"UIResDLLName", DfHandleUiResDllName},
    {"ExcDepDLLName", DfHandleExcDepDllName},
    {nullptr, nullptr},
};
static_assert(sizeof(DfKeywordTable) / sizeof(DfKeywordTable[0]) == DF_KEYWORD_COUNT + 1,
              "23 keywords and the end entry");

int DfDispatch(ParseState* state, DfLineTokens* tokens) {
  const char* keyword = tokens->keyword.text;
  DfHandler handler = nullptr;
  if (state->openName) {
    if (strcmp(keyword, state->openName) == 0) {
      handler = DfHandleOptionLine;
    } else if (strncmp(keyword, "Default", 7) == 0 && strcmp(keyword + 7, state->openName) == 0) {
      handler = DfHandleDefault;
    }
  }
  if (!handler) {
    // Runs of one keyword (Judge after Judge) match the remembered entry
    // without a search.
    // Each comparison first looks at the first letter, which tells most
    // keywords of the table apart without a call.
    auto matches = [keyword](const char* entry) { return entry[0] == keyword[0] && strcmp(entry, keyword) == 0; };
    int hint = state->keywordHint - 1;
    if (hint >= 0 && matches(DfKeywordTable[hint].keyword)) {
      handler = DfKeywordTable[hint].handler;
    } else {
      state->keywordHint = 0;
      for (int i = 0; DfKeywordTable[i].keyword; ++i) {
        if (matches(DfKeywordTable[i].keyword)) {
          state->keywordHint = i + 1;
          handler = DfKeywordTable[i].handler;
          break;
        }
      }
      if (!handler) return DF_SYNTAX;
    }
  }
  return handler(state, tokens) == 1 ? DF_OK : DF_SYNTAX;
}

namespace {

// Line (from 1) of the statement starting at `start`: the line breaks
// before it, a CR LF pair counting once. Counted only for a message, since
// most parses never need it.
uint32_t LineAt(const DfStream* stream, size_t start) {
  const unsigned char* text = stream->view;
  const size_t size = stream->size;
  uint32_t line = 1;
  for (size_t i = 0; i < start && i < size; ++i) {
    const unsigned char c = text[i];
    if (c == '\n' || (c == '\r' && (i + 1 >= size || text[i + 1] != '\n'))) ++line;
  }
  return line;
}

}  // namespace

int DfRefuseOverflow(ParseState* state) {
  if (!state->stats.overflows++)
    state->stats.firstOverflowLine = state->stream ? LineAt(state->stream, state->stream->statementStart) : state->line;
  return 0;
}

namespace {

ParseState* ParseStream(DfStream* stream, const DfVocabulary* vocab) {
  // The records of the parse come from its arena, current while the parse
  // runs; the state owns it from then on. They take about as many bytes as
  // the text (the shipped model's 94%, the scaled one's 74%), which sizes
  // the arena's first chunk.
  DfArena* arena = DfArenaCreate(stream->size);
  if (!arena) return nullptr;
  DfArena* outer = DfArenaEnter(arena);
  DfLineTokens* tokens = DfTokensCreate();
  ParseState* state = tokens ? DfParseStateCreate(vocab) : nullptr;
  if (!state) {
    DfTokensFree(tokens);
    DfArenaEnter(outer);
    DfArenaFree(arena);
    return nullptr;
  }
  state->arena = arena;
  state->stream = stream;
  state->sourceBytes = stream->size;
  RuleNamesClear(state);
  DfIndexReserve(state->index, stream->size);
  int r;
  do {
    r = DfReadStatement(tokens, stream);
    if (r == DF_OK) {
      ++state->stats.statements;
      r = DfDispatch(state, tokens);
      if (r != DF_OK && !state->stats.refused++ && !state->stats.syntaxErrors)
        state->stats.firstDropped = state->stats.statements;
    } else if (r == DF_SYNTAX) {
      if (!state->stats.syntaxErrors++ && !state->stats.refused)
        state->stats.firstDropped = state->stats.statements + 1;
    }
  } while (r == DF_OK || r == DF_SYNTAX);
  if (r == DF_CUT) {
    // The file ends inside its last statement's string or brackets: kept
    // with that statement's line, and refused when the image is built.
    state->stats.cutShortLine = LineAt(stream, stream->statementStart);
    r = DF_EOF;
  }
  // The parse's name and id tables have done their work: they go now,
  // before the image is written, so that the writer's working memory takes
  // the heap's blocks they leave instead of new pages.
  DfIndexClear(state->index);
  DfTokensFree(tokens);
  DfArenaEnter(outer);
  state->stream = nullptr;  // the stream is closed after the parse
  if (r != DF_EOF) {
    DfParseStateFree(state);
    return nullptr;
  }
  // A block left open at the end stays as built; only its name goes.
  DfFree(state->openName);
  state->openName = nullptr;
  return state;
}

}  // namespace

ParseState* DfParseBuffer(const void* data, size_t size, const DfVocabulary* vocab) {
  DfStream* stream = DfOpenStreamOnBuffer(data, size);
  if (!stream) return nullptr;
  ParseState* state = ParseStream(stream, vocab);
  DfCloseStream(stream);
  return state;
}

ParseState* DfParseFile(LPCWSTR path, const DfVocabulary* vocab) {
  DfStream* stream = DfOpenStream(path);
  if (!stream) return nullptr;
  ParseState* state = ParseStream(stream, vocab);
  DfCloseStream(stream);
  return state;
}
