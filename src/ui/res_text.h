// Texts of the language resource library as the interface shows them: the
// dynamic parts completed into loaded strings (tray names, free-size texts,
// the display unit, module texts, size limits, custom media names), decimal
// numbers, bounded formatting of resource formats, the bitmap library and
// the lookups of the language table.
#pragma once

#include <cstdint>

#include "settings/context.h"

// One row of the dynamic-text table: the first row of a string id decides
// what is completed into it.
struct DynamicTextRow {
  int32_t stringId;
  uint16_t parameter;  // item id, free-size slot (1-12), or 0
  uint16_t zero;
  int32_t kind;        // 1 tray name, 2 size text, 3 unit, 4 module text, 5 limits, 6 custom media
};
static_assert(sizeof(DynamicTextRow) == 12, "32-bit id, two 16-bit words, 32-bit kind");

// The table, ended by a row of string id 0 (79 rows before it).
const DynamicTextRow* ResDynamicTextRows();

// Completes the string id's dynamic parts in buffer (capacity characters,
// terminator included), which holds the loaded string. Never writes past
// capacity; the text is cut to fit and always terminated.
void ResExpandString(DriverContext* ctx, UINT stringId, WCHAR* buffer, int capacity);

// value in units of 1/scale (scale a power of ten) as text with 0-4
// decimal places, the sign written once in front of the whole number, then
// the decimal comma rule of the display language. Returns the characters
// written (cut to capacity, always terminated).
int ResFormatDecimal(WCHAR* buffer, int capacity, LONG scale, LONG value, DriverContext* ctx);

// One argument of a resource format: a wide text or a number.
struct ResFormatArg {
  const WCHAR* text;  // for %s; null for a number
  LONG number;        // for %d, %i, %u, %x, %X, %c
};
// Fills a format that comes from a resource library: %s takes a text
// argument, %d %i %u %x %X %c a number (flags "-0+ ", a width up to 64 and
// the length letters h, l are taken), %% is '%'. Arguments are taken in
// order; a specifier without a fitting argument (missing, or a number
// where text is asked and the reverse) and an unknown specifier produce
// nothing. The result is cut to capacity and always terminated; returns
// its length.
int ResFormatBounded(WCHAR* buffer, int capacity, const WCHAR* format, const ResFormatArg* args, int count);

// The context's language-neutral bitmap library: the language library's
// path with the characters at length - 8, - 6 and - 5 set to 'C', 'X', 'X';
// loaded on first use and kept in the context; null when it cannot be
// loaded (tried again at the next call).
HMODULE ResGetCommonDll(DriverContext* ctx);
// The bitmap library's file path for a language library path (kPathChars);
// false when the name is too short for the rule.
bool ResCommonDllPath(const WCHAR* langPath, WCHAR* out, int outChars);

// Lookups of the language table (index = value of item 169; "us", index 1,
// is the fallback).
WORD ResLangIndexOfCode(const WCHAR* code);
const WCHAR* ResLangCodeOfIndex(WORD index);
const WCHAR* ResLangCodeCanonical(const WCHAR* code);
WORD ResLangIndexOfFileName(const WCHAR* path);
const WCHAR* ResLangCodeOfFileName(const WCHAR* path);
// primary = low 10 bits, sublanguage = next 6 bits; 0xFFFF when no row fits.
WORD ResLangIndexOfLcid(LCID lcid);
// Sublanguage 0: the first row of the primary language; otherwise only a
// row whose non-zero sublanguage is equal. 0xFFFF when none.
WORD ResLangIndexOfLangId(WORD primary, WORD sub);
// The row's primary LANGID and (when sub is given) its sublanguage; 0 when
// the index is not in the table.
BYTE ResLangIdsOfIndex(WORD index, WORD* sub);
BYTE ResLangPrimaryId(WORD index);
