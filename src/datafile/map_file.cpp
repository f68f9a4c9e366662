// Maps a driver data file read-only through the platform's file mapping, so
// that statements are read straight from the view and the file is never
// copied or changed.
#include "datafile/tokenizer.h"

#if __has_include("win/files.h")
#include "win/files.h"
#include "win/kernel.h"

int DfMapFile(LPCWSTR path, const void** view, DWORD* size) {
  if (!path || !view) return 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD bytes = 0;
  if (size) {
    bytes = GetFileSize(file, nullptr);
    if (bytes == INVALID_FILE_SIZE) {
      CloseHandle(file);
      return 0;
    }
  }
  // An empty file cannot be mapped: no image, as for a missing file.
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  CloseHandle(file);
  if (!mapping) return 0;
  LPVOID base = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  CloseHandle(mapping);
  if (!base) return 0;
  *view = base;
  if (size) *size = bytes;
  return 1;
}

void DfUnmapFile(const void* view, DWORD) {
  if (view) UnmapViewOfFile(view);
}

#else
// The platform's file mapping is not part of this build yet: no file can be
// mapped, so every parse by path fails as for a missing file.
int DfMapFile(LPCWSTR, const void**, DWORD*) { return 0; }
void DfUnmapFile(const void*, DWORD) {}
#endif
