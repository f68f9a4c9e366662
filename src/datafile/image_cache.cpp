// The process cache of images and the load path that fills it (see
// image_cache.h): cache, then BcsFile, then compile.
#include "datafile/image_cache.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "datafile/bcs_file.h"
#include "datafile/df_alloc.h"
#include "datafile/image_check.h"
#include "datafile/image_compile.h"
#include "datafile/parser.h"
#include "datafile/tokenizer.h"
#include "plat/load.h"
#include "win/files.h"
#include "win/wcrt.h"

namespace {

struct ImageCacheEntry {
  std::u16string path;
  ULONGLONG writeTime;
  DataImage* image;
};

// The DriverMutex already serialises loads; this lock only keeps the list
// itself sound should a caller ever reach it without that mutex.
std::mutex g_cacheLock;

// The cached images, freed with the list when the library is unloaded or
// the process ends (a host that loads a library without calling its entry
// point never asks for ImgFreeProcessCache; no context lives on by then).
struct ImageCacheList : std::vector<ImageCacheEntry> {
  ~ImageCacheList() {
    for (ImageCacheEntry& e : *this) ImgFree(e.image);
  }
};
ImageCacheList g_cache;

// The last full load through each of a few printer handles (see
// ImgRecallForHandle): a handful of slots, the oldest replaced. Guarded by
// its own lock so that a recall never waits for a load in progress.
struct HandleLoad {
  HANDLE printer = nullptr;
  std::u16string name, version;
  const DataImage* image = nullptr;
  DWORD checkedAt = 0;
  ULONGLONG generation = 0;  // the store's before the full load; 0 unknown
};
constexpr size_t kHandleLoads = 8;
std::mutex g_handleLock;
HandleLoad g_handleLoads[kHandleLoads];
size_t g_nextHandleLoad = 0;

bool SameText(const std::u16string& kept, const WCHAR* given) {
  const WCHAR* k = kept.c_str();
  if (!given) return kept.empty();
  while (*k && *k == *given) {
    ++k;
    ++given;
  }
  return *k == *given;
}

void ForgetHandleLoads() {
  std::lock_guard<std::mutex> lock(g_handleLock);
  for (HandleLoad& h : g_handleLoads) h = HandleLoad{};
  g_nextHandleLoad = 0;
}
const DfVocabulary* g_vocab = nullptr;  // null: the engine's own name tables

bool VersionsEqual(const WCHAR* a, const WCHAR* b) { return a && b && WStrICmp(a, b) == 0; }

// The FileVersion field of an image as a terminated string.
void ImageVersion(const DataImage* image, WCHAR (&out)[kHdrVersionChars]) {
  // Offset 0 is "no link" for ImgCopyWide, so copy the field directly; the
  // check guarantees a zero inside it, and the last character is forced.
  std::memcpy(out, ImgBytes(image) + kHdrFileVersion, sizeof out);
  out[kHdrVersionChars - 1] = 0;
}

}  // namespace

const DataImage* ImgCacheFind(const WCHAR* path, ULONGLONG writeTime) {
  if (!path) return nullptr;
  std::lock_guard<std::mutex> lock(g_cacheLock);
  for (const ImageCacheEntry& e : g_cache)
    if (e.writeTime == writeTime && WStrICmp(e.path.c_str(), path) == 0) return e.image;
  return nullptr;
}

void ImgCacheAdd(DataImage* image, const WCHAR* path, ULONGLONG writeTime) {
  if (!image) return;
  if (!path) {
    ImgFree(image);
    return;
  }
  std::lock_guard<std::mutex> lock(g_cacheLock);
  g_cache.push_back(ImageCacheEntry{std::u16string(path), writeTime, image});
}

void ImgFreeProcessCache() {
  ForgetHandleLoads();
  std::lock_guard<std::mutex> lock(g_cacheLock);
  for (ImageCacheEntry& e : g_cache) ImgFree(e.image);
  g_cache.clear();
  // The compiler's kept chunks go with the images they were used for.
  DfArenaReleaseSpares();
  ImgDropParkedView();
}

const DataImage* ImgRecallForHandle(HANDLE printer, const WCHAR* printerName, const WCHAR* driverVersion,
                                    DWORD now, DWORD windowMs, ULONGLONG generation) {
  if (!printer) return nullptr;
  std::lock_guard<std::mutex> lock(g_handleLock);
  for (const HandleLoad& h : g_handleLoads) {
    // Ages in unsigned arithmetic, so the tick counter's wrap is harmless.
    const bool current = now - h.checkedAt <= windowMs || (generation != 0 && h.generation == generation);
    if (h.printer == printer && h.image && current && SameText(h.name, printerName) &&
        SameText(h.version, driverVersion))
      return h.image;
  }
  return nullptr;
}

void ImgRememberForHandle(HANDLE printer, const WCHAR* printerName, const WCHAR* driverVersion,
                          const DataImage* image, DWORD now, ULONGLONG generation) {
  if (!printer || !image) return;
  std::lock_guard<std::mutex> lock(g_handleLock);
  HandleLoad* slot = nullptr;
  for (HandleLoad& h : g_handleLoads)
    if (h.printer == printer && SameText(h.name, printerName) && SameText(h.version, driverVersion)) slot = &h;
  if (!slot) {
    slot = &g_handleLoads[g_nextHandleLoad];
    g_nextHandleLoad = (g_nextHandleLoad + 1) % kHandleLoads;
    slot->printer = printer;
    slot->name = printerName ? printerName : u"";
    slot->version = driverVersion ? driverVersion : u"";
  }
  slot->image = image;
  slot->checkedAt = now;
  slot->generation = generation;
}

void ImgSetCompileVocabulary(const DfVocabulary* vocab) { g_vocab = vocab; }

size_t ImgCacheCount() {
  std::lock_guard<std::mutex> lock(g_cacheLock);
  return g_cache.size();
}

DataImage* ImgCompileWithVersion(const WCHAR* path, BOOL writeBcs, const WCHAR* driverVersion) {
  if (!path) return nullptr;
  // An empty data file declares nothing a context could work with: it
  // cannot be mapped, so the parse gives no state and this no image (the
  // file is opened once, by the parse).
  DataImage* image = ImgSerialize(DfParseFile(path, g_vocab));
  if (!image) return nullptr;
  // The serialiser's output must pass the same checks as a file read from
  // disk (but for its checksum, just taken from these bytes); an image
  // that does not is never handed to a reader.
  if (ImgCheckSealed(ImgBytes(image), ImgTotalSize(image)) != IMG_OK) {
    ImgFree(image);
    return nullptr;
  }
  if (writeBcs) {
    WCHAR version[kHdrVersionChars];
    ImageVersion(image, version);
    if (!driverVersion || VersionsEqual(driverVersion, version)) ImgWriteBcs(image, path);
  }
  return image;
}

namespace {

// The FileVersion of the data file written at writeTime. Within one load of
// the stored settings every library of the process asks for it: the file
// is read once per version and the answer kept for the others.
void PeekDataVersion(const WCHAR* path, ULONGLONG writeTime, WCHAR version[kHdrVersionChars]) {
  const std::u16string kept = std::u16string(path) + u"|FileVersion";
  const DWORD bytes = sizeof(WCHAR) * kHdrVersionChars;
  if (PlatLoadCopyKept(kept.c_str(), writeTime, version, bytes)) return;
  DfPeekFileVersion(path, version);
  PlatLoadKeep(kept.c_str(), writeTime, version, bytes);
}

}  // namespace

const DataImage* ImgCacheFindCurrent(const WCHAR* path) {
  if (!path) return nullptr;
  // The file's write time picks among the images cached for its path: with
  // none (a process's first load) the file is not looked at.
  {
    std::lock_guard<std::mutex> lock(g_cacheLock);
    const auto samePath = [path](const ImageCacheEntry& e) { return WStrICmp(e.path.c_str(), path) == 0; };
    if (std::none_of(g_cache.begin(), g_cache.end(), samePath)) return nullptr;
  }
  ULONGLONG writeTime = 0;
  return ImgFileWriteTime(path, &writeTime) ? ImgCacheFind(path, writeTime) : nullptr;
}

const DataImage* ImgLoadPath(const WCHAR* path, const WCHAR* driverVersion) {
  if (!path) return nullptr;
  ULONGLONG writeTime = 0;
  if (!ImgFileWriteTime(path, &writeTime)) return nullptr;
  if (const DataImage* hit = ImgCacheFind(path, writeTime)) return hit;

  int why = BCS_READ_MISSING;
  DataImage* image = ImgReadBcsOf(path, writeTime, &why);
  if (image) {
    // Start empty: a data file without FileVersion has the empty version.
    WCHAR dataVersion[kHdrVersionChars] = {};
    PeekDataVersion(path, writeTime, dataVersion);
    const BOOL write = VersionsEqual(driverVersion, dataVersion);
    WCHAR bcsVersion[kHdrVersionChars];
    ImageVersion(image, bcsVersion);
    if (!(write && VersionsEqual(bcsVersion, dataVersion))) {
      ImgFree(image);
      ImgDeleteBcs(path);
      image = ImgCompileWithVersion(path, write, driverVersion);
    }
  } else {
    // A BcsFile that fails its checks is stale: remove it, so that a compile
    // that may not write (another driver version) leaves no bad file behind.
    if (why == BCS_READ_INVALID) ImgDeleteBcs(path);
    image = ImgCompileWithVersion(path, TRUE, driverVersion);
  }
  ImgCacheAdd(image, path, writeTime);
  return image;
}
