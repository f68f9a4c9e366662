// Small context services shared by the pages and the settings code: the
// model entry of the driver name, the printer section, the enabled and
// greyed state of controls from the rules and modules, list texts and
// control captions, user paper ids, and a few item helpers.
#pragma once

#include "settings/build_constants.h"
#include "settings/context.h"
#include "settings/page_records.h"

// The model list entry with exactly that driver name, or null.
const ModelListEntry* CtxFindModelByName(DriverContext* ctx, const WCHAR* name);
const ModelListEntry* CtxGetModelEntry(DriverContext* ctx, int n);
int CtxGetModelCount(DriverContext* ctx);
// The flags of the model entry of the context's driver name, or 0.
DWORD CtxLookupModelFlags(DriverContext* ctx);
// 1 when any bit of mask is set in the model flags found at creation.
int CtxHasModelFlag(DriverContext* ctx, DWORD mask);
// 1 when the settings lock is part of the build (feature switch 2).
int CtxSettingsLockBuilt(DriverContext* ctx);
// The printer name used as the per-printer INI section.
const WCHAR* CtxGetPrinterSection(DriverContext* ctx);

// Greyed state of a control (module event 3, then the caution judges);
// written back into the control's state bits 2-3.
LONG CtxEvalControlEnable(DriverContext* ctx, PageRecord* page, ControlRecord* control);
// 1 when the control must be redrawn for its greyed or its value state.
int CtxControlNeedsRefresh(DriverContext* ctx, PageRecord* page, ControlRecord* control);
int CtxControlValueNeedsRefresh(DriverContext* ctx, ControlRecord* control);
// 1 when an item operand (kind 1) of the judge code carries the change
// mark; the code is {kind; value} pairs ended by (3, 10).
int RuleCodeUsesChangedItem(DriverContext* ctx, const WORD* code);
// List texts of control 2937 and the pending caption of a control.
WORD CtxGetListItemTextId(const ControlRecord* control, WORD valueId);
WORD CtxGetListItemAltTextId(const ControlRecord* control, WORD valueId);
void CtxSetControlCaptionId(DriverContext* ctx, const ControlRecord* control);
// The caption table's id of a control that has no caption.
inline constexpr WORD kCaptionNone = 0xFFFF;
void CtxClearControlCaptionId(DriverContext* ctx);

// User paper: registered free sizes 384-393 (indexes 0-9), the document
// custom size 256 (10) and the output custom size 448 (11).
int GeoIsFreeSizePaper(LONG paper);
int GeoFreeSizeSlotCount(DriverContext* ctx);
int GeoUserPaperCount(DriverContext* ctx);
LONG GeoUserPaperIdAt(int index, int count);
// The user paper slot of paper, -1 when it is no user paper.
int GeoFindUserPaperIndex(LONG paper, DriverContext* ctx);
// The same, 0 when it is no user paper.
int GeoGetUserPaperIndex(LONG paper, DriverContext* ctx);
void GeoFillCustomPaperInfo(DriverContext* ctx, LONG paper, int slot);
int ItemIsCustomPaperInch(DriverContext* ctx);
int ItemIsCustomPaperMm(DriverContext* ctx);
DWORD GeoInchToMmUp(DWORD a);
DWORD GeoMmToInch(DWORD a);

// Writes a device-query value into an item (the clearing switch is off).
void ItemSetBidiValue(int code, WORD id, LONG value, DriverContext* ctx);
// Items 1462-1493 (wdmCustomFunc0-31); 0 for other ids.
LONG ItemGetCustomFunc(DriverContext* ctx, WORD id);
// 1 when collation has a choice that survives the rules.
int CapsHasCollate(DriverContext* ctx);
// Terminal-server import by feature bit: bit 7 runs the second variant.
LONG SysTsImportByFeature(int bit, DWORD reserved, DriverContext* ctx);
// Asks the print-notification library of the system directory whether job
// notifications are supported (items 562, 563) and, unless flags bit 1 is
// set, whether they are on (items 530, 531).
void SysQueryPrintNotification(DriverContext* ctx, DWORD flags);
