// Where a DataImage comes from: the process-wide cache of images, the
// BcsFile on disk, or a fresh compile of the data file. (A context's image,
// under the DriverMutex, is rules/image_load.h's.)
//
// The process cache is keyed by the data file's full path (compared without
// regard to case, as the file system does) and its last-write time, so two
// data files of one name in different folders never share an image, and a
// data file changed while the process runs is compiled again. Images stay in
// the cache until ImgFreeProcessCache: contexts hold them without owning them.
#pragma once

#include "datafile/image_format.h"
#include "win/types.h"

struct DfVocabulary;

// The cached image of a data file path with that last-write time, or null.
const DataImage* ImgCacheFind(const WCHAR* path, ULONGLONG writeTime);

// Adds an image under a path and time; the cache owns it from then on.
// Nothing happens for a null image or path (the image is then freed, since
// nobody else would).
void ImgCacheAdd(DataImage* image, const WCHAR* path, ULONGLONG writeTime);

// Frees every cached image and entry, and the chunks the compiler kept for
// its next parse. Library detach only: no context may still use an image.
void ImgFreeProcessCache();

// Number of cached images (tests and diagnostics).
size_t ImgCacheCount();

// What a printer handle last loaded: the image found through it for a
// printer name and driver version, the tick count of that full load
// (data-file path from the spooler, write time, cache search) and the
// store generation (PlatStoreGeneration) read before it. A later load
// through the same handle, name and version within windowMs of it may take
// the image from here without touching the spooler, the file or the
// DriverMutex; after the window, so may one that finds the generation
// unchanged (nothing stored was changed by any process since the full
// load); otherwise the first load after the window checks everything
// again. A generation of 0 (unknown) never matches. The name guards
// against a handle value reused for another printer. Emptied by
// ImgFreeProcessCache, whose images the entries name.
const DataImage* ImgRecallForHandle(HANDLE printer, const WCHAR* printerName, const WCHAR* driverVersion,
                                    DWORD now, DWORD windowMs, ULONGLONG generation);
void ImgRememberForHandle(HANDLE printer, const WCHAR* printerName, const WCHAR* driverVersion,
                          const DataImage* image, DWORD now, ULONGLONG generation);

// The cached image of the data file at path as the file is now (its write
// time unchanged since the image was cached), or null. A lookup only: it
// needs no DriverMutex, which a load that reads or compiles holds.
const DataImage* ImgCacheFindCurrent(const WCHAR* path);

// The load without the context: cache lookup, BcsFile check, compile and
// cache update for one data file, with the build's driver version string
// (the BcsFile is used and written only while the data file's FileVersion
// equals it). The caller holds the DriverMutex. Null when the data file is
// missing, empty or cannot be compiled.
const DataImage* ImgLoadPath(const WCHAR* path, const WCHAR* driverVersion);

// Parses the data file at path and serialises it. With writeBcs set, and
// when no driver version is given or it equals the compiled FileVersion
// (ignoring case), the image is also written as the data file's BcsFile
// (failures to write are silent). Null when the file cannot be parsed
// (missing, empty, out of memory) or serialised, or the result fails the
// image check.
DataImage* ImgCompileWithVersion(const WCHAR* path, BOOL writeBcs, const WCHAR* driverVersion);

// Names used by ImgCompileWithVersion from now on; null (the default) is the
// engine's own name tables. Tests compile their fixtures with a small
// vocabulary.
void ImgSetCompileVocabulary(const DfVocabulary* vocab);
