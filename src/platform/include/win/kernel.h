// Kernel services of the stand-in OS: last error, global heap, tick count,
// critical sections, system time. The last error is per thread and one per
// process, shared by every library loaded into it.
#pragma once

#include "win/errors.h"
#include "win/types.h"

WINBASEAPI void SetLastError(DWORD code);
WINBASEAPI DWORD GetLastError();

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// Every block comes back zero-filled, whatever the flags, so that no caller
// ever reads uninitialised heap.
WINBASEAPI HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
WINBASEAPI HGLOBAL GlobalFree(HGLOBAL mem);
WINBASEAPI SIZE_T GlobalSize(HGLOBAL mem);
WINBASEAPI LPVOID GlobalLock(HGLOBAL mem);
WINBASEAPI BOOL GlobalUnlock(HGLOBAL mem);
WINBASEAPI HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
WINBASEAPI HLOCAL LocalFree(HLOCAL mem);

// Milliseconds since an arbitrary start; 32 bits, wraps after 49.7 days.
// Tests set it with PlatSetTickCount.
WINBASEAPI DWORD GetTickCount();

struct CRITICAL_SECTION {
  void* impl;  // owned by the stand-in
  LONG spin;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

WINBASEAPI void InitializeCriticalSection(LPCRITICAL_SECTION cs);
WINBASEAPI BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spin);
WINBASEAPI void EnterCriticalSection(LPCRITICAL_SECTION cs);
WINBASEAPI BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
WINBASEAPI void LeaveCriticalSection(LPCRITICAL_SECTION cs);
WINBASEAPI void DeleteCriticalSection(LPCRITICAL_SECTION cs);

WINBASEAPI DWORD GetCurrentThreadId();
WINBASEAPI DWORD GetCurrentProcessId();
WINBASEAPI void GetLocalTime(LPSYSTEMTIME st);
WINBASEAPI void GetSystemTime(LPSYSTEMTIME st);
WINBASEAPI void Sleep(DWORD ms);
WINBASEAPI int MulDiv(int number, int numerator, int denominator);

// Message texts. Only FORMAT_MESSAGE_FROM_SYSTEM is served: the stand-in's
// own table of system error texts (each ends in "\r\n"); inserts are never
// filled (FORMAT_MESSAGE_IGNORE_INSERTS is implied). With
// FORMAT_MESSAGE_ALLOCATE_BUFFER, *(LPWSTR*)buffer receives a LocalAlloc
// block of the text (at least size characters), freed with LocalFree;
// otherwise the text goes into buffer of size characters and a text that
// does not fit fails with ERROR_INSUFFICIENT_BUFFER. Returns the characters
// written without the terminator; 0 with ERROR_MR_MID_NOT_FOUND for a code
// without a text, ERROR_INVALID_PARAMETER for other sources or a null
// buffer.
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define LANG_USER_DEFAULT 0x0400
#define ERROR_MR_MID_NOT_FOUND 317L
WINBASEAPI DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer,
                                DWORD size, void* arguments);
