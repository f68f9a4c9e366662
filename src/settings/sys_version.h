// The operating-system, terminal-services and administrator tests.
#pragma once

#include "settings/context.h"

int SysIsWin2000OrLater();
int SysIsAfterXp();
int SysIsVistaOrLater();
int SysIsWin9x();
int SysIsWin2000BeforeSp4();
int SysIsWin2000Sp4();
int SysTestTerminalServer(HANDLE printer);
int SysTestTerminalServerDrv(HANDLE printer, const DRIVER_INFO_3W* info);
int SysIsTerminalServer(HANDLE printer);
int SysIsTerminalServerDrv(HANDLE printer, const DRIVER_INFO_3W* info);
// 1 when the caller is an administrator or the context skips the test.
int SysIsAdmin(DriverContext* ctx);
int SysCheckAdminToken();
// Forgets the cached Windows 2000 and terminal-services answers (tests).
void SysResetCachedAnswers();
