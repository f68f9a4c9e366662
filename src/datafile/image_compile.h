// Turns a parsed data file (the ParseState) into a compiled DataImage: one
// block holding the header, the rule region, the feature region and the
// string and command region, linked by offsets (image_format.h).
#pragma once

#include "datafile/image_format.h"
#include "win/types.h"

struct ParseState;
struct DriverContext;
struct DfVocabulary;

// Serialises a parse into a new image block (GlobalAlloc, zero-filled, ended
// by the format trailer) and frees the parse state with everything it holds,
// in every case. Null when the parse is null, memory runs out or the image
// would not fit the 2^28 bytes a rule link can address.
DataImage* ImgSerialize(ParseState* state);

// Parses the data file at path and serialises it. With writeBcs set, and
// when no context is given or the context's driver version equals the
// compiled FileVersion (ignoring case), the image is also written as the
// data file's BcsFile (failures to write are silent). Null when the file
// cannot be parsed (missing, empty, out of memory) or serialised.
DataImage* ImgCompile(DriverContext* ctx, const WCHAR* path, BOOL writeBcs);

// Same as ImgCompile, with the driver version given directly (null = no
// context): the part the loader and the tests share.
DataImage* ImgCompileWithVersion(const WCHAR* path, BOOL writeBcs, const WCHAR* driverVersion);

// Names used by ImgCompile from now on; null (the default) is the engine's
// own name tables. Tests compile their fixtures with a small vocabulary.
void ImgSetCompileVocabulary(const DfVocabulary* vocab);

// Frees an image block; null is allowed. Images in the process cache are
// freed only by ImgFreeProcessCache.
void ImgFree(DataImage* image);
