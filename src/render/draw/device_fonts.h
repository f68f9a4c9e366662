// The printer's resident fonts: two Mincho and two Gothic faces, each
// horizontal and vertical, in the Shift-JIS character set. Their metrics
// (resource type 258, ids 1-4) and character coverage (type 260) are the
// library's own resources; the table is loaded with the device and answers
// GDI's font queries.
#pragma once

#include "win/ddi.h"
#include "win/types.h"

struct Pdev;
struct DeviceFontTable;

// Faces offered (ids 1 to kDeviceFontCount).
constexpr LONG kDeviceFontCount = 4;

// Layout of a font resource (offsets from its start, little-endian).
constexpr size_t kFontResIfiOffset = 0x004;     // u32: offset of the IFIMETRICS
constexpr size_t kFontResSymbolSet = 0x23C;     // u32: offset of the symbol-set string
constexpr size_t kFontResHeaderBytes = 0x250;   // the fixed part

// The device's table, from the library's resources; null (count 0) when a
// resource is missing or malformed: the device then has no device fonts.
DeviceFontTable* FontTableCreate(Pdev* pdev, HMODULE module, LONG* count);
// Frees each loaded glyph set once, the resource copies and the table.
void FontTableFree(Pdev* pdev, DeviceFontTable* table);
// The face's resource copy; null for face 0 or above the count.
const BYTE* FontGetResource(const DeviceFontTable* table, ULONG iFace);
// The face's glyph set, loaded on first use and shared by the faces of one
// symbol set; null when it cannot be loaded.
FD_GLYPHSET* FontGetGlyphSet(Pdev* pdev, DeviceFontTable* table, ULONG iFace);
// The advance of a glyph handle (a Shift-JIS code) in font units: half
// width for single-byte codes and the half-width rows, else full width.
LONG FontGetWidth(const BYTE* resource, HGLYPH hg);
