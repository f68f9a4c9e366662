// The custom-paper module: the size limits of every custom length and width
// by paper source, orientation and display unit (the model's own table, or
// the build's default table), the commands that keep the user paper sizes
// portrait and their trays, the inch copy of the custom document size
// that keeps a size from drifting when the display unit switches, and the
// window-free steps of its pages (the unit dialog's OK, the user paper
// list, the custom size input's inch copy).
#pragma once

#include "settings/context.h"
#include "settings/lookup_tables.h"
#include "settings/modules.h"

LONG PaperPageCommand(DriverContext* ctx, WORD command, void* priv);
// The event callback and the events it acts on: the custom size's edits,
// spins, ranges and inch copy, the geometry of a user paper and its page's
// greying and refresh.
LONG PaperPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);
inline constexpr ModuleEventSet kPaperEvents =
    ModEventSetOf(PaperPageEvent,
                  {kModEvControlEnable, kModEvDialogCancelled, kModEvEditGetValue, kModEvEditSetValue,
                   kModEvEditGetValue2, kModEvEditSetConverted, kModEvRecalculate, kModEvScrollSetValue,
                   kModEvPaperToItems, kModEvItemsToPaper, kModEvControlRange, kModEvValueChanged,
                   kModEvEditInchUnit, kModEvEditSetConverted2});

// The model's own size-limit table, or null when the default table applies
// (no per-model rows, or none whose mask has the model's bit).
const SizeLimitRow* PaperPageModelLimitTable(DriverContext* ctx);
// Limits of a custom length (length 1) or width (0) for a paper source and
// orientation in dots, for the current display unit and rounded inward to
// whole display steps; 1 when a row applies.
int PaperPageGetSizeLimits(DriverContext* ctx, LONG source, LONG orient, LONG* maximum, LONG* minimum,
                           int length);
// Custom-size edit limits of the custom-paper pages 1017 and 1041 in dots:
// first the maximum, second the minimum. 0 for any other control.
int PaperPageGetControlLimits(DriverContext* ctx, const ControlRecord* control, LONG* first,
                              LONG* second);
// 1 while the custom document size is typed in inches: custom paper, inch
// display, and page 1041 editing the document size.
int PaperPageInInchMode(DriverContext* ctx);

// The inch copy of the custom document size as page 1041 shows it: while
// the size is typed in inches and the page has a length and a width edit
// that are not hidden, each side whose dots lie inside the feature's range
// takes its shown hundredths of an inch, clamped into its edit's range
// (only the drift of rounding is corrected). Items 594 and 595 are written
// when they change.
void PaperPageUpdateInchSize(DriverContext* ctx);
// The default button of page 1041: the length and width its edits are bound
// to take the data file's defaults.
void PaperPageInputDefaults(DriverContext* ctx);
// The OK of the display-unit dialog (page 1013): when the unit differs from
// the one before the dialog, the unit before takes it and the custom
// document size is carried over: into the inch copy when switched to
// inches, from the inch copy back into dots when switched to millimetres.
// 1 when the unit changed.
int PaperPageUnitDialogOk(DriverContext* ctx);

// The user paper list of page 1017: the selected slot (0-9, kept in the
// work area), the list's start (slot 0 loaded into items 915-919), a
// choice of another slot (the items are captured into the slot left
// first), the capture of the items into the selected slot, and the default
// sizes: every slot reloaded from the defaults, each passed through
// perSlot (may be null) while its values are in the items and captured
// back, then slot 0 loaded.
int PaperPageListSelected(DriverContext* ctx);
void PaperPageListStart(DriverContext* ctx);
void PaperPageListChoose(DriverContext* ctx, int slot);
void PaperPageListCapture(DriverContext* ctx);
void PaperPageListDefaults(DriverContext* ctx, void (*perSlot)(DriverContext* ctx, int slot, void* arg), void* arg);
