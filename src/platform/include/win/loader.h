// Loader of the stand-in OS: Windows library names map to shared objects.
// A name (bare, or a full Windows path, any case; ".dll" or no extension)
// is looked for as "<base>.so" or "lib<base>.so" (or a shared object kept
// under its Windows file name "<base>.dll") in the folder its Windows
// path maps to under the root, then in the library search path (see
// plat/loader.h), then among the test doubles registered in-process. A
// library's exported DllMain is called on first load and last free.
// Resource strings come from "<lib>.strings" beside the shared object.
#pragma once

#include "win/types.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
// Data-only loads: DllMain is not called, and a library with only a strings
// file (no shared object) can be loaded for LoadStringW.
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020

#ifndef ERROR_DLL_INIT_FAILED
#define ERROR_DLL_INIT_FAILED 1114L
#endif

// The entry point a library may export as "DllMain".
typedef BOOL (*PDLL_MAIN)(HINSTANCE instance, DWORD reason, LPVOID reserved);

// Loads (or adds a reference to) a library. Null with ERROR_MOD_NOT_FOUND
// when no file or double answers the name, ERROR_DLL_INIT_FAILED when its
// DllMain refuses.
WINBASEAPI HMODULE LoadLibraryW(LPCWSTR name);
WINBASEAPI HMODULE LoadLibraryExW(LPCWSTR name, HANDLE reserved, DWORD flags);
WINBASEAPI HMODULE LoadLibraryA(LPCSTR name);

// An export by name; null with ERROR_PROC_NOT_FOUND when missing (ordinals
// are not supported and are reported the same way).
WINBASEAPI FARPROC GetProcAddress(HMODULE module, LPCSTR name);

// Drops a reference; the last one calls DllMain(DLL_PROCESS_DETACH) and
// unloads the library.
WINBASEAPI BOOL FreeLibrary(HMODULE module);

// The Windows path of a loaded library (null: of the program). size is in
// characters; a short buffer gets a cut, terminated name, the return value
// size and ERROR_INSUFFICIENT_BUFFER.
WINBASEAPI DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

// A loaded library by name without adding a reference (null name: the
// program); ERROR_MOD_NOT_FOUND when not loaded.
WINBASEAPI HMODULE GetModuleHandleW(LPCWSTR name);

// String id of the library's strings file, cut to size - 1 characters and
// terminated; returns the characters copied. size 0 stores a read-only
// pointer to the string in *(LPCWSTR*)buffer and returns its length. A
// missing library or string returns 0 with an empty buffer.
WINBASEAPI int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size);
