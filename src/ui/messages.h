// Message boxes composed of resource strings, the system's text of an error
// code, and the modeless wait dialog shown during a slow device query. The
// engine's warnings (settings/ui_services.h) are the window forms here.
#pragma once

#include <string>

#include "settings/context.h"
#include "settings/ui_services.h"

// The request of a composed message box.
struct MsgBoxRecord {
  WORD textId;        // format of the middle part
  WORD captionId;     // 0: the printer name
  WORD iconStyle;     // MB_ICON* (0x30 MB_ICONEXCLAMATION, ...)
  WORD buttonStyle;   // MB_OK 0, MB_OKCANCEL 1, ...
  const WCHAR* prefix;
  WORD argKind;       // 1 one wide string, 2 a list of 16-bit numbers
  WORD argCount;      // 1-8 for kind 2
  const void* args;   // the wide string or the WORD array; null for none
  const WCHAR* suffix;
};

// The dialog of the wait box and its text control.
constexpr WORD kMsgWaitDialogId = 4006;
constexpr int kMsgWaitTextControl = 5005;

// The composed text of a record: the prefix and two line breaks, the
// middle (the format filled with the arguments), two line breaks, the
// suffix and two line breaks. False for a record MsgShowRecord refuses.
bool MsgComposeText(DriverContext* ctx, const MsgBoxRecord* record, std::u16string* text);

// Shows the box: the pressed button, or 0 for a null or invalid record or
// when memory runs out.
int MsgShowRecord(DriverContext* ctx, const MsgBoxRecord* record, HWND owner);
// A warning (MB_ICONEXCLAMATION, MB_OK); owner null means the active window.
int MsgWarn(DriverContext* ctx, HWND owner, UINT stringId);
// The system's text of code in a warning box captioned with the printer
// name; 1 whether or not a text exists.
int MsgShowSystemError(DriverContext* ctx, DWORD code, HWND owner);
// The modeless wait dialog with the printer name as caption and the
// string (completed) in its text control; null when the dialog is missing.
HWND MsgShowWaitDialog(DriverContext* ctx, UINT stringId);
void MsgCloseWaitDialog(HWND dialog);
