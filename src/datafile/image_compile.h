// Turns a parsed data file (the ParseState) into a compiled DataImage: one
// block holding the header, the rule region, the feature region and the
// string and command region, linked by offsets (image_format.h). Compiling a
// data file on disk, with its BcsFile, is image_cache.h's.
#pragma once

#include "datafile/image_format.h"
#include "win/types.h"

struct ParseState;

// Serialises a parse into a new image block (GlobalAlloc, zero-filled, ended
// by the format trailer) and frees the parse state with everything it holds,
// in every case. Null when the parse is null, holds a value out of range
// (DfParseStats::overflows), memory runs out or the image would not fit the
// 2^28 bytes a rule link can address.
DataImage* ImgSerialize(ParseState* state);

// Frees an image, a compiled block or a BcsFile's view; null is allowed. Images in the process cache are
// freed only by ImgFreeProcessCache.
void ImgFree(DataImage* image);
