// Static lookup tables of the build: valid values of items, the printer's
// codes for trays, papers and media, finisher trays, N-up, custom-size
// limits, the item-to-control map, custom media slots, settings-lock codes,
// resolutions, languages and the item id groups, with their small look-ups.
// All tables are read-only data; tables the generator expands from runs
// (valid values, lock codes) come from data/tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "win/types.h"

// ---------------------------------------------------------------------------
// Valid values (value repair). Rows end with item id 0; the first row of an item wins.

struct ValidValueEntry {
  int16_t itemId;
  int32_t count;
  const int32_t* values;
};
// The valid-value rows (259 and the end row).
const ValidValueEntry* TabGetValidValues();
// The first row of the item, or null.
const ValidValueEntry* ItemFindValidValues(uint16_t itemId);
// 1 when the row lists the value; a null row answers 0.
BOOL ItemListHasValue(const ValidValueEntry* row, int32_t value);
// 1 when the item has a row and the value is in it (0 for items without a row).
BOOL ItemIsValidValue(uint16_t itemId, int32_t value);

// ---------------------------------------------------------------------------
// Printer codes reported by the device query. Rows {item id or value; printer
// code}, ended by a row of two zeros, looked up by code (first match).

struct PrinterCodeRow {
  int32_t value;
  int32_t code;
};
const PrinterCodeRow* TabGetTrayFieldCodes();   // code -> tray installed-bit item
const PrinterCodeRow* TabGetTrayOrientCodes();  // code -> tray orientation item
const PrinterCodeRow* TabGetTrayPaperCodes();   // code -> tray paper item
const PrinterCodeRow* TabGetTrayMediaCodes();   // code -> tray media item
const PrinterCodeRow* TabGetTrayLockCodes();    // code -> tray lock item
const PrinterCodeRow* TabGetTraySourceCodes();  // code -> dmDefaultSource value
const PrinterCodeRow* TabGetPaperCodes();       // paper code -> paper value (2048 = none)
const PrinterCodeRow* TabGetPaperCodesRotated();  // the other feed orientation, tried second
const PrinterCodeRow* TabGetMediaCodes();       // media code -> media value (2048 = none)
// Per-model overrides of the six tray tables, consulted first when their
// first row is not zero; all empty in this build.
const PrinterCodeRow* TabGetTrayFieldCodesOverride();
const PrinterCodeRow* TabGetTrayOrientCodesOverride();
const PrinterCodeRow* TabGetTrayPaperCodesOverride();
const PrinterCodeRow* TabGetTrayMediaCodesOverride();
const PrinterCodeRow* TabGetTrayLockCodesOverride();
const PrinterCodeRow* TabGetTraySourceCodesOverride();
// First row of a zero-ended code table with this printer code, or null.
const PrinterCodeRow* TabFindPrinterCode(const PrinterCodeRow* table, int32_t code);

// Option code map: rows {item id; option code}, ended by a zero row.
struct OptionCodeRow {
  int32_t itemId;
  int32_t code;
};
const OptionCodeRow* TabGetOptionCodeMap();
// 1 for the option codes the device query lists (132-134, 137, 138, 142, 12, 145).
BOOL TabIsListedOptionCode(int32_t code);

// ---------------------------------------------------------------------------
// Finisher trays: rows {option item; tray value A (0xFFFF none); tray value B},
// ended by option item -1.

struct FinisherTrayRow {
  int16_t optionItem;
  uint16_t trayA;
  uint16_t trayB;
};
inline constexpr uint16_t kFinisherTrayNone = 0xFFFF;
const FinisherTrayRow* TabGetFinisherTrays();
// The first row whose option item the getter answers non-zero for, else the end row.
const FinisherTrayRow* TabFindFinisherTraysWith(uint32_t (*isInstalled)(void* arg, uint16_t itemId),
                                                void* arg);
struct DriverContext;
// The first row whose option item is set in the context, else the end row.
const FinisherTrayRow* TabFindFinisherTrays(DriverContext* ctx);
// 1 when value equals column B of a row (flag ' ') or column A (any other flag).
BOOL TabIsFinisherTray(int32_t value, char flag);

// ---------------------------------------------------------------------------
// N-up kinds and pages per sheet (5 rows, no end marker).

struct NupRow {
  int32_t kind;  // N-up or poster kind, 0 = any
  int32_t pagesPerSheet;
};
const NupRow* TabGetNupTable(int* count);

// Custom size limits: rows ended by paper source 0. Limits are 1/1200-inch
// dots, each group {maximum length, minimum length, maximum width, minimum width}.
struct SizeLimitRow {
  int16_t platform;  // 1 Windows 9x, 2 NT, 3 both
  int16_t source;    // paper source value
  int16_t kind;      // size kind
  int16_t reserved;
  int32_t mm[4];     // limits while the display unit is millimetres
  int32_t inch[4];   // limits while the display unit is inches
};
static_assert(sizeof(SizeLimitRow) == 40, "4 x 16-bit + 8 x 32-bit, no padding");
const SizeLimitRow* TabGetSizeLimits();
// Per-model limit tables: rows {model mask; table}, ended by a null table; empty here.
struct ModelSizeLimitRow {
  uint32_t modelMask;
  const SizeLimitRow* limits;
};
const ModelSizeLimitRow* TabGetModelSizeLimits();

// Standard output size lists: a zero-ended list (A4/Letter standard), the
// separator 1027, a zero-ended list (A3/Tabloid). Both empty in this build.
inline constexpr int32_t kStandardListSeparator = 1027;
const int32_t* TabGetStandardSizeLists();
// 1 when paper is in the list of the given standard paper (9 or 1: the first
// list, else the second). The context form asks the standard paper first.
BOOL TabIsInStandardSizeListFor(int32_t standardPaper, int32_t paper);
BOOL TabIsInStandardSizeList(DriverContext* ctx, int32_t paper);

// Item-to-control map: rows {item; page id; control id}, 11 rows, no end marker.
struct ItemControlMapRow {
  uint16_t itemId;
  uint16_t pageId;
  uint16_t controlId;
};
const ItemControlMapRow* TabGetItemControlMap();
int TabGetItemControlMapCount();
// The row of the item-to-control map for an item, or null.
const ItemControlMapRow* ItemFindPageControl(uint16_t itemId);

// Custom media slots: 16 rows ended by media value 0.
struct CustomMediaRow {
  uint16_t slot;        // 1..16
  uint16_t mediaValue;  // 13707 + slot
  uint16_t quotItem;    // 1495 + slot, wdmCustomMediaNQuot
  uint16_t nameItem;    // 1511 + slot, wdmCustomMediaNName
  uint16_t charsetItem; // 1527 + slot, wdmMediaNNameCharSet
};
const CustomMediaRow* TabGetCustomMediaItems();

// Settings-lock command codes: 1,976 rows {code; item}, ended by a zero row.
struct LockCodeRow {
  uint16_t code;
  uint16_t itemId;
};
inline constexpr int kLockCodeRowCount = 1976;
const LockCodeRow* TabGetLockCodeItems();
// Item locked by a command code (first match), 0 when the code is not used.
uint16_t TabFindLockCodeItem(uint16_t code);

// Resolutions: rows {resolution value id; x dpi; y dpi}, 15 rows ended by id 0.
struct ResolutionEntry {
  uint16_t id;
  uint16_t xDpi;
  uint16_t yDpi;
};
static_assert(sizeof(ResolutionEntry) == 6);
const ResolutionEntry* TabGetResolutions();

// Languages: rows ended by a null code; searched by code without regard to case.
struct LanguageRow {
  uint16_t index;    // value of item 169 zdmLanguageID
  uint16_t primary;  // primary language id
  uint16_t sub;      // sublanguage id
  uint16_t flag;
  const WCHAR* code; // two-letter code ("us", "jp", ...)
};
const LanguageRow* TabGetLanguages();
// Row of a two-letter code (case-insensitive, at most 2 characters compared), or null.
const LanguageRow* TabFindLanguageByCode(const WCHAR* code);

// 1 for the string items whose empty stored value is still applied (524, 1112).
BOOL ItemKeepsEmptyString(uint16_t itemId);
// 0 for the status (1020) and version (1025) pages, 1 for every other page.
BOOL TabIsSettingsDialog(uint16_t pageId);

// ---------------------------------------------------------------------------
// Item id groups: 14 entries {-1; count; ids}, the last with count 0.

struct ItemIdGroup {
  int16_t marker;  // -1
  int32_t count;
  const int32_t* ids;
};
// The groups; count 14 through the out argument (may be null).
const ItemIdGroup* TabGetIdGroups(int* count);
// Group index when it is below 13, else null.
const ItemIdGroup* ItemGetIdGroup(int index);
// 1 when the id is in group index.
BOOL ItemIsInIdGroup(int index, int32_t itemId);

// ---------------------------------------------------------------------------
// Pictures of the pages: where a picture sits in its control, and the parts
// of the printer picture a click selects.

// A picture's place: the first row of an id applies; id 0 ends the table.
struct PictureLayoutRow {
  uint16_t pictureId;     // picture (or value) id
  uint16_t backgroundId;  // picture drawn first behind it, 0 = none
  int16_t x;              // offset added to the target
  int16_t y;
  uint32_t flags;         // draw flags added to the caller's
  uint16_t width;         // the area a pointer finds the picture in
  uint16_t height;
  uint32_t kind;          // kPictureLayoutBackgroundColour: colour is the background
  uint32_t colour;        // COLORREF
};
static_assert(sizeof(PictureLayoutRow) == 24, "picture layout rows are 24 bytes");
constexpr uint32_t kPictureLayoutBackgroundColour = 3;
// The build's layouts: the built-in model's N-up preview pictures.
const PictureLayoutRow* TabGetPictureLayouts();

// A hit area of a picture: a rectangle relative to the picture (negative
// coordinates measure from its right edge), shown only under its
// conditions, moved by the offset rows whose item reads 1. Value 0 ends a
// table.
struct PictureHitOffset {
  int16_t item;  // 0 ends the rows
  int32_t dx;
  int32_t dy;
};
struct PictureHitArea {
  uint32_t reserved;
  RECT rect;
  uint16_t conditionItem;  // 0: none; else the row counts only while it reads 1
  uint16_t value;          // what a click selects; 0 ends the table
  uint16_t secondItem;     // 0: none; else the row counts only while it reads value
  uint32_t secondValue;
  const PictureHitOffset* offsets;  // null or ended by item 0
};
// The paper-source and output-tray areas of a model's printer picture (the
// built-in model's trays as its printer bitmap draws them), ended by a row of
// value 0.
const PictureHitArea* TabGetSourceHitAreas(int modelCode);
const PictureHitArea* TabGetOutputHitAreas(int modelCode);
