// Private to the compiler: the feature-block statements of a data file
// ("OpenUI" ... "CloseUI", option and default lines, value blocks, paper
// rows and sizes, tray papers, font substitutions, option commands), listed
// in the keyword table of parser.cpp, and the parse-time default of an item
// that Action rules read. Each handler takes the ParseState and the
// statement's tokens and answers 1 when it accepted the statement (which
// need not mean it built anything), 0 when refused.
#pragma once

#include <cstdint>

#include "datafile/parse_model.h"
#include "datafile/tokenizer.h"

int DfHandleOpenUI(ParseState* state, DfLineTokens* tokens);
int DfHandleCloseUI(ParseState* state, DfLineTokens* tokens);
int DfHandleNumericValue(ParseState* state, DfLineTokens* tokens);
int DfHandleStringValue(ParseState* state, DfLineTokens* tokens);
int DfHandlePageValue(ParseState* state, DfLineTokens* tokens);
int DfHandlePageMMValue(ParseState* state, DfLineTokens* tokens);
int DfHandleSlotPaper(ParseState* state, DfLineTokens* tokens);
int DfHandleOptionCommand(ParseState* state, DfLineTokens* tokens);
int DfHandleTtfs(ParseState* state, DfLineTokens* tokens);

// The two forms recognised only inside an open feature block.
int DfHandleOptionLine(ParseState* state, DfLineTokens* tokens);
int DfHandleDefault(ParseState* state, DfLineTokens* tokens);

// The data-file default of `itemId` as compiled so far (the image's default
// rule applied to the parse-time records): the value id at the default
// position for single-choice lists, the Boolean, Numeric or String block's
// default, 0 otherwise or when the item has no record yet.
int32_t DfGetParseDefault(uint16_t itemId, const DfParseHeader* header);
