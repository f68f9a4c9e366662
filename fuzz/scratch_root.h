// The scratch root of a fuzz target's stand-in OS: a new folder under
// $TMPDIR (/tmp when unset), so that scripts/fuzz.sh can keep each target's
// roots in its own run folder and remove them afterwards.
#pragma once

#include <stdlib.h>

#include <string>

// A new folder named PREFIX-XXXXXX, or null when none can be made. The
// path stays valid for the life of the process.
inline const char* MakeScratchRoot(const char* prefix) {
  static std::string path;
  const char* dir = getenv("TMPDIR");
  path = std::string(dir && *dir ? dir : "/tmp") + "/" + prefix + "-XXXXXX";
  return mkdtemp(path.data());
}
