// Maps a driver data file read-only through the platform's file mapping, so
// that statements are read straight from the view and the file is never
// copied or changed; reads the first bytes of one for the version peek.
#include "datafile/map_file.h"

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

int DfReadFileHead(LPCWSTR path, void* buffer, DWORD capacity, DWORD* got, bool* whole) {
  if (!path || !buffer || !got || !whole) return 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD done = 0;
  const BOOL read = ReadFile(file, buffer, capacity, &done, nullptr);
  CloseHandle(file);
  if (!read) return 0;
  *got = done;
  // A read that stops short of the buffer met the end of the file; a full
  // buffer may have more after it.
  *whole = done < capacity;
  return 1;
}
