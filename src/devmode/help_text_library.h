// The printer's help-text library: a resource library beside the driver,
// named after the printer's help file, that holds the document strings
// (ids 15000-15002) the printer interface sends with escape 122 and the
// job header's page-form line reads.
#pragma once

#include <cstddef>

#include "win/types.h"

// The library's Windows path for a "HelpFileName" value: the text after the
// last '.' of its file-name part becomes "dll" (a file name without '.'
// becomes "dll" as a whole), in the printer's driver folder driverDir
// (ending in its backslash). False when no path fits size characters.
bool HelpTextLibraryPath(const WCHAR* helpFileName, const WCHAR* driverDir, WCHAR* path, size_t size);

// The printer's help-text library loaded as a resource library (none of its
// code runs); the caller frees it. Null when the printer names no help file
// or the library is not in its driver folder.
HMODULE HelpTextLibraryLoad(HANDLE printer);
