// Private to the compiler: the printer-command statements of a data file
// (command strings, the command groups with their nested, judged command
// lists, the device-font and font-cartridge lists), listed in the keyword
// table of parser.cpp. Each handler answers 1 when it accepted the
// statement, 0 when refused.
#pragma once

#include "datafile/parse_model.h"
#include "datafile/tokenizer.h"

int DfHandleCommandGroup(ParseState* state, DfLineTokens* tokens);
int DfHandleCommandString(ParseState* state, DfLineTokens* tokens);
int DfHandleDeviceFonts(ParseState* state, DfLineTokens* tokens);
int DfHandleFontCartridge(ParseState* state, DfLineTokens* tokens);

// Deepest nesting of command lists ("Command" inside "Command", and ElseIf
// chains, which nest). The parser, the image writer and the job-header
// walker all recurse over these lists, so the depth is bounded here, at
// the source; real files nest a handful of levels.
constexpr int DF_MAX_COMMAND_DEPTH = 64;
