// Process and thread pseudo handles of the stand-in OS, and the one process
// call the install steps use (CreateProcessW, waited on with
// WaitForSingleObject from win/synch.h).
#pragma once

#include "win/types.h"

// The pseudo handles of the calling process (-1) and thread (-2); valid in
// every call that takes a process or thread handle, never closed.
WINBASEAPI HANDLE GetCurrentProcess();
WINBASEAPI HANDLE GetCurrentThread();

#define STARTF_USESHOWWINDOW 0x00000001
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define CREATE_NO_WINDOW 0x08000000
#define STILL_ACTIVE 259

struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
typedef STARTUPINFOW* LPSTARTUPINFOW;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;

// Starts a program of the machine: application (or the first word of
// command_line, quoted when it holds spaces) is a Windows path mapped under
// the root, whose file there must be executable (an install program is a
// stand-in script or binary placed by a test or tool). The remaining words
// of command_line are its arguments (Windows quoting); current_dir, when
// given, is mapped too. Programs outside the root are not run: a missing
// or unmapped program fails with ERROR_FILE_NOT_FOUND. Window flags are
// accepted and ignored. Each program started is recorded in the store-call
// trace (plat/plat.h). The process handle is waited on with
// WaitForSingleObject and closed with CloseHandle, as is the thread handle.
WINBASEAPI BOOL CreateProcessW(LPCWSTR application, LPWSTR command_line, LPSECURITY_ATTRIBUTES process_attributes,
                               LPSECURITY_ATTRIBUTES thread_attributes, BOOL inherit_handles, DWORD flags,
                               LPVOID environment, LPCWSTR current_dir, LPSTARTUPINFOW startup,
                               LPPROCESS_INFORMATION info);

// The exit code of a process, or STILL_ACTIVE while it runs.
WINBASEAPI BOOL GetExitCodeProcess(HANDLE process, LPDWORD code);
