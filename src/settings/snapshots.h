// Context services around whole settings: the three-level undo stack
// (SnapshotStack) of sub-dialogs and trial changes, copies of the item
// records' state, and the font tables (device fonts, option fonts, font
// substitution) with their undo.
//
// Ownership of the font tables: the live settings, the baseline and every
// undo level each own their own copy of the three tables (a 32-bit handle
// in their buffer names a block nobody else holds). A push copies the live
// tables into level 0, a restoring pop hands level 0's copies to the live
// settings, and a shift that duplicates a level duplicates its tables. So
// no sequence of nested pushes, accepts and cancels can restore a freed
// table or free one twice.
#pragma once

#include "settings/context.h"

// Item-state block: a copy of the context's item records.
struct ItemStateBlock {
  SHORT count;
  ItemRecord* records;
};

// Copies levels 1 -> 2 and 0 -> 1, then the live settings and RefreshFlags
// into level 0; broadcasts event 26.
void CtxPushSnapshot(DriverContext* ctx);
// The same, for a path that may nest deeper than the three levels (a sheet,
// a modal page, a file dialog and the trial load inside it): the oldest
// level is kept aside instead of lost, and the pop matching this push
// brings it back as level 2. While a level is kept, every push keeps its
// oldest level too, so that the kept levels come back in order.
void CtxPushSnapshotKeep(DriverContext* ctx);
// restore 1: level 0 back into the live settings (RefreshFlags, changed
// word 0, change marks cleared, event 27); 0: the live settings stay. Then
// level 0 := 1 and 1 := 2 (level 2 keeps its content).
void CtxPopSnapshot(DriverContext* ctx, int restore);
// A restoring pop back to `before`: a copy of the live settings taken just
// before the matching push (only read), whose font tables the live buffer
// still names.
// The settings come out byte for byte as `before`, and the tables it names
// stay alive: the level's duplicates go instead, and so does any table made
// since the push. Without undo levels the buffer is simply put back.
void CtxPopSnapshotTo(DriverContext* ctx, BYTE* before);
// Frees the font tables the undo levels own and the levels kept aside (at
// destruction).
void CtxFreeSnapshotFonts(DriverContext* ctx);

// A copy of every item record, or null when memory is short.
ItemStateBlock* CtxSaveItemStates(DriverContext* ctx);
// Copies the records back and frees the block; null does nothing.
void CtxRestoreItemStates(DriverContext* ctx, ItemStateBlock* block);

// Device fonts plus option fonts.
int CtxGetDeviceFontCount(DriverContext* ctx);
// Copies the name of font n of the device list followed by the option
// list into buffer ("" beyond both); the 32-character field is read no
// further than its end. Returns the characters copied.
int CtxGetDeviceFontName(DriverContext* ctx, int n, WCHAR* buffer, int chars);
// Installs a new substitution table (the context takes ownership); null
// reloads the default table. The previous live table is freed: the undo
// levels hold their own copies.
void CtxSetFontSubstTable(DriverContext* ctx, LONG count, FontSubstEntry* table);
// Copies the device font for a TrueType face into buffer; the first device
// font when the table has no such face.
void CtxFindFontSubst(DriverContext* ctx, const WCHAR* face, WCHAR* buffer, int chars);
// "ＭＳ Ｐゴシック" for a Japanese language library, else "Arial".
void CtxGetDefaultFontName(DriverContext* ctx, WCHAR* buffer, int chars);
