// Compiling a driver data file into the parse model (parse_model.h): the
// statement loop, the keyword table and the dispatch to the statement
// handlers (feature_parser.h, command_parser.h, rule_compiler.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "datafile/parse_model.h"
#include "datafile/tokenizer.h"

struct DfVocabulary;

// Parses the data file at `path` (mapped read-only). The ParseState on
// success (the caller frees it, normally after serialising it), null when
// the file cannot be mapped or memory runs out. Syntax errors and refused
// statements are skipped and counted in the state's stats. `vocab` null =
// the engine's name tables.
ParseState* DfParseFile(LPCWSTR path, const DfVocabulary* vocab);

// The same over bytes in memory.
ParseState* DfParseBuffer(const void* data, size_t size, const DfVocabulary* vocab);

// Hands one statement to its handler: 0 accepted, 3 (DF_SYNTAX) otherwise.
int DfDispatch(ParseState* state, DfLineTokens* tokens);

// A keyword handler: 1 when it accepted the statement, 0 when refused.
typedef int (*DfHandler)(ParseState* state, DfLineTokens* tokens);

// One entry of the keyword table.
struct DataFileKeyword {
  const char* keyword;
  DfHandler handler;
};

// The keyword table (23 entries, then a null entry).
extern const DataFileKeyword DfKeywordTable[];
constexpr int DF_KEYWORD_COUNT = 23;
