// Devmode defaults and validation: the default SettingsBuffer of a new
// context, the private-part validators that decide whether a devmode from
// outside belongs to this driver, model and version, the steps that
// recompute the public fields and the page items from the setting items,
// the data file's Transact rules over every item, and the resolution table.
#pragma once

#include "settings/context.h"
#include "settings/item_table.h"
#include "settings/dm_resolution.h"
#include "settings/lookup_tables.h"

// ---------------------------------------------------------------------------
// Default settings (dm_build.cpp).

// A new zero-filled SettingsBuffer with the defaults of a context of type
// kind (the low byte of the creation flags), or null when memory is short.
// The printer's own default devmode is its basis when it has this build's
// sizes and layout (except for type 3); otherwise full defaults are built.
// The context's buffer pointer is borrowed for the call and put back.
BYTE* DmBuildDefault(DriverContext* ctx, int kind);
// Defaults for every item and public field of the context's buffer: item
// defaults, the build's driver version, the public-field table, the repair
// pass, the geometry, the common-block header and the environment flags.
void DmSetFullDefaults(DriverContext* ctx);
// The private header, then every item's data-file default (0 without a
// feature; the font tables of ids 10004-10009 are left alone), the
// language items, the default font name, the character-set items and the
// driver id.
void DmSetItemDefaults(DriverContext* ctx);
// Data-file defaults of the user region's items (region 3, table index 722
// on), then the build's driver version into item 1250.
void DmSetUserRegionDefaults(DriverContext* ctx);
// The 18 EnvironmentFlags bytes, in their fixed order, from the system tests.
void DmSetEnvironmentFlags(DriverContext* ctx);
// Copies the printer's default devmode over the context's devmode when it
// has the same sizes and driver version and a current private part.
void DmTakePrinterDevmode(DriverContext* ctx);

// Runs the data file's Transact rules of every ItemTable record whose item
// has a feature, in table order.
void DmApplyAllTransacts(DriverContext* ctx);
// The same for one item id (nothing when it has no feature).
void DmApplyItemTransact(DriverContext* ctx, WORD id);

// dmPrintQuality (item 14), items 38 and 39; the setters also dmYResolution
// (item 17).
LONG DmGetPrintQuality(DriverContext* ctx);
LONG DmGetResolutionW(DriverContext* ctx);
LONG DmGetResolutionH(DriverContext* ctx);
void DmSetPrintQuality(DriverContext* ctx, LONG value);
void DmSetYResolution(DriverContext* ctx, LONG value);
void DmSetResolutionW(DriverContext* ctx, LONG value);
void DmSetResolutionH(DriverContext* ctx, LONG value);
// The resolution override the resolution fallback rule consults: never one.
LONG DmResolutionOverride(DriverContext* ctx);
// A step that does nothing (tables of per-field steps use it).
void DmFieldNoOp(BYTE* devmode, DriverContext* ctx);

// Private-part validators of a devmode from outside (1236-byte layout; the
// caller guarantees the buffer holds the private header, offsets 349-811).
// All compare with the build's ModelRecord, never a context's copy: a
// context's copy may itself come from a devmode. Variant rule (byte 811):
// a record variant of 0 or 1 must be matched exactly, any other accepts all.
// Null fails all three.
// Signature "priv", size 1016, version 322, model code, variant.
BOOL DmPrivateIsCurrent(const BYTE* devmode);
// Signature, model code, variant.
BOOL DmPrivateIsSameModel(const BYTE* devmode);
// Signature, size, model code, variant (any version).
BOOL DmPrivateIsSameLayout(const BYTE* devmode);

// Sets an item to its data-file default (through the item store's
// data-value write); 0 when the item has no feature.
void DmResetItem(DriverContext* ctx, ItemRecord* rec);

// Recompute geometry (mode 1 at defaults, 2 after a merge or settings load,
// 3 and 4 other callers): item 38 -> 39 and the public resolution fields,
// both pages, environment bytes 1225-1227, the model code text into item
// 10274 (modes 1, 3, 4), item 989 := 0, module event 53.
void DmSyncGeometryFromItems(BYTE* devmode, DriverContext* ctx, int mode);
// The same, then dmDuplex from the duplex items and dmMediaType := item 54.
void DmSyncPublicFromItems(BYTE* devmode, DriverContext* ctx, int mode);
