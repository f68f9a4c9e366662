// Private to the compiler: the statement handlers of features, options,
// commands and fonts, listed in the keyword table of parser.cpp. Each takes
// the ParseState and the statement's tokens and answers 1 when it accepted
// the statement (which need not mean it built anything), 0 when refused.
#pragma once

#include "datafile/parse_model.h"
#include "datafile/tokenizer.h"

int DfHandleFileVersion(ParseState* state, DfLineTokens* tokens);
int DfHandleOpenUI(ParseState* state, DfLineTokens* tokens);
int DfHandleCloseUI(ParseState* state, DfLineTokens* tokens);
int DfHandleNumericValue(ParseState* state, DfLineTokens* tokens);
int DfHandleStringValue(ParseState* state, DfLineTokens* tokens);
int DfHandlePageValue(ParseState* state, DfLineTokens* tokens);
int DfHandlePageMMValue(ParseState* state, DfLineTokens* tokens);
int DfHandleSlotPaper(ParseState* state, DfLineTokens* tokens);
int DfHandleOptionCommand(ParseState* state, DfLineTokens* tokens);
int DfHandleCommandGroup(ParseState* state, DfLineTokens* tokens);
int DfHandleDeviceFonts(ParseState* state, DfLineTokens* tokens);
int DfHandleFontCartridge(ParseState* state, DfLineTokens* tokens);
int DfHandleTtfs(ParseState* state, DfLineTokens* tokens);
int DfHandleCommandString(ParseState* state, DfLineTokens* tokens);
int DfHandleUiResDllName(ParseState* state, DfLineTokens* tokens);
int DfHandleExcDepDllName(ParseState* state, DfLineTokens* tokens);

// The two forms recognised only inside an open feature block.
int DfHandleOptionLine(ParseState* state, DfLineTokens* tokens);
int DfHandleDefault(ParseState* state, DfLineTokens* tokens);

// The stored reference of a word in a field that expects a reference of
// `kind` (DfRuleKind): the tagged number, the number of a name declared
// earlier, or 0 (an unresolved name is counted in the stats).
uint32_t RuleResolveRef(ParseState* state, const char* word, int kind);

// Deepest nesting of command lists ("Command" inside "Command", and ElseIf
// chains, which nest). The parser, the image writer and the job-header
// walker all recurse over these lists, so the depth is bounded here, at
// the source; real files nest a handful of levels.
constexpr int DF_MAX_COMMAND_DEPTH = 64;
