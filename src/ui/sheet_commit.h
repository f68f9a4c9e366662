// The OK/Apply commit of a property sheet: it saves the document or device
// settings of the sheet's context, hands the context's devmode back to the
// caller's output devmode (the one the print system keeps as the printer's
// or the document's settings), renews the baseline copy so that the next
// Apply writes only what changed, publishes the printer after a device
// sheet and reports the result to the common property sheets.
#pragma once

#include "settings/context.h"

// Sheet kind bit of a device sheet (WorkArea::sheetKind).
constexpr WORD kSheetKindDevice = 0x2;

// On PSN_APPLY: sets the sheet's committed flag, commits the settings
// (StoreCommitSheetSettings), renews the baseline, publishes a device
// sheet's printer and reports CPSFUNC_SET_RESULT to the common sheet
// service. Returns the result of the settings commit.
int StoreCommitSheet(DriverContext* ctx);
// The device sheet's or the document sheet's part of the commit, with the
// job-control exchanges around it; 1 when the settings were saved.
int StoreCommitSheetSettings(DriverContext* ctx);
// Document settings outside a sheet: the public fields from the items
// (mode 3), the output devmode, then the user and devmode regions.
int StoreCommitDocument(DriverContext* ctx);
// Device settings: the user code into the INI, the public fields from the
// items (mode 3), then the device region and its font tables.
int StoreCommitDevice(DriverContext* ctx);
// Copies the context's devmode to the sheet's output devmode as the sheet's
// fMode (DM_UPDATE, DM_COPY) asks, with the collation fields set from item
// 61; nothing without either bit.
void StoreWriteOutputDevmode(DriverContext* ctx);
