// Small predicates and operations over items: authentication fields and
// characters, character sets, the driver id, the decimal comma and the
// settings-lock bits.
#pragma once

#include "settings/context.h"
#include "settings/page_records.h"

// Authentication: bits 1, 2, 4 for a filled user name, password and (in
// secure mode) network key; 0 unless authentication is on.
int ItemAuthFieldsFilled(DriverContext* ctx, DWORD mask);
// 1 when c may be typed into a user name (kind 1) or password (kind 2).
int ItemIsValidAuthChar(WCHAR c, int kind);
// Number 1-13 of the ANSI code page's character set; 0 when not listed.
int ItemGetAcpCharset();
// Writes that number into item id / into items 613 (mask 1) and 614 (mask 2).
void ItemSetAcpCharset(DriverContext* ctx, WORD id);
void ItemSetAuthCharsets(DriverContext* ctx, DWORD mask);
// Item 684 := "DriverID" of the driver INI (0 without an absolute path).
void ItemLoadDriverId(DriverContext* ctx);
// 1 for the display languages 2-15, which write a decimal comma.
int ItemUseDecimalComma(DriverContext* ctx);
// 1 when the host process is the desktop shell (its program file is
// explorer.exe).
int SysIsExplorerHost();
// Settings-lock bits of the device region: any of 10418-10433, the driver
// lock word 10386, and one bit each for default, tray, media, print type,
// N-up, N-up all, colour, duplex and resolution.
int ItemAnyLockBitSet(DriverContext* ctx);
int ItemIsDriverLocked(DriverContext* ctx);
int ItemIsTrayLocked(DriverContext* ctx);
int ItemIsMediaLocked(DriverContext* ctx);
int ItemIsPrintTypeLocked(DriverContext* ctx);
int ItemIsNupLocked(DriverContext* ctx);
int ItemIsNupAllLocked(DriverContext* ctx);
int ItemIsColorLocked(DriverContext* ctx);
int ItemIsDuplexLocked(DriverContext* ctx);
int ItemIsResolutionLocked(DriverContext* ctx);
int ItemIsDefaultLocked(DriverContext* ctx);
// 1 when a control with a locked-information string is locked: by the lock
// judge of its feature in the data image, else by its lock-bit item.
int ItemIsControlLocked(DriverContext* ctx, const ControlRecord* control);
