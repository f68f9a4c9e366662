// Profile and known-folder services of the stand-in OS (what the system's
// "userenv.dll", "shell32.dll" and "ole32.dll" give the driver): a user's
// profile folder "C:\Users\<user>" (made on first use) and the
// LocalAppDataLow folder under it, in memory the caller frees with
// CoTaskMemFree. The loader's built-in doubles answer these three library
// names with the functions below.
#pragma once

#include "win/types.h"

#ifndef ZEMA_GUID_DEFINED
#define ZEMA_GUID_DEFINED
struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
#endif
typedef GUID KNOWNFOLDERID;
typedef const KNOWNFOLDERID& REFKNOWNFOLDERID;

#ifndef S_OK
#define S_OK (static_cast<HRESULT>(0))
#define E_FAIL (static_cast<HRESULT>(0x80004005u))
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057u))
#define E_OUTOFMEMORY (static_cast<HRESULT>(0x8007000Eu))
#endif
// HRESULT of a Windows error code (HRESULT_FROM_WIN32 for codes 1..65535).
#define ZEMA_HRESULT_FROM_WIN32(e) (static_cast<HRESULT>((static_cast<DWORD>(e) & 0xFFFF) | 0x80070000u))

// {A520A1A4-1780-4FF6-BD18-167343C5AF16}
inline constexpr KNOWNFOLDERID FOLDERID_LocalAppDataLow = {
    0xA520A1A4, 0x1780, 0x4FF6, {0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0x16}};
// {F1B32785-6FBA-4FCF-9D55-7B8E7F157091}
inline constexpr KNOWNFOLDERID FOLDERID_LocalAppData = {
    0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};
// {3EB685DB-65F9-4CF6-A03A-E3EF65729F3D}
inline constexpr KNOWNFOLDERID FOLDERID_RoamingAppData = {
    0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}};

#define KF_FLAG_CREATE 0x00008000

// The profile folder of token's user (a token from OpenProcessToken or
// OpenThreadToken), created when missing. size is in characters with the
// terminator; a short buffer fails with ERROR_INSUFFICIENT_BUFFER and *size
// set. Fails with ERROR_FILE_NOT_FOUND for a user without a profile.
WINBASEAPI BOOL GetUserProfileDirectoryW(HANDLE token, LPWSTR dir, LPDWORD size);

// A known folder of the calling thread's user (token null) or of token's
// user, as a string from CoTaskMemAlloc; the folder is created when
// missing. E_INVALIDARG for an unknown folder id.
WINBASEAPI HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path);

WINBASEAPI LPVOID CoTaskMemAlloc(SIZE_T bytes);
WINBASEAPI void CoTaskMemFree(LPVOID block);
