// Code pages, locale and wide-string services of the stand-in OS: the ANSI
// code page (1252 or 932, set in platform.ini) and UTF-8 conversions, lead
// bytes, character sets, the user locale, and the lstr*/Char* helpers.
#pragma once

#include "win/types.h"

// Code page identifiers. CP_ACP and CP_THREAD_ACP are the configured ANSI
// code page; CP_OEMCP is taken as the same (no console here).
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400

#define ERROR_NO_UNICODE_TRANSLATION 1113L

// 8-bit text -> UTF-16. cbMultiByte -1 converts up to and including the
// terminating NUL. cchWideChar 0 asks for the size; a buffer too small gets
// as much as fits and the call returns 0 with ERROR_INSUFFICIENT_BUFFER.
WINBASEAPI int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbMultiByte,
                                   LPWSTR dst, int cchWideChar);

// UTF-16 -> 8-bit text, the mirror of MultiByteToWideChar. A double-byte
// character is never split at the end of the buffer. Characters the code
// page lacks become defaultChar ('?' when null) and set *usedDefaultChar;
// both must be null for CP_UTF8.
WINBASEAPI int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int cchWideChar,
                                   LPSTR dst, int cbMultiByte, LPCSTR defaultChar,
                                   LPBOOL usedDefaultChar);

// The configured ANSI code page (1252 unless platform.ini says 932).
WINBASEAPI UINT GetACP();
WINBASEAPI UINT GetOEMCP();

// TRUE when b starts a double-byte character in the code page.
WINBASEAPI BOOL IsDBCSLeadByteEx(UINT codePage, BYTE b);
WINBASEAPI BOOL IsDBCSLeadByte(BYTE b);

// Character sets (the values GDI uses for fonts).
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define HANGEUL_CHARSET 129
#define JOHAB_CHARSET 130
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define GREEK_CHARSET 161
#define TURKISH_CHARSET 162
#define VIETNAMESE_CHARSET 163
#define HEBREW_CHARSET 177
#define ARABIC_CHARSET 178
#define BALTIC_CHARSET 186
#define RUSSIAN_CHARSET 204
#define THAI_CHARSET 222
#define EASTEUROPE_CHARSET 238

#define TCI_SRCCHARSET 1
#define TCI_SRCCODEPAGE 2
#define TCI_SRCFONTSIG 3

struct FONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
};
struct CHARSETINFO {
  UINT ciCharset;
  UINT ciACP;
  FONTSIGNATURE fs;
};
typedef CHARSETINFO* LPCHARSETINFO;
static_assert(sizeof(CHARSETINFO) == 32, "CHARSETINFO is 2 UINTs + 6 DWORDs");

// Translates a code page (TCI_SRCCODEPAGE: src is the number itself cast to
// a pointer), a character set (TCI_SRCCHARSET, likewise) or a code-page
// bitfield (TCI_SRCFONTSIG: src points at fsCsb) into a CHARSETINFO.
// FALSE for unknown values.
WINBASEAPI BOOL TranslateCharsetInfo(DWORD* src, LPCHARSETINFO cs, DWORD flags);

// Locale. The user locale comes from platform.ini (1033 by default).
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_NOUSEROVERRIDE 0x80000000
#define LOCALE_RETURN_NUMBER 0x20000000
#define LOCALE_ILANGUAGE 0x00000001
#define LOCALE_ICOUNTRY 0x00000005
#define LOCALE_IDEFAULTANSICODEPAGE 0x00001004
#define LOCALE_SDECIMAL 0x0000000E
#define LOCALE_SISO639LANGNAME 0x00000059
#define LOCALE_SISO3166CTRYNAME 0x0000005A

WINBASEAPI LCID GetUserDefaultLCID();
WINBASEAPI LCID GetSystemDefaultLCID();
WINBASEAPI LANGID GetUserDefaultLangID();
WINBASEAPI LANGID GetSystemDefaultLangID();
WINBASEAPI LCID GetThreadLocale();

// Locale information as text (or, with LOCALE_RETURN_NUMBER, a DWORD in the
// buffer). Answers LOCALE_ICOUNTRY, LOCALE_ILANGUAGE,
// LOCALE_IDEFAULTANSICODEPAGE and LOCALE_SDECIMAL; cchData 0 asks for the
// size in characters including the NUL.
WINBASEAPI int GetLocaleInfoW(LCID locale, DWORD type, LPWSTR data, int cchData);

// lstr* helpers. Null pointers are tolerated as on Windows (length 0,
// copies fail with a null result).
WINBASEAPI int lstrlenW(LPCWSTR s);
WINBASEAPI LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src);
// Copies at most maxLength - 1 characters and always terminates.
WINBASEAPI LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int maxLength);
WINBASEAPI LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src);
// Comparisons answer <0, 0 or >0. lstrcmpW orders case-insensitively first
// and puts lower case before upper case on a tie, as the system's word sort
// does for plain text; lstrcmpiW ignores case.
WINBASEAPI int lstrcmpW(LPCWSTR a, LPCWSTR b);
WINBASEAPI int lstrcmpiW(LPCWSTR a, LPCWSTR b);

// Upper/lower case of a string in place, or of one character when the
// argument's high word is zero (the character is returned as the pointer).
WINBASEAPI LPWSTR CharUpperW(LPWSTR s);
WINBASEAPI LPWSTR CharLowerW(LPWSTR s);
WINBASEAPI DWORD CharUpperBuffW(LPWSTR s, DWORD length);
WINBASEAPI DWORD CharLowerBuffW(LPWSTR s, DWORD length);
// The character after s (s itself at the NUL).
WINBASEAPI LPWSTR CharNextW(LPCWSTR s);
