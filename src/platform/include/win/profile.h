// INI (profile) files of the stand-in OS with their Windows semantics.
// A relative file name (and a null one, "win.ini") lies in the Windows
// directory. Section and key names are compared without regard to case and
// with blanks trimmed. Reads take a snapshot of the whole file; every write
// is made under an exclusive lock shared by all processes, rereads the file,
// keeps every byte it does not change (comments, unknown lines, order, line
// ends, encoding: 8-bit ANSI, or UTF-16LE when the file starts with its
// byte-order mark) and replaces the file atomically.
#pragma once

#include "win/types.h"

// The integer value of a key: optional blanks and sign, decimal digits (or
// 0x and hexadecimal), up to the first other character. The default when
// the key is missing or its value is empty; 0 when the value has no digits.
WINBASEAPI UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR file);

// The value of a key, cut at size - 1 characters; returns the number of
// characters copied (without the NUL). A missing key gives the default
// (null = "", trailing blanks dropped); an empty value gives "". A value in
// matching quotes loses them. A null section lists the section names, a null
// key the key names of the section, as NUL-separated names ending with two
// NULs; a list that does not fit is cut, still ends with two NULs, and the
// call returns size - 2.
WINBASEAPI DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue,
                                          LPWSTR out, DWORD size, LPCWSTR file);

// Every "key=value" line of a section as a NUL-separated list ending with two
// NULs (comments and blank lines left out), cut as the lists above.
WINBASEAPI DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR out, DWORD size, LPCWSTR file);

// The section names, as GetPrivateProfileStringW with a null section.
WINBASEAPI DWORD GetPrivateProfileSectionNamesW(LPWSTR out, DWORD size, LPCWSTR file);

// Sets a key (adding the section or the key at the end when missing). A null
// key deletes the whole section, a null value deletes the key; all three
// null is a flush, which succeeds at once (every write is already on disk).
// FALSE with ERROR_PATH_NOT_FOUND when the folder is missing, or
// ERROR_ACCESS_DENIED for a read-only file.
WINBASEAPI BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file);

// Replaces the whole body of a section with the lines of a NUL-separated
// list ending with two NULs ("key=value" each, written as given); a null
// list deletes the section.
WINBASEAPI BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR lines, LPCWSTR file);
