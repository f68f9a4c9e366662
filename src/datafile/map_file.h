// The read-only mapping of a data file that the tokenizer's stream reads,
// and the read of a file's first bytes for the version peek (map_file.cpp):
// the compiler's uses of the platform's files.
#pragma once

#include "win/types.h"

// Maps the file at `path` read-only (existing file, read sharing). 1 with the
// view and its size, 0 when the file cannot be opened, sized or mapped. An
// empty file cannot be mapped. The view stays valid until DfUnmapFile.
int DfMapFile(LPCWSTR path, const void** view, DWORD* size);
void DfUnmapFile(const void* view, DWORD size);

// Reads the first `capacity` bytes of the file at `path` (fewer when the
// file is shorter) into `buffer`. 1 with the bytes read in *got and *whole
// set when they are the whole file; 0 when the file cannot be opened or
// read.
int DfReadFileHead(LPCWSTR path, void* buffer, DWORD capacity, DWORD* got, bool* whole);
