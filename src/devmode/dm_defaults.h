// What the default builder (dm_build.h) and the devmode merge share: the
// private-part validators that decide whether a devmode from outside
// belongs to this driver, model and version, the steps that recompute the
// public fields and the page items from the setting items, the data file's
// Transact rules over every item, and the resolution items.
#pragma once

#include "settings/context.h"
#include "settings/item_table.h"
#include "settings/dm_resolution.h"
#include "settings/lookup_tables.h"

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
