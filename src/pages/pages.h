// The page framework of zemaui: the page table bound to a context, the page
// dialog procedure with its page messages, the control classes that show and
// change the bound items, and the refresh of a page after a change.
#pragma once

#include "settings/context.h"
#include "settings/lookup_tables.h"
#include "settings/page_records.h"
#include "win/user.h"

// Private page messages.
constexpr UINT kPageMsgConflictBox = 0x8001;
constexpr UINT kPageMsgAutoRepeat = 0x8002;
constexpr UINT kPageMsgPressOk = 0x8003;
constexpr UINT kPageMsgFitLayout = 0x8006;
constexpr UINT kPageMsgChangeRefused = 0x8007;

// Push buttons of the preset store sheet.
constexpr WORD kPageStoreButton = 11111;
constexpr WORD kPageStoreCloseButton = 22222;

// ---------------------------------------------------------------------------
// Binding (page_bind.cpp).

// Binds every control of every page of the context once per sheet: the item
// of its feature key, its rule node (a scroll bar with a linked control
// takes the linked control's), and an alternate id of 0 becomes the control
// id; then clears the RefreshFlags. Returns 1 when it bound, 0 when the
// context was bound already.
int PageBindControls(DriverContext* ctx);
// The row of the list-cell-size table (TabGetListCellSizes) of that
// control id, or null when the table has none.
const ListCellSize* PageFindListCellSize(WORD controlId);

// ---------------------------------------------------------------------------
// Control classes (controls/) and their dispatch (control_dispatch.cpp).

// One control class: the slots the framework calls by the class number. A
// null slot means the class does nothing there.
struct ControlClass {
  DWORD classId;  // only the low 16 bits are compared
  // A click or key activation (pictures cycle, check boxes toggle, radio
  // buttons select): non-zero when the value changed.
  int (*fnActivate)(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                    LPARAM lParam);
  // Fill and initialise the control (its window exists); called again to
  // refill a control whose list of values changed.
  int (*fnInit)(DriverContext* ctx, PageRecord* page, ControlRecord* control);
  // Show the bound item's current value.
  void (*fnShow)(DriverContext* ctx, PageRecord* page, ControlRecord* control);
  // A WM_COMMAND from the control (the notification code in the high word
  // of wParam): non-zero when handled.
  int (*fnNotify)(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam);
  // Any other message routed to the control (owner drawing, scrolling,
  // WM_NOTIFY, colours, focus, characters): non-zero when handled.
  int (*fnMessage)(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                   LPARAM lParam);
  // The procedure the control's window is subclassed with.
  WNDPROC wndProc;
};
// The class of a class number, or null: such a control has no behaviour.
const ControlClass* CtlFindClass(WORD classId);
// Initialises one control: subclasses its window with the class procedure
// (the record in GWLP_USERDATA) and runs the class's fill.
void CtlInit(DriverContext* ctx, PageRecord* page, ControlRecord* control);
// Runs the class's fill again (a refill of a changed list).
int CtlRefill(DriverContext* ctx, PageRecord* page, ControlRecord* control);
void CtlShowValue(DriverContext* ctx, PageRecord* page, ControlRecord* control);
int CtlNotify(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam);
int CtlMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
               LPARAM lParam);
int CtlActivate(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                LPARAM lParam);
// The window procedure of subclassed controls: what a class does by its
// number, then the control's own procedure.
LRESULT CALLBACK CtlWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// The control window procedure's helpers (control_proc.cpp).

// An auto-repeat push button's class data (kind 5): every repeat adds each
// entry's step to the value of that entry's control.
struct ControlRepeatStep {
  WORD controlId;
  DWORD unused;  // 0 in the static data
  SHORT step;
};
struct ControlRepeatSubRecord {
  WORD kind;  // 5
  SHORT count;
  const ControlRepeatStep* steps;
};
constexpr WORD kSubRecordRepeat = 5;
// The timer of a running auto-repeat (on the button) and its period.
constexpr UINT_PTR kRepeatTimerId = 2;
constexpr UINT kRepeatPeriodMs = 100;
// Ticks a held button waits after its first step before it repeats.
constexpr int kRepeatDelayTicks = 3;
// One repeat step: every entry's control on the page that has an item and a
// numeric rule node gets its shown value plus the step, kept within the
// node's minimum and maximum.
void CtlStepButtonGroup(DriverContext* ctx, PageRecord* page, ControlRecord* control);
// 1 when a step of the auto-repeat button would move one of its edits: an
// edit neither hidden nor greyed whose value is not yet at the limit the
// step goes to; else 0 (the button is then greyed).
int CtlStepButtonCanStep(DriverContext* ctx, PageRecord* page, const ControlRecord* control);
// A character a numeric edit accepts: digits, backspace and the display
// language's decimal separator.
int CtlIsNumericChar(DriverContext* ctx, WCHAR ch);
// Selects the first entry of the page's combo whose item data is value and
// tells the combo's class as a user's selection; nothing when none matches.
void PageSelectComboByData(DriverContext* ctx, PageRecord* page, WORD controlId, LONG value);

// The first row of the table the point lies in (its rectangle, moved by its
// offsets, into rect), or null.
const PictureHitArea* PageHitTestPicture(DriverContext* ctx, RECT* rect, POINT point, const PictureHitArea* table);

// ---------------------------------------------------------------------------
// Tips, help and the information button (page_tips.cpp).

// The page timer that shows a pending tip, and how long it waits.
constexpr UINT_PTR kTipTimerId = 1;
constexpr UINT kTipDelayMs = 1000;
// Hides the current tip and prepares one for the control (null: only
// hides) at (x, y) in the page's client coordinates; entry is a combo's
// entry to describe, -1 its current selection.
void PageShowTip(DriverContext* ctx, ControlRecord* control, HWND page, int x, int y, int entry);
void PageHideTip(DriverContext* ctx, HWND page);
// The page's tip timer fired: shows the pending tip when the mouse is still
// over its control.
void PageTipTimer(DriverContext* ctx, HWND page);
// Paints the tip window: pale yellow, black text.
void PagePaintTip(DriverContext* ctx);
// Context help for one control of the page (WM_HELP or WM_CONTEXTMENU).
void PageShowHelp(HWND page, HWND target, UINT message);
// The window procedure of an information button (the control record in its
// GWLP_USERDATA).
LRESULT CALLBACK CtlInfoButtonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Value change and refresh (page_change.cpp).

// A user's new value of a control: stored, judged by the alerts of its rule
// node (the user answers the box; a refused change is put back), then the
// transact rules, the change action and a preset the rules selected follow.
// 1 when the change was refused and undone, 0 otherwise.
int PageApplyControlValue(DriverContext* ctx, PageRecord* page, ControlRecord* control, LONG shown);
// The same; store 0: the value is already written (or only the control's
// rule node is checked).
int PageApplyControlChange(DriverContext* ctx, PageRecord* page, ControlRecord* control, LONG shown, int store);
// Carries out the user's answer to a control's firing alert row: kept (the
// alert's action runs) or refused (the stored value is put back, event 42,
// 0x8007 to the page hooks). 1 when refused.
int PageActOnAlertAnswer(DriverContext* ctx, PageRecord* page, ControlRecord* control, DWORD alertRow, int answer,
                         int store, LONG previous, LONG presetBefore);
// The posted alert box of a numeric edit (0x8001): shown now, and its
// answer keeps or puts back the typed value.
void PageAnswerDeferredConflict(DriverContext* ctx, PageRecord* page, WORD controlId, DWORD alertRow);
// Module event 47, the transact rows, the change action; 1 when a
// resolution page was opened. Nothing for the node whose resolution page is
// open.
int PageAfterValueChange(DriverContext* ctx, PageRecord* page, DWORD uiRecord, LONG changeAction);
// Asks the user about the firing alert of the node and carries out the
// answer; the button pressed, 0 when no alert fires.
int PageResolveConflict(DriverContext* ctx, PageRecord* page, DWORD uiRecord);
// The alert row's box over the page: the button pressed, 0 when its message
// has no entry.
int MsgShowConflict(DriverContext* ctx, DWORD alertRow, HWND pageWindow);
// Shows, hides, enables and disables the page's controls after the rules
// and shows their values; nothing while the page is initialising or a
// refresh runs. force: every control is shown again.
void PageRefresh(DriverContext* ctx, PageRecord* page, int force);
// 1 when any item's change marks are set; clears them on every item.
int PageAnyItemChanged(DriverContext* ctx);
void PageClearItemChanges(DriverContext* ctx);

// ---------------------------------------------------------------------------
// The page dialog procedure (page_proc.cpp).

// The dialog procedure of property-sheet pages (WM_INITDIALOG's lParam is
// the PROPSHEETPAGEW whose lParam is the context).
INT_PTR CALLBACK PageDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// The handler of every page; as a modal dialog procedure it receives the
// context as WM_INITDIALOG's lParam and the context's page id names the page.
INT_PTR CALLBACK PageMessageHandler(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// One-time set-up of a sheet's data at its first page (page null: the first
// of the table).
void PageInitSheetData(DriverContext* ctx, PageRecord* page);
// The layout step after a page was created: scales children that do not
// fit, shows the windows without a control record, enables the page and
// refreshes it.
void PageFitLayout(DriverContext* ctx, HWND page);
// The size of the first chars characters of text drawn in the window's own
// font; FALSE when the window gives no device context to measure in.
BOOL PageMeasureText(HWND window, const WCHAR* text, int chars, SIZE* size);
// Clears the conflict guard when forced, when a sheet is applied or reset
// and when a dialog page closes (commands 1, 2, 6, 7, 8).
void PageResetConflictGuard(DriverContext* ctx, UINT message, WPARAM wParam, LPARAM lParam, int force);

// ---------------------------------------------------------------------------
// Sub-pages and file dialogs (sub_pages.cpp).

// Opens page pageId from a page: a file dialog, a nested property sheet
// (sheetMask with any of 0xF0, or a page of a nested sheet) or a modal
// dialog page, inside an undo level of the settings kept when the user
// accepts and rolled back otherwise (event 35 or 34). The dialog's or
// sheet's result; -1 without the language library, 0 for an unknown page.
INT_PTR PageOpenSubPage(DriverContext* ctx, WORD sheetMask, WORD pageId, HWND parent);
int PageIsFileDialogPage(const PageRecord* page);
int PageIsNotFileDialogPage(const PageRecord* page);
// The page's file pattern ("*.zst", "*.bmp", "*.zpo", "*.ncm"); the
// profile page's is "*.*" while its open dialog shows the second type.
const WCHAR* DlgGetFileFilter(const PageRecord* page, HWND dialog = nullptr);
// 1 when the last four characters of a name are the '.' and the three
// letters of the page's pattern (each as written or in upper case).
int DlgHasPageExtension(const PageRecord* page, const WCHAR* lastFour);
// 1 when the file opens for reading.
int DlgFileExists(const WCHAR* path);
// The PrinterIni key of the folder last used by the page's kind of file.
const WCHAR* DlgFolderKey(const PageRecord* page);
void DlgRememberFolder(const PageRecord* page, DriverContext* ctx, const WCHAR* file);
int DlgGetRememberedFolder(const PageRecord* page, DriverContext* ctx, WCHAR* out, int chars);
// The hook of every file dialog of the pages.
UINT_PTR CALLBACK DlgFileHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The hook of the colour-profile browse (color_page_hook.cpp): the help
// messages are swallowed, the rest is the file dialogs' hook, whose OK takes
// only a printer profile of the maker's colour management.
UINT_PTR CALLBACK ColorPageProfileDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The longest path a file dialog hands on.
inline constexpr int kDlgPathLimit = 258;
// The path a name typed into a file dialog stands for: a name with a drive
// ("C:...") as it is; a name from the root ('\' first) on the drive of the
// folder list's first entry; any other after the folder list's entries 0 to
// selected (each ending in one '\'; selected < 0: all of them). A name
// without a '.' after its last '\' gets "." and extension (none when
// extension is null or empty). The path's length, or -1 when it would pass
// kDlgPathLimit characters or out (of chars characters) cannot hold it;
// out is then empty. Nothing is written past out's chars.
int DlgComposeFileName(const WCHAR* name, const WCHAR* const* folders, int folderCount, int selected,
                       const WCHAR* extension, WCHAR* out, int chars);
// 1 when path names one of the printer's preset or quality-set files: the
// paths are compared as the file system resolves them (case, '/' and '\',
// "." and ".." steps), and no file is opened or written.
int DlgIsSlotFile(DriverContext* ctx, const WCHAR* path);

// ---------------------------------------------------------------------------
// Apply, close and preset store (page_apply.cpp).

// The page's own feature judged as a changed control would be: 1 when its
// alert refused (or the accept flag was cleared meanwhile).
int PageCheckPage(DriverContext* ctx, PageRecord* page);
// On a page's WM_INITDIALOG: a sheet asked for the store buttons (RefreshFlags
// 0x80000000 and/or 0x40000000) gets 11111 (a new preset) and/or 22222
// (overwrite the selected one) in place of and beside its OK button.
void PageSetUpStoreButtons(DriverContext* ctx, HWND pageWindow);
// PSN_APPLY: the page check, then the apply page commits the sheet once.
INT_PTR PageApplySheet(DriverContext* ctx, HWND hwnd, PageRecord* page);
// A modal page's command 1, 2, 6, 7 or 8: TRUE when the dialog ended.
INT_PTR PageCloseDialog(DriverContext* ctx, HWND hwnd, PageRecord* page, WORD id);
// Push buttons 11111 (a new preset) and 22222 (overwrite the selected one),
// and controls that act as 11111.
INT_PTR PageStorePreset(DriverContext* ctx, HWND hwnd, PageRecord* page, WORD id, ControlRecord* control);
// Looks for two presets of one name over the whole list (from -1); when
// found, posts the presets' duplicate message with the later one's index to
// the page and answers that index, else -1.
int PresetPageCheckDuplicate(DriverContext* ctx, HWND page, int from);
