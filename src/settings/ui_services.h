// Services of the sheets and entry points that the engine calls: the page
// framework's own page hook, message boxes, and the change action of a
// control. Services with a window form have exactly one definition per
// library: the window form in the interface library, a non-window form in
// the graphics and programming-interface libraries (src/variants) that
// shows nothing and answers as stated below.
#pragma once

#include "settings/context.h"
#include "settings/page_records.h"

// Button ids of message boxes.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

// The framework's hook, asked before any module; non-zero stops the
// dispatch. Non-window form: 0.
LONG PageBuiltinHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                     WPARAM wParam, LPARAM lParam);

// A warning whose text is string id's format filled with text. Non-window
// form: IDOK (nothing is shown; the operation goes on as with a box that
// has only an OK button).
int MsgWarnWithArg(DriverContext* ctx, HWND owner, UINT stringId, const WCHAR* text);
// An OK/Cancel question; 2 means Cancel. Non-window form: IDCANCEL, so
// that nothing the user was to be asked about (presets dropped) happens.
int MsgWarnOkCancel(DriverContext* ctx, HWND owner, UINT messageId);
// A message box of the given icon and button style. Non-window form: IDOK
// for an OK box, IDCANCEL for any box with a Cancel button.
int MsgShowStyled(DriverContext* ctx, HWND owner, UINT messageId, UINT iconStyle, UINT buttonStyle);

// Completes the dynamic parts of a loaded resource string in buffer
// (capacity characters, terminator included): tray names, free-size
// texts, the display unit, module texts, size limits, custom media names.
// Never writes past capacity. Non-window form: the text stays as loaded.
void ResExpandString(DriverContext* ctx, UINT stringId, WCHAR* buffer, int capacity);

// Restores class window procedures replaced by some hosts (window code).
// Non-window form: nothing.
void SysRestoreClassWndProcs(DriverContext* ctx, HWND window);

// Asks whether the preset list may be refreshed against the defaults: the
// options page (1011) as a modal sub-page, 1 when the user ends it with OK.
// Non-window form: 0 (not accepted).
int PageAskPresetRefresh(DriverContext* ctx);

// Shows text in a control's window (SetWindowTextW) while its page is
// shown. Non-window form: nothing.
void PageSetControlText(DriverContext* ctx, ControlRecord* control, const WCHAR* text);

// Runs a control's change action: 1, 3, 4 sync the paper settings, 2 raises
// RefreshFlags 0x10000000, any other code goes to the modules as a command.
void PageRunChangeAction(DriverContext* ctx, LONG code);
