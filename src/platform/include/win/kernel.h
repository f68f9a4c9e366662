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
