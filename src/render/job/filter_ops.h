// The function table an output filter plug-in hands out through
// IZEMAGetInterface (version 256): eight slots of plain function pointers
// with no object argument; the spool handle is the one FilterOpen stored.
#pragma once

#include "win/types.h"

// The only interface version the graphics library asks for.
constexpr DWORD kFilterInterfaceVersion = 256;

struct FilterOps {
  void* reserved;                                             // 0: never called
  BOOL (*FilterOpen)(HANDLE* spoolHandle, char** arguments);  // FALSE fails DrvStartDoc
  BOOL (*FilterClose)(HANDLE spoolHandle);                    // at DrvEndDoc, after FilterEndDoc
  BOOL (*FilterStartDoc)(HANDLE spoolHandle, HANDLE printer, DWORD jobId);
  BOOL (*FilterEndDoc)(HANDLE spoolHandle);
  BOOL (*FilterStartPage)(HANDLE spoolHandle);
  BOOL (*FilterEndPage)(HANDLE spoolHandle);                  // FALSE fails DrvSendPage
  BOOL (*FilterWrite)(HANDLE spoolHandle, const void* bytes, DWORD count, DWORD* written);
};
static_assert(sizeof(FilterOps) == 8 * sizeof(void*), "eight pointer slots");

// The filter argument list handed to FilterOpen: the InstallPath of every
// catalogued filter that has one, in catalogue order, then the output
// library's path, then a null pointer. One zero-filled global-heap block of
// {count; array} (the count including the library path and the null);
// null when it cannot be allocated. Freed with FilterFreeArgs.
struct FilterArgs {
  DWORD count;
  char* args[1];
};
FilterArgs* FilterBuildArgs(void* catalogue, const char* outputLibraryPath);
void FilterFreeArgs(FilterArgs* args);
