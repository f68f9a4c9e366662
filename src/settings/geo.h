// Lengths and paper of the item store: conversions between 1/1200-inch dots
// and the user's display unit (tenths of a millimetre or hundredths of an
// inch), the custom-size limits and the effective output paper.
#pragma once

#include "settings/context.h"
#include "settings/page_records.h"

// Unit flags of GeoUnitsToDots and GeoDotsToUnits.
constexpr int kGeoUnitMm10 = 1;
constexpr int kGeoUnitInch100 = 2;
// The system's length unit: dots at 1200 per inch.
constexpr DWORD kGeoDotsPerInch = 1200;

// Conversion primitives on unsigned 32-bit values, computed in quotient and
// remainder parts so that no intermediate product overflows; divisions
// truncate and a zero divisor gives 0.
DWORD GeoDotsToMm10(DWORD n, DWORD dpi);
DWORD GeoDotsToInch100(DWORD n, DWORD dpi);
DWORD GeoMm10ToDots(DWORD a, DWORD dpi);
DWORD GeoInch100ToDots(DWORD a, DWORD dpi);
DWORD GeoRescale(DWORD a, DWORD from, DWORD to);
// p * a / q, or 0xFFFFFFFF (-1) when q is 0: callers must test the divisor.
DWORD GeoMulDiv(DWORD p, DWORD a, DWORD q);

// Display length -> the largest even 1200-dpi count that does not convert
// back above it, rescaled to dpi. 0 for an unknown unit flag.
DWORD GeoUnitsToDots(int unit, DWORD value, DWORD dpi);
// Dots at dpi -> display units, rounded up. 0 for an unknown unit flag.
DWORD GeoDotsToUnits(int unit, DWORD dots, DWORD dpi);

// 1 when item 171 says tenths of a millimetre, 0 for hundredths of an inch.
int ItemIsUnitMm(DriverContext* ctx);
// Dots -> the context's display unit; id non-zero reads the length from
// that item. A negative length gives 0.
LONG ItemDotsToDisplay(DriverContext* ctx, WORD id, LONG length);
// Display unit -> dots; id non-zero also writes the result into that item.
LONG ItemDisplayToDots(DriverContext* ctx, WORD id, LONG length);
// Custom width (916) or length (917) limits in display units, rounded
// inward; 0 for other ids. Either out argument may be null.
int ItemGetFreeSizeLimits(DriverContext* ctx, WORD id, LONG* minimum, LONG* maximum);
// The document custom size (zdmPaperFreeSizeWidth, zdmPaperFreeSizeLength)
// is held in 1200-dpi dots, while the data file gives its Numeric range and
// default in tenths of a millimetre, as it gives every length. 1 for those
// items.
int ItemIsDataMmLength(WORD id);
// A value of the item's Numeric block in the item's own unit: tenths of a
// millimetre become dots for the items above; others are returned as given.
LONG ItemDataValueToItem(WORD id, LONG value);
// Limits of a numeric control in display units; 0 when unknown.
int ItemGetControlRange(DriverContext* ctx, const ControlRecord* control, LONG* minimum,
                        LONG* maximum);

// Output paper.
// (items 242 and 172 both set) xor (item 365 is 1): Letter/Tabloid sizes.
int ItemPrefersLetterSizes(DriverContext* ctx);
// The standard output paper: Letter/Tabloid or A4/A3 by the answer of
// module event 54 (which starts at 1, the small size).
LONG ItemPickStandardPaper(DriverContext* ctx);
// 1 when a same-size output (item 46 1024-1028) is fitted to the standard
// paper by the front-function bit 8 and item 383.
int ItemIsAutoFitToStandard(DriverContext* ctx);
// The effective output paper (dmPaperSize numbering).
LONG ItemGetOutputPaperSize(DriverContext* ctx);
// Kind 1 re-applies the papers and the fit scale, 3 and 4 load a registered
// free size for the document or output paper; others do nothing.
void ItemSyncPaperSettings(DriverContext* ctx, int kind);
