// Control surface of the stand-in OS for tests and the zema program: where
// the machine's state lives and the knobs a test turns (clock, identity).
// Nothing in the deliverables calls these.
#pragma once

#include "win/types.h"

// Sets the root folder that holds every piece of the machine's state. When
// never called, the root comes from the ZEMA_ROOT environment variable.
// Creates the folder skeleton (drives, Windows and system folders) when
// missing. Returns FALSE when the folder cannot be made.
WINBASEAPI BOOL PlatInit(const char* root);

// The root folder in use (UTF-8, no trailing slash), or "" when none is set.
WINBASEAPI const char* PlatRoot();

// Forgets cached configuration so the next call rereads platform.ini.
WINBASEAPI void PlatReloadConfig();
// Forgets what the stand-in keeps from one call to the next for speed (the
// parsed INI files). A fuzz target calls it after each input, so that every
// run frees what it allocated and the fuzzer's leak check stays quiet.
WINBASEAPI void PlatDropCaches();

// Fixes GetTickCount at the given value (tests); PlatClearTickCount returns
// to the real clock.
WINBASEAPI void PlatSetTickCount(DWORD ticks);
WINBASEAPI void PlatClearTickCount();

// Allocation-failure injection: after `allowed` more successful GlobalAlloc
// (or LocalAlloc) calls, the next one fails with ERROR_NOT_ENOUGH_MEMORY,
// once; a negative value turns the injection off. PlatGlobalAllocRefused
// counts the calls refused so far, PlatGlobalBlocks the blocks not yet
// freed. Tests use them to show that a failure leaves nothing behind.
WINBASEAPI void PlatFailGlobalAllocAfter(LONG allowed);
WINBASEAPI LONG PlatGlobalAllocRefused();
WINBASEAPI LONG PlatGlobalBlocks();

// Printer-data write failure injection: after `allowed` more successful
// SetPrinterData(Ex)W calls, the next one fails with ERROR_WRITE_FAULT and
// writes nothing, once; a negative value turns the injection off.
WINBASEAPI void PlatFailPrinterDataWriteAfter(LONG allowed);

// Fixes GetLocalTime/GetSystemTime (tests); a null argument returns to the
// real clock.
WINBASEAPI void PlatSetLocalTime(const SYSTEMTIME* st);

// Sets one key of <root>/config/platform.ini (sections "os", "locale",
// "user"; see the configuration notes of the stand-in) and rereads the
// configuration; a null value removes the key. FALSE when no root is set or
// the file cannot be written.
WINBASEAPI BOOL PlatSetConfigValue(const char* section, const char* key, const char* value);

// The security record SetFileSecurityW kept for a file: lines "key=value"
// (owner, group, dacl), UTF-8, into out of size bytes. FALSE with
// ERROR_NOT_FOUND when none was recorded, ERROR_INSUFFICIENT_BUFFER when out
// is too small, or the file error.
WINBASEAPI BOOL PlatGetFileSecurity(LPCWSTR path, char* out, DWORD size);

// The host path (UTF-8) a Windows path maps to, into out of size bytes.
// FALSE with the Windows error for a malformed name or a small buffer. For
// tests and tools that look at the stored files.
WINBASEAPI BOOL PlatMapPath(LPCWSTR winPath, char* out, DWORD size);

// Writes the rest of a host file, from the descriptor's offset to its end,
// to a file handle open for writing, at its file pointer (which moves on
// past it): the kernel copies from file to file where it can, so the bytes
// never pass through the caller. For tools that install the build's own
// files into a machine. FALSE with ERROR_ACCESS_DENIED for a handle that
// may not write, ERROR_INVALID_PARAMETER for a descriptor that is no
// regular file, ERROR_DISK_FULL or ERROR_WRITE_FAULT when the copy fails.
WINBASEAPI BOOL PlatWriteFileFromHost(HANDLE file, int hostFd);

// Store-call trace, for tests that count what an operation wrote. Start
// clears the record and turns recording on; every store write then adds
// one line "op<TAB>file<TAB>name<TAB>value<LF>" (UTF-8). The INI functions
// record "ini.set" (name "[section]key"), "ini.delete.key",
// "ini.delete.section" and "ini.set.section", each call once, whether or
// not the file changed; a program CreateProcessW started records
// "process.run" (file the program, name its current folder, value its
// arguments); a SetPrinterW that succeeded records "printer.set"
// (name "level<N>", value the publishing action of level 7). Read copies the record into out when size allows
// and returns the size it needs including the NUL.
WINBASEAPI void PlatTraceStart();
WINBASEAPI void PlatTraceStop();
WINBASEAPI DWORD PlatTraceRead(char* out, DWORD size);

// Colour-management counts since the process started: profiles opened and
// closed, transforms created and deleted. A test reads them before and
// after an operation to show that it leaves no profile or transform open.
struct PlatIcmCounts {
  LONG profilesOpened;
  LONG profilesClosed;
  LONG transformsCreated;
  LONG transformsDeleted;
};
WINBASEAPI void PlatGetIcmCounts(PlatIcmCounts* counts);

// Runs count 8-bit RGB pixels (3 bytes each) through a live transform into
// out, which takes the destination profile's channels per pixel (3 for an
// RGB profile, 4 for CMYK, 1 for grey). FALSE with ERROR_INVALID_HANDLE for
// a handle that is not a live transform. For tests that look at what a
// transform does to colours.
WINBASEAPI BOOL PlatTranslateRgb(HANDLE transform, const BYTE* rgb, BYTE* out, DWORD count);
