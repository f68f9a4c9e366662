// Reading, checking, writing and deleting the BcsFile (see bcs_file.h).
#include "datafile/bcs_file.h"

#include <cstdio>

#include "datafile/image_check.h"
#include "datafile/image_compile.h"
#include "datafile/image_format.h"
#include "plat/load.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/wcrt.h"

namespace {

// Closes a file handle when it goes out of scope.
struct FileHandle {
  HANDLE h;
  explicit FileHandle(HANDLE handle) : h(handle) {}
  ~FileHandle() {
    if (ok()) CloseHandle(h);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool ok() const { return h && h != INVALID_HANDLE_VALUE; }
};

HANDLE OpenForRead(const WCHAR* path) {
  return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

BOOL WriteTime(HANDLE file, ULONGLONG* time) {
  FILETIME ft{};
  if (!GetFileTime(file, nullptr, nullptr, &ft)) return FALSE;
  *time = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return TRUE;
}

}  // namespace

BOOL ImgBcsPath(const WCHAR* dataPath, WCHAR* out) {
  if (!out) return FALSE;
  out[0] = 0;
  if (!dataPath) return FALSE;
  const size_t len = WStrLen(dataPath);
  size_t keep = len;  // characters kept before "BCS"
  bool dot = false;
  for (size_t i = len; i-- > 0;) {
    if (dataPath[i] == u'.') {
      keep = i + 1;
      dot = true;
      break;
    }
  }
  const size_t need = keep + (dot ? 0 : 1) + 3 + 1;
  if (need > kBcsPathChars) return FALSE;
  size_t n = 0;
  for (; n < keep; ++n) out[n] = dataPath[n];
  if (!dot) out[n++] = u'.';
  out[n++] = u'B';
  out[n++] = u'C';
  out[n++] = u'S';
  out[n] = 0;
  return TRUE;
}

BOOL ImgFileWriteTime(const WCHAR* path, ULONGLONG* time) {
  // The file's entry is looked at without opening the file: every load
  // after the cache window asks this of the data file, and the cache needs
  // its write time only.
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!path || !GetFileAttributesExW(path, GetFileExInfoStandard, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return FALSE;
  *time = (static_cast<ULONGLONG>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
  return TRUE;
}

DataImage* ImgReadBcs(const WCHAR* dataPath, int* why) {
  int dummy;
  if (!why) why = &dummy;
  *why = BCS_READ_MISSING;
  WCHAR bcsPath[kBcsPathChars];
  if (!ImgBcsPath(dataPath, bcsPath)) return nullptr;

  ULONGLONG dataTime = 0, bcsTime = 0;
  {
    FileHandle data(OpenForRead(dataPath));
    if (!data.ok()) return nullptr;
    if (!WriteTime(data.h, &dataTime)) {
      *why = BCS_READ_STALE;
      return nullptr;
    }
  }
  FileHandle bcs(OpenForRead(bcsPath));
  if (!bcs.ok()) return nullptr;
  if (!WriteTime(bcs.h, &bcsTime) || bcsTime < dataTime) {
    *why = BCS_READ_STALE;
    return nullptr;
  }

  *why = BCS_READ_INVALID;
  DWORD high = 0;
  const DWORD size = GetFileSize(bcs.h, &high);
  if (size == INVALID_FILE_SIZE || high || size <= kImgHeaderSize || size > kImgMaxSize) return nullptr;
  BYTE* block = static_cast<BYTE*>(GlobalLock(GlobalAlloc(GPTR, size)));
  if (!block) return nullptr;
  // Within one load of the stored settings, the libraries of a process read
  // the same file: one of them reads and checks it, the others copy what it
  // kept, for the same write time and size. The name carries the image
  // layout this code checks against, so a library of another layout reads
  // and checks the file itself.
  WCHAR keptName[kBcsPathChars + 16];
  {
    size_t n = 0;
    for (; bcsPath[n]; ++n) keptName[n] = bcsPath[n];
    char tag[16];
    std::snprintf(tag, sizeof tag, "|image%lu", static_cast<unsigned long>(kImgFormatVersion));
    for (const char* t = tag; *t; ++t) keptName[n++] = static_cast<WCHAR>(*t);
    keptName[n] = 0;
  }
  if (PlatLoadCopyKept(keptName, bcsTime, block, size)) {
    *why = BCS_READ_OK;
    return reinterpret_cast<DataImage*>(block);
  }
  DWORD done = 0;
  // Read the whole file and one byte more: a file that grew after the size
  // was taken is not the image its header describes.
  BYTE extra;
  if (!ReadFile(bcs.h, block, size, &done, nullptr) || done != size ||
      (ReadFile(bcs.h, &extra, 1, &done, nullptr) && done != 0) || ImgCheck(block, size) != IMG_OK) {
    GlobalFree(reinterpret_cast<HGLOBAL>(block));
    return nullptr;
  }
  PlatLoadKeep(keptName, bcsTime, block, size);
  *why = BCS_READ_OK;
  return reinterpret_cast<DataImage*>(block);
}

BOOL ImgWriteBcs(const DataImage* image, const WCHAR* dataPath) {
  WCHAR bcsPath[kBcsPathChars];
  const DWORD total = ImgTotalSize(image);
  if (!total || !ImgBcsPath(dataPath, bcsPath)) return FALSE;

  // Temporary name unique to this process and thread, in the same folder so
  // the rename stays on one file system.
  WCHAR tmpPath[kBcsPathChars + 32];
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%lu.%lu.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                static_cast<unsigned long>(GetCurrentThreadId()));
  size_t n = 0;
  for (; bcsPath[n]; ++n) tmpPath[n] = bcsPath[n];
  for (const char* s = suffix; *s; ++s) tmpPath[n++] = static_cast<WCHAR>(*s);
  tmpPath[n] = 0;

  BOOL written = FALSE;
  {
    FileHandle f(CreateFileW(tmpPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.ok()) return FALSE;
    DWORD done = 0;
    written = WriteFile(f.h, ImgBytes(image), total, &done, nullptr) && done == total;
  }
  if (!written || !MoveFileExW(tmpPath, bcsPath, MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(tmpPath);
    return FALSE;
  }
  return TRUE;
}

BOOL ImgDeleteBcs(const WCHAR* dataPath) {
  WCHAR bcsPath[kBcsPathChars];
  if (!ImgBcsPath(dataPath, bcsPath)) return FALSE;
  return DeleteFileW(bcsPath) || GetFileAttributesW(bcsPath) == INVALID_FILE_ATTRIBUTES;
}
