// The image of a context: the data-file path of its printer and the
// build's driver version handed to the loader and compiler of
// datafile/image_cache.h, under the DriverMutex.
#pragma once

#include "datafile/image_format.h"
#include "win/types.h"

struct DriverContext;

// The image of a context's data file (ImgLoadPath under the DriverMutex with
// the context's data-file path and driver version). Null when the printer
// names no data file or it cannot be compiled; the context is then not made.
const DataImage* ImgLoad(DriverContext* ctx);

// ImgCompileWithVersion with the context's driver version (none without a
// context or model): the image is written as the BcsFile only while the
// compiled FileVersion equals it.
DataImage* ImgCompile(DriverContext* ctx, const WCHAR* path, BOOL writeBcs);
