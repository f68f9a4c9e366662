// Text services of the resource layer that the engine uses everywhere:
// conversions between the system's ANSI code page and UTF-16, the decimal
// comma and small wide-string helpers. The page framework owns these
// services; the non-window forms here serve all three libraries.
#pragma once

#include "settings/context.h"

// Converts ANSI text (terminator included) into at most n wide characters
// and sets dst[n - 1] to 0; n below 1 means the text's length plus 1. A
// text that does not fit is cut. Never fails; returns dst.
WCHAR* ResAnsiToWide(WCHAR* dst, const char* src, int n);
// Zero-fills n bytes (n below 1: the text's length plus 1) and converts the
// wide text into them, cut to n - 1 bytes so that the text is always
// terminated. A double-byte character is never split. Returns dst.
char* ResWideToAnsi(char* dst, const WCHAR* src, int n);
// The form for a fixed-width ANSI field of a record (devmode, item value)
// whose readers bound themselves by the field: zero-fills n bytes and
// converts the wide text into all n of them, cut to fit, so a text of n
// bytes fills the field with no terminator. Never for a buffer that is
// read up to its terminator. Returns dst.
char* ResWideToAnsiField(char* dst, const WCHAR* src, int n);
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
