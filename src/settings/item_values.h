// Shown values, string items and display texts of the item store: value
// maps with their landscape blocks, string items bounded by their field, and
// ItemFormatValue.
#pragma once

#include "settings/item_store.h"

// Shown values (value maps).

// Shown value id of a stored value; unmapped values pass through.
LONG ItemStoredToShown(DriverContext* ctx, const ItemRecord* rec, LONG stored);
// Stored value of a shown value id; unmapped values pass through.
LONG ItemShownToStored(DriverContext* ctx, const ItemRecord* rec, LONG shown);
// 1 when the stored value has a row with a shown id other than 0xFFFF.
int ItemIsValueListed(DriverContext* ctx, const ItemRecord* rec, LONG stored);
LONG ItemGetShown(DriverContext* ctx, const ItemRecord* rec);
LONG ItemGetShownById(DriverContext* ctx, WORD id, ItemRecord** outRec = nullptr);
LONG ItemGetShownByKey(DriverContext* ctx, WORD key, ItemRecord** outRec = nullptr);
LONG ItemGetControlShown(DriverContext* ctx, const ControlRecord* control);
// The shown value id a radio button stands for: its control id, or, for a
// button of an id of its own, the shown id of the stored value its linked
// field names (which follows the setting the button is bound to).
LONG ItemRadioValueId(DriverContext* ctx, const ControlRecord* control);
ItemValue ItemSetShown(DriverContext* ctx, ItemRecord* rec, LONG shown);
ItemValue ItemSetShownById(DriverContext* ctx, WORD id, LONG shown);
ItemValue ItemSetControlShown(DriverContext* ctx, const ControlRecord* control, LONG shown);
// String items take value as a string id of the language library; others
// as a shown value id. Unknown ids do nothing.
void ItemApplyDataValue(DriverContext* ctx, WORD id, LONG value);
// True for the string items whose data value ItemApplyDataValue takes as a
// string id (the text types 7-15 but 9 and 12).
inline bool ItemTakesStringId(const ItemRecord* rec) {
  const unsigned t = ItemDescType(rec->desc);
  return t >= ItemValueType::kAnsi && t <= ItemValueType::kTextBufferLast && t != 9 && t != 12;
}

// ---------------------------------------------------------------------------
// Strings. A text field filled to capacity carries no terminator, so every
// read stops at the field's end.

// Characters a string item holds at most (its field size in characters);
// 0 for a non-string item.
int ItemStringCapacity(const ItemRecord* rec);
// Copies the value as wide text into buffer of bufferChars characters
// (always terminated, cut to fit). Non-string items give "wrong". Returns
// the value address, or null (buffer untouched) for null arguments or no
// value address.
BYTE* ItemGetString(DriverContext* ctx, const ItemRecord* rec, WCHAR* buffer, int bufferChars);
// Zero-fills the value with every write side effect, then stores the text
// within the field. Returns the value address, or null.
BYTE* ItemSetString(DriverContext* ctx, ItemRecord* rec, const WCHAR* text);
// The same on the item bound to a dialog control (searched in all pages).
BYTE* ItemGetControlString(DriverContext* ctx, WORD controlId, WCHAR* buffer, int bufferChars);
BYTE* ItemSetControlString(DriverContext* ctx, WORD controlId, const WCHAR* text);

// Display text of the value of the feature with that data-file key.
void ItemFormatValue(DriverContext* ctx, WORD key, WCHAR* buffer, int bufferChars);
