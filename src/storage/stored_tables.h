// Stored settings with their own formats, outside the item walks: the font
// lists and the font substitution table, the custom-media table, the
// administrator lock values and the locked default settings, the per-user
// function flags and the printer's default devmode. None of these take the DriverMutex: the walks of
// item_storage.h that call them hold it.
#pragma once

#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/font_tables.h"

// Flags of the font-table savers.
constexpr DWORD kFontSaveFromImage = 0x1;      // take the data image's table
constexpr DWORD kFontSaveIfChanged = 0x2;      // skip when equal to the baseline
constexpr DWORD kFontSaveDefaultNames = 0x100; // default-table names (substitution only)

// Custom media: rows of the item table and bytes of one stored record.
constexpr int kCustomMediaRows = 16;
constexpr DWORD kCustomMediaRecordSize = 268;
constexpr DWORD kCustomMediaNameBytes = 260;

// "LockDefaultData": a whole SettingsBuffer image.
constexpr DWORD kLockDefaultDataSize = kDmSettingsBufferSize;

// ---------------------------------------------------------------------------
// Font tables (printer data, all REG_BINARY).

// The three tables; 1 when all three loaded.
int StoreLoadFontTables(HANDLE printer, DriverContext* ctx);
// Device / option font list: count + entries; 1 when the count item is set.
int StoreLoadDeviceFonts(HANDLE printer, DriverContext* ctx);
int StoreLoadOptionFonts(HANDLE printer, DriverContext* ctx);
// Substitution table; a partial table is never taken.
int StoreLoadFontSubstTable(HANDLE printer, DriverContext* ctx);
int StoreSaveDeviceFonts(HANDLE printer, DriverContext* ctx, DWORD flags);
int StoreSaveOptionFonts(HANDLE printer, DriverContext* ctx, DWORD flags);
int StoreSaveFontSubstTable(HANDLE printer, DriverContext* ctx, DWORD flags);
// The three savers with kFontSaveIfChanged / kFontSaveFromImage.
int StoreSaveFontTables(DriverContext* ctx);
int StoreSaveDefaultFontTables(DriverContext* ctx);
// Writes the data image's table as the stored default when none is stored.
int StoreEnsureDefaultFontTable(HANDLE printer, DriverContext* ctx);
// The stored default table replaces the context's.
int StoreLoadDefaultFontTable(HANDLE printer, DriverContext* ctx);
// Frees the live settings' three tables and zeroes their items.
void StoreFreeFontBuffers(DriverContext* ctx);

// ---------------------------------------------------------------------------
// Custom media.

// Count := max count; every row quotation 1, empty name, charset 0.
void StoreResetCustomMedia(DriverContext* ctx);
int StoreLoadCustomMedia(HANDLE printer, DriverContext* ctx);
int StoreSaveCustomMedia(HANDLE printer, DriverContext* ctx);

// ---------------------------------------------------------------------------
// Administrator locks.

int StoreLoadAdminLocks(HANDLE printer, DriverContext* ctx);
int StoreSaveAdminLocks(HANDLE printer, DriverContext* ctx);
// "LockDefaultData" into / from the WorkArea's locked-default copy.
int PrnLoadLockDefaultData(HANDLE printer, DriverContext* ctx);
int PrnSaveLockDefaultData(HANDLE printer, DriverContext* ctx);
// The 1-byte packed lock value of item 10418 or 10426; 0 for other ids.
int PrnGetLockInfoBits(HANDLE printer, BYTE* out, WORD id);
// "AuthenticationMode" (4 bytes).
int PrnGetAuthenticationMode(HANDLE printer, DWORD* out);
// -1 no usable resolution feature, 1 a numeric one without options, 0 else.
int StoreGetResolutionLockKind(DriverContext* ctx);

// ---------------------------------------------------------------------------
// Per-user function flags.

int StoreLoadUserFunctionFlags(HANDLE printer, DriverContext* ctx);
int StoreLoadSettingsEnabledFlag(DriverContext* ctx);
// HKCU "Enabled": 1 -> 2, 0 -> 1, anything else or missing -> 0.
int RegReadSettingsEnabled();

// ---------------------------------------------------------------------------
// Printer default devmode.

// Copies the printer's default devmode (PRINTER_INFO_2) into the context
// when its public and private sizes are this build's; 1 when its private
// header is this build's layout too.
int StoreLoadPrinterDevmode(DriverContext* ctx);
// 1 when the printer's PRINTER_INFO_2 carries a devmode.
int PrnHasDevmode(HANDLE printer);
