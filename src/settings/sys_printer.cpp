// Printer and driver information from the spooler (sys_helpers.h). Until
// the platform's spooler client exists, no printer can be queried: every
// fetch fails (null), no facts are recorded and a context carries no copy
// of the caller's records.
#include "settings/sys_helpers.h"

BYTE* SysGetPrinter(HANDLE, DWORD) { return nullptr; }
BYTE* SysGetPrinterDriver(HANDLE, DWORD) { return nullptr; }
void SysCachePrinterInfo(const PRINTER_INFO_2W*, DriverContext*) {}
WCHAR* SysGetPrinterNameCopy(HANDLE) { return nullptr; }
PRINTER_INFO_2W* SysCopyPrinterInfo(const PRINTER_INFO_2W*) { return nullptr; }
void SysFreePrinterInfoCopy(PRINTER_INFO_2W*) {}
DRIVER_INFO_3W* SysCopyDriverInfo(const DRIVER_INFO_3W*) { return nullptr; }
void SysFreeDriverInfoCopy(DRIVER_INFO_3W*) {}
const WCHAR* SysPrinterInfoName(const PRINTER_INFO_2W*) { return nullptr; }
