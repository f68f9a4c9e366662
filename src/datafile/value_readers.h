// Private to the compiler: the small readers that every statement handler
// (rules included) uses on a statement's token buffers, the {name, number}
// tables of the value words and the cached vocabulary lookups of one parse.
// The readers read a token buffer from its cursor (`length`, which the
// caller sets to 0 first) and never beyond its terminating zero.
#pragma once

#include <cstddef>
#include <cstdint>

#include "datafile/parse_model.h"
#include "datafile/tokenizer.h"

// The next word: blanks and line breaks skipped, one leading '*' skipped, then
// the run up to a blank, line break, delimiter or the end. The character that
// ends it is returned in `terminator`, replaced by a zero byte and consumed
// (at the end the cursor stays there). Null at the end (terminator 0). A
// delimiter at the cursor gives "" and is consumed. `length` (may be null)
// gets the word's length in bytes (0 at the end).
char* DfNextWord(DfTokenBuffer* buffer, char* terminator, size_t* length = nullptr);

// The next decimal integer (optional '-'), blanks and line breaks skipped
// first; the cursor stops after the digits and `next` gets the character
// there (not consumed). 0 with next 0 at the end. Digits past the range of
// 32 bits wrap around (unsigned arithmetic) instead of overflowing; with
// `outOfRange`, it is set to true when the number written does not fit a
// 32-bit signed integer (and left alone otherwise).
int32_t DfNextInt(DfTokenBuffer* buffer, char* next, bool* outOfRange = nullptr);

// The next quoted string decoded into a new ANSI copy, cursor moved past its
// closing quote and `next` = the character after it. Null for an empty
// string, no string or no memory; the cursor then stays.
char* DfNextString(DfTokenBuffer* buffer, char* next);
// The same converted to a new wide string.
WCHAR* DfNextWideString(DfTokenBuffer* buffer, char* next);

// Moves the cursor past the next `c`; 0 (cursor at the end) when none.
int DfSkipPast(DfTokenBuffer* buffer, char c);

// The digits of `text` as a number, other characters skipped, stopping at
// the end, a blank or '='; negative when a '-' was met. Wraps instead of
// overflowing. "12=Name" and "Judge12" both give 12.
int32_t DfParseNumber(const char* text);

// {name, number} tables of the value words.
struct DfNameNumber {
  const char* name;
  uint32_t number;
};
// The number of `name` in `table` (ended by a null name), or `notFound`.
uint32_t DfLookupName(const DfNameNumber* table, const char* name, uint32_t notFound);

// Vocabulary lookups through the parse's caches: 1 and the numbers when the
// name is known. The Lookup forms count an unknown name in the state's stats
// (a name that had to be known); the Probe forms do not (a name tried as one
// of several readings). The name is zero-terminated and `length` is its
// length in bytes, which the word readers give (a null name has length 0).
int DfLookupFeature(ParseState* state, const char* name, size_t length, uint16_t* itemId, uint16_t* key);
int DfLookupValue(ParseState* state, const char* name, size_t length, int32_t* valueId);
int DfProbeFeature(ParseState* state, const char* name, size_t length, uint16_t* itemId, uint16_t* key);
int DfProbeValue(ParseState* state, const char* name, size_t length, int32_t* valueId);
// A word that may name a feature or else a value (an expression's operand):
// 1 with its item id when it names a feature, else 2 with the value id when
// it names a value, 0 when neither (not counted). Both answers come from
// one look-up once the word has been met.
int DfProbeFeatureOrValue(ParseState* state, const char* name, size_t length, uint16_t* itemId, int32_t* valueId);
// Counts an unknown name in the stats (and keeps the first one).
void DfNoteUnknownName(ParseState* state, const char* name);
