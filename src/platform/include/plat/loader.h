// Test and tool controls of the stand-in OS's loader: where libraries are
// searched for, in-process test doubles, and the program's Windows name.
// Nothing in the deliverables calls these.
#pragma once

#include "win/types.h"

// One export of a test double: name and function. A table ends with a row
// whose name is null.
struct PlatExport {
  const char* name;
  FARPROC proc;
};

// Folders (host paths, ':'-separated) searched for "<base>.so" and
// "lib<base>.so" when a library is asked for by its bare name (a name with
// a folder is looked for in that folder only); replaces the ZEMA_LIB_PATH
// environment variable. Null returns to the environment.
WINBASEAPI void PlatSetLibraryPath(const char* dirs);

// Registers (or, with exports null, removes) an in-process double answering
// LoadLibraryW for name (base name, any case, ".dll" optional). The table
// must outlive the registration. FALSE for an empty name.
WINBASEAPI BOOL PlatRegisterModule(const WCHAR* name, const PlatExport* exports);

// The Windows path GetModuleFileNameW(NULL) reports for the program (default
// "C:\Program Files\zema\<program file name>"). Null returns to the default.
WINBASEAPI void PlatSetProgramPath(const WCHAR* win_path);

// The host path of the program's file (the one /proc/self/exe names), read
// once per process; "" when it cannot be read.
WINBASEAPI const char* PlatProgramFile();
