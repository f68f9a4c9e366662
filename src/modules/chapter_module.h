// The chapters-and-covers module: the chapter list of a job (a sorted list
// of page numbers or page ranges, each with its kind, tray and print mode),
// the page text parser and the merge that add to it, the list's stored form
// in an INI file, the cover and mark media kept equal, and the tray number
// table several pages use. The parser and the merge are pure: they take a
// text, the values given to new chapters and the list, and answer the
// merged list or the string id of the warning that refuses it.
#pragma once

#include "settings/chapter_list.h"
#include "settings/context.h"
#include "settings/modules.h"

// Private data of the chapters module: the list copy kept with the undo
// snapshot (one pointer).
constexpr LONG kChapterPrivateSize = sizeof(void*);

// Warning string ids of the chapter dialog.
constexpr LONG kChapterErrBadChar = 12049;      // a character other than digit, comma, hyphen
constexpr LONG kChapterErrBadCharAlt = 12047;   // the same with FeatureBitmap bit 9
constexpr LONG kChapterErrSyntax = 10073;       // malformed range or page outside 1-30000
constexpr LONG kChapterErrFull = 10065;         // more pages or ranges than the list holds
constexpr LONG kChapterErrOverlap = 12045;      // a range overlaps a range or covers an entry
constexpr LONG kChapterErrCover = 12046;        // a range at page 1 under a printed cover
constexpr LONG kChapterErrTrays = 10066;        // more distinct trays than wdmChapterTrayMax
constexpr LONG kChapterErrDuplex = 10068;       // a duplex chapter shares a printed chapter's tray
constexpr LONG kChapterInfoOwnSource = 10074;   // a chapter uses the job's own paper source

// The parser's array: 511 values and the zero end.
constexpr int kChapterParseSlots = 512;

// Values of a page text, sorted by page; kind 3 keeps each range's text.
struct ChapterPageValues {
  int count;
  SHORT page[kChapterParseSlots];
  WCHAR range[kChapterParseSlots][kChapterRangeChars];
};

// What the merge gives new chapters and checks them against.
struct ChapterAddParams {
  int kind;            // wdmChapterKind
  int tray;            // wdmChapterTray (stored value)
  int print;           // wdmChapterPrint
  int capacity;        // wdmChapterMax, at most kChapterMaxLimit
  int trayMax;         // wdmChapterTrayMax, at most kChapterTrayLimit
  int printedCover;    // zdmFuncSelectCover on and zdmCoverType not 1
  int altCharError;    // FeatureBitmap bit 9: 12047 for a bad character
  // Tray number of a stored tray value (its bit in the tray masks); null
  // takes the stored value itself.
  int (*trayNumber)(void* user, int tray);
  void* user;
};

// Distinct trays of the kind-0 chapters in list order.
struct ChapterTrayUse {
  int count;
  SHORT tray[kChapterTrayLimit];
};

// Parses a page text (digits, commas, hyphens) into sorted values: 0, or
// the warning id. No values at all is 0 with count 0.
LONG ChapterPageParse(const WCHAR* text, const ChapterAddParams& params, ChapterPageValues* out);
// Merges sorted values into a list of `allocated` entries whose first
// `*count` are in use. On success the list, *count and *use hold the
// result; on a warning the list is restored byte for byte and *count and
// *use are untouched.
LONG ChapterPageMergeList(ChapterEntry* list, int allocated, int* count, const ChapterPageValues& values,
                          const ChapterAddParams& params, ChapterTrayUse* use);
// Distinct trays of the kind-0 entries before the first empty one, at most
// kChapterTrayLimit (further trays are not kept); the number of distinct
// trays seen, which may be above the limit.
int ChapterPageCollectTrays(const ChapterEntry* list, int allocated, const ChapterAddParams& params,
                            ChapterTrayUse* use);

// The module's callbacks.
LONG ChapterPageCommand(DriverContext* ctx, WORD command, void* priv);
// The event callback and the events it acts on: its private list's life,
// the delete button, the INI-mode item vetoes and their run of ids, the chapter trays of a
// device query, the list's load, save and check, the chapter dialog's
// close and the undo copies.
LONG ChapterPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);
inline constexpr ModuleEventSet kChapterEvents =
    ModEventSetOf(ChapterPageEvent,
                  {kModEvLoaded, kModEvUnloading, kModEvControlEnable, kModEvVetoItemSave, kModEvVetoItemLoad,
                   kModEvIniModeItems, kModEvTrayFlagKind, kModEvSetChapterTray, kModEvResetChapterTrays, kModEvCheckChapterTrays,
                   kModEvLoadData, kModEvRefreshData, kModEvItemsLoaded, kModEvItemsSaved, kModEvSettingsFileDone,
                   kModEvPageCommand, kModEvSnapshotPushed, kModEvSnapshotRestored});

// Entry n of the context's chapter list (0 <= n < wdmChapterNum), or null.
const ChapterEntry* ChapterPageGetEntry(DriverContext* ctx, int n);
// wdmChapterNum, bounded by the entries the list block holds.
int ChapterPageGetCount(DriverContext* ctx);
// Runs every entry in use through the Transact rules of its tray (1003,
// re-mapping the used-tray items when the tray changes) and print mode
// (1004), and of its kind (1002) as well when withKind; the items are put
// back afterwards. The sheets check tray and print mode (module event 11);
// the programming interface checks the kind too.
void ChapterPageValidateEntries(DriverContext* ctx, bool withKind);
// Adds the pages of a text to the context's list with the values of
// wdmChapterKind, wdmChapterTray and wdmChapterPrint: 0, or the warning id
// (the list as it was).
LONG ChapterPageAddText(DriverContext* ctx, const WCHAR* text);
// Adds sorted values (pages, and for kind 3 their range texts) to the
// context's list as ChapterPageAddText does after parsing: 0, or the
// warning id (the list as it was).
LONG ChapterPageAddValues(DriverContext* ctx, const ChapterPageValues& values);
// Removes entry n; the entries after it move up.
void ChapterPageDeleteEntry(DriverContext* ctx, int n);
// Empties the list, keeping the old count for a cancelled dialog.
void ChapterPageClearList(DriverContext* ctx);
// Writes the distinct trays of the kind-0 chapters into wdmChapterUseTray1..8
// and their number into wdmChapterTrayNum.
void ChapterPageUpdateTrayUse(DriverContext* ctx);
// Loads the list from an INI file (null: the printer's INI); flags with 8
// read the language section. Answers wdmChapterNum.
LONG ChapterPageLoadList(DriverContext* ctx, const WCHAR* path, LONG flags);
// Saves the list into an INI file (null: the printer's INI).
void ChapterPageSaveList(DriverContext* ctx, const WCHAR* path);
// One stored field of entry n (1 page, 2 tray, 3 kind, 4 print), 0 when missing.
LONG ChapterPageReadIniInt(DriverContext* ctx, int n, int field, const WCHAR* path, LONG flags);
// The stored page-range text of entry n (at most 16 characters); its length.
LONG ChapterPageReadIniText(DriverContext* ctx, int n, const WCHAR* path, WCHAR* buffer, LONG flags);
// Tray number of a stored wdmChapterTray value.
int ChapterPageTrayNumber(DriverContext* ctx, int tray);

// Tray flag bits of a device tray against a chapter tray kind (0-3).
LONG ChapterPageTrayFitsKind(DWORD trayFlags, LONG kind);
// Takes a device tray as default chapter tray 1, 2 or 3 by its flags.
void ChapterPageAssignTray(DriverContext* ctx, DWORD flags, LONG tray, BYTE* flagByte);

// One row of the tray number table: a shown tray value id and its tray number.
struct TrayNumberRow {
  DWORD trayNumber;
  WORD valueId;
  WORD sameId;
};
// The tray number of a shown tray value id; 0 for an id not in the table.
DWORD TrayGetNumber(WORD valueId);
// The row of a shown tray value id, or the table's end row.
const TrayNumberRow* TrayFindRow(WORD valueId);
