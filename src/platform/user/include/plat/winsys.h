// Control surface of the window system for tests and tools: reset, the
// virtual clock, dialog templates, the message-box script and the idle hook
// of modal loops. Nothing in the deliverables calls these.
#pragma once

#include "plat/plat.h"
#include "win/user.h"

// The tick the virtual clock starts at after PlatUserReset.
constexpr DWORD kPlatUserClockStart = 100000;

// Destroys every window, empties the queue, kills every timer, forgets the
// classes and templates registered since, the message-box script and the
// idle hook, and fixes the clock (GetTickCount) at kPlatUserClockStart.
WINUSERAPI void PlatUserReset();

// Moves the virtual clock on by ms. The window system's timers and
// GetTickCount read the same clock (the one PlatSetTickCount fixes).
WINUSERAPI void PlatUserAdvanceClock(DWORD ms);

// The tick at which the earliest timer falls due; FALSE when there is none.
WINUSERAPI BOOL PlatUserNextTimer(DWORD* due);

// Compiles dialog templates from their text form (UTF-8; see
// dialog/dialog_template.cpp for the format) and files them under the module
// `inst`, where CreateDialogParamW and DialogBoxParamW find them. A template
// with an id already filed replaces the old one. On a malformed source
// nothing is filed, the result is FALSE with ERROR_INVALID_DATA, and
// PlatUserTemplateError describes the first fault ("line N: ...").
WINUSERAPI BOOL PlatUserAddDialogTemplates(HINSTANCE inst, const char* source);
WINUSERAPI const char* PlatUserTemplateError();

// Message boxes are answered by a script: each MessageBoxW takes the next
// expectation. When the box's text contains `textPart` (UTF-16; null
// matches any) and `answer` is one of the box's buttons, the box returns
// `answer`; otherwise the box counts as unexpected and returns what Esc
// would (IDCANCEL, IDNO for yes/no boxes, IDOK for an OK box). Every box is
// recorded.
WINUSERAPI void PlatUserExpectMessageBox(LPCWSTR textPart, int answer);
struct PlatMessageBoxRecord {
  HWND owner;
  LPCWSTR text;     // valid until the next reset
  LPCWSTR caption;  // valid until the next reset
  UINT type;
  int answer;
  BOOL expected;
};
// The number of boxes shown since the reset; fills *out with box `index`.
WINUSERAPI UINT PlatUserMessageBoxCount();
WINUSERAPI BOOL PlatUserMessageBoxAt(UINT index, PlatMessageBoxRecord* out);
// Beeps (MessageBeep) since the reset of the message boxes.
WINUSERAPI UINT PlatUserBeepCount();
// Expectations not yet consumed.
WINUSERAPI UINT PlatUserPendingMessageBoxes();

// Called by a modal loop (DialogBoxParamW) when its queue is empty and no
// paint or due timer is left: the hook stands in for the user. It returns
// TRUE when it did something (posted input, ended the dialog). When it
// returns FALSE, the loop waits: it moves the clock to the next timer, or,
// with no timer left, ends the dialog with -1 and ERROR_TIMEOUT, since
// nothing could ever arrive.
typedef BOOL (*PlatUserIdleHook)(HWND modal, void* ctx);
WINUSERAPI void PlatUserSetIdleHook(PlatUserIdleHook hook, void* ctx);

// The state of a virtual key as GetKeyState reports it (tests press Shift).
WINUSERAPI void PlatUserSetKeyDown(int vk, BOOL down);

// A private message of the window system: the user picks item wParam of a
// list box, of a combo box's list or of a list view with the mouse; for a
// tree view wParam is the item's handle (its parents are opened first).
#define PLAT_WM_PICKITEM 0x03E0

// Drawing. The UI font is read from its Debian path (fonts-dejavu-core);
// a test may point at another file (null: the default again). When the
// font cannot be read, text calls fail with ERROR_FILE_NOT_FOUND and
// PlatUserGdiError says why ("" when the font is fine).
WINUSERAPI void PlatUserSetUiFontFile(const char* path);
WINUSERAPI const char* PlatUserGdiError();
// TRUE when the UI font's glyphs are drawn from the table the build
// rendered (the machine has the default font file and the FreeType library
// the table was made with, so FreeType is opened only for a character the
// table lacks); FALSE when FreeType renders them all.
WINUSERAPI BOOL PlatUserUiGlyphsFromTable();

// Paints a top-level window and its visible descendants now (the whole of
// each, parent before children), whether the window is shown or not, and
// gives its pixels: rows top-down, 0x00RRGGBB, valid until the window next
// paints or is destroyed. FALSE for a child window or a bad handle, and
// (ERROR_NOT_ENOUGH_MEMORY) for a window larger than the window system draws:
// 16384 pixels a side, 2^26 pixels in all.
WINUSERAPI BOOL PlatUserPaintPicture(HWND hwnd, const DWORD** pixels, int* width, int* height);
// Paints as PlatUserPaintPicture and writes the picture as a PNG: of 8-bit
// palette indices when it has at most 256 colours, else of 8-bit RGB
// (replacing `path` only once the whole file is written). FALSE with the
// last error set when the window or the file fails.
WINUSERAPI BOOL PlatUserWritePicture(HWND hwnd, const char* path);

// Resource modules (win/resources.h): why the last module was refused
// ("<library>: entry N (type id): what"), "" when none was.
WINUSERAPI const char* PlatUserResourceError();
// The picture and hot spot of a cursor or icon handle (pixels rows
// top-down, 0x00RRGGBB, valid until the reset); FALSE for another handle.
WINUSERAPI BOOL PlatUserPointerInfo(const void* handle, int* width, int* height, int* hotX, int* hotY,
                                    const DWORD** pixels);

// Makes the display a palette display (GetNearestColor answers from the
// DC's palette, RealizePalette maps entries) or a true-colour one again;
// PlatUserReset makes it true colour.
WINUSERAPI void PlatUserSetPaletteDisplay(BOOL on);

// Menus (win/menus.h): the next TrackPopupMenu picks command `id` (0: the
// user dismisses it). A menu shown with no pick left is dismissed. Every
// menu shown is recorded.
WINUSERAPI void PlatUserExpectMenuPick(UINT id);
struct PlatMenuRecord {
  HMENU menu;
  HWND owner;
  int x, y;
  UINT chosen;  // 0 when dismissed
};
WINUSERAPI UINT PlatUserMenuCount();
WINUSERAPI BOOL PlatUserMenuAt(UINT index, PlatMenuRecord* out);

// Help: every WinHelpW call is recorded, none shows anything.
struct PlatHelpRecord {
  HWND owner;
  LPCWSTR file;  // valid until the next reset
  UINT command;
  ULONG_PTR data;
};
WINUSERAPI UINT PlatUserHelpCount();
WINUSERAPI BOOL PlatUserHelpAt(UINT index, PlatHelpRecord* out);

// Common file dialogs (win/commdlg.h): the folder the dialogs start in (a
// Windows path, "C:\" after a reset), and the error the next
// GetOpenFileNameW/GetSaveFileNameW fails with before showing anything (0:
// none), as a broken common-dialog library would.
WINUSERAPI void PlatUserSetFileDialogFolder(LPCWSTR folder);
WINUSERAPI void PlatUserFailNextFileDialog(DWORD commDlgError);
