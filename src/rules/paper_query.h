// Image queries of papers and fonts on a context: the printable area and
// size of a paper at the current resolution and orientation, the size of
// the current document and output papers, and copies of the font lists.
// Sizes are in tenths of a millimetre unless said otherwise.
#pragma once

#include "settings/font_tables.h"
#include "win/types.h"

struct DriverContext;

// Records handed to callers: a font id with its wide name (68 bytes), and a
// TrueType face with the device font that replaces it (128 bytes).
using FontListRecord = FontListEntry;
using FontSubstRecord = FontSubstEntry;

// The printable rectangle and paper size, in dots of the row's resolution,
// of a paper option (by value id) at the current resolution
// (zdmDstResolutionW) and orientation (dmOrientation); a row of the other
// orientation is read with its axes exchanged. FALSE when the paper or a matching row is missing.
BOOL ImgGetPaperArea(DriverContext* ctx, RECT* area, SIZE* size, WORD paperValue);

// Width and length of the paper option whose value id is the shown value of
// itemId (0: the paper feature's item), exchanged in landscape.
BOOL ImgGetPaperDims(DriverContext* ctx, SIZE* size, WORD itemId);

// Stored code of the first paper option (list order) whose size matches
// width x length in tenths of a millimetre, either way round; with the
// tolerance flag an option may be up to 1.7 mm smaller than the asked size
// in each direction, never larger. Only codes that are currently valid for
// the output paper and are not user codes count; 0 when none.
LONG ImgFindPaperBySize(DriverContext* ctx, LONG width, LONG length, BOOL tolerance);

// Size of a user paper (256, 448, 384-393): with orientation for the
// document paper, without for the output paper.
BOOL ImgGetUserPaperSize(DriverContext* ctx, LONG paper, BOOL withOrientation, SIZE* size);

// Size of the current document paper (dmPaperSize) and output paper
// (zdmOutPaperSize).
BOOL ImgGetPaperSize(DriverContext* ctx, SIZE* size);
BOOL ImgGetOutputPaperSize(DriverContext* ctx, SIZE* size);

// New arrays (GlobalAlloc; the caller frees them) of the image's device
// fonts and font cartridges, names cut to 31 characters, with the number of
// records through count. Null and 0 when the list is empty.
FontListRecord* ImgGetDeviceFonts(DriverContext* ctx, int* count);
FontListRecord* ImgGetCartridgeFonts(DriverContext* ctx, int* count);

// A new array of the substitution pairs of the first option with pairs of
// the first FontTbl record (later FontTbl records are not examined). Null
// and count untouched when there are none.
FontSubstRecord* ImgGetFontSubstTable(DriverContext* ctx, int* count);
