// The few C-library string routines the engine needs on UTF-16 text. The C
// library's wide functions work on wchar_t (4 bytes here), so they cannot
// be used on WCHAR text; these are their UTF-16 counterparts.
#pragma once

#include <cstdarg>

#include "win/types.h"

// Length of a zero-terminated string; 0 for null.
WINBASEAPI size_t WStrLen(LPCWSTR s);

// Ordinal comparisons (by UTF-16 unit), answering <0, 0 or >0; null sorts
// before every string. The N forms look at no more than n units.
WINBASEAPI int WStrCmp(LPCWSTR a, LPCWSTR b);
WINBASEAPI int WStrNCmp(LPCWSTR a, LPCWSTR b, size_t n);
// Case-insensitive forms (simple case mapping, like _wcsicmp).
WINBASEAPI int WStrICmp(LPCWSTR a, LPCWSTR b);
WINBASEAPI int WStrNICmp(LPCWSTR a, LPCWSTR b, size_t n);

// Copies src into dst of cch units, always terminated when cch > 0.
// Returns FALSE (dst holds the cut text) when src did not fit.
WINBASEAPI BOOL WStrCopy(LPWSTR dst, size_t cch, LPCWSTR src);

// First occurrence of c / of the string sub in s, or null.
WINBASEAPI LPCWSTR WStrChr(LPCWSTR s, WCHAR c);
WINBASEAPI LPCWSTR WStrStr(LPCWSTR s, LPCWSTR sub);

// _wtol/_wtoi: optional blanks and sign, then decimal digits up to the
// first non-digit; 0 when there are none. Overflow saturates at the bounds
// of the 32-bit result (the Windows long), which is what both return.
WINBASEAPI LONG WToL(LPCWSTR s);
WINBASEAPI int WToI(LPCWSTR s);

// swprintf for UTF-16: writes at most cch units including the NUL into dst
// and always terminates it (when cch > 0). Returns the number of units
// written without the NUL, or -1 when the text was cut.
// Conversions: %d %i %u %x %X %c %s %S %%, with the flags '-' and '0', a
// width (or '*') and, for %s/%S, a precision; 'h', 'l', "ll" and "I64" size
// prefixes. Sizes are Windows sizes: 'l' is 32 bits (a LONG or DWORD, never
// a 64-bit Linux long), "ll"/"I64" take a LONGLONG.
// %s takes a WCHAR string, %S (or %hs) an 8-bit string in the ANSI code
// page; %ls is also a WCHAR string. %c takes a WCHAR (promoted to int).
WINBASEAPI int WFormat(LPWSTR dst, size_t cch, LPCWSTR fmt, ...);
WINBASEAPI int WFormatV(LPWSTR dst, size_t cch, LPCWSTR fmt, va_list args);
