// System information of the stand-in OS: the version answers (configured in
// platform.ini, 6.1 by default), the Windows and system directories and the
// process environment.
#pragma once

#include "win/types.h"

#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 0x0000001
#define VER_NT_SERVER 0x0000003

#define VER_SUITE_TERMINAL 0x00000010
#define VER_SUITE_SINGLEUSERTS 0x00000100

// Type bits of VerifyVersionInfoW / VerSetConditionMask.
#define VER_MINORVERSION 0x0000001
#define VER_MAJORVERSION 0x0000002
#define VER_BUILDNUMBER 0x0000004
#define VER_PLATFORMID 0x0000008
#define VER_SERVICEPACKMINOR 0x0000010
#define VER_SERVICEPACKMAJOR 0x0000020
#define VER_SUITENAME 0x0000040
#define VER_PRODUCT_TYPE 0x0000080

// Conditions.
#define VER_EQUAL 1
#define VER_GREATER 2
#define VER_GREATER_EQUAL 3
#define VER_LESS 4
#define VER_LESS_EQUAL 5
#define VER_AND 6
#define VER_OR 7

#define ERROR_BAD_ARGUMENTS 160L
#define ERROR_ENVVAR_NOT_FOUND 203L
#define ERROR_OLD_WIN_VERSION 1150L

struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
typedef OSVERSIONINFOW* LPOSVERSIONINFOW;
static_assert(sizeof(OSVERSIONINFOW) == 276, "5 DWORDs + 128 WCHARs");

struct OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
typedef OSVERSIONINFOEXW* LPOSVERSIONINFOEXW;
static_assert(sizeof(OSVERSIONINFOEXW) == 284, "OSVERSIONINFOW + 3 WORDs + 2 BYTEs");
static_assert(offsetof(OSVERSIONINFOEXW, wSuiteMask) == 280, "suite mask after the service pack");

// Fills an OSVERSIONINFOW or OSVERSIONINFOEXW, told apart by
// dwOSVersionInfoSize (276 or 284; anything else: ERROR_INSUFFICIENT_BUFFER).
// The suite mask has VER_SUITE_TERMINAL when the machine is configured as a
// terminal server, which is then also a server product.
WINBASEAPI BOOL GetVersionExW(LPOSVERSIONINFOW info);

// Adds condition for every type bit of typeMask to a condition mask (3 bits
// per type).
WINBASEAPI ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition);

// Compares the running system with info for the types in typeMask. Major,
// minor and service-pack numbers compare as one version, with the condition
// of the highest type given. FALSE with ERROR_OLD_WIN_VERSION when the test
// fails, ERROR_BAD_ARGUMENTS for an empty type or condition mask.
WINBASEAPI BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, ULONGLONG conditionMask);

// "C:\WINDOWS\system32" and "C:\WINDOWS". Returns the length copied without
// the NUL, or, when size is too small, the size needed including it.
WINBASEAPI UINT GetSystemDirectoryW(LPWSTR out, UINT size);
WINBASEAPI UINT GetWindowsDirectoryW(LPWSTR out, UINT size);
WINBASEAPI UINT GetSystemWindowsDirectoryW(LPWSTR out, UINT size);

// The process environment (Windows names, matched without regard to case):
// PATH, SystemRoot, windir, SystemDrive, TEMP, TMP, USERNAME, USERPROFILE,
// ProgramFiles, COMPUTERNAME to begin with. Get returns the length without
// the NUL, or the size needed including it when size is too small; 0 with
// ERROR_ENVVAR_NOT_FOUND when unset. Set with a null value removes.
WINBASEAPI DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR out, DWORD size);
WINBASEAPI BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);
