// The resident printer fonts: the device's font table from the library's
// resources, and GDI's font queries over it (DrvQueryFont,
// DrvQueryFontTree, DrvQueryFontData, DrvQueryAdvanceWidths,
// DrvGetGlyphMode).
#include "render/draw/device_fonts.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "render/device/ddi_functions.h"
#include "render/device/pdev.h"
#include "render/draw/text_math.h"
#include "render/stream/arena.h"
#include "render/stream/le_bytes.h"
#include "win/kernel.h"

namespace {

// Id 0 marks a row that loads no glyph set; FontGetGlyphSet refuses indexes above 3, so such rows
// are not looked up.
constexpr int kGlyphSetNone = 0;

// A symbol set: its name, character set (carried, not consulted), the
// glyph-set resource it loads and the loaded set.
struct SymbolSetRow {
  const char* name;
  DWORD charSet;
  int glyphSetId;
  FD_GLYPHSET* glyphs;
};

constexpr int kSymbolSetRows = 6;
// A template only: FontTableCreate copies it into each table, so the glyph pointers here stay null
// and loaded sets belong to one device.
constexpr SymbolSetRow kSymbolSets[kSymbolSetRows] = {
    {"ROMA;J83;KATA", 128, 2, nullptr},  {"ROMA;J83V;KATA", 128, 2, nullptr},
    {"IBML;IBM850", 0, 3, nullptr},      {"SYML;SYMR", 2, 3, nullptr},
    {"DNGL;DNGR", 2, kGlyphSetNone, nullptr}, {nullptr, 0, kGlyphSetNone, nullptr},
};
// The symbol set of a face whose string matches none of rows 0 to 3.
constexpr LONG kSymbolSetFallback = 2;

struct FaceEntry {
  // Index into the table's rows, 0 to 3 once FontTableCreate has filled the entry.
  LONG symbolSet;
  BYTE* resource;  // the face's resource copy
  ULONG size;
};

}  // namespace

// The table, the face copies and the glyph sets are separate blocks of the device's arena,
// released together by FontTableFree.
struct DeviceFontTable {
  LONG count;
  HMODULE module;
  SymbolSetRow rows[kSymbolSetRows];
  FaceEntry faces[kDeviceFontCount];
};

namespace {

// A NUL inside [at, end): the string at `at` ends within the block.
bool StringEnds(const BYTE* base, size_t at, size_t end) {
  // The bound is tested first, so end - at cannot wrap when the offset lies beyond the block.
  return at < end && memchr(base + at, 0, end - at) != nullptr;
}

// True when a name offset of the metrics points at a whole UTF-16 string
// inside the record.
bool NameInside(const IFIMETRICS* ifi, PTRDIFF offset) {
  // A name may not overlap the fixed record and must start on an even offset, as it is read in
  // 16-bit units. Negative offsets fail the signed test before the cast.
  if (offset < static_cast<PTRDIFF>(sizeof(IFIMETRICS)) || (offset & 1) ||
      static_cast<ULONG>(offset) >= ifi->cjThis)
    return false;
  const BYTE* p = reinterpret_cast<const BYTE*>(ifi);
  for (ULONG at = static_cast<ULONG>(offset); at + 1 < ifi->cjThis; at += 2)
    if (p[at] == 0 && p[at + 1] == 0) return true;
  return false;
}

// A font resource is used only when everything the queries read lies
// inside it: the metrics record with its names and the symbol-set string.
bool FontResourceValid(const BYTE* r, ULONG size) {
  if (size < kFontResHeaderBytes) return false;
  // The offset must be a multiple of 4 because the bytes are read in place as a structure. Testing
  // ifiAt > size before subtracting keeps size - ifiAt from wrapping.
  const ULONG ifiAt = LeGet32(r + kFontResIfiOffset);
  if (ifiAt % 4 || ifiAt > size || size - ifiAt < sizeof(IFIMETRICS)) return false;
  const auto* ifi = reinterpret_cast<const IFIMETRICS*>(r + ifiAt);
  if (ifi->cjThis < sizeof(IFIMETRICS) || ifi->cjThis > size - ifiAt) return false;
  if (!NameInside(ifi, ifi->dpwszFamilyName) || !NameInside(ifi, ifi->dpwszStyleName) ||
      !NameInside(ifi, ifi->dpwszFaceName) || !NameInside(ifi, ifi->dpwszUniqueName))
    return false;
  if (ifi->fwdUnitsPerEm <= 0) return false;
  // FontTableCreate runs strcmp on this string, so its terminator has to lie inside the resource.
  return StringEnds(r, LeGet32(r + kFontResSymbolSet), size);
}

// Does no checking of its own; the resource must have passed FontResourceValid.
const IFIMETRICS* IfiOf(const BYTE* resource) {
  return reinterpret_cast<const IFIMETRICS*>(resource + LeGet32(resource + kFontResIfiOffset));
}

// Reads glyph-set resource id and builds the set GDI reads: the runs, then
// every run's glyph handles, each run pointing at its first handle. The
// stored run pointers are 32-bit and meaningless; they are not read.
FD_GLYPHSET* LoadGlyphSet(Pdev* pdev, HMODULE module, int id) {
  ULONG size = 0;
  const auto* r = static_cast<const BYTE*>(EngFindResource(module, id, RT_GLYPHSET, &size));
  if (!r || size < 16) return nullptr;
  // A 16-byte header holds the glyph count at 8 and the run count at 12; 8-byte runs follow, then
  // 4-byte handles. The 64-bit types keep the sums below from overflowing.
  const uint64_t glyphs = LeGet32(r + 8), runs = LeGet32(r + 12);
  if (runs == 0 || runs > (size - 16) / 8) return nullptr;
  uint64_t total = 0;
  for (uint64_t i = 0; i < runs; ++i) total += LeGet16(r + 16 + i * 8 + 2);
  const uint64_t handlesAt = 16 + runs * 8;
  // The runs must add up to the header's count and their handles must fit. With 2 runs and 5
  // glyphs the handles start at 32, so at least 52 bytes are needed: (52 - 32) / 4 = 5.
  if (total != glyphs || total > (size - handlesAt) / 4) return nullptr;
  // Runs and handles share one block, so a single ArenaFree releases the whole set.
  const size_t bytes = offsetof(FD_GLYPHSET, awcrun) + runs * sizeof(WCRUN) + total * sizeof(HGLYPH);
  auto* set = static_cast<FD_GLYPHSET*>(ArenaAlloc(pdev->arena, bytes));
  if (!set) return nullptr;
  memset(set, 0, bytes);
  set->cjThis = static_cast<ULONG>(bytes);
  set->flAccel = 0;
  set->cGlyphsSupported = static_cast<ULONG>(total);
  set->cRuns = static_cast<ULONG>(runs);
  auto* handles = reinterpret_cast<HGLYPH*>(&set->awcrun[runs]);
  const BYTE* in = r + handlesAt;
  for (uint64_t i = 0; i < runs; ++i) {
    WCRUN& run = set->awcrun[i];
    run.wcLow = static_cast<WCHAR>(LeGet16(r + 16 + i * 8));
    run.cGlyphs = static_cast<USHORT>(LeGet16(r + 16 + i * 8 + 2));
    run.phg = handles;
    // Handles are consumed in run order; since the run counts add up to total, the last write
    // fills the end of the block exactly.
    for (USHORT g = 0; g < run.cGlyphs; ++g, in += 4) *handles++ = LeGet32(in);
  }
  return set;
}

DeviceFontTable* TableOf(Pdev* pdev) { return static_cast<DeviceFontTable*>(pdev->deviceFonts); }

// The face's resource when the device has fonts and the face is one of them.
const BYTE* FaceResource(Pdev* pdev, ULONG iFace) {
  // Without device fonts the count is 0, so every face is refused here before the table is used.
  if (!pdev || iFace == 0 || iFace > static_cast<ULONG>(pdev->deviceFontCount)) return nullptr;
  return FontGetResource(TableOf(pdev), iFace);
}

// The length of p moved by the font's transform (mode XF_LTOL or XF_LTOFX).
LONG XformLength(XFORMOBJ* pxo, ULONG mode, LONG x, LONG y) {
  POINTL in{x, y}, out{0, 0};
  if (!XFORMOBJ_bApplyXform(pxo, mode, 1, &in, &out)) return 0;
  return MathLength(out.x, out.y);
}

// Whole pixels in 28.4.
LONG RoundFix(int64_t v) { return static_cast<LONG>((v + 8) & ~int64_t{15}); }

POINTE UnitVector(XFORMOBJ* pxo, LONG x, LONG y) {
  POINTL in{x, y}, out{0, 0};
  XFORMOBJ_bApplyXform(pxo, XF_LTOL, 1, &in, &out);
  const double len = std::hypot(static_cast<double>(out.x), static_cast<double>(out.y));
  // A vector that collapses to zero is returned as zero instead of being divided by its length.
  if (len == 0) return POINTE{0, 0};
  return POINTE{static_cast<FLOATL>(out.x / len), static_cast<FLOATL>(out.y / len)};
}

POINTL XformPoint(XFORMOBJ* pxo, LONG x, LONG y) {
  POINTL in{x, y}, out{0, 0};
  XFORMOBJ_bApplyXform(pxo, XF_LTOL, 1, &in, &out);
  return out;
}

// The font's kerning pairs: none (one all-zero pair ends the list).
const FD_KERNINGPAIR kNoKerningPairs[1] = {};

LONG FontDataError() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return static_cast<LONG>(FD_ERROR);
}

}  // namespace

// All or nothing: one missing or malformed face releases everything built so far, and the count
// stays 0 until all faces are in place.
DeviceFontTable* FontTableCreate(Pdev* pdev, HMODULE module, LONG* count) {
  *count = 0;
  auto* table = static_cast<DeviceFontTable*>(ArenaAlloc(pdev->arena, sizeof(DeviceFontTable)));
  if (!table) return nullptr;
  // Zeroed entries let FontTableFree run on a partly filled table, since it skips null pointers.
  memset(table, 0, sizeof(*table));
  table->count = kDeviceFontCount;
  table->module = module;
  memcpy(table->rows, kSymbolSets, sizeof(kSymbolSets));
  for (LONG face = 1; face <= kDeviceFontCount; ++face) {
    ULONG size = 0;
    const auto* r = static_cast<const BYTE*>(EngFindResource(module, face, RT_DEVICEFONT, &size));
    BYTE* copy = r && FontResourceValid(r, size) ? static_cast<BYTE*>(ArenaAlloc(pdev->arena, size)) : nullptr;
    if (!copy) {
      FontTableFree(pdev, table);
      return nullptr;
    }
    memcpy(copy, r, size);
    FaceEntry& e = table->faces[face - 1];
    e.resource = copy;
    e.size = size;
    e.symbolSet = kSymbolSetFallback;
    const char* symbols = reinterpret_cast<const char*>(copy + LeGet32(copy + kFontResSymbolSet));
    // Only rows 0 to 3 are compared, and the whole string must match. The last row has a null
    // name, which strcmp could not take.
    for (LONG row = 0; row < 4; ++row)
      if (strcmp(symbols, kSymbolSets[row].name) == 0) {
        e.symbolSet = row;
        break;
      }
  }
  *count = table->count;
  return table;
}

// Must get the same device the table was created for, because every block returns to that device's
// arena.
void FontTableFree(Pdev* pdev, DeviceFontTable* table) {
  if (!table) return;
  for (int i = 0; i < kSymbolSetRows; ++i) {
    FD_GLYPHSET* set = table->rows[i].glyphs;
    if (!set) continue;
    // A set shared by two rows goes once; both forget it.
    for (int j = i; j < kSymbolSetRows; ++j)
      if (table->rows[j].glyphs == set) table->rows[j].glyphs = nullptr;
    ArenaFree(pdev->arena, set);
  }
  for (FaceEntry& e : table->faces)
    if (e.resource) {
      ArenaFree(pdev->arena, e.resource);
      e.resource = nullptr;
    }
  ArenaFree(pdev->arena, table);
}

const BYTE* FontGetResource(const DeviceFontTable* table, ULONG iFace) {
  if (!table || iFace == 0 || iFace > static_cast<ULONG>(table->count)) return nullptr;
  return table->faces[iFace - 1].resource;
}

// Loads on demand: a failed load leaves the row null, so the next call tries again.
FD_GLYPHSET* FontGetGlyphSet(Pdev* pdev, DeviceFontTable* table, ULONG iFace) {
  if (!table || iFace == 0 || iFace > static_cast<ULONG>(table->count)) return nullptr;
  const LONG index = table->faces[iFace - 1].symbolSet;
  if (index < 0 || index > 3) return nullptr;
  // The horizontal and vertical Shift-JIS sets share row 0's copy.
  const int row = index <= 1 ? 0 : index;
  if (!table->rows[row].glyphs) {
    table->rows[row].glyphs = LoadGlyphSet(pdev, table->module, table->rows[row].glyphSetId);
    if (!table->rows[row].glyphs) return nullptr;
  }
  // Row 1 becomes a second pointer to row 0's set, which is why FontTableFree clears duplicates
  // before freeing.
  if (index == 1) table->rows[1].glyphs = table->rows[0].glyphs;
  return table->rows[row].glyphs;
}

// The handle alone picks between two widths: 0x41 and 0x8540 give the average width, 0x8940 the
// maximum advance.
LONG FontGetWidth(const BYTE* resource, HGLYPH hg) {
  const IFIMETRICS* ifi = IfiOf(resource);
  const bool half = hg < 0x100 || hg == 0x8640 || (hg >= 0x8500 && hg <= 0x85FF);
  return half ? ifi->fwdAveCharWidth : ifi->fwdMaxCharInc;
}

ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo) {
  PdevFromHandle(dhpdev);
  return FO_GLYPHBITS;
}

IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid) {
  if (pid) *pid = 0;
  const BYTE* r = FaceResource(PdevFromHandle(dhpdev), iFace);
  if (!r) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return const_cast<IFIMETRICS*>(IfiOf(r));
}

// Kerning pairs are answered without looking at the face; a glyph set that cannot be had comes
// back as null with no error code set here.
PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
  if (pid) *pid = 0;
  Pdev* pdev = PdevFromHandle(dhpdev);
  if (!pdev) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (iMode == QFT_KERNPAIRS) return const_cast<FD_KERNINGPAIR*>(kNoKerningPairs);
  if (iMode == QFT_GLYPHSET) return FontGetGlyphSet(pdev, TableOf(pdev), iFace);
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, void* pgd, PVOID pv,
                      ULONG cjSize) {
  Pdev* pdev = PdevFromHandle(dhpdev);
  const BYTE* r = pfo ? FaceResource(pdev, pfo->iFace) : nullptr;
  if (!r) return FontDataError();
  const IFIMETRICS* ifi = IfiOf(r);
  XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
  const RECTL box = ifi->rclFontBox;
  if (iMode == QFD_GLYPHANDBITMAP) {
    // Only metrics are filled in; the 0 returned below reports no bitmap bytes, whether or not pgd
    // was given.
    if (pgd) {
      auto* gd = static_cast<GLYPHDATA*>(pgd);
      memset(gd, 0, sizeof(*gd));
      const int64_t w = FontGetWidth(r, hg);
      // XformLength yields a magnitude, so the sign is put back afterwards from the font box.
      const LONG bottom = RoundFix(XformLength(pxo, XF_LTOFX, 0, box.bottom));
      const LONG top = RoundFix(XformLength(pxo, XF_LTOFX, 0, box.top));
      gd->fxInkBottom = box.bottom < 0 ? -bottom : bottom;
      gd->fxInkTop = box.top < 0 ? -top : top;
      // Transforming 4096 units keeps 12 extra bits of precision, removed by the shifts by 12. If
      // 4096 units give 6554 in 28.4, a width of 500 gives 500 * 6554 >> 12 = 800, or 50 pixels.
      POINTL in{4096, 0}, u{0, 0};
      XFORMOBJ_bApplyXform(pxo, XF_LTOFX, 1, &in, &u);
      gd->fxD = RoundFix((w * MathLength(u.x, u.y)) >> 12);
      // The 28.4 value goes into the high half of the 64-bit field; the low half stays zero from
      // the memset.
      gd->ptqD.x.u.HighPart = RoundFix((u.x * w) >> 12);
      gd->ptqD.y.u.HighPart = RoundFix((u.y * w) >> 12);
      // The ink is reported as starting at the origin and filling the whole advance, with no side
      // bearings.
      gd->fxA = 0;
      gd->fxAB = gd->fxD;
      gd->hg = hg;
    }
    return 0;
  }
  if (iMode == QFD_MAXEXTENTS) {
    // A null buffer is a size query.
    if (!pv) return sizeof(FD_DEVICEMETRICS);
    // A buffer shorter than the record is refused rather than overrun.
    if (cjSize < sizeof(FD_DEVICEMETRICS)) return FontDataError();
    FD_DEVICEMETRICS dm;
    memset(&dm, 0, sizeof(dm));
    dm.flRealizedType = 0;
    // Under an identity transform these give (1, 0) and (0, -1).
    dm.pteBase = UnitVector(pxo, 1000, 0);
    dm.pteSide = UnitVector(pxo, 0, -1000);
    dm.lD = XformLength(pxo, XF_LTOL, ifi->fwdMaxCharInc, 0);
    dm.cxMax = (ifi->flInfo & FM_INFO_CONSTANT_WIDTH) ? static_cast<ULONG>(dm.lD) : 0;
    dm.fxMaxAscender = RoundFix(XformLength(pxo, XF_LTOFX, 0, box.top));
    LONG d = box.bottom < 0 ? -box.bottom : box.bottom;
    if ((ifi->jWinPitchAndFamily & 1) && !(ifi->flInfo & FM_INFO_DBCS_FIXED_PITCH)) {
      // For these fonts, box height above 1000 units is taken off the descender, never below zero.
      // A top of 900 and bottom of -200 give extra 100, so d drops from 200 to 100.
      const LONG extra = box.top - box.bottom - 1000;
      if (extra > 0) d = d > extra ? d - extra : 0;
    }
    dm.fxMaxDescender = RoundFix(XformLength(pxo, XF_LTOFX, 0, d));
    dm.ptlUnderline1 = XformPoint(pxo, 0, -ifi->fwdUnderscorePosition);
    dm.ptlStrikeout = XformPoint(pxo, 0, -ifi->fwdStrikeoutPosition);
    dm.ptlULThickness = XformPoint(pxo, 0, ifi->fwdUnderscoreSize);
    dm.ptlSOThickness = XformPoint(pxo, 0, ifi->fwdUnderscoreSize);
    memcpy(pv, &dm, sizeof(dm));
    return sizeof(FD_DEVICEMETRICS);
  }
  return FontDataError();
}

BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths,
                           ULONG cGlyphs) {
  Pdev* pdev = PdevFromHandle(dhpdev);
  if (!pdev) return FALSE;
  if (iMode != QAW_GETWIDTHS && iMode != QAW_GETEASYWIDTHS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // An empty request succeeds before the pointers and the face are checked.
  if (cGlyphs == 0) return TRUE;
  const BYTE* r = pfo && phg && pvWidths ? FaceResource(pdev, pfo->iFace) : nullptr;
  if (!r) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
  if (!pxo) return FALSE;
  // Same 4096 scaling and rounding as fxD in DrvQueryFontData, so both report matching advances.
  // With s = 6554, a width of 505 gives 808 (50.5 pixels), rounded to 816 (51 pixels).
  const int64_t s = XformLength(pxo, XF_LTOFX, 4096, 0);
  auto* widths = static_cast<USHORT*>(pvWidths);
  for (ULONG i = 0; i < cGlyphs; ++i)
    widths[i] = static_cast<USHORT>((((FontGetWidth(r, phg[i]) * s) >> 12) + 8) & 0xFFF0);
  return TRUE;
}
