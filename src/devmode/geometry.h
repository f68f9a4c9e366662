// Page geometry: keeps the page items of the private devmode (paper size,
// printable size and offsets of the source page, items 40-45, and of the
// output page, items 47-52, in dots at the current resolution) consistent
// with the public fields, the user paper sizes and the data image's paper
// areas; and keeps dmDuplex, dmPrintQuality and dmYResolution in step with
// the items that drive them. The graphics driver builds its surface from
// items 40-45, so these run after every merge and settings change.
//
// The devmode argument is the settings buffer the context works on (its
// region 1); items are read and written through the context's item store, so
// it is passed on only to the module events that hand it to the modules.
#pragma once

#include "settings/context.h"

// User paper codes: ten registered free sizes, the document and the output
// custom size; 1024 as output paper means "the size of the source paper".
constexpr LONG kGeoFreeSizeFirst = 384;
constexpr LONG kGeoFreeSizeLast = 393;
constexpr LONG kGeoPaperCustom = 256;
constexpr LONG kGeoPaperOutCustom = 448;
constexpr LONG kGeoPaperSameAsSource = 1024;
// A user paper longer or wider than this many 1200-dpi dots (about 3.28 m)
// does not fit the public 16-bit tenths-of-a-millimetre fields: item 85 is
// set and dmPaperLength/dmPaperWidth read 0.
constexpr DWORD kGeoOversizeDots = 154771;

// Items 42/43 and 49/50 are unsigned: a paper shorter than twice its margin
// would wrap to about 4.29e9 dots. This is the printable extent, never less
// than zero.
DWORD GeoPrintableExtent(DWORD extent, LONG margin);

// The code is non-zero and in the context's user paper table.
int GeoIsUserPaperCode(LONG code, DriverContext* ctx);
// The same set by fixed ranges: 384..393, 448, 256.
int GeoIsCustomOrFreeSize(LONG code);
// Output paper 1024.
int GeoIsSameAsSourcePaper(LONG code);
// Slot 0..9 of dmPaperSize / of item 46 when it is a registered free size,
// else -1.
int GeoPaperFreeSizeSlot(DriverContext* ctx);
int GeoOutputFreeSizeSlot(DriverContext* ctx);

// dmPrintQuality -> dmYResolution, items 38 and 39; item 178 (balance macro)
// := 17 for 200/300/400/600 dpi, else 18, unless the resolution is locked
// (item 10425) or a user macro is in use (item 176).
void GeoSyncResolutionItems(BYTE* devmode, DriverContext* ctx);
// Item 38 -> item 39, dmPrintQuality and dmYResolution.
void GeoSyncQualityFromResolution(BYTE* devmode, DriverContext* ctx);

// Items 40-45 of the document custom size from dmPaperLength/dmPaperWidth
// at dmPrintQuality, margins from the paper area of code 256. No area: the
// items stay as they were.
void GeoSetCustomPaperDots(BYTE* devmode, DriverContext* ctx);
// Items 40-45 (and item 85, dmPaperLength/Width, DM bits) for a paper code
// mapped through itemId's value map. The rotated twin exchanges a user
// paper's length and width in landscape.
void GeoSetPaperDots(LONG code, WORD itemId, DriverContext* ctx, BYTE* devmode);
void GeoSetPaperDotsRotated(LONG code, WORD itemId, DriverContext* ctx, BYTE* devmode);
// Items 47-52, 596 and 597 for an output paper code (1024: the source's).
void GeoSetOutputPaperDots(LONG code, WORD itemId, DriverContext* ctx, BYTE* devmode);
void GeoSetOutputPaperDotsRotated(LONG code, WORD itemId, DriverContext* ctx, BYTE* devmode);

// dmDuplex from item 58 (duplex on), item 94 (duplex type), the orientation
// and custom function 0 (item 1462, which keeps a 2 or 3 already there).
void GeoDeriveDmDuplex(BYTE* devmode, DriverContext* ctx);

// The tray of a user paper: mode 0 returns it, mode 1 writes it into
// dmDefaultSource and returns 1. Other codes or modes: 0.
LONG GeoTrayOfUserPaper(DriverContext* ctx, LONG code, int mode);

// Recomputes the resolution items and both pages after a change, then runs
// every item's Transact rules. Returns 0.
LONG GeoRecomputeAll(DriverContext* ctx);

// The resolution the limited-resolution rule imposes on the page of the
// given destination (0 the source page); 0 when none (the resolution
// fallback of the rule conditions).
LONG GeoJudgeLimitedResolution(DriverContext* ctx, int destination);

// Whether collation can be offered (a sort value survives the rules).
int DmCollateAvailable(DriverContext* ctx);
// Broadcasts module event 11 after presets, settings files or a page have
// changed the settings.
void DmNotifyModulesRevalidate(DriverContext* ctx);
