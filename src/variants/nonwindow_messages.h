// Non-window forms of the message boxes and of the dynamic parts of
// resource strings: boxes show nothing and answer as documented in
// settings/ui_services.h, loaded strings stay as loaded. Kept apart from
// nonwindow_forms.h because the interface library has the real forms (in
// src/ui) while it still takes the other non-window forms; included by
// exactly one source file of each library without them.
#pragma once

#include "settings/ui_services.h"

int MsgWarnWithArg(DriverContext*, HWND, UINT, const WCHAR*) { return kIdOk; }
int MsgWarnOkCancel(DriverContext*, HWND, UINT) { return kIdCancel; }
int MsgShowStyled(DriverContext*, HWND, UINT, UINT, UINT buttonStyle) {
  // MB_OK is 0; every other button style has a Cancel or a No button.
  return (buttonStyle & 0xF) == 0 ? kIdOk : kIdCancel;
}

void ResExpandString(DriverContext*, UINT, WCHAR*, int) {}
