// Records of the property-sheet framework that the settings engine reads:
// the page table with its pages and controls, the sheet state and the
// document-strings escape record. The page framework owns their meaning and
// fills them; the engine copies the page table into every context and finds
// pages and controls in it (item_store.h). Window handles are only carried.
#pragma once

#include "win/types.h"

struct ItemRecord;
struct UiRecord;

// ControlState: bits 0-1 availability (0 shown, any other value hidden),
// bits 2-3 enable state (0 enabled, 1 disabled); the refresh writes both and
// leaves bits 4-15 alone. The rules' value-disabled state and greyed state
// are kept in the same two fields between evaluations.
constexpr WORD kControlDisabledMask = 0x0003;
constexpr WORD kControlGreyedMask = 0x000C;
constexpr int kControlGreyedShift = 2;
constexpr WORD kControlHiddenMask = kControlDisabledMask;

// PageFlags.
constexpr WORD kPageDocumentSheet = 0x0001;   // a tab of the document sheet
constexpr WORD kPageDeviceSheet = 0x0002;     // a tab of the device sheet
constexpr WORD kPageSubPage = 0x0004;         // a modal dialog or nested sheet page
constexpr WORD kPageAdvancedMark = 0x0008;    // set on page 4019 only
constexpr WORD kPageApplyOnce = 0x0010;       // pages 1002-1005: tested by the apply step
constexpr WORD kPageNestedSheet = 0x0020;     // a page of a nested property sheet
constexpr WORD kPageFileOpenZst = 0x0100;     // file dialogs: open a settings file
constexpr WORD kPageFileOpenSaveZst = 0x0200; // open or save a settings file
constexpr WORD kPageFileBitmap = 0x0400;      // choose a bitmap
constexpr WORD kPageFileZpoSave = 0x0800;     // save an overlay file
constexpr WORD kPageFileZpoRefer = 0x1000;    // refer to an overlay file
constexpr WORD kPageFileSaveZst = 0x2000;     // save a settings file
constexpr WORD kPageFileProfile = 0x4000;     // colour-profile browse
constexpr WORD kPageFolder = 0x8000;          // folder for created files
// A page with none of these closes with EndDialog when it runs modally.
constexpr WORD kPageFileDialogMask = 0x3F00 | kPageFolder;

// ControlFlags.
constexpr DWORD kCtlFlagDots = 0x80000000;        // a length in 1200-dpi dots shown in the display unit
constexpr DWORD kCtlFlagHiddenGesture = 0x20000000;  // hot spot of the hidden-function gesture, no help
constexpr DWORD kCtlFlagValuePictures = 0x08000000;  // an owner-drawn list draws value pictures
constexpr DWORD kCtlFlagNoListReinit = 0x04000000;   // list classes are not refilled by a refresh
constexpr DWORD kCtlFlagActsAsStore = 0x02000000;    // a click acts as push button 11111
constexpr DWORD kCtlFlagNoArrowStep = 0x00200000;    // a numeric edit does not step with the arrows
constexpr DWORD kCtlFlagRefreshGroups = 0x011F0000;  // RefreshFlags groups that re-initialise it

// Lock word bits.
constexpr DWORD kCtlLockAdmin = 0x1;       // locked by the administrator
constexpr DWORD kCtlLockKeepList = 0x2;    // the next refresh does not refill the list

// Control classes the pages of the built-in model use (the class table
// itself belongs to the page framework).
constexpr WORD kCtlClassStatic = 1;
constexpr WORD kCtlClassGroupBox = 4;
constexpr WORD kCtlClassPushButton = 21;
constexpr WORD kCtlClassCheck = 22;
constexpr WORD kCtlClassSpin = 23;
constexpr WORD kCtlClassRadio = 41;
constexpr WORD kCtlClassList = 42;
constexpr WORD kCtlClassCombo = 43;
constexpr WORD kCtlClassDrawnList = 47;
constexpr WORD kCtlClassPresetList = 50;
constexpr WORD kCtlClassEdit = 61;
constexpr WORD kCtlClassNumber = 63;

// A class's data block: its first 16-bit word is its kind, the rest depends
// on the kind (1 picture adjustments, 3 scroll steps, 4 caution switch,
// 5 auto-repeat steps, 6 tab groups, 8 stamp keys, 9 two-line button).
struct ControlSubRecord {
  WORD kind;
};

// The data blocks of the push buttons and the tab control: each kind is the
// kind word followed by its own fields, and is reached through
// CtlSubRecordOf<T>, which checks the kind.

// Kind 5, an auto-repeat push button: the controls it steps while held.
struct ButtonStepEntry {
  WORD controlId;  // the stepped control of the page
  DWORD unused;    // not read (0)
  SHORT step;      // added to the control's shown value per step
};
static_assert(sizeof(ButtonStepEntry) == 12 && offsetof(ButtonStepEntry, unused) == 4 &&
              offsetof(ButtonStepEntry, step) == 8);
struct ButtonStepSubRecord : ControlSubRecord {
  static constexpr WORD kKind = 5;
  SHORT count;                     // entries; 0 or less: none
  const ButtonStepEntry* entries;
};

// Kind 6, a tab control: one group of dialog controls per tab.
struct TabGroup {
  WORD captionId;          // string id of the tab's caption
  SHORT controlCount;      // entries of controlIds; 0 or less: none
  const WORD* controlIds;  // dialog control ids of the page
};
struct TabGroupSubRecord : ControlSubRecord {
  static constexpr WORD kKind = 6;
  SHORT count;  // tabs; 0 or less: none
  const TabGroup* tabs;
};

// Kind 8, a picture control that shows the stamp preview: the data-file
// keys of the stamp's items (text, face, style, effect, colour, density,
// angle, size, picture path, picture scale, position, tiling, opacity,
// page).
struct StampKeysSubRecord : ControlSubRecord {
  static constexpr WORD kKind = 8;
  WORD keys[14];
};
static_assert(sizeof(StampKeysSubRecord) == 30, "kind 8: kind and fourteen keys");

// Kind 9, a two-line push button: a title over a text, with an optional
// line between them.
struct ButtonPairSubRecord : ControlSubRecord {
  static constexpr WORD kKind = 9;
  WORD titleId;     // string id of the title
  WORD textId;      // string id of the text
  DWORD separator;  // non-zero: a line between title and text
};
static_assert(sizeof(ButtonPairSubRecord) == 12, "kind 9: kind, title, text, separator switch");

// One control of a page, in the order of its fields.
struct ControlRecord {
  WORD featureKey;         // key of the control's feature (an item's, or a ZPD_IDC_* one)
  WORD controlId;          // dialog control id; a radio button's is its value id
  WORD classId;            // control class
  WORD altId;              // alternate id; the control id once bound when 0
  WORD helpId;             // help context id, 0 = none
  WORD tipStringId;        // tip text, 0 = none of its own
  WORD infoStringId;       // text of the information button while disabled, 0 = none
  WORD linkedControl;      // control (or radio list key) a picture or slider shows
  WORD reserved1;
  WORD changeAction;       // change action code, run after every accepted change
  DWORD uiRecord;          // bound rule node: the feature's UI record in the data image, 0 = none
  ItemRecord* item;        // bound item of the context's table, or null
  LONG_PTR prevWndProc;    // window procedure before the control was subclassed
  const ControlSubRecord* subRecord;  // class data, or null
  DWORD flags;             // ControlFlags
  WORD state;              // ControlState
  WORD reserved2;
  HWND window;             // the control's window while its page exists
  DWORD lockWord;          // kCtlLockAdmin | kCtlLockKeepList
  WORD lockInfoStringId;   // information text while locked, 0 = none
  WORD lockItemId;         // item whose non-zero value locks the control, 0 = none
};

// One page, modal dialog or file dialog (a dialog template of the language
// resource library, by the page id).
struct PageRecord {
  WORD pageId;                // page id = dialog template id
  WORD featureKey;            // key of the page's ZPD_IDD_* feature, 0 = no rule node
  WORD flags;                 // PageFlags
  WORD reserved1;
  const char* name;           // ASCII resource name
  DWORD helpId;               // help context id, 0 = none
  ControlRecord* controls;    // the page's controls
  WORD reserved2;
  SHORT controlCount;         // entries of controls
  HWND window;                // non-null while the page is shown
  DWORD modal;                // 1 while the page runs as a modal dialog
};

// The table of pages; every context owns a copy with its own control arrays.
struct PageTable {
  SHORT count;
  PageRecord* pages;
};

// A control's sub-record when it has one of the wanted kind, else null.
inline const ControlSubRecord* CtlGetSubRecord(const ControlRecord* control, WORD kind) {
  if (control == nullptr || control->subRecord == nullptr || control->subRecord->kind != kind) return nullptr;
  return control->subRecord;
}
// The control's sub-record as the kind T stands for, or null when it has
// none or one of another kind.
template <class T>
const T* CtlSubRecordOf(const ControlRecord* control) {
  return static_cast<const T*>(CtlGetSubRecord(control, T::kKind));
}

// The static page table of the build (page_table.cpp, generated from the
// model's page source by tools/gen/gen_pages.py).
const PageTable* TabGetPageTable();
// The data-file keys of the model's features that no user sets (the
// device's answers, the engine's own values), ended by 0: the features that
// need no control on a page.
const WORD* TabGetUnsetFeatureKeys();

// A row of the list-cell-size table: the cell size an owner-drawn list
// answers its WM_MEASUREITEM with, by control id. A width or height of 0
// or less leaves the system's value in place.
struct ListCellSize {
  WORD controlId;
  SHORT width;
  SHORT height;
};
static_assert(sizeof(ListCellSize) == 6 && offsetof(ListCellSize, width) == 2 &&
              offsetof(ListCellSize, height) == 4);
// The list-cell-size table of the build (page_table.cpp, from the page
// source's CELL= attributes), ended by a row with control id 0.
const ListCellSize* TabGetListCellSizes();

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

// The page framework's state of a sheet, kept in the WorkArea (it lives
// only in memory).
struct PageFrameState {
  WORD applyPageId;     // the first page of the sheet that was initialised; only it commits
  WORD lastCommand;     // low word of the last WM_COMMAND's wParam
  LONG initialising;    // set from a page's WM_INITDIALOG until its layout step ran
  LONG accept;          // 1 while the sheet is being accepted, 0 when cancelled or vetoed
  LONG applying;        // 1 while PSN_APPLY is handled
  LONG refreshing;      // the refresh's re-entry guard
  DWORD refreshes;      // refreshes run to their end, counted so a paint can tell one just ran
  LONG bound;           // the controls of every page are bound to the context
  LONG conflictGuard;   // a resolution page of conflictNode is open
  DWORD conflictNode;   // the rule node whose resolution page is open
  LONG deferredPrevious;  // a numeric edit's value before the change its posted alert box judges
  LONG deferredStored;    // 1 when that change was stored by the judging call (so it can be put back)
  LONG lockChanged;       // the administrator changed the settings locks; the device sheet's apply stores them
  void* savedDeviceValues;  // the device answers a preset refresh on the maintenance page keeps for its opener
};

// The controls' pointer and tip state of a sheet, kept in the WorkArea: the
// one tip a context shows at a time (pending while its page timer runs,
// then shown), the hand cursors over clickable pictures, the face and white
// brushes, and the DC a control paints into while it paints itself.
struct PageTipState {
  HWND tipWindow;         // the tip popup, null when none
  WORD controlId;         // control the tip describes
  LONG key;               // entry index or position the tip was made for
  UINT_PTR timerId;       // page timer that shows the tip, 0 when none is pending
  HWND timerPage;         // the page that timer runs on
  HWND controlWindow;     // window of the control the tip describes
  HANDLE handCursor;      // the hand over a hot spot
  HANDLE pressedCursor;   // the hand while the button is down
  HANDLE savedCursor;     // the cursor before the hand was shown, null when no hand is shown
  DWORD faceColour;       // the button-face colour of the sheet
  HBRUSH faceBrush;       // a brush of that colour
  HBRUSH whiteBrush;      // a white brush
  HDC offscreenDc;        // the paint DC while a picture or drawn scroll bar paints itself
  HBRUSH controlBrush;    // the brush a control's class answers its colour request with, null: the default
  LONG infoFocus;         // an information button has just received the focus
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
