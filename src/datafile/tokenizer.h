// The lexical layer of the driver data file: character classes, the four
// token buffers one statement is read into, the input stream over a
// read-only mapping of the file, the statement reader and the in-place
// decoder of quoted strings. The statement loop (parser.cpp) hands each
// statement to the keyword handlers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "datafile/image_format.h"
#include "win/types.h"

// Character class bits of DfCharClass.
constexpr uint8_t CC_DIGIT = 0x80;      // 0-9
constexpr uint8_t CC_HEXLETTER = 0x40;  // A-F a-f
constexpr uint8_t CC_EOL = 0x20;        // CR LF
constexpr uint8_t CC_BLANK = 0x10;      // TAB space
constexpr uint8_t CC_OPTION = 0x04;     // may appear in an option word
constexpr uint8_t CC_KEYWORD = 0x02;    // may appear in a keyword
constexpr uint8_t CC_DELIM = 0x01;      // ends a word inside a value

// Class bits of every byte value (see tokenizer.cpp for the table).
extern const uint8_t DfCharClass[256];

inline bool DfIsClass(unsigned char c, uint8_t bits) { return (DfCharClass[c] & bits) != 0; }

// The end of the run of bytes of class `cls` from text[at] on: the first
// byte before `end` outside the class, or `end`. Keyword and option words
// are scanned sixteen bytes at a time; every byte below `end` may be read.
size_t DfClassRunEnd(const unsigned char* text, size_t at, size_t end, uint8_t cls);
// The end of the run of bytes that may stand in a word of a value (any but
// a blank, a line break, a delimiter or the zero) from text[at] on: the
// first other byte before `end`, or `end`. Read as DfClassRunEnd reads.
size_t DfWordRunEnd(const unsigned char* text, size_t at, size_t end);

// Result of reading a statement.
enum DfResult : int {
  DF_OK = 0,          // a statement was read
  DF_EOF = 1,         // end of file (a statement cut off by it is dropped)
  DF_SYNTAX = 3,      // syntax error: the statement is skipped
  DF_NO_MEMORY = 4,   // out of memory: the parse fails
  DF_CUT = 5,         // end of file inside a quoted string, (...) or {...}:
                      // the file was cut short, and is refused whole
};

// A growable text buffer. `text` always holds a zero byte after the last
// character. Once a statement is read, the handlers reuse the value's
// `length` as their read cursor into its `text` (see value_readers.h); the
// keyword's and the options' stay the lengths of their words.
struct DfTokenBuffer {
  uint32_t capacity;  // usable bytes; the block is capacity + 1
  uint32_t length;
  char* text;         // owned
};

// First capacity of a token buffer: a statement is rarely longer. A longer
// one doubles the capacity each time it is full, so that reading it stays
// linear in its length.
constexpr uint32_t DF_TOKEN_CHUNK = 1024;

// The four buffers of one statement, in reading order.
struct DfLineTokens {
  DfTokenBuffer keyword;
  DfTokenBuffer option1;
  DfTokenBuffer option2;
  DfTokenBuffer value;
};

// Input: a read-only view of the whole file, never modified or copied.
struct DfStream {
  const unsigned char* view;
  size_t size;
  size_t position;  // next byte to read; size - position bytes remain
  bool mapped;      // the view is a file mapping to unmap on close
  // Where the last statement read begins (its asterisk), for messages that
  // name the statement's line.
  size_t statementStart;
};

// The four buffers, each empty with capacity DF_TOKEN_CHUNK; null unless all
// four could be allocated.
DfLineTokens* DfTokensCreate();
void DfTokensFree(DfLineTokens* tokens);

// Appends one byte, doubling the buffer's capacity when full. 0 when
// memory runs out (the buffer is unchanged then).
int DfTokenAppend(DfTokenBuffer* buffer, char c);
// Appends `length` bytes at once, growing the capacity by doubling until
// they fit. 0 when memory runs out (the buffer is unchanged then).
int DfTokenAppendSpan(DfTokenBuffer* buffer, const char* bytes, size_t length);

// A stream over the mapped file at `path`, null when it cannot be mapped.
DfStream* DfOpenStream(LPCWSTR path);
// A stream over bytes the caller keeps alive (tests, tools, the fuzzer).
DfStream* DfOpenStreamOnBuffer(const void* data, size_t size);
// Unmaps the view when mapped and frees the stream. Null is allowed.
void DfCloseStream(DfStream* stream);

// Reads the next statement into the four buffers (emptied first).
DfResult DfReadStatement(DfLineTokens* tokens, DfStream* stream);

// Decodes, in place, the first quoted string of the zero-terminated `text`:
// %x gives x, <hh..> gives bytes from pairs of adjacent hex digits, CR and
// LF are dropped. Every scan stops at the zero byte. Outputs: `length` the
// decoded length counting its terminating zero (0 for an empty string or
// none), `consumed` the characters used from the start of `text` (through
// the closing quote), `next` the character after the closing quote (0 at
// the end). Always answers 1.
int DfDecodeString(char* text, uint32_t* length, uint32_t* consumed, char* next);

// 0-15 for a hex digit, 0 for anything else.
int DfHexDigitValue(char c);

// 1 when every character is a decimal digit (1 for ""), else 0.
int DfIsAllDigits(const char* text);
// 1 when every character is 0-9, A-Z or a-z (1 for ""), else 0.
int DfIsAlphanumeric(const char* text);

// The raw value of the first "FileVersion" statement of the file, at most
// kHdrVersionLength characters, into `version` (kHdrVersionChars). Always answers 1; the
// buffer is left as given when there is no such statement or the file
// cannot be read.
int DfPeekFileVersion(LPCWSTR path, WCHAR version[kHdrVersionChars]);
// The same over bytes in memory.
int DfPeekFileVersionBuffer(const void* data, size_t size, WCHAR version[kHdrVersionChars]);
