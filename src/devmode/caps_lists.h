// Device-capability lists: the paper, bin and resolution lists, extents,
// orientation and colour that DrvDeviceCapabilities hands to applications,
// built from the data image's options with every value the rules disable
// left out, so that they agree with what the sheets allow at that moment.
//
// Output buffers follow the DeviceCapabilities contracts and carry no
// capacity: a null output asks for the count only, and a caller that gives
// one has sized it by a count call. Every write goes through memcpy, so an
// output need not be aligned.
#pragma once

#include "settings/context.h"
#include "settings/item_ids.h"

// Widths of one name in the name lists, in UTF-16 units (zero-filled, not
// terminated when a name fills its width).
constexpr int kCapsBinNameChars = 24;    // DC_BINNAMES
constexpr int kCapsPaperNameChars = 64;  // DC_PAPERNAMES
// CapsGetPaperExtent's selector: DC_MINEXTENT and DC_MAXEXTENT.
constexpr int kCapsMinExtent = 4;
constexpr int kCapsMaxExtent = 5;

// Each list of DrvDeviceCapabilities answers the number of entries, or -1
// when the feature is missing or of another kind, when the list comes out
// empty, or where a code list needs a value-name entry an option lacks.

// The code list every option list of codes shares: the 16-bit stored
// values (from each option's counting value-name entry) of the options of
// the item's feature of that kind (a kUi* type) that the rules leave
// enabled, or all of them with listAll. -1 when the feature is missing or of
// another kind, an option has no counting entry, or none is enabled.
LONG CapsGetOptionCodes(DriverContext* ctx, void* out, WORD itemId, WORD kind, BOOL listAll);
// DC_PAPERS: 16-bit DMPAPER codes of the paper item (8, or 46 for the
// programming interface) whose options the rules leave enabled.
LONG CapsGetPapers(DriverContext* ctx, void* out, WORD itemId = ItemId::dmPaperSize);
// DC_PAPERSIZE: {32-bit width; 32-bit length} in tenths of a millimetre;
// registered free sizes and the custom size 256 from their stored sizes.
LONG CapsGetPaperSizes(DriverContext* ctx, void* out, WORD itemId = ItemId::dmPaperSize);
// DC_PAPERNAMES: names of step units each (64); registered free sizes by
// their stored names, the others by the resource string of their value id.
LONG CapsGetPaperNames(DriverContext* ctx, void* out, int step, WORD itemId = ItemId::dmPaperSize);
// DC_BINS: 16-bit DMBIN codes of the tray feature (item 13). Module event
// 33 may ask for the disabled trays too.
LONG CapsGetBins(DriverContext* ctx, void* out);
// DC_BINNAMES: names of step units each (24).
LONG CapsGetBinNames(DriverContext* ctx, void* out, int step);
// DC_ENUMRESOLUTIONS: {32-bit x dpi; 32-bit y dpi} pairs. Never fails: any
// problem gives the single pair of the build's default resolution.
LONG CapsEnumResolutions(DriverContext* ctx, void* out);
// DC_MINEXTENT (4) and DC_MAXEXTENT (5): the smallest or largest custom
// paper in tenths of a millimetre, kept within the custom-size ranges of
// items 916 and 917; POINTS {width; length} written when out is given.
// Returns length << 16 | width; 0 for another selector.
LONG CapsGetPaperExtent(DriverContext* ctx, void* out, int which);
// The ModelRecord's custom paper limits in 1/1200-inch dots.
LONG CapsMinPaperWidth(DriverContext* ctx);
LONG CapsMinPaperLength(DriverContext* ctx);
LONG CapsMaxPaperWidth(DriverContext* ctx);
LONG CapsMaxPaperLength(DriverContext* ctx);
// DC_ORIENTATION: the ModelRecord's rotation, 90.
LONG CapsGetOrientation(DriverContext* ctx);
// DC_COLORDEVICE: 0 for a monochrome model (bit 0 of devmode byte 810
// clear), or when the settings lock is built, bit 0 of the colour lock byte
// (printer data of item 10426) is set and dmColor is 1; else 1. The
// devmode must hold 1236 bytes; a null one answers 0.
int CapsIsColorDevice(BYTE lockBits, const BYTE* devmode);
// Bit n (0-7) of a byte.
int DmByteBit(BYTE b, int n);
// 1 when item 10014 zdmSourceOptionTypeDuplex is not 0.
int CapsHasDuplexUnit(DriverContext* ctx);
