// Records of the property-sheet framework that the settings engine reads:
// the page table with its pages and controls, the sheet state and the
// document-strings escape record. The page framework owns their meaning and
// fills them; the engine copies the page table into every context and finds
// pages and controls in it (item_store.h). Window handles are only carried.
#pragma once

#include "win/types.h"

struct ItemRecord;
struct UiRecord;

// State bits of a control kept between evaluations: the value-disabled state
// (bits 0-1) and the greyed state (bits 2-3).
constexpr WORD kControlDisabledMask = 0x0003;
constexpr WORD kControlGreyedMask = 0x000C;
constexpr int kControlGreyedShift = 2;

// One control of a page.
struct ControlRecord {
  WORD featureKey;         // data-file key of the control's feature (first field)
  WORD controlId;          // dialog control id
  WORD changeAction;       // change action code (PageRunChangeAction)
  WORD lockInfoStringId;   // string id of the locked information, 0 = none
  WORD lockItemId;         // item holding the control's lock bit, 0 = none
  WORD state;              // kControlDisabledMask | kControlGreyedMask bits
  const UiRecord* uiRecord;  // bound when the page table meets the data image
  ItemRecord* item;          // bound item of the context's table, or null
  HWND window;               // the control's window while its page is shown
};

// One page of the sheets (a dialog of the language resource library).
struct PageRecord {
  WORD pageId;                // dialog template id
  SHORT controlCount;         // entries of controls
  const char* name;           // ANSI page name
  ControlRecord* controls;    // the page's controls
  HWND window;                // non-null while the page is shown
};

// The table of pages; every context owns a copy with its own control arrays.
struct PageTable {
  SHORT count;
  PageRecord* pages;
};

// The static page table of the build (filled by the page framework; empty
// until its pages exist).
const PageTable* TabGetPageTable();

// Property-sheet callback of the common sheet service (its handle, the page
// to add and the function code travel as integers).
typedef LONG_PTR(CALLBACK* PFNCOMPROPSHEET)(HANDLE sheet, WORD function, LPARAM param1,
                                            LPARAM param2);
// Function code of the common sheet service that reports the sheet's result
// (also spelled by the service's own header; whichever comes first defines it).
#ifndef ZEMA_CPSFUNC_SET_RESULT_DEFINED
#define ZEMA_CPSFUNC_SET_RESULT_DEFINED
constexpr WORD CPSFUNC_SET_RESULT = 9;
#endif

// Sheet state kept in the WorkArea: what the sheet commit and the output
// devmode need of the sheet entry.
struct SheetState {
  LONG mayChange;                   // the user may change settings
  DWORD fMode;                      // fMode of the sheet entry (DM_UPDATE 1, DM_COPY 2)
  PFNCOMPROPSHEET pfnComPropSheet;  // common sheet callback
  HANDLE hComPropSheet;             // and its handle
  DWORD devmodeOutBytes;            // size of the caller's output devmode buffer, 0 when not given
};

// One record of the document-strings escape (private escape 122): a 16-bit
// key, a 16-bit string id and 261 UTF-16 characters; a run of them ends with
// key 0. 2 + 2 + 522 = 526 bytes.
struct DocStringsRecord {
  WORD key;
  WORD stringId;
  WCHAR text[261];
};
static_assert(sizeof(DocStringsRecord) == 526, "escape 122 record is 526 bytes");
static_assert(offsetof(DocStringsRecord, text) == 4, "the receiver reads text at offset 4");
