// Registry of the stand-in OS: HKEY_LOCAL_MACHINE, HKEY_USERS and
// HKEY_CURRENT_USER (the calling thread's identity under HKEY_USERS), kept in
// files under the root. Key and value names are case-insensitive and keep
// their case; values keep their type and exact byte count; enumeration order
// is creation order. Every call returns a Windows error code (LONG).
#pragma once

#include "win/security.h"
#include "win/types.h"

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000003u)))

// Value types.
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_QWORD 11

// Key rights. Values can be changed only through a handle opened with
// KEY_SET_VALUE (KEY_WRITE, KEY_ALL_ACCESS).
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE 0x20019
#define KEY_ALL_ACCESS 0xF003F

#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_OPTION_VOLATILE 0x00000001L
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

typedef ACCESS_MASK REGSAM;

// Opens an existing key (subkey null or "" opens key itself again).
// Missing keys give ERROR_FILE_NOT_FOUND.
WINBASEAPI LONG RegOpenKeyExW(HKEY key, LPCWSTR subkey, DWORD options, REGSAM access, PHKEY result);
WINBASEAPI LONG RegOpenKeyW(HKEY key, LPCWSTR subkey, PHKEY result);

// Opens a key, creating it and every missing parent; *disposition tells
// REG_CREATED_NEW_KEY from REG_OPENED_EXISTING_KEY.
WINBASEAPI LONG RegCreateKeyExW(HKEY key, LPCWSTR subkey, DWORD reserved, LPWSTR class_name, DWORD options,
                                REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                                LPDWORD disposition);
WINBASEAPI LONG RegCreateKeyW(HKEY key, LPCWSTR subkey, PHKEY result);

WINBASEAPI LONG RegCloseKey(HKEY key);

// Reads a value (name null or "" is the key's default value). With data null
// only the size is reported; a buffer smaller than the value gives
// ERROR_MORE_DATA with *size set to the value's size.
WINBASEAPI LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                 LPDWORD size);

// Writes a value of size bytes, replacing any of the same name atomically.
WINBASEAPI LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);

WINBASEAPI LONG RegDeleteValueW(HKEY key, LPCWSTR name);

// Deletes subkey of key, which must have no subkeys of its own.
WINBASEAPI LONG RegDeleteKeyW(HKEY key, LPCWSTR subkey);

// The index-th value (creation order). name_size is in characters with the
// terminator and comes back without it; ERROR_NO_MORE_ITEMS past the end.
WINBASEAPI LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_size, LPDWORD reserved,
                              LPDWORD type, LPBYTE data, LPDWORD data_size);

// The index-th subkey (creation order).
WINBASEAPI LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_size, LPDWORD reserved,
                              LPWSTR class_name, LPDWORD class_size, PFILETIME last_write);

// Counts and largest sizes of a key's subkeys and values (names in
// characters without terminator, data in bytes).
WINBASEAPI LONG RegQueryInfoKeyW(HKEY key, LPWSTR class_name, LPDWORD class_size, LPDWORD reserved,
                                 LPDWORD subkeys, LPDWORD max_subkey_len, LPDWORD max_class_len, LPDWORD values,
                                 LPDWORD max_value_name_len, LPDWORD max_value_len, LPDWORD security_size,
                                 PFILETIME last_write);
