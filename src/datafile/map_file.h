// The read-only mapping of a data file that the tokenizer's stream reads
// (map_file.cpp): the compiler's one use of the platform's files.
#pragma once

#include "win/types.h"

// Maps the file at `path` read-only (existing file, read sharing). 1 with the
// view and its size, 0 when the file cannot be opened, sized or mapped. An
// empty file cannot be mapped. The view stays valid until DfUnmapFile.
int DfMapFile(LPCWSTR path, const void** view, DWORD* size);
void DfUnmapFile(const void* view, DWORD size);
