// Operating-system tests (sys_helpers.h). The stand-in reports a system
// later than Windows XP (Vista and up), not Windows 9x, no terminal
// services; the tests proper read GetVersionExW once the platform has it.
#include "settings/sys_helpers.h"

int SysIsWin2000OrLater() { return 1; }
int SysIsAfterXp() { return 1; }
int SysIsVistaOrLater() { return 1; }
int SysIsWin9x() { return 0; }
int SysIsWin2000BeforeSp4() { return 0; }
int SysIsWin2000Sp4() { return 0; }
