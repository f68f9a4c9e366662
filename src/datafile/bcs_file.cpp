// Reading, checking, writing and deleting the BcsFile (see bcs_file.h).
#include "datafile/bcs_file.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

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

namespace {

// Maps size bytes of an open file read-only; null when it cannot. The view
// outlives the handles: the mapping object is closed at once, as the view
// keeps what it needs.
BYTE* MapReadOnly(HANDLE file, DWORD size) {
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, size, nullptr);
  if (!mapping) return nullptr;
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, size);
  CloseHandle(mapping);
  return static_cast<BYTE*>(view);
}

// A view of one version of a BcsFile: its path, write time and size.
struct BcsView {
  BYTE* bytes = nullptr;
  std::u16string path;
  ULONGLONG stamp = 0;
  DWORD size = 0;
};

// The views handed out as images, and the last one given back, kept
// mapped for the next read of the same version: a process that reads the
// file again (after its cache was emptied, say) checks the bytes again but
// maps and touches no new pages. Made on the first read and gone once the
// last view is (the library's detach drops the parked one), so that a
// library unloaded leaves nothing behind.
struct BcsViews {
  std::vector<BcsView> live;
  BcsView parked;

  void UnmapParked() {
    if (parked.bytes) UnmapViewOfFile(parked.bytes);
    parked = BcsView{};
  }
};
std::mutex g_viewLock;
BcsViews* g_views = nullptr;

// The view of the file's version at path, stamp and size: the parked one
// when it shows that version, else a new mapping; null when it cannot map.
BYTE* ViewOf(HANDLE file, const WCHAR* path, ULONGLONG stamp, DWORD size) {
  {
    std::lock_guard<std::mutex> lock(g_viewLock);
    if (g_views && g_views->parked.bytes && g_views->parked.stamp == stamp && g_views->parked.size == size &&
        g_views->parked.path == path) {
      BYTE* bytes = g_views->parked.bytes;
      g_views->parked = BcsView{};
      return bytes;
    }
  }
  return MapReadOnly(file, size);
}

// The name a load keeps the checked bytes of a BcsFile under: its path
// and the image format this code checks against, so that a library of
// another format checks the file itself.
void KeptNameOf(const WCHAR* bcsPath, WCHAR (&out)[kBcsPathChars + 16]) {
  size_t n = 0;
  for (; bcsPath[n]; ++n) out[n] = bcsPath[n];
  for (const char* t = "|image"; *t; ++t) out[n++] = static_cast<WCHAR>(*t);
  WCHAR digits[10];
  size_t d = 0;
  DWORD v = kImgFormatVersion;
  do {
    digits[d++] = static_cast<WCHAR>(u'0' + v % 10);
    v /= 10;
  } while (v);
  while (d) out[n++] = digits[--d];
  out[n] = 0;
}

}  // namespace

DataImage* ImgReadBcs(const WCHAR* dataPath, int* why) {
  ULONGLONG dataTime = 0;
  if (!ImgFileWriteTime(dataPath, &dataTime)) {
    if (why) *why = BCS_READ_MISSING;
    return nullptr;
  }
  return ImgReadBcsOf(dataPath, dataTime, why);
}

DataImage* ImgReadBcsOf(const WCHAR* dataPath, ULONGLONG dataTime, int* why) {
  int dummy;
  if (!why) why = &dummy;
  *why = BCS_READ_MISSING;
  WCHAR bcsPath[kBcsPathChars];
  if (!ImgBcsPath(dataPath, bcsPath)) return nullptr;

  ULONGLONG bcsTime = 0;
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
  // The image is the file's read-only view, read where it lies: the pages
  // are the file's own, shared with every process that reads it, and
  // nothing is copied. The view holds exactly the size bytes the check
  // below passes (the header's total size must be that size), and the
  // BcsFile is only ever replaced whole (written beside it and renamed
  // over it), so the view keeps the version it shows for as long as the
  // image lives.
  BYTE* view = ViewOf(bcs.h, bcsPath, bcsTime, size);
  if (!view) return nullptr;
  // Within one load of the stored settings, the libraries of a process may
  // read the same file: a library that has given back an image of it kept
  // the checked bytes (ImgReleaseBcsView), and the later readers take the
  // version it checked, for the same write time and size.
  WCHAR keptName[kBcsPathChars + 16];
  KeptNameOf(bcsPath, keptName);
  const int kept = PlatLoadMatchKept(keptName, bcsTime, view, size);
  DataImage* image = nullptr;
  if (kept < 0) {
    // The file was changed in place since the version the load checked
    // (same write time and size): the load goes on with the bytes it
    // checked, in a block of their own.
    UnmapViewOfFile(view);
    BYTE* block = static_cast<BYTE*>(GlobalLock(GlobalAlloc(GMEM_FIXED, size)));
    if (block && PlatLoadCopyKept(keptName, bcsTime, block, size)) {
      *why = BCS_READ_OK;
      return reinterpret_cast<DataImage*>(block);
    }
    if (block) GlobalFree(reinterpret_cast<HGLOBAL>(block));
    return nullptr;
  }
  if (kept == 0 && ImgCheck(view, size) != IMG_OK) {
    UnmapViewOfFile(view);
    return nullptr;
  }
  image = reinterpret_cast<DataImage*>(view);
  {
    std::lock_guard<std::mutex> lock(g_viewLock);
    if (!g_views) g_views = new BcsViews;
    g_views->live.push_back(BcsView{view, bcsPath, bcsTime, size});
  }
  *why = BCS_READ_OK;
  return image;
}

BOOL ImgReleaseBcsView(DataImage* image) {
  std::lock_guard<std::mutex> lock(g_viewLock);
  if (!g_views) return FALSE;
  BcsViews& v = *g_views;
  for (auto it = v.live.begin(); it != v.live.end(); ++it) {
    if (it->bytes != reinterpret_cast<BYTE*>(image)) continue;
    // The checked bytes are kept for the load's later readers when the
    // reader is done with them, not when it reads them: a process that
    // reads the file once and keeps its image for its life (as a library
    // does) copies nothing. They are kept only while the view still holds
    // the content that was checked, which its checksum tells. Outside a
    // load, or with these very bytes kept already, there is nothing to do:
    // a process giving back its image as it ends reads none of it again.
    if (PlatLoadIsOpen()) {
      WCHAR keptName[kBcsPathChars + 16];
      KeptNameOf(it->path.c_str(), keptName);
      if (PlatLoadMatchKept(keptName, it->stamp, it->bytes, it->size) != 1 &&
          ImgChecksumOf(it->bytes, it->size) == ImgU32(image, it->size - kImgTrailerSize + kImgTrailerChecksumAt))
        PlatLoadKeep(keptName, it->stamp, it->bytes, it->size);
    }
    v.UnmapParked();
    v.parked = std::move(*it);
    v.live.erase(it);
    return TRUE;
  }
  return FALSE;
}

void ImgDropParkedView() {
  std::lock_guard<std::mutex> lock(g_viewLock);
  if (!g_views) return;
  g_views->UnmapParked();
  if (g_views->live.empty()) {
    delete g_views;
    g_views = nullptr;
  }
}

BOOL ImgWriteBcs(const DataImage* image, const WCHAR* dataPath) {
  WCHAR bcsPath[kBcsPathChars];
  const DWORD total = ImgTotalSize(image);
  if (!total || !ImgBcsPath(dataPath, bcsPath)) return FALSE;

  // Temporary name unique to this process and thread, in the same folder so
  // the rename stays on one file system, and of the machine's temporary
  // kind: folder listings leave it out, so a reader never meets it and
  // making it needs no look through the folder.
  WCHAR tmpPath[kBcsPathChars + 32];
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%lu.%lu.zematmp", static_cast<unsigned long>(GetCurrentProcessId()),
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
