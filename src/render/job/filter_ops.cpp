// The filter argument list handed to a filter plug-in's FilterOpen: one
// global-heap block of copied strings, built from the filter catalogue's
// install paths and the output library's path.
#include "render/job/filter_ops.h"

#include <cstring>

#include "render/job/job_engine.h"
#include "win/kernel.h"

FilterArgs* FilterBuildArgs(void* catalogue, const char* outputLibraryPath) {
  DWORD paths = 0;
  const char* path = nullptr;
  for (DWORD i = 0; JobFilterInstallPath(catalogue, i, &path); ++i)
    if (path && *path) ++paths;
  const DWORD count = paths + 2;
  auto* args = reinterpret_cast<FilterArgs*>(
      GlobalAlloc(GPTR, sizeof(FilterArgs) + count * sizeof(char*)));
  if (!args) return nullptr;
  args->count = count;
  DWORD at = 0;
  bool ok = true;
  auto copy = [&](const char* text) {
    const size_t n = strlen(text) + 1;
    auto* s = reinterpret_cast<char*>(GlobalAlloc(GPTR, n));
    if (!s) {
      ok = false;
      return;
    }
    memcpy(s, text, n);
    args->args[at++] = s;
  };
  for (DWORD i = 0; ok && at < paths && JobFilterInstallPath(catalogue, i, &path); ++i)
    if (path && *path) copy(path);
  if (ok) copy(outputLibraryPath ? outputLibraryPath : "");
  if (!ok) {
    FilterFreeArgs(args);
    return nullptr;
  }
  return args;
}

void FilterFreeArgs(FilterArgs* args) {
  if (!args) return;
  for (DWORD i = 0; i < args->count && args->args[i]; ++i) GlobalFree(reinterpret_cast<HGLOBAL>(args->args[i]));
  GlobalFree(reinterpret_cast<HGLOBAL>(args));
}
