// Where a context's DataImage comes from: the process-wide cache of images,
// the BcsFile on disk, or a fresh compile of the data file.
//
// The process cache is keyed by the data file's full path (compared without
// regard to case, as the file system does) and its last-write time, so two
// data files of one name in different folders never share an image, and a
// data file changed while the process runs is compiled again. Images stay in
// the cache until ImgFreeProcessCache: contexts hold them without owning them.
#pragma once

#include "datafile/image_format.h"
#include "win/types.h"

struct DriverContext;

// The cached image of a data file path with that last-write time, or null.
const DataImage* ImgCacheFind(const WCHAR* path, ULONGLONG writeTime);

// Adds an image under a path and time; the cache owns it from then on.
// Nothing happens for a null image or path (the image is then freed, since
// nobody else would).
void ImgCacheAdd(DataImage* image, const WCHAR* path, ULONGLONG writeTime);

// Frees every cached image and entry. Library detach only: no context may
// still use an image.
void ImgFreeProcessCache();

// Number of cached images (tests and diagnostics).
size_t ImgCacheCount();

// The load without the context: cache lookup, BcsFile check, compile and
// cache update for one data file, with the build's driver version string
// (the BcsFile is used and written only while the data file's FileVersion
// equals it). The caller holds the DriverMutex. Null when the data file is
// missing, empty or cannot be compiled.
const DataImage* ImgLoadPath(const WCHAR* path, const WCHAR* driverVersion);

// The image of a context's data file (ImgLoadPath under the DriverMutex with
// the context's data-file path and driver version). Null when the printer
// names no data file or it cannot be compiled; the context is then not made.
const DataImage* ImgLoad(DriverContext* ctx);
