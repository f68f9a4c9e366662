// Text services of the resource layer that the engine uses everywhere:
// conversions between the system's ANSI code page and UTF-16, the decimal
// comma, resource strings of the context's language library, and the
// language code lookups. The page framework owns these services; the
// non-window forms here serve all three libraries.
#pragma once

#include "settings/context.h"

// Converts ANSI text (terminator included) into at most n wide characters
// and sets dst[n - 1] to 0; n below 1 means the text's length plus 1. A
// text that does not fit is cut. Never fails; returns dst.
WCHAR* ResAnsiToWide(WCHAR* dst, const char* src, int n);
// Zero-fills n bytes (n below 1: the text's length plus 1) and converts the
// wide text with its terminator into them, cut to fit; a text that fills
// all n bytes carries no terminator (readers bound themselves by the
// field). A double-byte character is never split. Returns dst.
char* ResWideToAnsi(char* dst, const WCHAR* src, int n);
// Converts an ANSI field of fieldBytes that need not be terminated into dst
// of dstChars (terminated, cut to fit); reads nothing past the field.
// Returns the characters written, terminator excluded.
int ResAnsiFieldToWide(WCHAR* dst, int dstChars, const char* field, size_t fieldBytes);
// Walks from the last character back to '(' or the start, turning every
// '.' into ','.
void ResUseDecimalComma(WCHAR* text);

// Length of a wide text (no terminator counted).
size_t ResWideLength(const WCHAR* text);
// Copies src into dst of dstChars, cut to fit and always terminated
// (nothing for dstChars below 1). Returns the characters copied.
int ResWideCopy(WCHAR* dst, int dstChars, const WCHAR* src);
// Appends src to the text in dst of dstChars, cut to fit.
void ResWideAppend(WCHAR* dst, int dstChars, const WCHAR* src);
// Formats like snprintf (ASCII formats and arguments) into a wide buffer.
int ResFormat(WCHAR* dst, int dstChars, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The context's language resource library, loaded from its full path on
// first use and kept in the context; null when it cannot be loaded.
HMODULE ResGetLangDll(DriverContext* ctx);
// Empties buffer, then loads string id of the language library. Without
// expand: LoadStringW's length; with expand the dynamic part is appended
// and the result is 0. A missing library or string leaves the buffer empty
// and gives 0.
int ResLoadString(DriverContext* ctx, UINT id, WCHAR* buffer, int chars, int expand);
// Frees the context's language and common resource libraries and clears
// both handles.
void ResFreeDlls(DriverContext* ctx);

// ---------------------------------------------------------------------------
// Language codes (two letters of the language table) and indexes (rows).

// Code of the value of item 169 zdmLanguageID; "us" when not listed.
const WCHAR* ResDisplayLangCode(DriverContext* ctx);
// Code named by the two characters before the extension of the driver's
// help file; "us" when there is none or it is not listed.
const WCHAR* ResLangCodeOfDriverHelp(DriverContext* ctx);
// The same from the printer data value "HelpFileName" of the context's
// printer, or of a printer handle.
const WCHAR* ResLangCodeOfHelpData(DriverContext* ctx);
const WCHAR* ResLangCodeOfPrinter(HANDLE printer);
// Language index of the driver's help file / of "HelpFileName"; 1 ("us")
// when none.
WORD ResLangIndexOfDriverHelp(DriverContext* ctx);
WORD ResLangIndexOfHelpData(DriverContext* ctx);
// Index of the user's default language: a row of its primary language that
// takes any sub-language (sub-language 0), else the row of exactly its
// sub-language; 0xFFFF when none.
WORD ResUserLangIndex();
// 1 when index is a row of the language table.
int ResIsLangIndex(WORD index);
// The two letters before the extension of a file path's name part, or
// false when the name has no room for them.
bool ResHelpFileLetters(const WCHAR* path, WCHAR letters[3]);
