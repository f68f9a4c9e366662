// The library's exported entry points (driver_entry.cpp): DllMain,
// DrvQueryDriverInfo, DrvEnableDriver, which hands GDI the table of the
// graphics functions (ddi_functions.h), and DrvDisableDriver.
#pragma once

#include "win/ddi.h"
#include "win/types.h"

extern "C" BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
extern "C" BOOL DrvEnableDriver(ULONG engineVersion, ULONG cj, DRVENABLEDATA* ded);
extern "C" void DrvDisableDriver();
extern "C" BOOL DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed);

// Number of functions in the DDI table.
constexpr ULONG kDdiFunctionCount = 30;
// The table itself, in the order it is handed out.
extern const DRVFN kDdiTable[kDdiFunctionCount];
