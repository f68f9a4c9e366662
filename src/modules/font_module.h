// The font-substitution module: for every TrueType face of the system the
// printer font that replaces it. The rows of the TrueType list carry both
// names in one text ("face" padded to 31 characters, " > ", the printer
// font from character 34); the table kept in the settings holds only the
// faces whose printer font is not the first printer font. The steps here
// take no window: the page hook (pages/font_page_hook.cpp) feeds them the
// lists' rows.
#pragma once

#include "settings/context.h"
#include "settings/modules.h"

// Layout of a row of the TrueType list.
constexpr int kFontRowFacePad = 31;     // the face, blank-padded
constexpr int kFontRowFaceChars = 32;   // what the left half shows
constexpr int kFontRowDeviceAt = 34;    // 31 + " > "
constexpr int kFontRowChars = kFontRowDeviceAt + 32 + 1;

// Controls of the fonts pages.
constexpr WORD kFontTrueTypeList = 2385;
constexpr WORD kFontPrinterList = 2384;
constexpr WORD kFontDevicePage = 1009;
constexpr WORD kFontStorePage = 4004;

// The font type bit of a TrueType face (EnumFontFamiliesW).
constexpr DWORD kFontTypeTrueType = 0x0004;

// The row of a face and its printer font, cut to chars (kFontRowChars holds
// any pair of 32-character names).
void FontPageFormatRow(const WCHAR* face, const WCHAR* printerFont, WCHAR* out, int chars);
// The face of a row: its first 32 characters without trailing blanks.
void FontPageRowFace(const WCHAR* row, WCHAR* out, int chars);
// The printer font of a row (from character 34; "" for a shorter row).
const WCHAR* FontPageRowPrinterFont(const WCHAR* row);
// 1 when a system face goes into the TrueType list: a TrueType face whose
// name does not start with the at sign (a vertical face).
int FontPageListsFace(const WCHAR* face, DWORD fontType);
// 1 when a printer font goes into the printer font list (not a vertical font).
int FontPageListsPrinterFont(const WCHAR* name);
// The row of a face with the printer font the context's table gives it.
void FontPageRowFor(DriverContext* ctx, const WCHAR* face, WCHAR* out, int chars);
// The printer fonts of the context that the list shows, in order; answers
// how many were written (at most max names of 32 characters).
int FontPageListPrinterFonts(DriverContext* ctx, WCHAR (*names)[32], int max);
// Rebuilds the context's table from the rows of the TrueType list: a row
// whose printer font is the first printer font stores nothing, and the
// entries of faces that no row shows (not installed on this machine) are
// kept. Answers the number of entries stored.
LONG FontPageSaveRows(DriverContext* ctx, const WCHAR* const* rows, int count);

// Event 3 for the printer font list: disabled on the store page, and on
// the fonts page unless the sheet edits the printer's defaults.
LONG FontPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);
inline constexpr ModuleEventSet kFontEvents = ModEventSetOf(FontPageEvent, {kModEvControlEnable});
